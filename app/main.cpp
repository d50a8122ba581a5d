#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include "data/compact.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "export/excel.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkaron"));

    data::resetGlobals();
    // A database that cannot be made shows as "unable to open database" when the settings load.
    (void)data::installDatabaseIfMissing();
    // The template every new workbook is copied from. Without it the start goes on and the Excel
    // export reports its failure when used; the log keeps why, once the settings say whether
    // there is a log.
    const platform::Status templateInstalled = xport::installExcelTemplate();
    data::g().edition = data::decideEdition();
    data::g().appTitle = data::g().edition == data::kEditionVelkaron ? QStringLiteral("Velkaron")
                                                                     : QStringLiteral("Mirandex");

    QMainWindow window;
    window.setWindowTitle(data::g().appTitle);
    window.resize(900, 600);
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    QObject::connect(file->addAction(QStringLiteral("&Compact/Repair Database")),
                     &QAction::triggered, &window, [&window] {
                         data::CompactWindow compact(&window);
                         compact.exec();
                     });
    QObject::connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, &window,
                     &QMainWindow::close);

    data::openDatabaseAndLoadSettings();
    if (!templateInstalled.ok())
        data::writeLog(QStringLiteral("Excel template not installed: ") +
                       templateInstalled.toString());
    window.show();
    return app.exec();
}
