#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "importexport_env.h"
#include "lists/frmimport.h"
#include "lists/importrules.h"
#include "shell/cmdnews.h"

namespace {

using lists::frmImport;
using platform::Icon;

class ImportWindow : public ListsEnv {
  protected:
    static QStringList previewOf(const frmImport& w) {
        QStringList out;
        for (int i = 0; i < w.preview()->count(); ++i) out << w.preview()->item(i)->text();
        return out;
    }
    // Browse with the picker answering this file.
    void browse(frmImport& w, const QString& file) {
        dialogs().answerFile(file);
        w.browseButton()->click();
    }
    static bool idle(const frmImport& w) {
        return !w.busy() && w.browseButton()->isEnabled() && w.cancelButton()->isEnabled() &&
               w.listChoice()->isEnabled() && w.preview()->isVisibleTo(&w);
    }
};

TEST_F(ImportWindow, OpensOnTheCurrentListAndChoosingOneIsNotStored) {
    data::editSettings([&](data::Settings& s) {
        s.listNames[7] = " Dutch ";
        s.currentList = 5;
    });
    frmImport w;
    EXPECT_EQ(w.windowTitle(), "Import File");
    ASSERT_EQ(w.listChoice()->count(), 16);
    EXPECT_EQ(w.listChoice()->itemText(6), "List 7:  Dutch ");
    EXPECT_EQ(w.listChoice()->itemText(15), "List 16: ");
    EXPECT_EQ(w.listChoice()->currentIndex(), 4);
    EXPECT_FALSE(w.importButton()->isEnabled());
    EXPECT_EQ(w.statusPanel()->text(), "Progress:");

    w.listChoice()->setCurrentIndex(6);
    EXPECT_EQ(data::settings().currentList, 7);
    EXPECT_EQ(rows("SELECT lijst FROM globaal"), Rows{"1"});
}

TEST_F(ImportWindow, BrowseBuildsThePreviewAndRefusesBadFiles) {
    frmImport w;
    browse(w, writeFile("s.txt", "msft, Microsoft\nibm\n\n  aex  \n"));
    ASSERT_EQ(dialogs().filePicks().size(), 1u);
    EXPECT_FALSE(dialogs().filePicks()[0].save);
    EXPECT_EQ(dialogs().filePicks()[0].filter,
              "Text Files (*.txt);;ASCII Files (*.asc);;Amibroker Files (*.tls)");
    EXPECT_EQ(previewOf(w), QStringList({"MSFT", "IBM", "AEX"}));
    EXPECT_TRUE(w.importButton()->isEnabled());

    w.browseButton()->click();  // the picker cancelled: nothing changes
    EXPECT_EQ(previewOf(w), QStringList({"MSFT", "IBM", "AEX"}));

    browse(w, writeFile("big.txt", QByteArray(lists::kImportSizeLimit + 1, 'A')));
    EXPECT_TRUE(previewOf(w).isEmpty());
    EXPECT_FALSE(w.importButton()->isEnabled());  // no empty preview on offer

    browse(w, writeFile("s.txt", "X\r\n"));
    browse(w, writeFile("empty.txt", {}));
    EXPECT_TRUE(previewOf(w).isEmpty());
    EXPECT_FALSE(w.importButton()->isEnabled());

    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_EQ(dialogs().shown()[0].text, "File to big");
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
    EXPECT_EQ(dialogs().shown()[1].text, "Opening file failed");
    EXPECT_EQ(dialogs().shown()[1].icon, Icon::Critical);
}

TEST_F(ImportWindow, ImportStoresThePreviewAndSaysHowManySymbols) {
    addSymbol("ibm", "International Business Machines", 89, "Equity");
    data::editSettings([&](data::Settings& s) { s.currentList = 4; });
    frmImport w;
    browse(w, writeFile("s.txt", "ibm\r\nnew1\r\n   \r\nnew1\r\n"));
    ASSERT_EQ(previewOf(w), QStringList({"IBM", "NEW1", "", "NEW1"}));
    w.importButton()->click();

    EXPECT_EQ(rows("SELECT codeyahoo, naamyahoo, marktid, typeyahoo, list4 FROM fondsen "
                   "ORDER BY rowid"),
              (Rows{"IBM|International Business Machines|89|Equity|-1", "NEW1|NEW1|1|Unknown|-1"}));
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "3 Symbols Imported");
    EXPECT_EQ(dialogs().shown()[0].icon, Icon::Information);
    EXPECT_TRUE(idle(w));
    EXPECT_TRUE(w.importButton()->isEnabled());  // the same preview may go into another list
    EXPECT_EQ(w.progressBar()->value(), 0);
    EXPECT_EQ(previewOf(w).size(), 4);

