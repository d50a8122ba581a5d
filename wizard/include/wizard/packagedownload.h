#pragma once

#include <QString>
#include <QtGlobal>

// One market package fetched into a local file while the package download page shows its
// progress bar and megabyte count.
namespace wizard {

// The largest package we accept; a server announcing or sending more is refused.
inline constexpr qint64 kMaxPackageBytes = 512LL * 1024 * 1024;

// The caption before the megabyte count.
inline constexpr char kBytesCaption[] = "Bytes downloaded:";

// The package download page as a download sees it: its bar, its two labels, its cancel flag.
class DownloadHost {
  public:
    virtual ~DownloadHost() = default;
    virtual void setBarVisible(bool visible) = 0;
    virtual void setBarMaximum(qint64 maximum) = 0;
    virtual void setBarValue(qint64 value) = 0;
    // The megabyte count ("2.35 of 12.35 MB").
    virtual void setCountText(const QString& text) = 0;
    // The caption before the count: kBytesCaption while a download shows its count, empty after
    // a failure.
    virtual void setCaptionText(const QString& text) = 0;
    // The page has no owner window; it is kept in front while a package arrives.
    virtual void bringToFront() = 0;
    // Lets the message loop run, so the page's Cancel button is served.
    virtual void yield() = 0;
    // The page's Ophouden flag: the user pressed Cancel.
    virtual bool ophouden() const = 0;
};

struct PackageDownloadOptions {
    bool showProgress = true;  // drive the bar and the count
    bool deleteFirst = false;  // kept for the callers' sake: the target is always written fresh
    qint64 maxBytes = kMaxPackageBytes;
};

// The count text: the thousands of bytes shown as megabytes, "of", the announced megabytes,
// "MB", with the decimal separator and digit grouping of the user's locale.
QString megabyteCount(qint64 thousandsShown, qint64 announcedBytes);

// Why a download left no file.
enum class DownloadFailure {
    None,
    NotOnServer,  // the server answered that it has no such file (404 or 410)
    Failed,       // anything else: no connection, another error status, a length refused or not
                  // met, Cancel, a file that could not be written
};

// Fetches url into path. True only when the server answered with a success status, announced a
// length, and exactly that many bytes arrived and were saved; the file is then readable and
// writable by its owner only, and never executable. With progress shown, the count starts empty
// under its caption. On any failure (no connection, an error status, no announced length, a
// short or long body, Cancel, a file that cannot be written) no file is left at path, the count
// and caption are emptied, the bar is hidden and `failure`, when given, says why.
[[nodiscard]] bool downloadFileWithProgress(const QString& url, const QString& path,
                                            DownloadHost& host,
                                            const PackageDownloadOptions& options = {},
                                            DownloadFailure* failure = nullptr);

}  // namespace wizard
