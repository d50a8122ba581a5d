/*
 * Tests the last-run report window. fillLastRun seeds the program database tables the window
 * reads, and each test finds the four tree lists and the buttons by object name through
 * namedControl. The window keeps a snapshot of what it read when it opened. The remove button asks
 * through the dialogs fixture and, on Yes, deletes the snapshot's not-found symbols from fondsen
 * and from the bookkeeping tables. A table that cannot be read goes to the error dialog, and the
 * answer Ignore or Abort decides whether reading goes on. showReport opens the window modally.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "dialogfixture.h"
#include "download/dialogs.h"
#include "download/reportform.h"
#include "namedcontrol.h"
#include "shell/cmdnews.h"

namespace {

using download::reportform;

// Collects one column's text from the top-level rows in display order, so the comparisons also
// check how each list is sorted.
QStringList rows(const QTreeWidget* list, int column = 0) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
    return out;
}

class ReportForm : public DownloadDialogEnv {
  protected:
    // A run that left something in every table; the own-exchange symbols (".AS", ".pa") are
    // the rows the removal keeps in the bookkeeping.
    void fillLastRun() {
        // ZZZ is inserted before AAA, so the expected AAA, ZZZ shows the window sorts rather than
        // keeping the table's order.
        for (const char* s : {"ZZZ", "AAA"})
            exec("INSERT INTO nietgelukt (ticker) VALUES (?)", {s});
        // Each symbol is booked in fondsen and also in vervallen and tbAgain, so removal can be
        // checked across all three tables; the out-of-order inserts test the sort again.
        for (const char* s : {"GONE", "ASML.AS", "BAD"}) {
            exec(
                "INSERT INTO fondsen (marktid, codeyahoo, naamyahoo, list1, list5) "
                "VALUES (1, ?, 'x', -1, -1)",
                {s});
            exec("INSERT INTO vervallen (codeyahoo) VALUES (?)", {s});
            exec("INSERT INTO tbAgain (codeyahoo, naamyahoo) VALUES (?, 'x')", {s});
        }
        // KEEP appears in no report table, so every removal must leave it in fondsen.
        exec("INSERT INTO fondsen (marktid, codeyahoo, naamyahoo) VALUES (1, 'KEEP', 'Keep')");
        // OLD1 gets two renames, giving two rows for one old symbol; OLD2 comes first to test the
        // sort by old symbol.
        exec("INSERT INTO newtickers (oldticker, newticker) VALUES ('OLD2', 'NEW2')");
        exec("INSERT INTO newtickers (oldticker, newticker) VALUES ('OLD1', 'NEW1')");
        exec("INSERT INTO newtickers (oldticker, newticker) VALUES ('OLD1', 'NEWER1')");
        for (const char* s : {"QUIET", "BNP.pa"})
            exec("INSERT INTO verworpen (codeyahoo) VALUES (?)", {s});
    }

    // Returns the first column of each result row as text, used both for table contents and for
    // count(*) results.
    QStringList column(const QString& sql) {
        QStringList out;
        for (const platform::DbRow& row : db.query(sql)) out << row.text(0);
        return out;
    }
};

TEST_F(ReportForm, ListsTheFourTablesSortedUnderTheirExplanations) {
    fillLastRun();
    reportform w;
    EXPECT_EQ(w.windowTitle(), "Current Download Report");
    EXPECT_EQ(rows(namedControl<QTreeWidget>(w, "ListView1")), (QStringList{"AAA", "ZZZ"}));
    EXPECT_EQ(rows(namedControl<QTreeWidget>(w, "ListView2")),
              (QStringList{"ASML.AS", "BAD", "GONE"}));
    // One row per rename, by the old symbol, the new one in the second column.
    EXPECT_EQ(rows(namedControl<QTreeWidget>(w, "ListView3")),
              (QStringList{"OLD1", "OLD1", "OLD2"}));
    // After sorting, the third row is OLD2, so its new symbol is NEW2. The two OLD1 rows may come
    // in either order, so NEWER1 is only checked for presence.
    EXPECT_EQ(rows(namedControl<QTreeWidget>(w, "ListView3"), 1).at(2), "NEW2");
    EXPECT_TRUE(rows(namedControl<QTreeWidget>(w, "ListView3"), 1).contains("NEWER1"));
    EXPECT_EQ(namedControl<QTreeWidget>(w, "ListView3")->headerItem()->text(1), "New Symbol");
    EXPECT_EQ(rows(namedControl<QTreeWidget>(w, "ListView4")), (QStringList{"BNP.pa", "QUIET"}));
    grabWindow(&w, "reportform");
}

TEST_F(ReportForm, AnEmptyRunShowsEmptyListsAndRemovesNothing) {
    exec("INSERT INTO fondsen (marktid, codeyahoo, naamyahoo) VALUES (1, 'KEEP', 'Keep')");
    reportform w;
    for (const QTreeWidget* list :
         {namedControl<QTreeWidget>(w, "ListView1"), namedControl<QTreeWidget>(w, "ListView2"),
          namedControl<QTreeWidget>(w, "ListView3"), namedControl<QTreeWidget>(w, "ListView4")})
        EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(namedControl<QLabel>(w, "Label3")->text(),
              "These Symbols have not been downloaded.\nProbably due to a bad connection with the "
              "server.\nTry again later to download the quotes.\n");
    EXPECT_EQ(namedControl<QLabel>(w, "Label4")->text(),
              "These Symbols were not found.\nThe Symbols probably don't exist anymore.\nTry "
              "again later or click on the remove Button.\n");
    EXPECT_EQ(namedControl<QLabel>(w, "Label2")->text(),
              "These Symbols have changed.\nChanges have been made in the database.\n");
    EXPECT_EQ(namedControl<QLabel>(w, "Label1")->text(),
              "The following Quotes were not updated due to lack of trade or since no volume was "
              "found");
    // With every report table empty, removal asks nothing and deletes nothing.
    namedControl<QPushButton>(w, "Command1")->click();
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_EQ(column("SELECT codeyahoo FROM fondsen"), QStringList{"KEEP"});
}

TEST_F(ReportForm, RemoveAsksAndDeletesTheSnapshotsSymbolsOnce) {
    fillLastRun();
    reportform w;
    // A symbol booked after the window opened is not in its snapshot.
    exec("INSERT INTO fondsen (marktid, codeyahoo, naamyahoo) VALUES (1, 'LATE', 'Late')");
    exec("INSERT INTO vervallen (codeyahoo) VALUES ('LATE')");

    // No leaves both the list and the table untouched: 5 rows are KEEP, GONE, ASML.AS, BAD and
    // LATE.
    dialogs().answer(platform::Answer::No);
    namedControl<QPushButton>(w, "Command1")->click();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "Delete Symbols?");
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(rows(namedControl<QTreeWidget>(w, "ListView2")).size(), 3);
    EXPECT_EQ(column("SELECT count(*) FROM fondsen"), QStringList{"5"});

    dialogs().answer(platform::Answer::Yes);
    namedControl<QPushButton>(w, "Command1")->click();  // asks again after a No
    EXPECT_EQ(dialogs().shown().size(), 2u);
    // The Yes deleted GONE, ASML.AS and BAD from fondsen, including the own-exchange symbol, which
    // stays only in the bookkeeping tables.
    EXPECT_EQ(column("SELECT codeyahoo FROM fondsen ORDER BY codeyahoo"),
              (QStringList{"KEEP", "LATE"}));
    EXPECT_EQ(namedControl<QTreeWidget>(w, "ListView2")->topLevelItemCount(), 0);
    EXPECT_EQ(namedControl<QTreeWidget>(w, "ListView4")->topLevelItemCount(),
              2);  // only the not-found list empties
    // The own exchanges' rows stay in the bookkeeping; every other row is gone.
    EXPECT_EQ(column("SELECT codeyahoo FROM vervallen"), QStringList{"ASML.AS"});
    // QUIET goes from verworpen even though it has no fondsen row, while that list on screen still
    // shows both rows.
    EXPECT_EQ(column("SELECT codeyahoo FROM verworpen"), QStringList{"BNP.pa"});
    EXPECT_EQ(column("SELECT codeyahoo FROM tbAgain"), QStringList{"ASML.AS"});
    // The removal does not touch nietgelukt, so both of its rows stay.
    EXPECT_EQ(column("SELECT count(*) FROM nietgelukt"), QStringList{"2"});

    namedControl<QPushButton>(w, "Command1")->click();  // the snapshot is used up: no question
    EXPECT_EQ(dialogs().shown().size(), 2u);

    // A new window reads the tables again, and only the kept own-exchange row is left as not
    // found.
    reportform again;
    EXPECT_EQ(rows(namedControl<QTreeWidget>(again, "ListView2")), QStringList{"ASML.AS"});
}

TEST_F(ReportForm, AFailingTableGoesToTheErrorDialog) {
    fillLastRun();
    // With nietgelukt gone, reading the first list fails. Ignore goes on to the later lists. Abort
    // stops at the failing table, so lists read after it stay empty.
    exec("DROP TABLE nietgelukt");
    {
        dialogs().answer(platform::Answer::Ignore);
        reportform w;
        ASSERT_EQ(dialogs().shown().size(), 1u);
        EXPECT_TRUE(dialogs().shown()[0].title.startsWith("Error "));
        EXPECT_EQ(namedControl<QTreeWidget>(w, "ListView1")->topLevelItemCount(), 0);
        EXPECT_EQ(namedControl<QTreeWidget>(w, "ListView4")->topLevelItemCount(),
                  2);  // reading went on
    }
    dialogs().clear();
    dialogs().answer(platform::Answer::Abort);
    reportform w;
    // The window shows what it read before the abort: renames and not-found come first.
    EXPECT_EQ(namedControl<QTreeWidget>(w, "ListView3")->topLevelItemCount(), 3);
    EXPECT_EQ(namedControl<QTreeWidget>(w, "ListView2")->topLevelItemCount(), 3);
    EXPECT_EQ(namedControl<QTreeWidget>(w, "ListView4")->topLevelItemCount(), 0);
}

// F1 on a list or on the window opens no help; only the cmdhelp button records topic 180.
TEST_F(ReportForm, HelpButtonOpensTopic180AndF1Nothing) {
    reportform w;
    pressKey(namedControl<QTreeWidget>(w, "ListView2"), Qt::Key_F1);
    pressKey(&w, Qt::Key_F1);
    EXPECT_TRUE(helpTopics().empty());
    namedControl<shell::cmdNews>(w, "cmdhelp")->button()->click();
    EXPECT_EQ(helpTopics(), std::vector<qint32>{180});
}

TEST_F(ReportForm, ShowReportIsModal) {
    exec("INSERT INTO vervallen (codeyahoo) VALUES ('GONE')");
    QStringList shown;
    bool modal = false;
    // showReport blocks in its modal loop, so this timer runs inside it. It records whether the
    // window is modal and what the list shows, then closes the window so the call can return.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<reportform*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        modal = w->isModal();
        shown = rows(namedControl<QTreeWidget>(*w, "ListView2"));
        w->close();
    });
    download::showReport(nullptr);
    EXPECT_TRUE(modal);
    EXPECT_EQ(shown, QStringList{"GONE"});
}

}  // namespace
