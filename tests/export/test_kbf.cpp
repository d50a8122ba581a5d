/*
 * Tests the KBF layer: makeKbfRecord turns a date and prices, as numbers or as texts, into a
 * 14-byte record or refuses with a reason, and kbfRecordDate reads a date back from a record's
 * first two bytes. writeKbfRecord and writeKbfRecords store records one per day in date order, and
 * the batch call must give the same bytes as one call per record. The fixture names one file and
 * reads its dates back through kbfRecordDate.
 */
#include "data/numbers.h"
#include "export/kbf.h"
#include "exportenv.h"

using namespace xport;

namespace {

// Bytes are set in list order from index 0; bytes past the list keep the value r was built with.
KbfRecord bytesRecord(std::initializer_list<int> values) {
    KbfRecord r;
    int i = 0;
    for (int v : values) r.bytes[i++] = static_cast<unsigned char>(v);
    return r;
}

class Kbf : public ExportEnv {
  protected:
    QString file() const { return folder("kbf") + "ABN_AS.kbf"; }
    // close is used for all three prices and the volume is fixed at 100; the optional is
    // dereferenced, so the date must be one makeKbfRecord accepts.
    static KbfRecord rec(const char* date, double close = 10) {
        return *makeKbfRecord(QString::fromLatin1(date), close, close, close, 100);
    }
    // The dates of the file's records, in file order.
    std::vector<int> datesInFile() const {
        const QByteArray b = bytes(file());
        std::vector<int> dates;
        // Only whole records are read; a trailing partial record is not counted.
        for (qsizetype i = 0; i + kKbfRecordSize <= b.size(); i += kKbfRecordSize)
            dates.push_back(kbfRecordDate(static_cast<unsigned char>(b[i]),
                                          static_cast<unsigned char>(b[i + 1]))
                                .toInt());
        return dates;
    }
};

TEST_F(Kbf, RecordBytes) {
    // 27 August 2012: date word 12 + 128*8 + 2048*27 = 56332; high 12.5, low 12.05,
    // close 12.34 (12, 0, 87); volume 1234567 = 18 * 65536 + 214 * 256 + 135.
    EXPECT_EQ(makeKbfRecord(u"20120827", 12.5, 12.05, 12.34, 1234567),
              bytesRecord({12, 220, 12, 0, 128, 12, 0, 13, 12, 0, 87, 214, 18, 135}));
    // 15 January 1999, whole parts above one byte, a fraction of .995 or more.
    EXPECT_EQ(makeKbfRecord(u"19990115", 65535, 300.999, 0, 65535),
              bytesRecord({227, 120, 255, 255, 0, 44, 1, 255, 0, 0, 0, 255, 0, 255}));
}

// Values given as texts are read as their leading numbers: the same record and the same
// reason as from those numbers, whether the text is a plain price or not.
TEST_F(Kbf, ValuesAsTextsGiveWhatTheirLeadingNumbersGive) {
    // Every price is paired with every volume, 19 × 10 = 190 pairs, each built from the texts and
    // from their leading numbers.
    const char* prices[] = {"12.34",  "12.3",     "12.",   "0.99",  "0.995",  "12.345", "7",
                            "007.05", "65535.99", "65536", "99999", "-1",     "1e3",    " 12",
                            "12 ",    "",         ".5",    "1.2.3", "00012.5"};
    const char* volumes[] = {"1234567", "16777215", "16777216", "99999999", "123456789",
                             "12.5",    "0012",     "",         "-3",       "2e6"};
    for (const char* price : prices) {
        for (const char* volume : volumes) {
            SCOPED_TRACE(std::string(price) + " / " + volume);
            const QString p = QString::fromLatin1(price), v = QString::fromLatin1(volume);
            // The reasons start out different, so they can only end equal if both calls wrote the
            // same reason.
            QString whyText = "x", whyNumber = "y";
            KbfRecord made;
            std::optional<KbfRecord> fromText;
            // The text form reports success as a bool and fills made; fromText is set only when it
            // succeeds.
            if (makeKbfRecord(20120827, p, QStringView(u"1.5"), p, v, &made, &whyText))
                fromText = made;
            const double n = data::leadingNumber(p);
            const std::optional<KbfRecord> fromNumber =
                makeKbfRecord(20120827, n, 1.5, n, data::leadingNumber(v), &whyNumber);
            EXPECT_EQ(fromText, fromNumber);
            EXPECT_EQ(whyText, whyNumber);
        }
    }
}

TEST_F(Kbf, AMonthOutsideTheYearGivesAZeroSecondByte) {
    // Months 00 and 13 are both accepted; the second byte is 0 and the date reads back as day 00
    // of January 2012.
    for (const char* date : {"20120027", "20121327"}) {
        std::optional<KbfRecord> r = makeKbfRecord(QString::fromLatin1(date), 1, 1, 1, 1);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->bytes[0], 12);
        EXPECT_EQ(r->bytes[1], 0);
        EXPECT_EQ(kbfRecordDate(r->bytes[0], r->bytes[1]), "20120100");
    }
}

