#include "data/webdownload.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <memory>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/numbers.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/http.h"
#include "platform/textfile.h"

namespace data {

namespace {

const QString kVersionFile = QStringLiteral("/update/new/mirversion.txt");
const QString kHelpVersionFile = QStringLiteral("/onlinehelp/mirhelp.txt");
const QString kMetaLibPath = QStringLiteral("/updatemeta/metalib.dll");
const QString kMetaLibFile = QStringLiteral("metalib.dll");

// A library file is never larger than this; a longer answer is no library.
constexpr qint64 kMaxLibraryBytes = 32 * 1024 * 1024;
// How much of a file is searched for its version resource.
constexpr qint64 kMaxVersionScanBytes = 64 * 1024 * 1024;

bool isHttpErrorStatus(int number) { return number >= 400 && number < 600; }

// The version checks' fetch: busy cursor, no clicks or keys while it waits. Fails for no
// answer, an HTTP error status or an answer that begins with no version number.
platform::Status fetchVersion(Host host, const QString& path, double* version) {
    platform::yieldEvents();
    const QString url = hostUrl(host, path);
    if (url.isEmpty())
        return platform::Status::error(platform::kTransferInvalidUrl,
                                       QStringLiteral("no address is set for the web site"));
    platform::BusyCursor busy;
    platform::HttpGetOptions options;
    options.excludeUserInput = true;
    QByteArray body;
    const platform::Status st = platform::httpGetBytes(url, &body, options);
    if (!st.ok()) {
        writeLog(QStringLiteral("version file not read: ") + st.description());
        return st;
    }
    const QString text = platform::fromCp1252(body).trimmed();
    const bool startsWithNumber = !text.isEmpty() && text.at(0).isDigit();
    if (!startsWithNumber) {
        writeLog(QStringLiteral("version file holds no version: ") + logExcerpt(text));
        return platform::Status::error(platform::kTransferFailed,
                                       url + QStringLiteral(" holds no version number"));
    }
    *version = leadingNumber(text);
    return platform::Status();
}

}  // namespace

QString httpGetText(const QString& url, const std::function<void(qint64)>& progress,
                    const platform::HttpCancel* cancel) {
    platform::HttpGetOptions options;
    options.cancel = cancel;
    QByteArray body;
    const platform::Status st = platform::httpGetBytes(url, &body, options, progress);
    if (!st.ok()) {
        writeLog(QStringLiteral("download failed: ") + st.description());
        if (isHttpErrorStatus(st.number()) || st.number() == platform::kTransferTooLarge) return {};
        // Cancelled by its owner, who has gone: part of an answer is of use to no one.
        if (cancel && cancel->cancelled()) return {};
    }
    return platform::fromCp1252(body);
}

platform::Seam<ProgramUpdateOpener>& programUpdateSeam() {
    return platform::services().seam<ProgramUpdateOpener>(
        []() { return std::make_unique<ProgramUpdateOpener>(); });
}

QString newVersionText(double offered) {
    const QString title = g().appTitle;
    return QStringLiteral("There is a new version of ") + title + QStringLiteral(": ") +
           QString::number(offered) + QStringLiteral(" (this is ") +
           QString::number(kProgramVersion) + QStringLiteral(")");
}

QString newVersionQuestion(double offered) {
    return newVersionText(offered) + QStringLiteral("\r\nDownload now?");
}

UpdateCheck checkNewVersion() {
    double offered = 0;
    const platform::Status st = fetchVersion(Host::MakerSite, kVersionFile, &offered);
    if (!st.ok()) return {UpdateCheck::Result::Failed, st.description()};
    if (!(offered > kProgramVersion)) return {UpdateCheck::Result::NothingNewer, {}};
    platform::yieldEvents();
    // A download this build could never check is not offered: the user hears where to go.
    if (const QString refusal = programUpdateSeam().get().refusal(); !refusal.isEmpty()) {
        platform::msgBox(newVersionText(offered) + QStringLiteral("\r\n") + refusal,
                         platform::Buttons::Ok, platform::Icon::Information, g().appTitle);
        return {UpdateCheck::Result::CannotUpdate, refusal};
    }
    const platform::Answer a = platform::msgBox(
        newVersionQuestion(offered), platform::Buttons::YesNo, platform::Icon::None, g().appTitle);
    if (a != platform::Answer::Yes) return {UpdateCheck::Result::Declined, {}};
    platform::yieldEvents();
    programUpdateSeam().get().open();
    return {UpdateCheck::Result::Accepted, {}};
}

void checkNewVersionOnce() {
    if (g().newVersionChecks > 0) return;
    ++g().newVersionChecks;
    // Before a download a failed check only goes to the log: the download does not need it.
    (void)checkNewVersion();
}

HelpVersionCheck checkHelpVersion() {
    double announced = 0;
    const platform::Status st = fetchVersion(Host::ProductSite, kHelpVersionFile, &announced);
    if (!st.ok()) return {0, true, st.description()};
    if (!(announced > settings().helpVersion) || announced > 2147483647.0) return {};
    return {static_cast<qint32>(std::nearbyint(announced)), false, {}};  // halves to even
}

bool downloadMetaLib(const std::function<void(qint64)>& progress) {
    const QString url = hostUrl(Host::ProductSite, kMetaLibPath);
    if (url.isEmpty()) return false;
    platform::HttpGetOptions options;
    options.maxBytes = kMaxLibraryBytes;
    QByteArray body;
    const platform::Status st = platform::httpGetBytes(url, &body, options, progress);
    // Only a whole library is written: a broken-off transfer leaves both copies as they were.
    if (!st.ok()) {
        writeLog(QStringLiteral("metalib download failed: ") + st.description());
        return false;
    }
    if (body.isEmpty() || body.startsWith('<')) return false;
    for (const QString& folder : {systemFolder(), platform::Folders::programFolder()}) {
        platform::yieldEvents();
        const platform::Status written =
            platform::replaceFile(QDir(folder).filePath(kMetaLibFile), body);
        if (!written.ok())
            writeLog(QStringLiteral("metalib not written: ") + written.description());
    }
    return true;
}

bool ensureMetaLibRegistered(const std::function<void()>& openDownloadWindow) {
    if (isUsableMetaLib(QString::fromLatin1(kBuiltInMetaLibVersion))) return true;
    if (openDownloadWindow) openDownloadWindow();
    return false;
}

bool isUsableMetaLib(const QString& versionText) {
    QString digits = versionText;
    digits.remove(QLatin1Char('.'));
    return leadingNumber(digits.left(2)) > 47;
}

QString fileVersion(const QString& path) {
    const QString none = QStringLiteral("N/A");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return none;
    const QByteArray bytes = f.read(kMaxVersionScanBytes);
    // The fixed file information of the version resource starts with its signature 0xFEEF04BD;
    // the file version's two 32-bit words follow at 8 and 12 bytes.
    static const QByteArray signature("\xBD\x04\xEF\xFE", 4);
    const qsizetype at = bytes.indexOf(signature);
    if (at < 0 || at + 16 > bytes.size()) return none;
    const auto word = [&](qsizetype offset) {
        return qFromLittleEndian<quint32>(bytes.constData() + at + offset);
    };
    const quint32 ms = word(8), ls = word(12);
    const auto part = [](quint32 w, int shift) {
        return QString::number(static_cast<qint16>((w >> shift) & 0xFFFF));
    };
    return part(ms, 16) + '.' + part(ms, 0) + '.' + part(ls, 16) + '.' + part(ls, 0);
}

QString systemFolder() {
    return QDir(platform::Folders::programFolder()).filePath(QStringLiteral("system"));
}

}  // namespace data