    // A preview of blanks only stores nothing and says nothing.
    dialogs().clear();
    browse(w, writeFile("blank.txt", "  \r\n \r\n"));
    w.importButton()->click();
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM fondsen"), Rows{"2"});
}

TEST_F(ImportWindow, LinesOfUnprintableBytesAreRefusedAndCountedInTheClosingMessage) {
    frmImport w;
    browse(w, writeFile("s.txt", QByteArray("AB\0CD\r\nibm\r\n\x01\r\nx\x81\r\n../../X\r\n", 28)));
    ASSERT_EQ(previewOf(w), QStringList({"IBM", "../../X"}));
    EXPECT_TRUE(dialogs().shown().empty());
    w.importButton()->click();
    EXPECT_EQ(rows("SELECT codeyahoo FROM fondsen ORDER BY rowid"), (Rows{"IBM", "../../X"}));
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text,
              "2 Symbols Imported\r\n3 lines refused: they hold characters that are not printable");

    // A file of refused lines only offers no import: the refusal is said at once.
    dialogs().clear();
    browse(w, writeFile("bad.txt", QByteArray("\0\r\n", 3)));
    EXPECT_TRUE(previewOf(w).isEmpty());
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text,
              "1 line refused: it holds characters that are not printable");
}

TEST_F(ImportWindow, WhileImportingItRefusesToCloseAndToStartAgain) {
    QMdiArea area;
    auto* w = new frmImport;
    QMdiSubWindow* sub = area.addSubWindow(w);
    area.show();
    browse(*w, writeFile("s.txt", "A\r\nB\r\nC\r\n"));

    bool checked = false;
    QTimer::singleShot(0, [&] {  // runs in the import's first yield
        checked = true;
        EXPECT_TRUE(w->busy());
        EXPECT_FALSE(w->browseButton()->isEnabled());
        EXPECT_FALSE(w->cancelButton()->isEnabled());
        EXPECT_FALSE(w->listChoice()->isEnabled());
        EXPECT_FALSE(w->importButton()->isEnabled());
        w->importClicked();  // a second run does not start on top of the first
        EXPECT_FALSE(sub->close());
        EXPECT_TRUE(data::g().closeRefused);
    });
    w->importButton()->click();
    ASSERT_TRUE(checked);
    ASSERT_EQ(texts(), std::vector<QString>{"3 Symbols Imported"});
    EXPECT_TRUE(idle(*w));
    EXPECT_TRUE(sub->close());
}

TEST_F(ImportWindow, AFailedImportSaysSoAndComesBackIdle) {
    exec(
        "CREATE TRIGGER refuse_markt BEFORE UPDATE ON markt BEGIN SELECT RAISE(ABORT, "
        "'refused'); END");
    frmImport w;
    browse(w, writeFile("s.txt", "A\r\n"));
    w.importButton()->click();
    ASSERT_EQ(texts(), std::vector<QString>{"Importing failed"});
    EXPECT_EQ(dialogs().shown()[0].icon, Icon::Critical);
    EXPECT_TRUE(idle(w));
    EXPECT_TRUE(w.importButton()->isEnabled());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM fondsen"), Rows{"0"});
}

TEST_F(ImportWindow, HelpOpensTopic30FromTheButtonAndF1) {
    frmImport w;
    w.helpButton()->button()->click();
    pressKey(w.preview(), Qt::Key_F1);
    ASSERT_EQ(shell_->helpOpened().size(), 2u);
    EXPECT_EQ(shell_->helpOpened()[0].topic, 30);
    EXPECT_EQ(shell_->helpOpened()[1].topic, 30);
}

TEST_F(ImportWindow, Picture) {
    data::editSettings([&](data::Settings& s) { s.listNames[1] = "Favourites"; });
    frmImport w;
    browse(w, writeFile("s.txt", "ABC.AS,ABC Holding\r\nMSFT\r\n^AEX\r\n"));
    w.show();
    grabWindow(&w, "frmimport");
}

}  // namespace
