/*
 * Tests rebuilding the metastock table from the MetaStock folder tree. FolderTableRebuild walks
 * the folders depth first, sends folder and security counts to optional Progress callbacks and
 * inserts one row per security it reads, paired with that security's folder. Cancelling sets
 * stopDownload in the shared runState, and the rebuild checks it between folders and between
 * securities. MSDatabaseload is the dialog that runs the same rebuild, and Cancel or Esc on it
 * sets the same flag.
 */
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "metastockenv.h"
#include "testfiles.h"

using namespace xport;

namespace {

class FolderTable : public MetaStockEnv {};

TEST_F(FolderTable, WalksEveryFolderDepthFirstAndStoresOneRowPerSecurity) {
    // The root holds data; "a" holds none itself but its subfolder does; "b" is a folder of
    // another program; a folder and a symbol carry single quotes.
    addSecurity(root, "ABC", "Abc");
    // The quote in the symbol and the quote in the folder "it's" must reach the table intact. The
    // later query doubles the quote only because it writes SQL by hand.
    addSecurity(root, "O'NEIL", "O'Neil");
    addSecurity(folder("a/x"), "ABC", "Abc");
    ASSERT_TRUE(copyFolder(metastockFixture("atem-testdata/equis_b"), folder("b")));
    addSecurity(folder("it's"), "DEF", "Def");
    // A stale row from before the run, pointing at a data file that no longer exists; the expected
    // rows show that the rebuild drops it.
    ASSERT_TRUE(db.exec(QStringLiteral(
                            "INSERT INTO metastock (ticker, map) VALUES ('OLD', '/gone/F1.DAT')"))
                    .ok());

    std::vector<int> folderBar;
    FolderTableRebuild::Progress p;
    // A negative entry marks a maximum, so the maximum and the values can be checked in one
    // vector.
    p.folderMaximum = [&](int max) { folderBar.push_back(-max); };
    p.folderValue = [&](int v) { folderBar.push_back(v); };
    FolderTableRebuild rebuild(runState, p);
    rebuild.run();

    EXPECT_EQ(rel(rebuild.folders()), "~/;~/a;~/a/x;~/b;~/it's");
    // The bar is sized once, steps 0 to 4 through the walk and is set back to 0 at the end.
    EXPECT_EQ(folderBar, (std::vector<int>{-4, 0, 1, 2, 3, 4, 0}));
    // Rows come in walk order. Folders are written relative to the root with a trailing slash, so
    // the root itself appears as "~/".
    EXPECT_EQ(tableRows(),
              "ABC|~/;O'NEIL|~/;ABC|~/a/x/;.DJX|~/b/;.FCHI|~/b/;AZM.L|~/b/;.N225|~/b/;DEF|~/it's/");
    // The map is the data file the library names.
    const auto maps =
        db.query(QStringLiteral("SELECT map FROM metastock WHERE ticker = 'O''NEIL'"));
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(QFileInfo(maps[0].text(0)).fileName(), "F2.DAT");
    EXPECT_FALSE(runState.stopDownload);
}

// An empty root is still walked as a single folder, giving a maximum of 1 and no rows.
TEST_F(FolderTable, ARootWithoutSubfoldersAndFoldersWithoutData) {
    int maximum = -1;
    FolderTableRebuild::Progress p;
    p.folderMaximum = [&](int max) { maximum = max; };
    FolderTableRebuild rebuild(runState, p);
    rebuild.run();
    EXPECT_EQ(rel(rebuild.folders()), "~/");
    EXPECT_EQ(maximum, 1);
    EXPECT_EQ(tableRows(), "");
    // Without a MetaStock folder nothing is walked (not the current folder either).
    data::editSettings([&](data::Settings& s) { s.folderMetastock.clear(); });
    rebuild.run();
    // With the folder setting cleared, the folder list holds one empty string, not an empty list.
    EXPECT_EQ(rebuild.folders(), QStringList{QString()});
}

TEST_F(FolderTable, ADamagedFolderIsLeftAndTheWalkGoesOn) {
    const QString bad = folder("a");
    QFile f(bad + "MASTER");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two bytes are too short for the header, so reading "a" fails. "b" is still read, and the
    // failed folder adds no row.
    f.write("xy");  // too short for its header
    f.close();
    addSecurity(folder("b"), "ABC", "Abc");
    rebuildTable();
    EXPECT_EQ(tableRows(), "ABC|~/b/");
}

TEST_F(FolderTable, CancelDuringTheScanInsertsNothing) {
    addSecurity(root, "ABC", "Abc");
    addSecurity(folder("a"), "DEF", "Def");
    FolderTableRebuild rebuild(runState);
    // The first yield stops the run while folders are still being found. The walk ends after the
    // root, and no securities are inserted.
    rebuild.setYield([this] { runState.stopDownload = true; });
    rebuild.run();
    EXPECT_EQ(rel(rebuild.folders()), "~/");
    EXPECT_EQ(tableRows(), "");
    EXPECT_TRUE(runState.stopDownload);
}

TEST_F(FolderTable, CancelWhileAFolderIsReadKeepsTheRowsReadSoFar) {
    for (const char* s : {"A1", "A2", "A3", "A4"}) addSecurity(root, s, s);
    addSecurity(folder("a"), "B1", "B1");
    int securities = 0;
    FolderTableRebuild::Progress p;
    p.securityValue = [&](int v) {
        securities = v;
        // The stop flag is set while the third security is being reported. That security is still
        // stored, the fourth is never read, and the folder "a" is never reached.
        if (v == 3) runState.stopDownload = true;  // the Cancel click comes in here
    };
    FolderTableRebuild rebuild(runState, p);
    rebuild.run();
    EXPECT_EQ(securities, 3);
    // The third was shown while Cancel came in, and is read; no fourth.
    EXPECT_EQ(tableRows(), "A1|~/;A2|~/;A3|~/");
    EXPECT_TRUE(runState.stopDownload);
}

TEST_F(FolderTable, TheWindowRunsTheRebuildAndClosesItself) {
    addSecurity(root, "ABC", "Abc");
    addSecurity(folder("a"), "DEF", "Def");
    MSDatabaseload window(runState);
    EXPECT_EQ(window.windowTitle(), "Please Wait");
    EXPECT_EQ(window.cancelButton()->text(), "&Cancel");
    // The designer names stay the controls' object names.
    EXPECT_EQ(window.findChild<QPushButton*>("Command1"), window.cancelButton());
    EXPECT_EQ(window.findChild<QProgressBar*>("ProgressBar1"), window.folderBar());
    EXPECT_EQ(window.findChild<QProgressBar*>("ProgressBar2"), window.securityBar());
    // exec runs the rebuild itself and returns Accepted once the run ends without a cancel.
    EXPECT_EQ(window.exec(), QDialog::Accepted);
    EXPECT_EQ(tableRows(), "ABC|~/;DEF|~/a/");
    EXPECT_EQ(window.folderBar()->value(), 0);
    EXPECT_FALSE(runState.stopDownload);
}

TEST_F(FolderTable, TheWindowsCancelAndEscStopTheRun) {
    addSecurity(root, "ABC", "Abc");
    for (bool esc : {false, true}) {
        // Each pass reads the root's security again, so both Cancel and Esc are checked against a
        // fresh run.
        startRun();
        MSDatabaseload window(runState);
        // Pressed before the first folder is read.
        QTimer::singleShot(0, &window, [&] {
            if (esc)
                window.reject();
            else
                window.cancelButton()->click();
        });
        window.exec();
        EXPECT_TRUE(runState.stopDownload) << esc;
        EXPECT_EQ(tableRows(), "") << esc;
        EXPECT_FALSE(window.isVisible());
    }
}

}  // namespace
