#include <cmath>

#include "export/historytable.h"
#include "export/metaclass.h"
#include "metastockenv.h"

using namespace xport;

namespace {

struct Quote {
    const char* symbol;
    qint32 date;
    double open, high, low, close, volume;
    const char* name = "";
};

// Each case runs with and without a run context.
class MetaQuotes : public MetaStockEnv, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        MetaStockEnv::SetUp();
        if (GetParam()) run = std::make_unique<MetaStockRun>();
    }
    void TearDown() override {
        run.reset();
        MetaStockEnv::TearDown();
    }
    metaclass* make() {
        objects.push_back(std::make_unique<metaclass>(runState, run.get()));
        return objects.back().get();
    }
    void send(const Quote& q) {
        metaclass* m = make();
        m->tname(q.name);
        m->ticker(q.symbol);
        m->tDate(q.date);
        m->topen(q.open);
        m->thigh(q.high);
        m->tlow(q.low);
        m->tclose(q.close);
        m->tvolume(q.volume);
        m->go();
    }
    // One record as the test compares it.
    static std::vector<double> values(const ml::Record& r) {
        return {double(r.date), r.open, r.high, r.low, r.close, r.volume, r.openInterest};
    }
    std::vector<double> recordOf(const QString& folder, const QString& symbol, qint32 date) {
        if (run) run->releaseFolders();
        if (auto rs = records(folder, symbol))
            for (const ml::Record& r : *rs)
                if (r.date == date) return values(r);
        return {};
    }
    std::unique_ptr<MetaStockRun> run;
    std::vector<std::unique_ptr<metaclass>> objects;
};

TEST_P(MetaQuotes, AQuoteIsAppendedToEveryFolderOfTheSymbol) {
    const QString a = folder("a"), b = folder("b");
    addSecurity(a, "ABC", "Abc", {20261210});
    addSecurity(b, "ABC", "Abc", {20261211});
    rebuildTable();
    send({"ABC", 20261214, 0, 0, 0, 10.5, 5000});  // zero open, high, low: the close
    for (const QString& f : {a, b})
        EXPECT_EQ(recordOf(f, "ABC", 20261214),
                  (std::vector<double>{20261214, 10.5, 10.5, 10.5, 10.5, 5000, 0}));
    EXPECT_EQ(datesOf(a, "ABC"), (std::vector<qint32>{20261210, 20261214}));
    EXPECT_EQ(datesOf(b, "ABC"), (std::vector<qint32>{20261211, 20261214}));
}

TEST_P(MetaQuotes, AFolderAStoppedWriterLeftIsRepairedBeforeTheQuoteAndTheRepairLogged) {
    const QString a = folder("a");
    addSecurity(a, "ABC", "Abc", {20261210});
    {
        // Stopped after the marker and the records, before the header counts them.
        ml::metaWriter w;
        ASSERT_TRUE(w.openFolder(a).ok());
        ASSERT_TRUE(w.selectSecurity("ABC").ok());
        ml::faults::interruptAfter(2);
        EXPECT_FALSE(w.appendRecord(20261211, 0, 1, 2, 0.5, 1.5, 10, 0).ok());
    }
    ml::faults::clearInterruption();
    rebuildTable();
    send({"ABC", 20261214, 2, 3, 1, 2.5, 5000});
    EXPECT_EQ(datesOf(a, "ABC"), (std::vector<qint32>{20261210, 20261211, 20261214}));
    EXPECT_TRUE(logText().contains("metastock repair " + QDir::cleanPath(a).toLower() +
                                   "/f1.dat: the file holds 2 records; its header counted 1"))
        << logText().toStdString();
}

