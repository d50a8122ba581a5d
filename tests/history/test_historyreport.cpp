/*
 * Tests historyreportform, the dialog that reads the history table and places each range in the
 * downloaded, not-downloaded and timed-out lists according to its three flags. Each test inserts
 * rows with addRange, builds the dialog, and compares the flattened rows, labels, request button,
 * dialog result or help topics with the expected values.
 */
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

#include "../download/dialogfixture.h"
#include "data/globals.h"
#include "history/historyreportform.h"
#include "shell/cmdnews.h"

namespace {

using history::historyreportform;

class HistoryReport : public DownloadDialogEnv {
  protected:
    void SetUp() override {
        DownloadDialogEnv::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override {
        // The C locale is restored so later tests do not inherit the US date format.
        QLocale::setDefault(QLocale::c());
        DownloadDialogEnv::TearDown();
    }

    void addRange(const QString& symbol, const QString& start, const QString& end, bool done,
                  bool failed, bool timedOut) {
        // Booleans are stored as -1 for true and 0 for false, and the name column is filled with
        // the symbol plus " Corp".
        exec(
            "INSERT INTO history (ticker, naam, startdatum, einddatum, gelukt, nietgelukt, "
            "timeout) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {symbol, symbol + " Corp", start, end, done ? -1 : 0, failed ? -1 : 0,
             timedOut ? -1 : 0});
    }

    // A list's rows as "symbol start end", in the list's order.
    static std::vector<std::string> rows(const QTreeWidget* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            out.push_back(
                (item->text(0) + ' ' + item->text(1) + ' ' + item->text(2)).toStdString());
        }
        return out;
    }
};

TEST_F(HistoryReport, EachFlagFillsItsOwnListInTableOrder) {
    addRange("ZZ", "2041-01-02", "2041-03-14", true, false, false);
    addRange("IBM", "1930-01-01", "2041-03-14", false, true, false);
    addRange("ASML.AS", "2040-06-01", "2040-12-31", false, false, true);
    // AA has both the downloaded and the not-downloaded flag set, so it must appear in both lists.
    addRange("AA", "2041-02-01", "2041-02-28", true, true, false);  // in two lists

    historyreportform w;
    EXPECT_EQ(w.windowTitle(), "Historical Download Report");
    // Rows keep insertion order (ZZ before AA, not sorted), and ISO dates are shown as M/d/yy
    // under the US locale.
    EXPECT_EQ(rows(w.downloadedList()),
              (std::vector<std::string>{"ZZ 1/2/41 3/14/41", "AA 2/1/41 2/28/41"}));
    EXPECT_EQ(rows(w.notDownloadedList()),
              (std::vector<std::string>{"IBM 1/1/30 3/14/41", "AA 2/1/41 2/28/41"}));
    EXPECT_EQ(rows(w.timedOutList()), (std::vector<std::string>{"ASML.AS 6/1/40 12/31/40"}));
    for (const QTreeWidget* list : {w.downloadedList(), w.notDownloadedList(), w.timedOutList()}) {
        EXPECT_EQ(list->headerItem()->text(0), "Symbol");
        EXPECT_EQ(list->headerItem()->text(1), "Start Date");
        EXPECT_EQ(list->headerItem()->text(2), "End Date");
    }
    EXPECT_EQ(w.downloadedLabel()->text(), "Quotes downloaded: ");
    EXPECT_EQ(w.notDownloadedLabel()->text(),
              "Quotes not downloaded: \nThe server misses the data or\n"
              "There were no trades these dates.\n");
    EXPECT_EQ(w.timedOutLabel()->text(),
              "These quotes were not found:\nA timeout occured on the server.\nTry again later.\n");
    EXPECT_FALSE(w.requestButton()->isHidden());
    w.show();
    grabWindow(&w, "historyreportform");
}

TEST_F(HistoryReport, RequestButtonOnlyWhileRangesAreMissing) {
    struct Case {
        const char* what;
        bool failed, timedOut;
        bool offered;
    };
    const Case cases[] = {
        {"empty table", false, false, false},
        {"only downloaded", false, false, false},
        {"a range not downloaded", true, false, true},
        {"a range timed out", false, true, true},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM history");
        // Only the "empty table" case inserts nothing. The other cases set downloaded only when
        // the row neither failed nor timed out.
        if (std::string(c.what) != "empty table")
            addRange("IBM", "2041-01-02", "2041-03-14", !c.failed && !c.timedOut, c.failed,
                     c.timedOut);
        historyreportform w;
        EXPECT_EQ(w.requestButton()->isHidden(), !c.offered) << c.what;
    }
}

TEST_F(HistoryReport, OnlyTheRequestButtonAsksForTheMissingQuotes) {
    addRange("IBM", "2041-01-02", "2041-03-14", false, true, false);
    {
        historyreportform w;
        EXPECT_FALSE(w.missingQuotesRequested());
        w.show();
        // Closing the dialog rejects it and never counts as a request.
        w.close();
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_FALSE(w.missingQuotesRequested());
    }

    historyreportform w;
    w.show();
    // The request button both sets the flag and accepts the dialog, which hides it.
    w.requestButton()->click();
    EXPECT_TRUE(w.missingQuotesRequested());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(w.isHidden());
}

TEST_F(HistoryReport, AnUnreadableTableGoesThroughTheErrorDialog) {
    // With the table dropped, reading it fails. Three Ignore answers are queued for the three
    // error dialogs that follow, and the lists stay empty with the button hidden.
    exec("DROP TABLE history");
    dialogs().answer(platform::Answer::Ignore);
    dialogs().answer(platform::Answer::Ignore);
    dialogs().answer(platform::Answer::Ignore);
    historyreportform w;
    ASSERT_EQ(dialogs().shown().size(), 3u);
    EXPECT_TRUE(dialogs().shown()[0].title.startsWith("Error "));
    EXPECT_EQ(w.downloadedList()->topLevelItemCount(), 0);
    EXPECT_TRUE(w.requestButton()->isHidden());
}

TEST_F(HistoryReport, HelpOpensTopic180FromTheButtonAndF1) {
    historyreportform w;
    w.helpButton()->button()->click();
    // F1 is pressed on a list to show that the dialog's children also lead to topic 180.
    pressKey(w.timedOutList(), Qt::Key_F1);
    EXPECT_EQ(helpTopics(), (std::vector<qint32>{180, 180}));
}

}  // namespace
