#include "shell/program.h"

#include <QApplication>
#include <QMdiSubWindow>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "data/webdownload.h"
#include "export/excel.h"
#include "menus/engine.h"
#include "platform/folders.h"
#include "platform/textfile.h"
#include "shell/helpfiles.h"
#include "shell/hoofdform.h"
#include "shell/location.h"
#include "shell/options.h"
#include "shell/versieform.h"

namespace shell {

QString versionText() {
    return QStringLiteral("Version %1.%2.%3")
        .arg(kVersionMajor)
        .arg(kVersionMinor)
        .arg(kVersionRevision);
}

QByteArray manifestText(const QString& programName, int major, int minor, int revision,
                        const QString& description) {
    const QString version = QStringLiteral("%1.%2.%3.0").arg(major).arg(minor).arg(revision);
    const QStringList lines = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"),
        QStringLiteral("<assembly"),
        QStringLiteral("   xmlns=\"urn:schemas-microsoft-com:asm.v1\""),
        QStringLiteral("   manifestVersion=\"1.0\">"),
        QStringLiteral("<assemblyIdentity"),
        QStringLiteral("    processorArchitecture=\"x86\""),
        QStringLiteral("    version=\"") + version + QStringLiteral("\""),
        QStringLiteral("    type=\"win32\""),
        QStringLiteral("    name=\"") + programName + QStringLiteral("\"/>"),
        QStringLiteral("    <description>") + description + QStringLiteral("</description>"),
        QStringLiteral("    <dependency>"),
        QStringLiteral("    <dependentAssembly>"),
        QStringLiteral("    <assemblyIdentity"),
        QStringLiteral("         type=\"win32\""),
        QStringLiteral("         name=\"Microsoft.Windows.Common-Controls\""),
        QStringLiteral("         version=\"6.0.0.0\""),
        QStringLiteral("         publicKeyToken=\"6595b64144ccf1df\""),
        QStringLiteral("         language=\"*\""),
        QStringLiteral("         processorArchitecture=\"x86\"/>"),
        QStringLiteral("    </dependentAssembly>"),
        QStringLiteral("    </dependency>"),
        QStringLiteral("</assembly>"),
    };
    return lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

QString manifestPath() {
    return platform::Folders::programFile(QString::fromLatin1(kExeName) +
                                          QStringLiteral(".exe.manifest"));
}

bool ensureManifest() {
    const QString path = manifestPath();
    if (platform::fileExists(path)) return false;
    const QByteArray text =
        manifestText(QString::fromLatin1(kExeName) + QStringLiteral(".exe"), kVersionMajor,
                     kVersionMinor, kVersionRevision, QString::fromLatin1(kFileDescription));
    // The text and one more line end, as the file has always been written.
    const platform::Status st = platform::replaceFile(path, text + "\r\n");
    if (!st.ok()) {
        data::writeLog(QStringLiteral("manifest not written: ") + st.description());
        return false;
    }
    return true;
}

int Main(const std::vector<WindowInstaller>& installers) {
    // The manifest is written for the files that expect it; nothing here needs a restart.
    (void)ensureManifest();
    data::resetGlobals();
    // A database that cannot be made is said, with the folder's reason, when the settings load.
    data::prepareProgramDatabase();
    // The template every new workbook is copied from. Without it the start goes on and the Excel
    // export reports its failure when used; the log keeps why, once the settings say whether
    // there is a log.
    const platform::Status templateInstalled = xport::installExcelTemplate();

    Hoofdform hoofdform;
    // A MetaStock folder that is full asks for another through the export-location dialog.
    installFolderPrompt();
    hoofdform.setWindowOpener(Window::ExportLocation, [&hoofdform](const OpenRequest& request) {
        if (!request.exportFormat.isNull())
            (void)showLocation(&hoofdform, request.exportFormat, &hoofdform.exportMenu());
    });
    hoofdform.setWindowOpener(Window::Preferences, [&hoofdform](const OpenRequest&) {
        QMdiSubWindow* sub = hoofdform.addChildWindow(new frmOptions, Window::Preferences);
        sub->setWindowFlags(frmOptions::subWindowFlags());
        sub->move(0, 0);
        sub->show();
    });
    hoofdform.setWindowOpener(Window::HelpFilesUpdate, [&hoofdform](const OpenRequest& request) {
        helpfiles dialog(&hoofdform);
        dialog.versieH = request.helpVersion;
        dialog.exec();
    });
    // The update starts the setup only once the main window's close went through: every window
    // has then stored what it stores on closing.
    ProgramUpdateHooks updateHooks;
    updateHooks.closeAllWindows = [&hoofdform] { return hoofdform.close(); };
    updateHooks.beforeSetupStarts = [&hoofdform] { menus::detachMenus(&hoofdform); };
    installProgramUpdate(&hoofdform, updateHooks);
    hoofdform.setWindowOpener(Window::ProgramUpdate,
                              [](const OpenRequest&) { data::programUpdateSeam().get().open(); });
    for (const WindowInstaller& install : installers) install(hoofdform);
    // The program ends with its main window, whatever other window is still about. A close
    // during the start-up ends the start-up too; a quit asked before the message loop runs
    // would be lost, so that case returns here.
    QObject::connect(&hoofdform, &Hoofdform::closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    hoofdform.startUp();
    if (!templateInstalled.ok())
        data::writeLog(QStringLiteral("Excel template not installed: ") +
                       templateInstalled.toString());
    if (hoofdform.hasClosed()) return 0;
    return QApplication::exec();
}

}  // namespace shell
