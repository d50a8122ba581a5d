/*
 * Downloads, checks and starts a program update. ProgramUpdate::run fetches the setup from the
 * maker's site with a size limit and same-site redirects only, and judges it against a minimum
 * size and the SHA-256 digest published beside it. It then requires a valid Ed25519 detached
 * signature under the update key before anything is written. An accepted setup is saved in an
 * owner-only temporary folder and the user is asked to start it; only then are all windows closed,
 * the hooks run, the setup started detached and the program ended. withDefaults fills any hook
 * left empty, and saved_ holds the saved setup's path between these steps.
 */
#include "shell/programupdate.h"

#include <sodium.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <optional>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/settings.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/http.h"
#include "platform/textfile.h"

namespace shell {

namespace {

const QString kDefaultSupportMail = QStringLiteral("support@velkaronsoftware.com");
const QString kSetupName = QStringLiteral("setup1.exe");
// This limit bounds both the digest answer and the signature answer.
constexpr qint64 kMaximumDigestBytes = 4096;

// The maker's Ed25519 public key for updates, as 64 hex digits. The maker sets it for a release
// build; without it no update is ever started, so a build made from the sources alone cannot be
// updated by whoever answers for the maker's host.
constexpr const char* kMakerUpdateKeyHex = "";

// Read, write and execute for the owner only; used for the saved setup file.
const QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

QString verdictText(SetupVerdict verdict) {
    switch (verdict) {
        case SetupVerdict::Accepted:
            return QStringLiteral("accepted");
        case SetupVerdict::TransferFailed:
            return QStringLiteral("the transfer failed");
        case SetupVerdict::TooShort:
            return QStringLiteral("the answer is too short for a setup");
        case SetupVerdict::DigestUnreadable:
            return QStringLiteral("the published digest could not be read");
        case SetupVerdict::DigestMismatch:
            return QStringLiteral("the setup does not match its published digest");
    }
    return {};
}

bool closeEveryWindow() {
    // Without a QApplication there are no widgets to close, so this counts as success.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    QApplication::closeAllWindows();
    // After closeAllWindows, any top-level widget still visible means that a window refused to
    // close.
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return false;
    return true;
}

// The working directory is the setup's own folder.
bool startDetached(const QString& program) {
    // Started directly, never through a shell, and without arguments.
    return QProcess::startDetached(program, {}, QFileInfo(program).absolutePath());
}

// Every file of an update comes from the maker's site as asked: a redirect elsewhere would
// have the question name a source that did not serve the setup.
platform::HttpGetOptions updateGetOptions(qint64 maxBytes) {
    platform::HttpGetOptions options;
    options.maxBytes = maxBytes;
    options.sameSiteRedirectsOnly = true;
    return options;
}

PublishedDigest fetchPublishedDigest(int edition) {
    const QString url = data::hostUrl(data::Host::MakerSite, digestPathFor(edition));
    // With no address for the site the digest counts as unreadable, so judgeSetup refuses the
    // setup rather than treating the digest as unpublished.
    if (url.isEmpty()) return {PublishedDigest::Kind::Unreadable, {}};
    const platform::HttpGetOptions options = updateGetOptions(kMaximumDigestBytes);
    QByteArray body;
    const platform::Status st = platform::httpGetBytes(url, &body, options);
    return readPublishedDigest(st, body);
}

// The detached signature beside the setup: 64 bytes, or empty when it could not be fetched.
QByteArray fetchSignature(int edition, QString* url) {
    *url = data::hostUrl(data::Host::MakerSite, signaturePathFor(edition));
    // An empty result fails the size check in signedBy, and run then reports the URL, which may be
    // empty.
    if (url->isEmpty()) return {};
    const platform::HttpGetOptions options = updateGetOptions(kMaximumDigestBytes);
    QByteArray body;
    const platform::Status st = platform::httpGetBytes(*url, &body, options);
    if (!st.ok()) {
        data::writeLog(QStringLiteral("update signature not fetched: ") + st.description());
        return {};
    }
    return body;
}

void removeSaved(const QString& path) {
    // rmdir removes the folder only when it is empty, so the folder stays if anything else is in
    // it.
    QFile::remove(path);
    QDir().rmdir(QFileInfo(path).absolutePath());
}

}  // namespace

QString setupPathFor(int edition) {
    // The digest and signature paths append to this one, for example
    // "/update/mdx/new/mdxsetup.exe.sha256".
    return edition == data::kEditionVelkaron ? QStringLiteral("/update/vk/new/vksetup.exe")
                                             : QStringLiteral("/update/mdx/new/mdxsetup.exe");
}

QString digestPathFor(int edition) { return setupPathFor(edition) + QStringLiteral(".sha256"); }

QString signaturePathFor(int edition) { return setupPathFor(edition) + QStringLiteral(".sig"); }

QByteArray makerUpdateKey() { return QByteArray::fromHex(kMakerUpdateKeyHex); }

QByteArray updateKeyOf(const ProgramUpdateHooks& hooks) {
    // A non-empty key in the hooks replaces the built-in key.
    return hooks.publicKey.isEmpty() ? makerUpdateKey() : hooks.publicKey;
}

// Only a key of exactly crypto_sign_PUBLICKEYBYTES (32) bytes is accepted; run checks this before
// anything is fetched.
bool isUpdateKey(const QByteArray& key) { return key.size() == crypto_sign_PUBLICKEYBYTES; }

QString noUpdateKeyText() {
    return QStringLiteral("This build has no update key: download the new version from ") +
           data::baseUrlOf(data::Host::MakerSite) + QStringLiteral(" by hand");
}

bool signedBy(const QByteArray& body, const QByteArray& signature, const QByteArray& publicKey) {
    // A signature or key of the wrong size, including an empty signature from fetchSignature, is
    // refused before libsodium is used.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // sodium_init returns 0 or 1 on success (1 when already initialized) and a negative value only
    // on failure.
    if (sodium_init() < 0) {
        data::writeLog(QStringLiteral("update signature not checked: libsodium did not start"));
        return false;
    }
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.constData()),
               reinterpret_cast<const unsigned char*>(body.constData()),
               static_cast<unsigned long long>(body.size()),
               reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

QString supportMailAddress() {
    // The stored supportmail setting, trimmed, with kDefaultSupportMail passed as its default.
    return data::getSetting(QStringLiteral("supportmail"), kDefaultSupportMail).trimmed();
}

QString updateFailedText() {
    return QStringLiteral("Unable to download update\r\nPlease contact ") + supportMailAddress();
}

QString updateFailedText(const QString& reason) {
    QString line = reason;
    // Only the first letter is raised, so "the transfer failed" becomes "The transfer failed"; an
    // empty reason is left empty.
    if (!line.isEmpty()) line[0] = line[0].toUpper();
    return QStringLiteral("Unable to download update\r\n") + line +
           QStringLiteral("\r\nPlease contact ") + supportMailAddress();
}

PublishedDigest readPublishedDigest(const platform::Status& transfer, const QByteArray& body) {
    if (!transfer.ok()) {
        // A 404 or 410 means no digest is published, and judgeSetup then accepts the setup on size
        // alone; the signature is still required later. Any other transfer failure makes the
        // digest unreadable.
        const bool absent = transfer.number() == 404 || transfer.number() == 410;
        return {absent ? PublishedDigest::Kind::None : PublishedDigest::Kind::Unreadable, {}};
    }
    // Only the first whitespace-separated word counts, so a line such as "<64 hex digits>
    // vksetup.exe" yields the digits alone.
    const QByteArray text = body.trimmed();
    qsizetype end = 0;
    while (end < text.size() && !QChar::isSpace(static_cast<uchar>(text.at(end)))) ++end;
    const QByteArray word = text.left(end);
    if (word.size() != 64) return {PublishedDigest::Kind::Unreadable, {}};
    for (const char c : word)
        if (!isHexDigit(c)) return {PublishedDigest::Kind::Unreadable, {}};
    // Lowercased so it compares equal to sha256Hex, whose toHex output is lowercase.
    return {PublishedDigest::Kind::Digest, word.toLower()};
}

QByteArray sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

SetupVerdict judgeSetup(const platform::Status& transfer, const QByteArray& body,
                        const PublishedDigest& digest) {
    // The checks run in a fixed order: transfer, then size, then digest; the first failure decides
    // the verdict.
    if (!transfer.ok()) return SetupVerdict::TransferFailed;
    if (body.size() < kMinimumSetupBytes) return SetupVerdict::TooShort;
    switch (digest.kind) {
        case PublishedDigest::Kind::None:
            // No published digest skips the hash comparison.
            return SetupVerdict::Accepted;
        case PublishedDigest::Kind::Unreadable:
            return SetupVerdict::DigestUnreadable;
        case PublishedDigest::Kind::Digest:
            break;
    }
    return sha256Hex(body) == digest.hex ? SetupVerdict::Accepted : SetupVerdict::DigestMismatch;
}

QString confirmStartText(const QString& url, qint64 size, const QByteArray& digestHex) {
    // The size is formatted with the C locale, so the text does not depend on the user's locale.
    return QStringLiteral("The update from ") + url + QStringLiteral("\r\nSize: ") +
           QLocale::c().toString(size) + QStringLiteral(" bytes\r\nSHA-256: ") +
           QString::fromLatin1(digestHex) +
           QStringLiteral(
               "\r\nIts signature is the maker's.\r\n\r\n"
               "Start the downloaded update now?");
}

QString notStartedText(const QString& setupPath) {
    return QStringLiteral(
               "The update was not started: a window could not be closed.\r\n"
               "The setup is saved as ") +
           QDir::toNativeSeparators(setupPath);
}

platform::Status saveSetup(const QByteArray& body, QString* savedPath) {
    const QString base = platform::Folders::tempFolder();
    // A fresh folder with an unguessable name, made by the system for its owner only.
    QTemporaryDir dir(QDir(base).filePath(QStringLiteral("velkaron-update-XXXXXX")));
    if (!dir.isValid())
        return platform::Status::error(platform::err::kPathFileAccess,
                                       QStringLiteral("The update cannot be saved in ") +
                                           QDir::toNativeSeparators(base) + QStringLiteral(": ") +
                                           dir.errorString());
    // Kept after this function returns, because the setup must stay on disk until it is started or
    // declined.
    dir.setAutoRemove(false);
    const QString path = dir.filePath(kSetupName);
    QFile file(path);
    platform::Status st;
    // NewOnly makes the open fail if a file of that name already exists.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
        st = platform::fileError(file, path);
    } else {
        const bool written = file.write(body) == body.size() && file.flush();
        if (!written) st = platform::fileError(file, path);
        file.close();
        // Closing can report a write error that flush did not, so the error is checked again after
        // close.
        if (st.ok() && file.error() != QFileDevice::NoError) st = platform::fileError(file, path);
    }
    if (!st.ok()) {
        // On failure the folder and its contents go, and savedPath is left untouched.
        dir.remove();
        return st;
    }
    *savedPath = path;
    return st;
}

