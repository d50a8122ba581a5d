#include <QPushButton>
#include <QRadioButton>

#include "downloadfixture.h"
#include "export/bulkfiles.h"
#include "namedcontrol.h"

using download::Autodownload;

namespace {

using Set = std::set<QString>;
using Symbols = std::vector<QString>;

Set asSet(const Symbols& symbols) { return Set(symbols.begin(), symbols.end()); }

class CurrentRun : public DownloadTest {
  protected:
    QString datum() const { return data::getSetting(QStringLiteral("datum"), QString()); }
    // Symbols "S000", "S001", ... on list 1.
    static void storeNumberedSymbols(int n) {
        platform::Database db;
        ASSERT_TRUE(data::openProgramDatabase(db).ok());
        ASSERT_TRUE(db.begin().ok());
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(db.exec("INSERT INTO fondsen (codeyahoo, naamyahoo, list1) "
                                "VALUES (?, 'n', -1)",
                                {QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'))})
                            .ok());
        ASSERT_TRUE(db.commit().ok());
    }
};

// Every outcome a symbol can have across the four passes, in one run: what each pass asks and
// what the report tables hold afterwards.
TEST_F(CurrentRun, EachPassBooksAndRetriesAndTheReportShowsTheRunAsItEnded) {
    addSymbol("AAA", {1}, QString());  // Null name: requested with an empty name
    addSymbol("BBB", {1});
    addSymbol("CCC", {1});
    addSymbol("DDD", {1});
    addSymbol("EEE.AS", {1});
    addSymbol("FFF", {1});
    addSymbol("GGG.KL", {1});
    addSymbol("HHH", {1});
    addSymbol("OTHER", {2});
    addSymbol(QString(), {1}, "row without a symbol");  // matches no pass's query
    addSymbol("", {1}, "row with an empty symbol");
    reply("BBB", {{2, Reply::Missing}});
    reply("CCC", {{2, Reply::Missing}, {3, Reply::Missing}});
    reply("DDD", {{2, Reply::Missing}, {3, Reply::Missing}, {4, Reply::Missing}});
    reply("EEE.AS", {{1, Reply::Missing}});
    reply("FFF", {{2, Reply::Rejected}, {3, Reply::Missing}, {4, Reply::Missing}});
    reply("GGG.KL", {{2, Reply::Missing}});
    reply("HHH", {{2, Reply::Rejected}, {3, Reply::Rejected}});

    Autodownload w(false);
    w.Command1_Click();

    EXPECT_EQ(requested(1), Symbols{"EEE.AS"});
    EXPECT_EQ(requested(2), (Symbols{"AAA", "BBB", "CCC", "DDD", "FFF", "GGG.KL", "HHH"}));
    EXPECT_EQ(asSet(requested(3)), (Set{"BBB", "CCC", "DDD", "EEE.AS", "FFF", "HHH"}));
    EXPECT_EQ(asSet(requested(4)), (Set{"CCC", "DDD", "FFF"}));
    EXPECT_EQ(asSet(checked_), (Set{"DDD", "FFF"}));

    // Found by a later pass (EEE.AS by pass 3 too): not listed. Rejected and never written:
    // "not updated" only. Never found: "not found". ".KL": not downloaded, never retried.
    EXPECT_EQ(table("vervallen"), Set{"DDD"});
    EXPECT_EQ(table("verworpen"), (Set{"FFF", "HHH"}));
    EXPECT_EQ(table("nietgelukt"), Set{"GGG.KL"});
    EXPECT_TRUE(table("newtickers").empty());

    // The empty stored name took the service's; a stored name is kept when it holds it.
    EXPECT_EQ(column("SELECT naamyahoo FROM fondsen WHERE codeyahoo = 'AAA'"), Set{"Name of AAA"});
    EXPECT_EQ(column("SELECT naamyahoo FROM fondsen WHERE codeyahoo = 'BBB'"), Set{"Name of BBB"});

    // The rows without a symbol were skipped with a log line, without any dialog.
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_TRUE(logText().contains("skipped a row without a symbol (name: row with an empty"));

    // The bulk files hold their headers and one line per written quote, in the order the
    // passes wrote them; the end copied "ami1.txt" and stored the date.
    const QString header = "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n";
    EXPECT_EQ(readFile(path("ami1.txt")), header +
                                              "AAA,20410314,10.5,11,10,10.75,12000\r\n"
                                              "EEE.AS,20410314,10.5,11,10,10.75,12000\r\n"
                                              "BBB,20410314,10.5,11,10,10.75,12000\r\n"
                                              "CCC,20410314,10.5,11,10,10.75,12000\r\n");
    EXPECT_EQ(readFile(path("adv.txt")),
              "AAA,410314,10.5000,11.0000,10.0000,10.7500,12000\r\n"
              "EEEAS,410314,10.5000,11.0000,10.0000,10.7500,12000\r\n"
              "BBB,410314,10.5000,11.0000,10.0000,10.7500,12000\r\n"
              "CCC,410314,10.5000,11.0000,10.0000,10.7500,12000\r\n");
    const QString ami2 = readFile(path("ami2.txt"));
    EXPECT_TRUE(
        ami2.startsWith("$FORMAT Ticker,FullName,Close,Date_MDY,Skip,Skip,Open,High,Low,"
                        "Volume\r\n$SKIPLINES 0\r\n"));
    EXPECT_TRUE(ami2.endsWith(
        "$AUTOADD 1\r\n" + header +
        "\"AAA\",\"Name of AAA\",10.75,\"03/14/2041\",\"4:00pm\",0.00,10.5,11,10,12000\r\n"
        "\"EEE.AS\",\"Name of EEE.AS\",10.75,\"03/14/2041\",\"4:00pm\",0.00,10.5,11,10,12000\r\n"
        "\"BBB\",\"Name of BBB\",10.75,\"03/14/2041\",\"4:00pm\",0.00,10.5,11,10,12000\r\n"
        "\"CCC\",\"Name of CCC\",10.75,\"03/14/2041\",\"4:00pm\",0.00,10.5,11,10,12000\r\n"));
    EXPECT_EQ(ami2.count("\r\n"), 13 + 4);
    EXPECT_TRUE(prnCopyMade());
    EXPECT_EQ(datum(), "03/15/2041");

    // The window is idle again, the pool back to its first element.
    EXPECT_TRUE(w.quoteRun().runState().stopDownload);
    EXPECT_TRUE(namedControl<QPushButton>(w, "Command1")->isEnabled());
    EXPECT_TRUE(namedControl<QPushButton>(w, "commandstoppen")->isHidden());
    EXPECT_TRUE(w.panel(1).isEmpty() && w.panel(2).isEmpty());
    EXPECT_EQ(w.loaderCount(), 1);
}

// The run keeps one connection for its bookkeeping steps (the clearing, the bookings between the
// passes, the report's mending) but holds no transaction between them: while any pass asks for
// its quotes, another connection can take the database's write lock at once.
TEST_F(CurrentRun, TheBookkeepingHoldsNoLockWhileThePassesRun) {
    addSymbol("OWN.AS", {1});
    addSymbol("AAA", {1});
    reply("AAA", {{2, Reply::Missing}, {3, Reply::Missing}});
    std::set<int> writable;
    onRequest_ = [&](int pass) {
        platform::Database other;
        platform::Database::Options o;
        o.busyTimeoutMs = 0;
        if (!other.open(data::databasePath(), o).ok()) return;
        if (other.exec("BEGIN IMMEDIATE").ok() && other.exec("ROLLBACK").ok())
            writable.insert(pass);
    };
    Autodownload w(false);
    w.Command1_Click();
    EXPECT_EQ(writable, (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(requested(4), Symbols{"AAA"});
}

// Stop pressed in each pass: no later pass runs, no bulk file is handed on, no date is stored,
// and what the run had booked before the stop stays in the report.
TEST_F(CurrentRun, StopInEachPassEndsTheRunThere) {
    for (int stopPass = 1; stopPass <= 4; ++stopPass) {
        SCOPED_TRACE(stopPass);
        freshCase();
        addSymbol("OWN.AS", {1});
        addSymbol("AAA", {1});
        addSymbol("BBB", {1});
        reply("OWN.AS", {{1, Reply::Missing}, {3, Reply::Missing}});
        reply("AAA", {{2, Reply::Missing}, {3, Reply::Missing}});
        Autodownload w(false);
        onRequest_ = [&](int pass) {
            if (pass == stopPass) w.stopRun();
        };
        w.Command1_Click();
        for (int later = stopPass + 1; later <= 4; ++later)
            EXPECT_TRUE(requested(later).empty()) << later;
        EXPECT_FALSE(prnCopyMade());
        EXPECT_EQ(datum(), "");
        EXPECT_TRUE(namedControl<QPushButton>(w, "Command1")->isEnabled());
        EXPECT_TRUE(w.panel(1).isEmpty() && w.panel(2).isEmpty());
        EXPECT_TRUE(w.quoteRun().runState().stopDownload);
        // The batch answered after the stop is dropped: pass 1's not-found symbol is not booked.
        const Set notFound = table("vervallen");
        EXPECT_EQ(notFound.count("OWN.AS"), stopPass == 1 ? 0u : 1u);
        EXPECT_EQ(notFound.count("AAA"), stopPass >= 3 ? 1u : 0u);
    }
}

TEST_F(CurrentRun, StopOfARunTheHistoricalDownloaderStartedAsksFirst) {
    addSymbol("AAA", {1});
    Autodownload w(false);
    w.forced = true;
    dialogs().answer(platform::Answer::Ok);
    dialogs().answer(platform::Answer::No);
    onRequest_ = [&](int pass) {
        if (pass == 2) w.stopRun();
    };
    w.Command1_Click();
    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_EQ(dialogs().shown()[0].text,
              "Please do not stop this download, it will corrupt the Metastock database.");
    EXPECT_EQ(dialogs().shown()[1].text, " do you really want to stop downloading?");
    // No: the run went through.
    EXPECT_EQ(datum(), "03/15/2041");
    EXPECT_TRUE(prnCopyMade());
}

// A pass-4 batch whose answer is empty failed as a whole: every symbol is "not downloaded".
TEST_F(CurrentRun, AFailedBatchIsBookedAsNotDownloaded) {
    for (const char* s : {"AAA", "BBB", "CCC"}) {
        addSymbol(s, {1});
        reply(s, {{2, Reply::Missing}, {3, Reply::Missing}});
    }
    emptyAnswer_ = {4};
    Autodownload w(false);
    w.Command1_Click();
    EXPECT_EQ(requested(4).size(), 3u);
    EXPECT_EQ(table("nietgelukt"), (Set{"AAA", "BBB", "CCC"}));
    // Not offered for removal: a later try may well find them.
    EXPECT_TRUE(table("vervallen").empty());
    EXPECT_TRUE(checked_.empty());  // a failed batch is not checked for changed symbols
    EXPECT_TRUE(logText().contains("download failed"));
}

// A symbol the service reports changed in pass 4: the table takes the new symbol, the rename is
// recorded, the new symbol is fetched again from the regional endpoint, and the old one is not
// listed as not found once its quote came in under the new symbol.
TEST_F(CurrentRun, AChangedSymbolIsRenamedAndFetchedAgain) {
    addSymbol("OLD.AS", {1});
    addSymbol("GONE", {1});
    reply("OLD.AS", {{1, Reply::Missing}, {3, Reply::Missing}, {4, Reply::Missing}});
    reply("GONE", {{2, Reply::Missing}, {3, Reply::Missing}, {4, Reply::Missing}});
    // A pass-4 answer without any line would fail the batch as a whole.
    addSymbol("LATE", {1});
    reply("LATE", {{2, Reply::Missing}, {3, Reply::Missing}});
    renames_["OLD.AS"] = "NEW.AS";
    Autodownload w(false);
    w.Command1_Click();
    EXPECT_EQ(requested(2), (Symbols{"GONE", "LATE", "NEW.AS"}));
    EXPECT_EQ(column("SELECT oldticker || '>' || newticker FROM newtickers"), Set{"OLD.AS>NEW.AS"});
    EXPECT_EQ(column("SELECT codeyahoo FROM fondsen"), (Set{"GONE", "LATE", "NEW.AS"}));
    EXPECT_EQ(table("vervallen"), Set{"GONE"});
    EXPECT_TRUE(logText().contains("old.as changed to new.as"));
    EXPECT_EQ(w.loaderCount(), 1);
}

TEST_F(CurrentRun, TheRefusalsBeforeARunChangeNothing) {
    addSymbol("AAA", {1});
    {
        platform::Database db;
        ASSERT_TRUE(data::openProgramDatabase(db).ok());
        ASSERT_TRUE(db.exec("INSERT INTO vervallen (codeyahoo) VALUES ('EARLIER')").ok());
    }
    data::writeLog("line of an earlier run");

    // "Download Lists:" without a ticked list: the log stays, the window stays unlocked.
    Autodownload w(false);
    namedControl<QRadioButton>(w, "Option4")->setChecked(true);
    w.Command1_Click();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "First select one or more lists");
    EXPECT_TRUE(logText().contains("line of an earlier run"));
    EXPECT_TRUE(namedControl<QPushButton>(w, "Command1")->isEnabled());

    // No format on: the log goes, nothing else is touched.
    dialogs().clear();
    namedControl<QRadioButton>(w, "Option3")->setChecked(true);
    data::editSettings([&](data::Settings& s) { s.usePrn = false; });
    w.setPanel(2, "left over");
    w.Command1_Click();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().shown()[0].text.startsWith("No export format selected"));
    EXPECT_TRUE(w.quoteRun().runState().stopDownload);
    EXPECT_TRUE(w.panel(1).isEmpty() && w.panel(2).isEmpty());
    EXPECT_FALSE(logText().contains("line of an earlier run"));
    EXPECT_EQ(table("vervallen"), Set{"EARLIER"});
    EXPECT_FALSE(QFile::exists(path("ami1.txt")));
    EXPECT_TRUE(requested(2).empty());
}

TEST_F(CurrentRun, ARunThatWroteNothingKeepsTheLastDownloadDate) {
    data::saveSetting("datum", "03/10/2041");
    addSymbol("AAA", {1});
    addSymbol("BBB", {1});
    reply("AAA", {{2, Reply::Missing}, {3, Reply::Missing}, {4, Reply::Missing}});
    reply("BBB", {{2, Reply::Rejected}, {3, Reply::Missing}, {4, Reply::Rejected}});
    Autodownload w(false);
    w.Command1_Click();
    EXPECT_EQ(datum(), "03/10/2041");
    EXPECT_EQ(table("vervallen"), Set{"AAA"});
    EXPECT_EQ(table("verworpen"), Set{"BBB"});
}

// Batches hold at most 120 symbols: the first of a pass goes to element 0, the others to a free
// element from 1 up or a new one; after the pass only element 0 is left.
TEST_F(CurrentRun, BatchesOfAtMost120GoToThePool) {
    struct Case {
        int rows;
        std::vector<int> sizes;
    };
    const Case cases[] = {{120, {120}}, {121, {120, 1}}, {250, {120, 120, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        freshCase();
        {
            platform::Database db;
            ASSERT_TRUE(data::openProgramDatabase(db).ok());
            ASSERT_TRUE(db.begin().ok());
            for (int i = 0; i < c.rows; ++i)
                ASSERT_TRUE(db.exec("INSERT INTO fondsen (codeyahoo, naamyahoo, list1) "
                                    "VALUES (?, 'n', -1)",
                                    {QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'))})
                                .ok());
            ASSERT_TRUE(db.commit().ok());
        }
        Autodownload w(false);
        std::vector<int> sizes, elements;
        QObject::connect(&w, &Autodownload::batchHandedOver,
                         [&](int pass, int element, const QStringList& symbols) {
                             EXPECT_EQ(pass, 2);
                             sizes.push_back(static_cast<int>(symbols.size()));
                             elements.push_back(element);
                         });
        w.Command1_Click();
        EXPECT_EQ(sizes, c.sizes);
        ASSERT_EQ(elements.size(), c.sizes.size());
        EXPECT_EQ(elements[0], 0);
        if (elements.size() > 1) {
            EXPECT_EQ(elements[1], 1);
        }
        if (elements.size() > 2) {
            EXPECT_TRUE(elements[2] == 1 || elements[2] == 2);
        }
        EXPECT_EQ(requested(2).size(), static_cast<size_t>(c.rows));
        EXPECT_EQ(w.loaderCount(), 1);
    }
}

// Which symbols go to the own quote server (pass 1) and which to the regional endpoint (pass 2):
// the eight suffixes in any letter case, at the very end of the stored symbol.
TEST_F(CurrentRun, TheFirstTwoPassesSplitTheListsBySuffix) {
    for (const char* s :
         {"A.FI", "B.gr", "C.As", "D.BR", "E.ls", "F.ST", "G.pa", "H.aX", ".as", "\u00e9.Pa"})
        addSymbol(QString::fromUtf8(s), {1});
    for (const char* s : {"AS", "ABCAS", "I.ASX", "J.AS ", "K.A", "L.DE", "M", "", "N.\u017fT",
                          "O.AS.X", "Q.\u00e9s", "R\u00e9S"})
        addSymbol(QString::fromUtf8(s), {2});
    addSymbol("P.AS", {3});                  // in no chosen list
    addSymbol(QString(), {1}, "no symbol");  // in neither pass
    {
        platform::Database db;
        ASSERT_TRUE(data::openProgramDatabase(db).ok());
        ASSERT_TRUE(db.exec("INSERT INTO fondsen (codeyahoo, list1) VALUES (123, -1)").ok());
    }
    download::ListChoice choice;
    choice.singleList = false;
    choice.downloadFlags[1] = choice.downloadFlags[2] = true;
    const auto read = [](download::Pass pass, const download::ListChoice& c) {
        return column(data::clsData::collectorQuery(pass, c));
    };
    EXPECT_EQ(
        read(download::Pass::OwnServer, choice),
        (Set{"A.FI", "B.gr", "C.As", "D.BR", "E.ls", "F.ST", "G.pa", "H.aX", ".as", "\u00e9.Pa"}));
    EXPECT_EQ(read(download::Pass::Regional, choice),
              (Set{"AS", "ABCAS", "I.ASX", "J.AS ", "K.A", "L.DE", "M", "", "N.\u017fT", "O.AS.X",
                   "Q.\u00e9s", "R\u00e9S", "123"}));
}

// The batches' lines are written in the order the batches were handed over, whatever order
// their answers come in: here the first batch's answer comes last.
TEST_F(CurrentRun, BatchesAreWrittenInTheOrderTheyWereHandedOver) {
    ASSERT_NO_FATAL_FAILURE(storeNumberedSymbols(250));
    regional_.routeHandler("/d/quotes.csv", [this](const TestHttpRequest& r) {
        TestHttpResponse resp = answer(2, r);
        if (r.query.startsWith("s=S000+")) resp.delayMs = 300;
        return resp;
    });
    Autodownload w(false);
    w.Command1_Click();

    QStringList symbols;
    for (const QString& line : readFile(path("ami1.txt")).split("\r\n", Qt::SkipEmptyParts).mid(1))
        symbols << line.section(',', 0, 0);
    QStringList expected;
    for (int i = 0; i < 250; ++i) expected << QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(symbols, expected);
}

// A symbol requested under its alias is written under the stored symbol, whichever batch it is
// in: the collector hands a batch over before an earlier one is handled, so each batch keeps its
// own marks of the slots it requested an alias for.
TEST_F(CurrentRun, AliasesAreWrittenUnderTheStoredSymbolInEveryBatch) {
    ASSERT_NO_FATAL_FAILURE(storeNumberedSymbols(250));
    // One alias in each batch, each in another slot.
    const QStringList aliased{"S005", "S130", "S247"};
    data::Globals& g = data::g();
    const data::Settings& prefs = data::settings();
    for (const QString& s : aliased) {
        g.symbolAliases2.insert(s, "ALT" + s);
        g.symbolAliases.insert("ALT" + s, s);
    }
    Autodownload w(false);
    std::vector<int> elements;
    QObject::connect(&w, &Autodownload::batchHandedOver,
                     [&](int, int element, const QStringList&) { elements.push_back(element); });
    w.Command1_Click();

    ASSERT_EQ(elements.size(), 3u);
    for (const QString& s : aliased)
        EXPECT_NE(std::find(requested(2).begin(), requested(2).end(), "ALT" + s),
                  requested(2).end())
            << s.toStdString();
    const QStringList prn = QDir(prefs.folderPrn).entryList(QDir::Files);
    ASSERT_EQ(prn.size(), 1);
    const QString written = readFile(prefs.folderPrn + prn[0]);
    EXPECT_FALSE(written.contains("ALT")) << written.toStdString();
    for (const QString& s : aliased)
        EXPECT_TRUE(("\n" + written).contains("\n" + s + ',')) << s.toStdString();
    EXPECT_TRUE(table("vervallen").empty());
}

// In scheduler mode the report adds up the runs since the scheduler started: a later list's run
// does not drop the symbols an earlier run did not find.
TEST_F(CurrentRun, ScheduledRunsAddUpInTheReport) {
    addSymbol("LOST", {1});
    addSymbol("FINE", {2});
    reply("LOST", {{2, Reply::Missing}, {3, Reply::Missing}, {4, Reply::Missing}});
    // A pass-4 answer without any line would fail the batch as a whole.
    addSymbol("LATE", {1});
    reply("LATE", {{2, Reply::Missing}, {3, Reply::Missing}});
    Autodownload w(true);
    namedControl<QPushButton>(w, "Command4")->click();  // the scheduler runs
    w.scheduledRunList = 1;
    w.Command1_Click();
    EXPECT_EQ(table("vervallen"), Set{"LOST"});
    EXPECT_FALSE(w.quoteRun().runState().stopDownload);
    // The scheduler's run leaves the window to the scheduler.
    EXPECT_FALSE(namedControl<QPushButton>(w, "Command4")->isEnabled());
    EXPECT_FALSE(namedControl<QPushButton>(w, "commandstoppen")->isHidden());

    // List 2's run is stopped in pass 3, after the clearing before it.
    onRequest_ = [&](int pass) {
        if (pass == 3) w.stopRun();
    };
    w.scheduledRunList = 2;
    w.Command1_Click();
    EXPECT_EQ(requested(2), (Symbols{"LOST", "LATE", "FINE"}));
    EXPECT_EQ(table("vervallen"), Set{"LOST"});
    // Stopped, the scheduler's controls are back.
    EXPECT_TRUE(namedControl<QPushButton>(w, "Command4")->isEnabled());
    EXPECT_TRUE(namedControl<QPushButton>(w, "commandstoppen")->isHidden());
}

}  // namespace

namespace {

// Pass 1 makes the run's files even when no list symbol is the own server's.
TEST_F(CurrentRun, PassOneMakesTheRunFilesWithoutAnyOwnServerSymbol) {
    data::Settings g = data::settings();
    g.useVision = g.useVikingen = g.useMetastock = true;
    for (QString* folder : {&g.folderVision, &g.folderVikingen, &g.folderMetastock}) {
        *folder = dir_.filePath(QStringLiteral("out/")) +
                  QString::number(folder == &g.folderVision) +
                  QString::number(folder == &g.folderVikingen) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(*folder));
    }
    g.metastockFolderLimit = 500;
    data::storeSettings(g);
    addSymbol("AAA", {1});
    Autodownload w(false);
    w.Command1_Click();
    EXPECT_TRUE(requested(1).empty());
    EXPECT_EQ(requested(2), Symbols{"AAA"});
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_TRUE(w.quoteRun().visionFile().endsWith("quotes20410315-1.vsn"))
        << w.quoteRun().visionFile().toStdString();
    EXPECT_TRUE(w.quoteRun().vikingenFile().endsWith("C0315-1.txt"))
        << w.quoteRun().vikingenFile().toStdString();
    EXPECT_EQ(readFile(w.quoteRun().vikingenFile()),
              "%I2\r\n+AAA,Name of AAA\r\n#20410314\r\nAAA,11,10,10.75,12000,,10.5\r\n");
    EXPECT_TRUE(readFile(w.quoteRun().visionFile())
                    .endsWith("\r\n7|VKUS|AAA|Name of AAA||20410314|10.5|11|10|10.75|12000\r\n"));
    EXPECT_EQ(datum(), "03/15/2041");
}

// A workbook that cannot be made stops the run before its first batch.
TEST_F(CurrentRun, AWorkbookThatCannotBeMadeStopsTheRun) {
    const data::Settings& g = data::settings();
    data::editSettings([&](data::Settings& s) {
        s.useExcel = true;
        s.folderExcel = dir_.filePath(QStringLiteral("excel/"));
    });
    ASSERT_TRUE(QDir().mkpath(g.folderExcel));
    addSymbol("AAA.AS", {1});
    addSymbol("BBB", {1});
    dialogs().answer(platform::Answer::Abort);  // the template is missing
    Autodownload w(false);
    w.Command1_Click();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    for (int pass = 1; pass <= 4; ++pass) EXPECT_TRUE(requested(pass).empty()) << pass;
    EXPECT_EQ(datum(), "");
    EXPECT_FALSE(prnCopyMade());
    EXPECT_TRUE(namedControl<QPushButton>(w, "Command1")->isEnabled());
}

}  // namespace
