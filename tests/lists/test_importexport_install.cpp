#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>

#include "importexport_env.h"
#include "lists/frmexport.h"
#include "lists/frmimport.h"
#include "lists/install.h"
#include "shell/hoofdform.h"

namespace {

using shell::Window;

class ImportExportInstall : public ListsEnv {};

TEST_F(ImportExportInstall, FileMenuOpensOneWindowOfEachAtTheTopLeft) {
    shell::Hoofdform main;
    EXPECT_FALSE(main.action("menuImport")->isEnabled());
    lists::installWindows(main);
    EXPECT_TRUE(main.action("menuImport")->isEnabled());
    EXPECT_TRUE(main.action("menuExport")->isEnabled());
    main.show();

    main.runCommand(shell::Command::ImportSymbols);
    main.runCommand(shell::Command::ExportSymbols);
    main.runCommand(shell::Command::ImportSymbols);  // the open one comes to the front
    const auto imports = main.childWindows(Window::ImportWindow);
    const auto exports = main.childWindows(Window::ExportWindow);
    ASSERT_EQ(imports.size(), 1u);
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_NE(qobject_cast<lists::frmImport*>(imports[0]->widget()), nullptr);
    EXPECT_NE(qobject_cast<lists::frmExport*>(exports[0]->widget()), nullptr);
    EXPECT_EQ(imports[0]->windowTitle(), "Import File");
    EXPECT_EQ(imports[0]->pos().x(), 0);
    EXPECT_FALSE(imports[0]->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(main.close());
}

}  // namespace
