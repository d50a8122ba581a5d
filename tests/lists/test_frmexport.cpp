#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "importexport_env.h"
#include "lists/frmexport.h"
#include "shell/cmdnews.h"
#include "testfiles.h"

namespace {

using lists::frmExport;
using platform::Icon;

class ExportWindow : public ListsEnv {
  protected:
    void SetUp() override {
        ListsEnv::SetUp();
        exec("INSERT INTO markt (id, Market) VALUES (20, 'AMEX')");
        addSymbol("^AEX", "AEX stored name", 89, "Index", {"list2"});
        addSymbol("ABC.AS", "ABC Holding, Inc.", 20, "Stock", {"list2"});
        addSymbol("OTHER", "Other", 20, "Stock", {"list3"});
    }
    static QStringList entries(const QListWidget* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->item(i)->text();
        return out;
    }
    // A double click on an entry, as the mouse makes it.
    static void doubleClick(QListWidget* box, int row) {
        QWidget* view = box->viewport();
        const QPointF at = box->visualItemRect(box->item(row)).center();
        const QPointF global = view->mapToGlobal(at);
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                               QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held =
                t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(t, at, global, Qt::LeftButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &e);
        }
    }
    // Chooses the columns in this order with "Add >".
    static void choose(frmExport& w, const QStringList& columns) {
        for (const QString& c : columns) {
            w.availableBox()->setCurrentRow(entries(w.availableBox()).indexOf(c));
            w.addButton()->click();
        }
    }
    static bool idle(const frmExport& w) {
        return !w.busy() && w.availableBox()->isEnabled() && w.chosenBox()->isEnabled() &&
               w.listChoice()->isEnabled() && w.addButton()->isEnabled() &&
               w.removeAllButton()->isEnabled() && w.cancelButton()->isEnabled() &&
               w.exportButton()->isEnabled();
    }
};

TEST_F(ExportWindow, ColumnButtonsAndDoubleClicksMoveColumns) {
    data::editSettings([&](data::Settings& s) { s.currentList = 2; });
    frmExport w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Export List");
    EXPECT_EQ(w.listChoice()->currentIndex(), 1);
    EXPECT_EQ(w.statusPanel()->text(), "Progress:");
    EXPECT_EQ(entries(w.availableBox()), QStringList({"Symbol", "Name", "Market"}));
    EXPECT_EQ(w.availableBox()->currentRow(), 0);
    EXPECT_FALSE(w.exportButton()->isEnabled());

    doubleClick(w.availableBox(), 2);  // Market
    EXPECT_EQ(entries(w.chosenBox()), QStringList({"Market"}));
    EXPECT_EQ(w.availableBox()->currentRow(), 1);  // the old position is gone: the last one
    EXPECT_TRUE(w.exportButton()->isEnabled());
    w.removeButton()->click();  // nothing selected on the right
    EXPECT_EQ(entries(w.chosenBox()), QStringList({"Market"}));

    w.addAllButton()->click();
    EXPECT_EQ(entries(w.chosenBox()), QStringList({"Market", "Symbol", "Name"}));
    EXPECT_TRUE(entries(w.availableBox()).isEmpty());
    doubleClick(w.chosenBox(), 0);
    EXPECT_EQ(entries(w.availableBox()), QStringList({"Market"}));
    grabWindow(&w, "frmexport");
    w.removeAllButton()->click();
    EXPECT_EQ(entries(w.availableBox()), QStringList({"Market", "Symbol", "Name"}));
    EXPECT_FALSE(w.exportButton()->isEnabled());
}

