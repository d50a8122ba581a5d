/*
 * Tests for clsData's bookkeeping tables on the upgraded test database. They cover which of
 * vervallen, tbAgain, tbAgain2 and verworpen leegvervallen and leegAgain empty, and how
 * voegvervallentoe and voegverWorpentoe record each symbol only once per table, ignoring case.
 * They also check that blank and over-long symbols are skipped, that failed symbols land in
 * nietgelukt, and two runs driven through the same calls a downloader makes. BookkeepingTest adds
 * helpers to fill the four run tables and to read one table's symbols in insertion order. Failures
 * are forced with refuse triggers, and the fixture's dialog stub answers the resulting prompts.
 */
#include "clsdata_fixture.h"

using data::clsData;

namespace {

class BookkeepingTest : public ClsDataTest {
  protected:
    // Fills the four tables that leegvervallen empties with the same symbols.
    void fillRunTables(const Rows& symbols) {
        // Each of the four tables receives the whole list, so they all start identical.
        for (const char* table : {"vervallen", "tbAgain", "tbAgain2", "verworpen"})
            for (const std::string& s : symbols)
                exec(QStringLiteral("INSERT INTO %1 (codeyahoo) VALUES (?)").arg(table),
                     {QString::fromStdString(s)});
    }
    Rows symbolsOf(const char* table) {
        // Ordering by rowid gives insertion order, so the comparisons also check the order of the
        // rows.
        return rows(QStringLiteral("SELECT codeyahoo FROM %1 ORDER BY rowid").arg(table));
    }
};

TEST_F(BookkeepingTest, LeegvervallenEmptiesByPassAndKeepsTheFourExchanges) {
    const Rows symbols{"ABC.AS", "XYZ.PA", "DEF.ST", "GHI", "lis.ls", "bru.Br"};
    // The kept symbols are those ending in .AS, .PA, .ls and .Br, matched regardless of case. The
    // .ST symbol and the one without a suffix are removed.
    const Rows kept{"ABC.AS", "XYZ.PA", "lis.ls", "bru.Br"};
    struct Case {
        bool again, noOwn;
        Rows vervallen, queues;  // what stays in vervallen and in the other three
    };
    // From these rows, noOwn true keeps the kept symbols in vervallen, and noOwn false empties it.
    // With again true, the other three tables are left alone. With again false, they get the same
    // treatment as vervallen.
    const Case cases[] = {
        {true, true, kept, symbols},  // before the second and third pass
        {false, false, {}, {}},       // Go
        {false, true, kept, kept},    // the scheduler and the report's remove
        {true, false, {}, symbols},
    };
    for (const Case& c : cases) {
        // Every case starts from empty tables, so rows left over from the previous case cannot
        // mask a result.
        exec("DELETE FROM vervallen");
        exec("DELETE FROM tbAgain");
        exec("DELETE FROM tbAgain2");
        exec("DELETE FROM verworpen");
        fillRunTables(symbols);
        clsData d;
        EXPECT_TRUE(d.leegvervallen(c.again, c.noOwn));
        // Streaming the two flags shows which case failed.
        EXPECT_EQ(symbolsOf("vervallen"), c.vervallen) << c.again << c.noOwn;
        for (const char* table : {"tbAgain", "tbAgain2", "verworpen"})
            EXPECT_EQ(symbolsOf(table), c.queues) << table << c.again << c.noOwn;
    }
}

// A scheduled run starts with empty retry queues; the report's tables keep adding up.
TEST_F(BookkeepingTest, LeegAgainEmptiesOnlyTheRetryQueuesAndAllOfThem) {
    // leegAgain clears only tbAgain and tbAgain2, and leaves vervallen and verworpen intact.
    fillRunTables({"ABC.AS", "GHI"});
    clsData d;
    EXPECT_TRUE(d.leegAgain());
    EXPECT_EQ(symbolsOf("tbAgain"), Rows{});
    EXPECT_EQ(symbolsOf("tbAgain2"), Rows{});
    EXPECT_EQ(symbolsOf("vervallen"), (Rows{"ABC.AS", "GHI"}));
    EXPECT_EQ(symbolsOf("verworpen"), (Rows{"ABC.AS", "GHI"}));
}

TEST_F(BookkeepingTest, LeegvervallenFailureAsksAndAbortLeavesTheRest) {
    fillRunTables({"A"});
    // The trigger makes the delete on tbAgain2 fail.
    refuse("tbAgain2", "DELETE");
    dialogs().answer(platform::Answer::Abort);
    clsData d;
    // On Abort, the call returns false after a single prompt. tbAgain, deleted before tbAgain2, is
    // already empty, while verworpen and vervallen are never reached.
    EXPECT_FALSE(d.leegvervallen(false, false));
    EXPECT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(symbolsOf("tbAgain"), Rows{});
    EXPECT_EQ(symbolsOf("verworpen"), Rows{"A"});
    EXPECT_EQ(symbolsOf("vervallen"), Rows{"A"});

    dialogs().answer(platform::Answer::Ignore);
    // On Ignore, tbAgain2 keeps its row, the tables after it are still emptied, and the call
    // returns true.
    EXPECT_TRUE(d.leegvervallen(false, false));
    EXPECT_EQ(symbolsOf("tbAgain2"), Rows{"A"});
    EXPECT_EQ(symbolsOf("verworpen"), Rows{});
    EXPECT_EQ(symbolsOf("vervallen"), Rows{});
}

TEST_F(BookkeepingTest, VoegvervallentoeRecordsASymbolOncePerTable) {
    clsData d;
    EXPECT_TRUE(d.voegvervallentoe("ABC.AS", "First", false));
    // A second spelling adds no row. It respells the existing vervallen row and updates the name
    // in tbAgain, and with the flag false tbAgain2 is not touched.
    EXPECT_TRUE(d.voegvervallentoe("abc.as", "Second", false));
    EXPECT_EQ(rows("SELECT codeyahoo FROM vervallen"), Rows{"abc.as"});
    EXPECT_EQ(rows("SELECT codeyahoo, naamyahoo FROM tbAgain"), Rows{"abc.as|Second"});
    EXPECT_EQ(symbolsOf("tbAgain2"), Rows{});

    exec("INSERT INTO tbAgain2 (codeyahoo, naamyahoo) VALUES ('XYZ', 'Old')");
    EXPECT_TRUE(d.voegvervallentoe("XYZ", "New", false));
    // With the flag false, the existing tbAgain2 row keeps its old name. With true, as in the next
    // call, tbAgain2 is written and takes the new name.
    EXPECT_EQ(rows("SELECT naamyahoo FROM tbAgain2"), Rows{"Old"});
    EXPECT_TRUE(d.voegvervallentoe("XYZ", "New", true));
    // An apostrophe in the symbol is stored unchanged.
    EXPECT_TRUE(d.voegvervallentoe("Q'S", "", true));
    EXPECT_EQ(rows("SELECT codeyahoo, naamyahoo FROM tbAgain2 ORDER BY rowid"),
              (Rows{"XYZ|New", "Q'S|"}));
}

TEST_F(BookkeepingTest, VoegverworpentoeRecordsARejectedQuoteOnce) {
    clsData d;
    EXPECT_TRUE(d.voegverWorpentoe("O'REILLY"));
    // The second call differs only in case, so the single row takes the latest spelling.
    EXPECT_TRUE(d.voegverWorpentoe("o'reilly"));
    EXPECT_EQ(symbolsOf("verworpen"), Rows{"o'reilly"});

    // A table that already holds a symbol twice keeps both rows, each respelled.
    exec("INSERT INTO verworpen (codeyahoo) VALUES ('DUP'), ('dup')");
    EXPECT_TRUE(d.voegverWorpentoe("Dup"));
    EXPECT_EQ(rows("SELECT codeyahoo FROM verworpen WHERE codeyahoo = 'dup'"),
              (Rows{"Dup", "Dup"}));
}

TEST_F(BookkeepingTest, FailedSymbolsAreRecordedWithoutBlanks) {
    clsData d;
    // Empty and whitespace-only symbols are dropped. Repeats across calls are kept, which is why
    // "A" appears twice.
    d.tickersmislukt({"A", "B'C", "", "  "});
    d.tickermislukt("A");
    d.tickermislukt("");
    EXPECT_EQ(rows("SELECT ticker FROM nietgelukt ORDER BY rowid"), (Rows{"A", "B'C", "A"}));
}

TEST_F(BookkeepingTest, BlankSymbolsAreNeverQueued) {
    clsData d;
    // Blank symbols still return true but write nothing to any of the four tables.
    EXPECT_TRUE(d.voegvervallentoe("", "name", true));
    EXPECT_TRUE(d.voegvervallentoe("   ", "name", true));
    EXPECT_TRUE(d.voegverWorpentoe(""));
    for (const char* table : {"vervallen", "tbAgain", "tbAgain2", "verworpen"})
        EXPECT_EQ(symbolsOf(table), Rows{}) << table;
}

TEST_F(BookkeepingTest, OverlongSymbolsAreLoggedNotAskedAbout) {
    const QString s25 = QString(25, QLatin1Char('A'));
    const QString s26 = QString(26, QLatin1Char('B'));
    const QString s80 = QString(80, QLatin1Char('C'));
    clsData d;
    // verworpen accepts exactly 25 characters. A 26-character symbol is logged in lowercase and
    // dropped without a prompt.
    EXPECT_TRUE(d.voegverWorpentoe(s25));
    EXPECT_TRUE(d.voegverWorpentoe(s26));
    // The 80-character symbol is stored in vervallen but not in tbAgain or tbAgain2, and each of
    // those skips gets its own log line.
    EXPECT_TRUE(d.voegvervallentoe(s80, "Long", true));
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_EQ(symbolsOf("verworpen"), Rows{s25.toStdString()});
    EXPECT_EQ(symbolsOf("vervallen"), Rows{s80.toStdString()});
    EXPECT_EQ(symbolsOf("tbAgain"), Rows{});
    EXPECT_EQ(symbolsOf("tbAgain2"), Rows{});
    const QString log = logText();
    EXPECT_TRUE(
        log.contains("symbol longer than 25 characters not stored in verworpen: " + s26.toLower()));
    EXPECT_TRUE(log.contains("not stored in tbagain: " + s80.toLower()));
    EXPECT_TRUE(log.contains("not stored in tbagain2: " + s80.toLower()));
}

TEST_F(BookkeepingTest, EmptyingTheOtherTables) {
    for (const char* table : {"newname", "newmarket", "newtype", "newticker"})
        exec(QStringLiteral("INSERT INTO %1 (codeyahoo) VALUES ('A')").arg(table));
    exec("INSERT INTO newtickers (oldticker, newticker) VALUES ('A', 'B')");
    exec("INSERT INTO nietgelukt (ticker) VALUES ('A')");
    exec("INSERT INTO metastock (ticker, map) VALUES ('A', '/ms/a')");
    exec("INSERT INTO mappen (map) VALUES ('/ms/a')");
    clsData d;
    // Between them, these four calls leave all eight tables empty, mappen included, and each
    // returns true.
    EXPECT_TRUE(d.leegtijdelijk());
    EXPECT_TRUE(d.leegnewtickers());
    EXPECT_TRUE(d.leegnietgelukt());
    EXPECT_TRUE(d.leegmetastock());
    for (const char* table : {"newname", "newmarket", "newtype", "newticker", "newtickers",
                              "nietgelukt", "metastock", "mappen"})
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM %1").arg(table)), Rows{"0"}) << table;
}

// Two current-quote runs as the downloader drives the tables: the manual Go, then a scheduled
// run. The second run's report shows its own failures and the kept rows of the four exchanges.
TEST_F(BookkeepingTest, TwoRunsLeaveOnlyTheLastRunsRecords) {
    // This row in fondsen gives changeticker a symbol to rename in the first run.
    exec("INSERT INTO fondsen (marktid, codeyahoo, naamyahoo) VALUES (1, 'OLD', 'Old')");
    auto startRun = [](clsData& d, bool scheduled) {
        // The scheduled flag is passed as noOwn, so a scheduled run keeps the rows of the four
        // kept suffixes.
        EXPECT_TRUE(d.leegvervallen(false, scheduled));
        EXPECT_TRUE(d.leegnewtickers());
        EXPECT_TRUE(d.leegnietgelukt());
    };
    {
        clsData run1;
        startRun(run1, false);
        // With the flag true, ABC.AS goes into tbAgain and tbAgain2, which is why tbAgain2 still
        // holds it in the second run.
        EXPECT_TRUE(run1.voegvervallentoe("ABC.AS", "Abc", true));  // first pass: queued
        EXPECT_TRUE(run1.voegvervallentoe("GHI", "Ghi", false));
        EXPECT_TRUE(run1.voegverWorpentoe("ZERO.PA"));
        EXPECT_TRUE(run1.voegverWorpentoe("ZERO"));
        // The empty entry is dropped, so nietgelukt holds only F1 and F2.
        run1.tickersmislukt({"F1", "F2", ""});
        // With again and noOwn both true, the three queues are kept and vervallen is cut to
        // ABC.AS. GHI comes back only through the next line.
        EXPECT_TRUE(run1.leegvervallen(true, true));           // before the second pass
        EXPECT_TRUE(run1.voegvervallentoe("GHI", "", false));  // still not found
        EXPECT_TRUE(run1.changeticker("OLD", "NEW"));
    }
    EXPECT_EQ(symbolsOf("vervallen"), (Rows{"ABC.AS", "GHI"}));
    EXPECT_EQ(symbolsOf("tbAgain"), (Rows{"ABC.AS", "GHI"}));
    EXPECT_EQ(rows("SELECT ticker FROM nietgelukt"), (Rows{"F1", "F2"}));
    EXPECT_EQ(rows("SELECT oldticker, newticker FROM newtickers"), Rows{"OLD|NEW"});
    {
        clsData run2;
        // The second run is scheduled, so every queue is cut to the kept suffixes. That leaves
        // ABC.AS in the queues and ZERO.PA in verworpen.
        startRun(run2, true);
        EXPECT_EQ(symbolsOf("vervallen"), Rows{"ABC.AS"});
        EXPECT_EQ(symbolsOf("tbAgain"), Rows{"ABC.AS"});
        EXPECT_EQ(symbolsOf("tbAgain2"), Rows{"ABC.AS"});
        EXPECT_EQ(symbolsOf("verworpen"), Rows{"ZERO.PA"});
        // The lowercase spelling respells the kept row instead of adding a second one.
        EXPECT_TRUE(run2.voegvervallentoe("abc.as", "Abc", false));
        run2.tickermislukt("F3");
    }
    EXPECT_EQ(symbolsOf("vervallen"), Rows{"abc.as"});
    EXPECT_EQ(rows("SELECT ticker FROM nietgelukt"), Rows{"F3"});
    // leegnewtickers at the start of the second run removed the OLD|NEW row left by the first.
    EXPECT_EQ(rows("SELECT count(*) FROM newtickers"), Rows{"0"});
    // Neither run produced a prompt.
    EXPECT_TRUE(dialogs().shown().empty());
}

}  // namespace