TEST_P(MetaQuotes, TheStoredRecordOfTheDateStaysWhenItHoldsTheGreaterVolume) {
    struct Case {
        double volume;
        bool replaced;
    } cases[] = {{900, false}, {1000, true}, {1100, true}};
    for (const Case& c : cases) {
        const QString f = folder(QString::number(c.volume));
        addSecurity(f, "ABC", "Abc", {20261213, 20261214}, 1000);
        rebuildTable();
        send({"ABC", 20261214, 2, 3, 1, 2.5, c.volume});
        const std::vector<double> expected =
            c.replaced ? std::vector<double>{20261214, 2, 3, 1, 2.5, c.volume, 0}
                       : std::vector<double>{20261214, 1, 2, 0.5, 1.5, 1000, 0};
        EXPECT_EQ(recordOf(f, "ABC", 20261214), expected) << c.volume;
        EXPECT_EQ(datesOf(f, "ABC"), (std::vector<qint32>{20261213, 20261214}));
        QDir(f).removeRecursively();
    }
}

TEST_P(MetaQuotes, ADateOfOtherThanEightDigitsWritesNothingAndLooksNothingUp) {
    for (qint32 date : {0, 2026121, 202612140}) send({"NEW", date, 1, 2, 0.5, 1.5, 10});
    EXPECT_EQ(symbolsIn(root), "");
    EXPECT_FALSE(logText().contains("searching in metastock database"));
    runState.stopDownload = true;
    send({"NEW", 20261214, 1, 2, 0.5, 1.5, 10});
    EXPECT_EQ(symbolsIn(root), "");
}

TEST_P(MetaQuotes, ANewSymbolIsCreatedOnceAndTakesItsQuotes) {
    send({"NEW", 20261211, 1, 2, 0.5, 1.5, 10, "New Company"});
    send({"NEW", 20261214, 1, 2, 0.5, 1.75, 20, "New Company"});
    EXPECT_EQ(symbolsIn(root), "NEW");
    EXPECT_EQ(nameOf(root, "NEW"), "New Company");
    EXPECT_EQ(datesOf(root, "NEW"), (std::vector<qint32>{20261211, 20261214}));
    EXPECT_EQ(recordOf(root, "NEW", 20261214),
              (std::vector<double>{20261214, 1, 2, 0.5, 1.75, 20, 0}));
    if (run) run->releaseFolders();
    EXPECT_EQ(tableRows(), "NEW|~/");
}

TEST_P(MetaQuotes, AHeldFolderIsAskedAboutAlsoAfterAFolderThatHoldsTheDate) {
    // The first folder holds the date; the second is held by another program.
    const QString a = folder("a"), b = folder("b");
    addSecurity(a, "ABC", "Abc", {20261214}, 10);
    addSecurity(b, "ABC", "Abc", {20261213});
    rebuildTable();
    hold(b);
    platform::Scoped<ReactingDialogs> shown(platform::services().dialogs,
                                            [&](const platform::ShownMessage&) {
                                                release();
                                                return platform::Answer::Ok;
                                            });
    metaclass* m = make();
    m->ticker("ABC");
    m->tDate(20261214);
    m->topen(1);
    m->thigh(2);
    m->tlow(0.5);
    m->tclose(1.5);
    m->tvolume(50);
    m->go();
    ASSERT_EQ(shown->shown.size(), 1u);
    EXPECT_EQ(shown->shown[0].text,
              "The Metastock Database is in use by another program, please close it");
    EXPECT_EQ(m->failedFolders(), 0);
    EXPECT_EQ(recordOf(a, "ABC", 20261214), (std::vector<double>{20261214, 1, 2, 0.5, 1.5, 50, 0}));
    EXPECT_EQ(recordOf(b, "ABC", 20261214), (std::vector<double>{20261214, 1, 2, 0.5, 1.5, 50, 0}));
}

TEST_P(MetaQuotes, AFolderLeftHeldIsCountedAsFailed) {
    addSecurity(root, "ABC", "Abc", {20261213});
    rebuildTable();
    hold(root);
    dialogs().answer(platform::Answer::Cancel);
    metaclass* m = make();
    m->ticker("ABC");
    m->tDate(20261214);
    m->tclose(1.5);
    m->go();
    EXPECT_EQ(m->failedFolders(), 1);
    release();
    EXPECT_EQ(datesOf(root, "ABC"), std::vector<qint32>{20261213});
}