ProgramUpdateHooks withDefaults(ProgramUpdateHooks hooks) {
    // Each hook left empty gets a default; endProgram's default asks the event loop to exit with
    // code 0.
    if (!hooks.closeAllWindows) hooks.closeAllWindows = closeEveryWindow;
    if (!hooks.startSetup) hooks.startSetup = startDetached;
    if (!hooks.beforeSetupStarts) hooks.beforeSetupStarts = [] {};
    if (!hooks.endProgram) hooks.endProgram = [] { QCoreApplication::exit(0); };
    return hooks;
}

ProgramUpdate::ProgramUpdate(ProgramUpdateHooks hooks) : hooks_(withDefaults(std::move(hooks))) {}

ProgramUpdate::Outcome ProgramUpdate::run(const ProgramUpdateView& view) {
    // Cleared first, so a path from an earlier run never outlives this one.
    saved_.clear();
    const QString title = data::g().appTitle;
    const auto showStep = [&](const QString& text) {
        if (view.showStep) view.showStep(text);
    };
    const auto closeView = [&] {
        if (view.close) view.close();
    };
    // `shown`: the reason the message names; a run-time error has had its own message first.
    const auto fail = [&](const QString& why, bool shown) {
        // With shown false, the message names no reason, because the caller has already shown its
        // own.
        data::writeLog(QStringLiteral("program update failed: ") + why);
        platform::msgBox(shown ? updateFailedText(why) : updateFailedText(), platform::Buttons::Ok,
                         platform::Icon::None, title);
        closeView();
    };

    // Without the maker's key no setup could be trusted: nothing is fetched.
    const QByteArray key = updateKeyOf(hooks_);
    // Checked before the download, so nothing is fetched for a build without a usable key.
    if (!isUpdateKey(key)) {
        data::writeLog(QStringLiteral("program update not fetched: this build has no update key"));
        platform::msgBox(noUpdateKeyText(), platform::Buttons::Ok, platform::Icon::Exclamation,
                         title);
        closeView();
        return Outcome::NoUpdateKey;
    }

    std::optional<platform::BusyCursor> busy;
    // Reset before each message box below, so the busy cursor never covers a question.
    busy.emplace();
    showStep(QStringLiteral("Downloading Update......."));
    const int edition = data::g().edition;
    const QString url = data::hostUrl(data::Host::MakerSite, setupPathFor(edition));
    QByteArray body;
    platform::HttpAnswerHead head;
    // An empty address yields a kTransferInvalidUrl error without any request. Otherwise each
    // piece is appended to body, the running total goes to showBytes, and returning true lets the
    // transfer go on up to kMaximumSetupBytes.
    const platform::Status transfer =
        url.isEmpty()
            ? platform::Status::error(platform::kTransferInvalidUrl,
                                      QStringLiteral("no address is set for the maker's web site"))
            : platform::httpGetStream(
                  url,
                  [&](const QByteArray& piece, qint64 total) {
                      body += piece;
                      if (view.showBytes) view.showBytes(total);
                      return true;
                  },
                  updateGetOptions(kMaximumSetupBytes), &head);
    PublishedDigest digest;
    // The digest is fetched only when judgeSetup would get past the transfer and size checks; in
    // the other cases the default digest is never consulted.
    if (transfer.ok() && body.size() >= kMinimumSetupBytes) digest = fetchPublishedDigest(edition);
    const SetupVerdict verdict = judgeSetup(transfer, body, digest);
    if (verdict != SetupVerdict::Accepted) {
        busy.reset();
        fail(verdictText(verdict) +
                 (transfer.ok() ? QString() : QStringLiteral(" (") + transfer.description() + ')'),
             true);
        return Outcome::DownloadFailed;
    }
    // A redirect within the maker's site may have been followed: the question names the
    // address that served the setup.
    const QString servedFrom = head.url.isEmpty() ? url : head.url;
    // The digest beside the setup comes from the same host: only the maker's signature tells
    // that the maker made it. Checked before anything is written.
    QString signatureUrl;
    // Fetched only after the verdict is Accepted, including when no digest was published.
    const QByteArray signature = fetchSignature(edition, &signatureUrl);
    if (!signedBy(body, signature, key)) {
        busy.reset();
        // An empty signature means the fetch failed or returned nothing; any other refusal is a
        // signature of the wrong size or one that does not verify.
        const QString why =
            signature.isEmpty()
                ? QStringLiteral("its signature could not be fetched from ") + signatureUrl
                : QStringLiteral("its signature is not the maker's");
        data::writeLog(QStringLiteral("program update refused: ") + why);
        platform::msgBox(QStringLiteral("The downloaded update was discarded and nothing was "
                                        "started: ") +
                             why,
                         platform::Buttons::Ok, platform::Icon::Critical, title);
        closeView();
        return Outcome::Unsigned;
    }

    showStep(QStringLiteral("Writing update....."));
    platform::yieldEvents();
    // On success saved_ holds the path; on failure it stays empty, because it was cleared at the
    // start of the run.
    const platform::Status saved = saveSetup(body, &saved_);
    busy.reset();
    if (!saved.ok()) {
        platform::msgBox(saved.description(), platform::Buttons::Ok, platform::Icon::None, title);
        // The save error is shown once in full here, then fail logs it and shows the general
        // message.
        fail(saved.description(), false);
        return Outcome::SaveFailed;
    }
    closeView();

    const platform::Answer answer =
        platform::msgBox(confirmStartText(servedFrom, body.size(), sha256Hex(body)),
                         platform::Buttons::YesNo, platform::Icon::Question, title);
    if (answer != platform::Answer::Yes) {
        // A declined setup is deleted together with its folder.
        removeSaved(saved_);
        saved_.clear();
        return Outcome::Declined;
    }

    // Every window stores what it stores on closing before the setup replaces the program.
    if (!hooks_.closeAllWindows()) {
        data::writeLog(QStringLiteral("program update not started: a window refused to close"));
        // The saved setup is kept, and its path is shown so that it can be started by hand.
        platform::msgBox(notStartedText(saved_), platform::Buttons::Ok, platform::Icon::Exclamation,
                         title);
        return Outcome::WindowsRefused;
    }
    // Runs only after every window has closed, and before the setup starts.
    hooks_.beforeSetupStarts();
    if (!hooks_.startSetup(saved_)) {
        platform::msgBox(QStringLiteral("The update ") + QDir::toNativeSeparators(saved_) +
                             QStringLiteral(" could not be started"),
                         platform::Buttons::Ok, platform::Icon::None, title);
        fail(QStringLiteral("setup not started"), false);
        // Its windows are closed already: the program cannot go on.
        data::g().programEnding = true;
        hooks_.endProgram();
        return Outcome::StartFailed;
    }
    // Set before endProgram, in both the started and the failed paths.
    data::g().programEnding = true;
    hooks_.endProgram();
    return Outcome::Started;
}

}  // namespace shell
