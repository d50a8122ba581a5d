// The current-quote run driven without its window: a host that records what the run shows, and
// the local quote servers of the download fixture.

#include "download/quoterun.h"
#include "downloadfixture.h"

namespace {

using download::QuoteRun;
using Outcome = download::QuoteRun::Outcome;
using Symbols = std::vector<QString>;

class RecordingHost : public download::QuoteRunHost {
  public:
    QString panel(int n) const override { return panels[n]; }
    void setPanel(int n, const QString& text) override { panels[n] = text; }
    void setProgressMaximum(int maximum) override { progressMaximums.push_back(maximum); }
    void setProgress(int value) override { progress = value; }
    download::ListChoice listChoice() const override {
        ++choicesAsked;
        return choice;
    }
    void lockControls() override { ++locks; }
    void setBusyPointer(bool busy) override { busyPointer.push_back(busy); }
    void rebuildMetaStock(data::RunState&) override { ++rebuilds; }
    void batchStarted(int pass, int, const QStringList& symbols) override {
        passes.push_back(pass);
        if (onBatch) onBatch(pass, symbols);
    }

    download::ListChoice choice;
    QString panels[4];
    std::vector<int> progressMaximums, passes;
    std::vector<bool> busyPointer;
    int progress = -1, locks = 0, rebuilds = 0;
    mutable int choicesAsked = 0;
    std::function<void(int pass, const QStringList&)> onBatch;
};

class QuoteRunTest : public DownloadTest {
  protected:
    QString datum() const { return data::getSetting(QStringLiteral("datum"), QString()); }
    RecordingHost host;
};

// The whole run through the host alone: each pass asks the host for its lists, the batches go
// out pass by pass, the files are written and the run leaves the host's panels and pointer as
// it found them.
TEST_F(QuoteRunTest, ARunReportsThroughItsHostAndReadsTheListsTheHostChose) {
    addSymbol("AAA", {1});
    addSymbol("BBB", {2});
    addSymbol("CCC.AS", {2});
    addSymbol("DDD", {2});
    reply("DDD", {{2, Reply::Missing}});
    host.choice.singleList = true;
    host.choice.currentList = 2;

    QuoteRun run(host);
    EXPECT_EQ(run.go(/*schedulerMode=*/false), Outcome::Ended);

    EXPECT_EQ(requested(1), Symbols{"CCC.AS"});
    EXPECT_EQ(requested(2), (Symbols{"BBB", "DDD"}));
    EXPECT_EQ(requested(3), Symbols{"DDD"});
    EXPECT_EQ(host.passes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(host.choicesAsked, 4);  // pass 4 reads an empty queue
    EXPECT_EQ(host.locks, 1);
    EXPECT_EQ(host.busyPointer, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.progressMaximums, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(host.rebuilds, 0);  // MetaStock is off
    EXPECT_TRUE(host.panels[1].isEmpty() && host.panels[2].isEmpty());
    EXPECT_FALSE(run.running());
    EXPECT_EQ(run.loaderCount(), 1);
    EXPECT_EQ(readFile(path("ami1.txt")),
              "<TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n"
              "CCC.AS,20410314,10.5,11,10,10.75,12000\r\n"
              "BBB,20410314,10.5,11,10,10.75,12000\r\n"
              "DDD,20410314,10.5,11,10,10.75,12000\r\n");
    EXPECT_TRUE(prnCopyMade());
    EXPECT_EQ(datum(), "03/15/2041");
    EXPECT_TRUE(dialogs().shown().empty());
}

// The ASCII files cannot be written (folders hold their names, so root fails too): the run asks
// once for the format, not once per symbol. No goes on without ASCII: every symbol is "not
// downloaded", the other formats still get them, and "datum" is not stored. Yes stops the run.
TEST_F(QuoteRunTest, AnUnwritableFolderIsAskedOnceAndItsSymbolsAreNotDownloaded) {
    for (const platform::Answer answer : {platform::Answer::No, platform::Answer::Yes}) {
        SCOPED_TRACE(answer == platform::Answer::No ? "go on" : "stop");
        freshCase();
        for (const char* symbol : {"AAA", "BBB", "CCC"}) addSymbol(symbol, {1});
        const QString ascii = path("ascii") + "/";
        for (const char* symbol : {"AAA", "BBB", "CCC"})
            ASSERT_TRUE(QDir().mkpath(ascii + symbol + ".asc"));
        data::editSettings([&](data::Settings& s) {
            s.useAscii = true;
            s.folderAscii = ascii;
        });
        data::saveSetting("datum", "01/01/1900");
        dialogs().clear();
        dialogs().answer(answer);
        host.choice.singleList = true;
        host.choice.currentList = 1;

        QuoteRun run(host);
        EXPECT_EQ(run.go(/*schedulerMode=*/false), Outcome::Ended);
        ASSERT_EQ(dialogs().shown().size(), 1u);
        const QString question = dialogs().shown()[0].text;
        EXPECT_TRUE(
            question.startsWith("The ASCII files could not be written.\r\nThe file " + ascii))
            << question.toStdString();
        EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::YesNo);
        EXPECT_EQ(table("nietgelukt"), (std::set<QString>{"AAA", "BBB", "CCC"}));
        EXPECT_NE(datum(), "03/15/2041");
        if (answer == platform::Answer::No) {
            EXPECT_EQ(readFile(path("ami1.txt")).count("20410314"), 3);
        }
    }
}

// In scheduler mode the run reads the scheduled list, whatever the host's other choices, and
// leaves the report of the earlier scheduled runs to the scheduler.
TEST_F(QuoteRunTest, ASchedulerRunReadsTheScheduledListAndKeepsTheEarlierReport) {
    addSymbol("AAA", {1});
    addSymbol("BBB", {3});
    {
        platform::Database db;
        ASSERT_TRUE(data::openProgramDatabase(db).ok());
        ASSERT_TRUE(db.exec("INSERT INTO nietgelukt (ticker) VALUES ('EARLIER')").ok());
    }
    host.choice.currentList = 1;
    host.choice.scheduledList = 3;
    QuoteRun run(host);
    EXPECT_EQ(run.go(/*schedulerMode=*/true), Outcome::Ended);
    EXPECT_EQ(requested(2), Symbols{"BBB"});
    EXPECT_EQ(table("nietgelukt"), std::set<QString>{"EARLIER"});
}

// Stop in the middle of pass 2: no later pass, no copies, no resume date; the run ends and a
// next Go! runs again from the start. A Go! while the run is under way is refused.
TEST_F(QuoteRunTest, StopEndsTheRunAndGoMeanwhileIsRefused) {
    addSymbol("AAA", {1});
    addSymbol("BBB", {1});
    reply("AAA", {{2, Reply::Missing}});
    QuoteRun run(host);
    std::vector<Outcome> nested;
    host.onBatch = [&](int pass, const QStringList&) {
        nested.push_back(run.go(false));
        if (pass == 2) run.stop();
    };
    EXPECT_EQ(run.go(false), Outcome::Ended);
    EXPECT_EQ(nested, std::vector<Outcome>{Outcome::Refused});
    EXPECT_TRUE(requested(3).empty());
    EXPECT_FALSE(prnCopyMade());
    EXPECT_EQ(datum(), "");
    EXPECT_FALSE(run.running());
    EXPECT_TRUE(run.runState().stopDownload);
    EXPECT_TRUE(host.panels[1].isEmpty() && host.panels[2].isEmpty());

    // The next Go starts from a fresh state: the stop of the last run does not reach it.
    host.onBatch = nullptr;
    EXPECT_EQ(run.go(false), Outcome::Ended);
    EXPECT_FALSE(run.runState().stopDownload);
    EXPECT_EQ(requested(3), Symbols{"AAA"});
    EXPECT_EQ(datum(), "03/15/2041");
}

// Go on a list without symbols says so; a scheduled run has no one to tell.
TEST_F(QuoteRunTest, AnEmptyListIsReportedInCurrentModeOnly) {
    addSymbol("AAA", {1});
    host.choice.singleList = true;
    host.choice.currentList = 2;
    host.choice.scheduledList = 2;
    for (const bool scheduler : {false, true}) {
        dialogs().clear();
        QuoteRun run(host);
        EXPECT_EQ(run.go(scheduler), Outcome::Ended);
        EXPECT_TRUE(requested(2).empty());
        std::vector<QString> shown;
        for (const auto& d : dialogs().shown()) shown.push_back(d.text);
        EXPECT_EQ(shown, scheduler ? std::vector<QString>{}
                                   : std::vector<QString>{"No symbols to download"})
            << "scheduler " << scheduler;
        EXPECT_EQ(datum(), "");
    }
}

// Without any export format nothing runs: the host is never locked and the pool never asked.
TEST_F(QuoteRunTest, ARunWithoutAnExportFormatIsRefused) {
    addSymbol("AAA", {1});
    data::editSettings([&](data::Settings& s) { s.usePrn = false; });
    dialogs().answer(platform::Answer::Ok);
    QuoteRun run(host);
    EXPECT_EQ(run.go(false), Outcome::Refused);
    EXPECT_EQ(host.locks, 0);
    EXPECT_EQ(host.choicesAsked, 0);
    EXPECT_TRUE(requested(2).empty());
    EXPECT_TRUE(run.runState().stopDownload);
}

}  // namespace
