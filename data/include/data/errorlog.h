#pragma once

#include <QString>
#include <QStringView>

#include "platform/status.h"

// The shared run-time error dialog and the program log.
namespace data {

// The answer codes the callers act on.
enum class ErrorAnswer : short { Retry = 0, Ignore = 1, Abort = 2 };

// Asks Abort/Retry/Ignore for a failed step (titled "Error " and the number), writes "error"
// to the log and returns the answer. On Abort the caller closes every open file
// (closeAllFiles) and leaves.
ErrorAnswer fileErrorDialog(const platform::Status& error);

// The text the dialog shows for an error.
QString errorDialogText(const platform::Status& error);

// Closes every file the program holds open through its file numbers (the bulk files of a
// running download included); the numbers a run keeps go stale, which it sees before use.
void closeAllFiles();

// Runs a step until it succeeds or the user answers Ignore (returns true: go on) or Abort
// (closes every open file, returns false: leave the procedure).
template <typename Step>
[[nodiscard]] bool runStep(Step&& step) {
    for (;;) {
        platform::Status st = step();
        if (st.ok()) return true;
        switch (fileErrorDialog(st)) {
            case ErrorAnswer::Retry:
                continue;
            case ErrorAnswer::Ignore:
                return true;
            case ErrorAnswer::Abort:
                closeAllFiles();
                return false;
        }
    }
}

// The program log: the program folder, `appTitle` + ".log".
QString logFilePath();
// Appends one lower-cased line when logging is on; a failure loses the line silently. A text
// longer than kLogTextCap characters is cut as logExcerpt cuts it.
void writeLog(const QString& text);

// How much of a remote line or answer reaches the log.
inline constexpr qsizetype kLogExcerptLength = 300;
inline constexpr qsizetype kLogTextCap = 4096;
// Remote text as the log takes it: the first `limit` characters, control characters shown
// escaped ("\r", "\n", "\t", "\x01"), a cut one ending "... (n characters)" with its full
// length. Every place that logs an answer or a line of one passes it through here.
QString logExcerpt(QStringView text, qsizetype limit = kLogExcerptLength);
// Deletes the log; failures are ignored.
void clearLog();

}  // namespace data
