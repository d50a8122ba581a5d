/*
 * Tests the `location` dialog opened with code 'T', which places one new MetaStock symbol,
 * described by a RunState's askSymbol and askName, into a folder below the MetaStock root. The
 * fixture fills the run the same way before every test. okWith sets the folder, clicks OK and
 * reads result(), so each test can see whether OK was taken or refused. The tests check what an
 * accepted OK writes to run.chosenSymbolFolder and to the folder's symbol list. They also check
 * the refusals for a folder outside the root and for a folder at its limit, and that Cancel asks
 * before it sets stopDownload. Finally they check that installFolderPrompt and the MetaStock
 * writer both reach this dialog through the folder prompt seam.
 */
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "export/folderprompt.h"
#include "export/metaclass.h"
#include "shell/location.h"
#include "test_location_env.h"

namespace {

using shell::location;

// Message for a folder that is already at its limit: the first arg fills %1 with the folder path
// and the second fills %2 with the limit, as kFull.arg(full).arg(255) does below.
const QString kFull = QStringLiteral(
    "The folder: %1\r\nReached the maximum of %2 Symbols\r\n    Please select a new folder");

// The folder prompt as the MetaStock writer opens it: symbol, name and start folder set.
class FolderPromptTest : public ShellEnv {
  protected:
    // The base environment is set up first; then every test starts with the same security
    // "NEW"/"New Company" and with automatic placement switched on.
    void SetUp() override {
        ShellEnv::SetUp();
        run.askSymbol = "NEW";
        run.askName = "New Company";
        run.autoPlaceNewSymbols = true;
    }
    // mkpath also makes missing parents, so sub("a/b") creates both levels. The returned path ends
    // in "/", the form in which chosenSymbolFolder is compared below.
    QString sub(const QString& name) const {
        QDir().mkpath(metaRoot + name);
        return metaRoot + name + "/";
    }
    // Presses OK with the folder chosen; true when the dialog closed.
    static bool okWith(location& w, const QString& folder) {
        w.setFolderPath(folder);
        w.okButton()->click();
        // Read after the click: Accepted means OK closed the dialog, anything else means a refusal
        // left it open.
        return w.result() == QDialog::Accepted;
    }
    data::RunState run;  // the run whose new symbol the prompt places
};

TEST_F(FolderPromptTest, OpensAtTheRootWithTheNameInItsCaption) {
    // Code 'T' gives frame 2 without frame 1 and 6500 twips, the same as arrangeFrames('T', false)
    // in the rules tests. The run has no askStartFolder, so the list opens at the cleaned root.
    location w('T', nullptr, nullptr, &run);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Choose folder of New Company");
    EXPECT_EQ(w.folderLabel()->text(), "Choose folder of New Company");
    EXPECT_FALSE(w.frame(1)->isVisible());
    EXPECT_TRUE(w.frame(2)->isVisible());
    EXPECT_EQ(w.layoutHeightTwips(), 6500);
    EXPECT_EQ(w.folderPath(), QDir::cleanPath(metaRoot));
    grabWindow(&w, "location-prompt");
}

TEST_F(FolderPromptTest, TheRootAndItsSubfoldersAreAcceptedAndTheSecurityPlaced) {
    {
        location w('T', nullptr, nullptr, &run);
        ASSERT_TRUE(okWith(w, metaRoot));
        // The root itself is accepted; the stored folder is its cleaned form with exactly one "/"
        // added.
        EXPECT_EQ(run.chosenSymbolFolder, QDir::cleanPath(metaRoot) + "/");
        EXPECT_EQ(symbolsIn(metaRoot), QStringList{"NEW|New Company"});
    }
    run.askSymbol = "LONG";
    // A 60-character name is kept only to its first 44 characters: the folder lists "LONG|"
    // followed by 44 x's.
    run.askName = QString(60, 'x');
    const QString deeper = sub("a/b");
    location w('T', nullptr, nullptr, &run);
    ASSERT_TRUE(okWith(w, deeper));
    EXPECT_EQ(run.chosenSymbolFolder, deeper);
    EXPECT_EQ(symbolsIn(deeper), QStringList{"LONG|" + QString(44, 'x')});
    // Neither accepted OK raised a message box.
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(FolderPromptTest, AFolderOutsideTheRootIsRefusedAndTheListReturnsToTheRoot) {
    // A copy of the tree beside the root holds the root's text but is not below it.
    const QString backup = QDir::cleanPath(metaRoot) + "-backup/ms";
    QDir().mkpath(backup);
    const QString elsewhere = folder("elsewhere");
    location w('T', nullptr, nullptr, &run);
    // Three outside folders are tried: the sibling copy, an unrelated folder and the file system
    // root.
    for (const QString& outside : {backup, elsewhere, QStringLiteral("/")}) {
        // Cleared on each pass, so texts() holds only this pass's refusal.
        dialogs().clear();
        EXPECT_FALSE(okWith(w, outside)) << outside.toStdString();
        EXPECT_EQ(texts(), std::vector<QString>{"This is not a subfolder of " + metaRoot});
        EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::Critical);
        // After this refusal the folder list is moved back to the cleaned root.
        EXPECT_EQ(w.folderPath(), QDir::cleanPath(metaRoot));
    }
    EXPECT_TRUE(symbolsIn(backup).isEmpty());
    EXPECT_TRUE(run.chosenSymbolFolder.isEmpty());
    // isInMetaStockRoot accepts paths below the root and the root itself. It refuses the cleaned
    // root followed by "x", which shares the text but lacks a separator.
    EXPECT_TRUE(xport::isInMetaStockRoot(metaRoot + "x/y"));
    EXPECT_TRUE(xport::isInMetaStockRoot(QDir::cleanPath(metaRoot)));
    EXPECT_FALSE(xport::isInMetaStockRoot(QDir::cleanPath(metaRoot) + "x"));
}

TEST_F(FolderPromptTest, AFullFolderIsRefusedAndOneWithRoomForOneMoreIsFilled) {
    // The dialog keeps only the limits it offers: 255 is the smallest.
    data::editSettings([&](data::Settings& s) { s.metastockFolderLimit = 255; });
    const QString full = sub("full");
    fill(full, 255);
    const QString room = sub("room");
    fill(room, 254);
    location w('T', nullptr, nullptr, &run);
    EXPECT_FALSE(okWith(w, full));
    EXPECT_EQ(texts(), std::vector<QString>{kFull.arg(full).arg(255)});
    // Unlike the outside-root refusal, this one leaves the list on the folder the user chose.
    EXPECT_EQ(w.folderPath(), QDir::cleanPath(full));  // stays where the user was
    EXPECT_EQ(symbolsIn(full).size(), 255);
    EXPECT_TRUE(okWith(w, room));
    const QStringList placed = symbolsIn(room);
    EXPECT_EQ(placed.size(), 255);
    // The new symbol is appended last, after the 254 already there.
    EXPECT_EQ(placed.back(), "NEW|New Company");
    EXPECT_EQ(run.chosenSymbolFolder, room);
}

TEST_F(FolderPromptTest, CancelAsksWhetherToStopAndTheCloseBoxDoesNothing) {
    location w('T', nullptr, nullptr, &run);
    w.show();
    // Answering No to the stop question keeps the dialog open and the download running.
    dialogs().answer(platform::Answer::No);
    w.cancelButton()->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(run.stopDownload);
    EXPECT_EQ(dialogs().shown().back().buttons, platform::Buttons::YesNo);
    EXPECT_EQ(dialogs().shown().back().icon, platform::Icon::Question);

    // Neither the close box nor Escape raises the question: texts() below holds only the two
    // questions from the Cancel clicks.
    w.close();  // the close box
    pressKey(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());

    // A leftover value shows that Cancel with Yes clears the chosen folder.
    run.chosenSymbolFolder = "left over";
    dialogs().answer(platform::Answer::Yes);
    w.cancelButton()->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_TRUE(run.stopDownload);
    EXPECT_TRUE(run.chosenSymbolFolder.isEmpty());
    EXPECT_EQ(texts(), (std::vector<QString>{"Do you want to stop downloading",
                                             "Do you want to stop downloading"}));
}

TEST_F(FolderPromptTest, TheInstalledPromptIsThisDialog) {
    // What the program installs at start, put back after the test.
    const platform::Scoped<xport::FolderPrompt> before(xport::folderPromptSeam(),
                                                       platform::DefaultService{});
    shell::installFolderPrompt();
    const QString target = sub("picked");
    // The callback runs once the dialog is modal inside showFolderPrompt; it checks the dialog's
    // code and presses OK on the target.
    whenModal([&](QWidget* modal) {
        auto* w = qobject_cast<location*>(modal);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->code(), QChar('T'));
        okWith(*w, target);
    });
    EXPECT_TRUE(xport::showFolderPrompt(run));
    EXPECT_EQ(run.chosenSymbolFolder, target);
    EXPECT_EQ(symbolsIn(target), QStringList{"NEW|New Company"});
}