TEST_F(Kbf, ValuesThatDoNotFitAreRefusedOrMarkedNeverWrapped) {
    QString why;
    EXPECT_FALSE(makeKbfRecord(u"20120827", 65536, 1, 1, 1, &why));  // was stored as 0 + 255*256
    EXPECT_TRUE(why.contains("high"));
    // A negative low and a negative volume are refused like the high of 65536.
    EXPECT_FALSE(makeKbfRecord(u"20120827", 1, -0.5, 1, 1, &why));
    EXPECT_FALSE(makeKbfRecord(u"20120827", 1, 1, 1, -1, &why));
    // A volume beyond the three bytes: their largest value, with a warning.
    std::optional<KbfRecord> big = makeKbfRecord(u"20120827", 1, 1, 1, 3000000000.0, &why);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->bytes[11], 255);
    EXPECT_EQ(big->bytes[12], 255);
    EXPECT_EQ(big->bytes[13], 255);
    EXPECT_TRUE(why.contains("16777215"));
    // A volume of exactly 16777215 fits, so the reason is cleared.
    makeKbfRecord(u"20120827", 1, 1, 1, 16777215, &why);
    EXPECT_TRUE(why.isEmpty());
}

TEST_F(Kbf, RecordDatesFollowTheCurrentYear) {
    const struct {
        int byte0, byte1;
        const char* date;
    } cases[] = {
        {12, 220, "20120827"}, {227, 120, "19990115"}, {60, 8, "19600101"}, {10, 8, "20100101"},
        {26, 102, "20261212"}, {155, 8, "20270101"},   {28, 8, "20280101"}, {42, 8, "20420101"},
        {43, 8, "19430101"},   {12, 7, "201200"},      {12, 0, "20120100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kbfRecordDate(c.byte0, c.byte1), QString::fromLatin1(c.date)) << c.date;
}

TEST_F(Kbf, RecordsStayInDateOrderOnePerDay) {
    ASSERT_TRUE(writeKbfRecord(file(), rec("20120801")).ok());
    ASSERT_TRUE(writeKbfRecord(file(), rec("20120803")).ok());  // appended
    ASSERT_TRUE(writeKbfRecord(file(), rec("20120802")).ok());  // between
    // Each write lands in date order whatever the order of the calls.
    ASSERT_TRUE(writeKbfRecord(file(), rec("20120731")).ok());  // older than all: record 1
    EXPECT_EQ(datesInFile(), (std::vector<int>{20120731, 20120801, 20120802, 20120803}));
    // Rewriting an existing day replaces its record in place, so the file stays four records long
    // and the third record holds the new one.
    ASSERT_TRUE(writeKbfRecord(file(), rec("20120802", 55)).ok());  // same day overwrites
    EXPECT_EQ(bytes(file()).size(), 4 * kKbfRecordSize);
    EXPECT_EQ(bytes(file()).mid(2 * kKbfRecordSize, kKbfRecordSize),
              QByteArray(reinterpret_cast<const char*>(rec("20120802", 55).bytes.data()), 14));
}

TEST_F(Kbf, ManyRecordsAtOnceGiveWhatOneByOneGives) {
    put(file(), QByteArray());
    // 20261203 comes twice; as one by one, only one record for it must remain, and the list runs
    // into the next year.
    const char* days[] = {"20261201", "20261203", "20261130", "20261203", "20261202", "20270104"};
    std::vector<KbfRecord> records;
    double close = 1;
    for (const char* d : days) records.push_back(rec(d, close++));
    for (const KbfRecord& r : records) ASSERT_TRUE(writeKbfRecord(file(), r).ok());
    const QByteArray oneByOne = bytes(file());
    QFile::remove(file());
    ASSERT_TRUE(writeKbfRecords(file(), records).ok());
    EXPECT_EQ(bytes(file()), oneByOne);
    EXPECT_EQ(datesInFile(), (std::vector<int>{20261130, 20261201, 20261202, 20261203, 20270104}));
}

// Days that ascend into a file that ascends, as histories come: going on after its last day,
// overlapping it, with days between the stored ones, or before them all.
TEST_F(Kbf, AscendingDaysGiveWhatOneByOneGives) {
    const std::vector<const char*> stored = {"20261201", "20261203", "20261207", "20261208"};
    const std::vector<std::vector<const char*>> histories = {
        {"20261209", "20261210"},
        {"20261207", "20261208", "20261209"},
        {"20261203", "20261204", "20261208", "20261211"},
        {"20261130", "20261201"},
        {"20261202"},
    };
    for (const auto& days : histories) {
        SCOPED_TRACE(days.front());
        // The stored file is rebuilt before each path, so the one-by-one and batch writes start
        // from the same bytes.
        const auto storeOld = [&] {
            QFile::remove(file());
            for (const char* d : stored) ASSERT_TRUE(writeKbfRecord(file(), rec(d)).ok());
        };
        std::vector<KbfRecord> records;
        double close = 20;
        for (const char* d : days) records.push_back(rec(d, close++));
        storeOld();
        for (const KbfRecord& r : records) ASSERT_TRUE(writeKbfRecord(file(), r).ok());
        const QByteArray oneByOne = bytes(file());
        storeOld();
        ASSERT_TRUE(writeKbfRecords(file(), records).ok());
        EXPECT_EQ(bytes(file()), oneByOne);
    }
}

TEST_F(Kbf, AFileWithABrokenLastRecordIsLeftAlone) {
    // Twenty bytes are one whole record plus six, so the write must fail with kKbfBadRecordLength
    // and leave every byte as it was.
    const QByteArray broken(20, 'x');
    put(file(), broken);
    EXPECT_EQ(writeKbfRecord(file(), rec("20120801")).number(), kKbfBadRecordLength);
    EXPECT_EQ(bytes(file()), broken);
}

}  // namespace
