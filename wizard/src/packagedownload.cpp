#include "wizard/packagedownload.h"

#include <QFile>
#include <QLocale>
#include <cmath>

#include "platform/http.h"

namespace wizard {

namespace {

// Packages are data for the import: the owner may read and replace them, nobody runs them.
constexpr QFileDevice::Permissions kPackagePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The bar's maximum leaves room above the announced size, as the page always had it.
constexpr qint64 kBarHeadroom = 100;

QString twoDecimals(double value) { return QLocale().toString(value, 'f', 2); }

// Every failure leaves the page as before the download and no file behind.
bool fail(QFile& file, DownloadHost& host) {
    file.close();
    QFile::remove(file.fileName());
    host.setCountText(QString());
    host.setCaptionText(QString());
    host.setBarVisible(false);
    return false;
}

}  // namespace

QString megabyteCount(qint64 thousandsShown, qint64 announcedBytes) {
    return twoDecimals(double(thousandsShown) / 1000.0) + QStringLiteral(" of ") +
           twoDecimals(double(announcedBytes) / 1e6) + QStringLiteral(" MB");
}

bool downloadFileWithProgress(const QString& url, const QString& path, DownloadHost& host,
                              const PackageDownloadOptions& options, DownloadFailure* failure) {
    QFile file(path);
    const auto failed = [&](DownloadFailure why) {
        if (failure) *failure = why;
        return fail(file, host);
    };
    if (failure) *failure = DownloadFailure::None;
    if (options.showProgress) {
        host.setBarVisible(true);
        // The count of the download before (or the caption its failure emptied) would stand
        // until a thousand bytes of this one are in.
        host.setCountText(QString());
        host.setCaptionText(QString::fromLatin1(kBytesCaption));
    }
    // Written fresh: an older, longer file must not lend its tail, and a new file is made so it
    // never carries an older file's permissions (or follows a link planted at path).
    QFile::remove(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPackagePermissions))
        return failed(DownloadFailure::Failed);

    platform::HttpGetOptions get;
    get.maxBytes = options.maxBytes;
    platform::HttpAnswerHead head;
    qint64 barMaximum = -1;
    qint64 lastShown = 0;
    bool writeFailed = false;
    bool cancelled = false;
    bool refused = false;
    const auto sink = [&](const QByteArray& piece, qint64 total) {
        if (barMaximum < 0) {
            // The headers are in before the first piece: a package without a length, or larger
            // than we take, is refused before it is read.
            if (head.announcedLength <= 0 || head.announcedLength > options.maxBytes) {
                refused = true;
                return false;
            }
            barMaximum = head.announcedLength + kBarHeadroom;
            if (options.showProgress) host.setBarMaximum(barMaximum);
        }
        host.yield();
        if (file.write(piece) != piece.size()) {
            writeFailed = true;
            return false;
        }
        if (options.showProgress) {
            if (total <= barMaximum) host.setBarValue(total);  // beyond it the bar stays put
            host.bringToFront();
            // Whole thousands, halves to even; redrawn only when another thousand is in.
            const auto thousands = static_cast<qint64>(std::nearbyint(double(total) / 1000.0));
            if (thousands > lastShown) {
                lastShown = thousands;
                host.setCountText(megabyteCount(thousands, head.announcedLength));
            }
        }
        if (host.ophouden()) {
            cancelled = true;
            return false;
        }
        return true;
    };
    const platform::Status st = platform::httpGetStream(url, sink, get, &head);
    if (head.status == 404 || head.status == 410) return failed(DownloadFailure::NotOnServer);
    if (!st.ok() || refused || writeFailed || cancelled) return failed(DownloadFailure::Failed);
    const bool success = head.status >= 200 && head.status < 300;
    if (!success || head.announcedLength <= 0 || !file.flush() ||
        file.size() != head.announcedLength)
        return failed(DownloadFailure::Failed);
    file.close();
    if (file.error() != QFileDevice::NoError) return failed(DownloadFailure::Failed);
    if (options.showProgress) {
        host.setBarValue(0);
        host.setBarVisible(false);
    }
    return true;
}

}  // namespace wizard
