/*
 * Answers failing MetaStock library calls for the metaStep loop: decide turns an error number and
 * the caller's rule into Retry, Skip or Abort. The folder-in-use error is tested before the rule,
 * so every rule asks the user about it. The remaining helpers open a writer and log its repairs,
 * format numbers for log lines, yield events and test whether logging is on.
 */
#include "metastock/metasteps.h"

#include "data/globals.h"
#include "export/metastockrun.h"
#include "platform/dialogs.h"
#include "platform/events.h"

namespace xport::detail {

namespace ml = platform::metalib;

// True only when the user picks OK; Cancel gives false, which decide turns into Skip.
bool askFolderInUse() {
    return platform::msgBox(QStringLiteral("The Metastock Database is in use by another program, "
                                           "please close it"),
                            platform::Buttons::OkCancel, platform::Icon::None,
                            data::g().appTitle) == platform::Answer::Ok;
}

Decision decide(ErrorRule rule, const platform::Status& error) {
    const int n = error.number();
    // Tested before the rule so that even Writer, which otherwise skips everything, offers a retry
    // while another program holds the folder.
    if (n == ml::kFolderInUse) return askFolderInUse() ? Decision::Retry : Decision::Skip;
    switch (rule) {
        case ErrorRule::Writer:
            return Decision::Skip;
        case ErrorRule::Lookup:
            if (n == ml::kNothingCurrent || n == ml::kSecurityExists || n == ml::kBadFolder)
                return Decision::Skip;
            break;
        case ErrorRule::Prompt:
            if (n == ml::kSecurityExists) return Decision::Skip;
            break;
    }
    // Reached for Lookup and Prompt errors not skipped above; only the dialog's Abort closes all
    // open files before the run is told to stop.
    switch (data::fileErrorDialog(error)) {
        case data::ErrorAnswer::Retry:
            return Decision::Retry;
        case data::ErrorAnswer::Ignore:
            return Decision::Skip;
        case data::ErrorAnswer::Abort:
            data::closeAllFiles();
            return Decision::Abort;
    }
    // Only reached if the dialog returns a value outside the three handled answers.
    return Decision::Skip;
}

platform::Status openForWriting(ml::metaWriter& writer, const QString& folder) {
    const platform::Status st = writer.openFolder(folder);
    // Repairs are logged whether or not opening succeeded.
    logRepairs(writer);
    return st;
}

void logRepairs(ml::metaWriter& writer) {
    for (const QString& line : writer.takeRepairs()) data::writeLog(line);
}

QString logNumber(double value) {
    // Ten significant digits in 'g' form; non-negative values get a leading blank to line up with
    // the minus sign of negatives, so 12.5 gives " 12.5" and -3 gives "-3".
    const QString text = QString::number(value, 'g', 10);
    return value < 0 ? text : QLatin1Char(' ') + text;
}

void yieldEvents(MetaStockRun* run) {
    if (run)
        run->yieldEvents();
    else
        platform::yieldEvents();
}

// Any nonzero logToFile setting counts as on.
bool logging() { return data::settings().logToFile != 0; }

}  // namespace xport::detail
