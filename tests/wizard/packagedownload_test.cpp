/*
 * Checks downloadFileWithProgress and megabyteCount against a local TestHttpServer.
 * TestDownloadHost writes down the bar, count and caption, counts yields and raises, and can set
 * the cancel flag at a chosen yield; ophouden is where the download reads that flag. Each test
 * routes one response shape to /pk/AEX.exe, downloads into a temporary folder, and checks the
 * saved bytes, the file's permissions, the labels and the DownloadFailure reported. Every failure
 * must leave no file behind, not even one that existed before, and must leave the labels empty and
 * the bar hidden.
 */
#include "wizard/packagedownload.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <vector>

#include "testfiles.h"
#include "testhttpserver.h"

using namespace wizard;

namespace {

// The package download page as the download sees it, written down.
class TestDownloadHost : public DownloadHost {
  public:
    void setBarVisible(bool v) override { barVisible = v; }
    void setBarMaximum(qint64 m) override { barMaximum = m; }
    void setBarValue(qint64 v) override { barValue = v; }
    // Records the bar value at each count redraw, so redrawnAt holds the number of bytes received
    // each time the count changed.
    void setCountText(const QString& t) override {
        count = t;
        redrawnAt.push_back(barValue);
    }
    void setCaptionText(const QString& t) override { caption = t; }
    void bringToFront() override { ++raises; }
    // Snapshots the labels at the first yield and processes events so the server can answer. A
    // cancelAtYield of 0 never cancels.
    void yield() override {
        ++yields;
        if (yields == 1) labelsAtFirstYield = caption + "|" + count;
        QCoreApplication::processEvents();
        if (cancelAtYield > 0 && yields == cancelAtYield) cancel = true;
    }
    bool ophouden() const override { return cancel; }

    bool barVisible = false;
    qint64 barMaximum = -1;
    qint64 barValue = -1;
    QString count;
    std::vector<qint64> redrawnAt;  // the bytes received at each redraw of the count
    QString caption = QStringLiteral("Bytes downloaded:");
    int raises = 0;
    int yields = 0;
    int cancelAtYield = 0;
    bool cancel = false;
    QString labelsAtFirstYield;  // caption|count as the first piece comes in
};

// A package body that no two offsets repeat in short order, so a misplaced piece shows.
QByteArray packageBytes(int size) {
    QByteArray b(size, '\0');
    // For example, i = 2 gives 14. The i / 251 term shifts the pattern every 251 bytes, so it does
    // not repeat every 256 bytes, and a piece written at the wrong offset changes the bytes.
    for (int i = 0; i < size; ++i) b[i] = char((i * 7 + i / 251) & 0xff);
    return b;
}

// Readable and writable by its owner, by nobody else, and by no one runnable.
void expectOwnerOnlyData(const QString& path) {
    const QFileDevice::Permissions p = QFileInfo(path).permissions();
    EXPECT_TRUE(p.testFlag(QFileDevice::ReadOwner));
    EXPECT_TRUE(p.testFlag(QFileDevice::WriteOwner));
    // Includes ExeOwner, so the owner may not run the file either.
    const QFileDevice::Permissions others = QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                            QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther |
                                            QFileDevice::ExeOther;
    EXPECT_FALSE(p & others) << std::hex << int(p);
}

class PackageDownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.start());
        path = dir.filePath(QStringLiteral("AEX.exe"));
    }
    // Restores the C locale, since tests change the default locale that megabyteCount formats
    // with.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    QTemporaryDir dir;
    TestHttpServer server;
    TestDownloadHost host;
    QString path;
};

TEST_F(PackageDownloadTest, ExactLengthIsSavedForItsOwnerWithBarAndCount) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QByteArray body = packageBytes(2345678);
    TestHttpResponse r = TestHttpResponse::text(body);
    r.contentType = "application/octet-stream";
    server.route("/pk/AEX.exe", r);

    ASSERT_TRUE(downloadFileWithProgress(server.url("/pk/AEX.exe"), path, host));
    EXPECT_EQ(fileBytes(path), body);
    expectOwnerOnlyData(path);
    // One hundred above the 2,345,678 body bytes.
    EXPECT_EQ(host.barMaximum, 2345778);
    EXPECT_EQ(host.barValue, 0);
    EXPECT_FALSE(host.barVisible);
    // 2,345,678 bytes rounded to hundredths of a megabyte give 2.35.
    EXPECT_EQ(host.count, "2.35 of 2.35 MB");
    EXPECT_EQ(host.caption, "Bytes downloaded:");
    // Redrawn only when another thousand has come in, and at the last thousand.
    ASSERT_FALSE(host.redrawnAt.empty());
    // Each redraw must come at a higher rounded thousand than the one before it.
    for (size_t i = 1; i < host.redrawnAt.size(); ++i)
        EXPECT_GT(std::llround(host.redrawnAt[i] / 1000.0),
                  std::llround(host.redrawnAt[i - 1] / 1000.0));
    // The last redraw falls between 2,345,000 and 2,345,999 bytes.
    EXPECT_EQ(host.redrawnAt.back() / 1000, 2345);
    // At least one yield per 2048 bytes: 2345678 / 2048 is 1145.
    EXPECT_GE(host.yields, 2345678 / 2048);
}

// Each download starts its count from nothing under its caption, whatever the download before
// left there: its whole count, or no caption after its failure.
TEST_F(PackageDownloadTest, EachDownloadStartsItsCountFromNothing) {
    server.route("/pk/AEX.exe", TestHttpResponse::text(packageBytes(5000)));
    for (const char* caption : {"Bytes downloaded:", ""}) {
        host = TestDownloadHost();
        host.caption = caption;
        host.count = "3.00 of 3.00 MB";
        ASSERT_TRUE(downloadFileWithProgress(server.url("/pk/AEX.exe"), path, host));
        // Before the first piece, the caption is back to "Bytes downloaded:" and the count is
        // empty, whatever was there before.
        EXPECT_EQ(host.labelsAtFirstYield, "Bytes downloaded:|") << caption;
    }
}