// One current quote through the MetaStock writer.
void writeQuote(data::RunState& run, const QString& symbol, const QString& name) {
    // Builds one quote for the given symbol from fixed price and volume fields; go() writes it,
    // and a symbol with no folder yet reaches the folder prompt.
    xport::metaclass m(run);
    m.ticker(symbol);
    m.tname(name);
    m.tDate(20261211);
    m.topen(1);
    m.thigh(2);
    m.tlow(0.5);
    m.tclose(1.5);
    m.tvolume(100);
    m.go();
}

TEST_F(FolderPromptTest, AMetaStockWriteAsksThroughThisDialog) {
    // Installs shell::LocationPrompt in the folder prompt seam for this test's scope.
    const platform::Scoped<shell::LocationPrompt> dialog(xport::folderPromptSeam());
    run.autoPlaceNewSymbols = false;  // as after a full placement folder
    const QString target = sub("picked");
    // Checks the caption built from the quote's name, then places the symbol in the target folder.
    whenModal([&](QWidget* modal) {
        auto* w = qobject_cast<location*>(modal);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), "Choose folder of New Company");
        okWith(*w, target);
    });
    writeQuote(run, "NEW", "New Company");
    EXPECT_EQ(symbolsIn(target), QStringList{"NEW|New Company"});
    // Reading the folder back confirms that exactly one record for NEW was written there.
    platform::metalib::metaReader r;
    ASSERT_TRUE(r.openFolder(target).ok());
    ASSERT_TRUE(r.findSymbol("NEW").ok());
    ASSERT_TRUE(r.loadRecords().ok());
    EXPECT_EQ(r.recordCount(), 1);
    EXPECT_FALSE(run.stopDownload);

    // Cancel, and Yes to stopping: nothing is placed and the download stops.
    run.autoPlaceNewSymbols = false;
    // Cancel with Yes: the quote for OTHER must not be placed anywhere.
    whenModal([&](QWidget* modal) {
        dialogs().answer(platform::Answer::Yes);
        qobject_cast<location*>(modal)->cancelButton()->click();
    });
    writeQuote(run, "OTHER", "Other Company");
    EXPECT_TRUE(run.stopDownload);
    EXPECT_EQ(symbolsIn(target), QStringList{"NEW|New Company"});
    // Not even the root gets the refused symbol.
    EXPECT_TRUE(symbolsIn(metaRoot).isEmpty());
}

}  // namespace
