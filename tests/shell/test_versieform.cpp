/*
 * Runs the program update window against a local test HTTP server. SetUp points the maker host at
 * the server, and hooks() puts the test signer's public key in place of the built-in one, so the
 * signed test setup passes the check. One test samples the window from inside the server's route
 * while the setup arrives; the other tries to close the window mid-run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>

#include "data/globals.h"
#include "data/settings.h"
#include "platform/http.h"
#include "platform/services.h"
#include "shell/versieform.h"
#include "testenv.h"
#include "testhttpserver.h"
#include "testsigner.h"

using namespace shell;

namespace {

class VersieformTest : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        ASSERT_TRUE(server.start());
        data::saveSetting("host.maker", server.url(QString()));
        data::g().edition = data::kEditionVelkaron;
        data::g().appTitle = QStringLiteral("Velkaron");
    }
    // The update with the tests' key in place of the maker's.
    ProgramUpdateHooks hooks() const {
        ProgramUpdateHooks h;
        h.publicKey = signer.publicKey;
        return h;
    }
    // Sets services().httpSecondMs to 5 for the fixture's lifetime.
    platform::Scoped<int> second_{platform::services().httpSecondMs, 5};
    TestHttpServer server;
    TestSigner signer;
};

// While the setup arrives the window shows the step and the growing byte count under the busy
// pointer; afterwards it is closed and the pointer is back.
TEST_F(VersieformTest, ShowsTheStepAndTheBytesWhileItDownloads) {
    versieform window;
    std::vector<QString> counts;
    QString stepDuringTransfer;
    bool busyDuringTransfer = false, visibleDuringTransfer = false;
    TestHttpResponse setup = TestHttpResponse::text(QByteArray(100000, 'S'));
    // The signature covers exactly the 100000 bytes the setup route sends, in four pieces of 25000
    // bytes, 10 ms apart.
    server.route("/update/vk/new/vksetup.exe.sig",
                 TestHttpResponse::text(signer.sign(QByteArray(100000, 'S'))));
    setup.pieceSize = 25000;
    setup.pieceDelayMs = 10;
    server.routeHandler("/update/vk/new/vksetup.exe", [&](const TestHttpRequest&) {
        stepDuringTransfer = window.stepLabel()->text();
        visibleDuringTransfer = window.isVisible();
        busyDuringTransfer = QApplication::overrideCursor() &&
                             QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        window.statusPanel(2)->setText("42000");  // as after the first pieces, for the picture
        grabWindow(&window, "versieform");
        return setup;
    });
    // Answering No to the question after the download gives the Declined outcome.
    dialogs().answer(platform::Answer::No);

    const ProgramUpdate::Outcome outcome = window.runUpdate(hooks());

    EXPECT_EQ(outcome, ProgramUpdate::Outcome::Declined);
    EXPECT_EQ(window.windowTitle(), "Updating...");
    EXPECT_EQ(stepDuringTransfer, "Downloading Update.......");
    EXPECT_TRUE(visibleDuringTransfer);
    EXPECT_TRUE(busyDuringTransfer);
    EXPECT_EQ(window.statusPanel(1)->text(), "Downloading");
    // Afterwards the count shows all 100000 bytes, the last step text remains, the window is
    // hidden, the busy cursor is gone and there is no close button.
    EXPECT_EQ(window.statusPanel(2)->text(), "100000");
    EXPECT_EQ(window.stepLabel()->text(), "Writing update.....");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(VersieformTest, TheUserCannotCloseItWhileItRuns) {
    versieform window;
    bool closedByUser = true;
    server.routeHandler("/update/vk/new/vksetup.exe", [&](const TestHttpRequest&) {
        // reject() during the run leaves the window visible; the short body then ends the run with
        // DownloadFailed.
        window.reject();
        closedByUser = !window.isVisible();
        return TestHttpResponse::text("too short");
    });
    EXPECT_EQ(window.runUpdate(hooks()), ProgramUpdate::Outcome::DownloadFailed);
    EXPECT_FALSE(closedByUser);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