INSTANTIATE_TEST_SUITE_P(RunContext, MetaQuotes, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "InARun" : "Alone"; });

// ---- histories and packages ----

class MetaHistory : public MetaQuotes {
  protected:
    // A raw history text of the symbol over the dates; every value the date's day.
    static QString rawText(const QString& symbol, const std::vector<qint32>& dates) {
        QString text;
        for (qint32 d : dates) {
            const QString v = QString::number(d % 100);
            text += symbol + ',' + QString::number(d) + ',' + v + ',' + v + ',' + v + ',' + v +
                    ",100\r\n";
        }
        return text;
    }
    metaclass* history(const QString& symbol, const QString& name, const QString& text) {
        metaclass* m = make();
        m->NaamHistorie(name);
        m->GeefHistorieticker(symbol);
        m->raw(text);
        m->goraw();
        if (run) run->releaseFolders();
        return m;
    }
    // Every day of a month.
    static std::vector<qint32> days(int yyyymm, int from, int to) {
        std::vector<qint32> out;
        for (int d = from; d <= to; ++d) out.push_back(yyyymm * 100 + d);
        return out;
    }
};

TEST_P(MetaHistory, RawTakesTheSymbolsDaysWhateverTheYear) {
    const QString text =
        "ABC,20190102,1,2,0.5,1.5,100\r\n"
        "abc,20190103,1,2,0.5,1.5,100\r\n"  // another symbol (case counts)
        "ABC,20190103,0,0,0,1.5,100\r\n"    // zero open, high, low: the close
        "ABC,20190103,9,9,9,9,9\r\n"        // the date of the line before
        "ABC,20200101,1,2,0.5,1.5,100\r\n"  // 2020 and later are written too
        "ABC,20261211,1,2,0.5,1.5,100\r\n"
        "ABC,20190103,1,2,0.5,1.75,100\r\n"  // repeated after another date: kept
        "ABC,18991231,1,2,0.5,1.5,100\r\n"   // before 1900
        "ABC,20410416,1,2,0.5,1.5,100\r\n"   // beyond a month after today
        "ABC,20260230,1,2,0.5,1.5,100\r\n"   // no such day
        "ABC,20190104,1,2\r\n"               // too few fields
        "\r\n"
        "ABC ,20190107,1,2,0.5,1.5,100\r\n";  // the symbol with a blank: another symbol
    metaclass* m = history("ABC", "Abc Corp", text);
    EXPECT_EQ(m->rowCount(), 5);
    EXPECT_EQ(datesOf(root, "ABC"), (std::vector<qint32>{20190102, 20190103, 20200101, 20261211}));
    // Of one date the last row wins.
    EXPECT_EQ(recordOf(root, "ABC", 20190103),
              (std::vector<double>{20190103, 1, 2, 0.5, 1.75, 100, 0}));
    EXPECT_EQ(nameOf(root, "ABC"), "Abc Corp");
    EXPECT_FALSE(m->downloadCurrent());
}

TEST_P(MetaHistory, RawCutsLinesAtCrLfOnlyAndReadsSevenFields) {
    const QString text =
        "ABC,20190102,1,2,0.5,1.5,100,7,8\r\n"  // fields beyond the seventh are not read
        "ABC,20190103,1,2,0.5,1.5,300\nABC,20190104,1,2,0.5,1.5,100\r\n"  // one line
        "ABC,20190107,1,2,0.5,1.5,200";  // the last line without its break
    metaclass* m = history("ABC", "Abc", text);
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(datesOf(root, "ABC"), (std::vector<qint32>{20190102, 20190103, 20190107}));
    EXPECT_EQ(recordOf(root, "ABC", 20190103),
              (std::vector<double>{20190103, 1, 2, 0.5, 1.5, 300, 0}));
    EXPECT_EQ(recordOf(root, "ABC", 20190107),
              (std::vector<double>{20190107, 1, 2, 0.5, 1.5, 200, 0}));
}