TEST(MegabyteCountTest, FollowsTheLocaleAndKeepsLargeSizesWhole) {
    struct Case {
        QLocale locale;
        qint64 thousands;
        qint64 announced;
        const char* text;
    };
    // The second field counts thousands of bytes received; for example, 2346 thousand gives 2.35
    // and 12,345,678 bytes give 12.35. Large sizes keep the locale's group separator.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 2346, 12345678, "2.35 of 12.35 MB"},
        {QLocale(QLocale::Dutch, QLocale::Netherlands), 2346, 12345678, "2,35 of 12,35 MB"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1234568, 1234567890,
         "1,234.57 of 1,234.57 MB"},
        {QLocale(QLocale::German, QLocale::Germany), 5000, 5000000, "5,00 of 5,00 MB"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(megabyteCount(c.thousands, c.announced), QString::fromLatin1(c.text))
            << c.locale.name().toStdString();
    }
    QLocale::setDefault(QLocale::c());
}

// Every refusal leaves no file (not even an older one), empty labels and a hidden bar.
TEST_F(PackageDownloadTest, RefusedAnswersLeaveNothingBehind) {
    const QByteArray body = packageBytes(50000);
    constexpr DownloadFailure kFailed = DownloadFailure::Failed;
    struct Case {
        const char* name;
        std::function<void(TestHttpResponse&)> shape;
        DownloadFailure failure = kFailed;
        qint64 maxBytes = kMaxPackageBytes;
    };
    const Case cases[] = {
        {"one byte short", [](TestHttpResponse& r) { r.truncateAt = 49999; }},
        {"a thousand bytes short", [](TestHttpResponse& r) { r.truncateAt = 49000; }},
        {"error page of its own length",
         [](TestHttpResponse& r) { r = TestHttpResponse::html(QByteArray(3000, 'e'), 404); },
         DownloadFailure::NotOnServer},
        {"gone", [](TestHttpResponse& r) { r = TestHttpResponse::text("", 410); },
         DownloadFailure::NotOnServer},
        {"server error", [](TestHttpResponse& r) { r.status = 500; }},
        {"no content-length", [](TestHttpResponse& r) { r.unannounced = true; }},
        {"small body without length",
         [](TestHttpResponse& r) {
             r.body = "tiny";
             r.unannounced = true;
         }},
        {"empty body", [](TestHttpResponse& r) { r.body.clear(); }},
        {"connection dropped", [](TestHttpResponse& r) { r.dropConnection = true; }},
        {"larger than packages may be", [](TestHttpResponse&) {}, kFailed, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpResponse r = TestHttpResponse::text(body);
        c.shape(r);
        server.route("/pk/AEX.exe", r);
        // An older file is put in place first, so the check below shows it is removed as well.
        ASSERT_TRUE(putFile(path, "older package"));
        host = TestDownloadHost();
        // A count set beforehand shows that failure clears it.
        host.count = "1.00 of 2.00 MB";
        PackageDownloadOptions options;
        options.maxBytes = c.maxBytes;
        DownloadFailure failure = DownloadFailure::None;
        EXPECT_FALSE(
            downloadFileWithProgress(server.url("/pk/AEX.exe"), path, host, options, &failure));
        // Only the 404 and 410 answers give NotOnServer; every other case gives Failed.
        EXPECT_EQ(failure, c.failure);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(host.count, "");
        EXPECT_EQ(host.caption, "");
        EXPECT_FALSE(host.barVisible);
    }
}

TEST_F(PackageDownloadTest, NoConnectionFailsWithoutAFile) {
    const QString url = server.url("/pk/AEX.exe");
    // The address is taken while the server runs and used after it has closed, so the connection
    // itself fails.
    server.close();
    DownloadFailure failure = DownloadFailure::None;
    EXPECT_FALSE(downloadFileWithProgress(url, path, host, {}, &failure));
    EXPECT_EQ(failure, DownloadFailure::Failed);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(host.caption, "");
    EXPECT_FALSE(host.barVisible);
}

TEST_F(PackageDownloadTest, CancelInMidTransferStopsAndCleansUp) {
    TestHttpResponse r = TestHttpResponse::text(packageBytes(200000));
    // Ten pieces of 20,000 bytes, 5 ms apart, so the third yield comes well before the end.
    r.pieceSize = 20000;
    r.pieceDelayMs = 5;
    server.route("/pk/AEX.exe", r);
    host.cancelAtYield = 3;
    EXPECT_FALSE(downloadFileWithProgress(server.url("/pk/AEX.exe"), path, host));
    // Exactly three yields: the cancel is seen right after the read that set it.
    EXPECT_EQ(host.yields, 3);  // noticed right after the read that saw it
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(host.count, "");
    EXPECT_EQ(host.caption, "");
    EXPECT_FALSE(host.barVisible);
}

TEST_F(PackageDownloadTest, AnOlderLongerFileIsReplacedWhole) {
    // The older file is longer than the new body and also runnable and readable by others.
    // Afterwards, neither its tail nor those permissions may remain.
    ASSERT_TRUE(putFile(path, QByteArray(20000, 'x')));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther));
    const QByteArray body = packageBytes(5000);
    server.route("/pk/AEX.exe", TestHttpResponse::text(body));
    ASSERT_TRUE(downloadFileWithProgress(server.url("/pk/AEX.exe"), path, host));
    EXPECT_EQ(fileBytes(path), body);
    expectOwnerOnlyData(path);
}

}  // namespace
