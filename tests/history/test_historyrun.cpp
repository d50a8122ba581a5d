/*
 * Tests the historical-quote download run against a local HTTP server, both through HistoricalRun
 * on a fake host and through the real History window. FakeHost stands in for the window: it
 * records status texts, supplies the dates and list choice, and can call back into a test when a
 * status is shown. The fixture's SetUp points the quote hosts at the server and fixes the
 * settings. prepareRun then seeds symbols into lists, creates the bookkeeping object and opens the
 * bulk files, and it must run before runHistoricalDownload. Each test checks the requests made,
 * the export files, the history table rows and the dialogs shown. ReportAnswerer answers modal
 * reports from a timer so that a waiting Go can return.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>

#include "../download/qtprint.h"
#include "../download/writingenv.h"
#include "data/clsdata.h"
#include "data/hosts.h"
#include "data/settings.h"
#include "download/autodownload.h"
#include "download/install.h"
#include "export/excel.h"
#include "export/kbf.h"
#include "history/history.h"
#include "history/historyreportform.h"
#include "history/historyrules.h"
#include "history/historyrun.h"
#include "history/install.h"
#include "namedcontrol.h"
#include "platform/events.h"
#include "platform/textfile.h"
#include "platform/workbook.h"
#include "quotes/clshistory.h"
#include "quotes/loader.h"
#include "shell/hoofdform.h"
#include "testhttpserver.h"

using history::HistoricalRun;

namespace {

// The window as a run sees it: status panels recorded, dates and the all-data box set by the test.
class FakeHost : public history::RunHost {
  public:
    // Each entry is stored as "panel:text", so tests can compare the whole ordered sequence, e.g.
    // "3:Writing quotes to ASCII....", with an empty text recorded as "3:".
    void setStatus1(int panel, const QString& text) override {
        status1 << QString::number(panel) + ":" + text;
        // The callback fires after recording, with the text only, so a test can set stopDownload
        // or wait for the server at the exact moment a given status appears.
        if (onStatus) onStatus(text);
    }
    // Empty until a test sets it; a test that sets it and then starts a later run in the same
    // fixture must reset it, or the old handler fires again.
    std::function<void(const QString&)> onStatus;
    // The second status line is recorded the same way but never triggers onStatus.
    void setStatus2(int panel, const QString& text) override {
        status2 << QString::number(panel) + ":" + text;
    }
    bool allData() const override { return all; }
    QDate startDate() const override { return start; }
    QDate endDate() const override { return end; }
    quotes::loader* loader() override { return &quoteLoader; }
    xport::ewriter* excel() override { return &excelWriter; }
    void setDownloadCurrent() override { downloadCurrent = true; }

    bool oneList() const override { return single; }
    int listIndex() const override { return index; }
    void setAllData(bool ticked) override { all = ticked; }
    bool examine() const override { return examining; }
    void setExamine(bool ticked) override { examining = ticked; }
    // Behaves like a date picker with a range: an invalid date, one before 1 January 1900 or one
    // after startMax is refused, and start is left unchanged with false returned.
    bool setStartDate(const QDate& date) override {
        if (!date.isValid() || date < QDate(1900, 1, 1) || date > startMax) return false;
        start = date;
        return true;
    }
    void setEndDate(const QDate& date) override { end = date; }
    QDate startMaximum() const override { return startMax; }
    void setStartMaximum(const QDate& date) override { startMax = date; }
    // A text that does not parse as yyyyMMdd gives an invalid QDate, which setStartDate refuses,
    // so the all-data box is ticked instead. For example "20410314" sets start to 14 March 2041,
    // while an unparsable text sets all to true.
    void setStartDateFromString(const QString& text) override {
        if (!setStartDate(QDate::fromString(text, "yyyyMMdd"))) all = true;
    }
    // Stored as "value/maximum", so a run over two symbols that finishes leaves "2/2".
    void setProgress(int value, int maximum) override {
        progress = QString::number(value) + "/" + QString::number(maximum);
    }
    data::clsData* database() override { return db; }
    platform::TransferControl* inet() override { return &transfer; }
    // No pacing timer is offered; every run through this host gets a null one.
    quotes::PacingTimer* pacing() override { return nullptr; }

    // Defaults: one list, the first entry of the list box, examine off.
    bool single = true, examining = false;
    int index = 0;
    // The start limit defaults to 15 March 2041, the tests' today, so setStartDate refuses any
    // later day until a run moves the limit.
    QDate startMax{2041, 3, 15};
    QString progress;
    // Null until prepareRun points it at the fixture's bookkeeping object; TearDown clears it
    // before that object is freed.
    data::clsData* db = nullptr;
    platform::TransferControl transfer;
    QStringList status1, status2;
    bool all = false;
    // Window dates default to 1 January to 15 March 2041; prepareRun narrows them to 11–14 March.
    QDate start{2041, 1, 1}, end{2041, 3, 15};
    quotes::loader quoteLoader;
    xport::ewriter excelWriter;
    bool downloadCurrent = false;
};

// Two days of ABN.AS in the raw form writeSymbolHistory takes: symbol, yyyyMMdd date, open, high,
// low, close and volume, each line ending in CRLF.
const QString kRaw = QStringLiteral(
    "ABN.AS,20410312,10,11,9,10.5,1000\r\n"
    "ABN.AS,20410313,10.5,12,10,11,2000\r\n");

// WritingEnv::SetUp must run first. The fixture then starts the server, and the host must be
// declared before run because run is constructed from it.
class HistoryRunTest : public WritingEnv {
  protected:
    void SetUp() override {
        WritingEnv::SetUp();
        // ASSERT inside SetUp stops the test before any request could go to a host that is not the
        // local server.
        ASSERT_TRUE(server.start());
        // The US and UK current-quote hosts point at the local server, so appendTodaysQuote's
        // requests land there.
        for (data::Host h : {data::Host::QuotesUS, data::Host::QuotesUK})
            data::saveSetting(QString::fromLatin1(data::hostSetting(h).key), server.hostPort());
        // With noCurrentInHistory at 0 today's quote may be fetched; the "current quotes off" case
        // shows 1 switching it off with no request. Timeout and retry count are kept small and
        // fixed.
        data::editSettings([&](data::Settings& s) {
            s.noCurrentInHistory = 0;
            s.quoteRegion = QStringLiteral("US");
            s.requestTimeout = 30;
            s.requestRetries = 1;
        });
        // A US number locale makes the workbook texts read "10.50" and "2,000", as the Excel
        // checks expect.
        host.excelWriter.setNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // As a run starts: new symbols are placed from the MetaStock root.
        run.state().autoPlaceNewSymbols = true;
        run.state().askStartFolder = data::settings().folderMetastock;
    }
    // The host's database pointer is cleared before the bookkeeping object is destroyed, so the
    // host never holds a dangling pointer. The History bulk files opened by startBulkFiles are
    // closed before WritingEnv tears down.
    void TearDown() override {
        host.db = nullptr;
        bookkeeping.reset();
        xport::closeBulkFiles(run.state(), xport::BulkFamily::History);
        WritingEnv::TearDown();
    }
    static data::Globals& g() { return data::g(); }
    // Keeps only the log lines containing "writing to ", the start and end markers of the format
    // writers, so a test can check which formats ran and in what order.
    QStringList writerLogLines() const {
        QStringList out;
        for (const QString& l : platform::splitLines(logText()))
            if (l.contains("writing to ")) out << l;
        return out;
    }

    // The symbol loop's ground: the history server, the bookkeeping object, symbols in lists,
    // the run's bulk files, current quotes off, ASCII on.
    void prepareRun(std::initializer_list<std::pair<const char*, int>> symbols) {
        // The history and own-server hosts are redirected here rather than in SetUp, so only tests
        // that run the symbol loop use them.
        for (data::Host h : {data::Host::QuoteHistory, data::Host::OwnQuoteServer})
            data::saveSetting(QString::fromLatin1(data::hostSetting(h).key), server.hostPort());
        // Each symbol gets a fondsen row named "<symbol> Corp", with its list's column set to -1,
        // the same value the history table uses for yes. For example {"XYZ", 2} puts XYZ in list 2
        // only.
        for (const auto& [symbol, list] : symbols)
            ASSERT_TRUE(db.exec(QString("INSERT INTO fondsen (codeyahoo, naamyahoo, %1) "
                                        "VALUES (?, ?, -1)")
                                    .arg(data::listColumn(list)),
                                {QString(symbol), QString(symbol) + " Corp"})
                            .ok());
        // A new bookkeeping object is made on each call. The unique_ptr owns it and the host only
        // borrows it.
        bookkeeping = std::make_unique<data::clsData>();
        host.db = bookkeeping.get();
        // The bulk files must be open before a run, since the one-file formats append each
        // symbol's days to them.
        ASSERT_TRUE(xport::startBulkFiles(run.state(), xport::BulkWriter::History));
        // Current quotes off means only /table.csv is asked. ASCII on and MetaStock off make ASCII
        // the only format unless a test adds one.
        data::editSettings([&](data::Settings& s) {
            s.noCurrentInHistory = 1;
            s.useAscii = true;
            s.useMetastock = false;
        });
        // Window range 11–14 March 2041, covering the two days answer() returns.
        host.start = QDate(2041, 3, 11);
        host.end = QDate(2041, 3, 14);
        // Every history request gets answer() until a test installs its own handler.
        server.routeHandler("/table.csv", [this](const TestHttpRequest&) { return answer(); });
    }
    // Two days; the second volume counts the answers (the engine refuses an answer repeated).
    TestHttpResponse answer() {
        return TestHttpResponse::text(
            "Date,Open,High,Low,Close,Volume,Adj Close\n"
            "2041-03-12,2,3,1,2.5," +
            QByteArray::number(700 + answers++) + ",2.5\n2041-03-11,1,2,1,1.5,600,1.5\n");
    }
    // Counts answers across the whole test and is never reset, so the volumes keep rising over
    // repeated runs.
    int answers = 0;
    // The history table as "ticker|start|end|gelukt|nietgelukt".
    QStringList historyRows() {
        QStringList out;
        for (const platform::DbRow& r :
             db.query("SELECT ticker, startdatum, einddatum, gelukt, nietgelukt FROM history "
                      "ORDER BY ticker, startdatum"))
            out << QStringList({r.text(0), r.text(1), r.text(2), r.text(3), r.text(4)}).join('|');
        return out;
    }
    // Reads a file in the ascii export folder as Latin-1 text.
    QString ascii(const QString& file) {
        return QString::fromLatin1(bytes(exportFolder("ascii") + file));
    }

    // The window on list 1 ("Download List:") or on the ticked lists, from 11 March to today.
    static std::unique_ptr<history::History> goWindow(bool oneList) {
        auto w = std::make_unique<history::History>();
        w->initWindow();
        (oneList ? w->oneListOption() : w->listsOption())->setChecked(true);
        w->listBox()->setCurrentIndex(0);
        w->startDate()->setDate(QDate(2041, 3, 11));
        w->endDate()->setDate(QDate(2041, 3, 15));
        return w;
    }
    // History ranges of a symbol fail at the server.
    void failAtServer(const QString& symbol, int* count) {
        server.routeHandler("/table.csv", [this, symbol, count](const TestHttpRequest& r) {
            if (!r.query.startsWith("s=" + symbol.toLower())) return answer();
            ++*count;
            return TestHttpResponse::text("", 404);
        });
    }

    // Declaration order matters: host is built before run, which keeps a reference to it, and the
    // members are destroyed in reverse order.
    FakeHost host;
    HistoricalRun run{host};
    TestHttpServer server;
    std::unique_ptr<data::clsData> bookkeeping;
};

// Each case lists its chunks as day offsets from the start. For example VOD.L over 400 days splits
// into 0–200 and 201–400, so each chunk but the last spans 201 calendar days and the next one
// starts the following day. ^DJI splits at 65.
TEST(HistoryRules, ChunksFollowTheSymbolsKind) {
    const QDate s(2030, 1, 1);
    struct Case {
        const char* symbol;
        int days;                                 // from start to end
        std::vector<std::pair<int, int>> chunks;  // days after the start
    };
    const Case cases[] = {
        {"^GSPC", 3650, {{0, 3650}}},
        {"EURUSD=X", 3650, {{0, 3650}}},
        {"VOD.L", 400, {{0, 200}, {201, 400}}},
        {"VOD.L", 200, {{0, 200}}},
        {"VOD.L", 201, {{0, 200}, {201, 201}}},
        {"^DJI", 70, {{0, 65}, {66, 70}}},
        {"^dja", 65, {{0, 65}}},
        {"ASML.AS", 3650, {{0, 3650}}},  // the own server answers the whole range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + " " + std::to_string(c.days));
        const history::Chunks got = history::historyChunks(c.symbol, s, s.addDays(c.days));
        std::vector<std::pair<int, int>> days;
        // Converts each chunk's start and end dates into day offsets from s for comparison.
        for (size_t i = 0; i < got.starts.size(); ++i)
            days.push_back({int(s.daysTo(got.starts[i])), int(s.daysTo(got.ends[i]))});
        EXPECT_EQ(days, c.chunks);
    }
}

// The cases show the index symbol matched regardless of case, since ^omxs30 and ^OMXS30 both give
// the fixed 1986 start. The two pairs have different fixed starts. A currency pair with only a
// missing first date keeps the window dates, while a share looks its first date up.
TEST(HistoryRules, StartRulesAndTheListStatement) {
    using history::StartRule;
    struct Case {
        const char* symbol;
        bool allData, firstDateMissing;
        StartRule rule;
        QDate date;
    };
    const Case cases[] = {
        {"^omxs30", true, false, StartRule::Fixed, {1986, 9, 30}},
        {"^OMXS30", false, true, StartRule::Fixed, {1986, 9, 30}},
        {"^OMXS30", false, false, StartRule::WindowDates, {}},
        {"USDEUR=X", true, false, StartRule::Fixed, {1998, 12, 15}},
        {"EURUSD=X", true, false, StartRule::Fixed, {1995, 12, 1}},
        {"EURUSD=X", false, true, StartRule::WindowDates, {}},
        {"IBM", true, false, StartRule::FirstDateLookup, {}},
        {"IBM", false, true, StartRule::FirstDateLookup, {}},
        {"IBM", false, false, StartRule::WindowDates, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const history::StartChoice got =
            history::startRule(c.symbol, c.allData, c.firstDateMissing);
        EXPECT_EQ(got.rule, c.rule);
        // For every rule but Fixed the expected date is a default-constructed, invalid QDate.
        EXPECT_EQ(got.date, c.date);
    }
}

// Switches on six formats and supplies both the workbook and a MetaStock run, so the log and
// status sequences show each writer in turn. An empty returned string means no writer reported an
// error.
TEST_F(HistoryRunTest, EverySwitchedOnFormatGetsTheHistoryInOrder) {
    data::editSettings([](data::Settings& s) {
        s.useExcel = s.useMetastock = s.useStockguru = s.useAscii = s.useAdvancedGet = s.useKbf =
            true;
    });
    ASSERT_TRUE(xport::installExcelTemplate().ok());
    run.workbook = xport::newExcelFile(run.state(), true);
    ASSERT_FALSE(run.workbook.isEmpty());
    // The MetaStock run lives on the stack and is only borrowed by run; its folders are released
    // before the test reads the MetaStock data.
    xport::MetaStockRun metaStock;
    run.metaStock = &metaStock;

    EXPECT_EQ(run.writeSymbolHistory("ABN.AS", "ABN AMRO", kRaw), "");

    EXPECT_EQ(writerLogLines(),
              QStringList({"writing to excel", "end writing to excel", "writing to metastock",
                           "writing to stockguru", "end writing to stockguru", "writing to ascii",
                           "end writing to ascii", "writing to get", "end writing to get",
                           "writing to kbf", "end writing to kbf"}));
    EXPECT_EQ(host.status1,
              QStringList({"3:Writing quotes to Excel....", "3:Writing quotes to Metastock....",
                           "3:", "3:Writing quotes to Stockguru....", "3:",
                           "3:Writing quotes to ASCII....", "3:", "3:Writing quotes to PRN....",
                           "3:", "3:Writing quotes to KBF....", "3:"}));
    // The per-symbol file name replaces the dot with an underscore (ABN.AS becomes ABN_AS). ASCII
    // keeps the yyyyMMdd date, PRN for GET uses MM/dd/yy with a trailing 0, and Stockguru uses
    // yyMMdd after the symbol and "D".
    EXPECT_EQ(bytes(exportFolder("ascii") + "ABN_AS.asc"),
              "20410312,10,11,9,10.5,1000\r\n20410313,10.5,12,10,11,2000\r\n");
    EXPECT_EQ(bytes(exportFolder("get") + "ABN_AS.prn"),
              "03/12/41,10,11,9,10.5,1000,0\r\n03/13/41,10.5,12,10,11,2000,0\r\n");
    EXPECT_EQ(bytes(exportFolder("stockguru") + "ABN_AS.prn"),
              "ABN_AS,D,410312,10,11,9,10.5,1000,1\r\nABN_AS,D,410313,10.5,12,10,11,2000,1\r\n");
    // KBF is binary, so only its length is checked: one fixed-size record per day.
    EXPECT_EQ(bytes(exportFolder("kbf") + "ABN_AS.kbf").size(), 2 * xport::kKbfRecordSize);
    metaStock.releaseFolders();
    EXPECT_EQ(datesOf(root, "ABN.AS"), std::vector<qint32>({20410312, 20410313}));

    // The Excel writer works in the background, so events are pumped until it is idle or 20
    // seconds pass before the workbook is loaded.
    QDeadlineTimer limit(20000);
    while (host.excelWriter.Busy() && !limit.hasExpired()) platform::yieldEvents();
    platform::Workbook wb;
    ASSERT_TRUE(platform::Workbook::load(run.workbook, &wb).ok());
    const int sheet = wb.sheetIndex("Blad1");
    // Two rows, one per day. Row 1 is 13 March with prices at two decimals and the volume grouped
    // in the US locale.
    ASSERT_EQ(wb.rowCount(sheet), 2);
    EXPECT_EQ(wb.rowTexts(sheet, 1), QStringList({"ABN.AS", "ABN AMRO", "20410313", "10.50",
                                                  "12.00", "10.00", "11.00", "2,000"}));
}

// The second symbol's history is handed over while the first Excel write is still busy. Three
// rows, two for ABN.AS and one for KPN.AS, show the second write waited instead of overwriting.
TEST_F(HistoryRunTest, TheNextSymbolsExcelStepWaitsForThePreviousWrite) {
    data::editSettings([&](data::Settings& s) { s.useExcel = true; });
    ASSERT_TRUE(xport::installExcelTemplate().ok());
    run.workbook = xport::newExcelFile(run.state(), true);
    EXPECT_EQ(run.writeSymbolHistory("ABN.AS", "ABN AMRO", kRaw), "");
    EXPECT_TRUE(host.excelWriter.Busy());
    EXPECT_EQ(run.writeSymbolHistory("KPN.AS", "KPN", "KPN.AS,20410313,3,3,3,3,5\r\n"), "");
    QDeadlineTimer limit(20000);
    while (host.excelWriter.Busy() && !limit.hasExpired()) platform::yieldEvents();
    platform::Workbook wb;
    ASSERT_TRUE(platform::Workbook::load(run.workbook, &wb).ok());
    const int sheet = wb.sheetIndex("Blad1");
    ASSERT_EQ(wb.rowCount(sheet), 3);  // nothing of the first symbol was lost
    EXPECT_EQ(wb.rowTexts(sheet, 2).value(0), "KPN.AS");
}

// Each case sets the current-quote switch, the all-data box, the window dates, the last downloaded
// day as yyyyMMdd, the server's quote reply, the raw history in and out, and the expected request
// count. The reply's fields after the time are open, high, low, close and volume, written back as
// "IBM,20410315,10.5,11,10,10.75,12000".
TEST_F(HistoryRunTest, TodaysQuoteIsAddedOnlyBeyondTheDownloadedDays) {
    // Today is Friday 15 March 2041.
    const QByteArray zeroOpen =
        "\"IBM\",\"3/15/2041\",\"4:00pm\",0,11,0,10.75,12000,\"NYSE\",\"IBM\"\r\n";
    const QByteArray full =
        "\"IBM\",\"3/15/2041\",\"4:00pm\",10.5,11,10,10.75,12000,\"NYSE\",\"IBM\"\r\n";
    const QString history = "IBM,20410314,1,2,0.5,1.5,10\r\n";
    struct Case {
        const char* what;
        short noCurrent;
        bool allData;
        QDate start, end;
        qint32 lastDownloaded;
        QByteArray reply;
        QString raw;
        QString expected;
        int requests;
    };
    // Traced cases: with the last day equal to today a request is still made but nothing is added.
    // In the zero-open reply the zero open and low become the close, 10.75. All data adds today's
    // quote even with an end in the past. A blank history is replaced by CRLF plus the quote line.
    // A start after today, or an empty reply, leaves the history unchanged.
    const Case cases[] = {
        {"current quotes off",
         1,
         true,
         {2041, 1, 1},
         {2041, 3, 15},
         20410314,
         full,
         history,
         history,
         0},
        {"ends before today",
         0,
         false,
         {2041, 1, 1},
         {2041, 3, 14},
         20410314,
         full,
         history,
         history,
         0},
        {"same day as the history",
         0,
         false,
         {2041, 1, 1},
         {2041, 3, 15},
         20410315,
         full,
         history,
         history,
         1},
        {"a day later, zeros become the close",
         0,
         false,
         {2041, 1, 1},
         {2041, 3, 15},
         20410314,
         zeroOpen,
         history,
         history + "IBM,20410315,10.75,11,10.75,10.75,12000",
         1},
        {"all data, end date in the past",
         0,
         true,
         {2041, 1, 1},
         {2041, 3, 1},
         20410314,
         full,
         history,
         history + "IBM,20410315,10.5,11,10,10.75,12000",
         1},
        {"empty history",
         0,
         false,
         {2041, 1, 1},
         {2041, 3, 15},
         0,
         full,
         "  ",
         "\r\nIBM,20410315,10.5,11,10,10.75,12000",
         1},
        {"before the start date",
         0,
         false,
         {2041, 3, 16},
         {2041, 3, 15},
         0,
         full,
         history,
         history,
         1},
        {"no quote in the answer",
         0,
         false,
         {2041, 1, 1},
         {2041, 3, 15},
         0,
         "",
         history,
         history,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Request counts are cleared per case, so each case's count is its own.
        server.clearRequests();
        server.route("/d/quotes.csv", TestHttpResponse::text(c.reply));
        data::editSettings([&](data::Settings& s) { s.noCurrentInHistory = c.noCurrent; });
        host.all = c.allData;
        host.start = c.start;
        host.end = c.end;
        // appendTodaysQuote changes the string in place, so each case works on its own copy of
        // c.raw.
        QString raw = c.raw;
        run.appendTodaysQuote("IBM", c.lastDownloaded, raw);
        EXPECT_EQ(raw.toStdString(), c.expected.toStdString());
        EXPECT_EQ(server.requestCount(), c.requests);
    }
    EXPECT_EQ(logText().count("unchecked"), 7);
    // The quote download announces itself on panel 2.
    EXPECT_TRUE(host.status1.contains("2:Download IBM..."));
}

// Opens the bulk files and puts an Ami2 file in them by hand, so finishing can be seen to close
// it.
TEST_F(HistoryRunTest, TheOneFileCopiesFollowTheLastSymbolButNotAStop) {
    ASSERT_TRUE(xport::startBulkFiles(run.state(), xport::BulkWriter::History));
    data::editSettings([&](data::Settings& s) { s.usePrn = s.useEasyCharts = true; });
    data::OpenBulkFile& ami2 =
        xport::bulkFile(run.state(), xport::BulkFamily::History, xport::BulkFile::Ami2);
    // The open file's number and its path are stored together; a non-zero number marks the file as
    // open.
    ami2 = {platform::OpenFiles::open(xport::bulkFilePath(xport::BulkFile::Ami2),
                                      platform::OpenFiles::Mode::Append),
            xport::bulkFilePath(xport::BulkFile::Ami2)};
    ASSERT_NE(ami2.number, 0);

    // With stop set, finishing still closes the Ami2 file (number 0) but writes no PRN or
    // EasyCharts copy.
    run.state().stopDownload = true;
    run.finishHistoricalExports();
    EXPECT_EQ(ami2.number, 0);
    EXPECT_TRUE(QDir(exportFolder("prn")).isEmpty(QDir::Files));
    EXPECT_TRUE(QDir(exportFolder("ezy")).isEmpty(QDir::Files));

    // Without stop, the PRN copy is the bulk file ami1.txt byte for byte, named History-1.PRN, and
    // an EasyCharts file is made beside it.
    run.state().stopDownload = false;
    run.finishHistoricalExports();
    EXPECT_EQ(bytes(exportFolder("prn") + "History-1.PRN"), bytes(path("ami1.txt")));
    EXPECT_TRUE(QFile::exists(exportFolder("ezy") + "EZYHistory-1.PRN"));
    EXPECT_EQ(host.status1,
              QStringList({"3:Exporting to PRN...", "3:", "3:Exporting to PRN...", "3:"}));
}

// Three symbols, XYZ on list 2 only. Index 0 picks list 1, so two symbols, two requests and
// progress "2/2".
TEST_F(HistoryRunTest, AListRunFetchesWritesAndRecordsEachSymbol) {
    prepareRun({{"IBM", 1}, {"MSFT", 1}, {"XYZ", 2}});
    data::editSettings([&](data::Settings& s) { s.usePrn = true; });
    host.index = 0;
    ASSERT_TRUE(run.runHistoricalDownload());
    EXPECT_EQ(run.state().downloadListNumber, 1);
    EXPECT_EQ(host.progress, "2/2");
    EXPECT_EQ(server.requestCount("/table.csv"), 2);
    // The server answers newest first, yet the ASCII file holds the days oldest first. IBM got the
    // first answer, volume 700.
    EXPECT_EQ(ascii("IBM.asc"), "20410311,1,2,1,1.5,600\r\n20410312,2,3,1,2.5,700\r\n");
    EXPECT_TRUE(QFile::exists(exportFolder("ascii") + "MSFT.asc"));
    EXPECT_FALSE(QFile::exists(exportFolder("ascii") + "XYZ.asc"));
    // A successful range ends on the last day received, 12 March, not on the window's end of 14
    // March; gelukt -1 and nietgelukt 0 mark it downloaded.
    EXPECT_EQ(historyRows(),
              QStringList({"IBM|2041-03-11|2041-03-12|-1|0", "MSFT|2041-03-11|2041-03-12|-1|0"}));
    // Finished: the one-file PRN copy holds the days the engine handed the bulk files.
    EXPECT_TRUE(
        bytes(exportFolder("prn") + "History-1.PRN").contains("\r\nIBM,20410311,1,2,1,1.5,600"));

    // Lists 1 and 2 by their ticks: each symbol once.
    server.clearRequests();
    // Lists 1 and 2 ticked with the one-list option off: IBM, MSFT and XYZ, so three requests and
    // "3/3".
    host.single = false;
    data::editSettings([&](data::Settings& s) {
        s.listDownloadFlags = {};
        s.listDownloadFlags[1] = s.listDownloadFlags[2] = true;
    });
    ASSERT_TRUE(run.runHistoricalDownload());
    EXPECT_EQ(host.progress, "3/3");
    EXPECT_EQ(server.requestCount("/table.csv"), 3);

    // No symbol: false, and the table of the last run stays.
    data::editSettings([&](data::Settings& s) {
        s.listDownloadFlags = {};
        s.listDownloadFlags[7] = true;
    });
    EXPECT_FALSE(run.runHistoricalDownload());
    EXPECT_TRUE(logText().contains("no symbols to download"));
    EXPECT_EQ(historyRows().size(), 3);
}

// ASML.AS is served by the own server. The first-date lookup answers "bad", so with all data it
// cannot find a first date.
TEST_F(HistoryRunTest, AMissingFirstDateIsRecordedAndOnlyTodayIsFetched) {
    prepareRun({{"ASML.AS", 1}, {"IBM", 1}});
    server.route("/x7715b/mindate.asp", TestHttpResponse::text("bad"));
    host.all = true;
    host.end = QDate(2041, 3, 15);
    ASSERT_TRUE(run.runHistoricalDownload());
    // The failed range from 1930 (the bookkeeping joins today's failed fetch to it).
    EXPECT_EQ(historyRows().value(0).toStdString(), "ASML.AS|1930-01-01|2041-03-15|0|-1");
    ASSERT_EQ(server.requestCount("/x7715b/ownhist.asp"), 1);
    for (const TestHttpRequest& r : server.requests())
        if (r.path == "/x7715b/ownhist.asp") {
            // a=2&b=15&c=2041 to d=2&e=15&f=2041 is 15 March 2041 to 15 March 2041 with the month
            // counted from zero, so only today is asked.
            EXPECT_TRUE(r.query.contains("a=2&b=15&c=2041&d=2&e=15&f=2041"))
                << r.query.toStdString();
        }
    // The last symbol's lookup failed too: the picker shows yesterday, its limit tomorrow.
    EXPECT_EQ(host.start, QDate(2041, 3, 14));
    EXPECT_EQ(host.startMax, QDate(2041, 3, 16));
}

// Each case names the point where stopDownload is set, with the expected history requests, whether
// IBM's ASCII file exists and IBM's row. MSFT is never reached and the PRN copy is never made,
// because a stopped run skips the final exports.
TEST_F(HistoryRunTest, EachStopTestEndsTheRunAtOnce) {
    struct Case {
        const char* where;
        int requests;
        bool ibmWritten;
        QString ibmRow;
    };
    const Case cases[] = {
        {"before", 0, false, ""},
        {"fetch", 1, false, "IBM|2041-03-11|2041-03-14|0|-1"},
        // Decoded and recorded as downloaded, but no writer got it.
        {"decoding", 1, false, "IBM|2041-03-11|2041-03-14|0|-1"},
        {"writers", 1, true, "IBM|2041-03-11|2041-03-12|-1|0"},
    };
    prepareRun({{"IBM", 1}, {"MSFT", 1}});
    data::editSettings([&](data::Settings& s) { s.usePrn = true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        server.clearRequests();
        QFile::remove(exportFolder("ascii") + "IBM.asc");
        // Only the "before" case starts already stopped, which gives no request and no row.
        run.state().stopDownload = std::string(c.where) == "before";
        // The handler captures c by reference; it is replaced in each iteration before the run, so
        // it never sees a finished case.
        server.routeHandler("/table.csv", [&](const TestHttpRequest&) {
            if (std::string(c.where) == "fetch") run.state().stopDownload = true;
            return answer();
        });
        bool writingAscii = false;
        // "decoding" stops the run when the decode status appears. "writers" stops it when the
        // panel goes blank right after the ASCII status, that is once the ASCII writer has
        // finished with IBM.
        host.onStatus = [&](const QString& text) {
            if (std::string(c.where) == "decoding" && text == "Decoding data....")
                run.state().stopDownload = true;
            if (std::string(c.where) != "writers") return;
            if (writingAscii && text.isEmpty())
                run.state().stopDownload = true;  // the writer is done
            // Remembers whether the status just shown was the ASCII one, for the empty text that
            // follows it.
            writingAscii = text.contains("ASCII");
        };
        EXPECT_TRUE(run.runHistoricalDownload());
        EXPECT_EQ(server.requestCount("/table.csv"), c.requests);
        EXPECT_EQ(QFile::exists(exportFolder("ascii") + "IBM.asc"), c.ibmWritten);
        EXPECT_FALSE(QFile::exists(exportFolder("ascii") + "MSFT.asc"));
        EXPECT_FALSE(QFile::exists(exportFolder("prn") + "History-1.PRN"));
        EXPECT_EQ(historyRows().join(';').toStdString(), c.ibmRow.toStdString());
    }
}

// The cases vary the request delay and a stop during IBM's ASCII write. Without the delay MSFT's
// request is expected to go out while IBM is being written.
TEST_F(HistoryRunTest, WithoutTheRequestDelayTheNextSymbolIsAskedWhileOneIsWritten) {
    struct Case {
        bool delay, stopWhileWriting;
        bool askedAhead;
        QStringList rows;
    };
    const QStringList both = {"IBM|2041-03-11|2041-03-12|-1|0", "MSFT|2041-03-11|2041-03-12|-1|0"};
    const Case cases[] = {
        {false, false, true, both},
        {true, false, false, both},
        // The request ahead is dropped: nothing is booked or written for it.
        {false, true, true, {"IBM|2041-03-11|2041-03-12|-1|0"}},
    };
    prepareRun({{"IBM", 1}, {"MSFT", 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delay << c.stopWhileWriting);
        data::editSettings([&](data::Settings& s) { s.useRequestDelay = c.delay; });
        run.state().stopDownload = false;
        // Clearing the last reply keeps a case from comparing its first answer with the previous
        // case's last one.
        run.state().lastHistoryReply.clear();
        server.clearRequests();
        QFile::remove(exportFolder("ascii") + "IBM.asc");
        QFile::remove(exportFolder("ascii") + "MSFT.asc");
        bool askedAhead = false;
        host.onStatus = [&](const QString& text) {
            // Acts only on IBM's ASCII status, while IBM.asc does not yet exist. It waits up to 20
            // seconds when a request ahead is expected and 300 ms when none should arrive.
            if (text != "Writing quotes to ASCII...." ||
                QFile::exists(exportFolder("ascii") + "IBM.asc"))
                return;
            // IBM's writer: give a request on its way the time to arrive.
            QDeadlineTimer limit(c.askedAhead ? 20000 : 300);
            while (server.requestCount("/table.csv") < 2 && !limit.hasExpired())
                platform::waitEvents(10);
            askedAhead = server.requestCount("/table.csv") == 2;
            // Stopping here drops the request ahead: MSFT is neither booked nor written, although
            // its request was counted.
            if (c.stopWhileWriting) run.state().stopDownload = true;
        };
        EXPECT_TRUE(run.runHistoricalDownload());
        host.onStatus = nullptr;
        EXPECT_EQ(askedAhead, c.askedAhead);
        EXPECT_EQ(server.requestCount("/table.csv"), 2);
        // Nothing is left for a later engine to take up.
        EXPECT_FALSE(host.transfer.startedAheadFor(
            quotes::historyUrls("MSFT", QDate(2041, 3, 11), QDate(2041, 3, 14)).requested));
        EXPECT_FALSE(host.transfer.stillExecuting());
        EXPECT_EQ(historyRows(), c.rows);
        EXPECT_EQ(QFile::exists(exportFolder("ascii") + "MSFT.asc"), !c.stopWhileWriting);
    }
}

// Retry mode fetches the ranges booked as failed. In the inserted rows, gelukt 0 gets nietgelukt
// -1 and gelukt -1 gets 0, so IBM and ORCL are failed and MSFT succeeded.
TEST_F(HistoryRunTest, ARetryFetchesEachFailedRangeAndAStopKeepsTheRest) {
    prepareRun({});
    run.state().retryMissingQuotes = true;
    // A start date different from the rows' dates, to show the retry leaves the picker alone.
    host.start = QDate(2041, 1, 4);
    for (const char* row : {"IBM|2041-03-11|2041-03-12|0", "ORCL|2041-03-11|2041-03-12|0",
                            "MSFT|2041-03-01|2041-03-05|-1"}) {
        const QStringList f = QString(row).split('|');
        ASSERT_TRUE(db.exec("INSERT INTO history (ticker, naam, startdatum, einddatum, gelukt, "
                            "nietgelukt) VALUES (?, ?, ?, ?, ?, ?)",
                            {f[0], f[0], f[1], f[2], f[3].toInt(), f[3] == "0" ? -1 : 0})
                        .ok());
    }
    // The first fetch stops the run: ORCL was never reached and stays listed as failed.
    server.routeHandler("/table.csv", [&](const TestHttpRequest&) {
        run.state().stopDownload = true;
        return answer();
    });
    EXPECT_TRUE(run.runHistoricalDownload());
    // One request: IBM's fetch set the stop, IBM stays failed and ORCL was never asked.
    EXPECT_EQ(server.requestCount("/table.csv"), 1);
    EXPECT_EQ(historyRows(),
              QStringList({"IBM|2041-03-11|2041-03-12|0|-1", "ORCL|2041-03-11|2041-03-12|0|-1"}));

    run.state().stopDownload = false;
    server.routeHandler("/table.csv", [this](const TestHttpRequest&) { return answer(); });
    EXPECT_TRUE(run.runHistoricalDownload());
    // Three requests in all, since the count was not cleared: one from the stopped run plus IBM
    // and ORCL now.
    EXPECT_EQ(server.requestCount("/table.csv"), 3);
    EXPECT_EQ(historyRows(),
              QStringList({"IBM|2041-03-11|2041-03-12|-1|0", "ORCL|2041-03-11|2041-03-12|-1|0"}));
    EXPECT_EQ(host.start, QDate(2041, 1, 4));
}

// Examine mode with all data: IBM's ASCII file ends on 12 March, so IBM is asked from 12 to 14
// March.
TEST_F(HistoryRunTest, ExamineModeStartsEachSymbolFromItsStoredLastDate) {
    prepareRun({{"IBM", 1}, {"MSFT", 1}});
    put(exportFolder("ascii") + "IBM.asc", "20410308,1,1,1,1,1\r\n20410312,1,1,1,1,1\r\n");
    host.examining = true;
    host.all = true;
    host.start = QDate(2041, 1, 4);
    host.end = QDate(2041, 3, 14);
    ASSERT_TRUE(run.runHistoricalDownload());
    QStringList queries;
    for (const TestHttpRequest& r : server.requests())
        if (r.path == "/table.csv") queries << r.query.section("&a=", 1).section("&y=", 0, 0);
    // IBM from its last stored day; MSFT has no file: all data, whose first-date lookup finds
    // nothing here, so today alone.
    EXPECT_EQ(queries,
              QStringList({"2&b=12&c=2041&d=2&e=14&f=2041", "2&b=15&c=2041&d=2&e=15&f=2041"}));
    EXPECT_TRUE(host.examining);

    // Without a format whose files tell a date the run ends at its first symbol.
    server.clearRequests();
    data::editSettings([&](data::Settings& s) { s.useAscii = false; });
    ASSERT_TRUE(run.runHistoricalDownload());
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(host.examining);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().shown()[0].text.startsWith("Examening the files is only possible with:"));
}

// The window's own controls carry a run: its list box, boxes, pickers and progress bar.
TEST_F(HistoryRunTest, TheWindowsControlsCarryTheRun) {
    // Both symbols are on list 2 and the list box picks index 1, so the run reads list 2 from the
    // window's own controls.
    prepareRun({{"IBM", 2}, {"EURUSD=X", 2}});
    history::History w;
    w.initWindow();
    w.oneListOption()->setChecked(true);
    w.listBox()->setCurrentIndex(1);
    w.endDate()->setDate(QDate(2041, 3, 14));
    w.startDate()->setDate(QDate(2041, 3, 11));
    w.allDataBox()->setChecked(false);
    HistoricalRun windowRun(w.runHost());
    ASSERT_TRUE(windowRun.runHistoricalDownload());
    EXPECT_EQ(windowRun.state().downloadListNumber, 2);
    EXPECT_EQ(w.progressBar()->maximum(), 2);
    EXPECT_EQ(w.progressBar()->value(), 2);
    EXPECT_EQ(ascii("IBM.asc"), "20410311,1,2,1,1.5,600\r\n20410312,2,3,1,2.5,700\r\n");

    // All data: the pair's fixed start lands in the window's picker.
    w.allDataBox()->setChecked(true);
    ASSERT_TRUE(windowRun.runHistoricalDownload());
    EXPECT_EQ(w.startDate()->date(), QDate(1995, 12, 1));
}

// Go on the window: its checks, one automatic retry of the failures and "datum".
TEST_F(HistoryRunTest, GoRetriesFailuresOnceAndStoresTheDateOfACompletedRun) {
    // "datum" is set to 1 January 1900, a value the window treats as no last download; see the
    // next test.
    prepareRun({{"IBM", 1}, {"MSFT", 1}});
    data::saveSetting("datum", "01/01/1900");
    history::History w;
    w.initWindow();
    w.listsOption()->setChecked(true);
    // No list ticked and an empty lists label: Go refuses with a message and makes no request.
    data::editSettings([&](data::Settings& s) { s.listDownloadFlags = {}; });
    w.listsLabel()->setText("");
    w.startRun();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "First select one or more lists");
    EXPECT_FALSE(w.busy());
    EXPECT_EQ(server.requestCount(), 0);

    // MSFT fails once and is fetched again at once; the run ends today and stores it.
    w.oneListOption()->setChecked(true);
    w.listBox()->setCurrentIndex(0);
    w.startDate()->setDate(QDate(2041, 3, 11));
    w.endDate()->setDate(QDate(2041, 3, 15));
    int msft = 0;
    // The post-increment fails only MSFT's first request, so msft counts every MSFT request and
    // ends at 2: the failure and the automatic retry.
    server.routeHandler("/table.csv", [&](const TestHttpRequest& r) {
        if (r.query.startsWith("s=msft") && msft++ == 0) return TestHttpResponse::text("", 404);
        return answer();
    });
    w.startRun();
    EXPECT_EQ(msft, 2);
    EXPECT_FALSE(history::hasFailedSymbols());
    EXPECT_TRUE(QFile::exists(exportFolder("ascii") + "MSFT.asc"));
    // The stored date is written month first, "03/15/2041" for today.
    EXPECT_EQ(data::getSetting("datum", ""), "03/15/2041");
    // Read back as the day it stands for, as Resume and the window read it.
    EXPECT_EQ(history::lastCurrentDownload(data::getSetting("datum", "")), QDate(2041, 3, 15));
    EXPECT_FALSE(w.busy());
    EXPECT_FALSE(w.retryRequested());

    // No symbol: the message, no retry of the earlier failures, no date.
    data::saveSetting("datum", "01/01/1900");
    ASSERT_TRUE(db.exec("INSERT INTO history (ticker, naam, startdatum, einddatum, gelukt, "
                        "nietgelukt) VALUES ('IBM', 'IBM', '2041-03-01', '2041-03-02', 0, -1)")
                    .ok());
    server.clearRequests();
    dialogs().clear();
    // Index 5 picks a list without symbols, which gives the "No symbols to download" message, no
    // request and an unchanged "datum".
    w.listBox()->setCurrentIndex(5);
    w.startRun();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "No symbols to download");
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(data::getSetting("datum", ""), "01/01/1900");
    EXPECT_FALSE(w.busy());
}

// Once Go has stored today as "datum" the window shows it as the last current download, so
// "Set as starting date" no longer offers the older date it read when it opened.
TEST_F(HistoryRunTest, TheDateAGoStoredIsShownWhenItEnds) {
    // The US default locale makes the short date label "3/15/41". The scope guard restores the C
    // locale even when an assertion leaves the test early.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    prepareRun({{"IBM", 1}});
    // One pass with an earlier stored date and one with the 1900 value, which hides the
    // last-download frame when the window opens.
    for (const char* before : {"03/11/2041", "01/01/1900"}) {
        SCOPED_TRACE(before);
        data::saveSetting("datum", before);
        history::History w;
        w.initWindow();
        EXPECT_EQ(w.lastDownloadFrame()->isHidden(), QString(before) == "01/01/1900");
        w.oneListOption()->setChecked(true);
        w.listBox()->setCurrentIndex(0);
        w.startDate()->setDate(QDate(2039, 3, 11));
        w.endDate()->setDate(QDate(2041, 3, 15));
        w.startRun();
        // ASSERT stops the pass if Go did not store today, since the later checks read that date.
        ASSERT_EQ(data::getSetting("datum", ""), "03/15/2041");
        EXPECT_EQ(w.lastCurrentDownload(), QDate(2041, 3, 15));
        EXPECT_EQ(w.lastDownloadLabel()->text(), "3/15/41");
        EXPECT_FALSE(w.lastDownloadFrame()->isHidden());
        w.setStartButton()->click();
        EXPECT_EQ(w.startDate()->date(), QDate(2039, 3, 11));
    }
}

// Stop during the run: no automatic retry, no "datum", and what reached no file stays listed.
TEST_F(HistoryRunTest, AStoppedGoNeitherRetriesNorStoresTheDate) {
    prepareRun({{"IBM", 1}, {"MSFT", 1}});
    data::saveSetting("datum", "01/01/1900");
    history::History w;
    w.initWindow();
    w.oneListOption()->setChecked(true);
    w.listBox()->setCurrentIndex(0);
    w.startDate()->setDate(QDate(2041, 3, 11));
    w.endDate()->setDate(QDate(2041, 3, 15));
    server.routeHandler("/table.csv", [&](const TestHttpRequest&) {
        w.stopButton()->click();
        return answer();
    });
    w.startRun();
    EXPECT_EQ(server.requestCount("/table.csv"), 1);
    EXPECT_EQ(historyRows(), QStringList({"IBM|2041-03-11|2041-03-15|0|-1"}));
    EXPECT_FALSE(QFile::exists(exportFolder("ascii") + "IBM.asc"));
    EXPECT_EQ(data::getSetting("datum", ""), "01/01/1900");
    EXPECT_FALSE(w.busy());
    // A stopped Go leaves the window unlocked with Go enabled again.
    EXPECT_TRUE(w.goButton()->isEnabled());
}

// Answers each historical report that Go shows, from the event loop; a report that nobody
// answers would keep Go waiting.
class ReportAnswerer {
  public:
    // Returns whether to request the missing quotes; gets the not-downloaded list's symbols.
    explicit ReportAnswerer(std::function<bool(const QStringList&)> answer)
        : answer_(std::move(answer)) {
        // Every 5 ms the timer looks for a modal report. Modal dialogs run their own event loop,
        // so the timer fires while Go waits on a report.
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Any other modal widget, or none, is ignored on this tick.
            auto* r = qobject_cast<history::historyreportform*>(QApplication::activeModalWidget());
            if (r == nullptr) return;
            QStringList missing;
            // Column 0 of the not-downloaded list holds the symbols handed to the answer function.
            for (int i = 0; i < r->notDownloadedList()->topLevelItemCount(); ++i)
                missing << r->notDownloadedList()->topLevelItem(i)->text(0);
            ++shown;
            // True clicks the request button, which runs the missing symbols; false rejects the
            // report.
            if (answer_(missing))
                r->requestButton()->click();
            else
                r->reject();
        });
        timer_.start();
    }
    // Counts the reports answered, whatever the answer.
    int shown = 0;

  private:
    std::function<bool(const QStringList&)> answer_;
    // The timer belongs to the answerer, so polling stops when the answerer goes out of scope.
    QTimer timer_;
};

// Failures left after the automatic retry are reported; a request from the report runs in the
// same Go, with its own automatic retry, and its report follows.
TEST_F(HistoryRunTest, TheRetrysReportOffersWhatIsMissingAndARequestRunsItInTheSameGo) {
    prepareRun({{"IBM", 1}, {"MSFT", 1}});
    data::saveSetting("datum", "01/01/1900");
    auto w = goWindow(true);
    int msft = 0;
    // MSFT fails at every request until the route is replaced.
    failAtServer("MSFT", &msft);
    std::vector<QStringList> reports;
    // The first report asks for the missing quotes and the second declines, so Go runs once more
    // and then ends.
    ReportAnswerer answerer([&](const QStringList& missing) {
        reports.push_back(missing);
        EXPECT_TRUE(w->goButton()->isEnabled());  // the report comes after the unlock
        return reports.size() == 1;
    });
    w->startRun();
    // The run, its retry, the requested run and its retry.
    EXPECT_EQ(msft, 4);
    EXPECT_EQ(reports, std::vector<QStringList>({{"MSFT"}, {"MSFT"}}));
    EXPECT_FALSE(w->retryRequested());
    EXPECT_FALSE(w->busy());
    // The plain run went through: "datum" is today's.
    EXPECT_EQ(data::getSetting("datum", ""), "03/15/2041");

    // A request from View Report that leaves no failure shows no report again.
    reports.clear();
    // With the normal route back, the report opened from View Report asks again, this time with
    // one report so far, and the run succeeds with no report after it: three reports in all.
    server.routeHandler("/table.csv", [this](const TestHttpRequest&) { return answer(); });
    w->reportButton()->click();
    EXPECT_EQ(reports, std::vector<QStringList>({{"MSFT"}}));
    EXPECT_EQ(answerer.shown, 3);
    EXPECT_TRUE(QFile::exists(exportFolder("ascii") + "MSFT.asc"));
    EXPECT_FALSE(history::hasFailedSymbols());
}

// The ASCII files cannot be written (folders hold their names, so root fails too): one question for
// the format, not a message per symbol; No goes on without ASCII, every symbol is listed as not
// downloaded with the reason, and "datum" is not stored. Yes stops the run at that symbol.
TEST_F(HistoryRunTest, AnUnwritableFolderIsAskedOnceAndItsSymbolsAreReportedNotWritten) {
    const struct {
        platform::Answer answer;
        int fetched;
        int reports;
    } cases[] = {{platform::Answer::No, 2, 1}, {platform::Answer::Yes, 1, 0}};
    prepareRun({{"IBM", 1}, {"MSFT", 1}});
    // Folders named IBM.asc and MSFT.asc stand where the ASCII files would go, so writing them
    // fails.
    for (const char* symbol : {"IBM", "MSFT"})
        ASSERT_TRUE(QDir().mkpath(exportFolder("ascii") + symbol + ".asc"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer == platform::Answer::No ? "go on" : "stop");
        data::saveSetting("datum", "01/01/1900");
        ASSERT_TRUE(db.exec("DELETE FROM history").ok());
        dialogs().clear();
        server.clearRequests();
        dialogs().answer(c.answer);
        auto w = goWindow(true);
        std::vector<QStringList> reports;
        QStringList reasons;
        ReportAnswerer answerer([&](const QStringList& missing) {
            reports.push_back(missing);
            // Column 3 of the not-downloaded list holds each symbol's reason; the report is then
            // declined.
            auto* r = qobject_cast<history::historyreportform*>(QApplication::activeModalWidget());
            for (int i = 0; i < r->notDownloadedList()->topLevelItemCount(); ++i)
                reasons << r->notDownloadedList()->topLevelItem(i)->text(3);
            return false;
        });
        w->startRun();
        QStringList questions;
        for (const auto& m : dialogs().shown()) questions << m.text;
        ASSERT_EQ(questions.size(), 1) << questions.join("\n").toStdString();
        EXPECT_TRUE(questions[0].startsWith("The ASCII files could not be written.\r\nThe file "));
        // The question names the file that failed, IBM's, since it is the first symbol.
        EXPECT_TRUE(questions[0].contains("/ascii/IBM.asc could not be written: "));
        EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::YesNo);
        EXPECT_EQ(server.requestCount("/table.csv") > 0, true);
        EXPECT_EQ(data::getSetting("datum", ""), "01/01/1900");
        EXPECT_FALSE(w->busy());
        EXPECT_EQ(answerer.shown, c.reports);
        if (c.answer == platform::Answer::No) {
            // The automatic retry fetched both again; neither reached its file.
            EXPECT_EQ(reports, std::vector<QStringList>({{"IBM", "MSFT"}}));
            ASSERT_EQ(reasons.size(), 2);
            EXPECT_TRUE(reasons[0].contains("could not be written")) << reasons[0].toStdString();
            // The first reason carries the file error; the second symbol, written after ASCII was
            // left out, gets the fixed text.
            EXPECT_EQ(reasons[1], "ASCII left out: its files could not be written");
        }
        // Every booked range, whether or not it was fetched again, ends as failed (gelukt 0,
        // nietgelukt -1).
        for (const QString& row : historyRows())
            EXPECT_TRUE(row.endsWith("|0|-1")) << row.toStdString();
        EXPECT_EQ(historyRows().size(), c.fetched);
    }
}

// Excel on: the workbook holds every symbol's rows when Go returns (Go waited for the writer).
TEST_F(HistoryRunTest, GoWithExcelOnReturnsWithTheWholeWorkbookWritten) {
    // With Excel on, Go must wait for the background writer before returning, so the workbook
    // holds all four rows.
    prepareRun({{"IBM", 1}, {"MSFT", 1}});
    data::editSettings([&](data::Settings& s) { s.useExcel = true; });
    ASSERT_TRUE(xport::installExcelTemplate().ok());
    auto w = goWindow(true);
    w->startRun();
    EXPECT_FALSE(w->ewriter1()->Busy());
    platform::Workbook wb;
    ASSERT_TRUE(platform::Workbook::load(exportFolder("excel") + "history-1.xls", &wb).ok());
    const int sheet = wb.sheetIndex("Blad1");
    QStringList rows;
    // Only symbol, name and date are compared; rows follow the symbol order and then the days.
    for (int r = 0; r < wb.rowCount(sheet); ++r) rows << wb.rowTexts(sheet, r).mid(0, 3).join('|');
    EXPECT_EQ(rows, QStringList({"IBM|IBM Corp|20410311", "IBM|IBM Corp|20410312",
                                 "MSFT|MSFT Corp|20410311", "MSFT|MSFT Corp|20410312"}));
    EXPECT_TRUE(QFile::exists(exportFolder("ascii") + "MSFT.asc"));
    EXPECT_FALSE(w->busy());
}

// The run's Vision 2000 or Vikingen file could not be made: Go ends there as after an Abort,
// unlocked, before any symbol, with no retry pending.
TEST_F(HistoryRunTest, GoWithoutItsVisionOrVikingenFileEndsBeforeTheRun) {
    prepareRun({{"IBM", 1}});
    auto w = goWindow(true);
    // Each case names the file that cannot be made and the start of the first message. The
    // Vikingen case expects an empty start, which any text matches.
    struct Case {
        const char* what;
        bool vision;
        QString message;  // the first message's start
    };
    const Case cases[] = {
        {"no Vision 2000 folder", true, "No export folder is set for the file history"},
        {"Abort on the Vikingen file", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs().clear();
        server.clearRequests();
        data::editSettings([&](data::Settings& s) {
            s.useVision = c.vision;
            s.useVikingen = !c.vision;
        });
        // Vision is switched on without a folder; otherwise Vikingen's first free file name is
        // taken by a folder and the queued answer is Abort.
        if (c.vision) {
            data::editSettings([&](data::Settings& s) { s.folderVision.clear(); });
        } else {
            // The first free name is a folder: the file cannot be written, the user aborts.
            ASSERT_TRUE(QDir().mkpath(exportFolder("vikingen") + "H-1.txt"));
            dialogs().answer(platform::Answer::Abort);
        }
        // A retry the report asked for: the aborted Go leaves none pending.
        ReportAnswerer answerer([](const QStringList&) { return true; });
        w->reportButton()->click();
        EXPECT_EQ(server.requestCount(), 0);
        ASSERT_EQ(dialogs().shown().size(), 1u);
        EXPECT_TRUE(dialogs().shown()[0].text.startsWith(c.message))
            << dialogs().shown()[0].text.toStdString();
        // No queued answer is left, so the Abort was used by the one message.
        EXPECT_EQ(dialogs().pendingAnswers(), 0u);
        EXPECT_FALSE(w->busy());
        EXPECT_TRUE(w->goButton()->isEnabled());
        EXPECT_TRUE(w->stopButton()->isHidden());
        EXPECT_FALSE(w->retryRequested());
    }
}

// After MetaStock history Go hands over once, at its end, also after an automatic retry and
// without a report; the window stays locked until the current quotes are in, then closes.
TEST_F(HistoryRunTest, AfterMetaStockHistoryGoHandsOverOnceAndThenCloses) {
    // Both symbols already hold 10 March in MetaStock, so adding history rows calls for the
    // current quotes afterwards.
    prepareRun({{"IBM", 1}, {"MSFT", 1}});
    // Rows added to stored securities call for the current quotes.
    addSecurity(root, "IBM", "IBM Corp", {20410310});
    addSecurity(root, "MSFT", "MSFT Corp", {20410310});
    data::editSettings([&](data::Settings& s) {
        s.useMetastock = true;
        s.listDownloadFlags = {};
        s.listDownloadFlags[1] = true;
    });
    // The window uses the ticked lists (list 1), which is why the hand-over reports oneList as
    // false.
    auto w = goWindow(false);
    w->show();
    int msft = 0;
    failAtServer("MSFT", &msft);
    bool request = false;
    ReportAnswerer answerer([&](const QStringList&) { return request; });
    std::vector<bool> handOvers;
    bool closedDuring = true;
    // During the hand-over the window is locked: Go, report and stop are unavailable, a nested
    // startRun makes no request and closing is refused.
    w->setCurrentQuoteRun([&](bool oneList) {
        handOvers.push_back(oneList);
        EXPECT_TRUE(w->handingOver());
        EXPECT_FALSE(w->goButton()->isEnabled());
        EXPECT_FALSE(w->reportButton()->isEnabled());
        EXPECT_TRUE(w->stopButton()->isHidden());
        const int requests = server.requestCount();
        w->startRun();
        EXPECT_EQ(server.requestCount(), requests);
        closedDuring = w->close();
        EXPECT_TRUE(w->isVisible());
    });
    w->startRun();
    // MSFT failed in the run and in its automatic retry. The hand-over still happened once, and no
    // report was shown.
    EXPECT_EQ(msft, 2);
    EXPECT_EQ(answerer.shown, 0);
    EXPECT_EQ(handOvers, std::vector<bool>({false}));
    EXPECT_FALSE(closedDuring);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->handingOver());
    QStringList texts;
    for (const auto& m : dialogs().shown()) texts << m.text;
    EXPECT_EQ(texts, QStringList({"The current quotes must be downloaded now to set the dates "
                                  "correct",
                                  "Please first stop downloading"}));
    ASSERT_FALSE(dialogs().shown().empty());
    EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::Information);
    // MetaStock holds the stored day and the two fetched days; the callback fetches no current
    // quote.
    EXPECT_EQ(datesOf(root, "IBM"), std::vector<qint32>({20410310, 20410311, 20410312}));

    // A run requested from the report that leaves no failure hands nothing over.
    handOvers.clear();
    // With MSFT answered again, the run requested from the report leaves no failure, so nothing is
    // handed over, msft stays 2 and this window stays open.
    server.routeHandler("/table.csv", [this](const TestHttpRequest&) { return answer(); });
    auto again = goWindow(true);
    again->show();
    again->setCurrentQuoteRun([&](bool oneList) { handOvers.push_back(oneList); });
    request = true;
    again->reportButton()->click();
    EXPECT_EQ(answerer.shown, 1);
    EXPECT_TRUE(again->downloadCurrent);
    EXPECT_EQ(msft, 2);
    EXPECT_TRUE(handOvers.empty());
    EXPECT_TRUE(again->isVisible());
}

// The hand-over through the real windows: the current downloader opens in current-quotes mode on
// the history window's choice of lists, its run is forced and goes to its end against the local
// server, and the history window closes after it.
TEST_F(HistoryRunTest, TheHandOverRunsTheCurrentDownloaderAndClosesTheHistoryWindow) {
    prepareRun({{"IBM", 1}});
    addSecurity(root, "IBM", "IBM Corp", {20410310});
    data::editSettings([&](data::Settings& s) {
        s.useMetastock = true;
        s.multipleLists = true;  // the downloader's own choice differs from the history window's
        s.listDownloadFlags = {};
        s.listDownloadFlags[1] = true;
    });
    // The hosts the current downloader uses are redirected to the local server as well.
    for (data::Host h : {data::Host::QuotesHK, data::Host::QuotesIT, data::Host::QuotePages})
        data::saveSetting(QString::fromLatin1(data::hostSetting(h).key), server.hostPort());
    shell::Hoofdform main;
    download::installWindows(main);
    history::installWindows(main);
    main.show();
    main.runCommand(shell::Command::HistoricalQuotes);
    ASSERT_EQ(main.childWindows(shell::Window::HistoryDownloader).size(), 1u);
    QMdiSubWindow* historySub = main.childWindows(shell::Window::HistoryDownloader).front();
    auto* w = qobject_cast<history::History*>(historySub->widget());
    ASSERT_NE(w, nullptr);
    w->oneListOption()->setChecked(true);
    w->listBox()->setCurrentIndex(0);
    w->startDate()->setDate(QDate(2041, 3, 11));
    w->endDate()->setDate(QDate(2041, 3, 15));

    QPointer<download::Autodownload> current;
    bool forced = false, singleList = false, historyClosed = true;
    QStringList asked;
    // The handler runs inside the current downloader's request. It records that window, its forced
    // flag and whether its one-list option is chosen, and tries to close the history window, which
    // must refuse.
    server.routeHandler("/d/quotes.csv", [&](const TestHttpRequest& r) {
        const auto open = main.childWindows(shell::Window::CurrentDownloader);
        if (!open.empty()) current = qobject_cast<download::Autodownload*>(open.front()->widget());
        if (current) {
            forced = current->forced;
            singleList = namedControl<QRadioButton>(*current, "Option3")->isChecked();
        }
        grabWindow(&main, "history-handover-current-run");
        historyClosed = historySub->close();
        // The first query parameter lists the symbols joined by '+', so "s=IBM" gives {"IBM"}
        // after mid(2) drops "s=".
        const QStringList symbols =
            r.query.section('&', 0, 0).mid(2).split('+', Qt::SkipEmptyParts);
        asked << symbols;
        QByteArray body;
        // One quote line per symbol dated 14 March, which MetaStock receives after the history.
        for (const QString& s : symbols)
            body += "\"" + s.toLatin1() +
                    "\",\"3/14/2041\",\"4:00pm\",10.5,11,10,10.75,12000,\"NYSE\",\"" +
                    s.toLatin1() + " Corp\"\r\n";
        return TestHttpResponse::text(body);
    });
    w->goButton()->click();
    // Yielding once more lets the closing of the history window that follows the current run take
    // place.
    platform::yieldEvents();

    ASSERT_FALSE(current.isNull());
    EXPECT_EQ(asked, QStringList({"IBM"}));
    EXPECT_TRUE(current->Option5Value);
    EXPECT_FALSE(current->Option6Value);
    EXPECT_TRUE(forced);
    EXPECT_TRUE(singleList);
    EXPECT_FALSE(historyClosed);
    EXPECT_FALSE(current->busy());
    EXPECT_FALSE(current->forced);
    // MetaStock got the history and then the current quote.
    EXPECT_EQ(datesOf(root, "IBM"), std::vector<qint32>({20410310, 20410311, 20410312, 20410314}));
    EXPECT_TRUE(main.childWindows(shell::Window::HistoryDownloader).empty());
    EXPECT_EQ(main.childWindows(shell::Window::CurrentDownloader).size(), 1u);
    ASSERT_FALSE(dialogs().shown().empty());
    EXPECT_EQ(dialogs().shown()[0].text,
              "The current quotes must be downloaded now to set the dates correct");
    grabWindow(&main, "history-handover-done");
}

}  // namespace