TEST_P(MetaHistory, ATableOfTheTextTakesTheSameRows) {
    // CR LF breaks only (the table's lines serve), and a bare LF and CR (the text is cut anew).
    const QString texts[] = {
        "ABC,20190102,1,2,0.5,1.5,100,7\r\nABC,20190103,0,0,0,1.5,100\r\n"
        "ABC,20190103,9,9,9,9,9\r\nABC,18991231,1,2,0.5,1.5,100\r\nabc,20190104,1,1,1,1,1\r\n"
        "\r\nABC,20190107,3,4,2,3.5,200",
        "ABC,20190108,1,2,0.5,1.5,300\nABC,20190109,1,2,0.5,1.5,100\r\nABC,20190110,5,5,5,5,5\r"};
    for (const QString& text : texts) {
        metaclass* viaText = history("ABC", "Abc", text);
        QString other = text;
        other.replace("ABC", "XYZ");
        const HistoryTable table(other);
        metaclass* viaTable = make();
        viaTable->NaamHistorie("Xyz");
        viaTable->GeefHistorieticker("XYZ");
        viaTable->raw(table);
        viaTable->goraw();
        if (run) run->releaseFolders();
        EXPECT_EQ(viaTable->rowCount(), viaText->rowCount());
        const std::vector<qint32> dates = datesOf(root, "ABC");
        EXPECT_EQ(datesOf(root, "XYZ"), dates);
        for (qint32 d : dates) EXPECT_EQ(recordOf(root, "XYZ", d), recordOf(root, "ABC", d));
    }
    EXPECT_EQ(datesOf(root, "XYZ"),
              (std::vector<qint32>{20190102, 20190103, 20190107, 20190108, 20190110}));
}

TEST_P(MetaHistory, OnlyRowsBeforeTheFirstAndAfterTheLastStoredRecordAreAdded) {
    // Stored: 2023 with gaps; history: December 2022 to 10 January 2024, all days.
    std::vector<qint32> stored;
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= 28; d += 3) stored.push_back(202300 * 100 + m * 100 + d);
    addSecurity(root, "ABC", "Abc", stored);
    rebuildTable();
    std::vector<qint32> rows = days(202212, 1, 31);
    for (int m = 1; m <= 12; ++m) {
        const auto month = days(202300 + m, 1, 28);
        rows.insert(rows.end(), month.begin(), month.end());
    }
    const auto january = days(202401, 1, 10);
    rows.insert(rows.end(), january.begin(), january.end());
    metaclass* m = history("ABC", "Abc", rawText("ABC", rows));

    std::vector<qint32> expected = days(202212, 1, 31);
    expected.insert(expected.end(), stored.begin(), stored.end());
    expected.insert(expected.end(), january.begin(), january.end());
    EXPECT_EQ(datesOf(root, "ABC"), expected);
    // Stored records keep their values; the new ones carry the history's.
    EXPECT_EQ(recordOf(root, "ABC", 20230104),
              (std::vector<double>{20230104, 1, 2, 0.5, 1.5, 1000, 0}));
    EXPECT_EQ(recordOf(root, "ABC", 20221215),
              (std::vector<double>{20221215, 15, 15, 15, 15, 100, 0}));
    EXPECT_TRUE(m->downloadCurrent());

    // All rows inside the stored range: nothing is written, nothing is set.
    metaclass* inside = history("ABC", "Abc", rawText("ABC", days(202306, 1, 20)));
    EXPECT_EQ(datesOf(root, "ABC"), expected);
    EXPECT_FALSE(inside->downloadCurrent());
}

