#include "data/errorlog.h"

#include <QFile>
#include <algorithm>

#include "data/globals.h"
#include "data/hosts.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/textfile.h"

namespace data {

namespace {
// What the log shows in place of the maker's hosts: names of the public quote service.
const QString kOwnServerNeutral = QStringLiteral("download.finance.yahoo.com");
const QString kSupportNeutral = QStringLiteral("finance.yahoo");

struct FileErrorText {
    int number;
    const char* text;
    bool detail;  // the error's description adds to the text (the file it names)
};
// The dialog's own texts for file and disk errors; every other error shows its description.
// A full disk names no file: its description would only say the text again.
const FileErrorText kFileErrorTexts[] = {
    {platform::err::kBadFileName, "Illegal filename", true},
    {platform::err::kFileNotFound, "Can not open file", true},
    {platform::err::kFileAlreadyOpen, "Can not open file", true},
    {platform::err::kDiskFull, "Drive full", false},
    {platform::err::kPermissionDenied, "Can not open file", true},
    {platform::err::kPathNotFound, "Path dos not exist", true},
};
}  // namespace

QString errorDialogText(const platform::Status& error) {
    if (error.isOutOfMemory()) return QStringLiteral("Insuficient memory");
    for (const FileErrorText& t : kFileErrorTexts)
        if (t.number == error.number())
            return QString::fromLatin1(t.text) + (!t.detail || error.description().isEmpty()
                                                      ? QString()
                                                      : "\r\n" + error.description());
    return error.description();
}

ErrorAnswer fileErrorDialog(const platform::Status& error) {
    platform::Answer a = platform::msgBox(
        errorDialogText(error), platform::Buttons::AbortRetryIgnore, platform::Icon::None,
        QStringLiteral("Error ") + QString::number(error.number()));
    writeLog(QStringLiteral("error"));
    switch (a) {
        case platform::Answer::Retry:
            return ErrorAnswer::Retry;
        case platform::Answer::Ignore:
            return ErrorAnswer::Ignore;
        default:
            return ErrorAnswer::Abort;
    }
}

void closeAllFiles() {
    // The runs' numbers of these files go stale: a run checks a number before it uses it.
    platform::OpenFiles::closeAll();
}

QString logFilePath() {
    return platform::Folders::programFile(g().appTitle + QStringLiteral(".log"));
}

QString logExcerpt(QStringView text, qsizetype limit) {
    QString out;
    out.reserve(std::min(text.size(), limit) + 32);
    qsizetype i = 0;
    for (; i < text.size() && i < limit; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && (c < 0x7f || c >= 0xa0)) {
            out += QChar(c);
        } else if (c == u'\r') {
            out += QLatin1String("\\r");
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else if (c == u'\t') {
            out += QLatin1String("\\t");
        } else {
            out += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        }
    }
    if (i < text.size()) out += QStringLiteral("... (%1 characters)").arg(text.size());
    return out;
}

void writeLog(const QString& text) {
    if (settings().logToFile == 0) return;
    // A caller that forgot to bound remote text still cannot flood the log.
    QString line =
        text.size() > kLogTextCap ? logExcerpt(text, kLogTextCap).toLower() : text.toLower();
    const QString own = hostOf(Host::OwnQuoteServer).toLower();
    if (!own.isEmpty()) line.replace(own, kOwnServerNeutral);
    line = line.toLower();
    QString support = hostOf(Host::SupportSite).toLower();
    // The fragment is the host's name without its top-level part.
    int dot = support.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) support = support.left(dot);
    if (!support.isEmpty()) line.replace(support, kSupportNeutral);
    // A lost line is never reported: the log has nowhere else to tell it.
    (void)platform::appendLine(logFilePath(), line);
}

void clearLog() { QFile::remove(logFilePath()); }

}  // namespace data