TEST_F(ExportWindow, ExportWritesTheChosenColumnsInOrder) {
    data::editSettings([&](data::Settings& s) { s.currentList = 2; });
    frmExport w;
    choose(w, {"Market", "Symbol", "Name"});
    const QString file = dir_.filePath("list2.txt");
    dialogs().answerFile(file);
    w.exportButton()->click();

    ASSERT_EQ(dialogs().filePicks().size(), 1u);
    EXPECT_TRUE(dialogs().filePicks()[0].save);
    EXPECT_EQ(dialogs().filePicks()[0].defaultSuffix, "txt");
    EXPECT_EQ(dialogs().filePicks()[0].filter, "Text Files (*.txt)");
    EXPECT_EQ(fileBytes(file), QByteArray("Indices,^AEX,Amsterdam AEX\r\n"
                                          "AMEX,ABC.AS,ABC Holding Inc.\r\n"));
    EXPECT_EQ(w.statusPanel()->text(), "2 Exported");
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_TRUE(idle(w));
    EXPECT_EQ(w.chosenBox()->currentRow(), 2);  // each column was read in turn

    w.exportButton()->click();  // the save picker cancelled: nothing happens
    EXPECT_EQ(w.statusPanel()->text(), "2 Exported");
}

TEST_F(ExportWindow, AnEmptyListIsSaidAndLeavesTheFileAsItWas) {
    frmExport w;
    w.listChoice()->setCurrentIndex(6);
    EXPECT_EQ(data::settings().currentList, 7);
    choose(w, {"Symbol"});
    const QString file = writeFile("old.txt", "kept\r\n");
    dialogs().answerFile(file);
    w.exportButton()->click();
    ASSERT_EQ(texts(), std::vector<QString>{"List 7 is empty"});
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
    EXPECT_EQ(fileBytes(file), QByteArray("kept\r\n"));
    EXPECT_TRUE(idle(w));
}

TEST_F(ExportWindow, AnUnwritableFileIsNamedAndTheWindowComesBackIdle) {
    data::editSettings([&](data::Settings& s) { s.currentList = 2; });
    frmExport w;
    choose(w, {"Symbol"});
    // A name below a file cannot be created, root or not.
    const QString underFile = writeFile("plain.txt", "x") + QStringLiteral("/list.txt");
    dialogs().answerFile(underFile);
    w.exportButton()->click();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().shown()[0].text.contains(underFile))
        << dialogs().shown()[0].text.toStdString();
    EXPECT_EQ(dialogs().shown()[0].icon, Icon::Critical);
    EXPECT_TRUE(idle(w));

    // A full disk: the file that was there stays whole.
    const QString existing = writeFile("full.txt", "kept\r\n");
    DiskFullAfter full(0);
    dialogs().answerFile(existing);
    w.exportButton()->click();
    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_TRUE(dialogs().shown()[1].text.contains(existing));
    EXPECT_TRUE(dialogs().shown()[1].text.contains("Disk full"));
    EXPECT_EQ(fileBytes(existing), QByteArray("kept\r\n"));
    EXPECT_TRUE(idle(w));
}

TEST_F(ExportWindow, WhileExportingItRefusesToClose) {
    data::editSettings([&](data::Settings& s) { s.currentList = 2; });
    QMdiArea area;
    auto* w = new frmExport;
    QMdiSubWindow* sub = area.addSubWindow(w);
    area.show();
    choose(*w, {"Symbol"});
    bool checked = false;
    QTimer::singleShot(0, [&] {  // runs in the export's first yield
        checked = true;
        EXPECT_TRUE(w->busy());
        EXPECT_FALSE(w->exportButton()->isEnabled());
        EXPECT_FALSE(w->addAllButton()->isEnabled());
        EXPECT_FALSE(w->chosenBox()->isEnabled());
        EXPECT_FALSE(w->listChoice()->isEnabled());
        EXPECT_FALSE(sub->close());
        EXPECT_TRUE(data::g().closeRefused);
    });
    dialogs().answerFile(dir_.filePath("busy.txt"));
    w->exportButton()->click();
    ASSERT_TRUE(checked);
    EXPECT_TRUE(idle(*w));
    EXPECT_TRUE(sub->close());
}

TEST_F(ExportWindow, HelpOpensTopic20FromTheButtonAndF1) {
    frmExport w;
    w.helpButton()->button()->click();
    pressKey(w.availableBox(), Qt::Key_F1);
    ASSERT_EQ(shell_->helpOpened().size(), 2u);
    EXPECT_EQ(shell_->helpOpened()[0].topic, 20);
    EXPECT_EQ(shell_->helpOpened()[1].topic, 20);
}

}  // namespace