TEST_P(MetaHistory, EachFolderGetsTheRowsOutsideItsOwnRange) {
    const QString a = folder("a"), b = folder("b"), c = folder("c");
    addSecurity(a, "ABC", "Abc", {20240110, 20240111});
    addSecurity(b, "ABC", "Abc", {20240105, 20240106});
    addSecurity(c, "ABC", "Abc");
    rebuildTable();
    history("ABC", "Abc", rawText("ABC", days(202401, 4, 12)));
    EXPECT_EQ(datesOf(a, "ABC"), days(202401, 4, 12));
    EXPECT_EQ(datesOf(b, "ABC"), days(202401, 4, 12));
    EXPECT_EQ(datesOf(c, "ABC"), days(202401, 4, 12));
    // A security without records takes every row, with the rows' values.
    EXPECT_EQ(recordOf(c, "ABC", 20240107), (std::vector<double>{20240107, 7, 7, 7, 7, 100, 0}));
}

TEST_P(MetaHistory, ANewSymbolIsCreatedAndTakesTheWholeHistory) {
    const QString name = QStringLiteral("A Company Whose Name Is Far Longer Than Forty-Four");
    history("NEW", name, rawText("NEW", days(202401, 2, 5)));
    EXPECT_EQ(nameOf(root, "NEW"), name.left(44));
    EXPECT_EQ(datesOf(root, "NEW"), days(202401, 2, 5));
}

// A security placed through the prompt, or one the library will not create with its rows, is
// created alone and then takes the rows as any security without records does.
TEST_P(MetaHistory, ASecurityNotCreatedWithItsRowsTakesThemAfterwards) {
    runState.autoPlaceNewSymbols = false;
    prompt->ok(QDir::cleanPath(root));
    metaclass* asked = history("ASK", "Asked", rawText("ASK", days(202401, 2, 5)));
    EXPECT_EQ(prompt->shown, 1);
    EXPECT_EQ(datesOf(root, "ASK"), days(202401, 2, 5));
    EXPECT_EQ(asked->failedFolders(), 0);

    // A time no daily record holds: the security is still created, and the rows' failure counts.
    metaclass* m = make();
    m->Isymbool({"BAD", "BAD"});
    m->Idatum(std::vector<qint32>{20240102, 20240103});
    m->Itime(std::vector<qint32>{0, 250000});
    const std::vector<float> prices{1, 2};
    m->Iopen(prices);
    m->Ihigh(prices);
    m->Ilow(prices);
    m->Iclose(prices);
    m->Ivolume(prices);
    m->Ioi(prices);
    m->goraw();
    if (run) run->releaseFolders();
    EXPECT_EQ(symbolsIn(root), "ASK,BAD");
    EXPECT_EQ(datesOf(root, "BAD"), std::vector<qint32>{});
    EXPECT_EQ(m->failedFolders(), 1);
}

TEST_P(MetaHistory, PackageRowsFromTextArrays) {
    metaclass* m = make();
    m->Isymbool({"PKG", "PKG", "PKG"});
    m->Idatum(QStringList{"20240103", "20240102", "20240230"});  // unsorted; one impossible day
    m->Iopen(QStringList{"1", "2", "3"});
    m->Ihigh(QStringList{"4", "5", "6"});
    m->Ilow(QStringList{"0.5", "0.25", "0.125"});
    m->Iclose(QStringList{"3", "4", "5"});
    m->Ivolume(QStringList{"100", "200", "300"});
    m->Ioi(QStringList{"7", "8", "9"});
    m->Itime(QStringList{"0.00", "0.00", "0.00"});
    m->goraw();
    if (run) run->releaseFolders();
    EXPECT_EQ(nameOf(root, "PKG"), "PKG");
    EXPECT_EQ(recordOf(root, "PKG", 20240102),
              (std::vector<double>{20240102, 2, 5, 0.25, 4, 200, 8}));
    EXPECT_EQ(datesOf(root, "PKG"), (std::vector<qint32>{20240102, 20240103}));
}

