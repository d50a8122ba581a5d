#include <QApplication>

#include "download/install.h"
#include "forex/install.h"
#include "history/install.h"
#include "lists/install.h"
#include "search/install.h"
#include "shell/program.h"
#include "wizard/install.h"

int main(int argc, char* argv[]) {
    // The web window's Chromium view shares its OpenGL contexts with the widgets, which Qt
    // must know before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkaron"));
    return shell::Main({download::installWindows, history::installWindows, lists::installWindows,
                        search::installWindows, wizard::installWindows, forex::installWindows});
}
