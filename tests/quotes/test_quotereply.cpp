#include <gtest/gtest.h>

#include "quotes/quotereply.h"
#include "testenv.h"

using namespace quotes;

namespace {

const QDate kToday(2026, 12, 14);  // the test clock's day

TEST(Cvdatum, ReadsTheAnswersDateFormsRelativeToToday) {
    struct Case {
        const char* text;
        const char* delimiter;
        qint32 date;
    };
    const Case cases[] = {
        {"8/24/2012", ",", 20120824},
        {"\"8/24/2012\"", ",", 20120824},
        {"24/8/2012", ";", 20120824},
        {"12/12/2025", ",", 20251212},  // after 2020 too
        {"12/15/2026", ",", 20261215},  // tomorrow: a server a time zone ahead
        {"12/16/2026", ",", 0},         // further ahead is no quote
        {"1/2/2027", ",", 0},
        {"2/30/2012", ",", 0},  // no calendar day
        {"31/4/2012", ";", 0},
        {"20261345", ",", 0},  // the own server's form, no calendar day
        {"20261216", ",", 0},  // ... and two days ahead
        {"1/2/2028", ",", 0},
        {"1/1/1899", ",", 0},
        {"13/1/2012", ",", 0},
        {"1/32/2012", ",", 0},
        {"8/24/12", ",", 0},  // two-digit years are not quote dates
        {"N/A", ",", 0},
        {"8/24", ",", 0},
        {"20261214", ",", 20261214},  // the own server's yyyymmdd of this year
        {"\"20260105\"", ",", 20260105},
        {"20251215", ",", 20251215},  // ... of the last twelve months
        {"20251213", ",", 0},         // older than a year
        {"20251301", ",", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cvdatum(QString::fromLatin1(c.text), QString::fromLatin1(c.delimiter), kToday),
                  c.date)
            << c.text;
    // In January the own server's date of the last days of December still counts.
    EXPECT_EQ(cvdatum(u"20261231", u",", QDate(2027, 1, 2)), 20261231);
}

TEST(Cvdatum, NumbersAndFieldsAreCleanedAsTheAnswerNeeds) {
    EXPECT_EQ(parseNumber(u"12,5"), 12.5);
    EXPECT_EQ(parseNumber(u"N/A"), 0);
    EXPECT_EQ(parseNumber(u" 1200"), 1200);
    EXPECT_EQ(cleanField(u" \"Royal \"Dutch\" \"\r"), "Royal Dutch");
}

// A batch with the given symbols and stored names, parsed against the test day.
class ReplyTest : public TestEnv {
  protected:
    void request(const QStringList& symbols, const QStringList& names = {}) {
        batch.clear();
        for (int i = 0; i < symbols.size(); ++i) batch.symbols[i] = symbols[i];
        for (int i = 0; i < names.size(); ++i) batch.names[i] = names[i];
    }
    void parse(const QString& answer) {
        options.today = kToday;
        parseQuoteAnswer(answer, batch, options);
    }
    const QuoteRow& row(int i) const { return batch.rows[i]; }
    QuoteBatch batch;
    ReplyOptions options;
};

TEST_F(ReplyTest, DateAndTimeAreFoundInEitherOrderAndDecimalCommasAreRead) {
    request({"IBM", "ABN.AS", "MSFT"});
    parse(
        "\"IBM\",\"8/24/2025\",\"4:00pm\",180.1,182.5,179.9,181.25,4523100,\"NYSE\",\"INTL BUS "
        "MACH\"\r\n"
        "\"MSFT\",\"4:00pm\",\"8/24/2025\",410,415,409,412.5,100,\"NasdaqNM\",\"MICROSOFT CP\"\r\n"
        "\"ABN.AS\";\"24/8/2025\";\"17h35\";12,10;12,50;11,90;12,30;1500;\"AEX\";\"ABN AMRO, "
        "N.V.\"\r\n");
    ASSERT_EQ(batch.foundCount(), 3);
    EXPECT_EQ(row(0).symbol, "IBM");
    EXPECT_EQ(row(0).date, 20250824);
    EXPECT_EQ(row(0).time, "4:00pm");
    EXPECT_EQ(row(0).open, 180.1);
    EXPECT_EQ(row(0).last, 181.25);
    EXPECT_EQ(row(0).volume, 4523100);
    EXPECT_EQ(row(0).name, "INTL BUS MACH");
    EXPECT_EQ(row(1).symbol, "MSFT");
    EXPECT_EQ(row(1).date, 20250824);
    EXPECT_EQ(row(1).time, "4:00pm");
    EXPECT_EQ(row(2).symbol, "ABN.AS");
    EXPECT_EQ(row(2).date, 20250824);
    EXPECT_EQ(row(2).time, "17h35");
    EXPECT_EQ(row(2).open, 12.1);
    EXPECT_EQ(row(2).low, 11.9);
    EXPECT_EQ(row(2).name, "ABN AMRO. N.V.");
    EXPECT_TRUE(batch.DownloadOk);
    EXPECT_TRUE(batch.foundall);
}

TEST_F(ReplyTest, ANameHoldingTheDelimiterIsJoinedBack) {
    request({"BRK-A", "XYZ"});
    parse(
        "\"BRK-A\",\"12/11/2026\",\"4:00pm\",1,2,1,2,100,\"NYSE\",\"BERKSHIRE, HATHAWAY\"\n"
        "\"XYZ\",\"12/11/2026\",\"4:00pm\",1,2,1,2,100,\"NYSE\",\"A, B, C INC\"\n");
    EXPECT_EQ(row(0).name, "BERKSHIRE,HATHAWAY");
    EXPECT_EQ(row(1).name, "A,B,C INC");
}

TEST_F(ReplyTest, LinesAreSortedIntoFoundNotFoundAndRejected) {
    struct Case {
        const char* line;  // for the symbol XYZ unless it names another
        const char* symbol;
        enum { Found, NotFound, Rejected } outcome;
    };
    const Case cases[] = {
        // Unknown symbol: everything N/A, last 0.
        {"\"XYZ\",N/A,N/A,N/A,N/A,N/A,0.00,N/A,\"N/A\",\"XYZ\"", "XYZ", Case::NotFound},
        // A current quote without the day's prices is not taken ...
        {"\"XYZ\",\"12/11/2026\",\"4:00pm\",0,0,0,5.5,100,\"NYSE\",\"X\"", "XYZ", Case::Rejected},
        {"\"XYZ\",\"12/11/2025\",\"4:00pm\",0,0,0,5.5,100,\"NYSE\",\"X\"", "XYZ", Case::Rejected},
        // ... an older one is taken as it is, one from before 2000 is no quote.
        {"\"XYZ\",\"12/11/2023\",\"4:00pm\",0,0,0,5.5,100,\"NYSE\",\"X\"", "XYZ", Case::Found},
        {"\"XYZ\",\"12/11/1999\",\"4:00pm\",1,1,1,5.5,100,\"NYSE\",\"X\"", "XYZ", Case::NotFound},
        // Zero volume with rejectZeroVolume on: stocks rejected; indices, pairs, futures taken.
        {"\"XYZ\",\"12/11/2026\",\"4:00pm\",1,2,1,2,0,\"NYSE\",\"X\"", "XYZ", Case::Rejected},
        {"\"^GSPC\",\"12/11/2026\",\"4:00pm\",1,2,1,2,0,\"SNP\",\"S\"", "^GSPC", Case::Found},
        {"\"EURUSD=X\",\"12/11/2026\",\"4:00pm\",1,2,1,2,0,\"CCY\",\"E\"", "EURUSD=X", Case::Found},
        {"\"omxs30.st\",\"12/11/2026\",\"4:00pm\",1,2,1,2,0,\"STO\",\"O\"", "OMXS30.ST",
         Case::Found},
        {"\"CL.NYM\",\"12/11/2026\",\"4:00pm\",1,2,1,2,0,\"NYM\",\"C\"", "CL.NYM", Case::Found},
        // A missing open keeps a future's prices only.
        {"\"CL.NYM\",\"12/11/2026\",\"4:00pm\",N/A,2,1,2,5,\"NYM\",\"C\"", "CL.NYM", Case::Found},
        {"\"XYZ\",\"12/11/2026\",\"4:00pm\",N/A,2,1,2,5,\"NYSE\",\"X\"", "XYZ", Case::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        request({c.symbol}, {"Stored name"});
        options.rejectZeroVolume = true;
        parse(QString::fromLatin1(c.line) + "\r\n");
        EXPECT_EQ(batch.foundCount(), c.outcome == Case::Found ? 1 : 0);
        EXPECT_EQ(batch.notfound,
                  c.outcome == Case::NotFound ? QStringList{c.symbol} : QStringList{});
        EXPECT_EQ(batch.SymbolsVerworpen,
                  c.outcome == Case::Rejected ? QStringList{c.symbol} : QStringList{});
        EXPECT_EQ(batch.foundall, c.outcome == Case::Found);
        if (c.outcome == Case::NotFound) {
            EXPECT_EQ(batch.notfoundName, QStringList{"Stored name"});
        }
    }
}

TEST_F(ReplyTest, ZeroVolumeIsTakenWhenTheSettingIsOffOrFromTheOwnServer) {
    const QString line = "\"XYZ.AS\",\"20261211\",\"17:35\",1,2,1,2,0,\"AEX\",\"\"\r\n";
    for (bool reject : {false, true}) {
        for (bool own : {false, true}) {
            request({"XYZ.AS"});
            options.rejectZeroVolume = reject;
            options.ownServer = own;
            parse(line);
            EXPECT_EQ(batch.foundCount(), (!reject || own) ? 1 : 0) << reject << own;
        }
    }
    EXPECT_EQ(row(0).name, "XYZ.AS");  // a blank name becomes the symbol
    EXPECT_EQ(row(0).date, 20261211);
}

TEST_F(ReplyTest, AexHasNoVolumeAndCurrencyPairsGetTheirLastAsTheDaysPrices) {
    request({"^AEX", "EURUSD=X"});
    parse(
        "\"^AEX\",\"12/11/2026\",\"5:30pm\",900,910,899,905,12345,\"AMS\",\"AEX\"\n"
        "\"EURUSD=X\",\"12/11/2026\",\"10:15am\",N/A,N/A,N/A,1.0825,\"-\",\"CCY\",\"EUR/USD\"\n");
    ASSERT_EQ(batch.foundCount(), 2);
    EXPECT_EQ(row(0).volume, 0);
    EXPECT_EQ(row(0).high, 910);
    EXPECT_EQ(row(1).open, 1.0825);
    EXPECT_EQ(row(1).high, 1.0825);
    EXPECT_EQ(row(1).low, 1.0825);
}

TEST_F(ReplyTest, FoundRowsFollowEachOtherWithoutGaps) {
    request({"AAA", "BBB", "CCC"});
    parse(
        "\"AAA\",\"12/11/2026\",\"4:00pm\",1,2,1,2,100,\"NYSE\",\"A\"\n"
        "\"BBB\",\"12/11/2026\",\"4:00pm\",0,0,0,2,100,\"NYSE\",\"B\"\n"
        "\"CCC\",\"12/11/2026\",\"4:00pm\",1,2,1,2,100,\"NYSE\",\"C\"\n");
    EXPECT_EQ(row(0).symbol, "AAA");
    EXPECT_EQ(row(1).symbol, "CCC");
    EXPECT_EQ(row(2).symbol, QString());
    EXPECT_EQ(batch.SymbolsVerworpen, QStringList{"BBB"});
}

TEST_F(ReplyTest, OnlyRequestedSymbolsAreTakenAndShortLinesCountAsNotFound) {
    request({"IBM", "MSFT", "ORCL", "^AEX"}, {"Ibm", "Microsoft", "Oracle", "Aex"});
    parse(
        // An empty symbol must not take slot 0's symbol.
        ",\"12/11/2026\",\"4:00pm\",1,2,1,2,100,\"NYSE\",\"NOBODY\"\n"
        // Not asked for.
        "\"EVIL\",\"12/11/2026\",\"4:00pm\",1,2,1,2,100,\"NYSE\",\"EVIL\"\n"
        // Asked for in another case: the row carries the symbol as requested.
        "\"msft\",\"12/11/2026\",\"4:00pm\",1,2,1,2,100,\"NYSE\",\"MICROSOFT\"\n"
        // Twice: the second line is not taken.
        "\"MSFT\",\"12/11/2026\",\"4:00pm\",9,9,9,9,900,\"NYSE\",\"MICROSOFT\"\n"
        // Cut off: counted as not found.
        "\"ORCL\",\"12/11/2026\",\"4:00pm\",1,2\n"
        // AEX.AS in the answer stands for ^AEX.
        "\"^aex\",\"12/11/2026\",\"5:30pm\",900,910,899,905,0,\"AMS\",\"AEX\"\n");
    ASSERT_EQ(batch.foundCount(), 2);
    EXPECT_EQ(row(0).symbol, "MSFT");
    EXPECT_EQ(row(0).open, 1);
    EXPECT_EQ(row(1).symbol, "^AEX");
    // IBM was not answered at all: not found too, so a later pass asks again.
    EXPECT_EQ(batch.notfound, (QStringList{"ORCL", "IBM"}));
    EXPECT_EQ(batch.notfoundName, (QStringList{"Oracle", "Ibm"}));
    EXPECT_FALSE(batch.foundall);
    for (const QuoteRow& r : batch.rows) EXPECT_NE(r.name, "NOBODY");
}

TEST_F(ReplyTest, AnswersWithoutLinesAndEmptyAnswers) {
    request({"IBM"});
    parse("\"IBM\",\"12/11/2026\",\"4:00pm\",1,2,1,2,100,\"NYSE\",\"IBM\"");
    EXPECT_FALSE(batch.DownloadOk);
    EXPECT_EQ(batch.foundCount(), 0);

    for (bool third : {false, true}) {
        request({"IBM", "^DJI", "MSFT"}, {"Ibm", "Dow", ""});
        classifyEmptyAnswer(batch, third);
        EXPECT_EQ(batch.DownloadOk, !third);
        EXPECT_FALSE(batch.foundall);
        EXPECT_EQ(batch.notfound, (QStringList{"IBM", "^DJI", "MSFT"}));
        EXPECT_EQ(batch.notfoundName, (QStringList{"Ibm", "Dow", ""}));
    }
}

// Every requested symbol ends in exactly one of found, not found and rejected, whatever the
// answer holds; impossible and future dates are not found.
TEST_F(ReplyTest, EveryRequestedSymbolIsBookedOnceWhateverTheAnswer) {
    const QString good = "\"IBM\",\"12/11/2026\",\"4:00pm\",1,2,1,2,100,\"NYSE\",\"IBM\"\r\n";
    const auto line = [](const char* symbol, const char* date) {
        return QStringLiteral("\"%1\",\"%2\",\"4:00pm\",1,2,1,2,100,\"NYSE\",\"N\"\r\n")
            .arg(QLatin1String(symbol), QLatin1String(date));
    };
    struct Case {
        const char* what;
        QString answer;
        QStringList found;
    };
    const Case cases[] = {
        {"binary bytes", QString::fromLatin1("\x01\x02\xff\xfe,\x00\n\x7f\x80\n", 9), {}},
        {"header line only", "Symbol,Date,Time,Open,High,Low,Last,Volume,Exchange,Name\r\n", {}},
        {"a byte-order mark before the first symbol", QChar(0xfeff) + good, {"IBM"}},
        {"one line, no line end", good.trimmed(), {}},
        {"only some answered", good, {"IBM"}},
        {"no calendar day", line("IBM", "2/30/2026") + line("MSFT", "12/11/2026"), {"MSFT"}},
        {"own server, no calendar day",
         line("IBM", "20261345") + line("MSFT", "20261211"),
         {"MSFT"}},
        {"two days ahead", line("IBM", "12/16/2026") + line("MSFT", "12/15/2026"), {"MSFT"}},
        {"carriage returns only", QString(good).replace("\r\n", "\r"), {}},
    };
    for (const Case& c : cases) {
        request({"IBM", "MSFT", "ORCL"});
        parse(c.answer);
        QStringList all = batch.notfound + batch.SymbolsVerworpen;
        QStringList found;
        for (int i = 0; i < batch.foundCount(); ++i) found << row(i).symbol;
        all += found;
        all.sort();
        EXPECT_EQ(all, (QStringList{"IBM", "MSFT", "ORCL"})) << c.what;
        EXPECT_EQ(found, c.found) << c.what;
        EXPECT_TRUE(batch.SymbolsVerworpen.isEmpty()) << c.what;
        EXPECT_FALSE(batch.foundall) << c.what;
    }
}

TEST_F(ReplyTest, HistoryModeReadsTheFirstLineOnly) {
    options.historyMode = true;
    request({"IBM"});
    parse(
        "\"IBM\",\"12/11/2026\",\"4:00pm\",1,2,1,2,100,\"NYSE\",\"IBM\"\r\n"
        "\"IBM\",\"12/11/2026\",\"4:00pm\",1,2,1,2,100,\"NYSE\",\"IBM\"\r\n");
    EXPECT_EQ(batch.foundCount(), 1);
    EXPECT_TRUE(batch.DownloadOk);
    request({"IBM"});
    parse("\n\"IBM\",\"12/11/2026\",\"4:00pm\",1,2,1,2,100,\"NYSE\",\"IBM\"\r\n");
    EXPECT_FALSE(batch.DownloadOk);
    EXPECT_EQ(batch.foundCount(), 0);
}

}  // namespace
