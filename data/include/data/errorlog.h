#pragma once

#include <QString>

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
// running download included) and forgets their numbers.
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
// Appends one lower-cased line when logging is on; a failure loses the line silently.
void writeLog(const QString& text);
// Deletes the log; failures are ignored.
void clearLog();

}  // namespace data
