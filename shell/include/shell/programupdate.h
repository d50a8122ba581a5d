#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "platform/status.h"

// The program update: downloads the setup program of the edition from the maker's web site,
// checks its Ed25519 signature against the maker's key built into the program, saves it in a
// private folder, asks the user, closes every window through the main window's close protocol,
// starts the setup and ends the program.
namespace shell {

// A setup is at least this long; anything shorter is an error page or a broken transfer.
inline constexpr qint64 kMinimumSetupBytes = 100000;
// The largest setup held in memory.
inline constexpr qint64 kMaximumSetupBytes = 512LL * 1024 * 1024;

// The setup's path on the maker's web site: "/update/vk/new/vksetup.exe" for edition 4,
// "/update/mdx/new/mdxsetup.exe" for every other edition.
QString setupPathFor(int edition);
// Where the maker publishes the setup's SHA-256 digest: the setup's path + ".sha256".
QString digestPathFor(int edition);
// Where the maker publishes the setup's detached Ed25519 signature (64 bytes): the setup's
// path + ".sig" ("vksetup.exe.sig", "mdxsetup.exe.sig").
QString signaturePathFor(int edition);

// The maker's public key that every setup's signature must verify against (32 bytes); empty
// while the build carries none, and then every update is refused.
QByteArray makerUpdateKey();
// "This build has no update key: download the new version from <site> by hand".
QString noUpdateKeyText();
// Whether `signature` is a detached Ed25519 signature of `body` by the holder of `publicKey`.
// False for a signature or key of the wrong size.
bool signedBy(const QByteArray& body, const QByteArray& signature, const QByteArray& publicKey);
// The maker's support e-mail address (setting "supportmail").
QString supportMailAddress();
// "Unable to download update", a line break and "Please contact " + the support address.
QString updateFailedText();
// The same with the reason (its first letter made upper case) on a line between the two.
QString updateFailedText(const QString& reason);

// What the maker publishes beside the setup.
struct PublishedDigest {
    enum class Kind {
        None,       // nothing published (the server has no such file)
        Digest,     // 64 hex digits, kept in lower case in `hex`
        Unreadable  // a failed transfer or a text that is no digest: the setup is refused
    };
    Kind kind = Kind::None;
    QByteArray hex;
};
// Reads the answer to the digest's address: not found (404, 410) is None; a whole answer whose
// first word is 64 hex digits (a bare digest or a sha256sum line) is Digest; all else Unreadable.
PublishedDigest readPublishedDigest(const platform::Status& transfer, const QByteArray& body);

// The SHA-256 digest of the bytes, 64 lower-case hex digits.
QByteArray sha256Hex(const QByteArray& bytes);

// Why a downloaded setup is refused; Accepted when it may be saved.
enum class SetupVerdict { Accepted, TransferFailed, TooShort, DigestUnreadable, DigestMismatch };
SetupVerdict judgeSetup(const platform::Status& transfer, const QByteArray& body,
                        const PublishedDigest& digest);

// The question before the setup starts: the address the setup came from, its size, its SHA-256
// digest and that its signature is the maker's.
QString confirmStartText(const QString& url, qint64 size, const QByteArray& digestHex);
// When a window refused to close: where the saved setup lies.
QString notStartedText(const QString& setupPath);

// Saves the setup as "setup1.exe" in a new folder of its own under the temporary folder:
// the folder readable by its owner only, the file executable by its owner only. Never
// overwrites a file. `savedPath` receives the file's path.
platform::Status saveSetup(const QByteArray& body, QString* savedPath);

// What the update needs of the main window and the process. An empty member takes its default.
struct ProgramUpdateHooks {
    // Runs the main window's close protocol; true when every window closed. Default: asks every
    // top-level window to close and answers whether none is left visible.
    std::function<bool()> closeAllWindows;
    // Starts the saved setup without waiting; false when it could not start. Default:
    // QProcess::startDetached of the file, without a shell and without arguments.
    std::function<bool(const QString& program)> startSetup;
    // Runs just before the setup starts: the main window leaves the owner-drawn menus.
    // Default: nothing.
    std::function<void()> beforeSetupStarts;
    // Ends the program. Default: QCoreApplication::exit(0).
    std::function<void()> endProgram;
    // The public key the setup's signature must verify against. Default: makerUpdateKey().
    QByteArray publicKey;
};
// The hooks with every empty member filled with its default.
ProgramUpdateHooks withDefaults(ProgramUpdateHooks hooks);
// The key a setup's signature must verify against: the hooks' own, or the maker's.
QByteArray updateKeyOf(const ProgramUpdateHooks& hooks);
// Whether the key can check a signature at all (an Ed25519 public key, 32 bytes).
bool isUpdateKey(const QByteArray& key);

// What the update shows while it runs (the window `versieform`).
struct ProgramUpdateView {
    std::function<void(const QString& step)> showStep;
    std::function<void(qint64 bytes)> showBytes;
    std::function<void()> close;  // the window closes before anything is asked
};

// The whole update, without the window.
class ProgramUpdate {
  public:
    enum class Outcome {
        Started,         // the setup runs and the program was ended
        NoUpdateKey,     // the build carries no key to check a setup with; nothing fetched
        DownloadFailed,  // refused setup (transfer, size, digest); nothing written
        Unsigned,        // no signature, or not the maker's; nothing written
        SaveFailed,      // the setup could not be saved
        Declined,        // the user answered No
        WindowsRefused,  // a window refused to close; the setup stays saved
        StartFailed,     // every window closed but the setup did not start; the program ended
    };

    explicit ProgramUpdate(ProgramUpdateHooks hooks = {});
    Outcome run(const ProgramUpdateView& view = {});
    // The saved setup of the last run; empty when none was saved or it was removed again.
    const QString& savedSetup() const { return saved_; }

  private:
    ProgramUpdateHooks hooks_;
    QString saved_;
};

}  // namespace shell
