/*
 * Drives the forex receiver window through the ForexEnv fixture. Each test seeds the ddetickers
 * table with addSymbols and the stored settings, opens the window, clicks its controls and pushes
 * ticks through the fake feed. It then checks the list, the status text, the dialogs, the log and
 * the records read back from the export folder. After each push the tests call flush() before they
 * check, and pushRow delivers a whole row of bid, ask, high, low and time. The last tests replace
 * the fake feed with a tick-file feed that replays on its own timing, and open the window inside
 * the main shell.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QThread>

#include "forex/install.h"
#include "forexenv.h"
#include "msformatreader.h"
#include "namedcontrol.h"
#include "platform/helpwindow.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "shell/hoofdform.h"
#include "testfiles.h"

namespace {

using forex::TradePrice;
using platform::Answer;
namespace ms = platform::metalib;

// The foreground colours the list cells are compared against: a price cell that rose turns blue
// and one that did not turns red, while the symbol column turns green when the price rose and red
// otherwise.
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

// An empty subclass so the tests group under their own name; all setup and helpers come from
// ForexEnv.
class FrmForex : public ForexEnv {};

TEST_F(FrmForex, AnEmptyTableGetsTheDefaultPairsSortedAndTheWindowOpensNotConnected) {
    auto& w = open();
    grabWindow(&w, "frmForex");
    EXPECT_EQ(w.windowTitle(), "Forex DDE Reciever");
    const QStringList shown = listed();
    // The 25 shown rows match both the 25 rows written for ddeserver 1 and the 25 boxes made for
    // them.
    ASSERT_EQ(shown.size(), 25);
    EXPECT_EQ(shown.front(), "AUDCAD");
    // The defaults come out sorted: GBPJPY precedes GBPUSD because J sorts before U, and likewise
    // USDMXN precedes USDNOK.
    EXPECT_LT(shown.indexOf("GBPJPY"), shown.indexOf("GBPUSD"));
    EXPECT_LT(shown.indexOf("USDMXN"), shown.indexOf("USDNOK"));
    EXPECT_EQ(db.query("SELECT count(*) FROM ddetickers WHERE ddeserver = 1")[0].text(0), "25");
    EXPECT_EQ(w.boxes().size(), 25);
    EXPECT_EQ(w.boxes().symbol(0), "AUDCAD");
    // Every box starts with the text 1.3788, even the one for the Time topic; later tests use it
    // as the price a first tick is compared with.
    EXPECT_EQ(w.boxes().text(0, forex::Topic::Time), "1.3788");
    // Columns 6 and 7 hold the factor and its type, as the factor dialog test reads them back, and
    // stay hidden.
    EXPECT_TRUE(w.list()->isColumnHidden(6));
    EXPECT_TRUE(w.list()->isColumnHidden(7));
    EXPECT_EQ(w.list()->headerItem()->text(5), "Time");
    EXPECT_EQ(namedControl<QPushButton>(w, "Command7"), w.connectButton());
    EXPECT_EQ(namedControl<QLabel>(w, "Label5")->text(), msFolder);
    EXPECT_TRUE(w.connectButton()->isEnabled());
    EXPECT_FALSE(w.disconnectButton()->isEnabled());
    EXPECT_TRUE(w.startButton()->isEnabled());
    EXPECT_FALSE(w.stopButton()->isEnabled());
    EXPECT_TRUE(w.priceOption(TradePrice::Ask)->isChecked());  // "bid" defaults to 2
    EXPECT_TRUE(w.exportManualOption()->isChecked());
}

TEST_F(FrmForex, ConnectNeedsAnExistingFolder) {
    addSymbols({"EURUSD"});
    // Both an empty folder setting and a path that does not exist must stop Connect before any
    // link opens.
    for (const QString& folder : {QString(), dir_.filePath("missing")}) {
        data::saveSetting("mfolder", folder);
        auto& w = open();
        // Clearing first makes shown()[0] the folder message and not a dialog from opening the
        // window.
        dialogs().clear();
        w.connectButton()->click();
        EXPECT_EQ(messages(), QStringList{"Please choose a Metastock export folder"});
        EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
        // The refused Connect leaves the status at "Connecting DDE" and the Connect button
        // enabled.
        EXPECT_EQ(w.statusText(), "Connecting DDE");
        EXPECT_TRUE(feed->linksOpened().empty());
        EXPECT_TRUE(w.connectButton()->isEnabled());
    }
}

TEST_F(FrmForex, ConnectLinksEachRowInTurnRefusedItemsShowEmptyAndDisconnectEndsIt) {
    addSymbols({"GBPUSD", "EURUSD"});
    auto& w = open();
    feed->setCurrent("BID", "EURUSD", "1.1000");
    feed->setCurrent("TIME", "EURUSD", "2008/03/14 17:05");
    // All five topics of GBPUSD are refused, so linksOpened lists only EURUSD's five, in topic
    // order, and every GBPUSD cell stays blank.
    for (const char* topic : {"BID", "ASK", "HIGH", "LOW", "TIME"}) feed->refuse(topic, "GBPUSD");
    w.connectButton()->click();
    EXPECT_EQ(feed->application(), "MT4");
    EXPECT_EQ(feed->linksOpened(), (std::vector<QString>{"BID|EURUSD", "ASK|EURUSD", "HIGH|EURUSD",
                                                         "LOW|EURUSD", "TIME|EURUSD"}));
    QTreeWidgetItem* eur = rowOf("EURUSD");
    QTreeWidgetItem* gbp = rowOf("GBPUSD");
    EXPECT_EQ(eur->text(1), "1.1000");
    EXPECT_EQ(eur->text(2), "1.3788");  // linked, nothing current: the box keeps its text
    EXPECT_EQ(eur->text(5), "2008/03/14 17:05");
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(gbp->text(c), "") << c;
    EXPECT_EQ(w.statusText(), "");
    EXPECT_FALSE(w.connectButton()->isEnabled());
    EXPECT_TRUE(w.disconnectButton()->isEnabled());
    // While connected the five table-editing buttons are disabled; Disconnect turns them back on.
    for (QPushButton* b :
         {w.addButton(), w.deleteButton(), w.editButton(), w.loadButton(), w.changeButton()})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    w.disconnectButton()->click();
    // Disconnect ends every link with a single call to the feed.
    EXPECT_EQ(feed->endAllCount(), 1);
    EXPECT_TRUE(w.connectButton()->isEnabled());
    EXPECT_FALSE(w.disconnectButton()->isEnabled());
    for (QPushButton* b :
         {w.addButton(), w.deleteButton(), w.editButton(), w.loadButton(), w.changeButton()})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // With the links ended, a pushed bid no longer reaches the row.
    feed->push("BID", "EURUSD", "1.2000");
    flush();
    EXPECT_EQ(eur->text(1), "1.1000");  // no link, no tick
}

TEST_F(FrmForex, PriceTicksColourTheListAndTimeTicksNeedNineCharacters) {
    addSymbols({"EURUSD"});
    auto& w = open();
    w.connectButton()->click();
    QTreeWidgetItem* eur = rowOf("EURUSD");
    feed->push("BID", "EURUSD", "1.3790");  // from the box's 1.3788: rising
    flush();
    EXPECT_EQ(eur->text(1), "1.3790");
    // 1.3790 is above the box's 1.3788, so both the bid cell and the symbol show a rise.
    EXPECT_EQ(eur->foreground(1).color(), kBlue);
    EXPECT_EQ(eur->foreground(0).color(), kGreen);
    feed->push("BID", "EURUSD", "1.3790");  // the same again: not rising
    flush();
    EXPECT_EQ(eur->foreground(1).color(), kRed);
    EXPECT_EQ(eur->foreground(0).color(), kRed);
    // 1.3900 is above the high box's 1.3788, so the high cell turns blue while the symbol keeps
    // the red of the last bid.
    feed->push("HIGH", "EURUSD", "1.3900");
    flush();
    EXPECT_EQ(eur->foreground(3).color(), kBlue);
    EXPECT_EQ(eur->foreground(0).color(), kRed);  // a high leaves the symbol
    // 1.3000 is below 1.3788, so the low cell turns red.
    feed->push("LOW", "EURUSD", "1.3000");
    flush();
    EXPECT_EQ(eur->foreground(4).color(), kRed);
    EXPECT_EQ(eur->foreground(0).color(), kRed);

    // A Connect that failed after this row's links still shows Disconnect once a time arrives.
    w.disconnectButton()->click();
    addSymbols({"GBPUSD"});
    // After the refresh the row pointer is fetched again instead of reusing the earlier item.
    w.refreshList();
    eur = rowOf("EURUSD");
    // With EURUSD sorted first, its five links open and the sixth, GBPUSD's first, fails with this
    // message.
    feed->failLinkAfter(5, "MetaTrader does not answer");
    w.connectButton()->click();
    EXPECT_EQ(messages().back(), "MetaTrader does not answer");
    EXPECT_EQ(w.statusText(), "");
    EXPECT_TRUE(w.connectButton()->isEnabled());
    EXPECT_FALSE(w.disconnectButton()->isEnabled());
    // Eight characters are not enough to count as a time, so the buttons stay as the failed
    // Connect left them.
    feed->push("TIME", "EURUSD", "17:05:00");  // 8 characters
    flush();
    EXPECT_TRUE(w.connectButton()->isEnabled());
    EXPECT_EQ(eur->text(5), "");  // the failed Connect copied no boxes into the list
    // The 16-character date and time passes the nine-character check, turns the buttons to the
    // connected state and fills the time cell.
    feed->push("TIME", "EURUSD", "2008/03/14 17:05");
    flush();
    EXPECT_FALSE(w.connectButton()->isEnabled());
    EXPECT_TRUE(w.disconnectButton()->isEnabled());
    EXPECT_TRUE(w.addButton()->isEnabled());  // nothing else changes
    EXPECT_EQ(eur->text(5), "2008/03/14 17:05");
}

TEST_F(FrmForex, ConnectInTheOnConnectModeWritesEveryTickEvenAfterStop) {
    addSymbols({"EURUSD", "USDJPY"});
    // exportforex "True" chooses the mode that exports on Connect, so Connect alone starts
    // exporting.
    data::saveSetting("exportforex", "True");
    data::saveSetting("bid", "3");
    auto& w = open();
    w.connectButton()->click();
    EXPECT_TRUE(w.exporting());
    EXPECT_EQ(w.statusText(), "Exporting to Metastock...");
    pushRow("EURUSD", "1.3788", "1.3790", "1.3801", "1.3702", "2008/03/14 17:05");
    auto got = records("EURUSD");
    ASSERT_EQ(got.size(), 1u);  // the bid's and the ask's record share their minute
    // With bid "3" the close is the midpoint of bid and ask: (1.3788 + 1.3790) / 2 = 1.3789, while
    // high and low come from the row.
    EXPECT_EQ(got[0], (ms::Record{20080314, 170500, 0, 1.3801f, 1.3702f, 1.3789f, 0, 0}));
    // The bid came before any ask: only the ask's tick wrote. Now each tick writes.
    EXPECT_EQ(clicks, QStringList({"EURUSD"}));
    // The new bid with the old ask gives (1.3792 + 1.3790) / 2 = 1.3791, overwriting the 17:05 bar
    // rather than adding one, and it clicks the chart a second time.
    feed->push("BID", "EURUSD", "1.3792");
    flush();
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_FLOAT_EQ(records("EURUSD")[0].close, 1.3791f);  // one bar a minute, the last tick's

    // Stop clears exporting() and the status, yet in this mode the 17:06 row still adds a second
    // bar.
    w.stopButton()->click();
    EXPECT_FALSE(w.exporting());
    EXPECT_EQ(w.statusText(), "");
    pushRow("EURUSD", "1.3800", "1.3810", "1.3850", "1.3702", "2008/03/14 17:06");
    EXPECT_EQ(records("EURUSD").size(), 2u);

    // The independent reader finds the intraday bars where MetaStock would.
    const msformat::Folder folder = msformat::read(msFolder);
    EXPECT_TRUE(folder.problems.isEmpty()) << folder.problems.join("; ").toStdString();
    ASSERT_EQ(folder.securities.size(), 2u);
    EXPECT_EQ(folder.securities[0].symbol, "EURUSD");
    EXPECT_EQ(folder.securities[0].dates, (std::vector<int>{20080314, 20080314}));
    EXPECT_EQ(folder.securities[0].times, (std::vector<int>{170500, 170600}));
    // USDJPY's security was created by the folder check but received no bars.
    EXPECT_TRUE(folder.securities[1].dates.empty());
}

TEST_F(FrmForex, TheManualModeWritesOnlyBetweenStartAndStop) {
    addSymbols({"USDJPY"});
    // With no exportforex setting the manual mode applies, and bid "1" closes at the bid.
    data::saveSetting("bid", "1");
    auto& w = open();
    w.connectButton()->click();
    EXPECT_FALSE(w.exporting());
    pushRow("USDJPY", "101.10", "101.12", "101.50", "100.90", "2008/03/14 17:05");
    // Connected but not started: the row writes nothing.
    EXPECT_TRUE(records("USDJPY").empty());

    w.startButton()->click();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(w.exporting());
    pushRow("USDJPY", "101.20", "101.22", "101.50", "100.90", "2008/03/14 17:06");
    auto got = records("USDJPY");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FLOAT_EQ(got[0].close, 101.20f);  // the bid
    // USDJPY is neither of the two symbols that click the chart, so clicks stays empty.
    EXPECT_TRUE(clicks.isEmpty());

    w.stopButton()->click();
    pushRow("USDJPY", "101.30", "101.32", "101.50", "100.90", "2008/03/14 17:07");
    // After Stop the 17:07 row adds nothing to the single bar.
    EXPECT_EQ(records("USDJPY").size(), 1u);

    // Choosing a mode while connected starts the export.
    w.exportManualOption()->click();
    EXPECT_TRUE(w.exporting());
}

TEST_F(FrmForex, StartBeforeConnectSaysSoAndTheFirstTicksAfterConnectAreWritten) {
    addSymbols({"EURUSD"});
    data::saveSetting("bid", "2");
    auto& w = open();
    w.startButton()->click();
    EXPECT_EQ(messages(), QStringList{"First start the DDE connection"});
    // Start before Connect shows the message yet still leaves exporting() on, so ticks after
    // Connect are written.
    EXPECT_TRUE(w.exporting());
    // Switching mode while not connected shows no further message.
    w.exportOnConnectOption()->click();  // not connected: nothing more
    EXPECT_EQ(messages().size(), 1);
    w.connectButton()->click();
    pushRow("EURUSD", "1.3788", "1.3790", "1.3801", "1.3702", "2008/03/14 17:05");
    auto got = records("EURUSD");
    ASSERT_EQ(got.size(), 1u);
    // bid "2" closes at the ask.
    EXPECT_FLOAT_EQ(got[0].close, 1.3790f);  // the ask
}

TEST_F(FrmForex, FactorsScaleTheRecordsOfTheirOwnRow) {
    addSymbols({"EURUSD", "USDJPY"});
    // Factor type 1 multiplies USDJPY's prices by 100: 1.0150 → 101.5, 1.0090 → 100.9 and the bid
    // 1.0110 → 101.1; EURUSD has no factor and keeps 1.3788.
    ASSERT_TRUE(
        db.exec("UPDATE ddetickers SET factor = 100, factortype = 1 WHERE ticker = 'USDJPY'").ok());
    data::saveSetting("exportforex", "True");
    data::saveSetting("bid", "1");
    auto& w = open();
    w.connectButton()->click();
    pushRow("USDJPY", "1.0110", "1.0112", "1.0150", "1.0090", "2008/03/14 17:05");
    pushRow("EURUSD", "1.3788", "1.3790", "1.3801", "1.3702", "2008/03/14 17:05");
    const auto jpy = records("USDJPY");
    ASSERT_EQ(jpy.size(), 1u);
    EXPECT_EQ(jpy[0], (ms::Record{20080314, 170500, 0, 101.5f, 100.9f, 101.1f, 0, 0}));
    const auto eur = records("EURUSD");
    ASSERT_EQ(eur.size(), 1u);
    EXPECT_FLOAT_EQ(eur[0].close, 1.3788f);
}

TEST_F(FrmForex, TicksThatGiveNoRecordWriteNothingAndARefusedOneIsToldOnce) {
    // The expected message and status show a 15-character symbol gets no security in the export
    // folder.
    const QString longSymbol = "EURUSD.MICROLOT";  // 15 characters: no MetaStock symbol
    addSymbols({"EURUSD", longSymbol, "GBPUSD"});
    data::saveSetting("exportforex", "True");
    data::saveSetting("bid", "1");
    auto& w = open();
    dialogs().clear();
    w.connectButton()->click();
    // The folder check names the symbol it cannot take and goes on with the next.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(longSymbol));
    // GBPUSD exists but has no bars yet, since no tick has arrived.
    EXPECT_EQ(records("GBPUSD").size(), 0u);
    {
        ms::metaReader r;
        ASSERT_TRUE(r.openFolder(msFolder).ok());
        EXPECT_EQ(r.securityCount(), 2);
        EXPECT_TRUE(r.hasSymbol("GBPUSD"));
    }

    // The bid arrives before the row's high and low: nothing is written.
    feed->push("TIME", "EURUSD", "2008/03/14 17:05");
    feed->push("BID", "EURUSD", "1.3788");
    flush();
    // A bid with a time but no high or low yet writes no bar.
    EXPECT_TRUE(records("EURUSD").empty());
    feed->push("HIGH", "EURUSD", "1.3801");
    feed->push("LOW", "EURUSD", "1.3702");
    feed->push("BID", "EURUSD", "1.3789");
    flush();
    ASSERT_EQ(records("EURUSD").size(), 1u);

    // No security for the long symbol: its ticks must not go into EURUSD, selected before.
    for (int i = 0; i < 2; ++i) pushRow(longSymbol, "1.5", "1.6", "1.7", "1.4", "2008/03/14 17:06");
    EXPECT_EQ(records("EURUSD").size(), 1u);
    EXPECT_TRUE(w.statusText().contains(longSymbol + " not written: error 1602"))
        << w.statusText().toStdString();
    EXPECT_EQ(logText().count("forex eurusd.microlot not written: error 1602"), 1)
        << logText().toStdString();

    // A time that is no date and time writes nothing either, and says so.
    pushRow("GBPUSD", "1.9", "1.91", "1.95", "1.85", "waiting for prices");
    EXPECT_TRUE(records("GBPUSD").empty());
    EXPECT_TRUE(w.statusText().contains("GBPUSD not written")) << w.statusText().toStdString();
    EXPECT_EQ(messages().size(), 1);  // no message per tick
}

// A pair whose ticks carry no high or low would write zeros as its high and low: no bar, and
// the user is told so once per pair and connection, in the status bar and the log.
TEST_F(FrmForex, APairWaitingForItsHighAndLowIsToldOncePerConnection) {
    addSymbols({"EURUSD", "GBPUSD"});
    data::saveSetting("exportforex", "True");
    data::saveSetting("bid", "1");
    auto& w = open();
    const QString eurNote = "EURUSD waits for its high and low";
    const QString gbpNote = "GBPUSD waits for its high and low";
    // Counts the log lines for a note; the log holds it lowercased after a "forex " prefix.
    const auto logged = [&](const QString& note) {
        return logText().count("forex " + note.toLower());
    };
    w.connectButton()->click();
    feed->push("TIME", "EURUSD", "2008/03/14 17:05");
    feed->push("BID", "EURUSD", "1.3788");
    flush();
    EXPECT_TRUE(w.statusText().startsWith(eurNote)) << w.statusText().toStdString();
    EXPECT_EQ(logged(eurNote), 1) << logText().toStdString();
    feed->push("TIME", "GBPUSD", "2008/03/14 17:05");
    feed->push("BID", "GBPUSD", "1.9000");
    // EURUSD's second bid while still waiting logs nothing new, so its count stays 1 while
    // GBPUSD's first wait logs once.
    feed->push("BID", "EURUSD", "1.3789");
    flush();
    EXPECT_TRUE(w.statusText().startsWith(gbpNote)) << w.statusText().toStdString();
    EXPECT_EQ(logged(eurNote), 1);
    EXPECT_EQ(logged(gbpNote), 1);
    EXPECT_TRUE(records("EURUSD").empty());
    EXPECT_TRUE(messages().isEmpty());  // no message box per tick

    feed->push("HIGH", "EURUSD", "1.3801");
    feed->push("LOW", "EURUSD", "1.3702");
    feed->push("BID", "EURUSD", "1.3790");
    flush();
    // Once high and low have arrived, the next bid writes the bar.
    EXPECT_EQ(records("EURUSD").size(), 1u);

    // The next connection tells again.
    w.disconnectButton()->click();
    w.connectButton()->click();
    // After reconnecting, GBPUSD's wait is logged again; EURUSD gets no tick and keeps its single
    // line.
    feed->push("BID", "GBPUSD", "1.9002");
    flush();
    EXPECT_EQ(logged(gbpNote), 2);
    EXPECT_EQ(logged(eurNote), 1);
}

TEST_F(FrmForex, ASecondConnectAfterAFailureLinksNothingTwice) {
    addSymbols({"EURUSD", "GBPUSD"});
    data::saveSetting("exportforex", "True");
    data::saveSetting("bid", "1");
    auto& w = open();
    // Seven links open, EURUSD's five and GBPUSD's first two, and then the failure.
    feed->failLinkAfter(7, "MetaTrader does not answer");
    w.connectButton()->click();
    EXPECT_EQ(feed->linksOpened().size(), 7u);
    EXPECT_EQ(w.statusText(), "");
    EXPECT_TRUE(w.connectButton()->isEnabled());
    w.connectButton()->click();
    std::vector<QString> links = feed->linksOpened();
    // The second Connect opens only GBPUSD's remaining three links, making ten in all, and sorting
    // then unique() shows no topic and symbol pair twice.
    EXPECT_EQ(links.size(), 10u);
    std::sort(links.begin(), links.end());
    EXPECT_EQ(std::unique(links.begin(), links.end()), links.end());
    pushRow("EURUSD", "1.3788", "1.3790", "1.3801", "1.3702", "2008/03/14 17:05");
    // A single row gives a single bar and a single chart click.
    EXPECT_EQ(clicks, QStringList{"EURUSD"});  // one tick, one record
}

TEST_F(FrmForex, OnlyTheExactSymbolsEurusdAndGbpusdClickTheChart) {
    addSymbols({"eurusd", "GBPUSD"});
    data::saveSetting("exportforex", "True");
    data::saveSetting("bid", "1");
    auto& w = open();
    w.connectButton()->click();
    pushRow("eurusd", "1.3788", "1.3790", "1.3801", "1.3702", "2008/03/14 17:05");
    pushRow("GBPUSD", "1.9788", "1.9790", "1.9801", "1.9702", "2008/03/14 17:05");
    EXPECT_EQ(records("eurusd").size(), 1u);
    // Lowercase eurusd is written but does not click the chart; the match is case-sensitive.
    EXPECT_EQ(clicks, QStringList{"GBPUSD"});
}

TEST_F(FrmForex, TheFolderCheckAddsOnlyMissingSecurities) {
    addSymbols({"EURUSD", "GBPUSD", "USDJPY"});
    {
        // Prepares the folder with a GBPUSD security named Pound holding one bar, so the check
        // must keep it and add only the other two.
        ms::metaWriter pre;
        ASSERT_TRUE(pre.openFolder(msFolder).ok());
        ASSERT_TRUE(pre.addSecurity("GBPUSD", "Pound", ms::kIntraday).ok());
        ASSERT_TRUE(pre.writeIntradayRecord(20080313, 100000, 0, 2, 1, 1.5, 0, 0).ok());
        ASSERT_TRUE(pre.closeFolder().ok());
    }
    auto& w = open();
    const QString empty = dir_.filePath("empty");
    ASSERT_TRUE(QDir().mkpath(empty));
    dialogs().answerFolder(empty);
    w.changeButton()->click();
    EXPECT_EQ(w.folderLabel()->text(), empty);
    EXPECT_EQ(w.statusText(), "Exporting to Metastock...");
    // Choosing an empty folder creates all three securities there and starts exporting.
    EXPECT_EQ(msformat::read(empty).securities.size(), 3u);

    dialogs().answerFolder(msFolder);
    w.changeButton()->click();
    const msformat::Folder f = msformat::read(msFolder);
    EXPECT_TRUE(f.problems.isEmpty()) << f.problems.join("; ").toStdString();
    ASSERT_EQ(f.securities.size(), 3u);
    // Back in the prepared folder, GBPUSD keeps its place, name and bar, and EURUSD is appended
    // after it.
    EXPECT_EQ(f.securities[0].symbol, "GBPUSD");
    EXPECT_EQ(f.securities[0].name, "Pound");
    EXPECT_EQ(f.securities[0].dates.size(), 1u);
    EXPECT_EQ(f.securities[1].symbol, "EURUSD");
    EXPECT_TRUE(messages().isEmpty());

    // A blank answer acts as a cancel, so the folder label stays unchanged.
    dialogs().answerFolder("  ");  // cancelled: nothing changes
    w.changeButton()->click();
    EXPECT_EQ(w.folderLabel()->text(), msFolder);
    // Each time the picker opened at the folder shown then.
    ASSERT_EQ(dialogs().folderStarts().size(), 3u);
    // The first pick started at the folder shown at first, the second at the empty folder, the
    // third at msFolder again.
    EXPECT_EQ(dialogs().folderStarts()[1], empty);
    EXPECT_EQ(dialogs().folderStarts()[2], msFolder);
}

TEST_F(FrmForex, MetaStockHoldingTheFolderAsksRetryUntilCancel) {
    addSymbols({"EURUSD"});
    auto& w = open();
    // While the folder is held, creating EURUSD fails; the queued Retry answer repeats the attempt
    // and the queued Cancel stops it, giving two messages.
    hold(msFolder);
    dialogs().answer(Answer::Retry);
    dialogs().answer(Answer::Cancel);
    dialogs().answerFolder(msFolder);
    w.changeButton()->click();
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages()[0], "Unable to create symbol EURUSD\r\nPlease close Metastock");
    EXPECT_EQ(dialogs().shown()[1].buttons, platform::Buttons::RetryCancel);
    EXPECT_EQ(w.statusText(), "");
    release();
    // After release the folder holds no security, since every attempt failed.
    EXPECT_TRUE(msformat::read(msFolder).securities.empty());
}

TEST_F(FrmForex, AddDeleteAndLoadChangeTheTableAndTheList) {
    addSymbols({"EURUSD"});
    auto& w = open();
    // Add trims the answer but keeps its case; a blank answer and a dismissed prompt add nothing.
    dialogs().answerPrompt(QString("  eurjpy"));
    w.addButton()->click();
    EXPECT_EQ(dialogs().promptsShown().back(), "Enter symbol");
    dialogs().answerPrompt(QString("   "));
    w.addButton()->click();
    dialogs().answerPrompt(std::nullopt);
    w.addButton()->click();
    // The list sorts without regard to case, so eurjpy comes before EURUSD.
    EXPECT_EQ(listed(), QStringList({"eurjpy", "EURUSD"}));
    EXPECT_EQ(w.boxes().size(), 2);

    const QString set = dir_.filePath("pairs.set");
    ASSERT_TRUE(putFile(set, "  usdchf \r\nEUR\r\nEURUSD\r\n"));
    dialogs().answerFile(set);
    w.loadButton()->click();
    EXPECT_EQ(dialogs().filePicks().back().filter, "Symbol Set Files (*.set)");
    // Load trims and upper-cases usdchf, skips EURUSD already present and does not add the EUR
    // line.
    EXPECT_EQ(listed(), QStringList({"eurjpy", "EURUSD", "USDCHF"}));

    const QString emptySet = dir_.filePath("empty.set");
    ASSERT_TRUE(putFile(emptySet, ""));
    dialogs().answerFile(emptySet);
    w.loadButton()->click();
    // An empty set is refused with a critical message and the list is unchanged.
    EXPECT_EQ(messages(), QStringList{"Unable to import the set"});
    EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::Critical);
    EXPECT_EQ(listed().size(), 3);

    dialogs().clear();
    w.list()->setCurrentItem(rowOf("EURUSD"));
    // Answering No keeps the row; Yes removes it from both the list and the table.
    dialogs().answer(Answer::No);
    w.deleteButton()->click();
    EXPECT_EQ(listed().size(), 3);
    w.list()->setCurrentItem(rowOf("EURUSD"));
    dialogs().answer(Answer::Yes);
    w.deleteButton()->click();
    EXPECT_EQ(messages()[0], "Are you sure you want to delete this symbol\r\n");
    EXPECT_EQ(listed(), QStringList({"eurjpy", "USDCHF"}));
    EXPECT_EQ(db.query("SELECT count(*) FROM ddetickers WHERE ticker = 'EURUSD'")[0].text(0), "0");

    // The table takes symbols of 75 characters at most: an 80-character line is not added;
    // Add keeps the first 30 characters of its answer.
    const QString longSet = dir_.filePath("long.set");
    ASSERT_TRUE(
        putFile(longSet, (QString(80, 'X') + "\r\nNZDUSD\r\n" + QString(75, 'Y')).toUtf8()));
    dialogs().answerFile(longSet);
    w.loadButton()->click();
    // The 80-character line is skipped while the 75-character one is kept.
    EXPECT_EQ(listed(), QStringList({"eurjpy", "NZDUSD", "USDCHF", QString(75, 'Y')}));
    EXPECT_EQ(db.query("SELECT count(*) FROM ddetickers WHERE length(ticker) > 75")[0].text(0),
              "0");
    // Add keeps the first 30 of 80 characters, giving a fifth row.
    dialogs().answerPrompt(QString(80, 'z'));
    w.addButton()->click();
    EXPECT_EQ(listed().size(), 5);
    EXPECT_TRUE(listed().contains(QString(30, 'z')));
}

TEST_F(FrmForex, TheFactorDialogWritesItsOwnSymbolsRow) {
    addSymbols({"EURUSD", "USDJPY"});
    ASSERT_TRUE(
        db.exec("UPDATE ddetickers SET factor = 10, factortype = 2 WHERE ticker = 'USDJPY'").ok());
    auto& w = open();
    w.list()->setCurrentItem(rowOf("EURUSD"));
    w.editButton()->click();
    forex::frmTicker* d = w.tickerDialog();
    ASSERT_NE(d, nullptr);
    // The dialog is not modal, so the list selection can change while it is open.
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(d->symbolLabel()->text(), "EURUSD");
    EXPECT_FALSE(d->multiplyBox()->isChecked());
    EXPECT_FALSE(d->divideBox()->isChecked());
    EXPECT_EQ(d->multiplyList()->currentText(), "1");
    // The divide list offers five choices.
    EXPECT_EQ(d->divideList()->count(), 5);
    d->multiplyBox()->click();
    // Ticking divide after multiply leaves only divide ticked.
    d->divideBox()->click();  // ticking one clears the other
    EXPECT_FALSE(d->multiplyBox()->isChecked());
    d->divideList()->setEditText("2.5");
    d->okButton()->click();
    // A fractional factor is refused and the dialog stays open.
    EXPECT_EQ(messages(), QStringList{"The factor must be a whole number"});
    EXPECT_TRUE(d->isVisible());
    d->divideList()->setEditText("100");
    // The selection moves to USDJPY before OK, yet OK writes EURUSD's row, factor 100 with type 2,
    // and leaves USDJPY's 10.
    w.list()->setCurrentItem(rowOf("USDJPY"));  // the selection moves meanwhile
    d->okButton()->click();
    EXPECT_EQ(rowOf("EURUSD")->text(6), "100");
    EXPECT_EQ(rowOf("EURUSD")->text(7), "2");
    EXPECT_EQ(rowOf("USDJPY")->text(6), "10");
    EXPECT_EQ(
        db.query("SELECT factor, factortype FROM ddetickers WHERE ticker = 'EURUSD'")[0].text(0),
        "100");

    w.list()->setCurrentItem(rowOf("USDJPY"));
    w.editButton()->click();
    d = w.tickerDialog();
    ASSERT_NE(d, nullptr);
    // USDJPY's stored type 2 ticks divide and shows its factor 10.
    EXPECT_TRUE(d->divideBox()->isChecked());
    EXPECT_EQ(d->divideList()->currentText(), "10");
    // Clearing divide leaves neither box ticked, so OK stores factor 0 and type 0.
    d->divideBox()->click();  // both clear: no factor
    d->okButton()->click();
    EXPECT_EQ(rowOf("USDJPY")->text(6), "0");
    EXPECT_EQ(rowOf("USDJPY")->text(7), "0");
}

TEST_F(FrmForex, F1OpensTheForexHelpPageWhicheverControlHasTheFocus) {
    // Replaces the services shell with a recording one for this test, so help requests are
    // captured.
    platform::Scoped<platform::RecordingShell> shell(platform::services().shell);
    addSymbols({"EURUSD"});
    auto& w = open();
    // F1 is sent to the list, the window itself and a button; each must open the same help topic
    // owned by the window.
    for (QWidget* control : {static_cast<QWidget*>(w.list()), static_cast<QWidget*>(&w),
                             static_cast<QWidget*>(w.connectButton())}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(control, &press);
    }
    ASSERT_EQ(shell->helpOpened().size(), 3u);
    for (const auto& opened : shell->helpOpened()) {
        EXPECT_EQ(opened.topic, 160);
        EXPECT_EQ(opened.owner, &w);
    }
    EXPECT_EQ(platform::helpPageFor(160), ":/help/topic160.html");
}

TEST_F(FrmForex, CloseStoresTheSettings) {
    addSymbols({"EURUSD"});
    auto& w = open();
    // Choosing the bid option stores "bid" as "1", and the on-connect option stores exportforex as
    // "True".
    w.priceOption(TradePrice::Bid)->click();
    w.exportOnConnectOption()->click();
    w.closeButton()->click();
    EXPECT_EQ(data::getSetting("bid", ""), "1");
    EXPECT_EQ(data::getSetting("ltrade0", ""), "True");
    EXPECT_EQ(data::getSetting("ltrade1", ""), "False");
    EXPECT_EQ(data::getSetting("exportforex", ""), "True");
    EXPECT_EQ(data::getSetting("mfolder", ""), msFolder);
}

TEST_F(FrmForex, TheTicksOfATickFileBecomeIntradayBars) {
    const QString ticks = dir_.filePath("ticks.txt");
    // Each line gives an offset, a topic, a symbol and a value; # lines are skipped. The 17:05 bar
    // closes at (1.3788 + 1.3790) / 2 = 1.3789, and after the 17:06 time the bid 1.3794 gives
    // (1.3794 + 1.3790) / 2 = 1.3792.
    ASSERT_TRUE(putFile(ticks,
                        "# a minute of EURUSD\n"
                        "0,HIGH,EURUSD,1.3801\n0,LOW,EURUSD,1.3702\n"
                        "0,TIME,EURUSD,2008/03/14 17:05\n0,BID,EURUSD,1.3788\n"
                        "20,ASK,EURUSD,1.3790\n40,TIME,EURUSD,2008/03/14 17:06\n"
                        "60,BID,EURUSD,1.3794\n"));
    const QString set = dir_.filePath("majors.set");
    ASSERT_TRUE(putFile(set, "EURUSD\r\nGBPUSD\r\n"));
    data::saveSetting("exportforex", "True");
    data::saveSetting("bid", "3");
    addSymbols({"EURUSD"});
    forex::frmForex w(std::make_unique<platform::TickFileFeed>([ticks] { return ticks; }));
    dialogs().answerFile(set);
    // Loading the set adds GBPUSD, and changing the folder creates both securities before Connect.
    w.loadButton()->click();
    dialogs().answerFolder(msFolder);
    w.changeButton()->click();
    w.connectButton()->click();
    ASSERT_TRUE(messages().isEmpty()) << messages().join("; ").toStdString();
    // The feed replays on its own timing, so events are processed until both bars exist or three
    // seconds pass.
    QDeadlineTimer deadline(3000);
    while (records("EURUSD").size() < 2 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    const auto got = records("EURUSD");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (ms::Record{20080314, 170500, 0, 1.3801f, 1.3702f, 1.3789f, 0, 0}));
    EXPECT_EQ(got[1], (ms::Record{20080314, 170600, 0, 1.3801f, 1.3702f, 1.3792f, 0, 0}));
    const msformat::Folder f = msformat::read(msFolder);
    EXPECT_TRUE(f.problems.isEmpty()) << f.problems.join("; ").toStdString();
    ASSERT_EQ(f.securities.size(), 2u);  // GBPUSD is linked to nothing the file names
    EXPECT_EQ(f.securities[0].times, (std::vector<int>{170500, 170600}));
    EXPECT_EQ(rowOf(w, "EURUSD")->text(1), "1.3794");
    // 1.3794 is above the starting 1.3788, so the bid cell is blue; GBPUSD gets no tick and stays
    // blank.
    EXPECT_EQ(rowOf(w, "EURUSD")->foreground(1).color(), kBlue);
    EXPECT_EQ(rowOf(w, "GBPUSD")->text(1), "");
}

// The values a tick file holds at Connect are handed over as the links open, once: the replay
// does not bring them again, so the cells keep their first colour and the bar is written once.
TEST_F(FrmForex, ATickFileLineDueAtConnectIsDeliveredOnce) {
    const QString ticks = dir_.filePath("ticks.txt");
    ASSERT_TRUE(putFile(ticks,
                        "0,HIGH,EURUSD,1.3801\n0,LOW,EURUSD,1.3702\n"
                        "0,TIME,EURUSD,2008/03/14 17:05\n0,BID,EURUSD,1.3788\n"
                        "0,ASK,EURUSD,1.3790\n"
                        "30,ASK,EURUSD,1.3792\n"));
    data::saveSetting("exportforex", "True");
    data::saveSetting("bid", "3");
    addSymbols({"EURUSD"});
    // This window gets a recording toolbar so its chart clicks land in clicks.
    forex::frmForex w(std::make_unique<platform::TickFileFeed>([ticks] { return ticks; }),
                      std::make_unique<RecordingToolbar>(&clicks));
    dialogs().answerFolder(msFolder);
    w.changeButton()->click();  // makes the security before the first tick
    w.connectButton()->click();
    ASSERT_TRUE(messages().isEmpty()) << messages().join("; ").toStdString();
    QDeadlineTimer deadline(3000);
    // Waits until the later ask 1.3792 reaches the ask cell.
    while (rowOf(w, "EURUSD")->text(2) != "1.3792" && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(rowOf(w, "EURUSD")->text(2), "1.3792");
    // The values at linking came before the row's time and wrote nothing; the later ask wrote
    // the one bar.
    EXPECT_EQ(clicks, QStringList{"EURUSD"});
    // Every price cell rose once from 1.3788 and was not delivered again, so each stays blue and
    // the symbol green.
    for (int column = 1; column <= 4; ++column)
        EXPECT_EQ(rowOf(w, "EURUSD")->foreground(column).color(), kBlue) << column;
    EXPECT_EQ(rowOf(w, "EURUSD")->foreground(0).color(), kGreen);
    const auto got = records("EURUSD");
    ASSERT_EQ(got.size(), 1u);
    // The bar closes at (1.3788 + 1.3792) / 2 = 1.3790.
    EXPECT_EQ(got[0], (ms::Record{20080314, 170500, 0, 1.3801f, 1.3702f, 1.3790f, 0, 0}));
}

TEST_F(FrmForex, TheDownloadMenuOpensOneForexWindow) {
    addSymbols({"EURUSD"});
    shell::Hoofdform main;
    main.action("mnuForex")->setVisible(true);  // as the start-up shows it
    // The menu item stays disabled until the forex windows are installed.
    EXPECT_FALSE(main.action("mnuForex")->isEnabled());
    forex::installWindows(main);
    EXPECT_TRUE(main.action("mnuForex")->isEnabled());
    main.show();
    flush();
    main.runCommand(shell::Command::ForexTickData);
    // Running the command twice still leaves one forex window open.
    main.runCommand(shell::Command::ForexTickData);
    const auto open = main.childWindows(shell::Window::Forex);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_NE(qobject_cast<forex::frmForex*>(open[0]->widget()), nullptr);
    // The window fits the area it opens in, at its top left corner: the area needs no scroll
    // bar for it.
    flush();
    QMdiArea* area = main.mdiArea();
    EXPECT_EQ(open[0]->pos(), QPoint(0, 0));
    EXPECT_TRUE(area->viewport()->rect().contains(open[0]->geometry()))
        << open[0]->height() << " in " << area->viewport()->height();
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    grabWindow(&main, "frmForex-in-main");
    const int fullHeight = open[0]->height();
    EXPECT_TRUE(main.close());

    // In a smaller main window it opens smaller, down to what its controls need.
    shell::Hoofdform small;
    forex::installWindows(small);
    // An 800 by 480 main window gives a smaller child that still fits the viewport without scroll
    // bars.
    small.resize(800, 480);
    small.show();
    flush();  // the toolbar settles its height at the first resize
    small.runCommand(shell::Command::ForexTickData);
    flush();
    const auto opened = small.childWindows(shell::Window::Forex);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_LT(opened[0]->height(), fullHeight);
    EXPECT_TRUE(small.mdiArea()->viewport()->rect().contains(opened[0]->geometry()));
    EXPECT_FALSE(small.mdiArea()->verticalScrollBar()->isVisible());
    EXPECT_TRUE(small.close());
}

}  // namespace
