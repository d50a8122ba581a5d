/*
 * Tests the window that downloads the library from the configured product host when it is opened,
 * and which copy it then chooses. A successful download chooses the system folder's copy, or the
 * program folder's copy when the system folder is gone. A failed or too-old download chooses
 * nothing. The test server answers the download path, and the recorded dialogs show the message
 * the window gave.
 */
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>

#include "data/globals.h"
#include "data/settings.h"
#include "data/webdownload.h"
#include "export/metalibwindow.h"
#include "platform/http.h"
#include "testenv.h"
#include "testhttpserver.h"

namespace {

// A program file with a version resource of the given version (major.minor.0.0).
QByteArray libraryBytes(quint16 major, quint16 minor) {
    // A minimal program file: a leading signature and padding, then the resource name and eight
    // fixed bytes, which come before the version words.
    QByteArray b("MZ\x90\x00", 4);
    b += QByteArray(60, '\0');
    b += QByteArray("VS_VERSION_INFO", 15) + QByteArray(1, '\0');
    b += QByteArray("\xBD\x04\xEF\xFE\x00\x00\x01\x00", 8);
    // Each 16-bit part is written low byte first, with minor before major; for 4.8 this gives 08
    // 00 04 00 and then four zero bytes.
    for (quint16 v : {minor, major, quint16(0), quint16(0)}) {
        b += char(v & 0xFF);
        b += char(v >> 8);
    }
    b += QByteArray(40, '\x11');
    return b;
}

class MetaLibWindow : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        ASSERT_TRUE(server.start());
        // The window downloads from this host, so pointing the setting at the test server sends
        // every download to its routes.
        data::saveSetting("host.product", server.url(QString()));
        data::g().appTitle = QStringLiteral("Velkaron");
        // The first case needs the system folder to exist; the second case removes it again.
        QDir().mkpath(data::systemFolder());
    }
    // Sets httpSecondMs to 5 through a scoped override, so the timed waits in the download stay
    // short.
    platform::Scoped<int> second_{platform::services().httpSecondMs, 5};
    // Opens the window as start-up would; it works and closes by itself.
    QString openWindow() {
        xport::MetaLibWindow window;
        EXPECT_EQ(window.windowTitle(), "Mirndex System message");
        EXPECT_EQ(window.findChild<QPushButton*>("Command1"), window.yesButton());
        EXPECT_EQ(window.findChild<QPushButton*>("Command2"), window.noButton());
        // exec returns once the window has closed itself; by then both buttons are disabled and
        // the window is hidden, as the checks below require.
        window.exec();
        EXPECT_FALSE(window.yesButton()->isEnabled());
        EXPECT_FALSE(window.noButton()->isEnabled());
        EXPECT_FALSE(window.isVisible());
        return window.chosenCopy();
    }
    QString sysCopy() const { return QDir(data::systemFolder()).filePath("metalib.dll"); }
    QString progCopy() const { return path("metalib.dll"); }
    TestHttpServer server;
};

TEST_F(MetaLibWindow, ASuccessfulDownloadChoosesTheSystemFoldersCopy) {
    server.route("/updatemeta/metalib.dll", TestHttpResponse::text(libraryBytes(4, 8)));
    EXPECT_EQ(openWindow(), sysCopy());
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "Download succeeded");
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
    EXPECT_TRUE(QFile::exists(progCopy()));
}

TEST_F(MetaLibWindow, WithoutTheSystemFolderTheProgramFoldersCopyIsChosen) {
    server.route("/updatemeta/metalib.dll", TestHttpResponse::text(libraryBytes(4, 8)));
    ASSERT_TRUE(QDir(data::systemFolder()).removeRecursively());
    EXPECT_EQ(openWindow(), progCopy());
    EXPECT_EQ(dialogs().shown().at(0).text, "Download succeeded");
}

TEST_F(MetaLibWindow, AFailedOrOldDownloadChoosesNothing) {
    server.route("/updatemeta/metalib.dll", TestHttpResponse::html("<html>gone</html>", 404));
    EXPECT_EQ(openWindow(), "");
    EXPECT_EQ(dialogs().shown().at(0).text, "Download failed");
    EXPECT_FALSE(QFile::exists(sysCopy()));
    // A library too old to use is downloaded but not chosen.
    server.route("/updatemeta/metalib.dll", TestHttpResponse::text(libraryBytes(4, 7)));
    EXPECT_EQ(openWindow(), "");
    EXPECT_EQ(dialogs().shown().at(1).text, "Download succeeded");
}

}  // namespace