// Numbers beyond what a date or a price holds read as none: the row of such a date is left out
// alone, such a price is 0.
TEST_P(MetaHistory, NumbersBeyondTheirColumnsRangeReadAsNone) {
    metaclass* m = make();
    m->Isymbool({"BIG", "BIG", "BIG"});
    m->Idatum(QStringList{"20240102", "99999999999", "20240103"});
    const QStringList prices{"1", "2", "3"};
    m->Iopen(prices);
    m->Ihigh(QStringList{"1e300", "2", "3"});
    m->Ilow(prices);
    m->Iclose(prices);
    m->Ivolume(QStringList{"100", "-1e39", "300"});
    m->Ioi(prices);
    m->Itime(QStringList{"0", "0", "0"});
    m->goraw();
    if (run) run->releaseFolders();
    EXPECT_EQ(datesOf(root, "BIG"), (std::vector<qint32>{20240102, 20240103}));
    EXPECT_EQ(recordOf(root, "BIG", 20240102), (std::vector<double>{20240102, 1, 0, 1, 1, 100, 1}));
}

// Rows follow each other within a month mostly; a day the calendar lacks is left out alone,
// also right after a valid day of the same month, and leap days count by the year.
TEST_P(MetaHistory, OnlyCalendarDaysAreWritten) {
    const QStringList dates = {"20230131", "20230132", "20230228", "20230229",
                               "20240229", "20240230", "20240301", "19000229",
                               "20000229", "20241231", "20241300"};
    const std::vector<qint32> kept = {20230131, 20230228, 20240229, 20240301, 20000229, 20241231};
    metaclass* m = make();
    const QStringList ones(dates.size(), QStringLiteral("1"));
    m->Isymbool(QStringList(dates.size(), QStringLiteral("CAL")));
    m->Idatum(dates);
    m->Iopen(ones);
    m->Ihigh(ones);
    m->Ilow(ones);
    m->Iclose(ones);
    m->Ivolume(ones);
    m->Ioi(ones);
    m->Itime(QStringList(dates.size(), QStringLiteral("0")));
    m->goraw();
    if (run) run->releaseFolders();
    std::vector<qint32> sorted = kept;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(datesOf(root, "CAL"), sorted);
}

TEST_P(MetaHistory, TheWizardWritesOnlyUpToTheFirstFolderThatHoldsRecords) {
    data::g().easyConfigRunning = true;
    const QString a = folder("a"), b = folder("b");
    addSecurity(a, "TWO", "Two");
    addSecurity(b, "TWO", "Two", {20240110});
    addSecurity(a, "ONE", "One", {20240110});
    rebuildTable();
    const auto rows = days(202401, 2, 5);
    history("TWO", "", rawText("TWO", rows));
    EXPECT_EQ(datesOf(a, "TWO"), rows);
    EXPECT_EQ(datesOf(b, "TWO"), std::vector<qint32>{20240110});
    history("ONE", "", rawText("ONE", rows));
    EXPECT_EQ(datesOf(a, "ONE"), std::vector<qint32>{20240110});
    history("NONE", "", rawText("NONE", rows));
    EXPECT_EQ(symbolsIn(a), "TWO,ONE");
    EXPECT_EQ(symbolsIn(root), "");
    EXPECT_EQ(prompt->shown, 0);
}

