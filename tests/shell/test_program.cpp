#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "export/folderprompt.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "shell/frmsplash.h"
#include "shell/hoofdform.h"
#include "shell/program.h"
#include "shellfixture.h"
#include "testenv.h"

namespace {

class Program : public TestEnv {
  protected:
    QByteArray readManifest() {
        QFile f(shell::manifestPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

const char kManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<assembly\r\n"
    "   xmlns=\"urn:schemas-microsoft-com:asm.v1\"\r\n"
    "   manifestVersion=\"1.0\">\r\n"
    "<assemblyIdentity\r\n"
    "    processorArchitecture=\"x86\"\r\n"
    "    version=\"6.3.5.0\"\r\n"
    "    type=\"win32\"\r\n"
    "    name=\"velkaron.exe\"/>\r\n"
    "    <description>Velkaron</description>\r\n"
    "    <dependency>\r\n"
    "    <dependentAssembly>\r\n"
    "    <assemblyIdentity\r\n"
    "         type=\"win32\"\r\n"
    "         name=\"Microsoft.Windows.Common-Controls\"\r\n"
    "         version=\"6.0.0.0\"\r\n"
    "         publicKeyToken=\"6595b64144ccf1df\"\r\n"
    "         language=\"*\"\r\n"
    "         processorArchitecture=\"x86\"/>\r\n"
    "    </dependentAssembly>\r\n"
    "    </dependency>\r\n"
    "</assembly>\r\n"
    "\r\n";

TEST_F(Program, ManifestIsWrittenOnceWithTheProgramsNameVersionAndDescription) {
    EXPECT_EQ(shell::manifestPath(), path("velkaron.exe.manifest"));
    EXPECT_TRUE(shell::ensureManifest());
    EXPECT_EQ(readManifest(), QByteArray(kManifest));
    // Present now: nothing is written again.
    EXPECT_FALSE(shell::ensureManifest());
    EXPECT_EQ(readManifest(), QByteArray(kManifest));
}

TEST_F(Program, AnyFileAtTheManifestPathCountsAsTheManifest) {
    QFile f(shell::manifestPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not xml");
    f.close();
    EXPECT_FALSE(shell::ensureManifest());
    EXPECT_EQ(readManifest(), QByteArray("not xml"));
}

TEST_F(Program, AManifestThatCannotBeWrittenIsLeftAlone) {
    // The program folder is a file: the write fails, and the start goes on.
    const QString file = dir_.filePath("plain-file");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    platform::Scoped<QString> program(platform::services().folders.program, file);
    EXPECT_FALSE(shell::ensureManifest());
    EXPECT_FALSE(QFile::exists(shell::manifestPath()));
}

// The main window closed while the start-up is under way, its splash open or already closed:
// the program ends with status 0 at once, never showing the window again or waiting in an
// empty message loop.
class ProgramStart : public ShellTest {};

TEST_F(ProgramStart, EndsWhenTheMainWindowClosesDuringTheStartUp) {
    const platform::Scoped<xport::FolderPrompt> prompt(xport::folderPromptSeam(),
                                                       platform::DefaultService{});
    for (const bool splashOpen : {true, false}) {
        const auto closeEarly = [splashOpen](shell::Hoofdform& w) {
            QTimer::singleShot(100, &w, [&w, splashOpen] {
                if (!splashOpen) w.splash()->closeButton()->click();
                w.close();
            });
        };
        // A start that would not end fails here instead of holding up the suite.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(8000);
        EXPECT_EQ(shell::Main({closeEarly}), 0) << splashOpen;
        EXPECT_TRUE(QFile::exists(path("velkaron.vkr")));
    }
}

// The maker's site takes the connection and never answers: a close of the main window while
// the start-up waits for a label text ends the program at once, not when the wait gives up.
TEST_F(ProgramStart, EndsPromptlyWhenClosedWhileALabelTextNeverArrives) {
    const platform::Scoped<xport::FolderPrompt> prompt(xport::folderPromptSeam(),
                                                       platform::DefaultService{});
    const platform::Scoped<int> realSeconds(platform::services().httpSecondMs, 1000);
    TestHttpResponse silent;
    silent.delayMs = 10 * 60 * 1000;  // longer than the test runs
    QPointer<shell::Hoofdform> main;
    QElapsedTimer sinceClose;
    server_.routeHandler("/labels/vk/label10.txt", [&](const TestHttpRequest&) {
        QTimer::singleShot(0, main, [&] {
            sinceClose.start();
            main->close();
        });
        return silent;
    });
    const auto splashClosedEarly = [&](shell::Hoofdform& w) {
        main = &w;
        QTimer::singleShot(50, &w, [&w] { w.splash()->closeButton()->click(); });
    };
    EXPECT_EQ(shell::Main({splashClosedEarly}), 0);
    ASSERT_TRUE(sinceClose.isValid());
    EXPECT_LT(sinceClose.elapsed(), 10000);
    EXPECT_EQ(server_.requestCount("/labels/vk/label10tag.txt"), 0);
}

TEST_F(Program, VersionText) { EXPECT_EQ(shell::versionText(), "Version 6.3.5"); }

}  // namespace
