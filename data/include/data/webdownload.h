#pragma once

#include <QString>
#include <functional>

#include "platform/http.h"
#include "platform/services.h"

// Small files from the maker's web sites: the plain text GET, the program-version and
// help-version checks, and the MetaStock access library files.
namespace data {

// The program's own version; the maker's version file announces a newer one above it.
inline constexpr double kProgramVersion = 6.35;
// The version of the MetaStock access library that is part of this program.
inline constexpr char kBuiltInMetaLibVersion[] = "4.8.0.0";

// `httpGetText`: GET of a url into text (agent "VB OpenUrl", never from a cache), "" when
// nothing could be read; a transfer that breaks off gives what arrived until then. An HTTP error
// page, an answer beyond the text bound and a cancelled transfer give "". Progress, when given,
// gets the byte count after each read (the wizard's progress label shows it with a leading
// blank). `cancel`, when given, ends the wait once it is cancelled.
QString httpGetText(const QString& url, const std::function<void(qint64)>& progress = {},
                    const platform::HttpCancel* cancel = nullptr);

// What a check for a newer program version came to.
struct UpdateCheck {
    enum class Result {
        Accepted,      // a newer version was offered, Yes: the update window was shown
        Declined,      // a newer version was offered, No
        CannotUpdate,  // a newer version was announced, which this build cannot check: said so
        NothingNewer,  // the version file announces no version above kProgramVersion
        Failed,        // no version was read: no answer, an HTTP error, no version number
    };
    Result result = Result::Failed;
    QString why;  // Failed: what went wrong
};
// "There is a new version of <title>: <offered> (this is <kProgramVersion>)".
QString newVersionText(double offered);
// newVersionText, CR LF, "Download now?".
QString newVersionQuestion(double offered);
// Opens the program-update window modally; the shell puts its own in place at start. Until then
// (and in tests that put none in place) nothing opens.
class ProgramUpdateOpener {
  public:
    ProgramUpdateOpener() = default;
    // `refusal`: why no update can be made, shown in place of the offer; empty when one can.
    explicit ProgramUpdateOpener(std::function<void()> open, std::function<QString()> refusal = {})
        : open_(std::move(open)), refusal_(std::move(refusal)) {}
    void open() const {
        if (open_) open_();
    }
    QString refusal() const { return refusal_ ? refusal_() : QString(); }

  private:
    std::function<void()> open_;
    std::function<QString()> refusal_;
};
// The opener in place; replace it with platform::Scoped on programUpdateSeam().
platform::Seam<ProgramUpdateOpener>& programUpdateSeam();

// `checkNewVersion`: asks the maker's version file; when it announces a version above
// kProgramVersion, asks whether to download it and on Yes shows the program-update window. When
// the opener refuses every update, it says so (OK only) instead of asking.
[[nodiscard]] UpdateCheck checkNewVersion();
// `checkNewVersionOnce`: checkNewVersion on the first call of the program run only.
void checkNewVersionOnce();
// `checkHelpVersion`: the announced help-file version, rounded (halves to even), when it is above
// `helpVersion`; otherwise 0. A version file that could not be read says why. Shows nothing.
struct HelpVersionCheck {
    qint32 newer = 0;
    bool failed = false;
    QString why;
};
HelpVersionCheck checkHelpVersion();

// `downloadMetaLib`: fetches "metalib.dll" from the product's web site and writes it into the
// system folder and the program folder (each copy replaced whole, or left as it was). False for
// a failed transfer, an empty body or an HTML page. The copies are files only: this program never
// loads or registers them. Progress gets the byte count after each read.
[[nodiscard]] bool downloadMetaLib(const std::function<void(qint64)>& progress = {});
// `ensureMetaLibRegistered`: the start-up check. The library is part of this program, so it is
// found present and usable and nothing is registered or started; only an unusable built-in
// version would open the download window (when given). Returns whether it is usable.
[[nodiscard]] bool ensureMetaLibRegistered(const std::function<void()>& openDownloadWindow = {});

// A usable library: the version text without its dots begins with a number above 47 in its
// first two characters ("4.8.0.0" yes, "4.7.9.9" and "10.0.0.0" no, "N/A" no).
bool isUsableMetaLib(const QString& versionText);
// `fileVersion`: the file version of a Windows program file (major.minor.build.revision, each a
// signed 16-bit number), read from its version resource; "N/A" without one (a missing file too).
QString fileVersion(const QString& path);
// `systemFolder`: what stands for the Windows system folder here: the folder "system" in the
// program folder, without a trailing separator.
QString systemFolder();

}  // namespace data