// The historical download the wizard hands over to: a security that holds records takes the rows
// after its last record in every folder (none at or before it, none before its first), so the
// days after the packages reach MetaStock; a symbol no folder holds is still left alone.
TEST_P(MetaHistory, TheWizardsHandOverGoesOnAfterTheLastRecord) {
    data::g().easyConfigRunning = true;
    runState.wizardHandOver = true;
    const QString a = folder("a"), b = folder("b");
    addSecurity(a, "TWO", "Two", {20240105, 20240108});
    addSecurity(b, "TWO", "Two", {20240110});
    addSecurity(a, "EMPTY", "Empty");
    rebuildTable();
    history("TWO", "", rawText("TWO", days(202401, 2, 12)));
    EXPECT_EQ(datesOf(a, "TWO"),
              (std::vector<qint32>{20240105, 20240108, 20240109, 20240110, 20240111, 20240112}));
    EXPECT_EQ(datesOf(b, "TWO"), (std::vector<qint32>{20240110, 20240111, 20240112}));
    history("EMPTY", "", rawText("EMPTY", days(202401, 2, 3)));
    EXPECT_EQ(datesOf(a, "EMPTY"), days(202401, 2, 3));
    history("NONE", "", rawText("NONE", days(202401, 2, 3)));
    EXPECT_EQ(symbolsIn(root), "");
    EXPECT_EQ(prompt->shown, 0);
}

INSTANTIATE_TEST_SUITE_P(RunContext, MetaHistory, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "InARun" : "Alone"; });

}  // namespace

namespace {

// ---- what a reader of the format sees, decoded here from the published layout ----

// A 4-byte Microsoft Binary Format real: exponent byte last, sign in the top mantissa bit.
double mbf(const QByteArray& b, int at) {
    const auto u = [&](int i) { return static_cast<unsigned char>(b[at + i]); };
    if (u(3) == 0) return 0;
    const double mantissa = double((u(2) | 0x80) << 16 | u(1) << 8 | u(0));
    const double v = std::ldexp(mantissa, int(u(3)) - 152);
    return (u(2) & 0x80) ? -v : v;
}

class MetaStockFiles : public MetaStockEnv {};

TEST_F(MetaStockFiles, HistoryAndQuoteAreInTheFilesAsTheFormatDescribesThem) {
    {
        MetaStockRun run;
        metaclass h(runState, &run);
        h.NaamHistorie("Abc Holding");
        h.GeefHistorieticker("ABC");
        h.raw("ABC,20240102,1.5,2,1,1.75,1000\r\nABC,20240103,2,2.5,1.5,2.25,2000\r\n");
        h.goraw();
        metaclass q(runState, &run);
        q.tname("Abc Holding");
        q.ticker("ABC");
        q.tDate(20240104);
        q.topen(3);
        q.thigh(3.5);
        q.tlow(2.5);
        q.tclose(3.25);
        q.tvolume(3000);
        q.go();
    }
    // MASTER: a 53-byte header record, then one record per security.
    const QByteArray master = fileBytes(root + "MASTER");
    ASSERT_EQ(master.size(), 2 * 53);
    const char* m = master.constData() + 53;
    EXPECT_EQ(int(m[0]), 1);                             // data file F1.DAT
    EXPECT_EQ(QByteArray(m + 36, 14).trimmed(), "ABC");  // symbol
    EXPECT_EQ(QByteArray(m + 7, 16).trimmed(), "Abc Holding");
    EXPECT_EQ(m[33], 'D');
    const int fields = m[4];
    ASSERT_GE(fields, 6);
    EXPECT_EQ(mbf(master, 53 + 25), 1240102);  // first and last date
    EXPECT_EQ(mbf(master, 53 + 29), 1240104);
    // F1.DAT: a header record, then date, open, high, low, close, volume (and open interest).
    const QByteArray data = fileBytes(root + "F1.DAT");
    const int size = 4 * fields;
    ASSERT_EQ(data.size(), 4 * size);
    const double expected[3][6] = {{1240102, 1.5, 2, 1, 1.75, 1000},
                                   {1240103, 2, 2.5, 1.5, 2.25, 2000},
                                   {1240104, 3, 3.5, 2.5, 3.25, 3000}};
    for (int r = 0; r < 3; ++r)
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(mbf(data, size * (r + 1) + 4 * f), expected[r][f]) << r << " " << f;
}

}  // namespace
