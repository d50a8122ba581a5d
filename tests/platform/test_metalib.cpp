// Writing MetaStock folders and reading them back: the bytes of the format, the 255-security
// boundary, record order, renames, errors and the folder lock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <tuple>

#include "platform/metalib.h"
#include "testfiles.h"

using namespace platform;
using namespace platform::metalib;

namespace {

// Each test gets a new temporary directory holding an empty folder named ms; dir_ is that folder's
// path, and a test may point it elsewhere before calling readAll or datesOf.
class MetaLib : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = tmp_.filePath("ms");
        // createFolder runs on a writer that is discarded at once, so each test opens the folder
        // itself.
        ASSERT_TRUE(metaWriter().createFolder(dir_).ok());
    }
    // Path of a file in the folder, spelled exactly as given, so file("MASTER") names only that
    // spelling.
    QString file(const QString& name) const { return dir_ + '/' + name; }

    // Symbol and name of every security, with its records, as a fresh reader sees them.
    std::vector<std::pair<QString, std::vector<Record>>> readAll() const {
        std::vector<std::pair<QString, std::vector<Record>>> out;
        // A reader of its own, so the result shows what is on disk and not what a writer still
        // open holds in memory.
        metaReader r;
        EXPECT_TRUE(r.openFolder(dir_).ok());
        // Walks the securities in folder order; a failed step records a test failure, but the loop
        // runs on until securitiesLeft reaches zero.
        while (r.securitiesLeft() > 0) {
            EXPECT_TRUE(r.nextSecurity().ok());
            EXPECT_TRUE(r.loadRecords().ok());
            out.push_back({r.securitySymbol(), r.records()});
        }
        return out;
    }

    std::vector<qint32> datesOf(const QString& symbol) const {
        metaReader r;
        EXPECT_TRUE(r.openFolder(dir_).ok());
        // findSymbol must make the security current before loadRecords; getDates then lists the
        // loaded dates in stored order.
        EXPECT_TRUE(r.findSymbol(symbol).ok());
        EXPECT_TRUE(r.loadRecords().ok());
        return r.getDates();
    }

    QTemporaryDir tmp_;
    QString dir_;
};

// A daily record around close: open is close-1, high close+1, low close-2, with time and open
// interest 0; day(20250106, 1) gives open 0, high 2, low -1, close 1 and volume 1000.
Record day(qint32 date, float close, float volume = 1000) {
    return Record{date, 0, close - 1, close + 1, close - 2, close, volume, 0};
}

TEST_F(MetaLib, ANewFolderHoldsTheBytesMetaStockReads) {
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    // addSecurity makes the new security current, so the record that follows goes to it;
    // flushRecords, commit and closeFolder then put everything on disk before the bytes are
    // compared.
    ASSERT_TRUE(w.addSecurity("ABC", "ABC Holding", kDaily).ok());
    ASSERT_TRUE(w.appendRecord(20240102, 0, 1.5, 2, 1, 1.75, 1000, 0).ok());
    ASSERT_TRUE(w.flushRecords().ok());
    ASSERT_TRUE(w.commit().ok());
    ASSERT_TRUE(w.closeFolder().ok());

    // Exact bytes of the header and the one entry, with the name padded with spaces to 16
    // characters and the symbol to 14.
    EXPECT_EQ(fileBytes(file("MASTER")),
              hexBytes("0100 0100") + QByteArray(49, '\0') + hexBytes("01 6500 1c 07 0000") +
                  QByteArray("ABC Holding     ") + hexBytes("0000 30611795 30611795 44 0000") +
                  QByteArray("ABC           ") + hexBytes("20 20 00"));
    EXPECT_EQ(fileBytes(file("EMASTER")),
              hexBytes("0100 0100") + QByteArray(188, '\0') +
                  hexBytes("3636 01 000000 07 7f 00 20 00") + QByteArray("ABC", 3) +
                  QByteArray(11 + 7, '\0') + QByteArray("ABC Holding") + QByteArray(5 + 12, '\0') +
                  hexBytes("44 00 0000 30619749 00000000 30619749 00000000") +
                  QByteArray(46, '\0') + hexBytes("e6d63401") + QByteArray(62, '\0'));
    // A header the size of one 28-byte record, then the single record.
    EXPECT_EQ(fileBytes(file("F1.DAT")),
              hexBytes("0000 0200") + QByteArray(24, '\0') +
                  hexBytes("30611795 00004081 00000082 00000081 00006081 00007a8a 00000000"));
    // With one security there is no XMASTER; it appears only once there are more than 255.
    EXPECT_FALSE(QFile::exists(file("XMASTER")));
}

TEST_F(MetaLib, RoundTripAcrossThe255SecuritiesOfMaster) {
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    metaReader during;
    // 257 securities, two past the last one that MASTER holds.
    for (int i = 1; i <= 257; ++i) {
        const QString symbol = QStringLiteral("S%1.AS").arg(i);
        ASSERT_TRUE(
            w.addSecurity(symbol, QStringLiteral("Security number %1 of the test").arg(i), kDaily)
                .ok())
            << i;
        // Closes of 10+i and 10.25+i, the second with volume i, so the records of every security
        // differ and a mix-up would show.
        ASSERT_TRUE(w.appendRecords({day(20191231, 10.0f + i), day(20200102, 10.25f + i, i)}).ok());
        if (i == 255 || i == 256) {  // a reader sees each addition while the writer stays open
            // openFolder is called again on the same reader to see the count now on disk.
            ASSERT_TRUE(during.openFolder(dir_).ok());
            EXPECT_EQ(during.securityCount(), i);
        }
    }
    ASSERT_TRUE(w.closeFolder().ok());

    // MASTER stops growing at 255 entries plus its header record, and EMASTER does the same.
    EXPECT_EQ(fileBytes(file("MASTER")).size(), 53 * 256);
    EXPECT_EQ(fileBytes(file("MASTER")).left(4), hexBytes("ff00 ff00"));
    EXPECT_EQ(fileBytes(file("EMASTER")).size(), 192 * 256);
    const QByteArray x = fileBytes(file("XMASTER"));
    // The two securities past 255 plus one header record, 150 bytes each.
    ASSERT_EQ(x.size(), 150 * 3);
    EXPECT_EQ(x.left(4), hexBytes("5dfe584d"));
    EXPECT_EQ(x.mid(10, 10), hexBytes("0200 0000 0200 0000 0201"));  // 2 records, next F258
    EXPECT_TRUE(QFile::exists(file("F255.DAT")));
    // From 256 on, the data files take the MWD extension, and no F256.DAT is made.
    EXPECT_TRUE(QFile::exists(file("F256.MWD")));
    EXPECT_TRUE(QFile::exists(file("F257.MWD")));
    EXPECT_FALSE(QFile::exists(file("F256.DAT")));

    const auto all = readAll();
    ASSERT_EQ(all.size(), 257u);
    for (int i = 1; i <= 257; ++i) {
        // readAll keeps folder order, so index i-1 holds security i.
        const auto& [symbol, records] = all[static_cast<size_t>(i - 1)];
        EXPECT_EQ(symbol, QStringLiteral("S%1.AS").arg(i));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0], day(20191231, 10.0f + i));
        EXPECT_EQ(records[1], day(20200102, 10.25f + i, i));
    }
    metaReader r;
    ASSERT_TRUE(r.openFolder(dir_).ok());
    ASSERT_TRUE(r.findSymbol("S256.AS").ok());
    EXPECT_EQ(r.securityName(), "Security number 256 of the test");
    EXPECT_TRUE(r.securityFile().endsWith("/F256.MWD"));
    EXPECT_TRUE(r.isMetaFolder(dir_));
}

// A folder of hundreds of securities is searched through an index of the symbols: every
// security is found in either case, before and after additions and renames, by the writer and
// by a reader, and a symbol taken in another case is refused.
TEST_F(MetaLib, LookupsInALargeFolderFindEachSecurityWhateverItsCase) {
    // 300 securities, so the lookups cover entries of MASTER and of XMASTER alike.
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    for (int i = 1; i <= 300; ++i)
        ASSERT_TRUE(w.addSecurity(QStringLiteral("S%1.AS").arg(i), "N", kDaily).ok()) << i;
    // True only when the select succeeds and lands on the stored spelling given as found.
    const auto selects = [&](const QString& asked, const QString& found) {
        const Status st = w.selectSecurity(asked);
        return st.ok() && w.securitySymbol() == found;
    };
    // The first security, the last one in MASTER, the first one in XMASTER and the last one added.
    for (int i : {1, 255, 256, 300}) {
        EXPECT_TRUE(selects(QStringLiteral("S%1.AS").arg(i), QStringLiteral("S%1.AS").arg(i)));
        EXPECT_TRUE(selects(QStringLiteral("s%1.as").arg(i), QStringLiteral("S%1.AS").arg(i)));
    }
    // One past the last security added.
    EXPECT_EQ(w.selectSecurity("S301.AS").number(), kSecurityNotFound);
    // S7.AS is stored, and a symbol differing only in case counts as taken.
    EXPECT_EQ(w.addSecurity("s7.as", "N", kDaily).number(), kSecurityExists);

    // An addition after the lookups, and renames.
    ASSERT_TRUE(w.addSecurity("Late.AS", "N", kDaily).ok());
    // Found in upper case although stored as Late.AS.
    EXPECT_TRUE(selects("LATE.AS", "Late.AS"));
    ASSERT_TRUE(w.renameSecurity("S100.AS", "N", "New.AS").ok());
    EXPECT_EQ(w.selectSecurity("S100.AS").number(), kSecurityNotFound);
    EXPECT_TRUE(selects("new.as", "New.AS"));
    // The entry after the renamed one is still found.
    EXPECT_TRUE(selects("S101.AS", "S101.AS"));
    // s6.AS matches the stored S6.AS whatever the case, so the rename is refused.
    EXPECT_EQ(w.renameSecurity("S5.AS", "N", "s6.AS").number(), kSecurityExists);
    EXPECT_EQ(w.addSecurity("late.as", "N", kDaily).number(), kSecurityExists);
    ASSERT_TRUE(w.closeFolder().ok());

    metaReader r;
    ASSERT_TRUE(r.openFolder(dir_).ok());
    // The 300 securities plus Late.AS; the rename left the count as it was.
    EXPECT_EQ(r.securityCount(), 301);
    for (const char* symbol : {"s1.as", "S299.AS", "late.as", "NEW.AS"}) {
        ASSERT_TRUE(r.findSymbol(symbol).ok()) << symbol;
        EXPECT_EQ(r.securitySymbol().toUpper(), QString(symbol).toUpper());
    }
    // A reader reports a symbol it cannot find as kNothingCurrent, where the writer gives
    // kSecurityNotFound.
    EXPECT_EQ(r.findSymbol("S100.AS").number(), kNothingCurrent);
}

// A security created with its records holds what an addition and an append of them write:
// the same bytes in every index and data file, on both sides of the 255-security boundary,
// daily and intraday, records sorted and repeats dropped.
TEST_F(MetaLib, ASecurityAddedWithItsRecordsHoldsWhatAnAdditionAndAnAppendWrite) {
    // A second folder, written by addSecurity and then appendRecords, to be compared byte for byte
    // with the one written by addSecurity with its records.
    const QString apart = tmp_.filePath("apart");
    ASSERT_TRUE(metaWriter().createFolder(apart).ok());
    const auto rowsOf = [](int i) -> std::vector<Record> {
        if (i % 50 == 7)  // out of order, with a repeated date: the last one given counts
            return {day(20250107, i), day(20250106, i), day(20250107, i + 0.5f)};
        // Securities 9, 59, 109, 159 and 209 get no records at all.
        if (i % 50 == 9) return {};
        return {day(20191231, 10.0f + i), day(20200102, 10.25f + i, i), day(20200103, i)};
    };
    metaWriter together, split;
    ASSERT_TRUE(together.openFolder(dir_).ok());
    ASSERT_TRUE(split.openFolder(apart).ok());
    for (int i = 1; i <= 258; ++i) {
        const QString symbol = QStringLiteral("S%1").arg(i),
                      name = QStringLiteral("Name %1").arg(i);
        // Intraday on both sides of the boundary: 3 has its entry in MASTER, 257 in XMASTER.
        const int periodicity = i == 3 || i == 257 ? kIntraday : kDaily;
        std::vector<Record> rows = rowsOf(i);
        if (periodicity == kIntraday)
            for (Record& r : rows) r.time = 93000 + 100 * static_cast<int>(&r - rows.data());
        ASSERT_TRUE(together.addSecurity(symbol, name, periodicity, rows).ok()) << i;
        ASSERT_TRUE(split.addSecurity(symbol, name, periodicity).ok()) << i;
        ASSERT_TRUE(split.appendRecords(rows).ok()) << i;
        // The writer goes on from the records it wrote.
        if (i == 4 || i == 258) {
            int count = 0;
            qint32 first = 0, last = 0;
            ASSERT_TRUE(together.storedSpan(&count, &first, &last).ok());
            EXPECT_EQ(std::make_tuple(count, first, last), std::make_tuple(3, 20191231, 20200103));
            ASSERT_TRUE(together.appendRecord(20200106, 0, 1, 2, 0.5, 1.5, 10, 0).ok());
            ASSERT_TRUE(split.appendRecord(20200106, 0, 1, 2, 0.5, 1.5, 10, 0).ok());
        }
    }
    ASSERT_TRUE(together.closeFolder().ok());
    ASSERT_TRUE(split.closeFolder().ok());
    const QStringList names = QDir(apart).entryList(QDir::Files, QDir::Name);
    // The same file names, in name order, before any bytes are compared.
    ASSERT_EQ(QDir(dir_).entryList(QDir::Files, QDir::Name), names);
    // Security 258 reached the MWD extension.
    ASSERT_TRUE(names.contains("F258.MWD"));
    for (const QString& n : names)
        EXPECT_EQ(fileBytes(file(n)), fileBytes(apart + '/' + n)) << n.toStdString();
}

// Records that do not fit stop the addition before anything is written.
TEST_F(MetaLib, ASecurityWithARecordThatDoesNotFitIsNotAdded) {
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    // ABC has one record, so the folder already holds a data file before the refused calls.
    ASSERT_TRUE(w.addSecurity("ABC", "ABC", kDaily, {day(20250106, 1)}).ok());
    // The file list and MASTER are kept to show that the refused calls wrote nothing.
    const QStringList before = QDir(dir_).entryList(QDir::Files, QDir::Name);
    const QByteArray master = fileBytes(file("MASTER"));
    // After a good date of its month too, and as appendRecords takes them.
    const std::vector<std::vector<qint32>> refused = {
        {20250106, 20251301}, {20250106, 20250132}, {20250131, 20250100}, {20250106, -90}};
    for (const std::vector<qint32>& dates : refused) {
        std::vector<Record> rows;
        for (qint32 d : dates) rows.push_back(day(d, 1));
        EXPECT_EQ(w.addSecurity("NEW", "New", kDaily, rows).number(), kInvalidArgument)
            << dates.back();
        // ABC is selected again each time, since appendRecords works on the current security.
        ASSERT_TRUE(w.selectSecurity("ABC").ok());
        EXPECT_EQ(w.appendRecords(rows).number(), kInvalidArgument) << dates.back();
    }
    // A valid record does not make a taken symbol acceptable.
    EXPECT_EQ(w.addSecurity("ABC", "Again", kDaily, {day(20250107, 1)}).number(), kSecurityExists);
    EXPECT_EQ(QDir(dir_).entryList(QDir::Files, QDir::Name), before);
    EXPECT_EQ(fileBytes(file("MASTER")), master);
    // The refused NEW left no entry behind.
    EXPECT_EQ(w.selectSecurity("NEW").number(), kSecurityNotFound);
}

TEST_F(MetaLib, AFolderTakesTheSixThousandOfTheLargestSetting) {
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    // 6000 additions, each of which must succeed.
    for (int i = 1; i <= 6000; ++i)
        ASSERT_TRUE(w.addSecurity(QString("S%1").arg(i), "x", kDaily).ok()) << i;
    ASSERT_TRUE(w.selectSecurity("S6000").ok());
    // A record only for the last security, whose data file is F6000.MWD.
    ASSERT_TRUE(w.appendRecord(20260105, 0, 1, 1, 1, 1, 1, 0).ok());
    ASSERT_TRUE(w.closeFolder().ok());
    // 5745 securities past 255 plus the header record.
    EXPECT_EQ(fileBytes(file("XMASTER")).size(), 150 * (6000 - 255 + 1));
    metaReader r;
    ASSERT_TRUE(r.openFolder(dir_).ok());
    EXPECT_EQ(r.securityCount(), 6000);
    ASSERT_TRUE(r.findSymbol("S6000").ok());
    EXPECT_TRUE(r.securityFile().endsWith("/F6000.MWD"));
    ASSERT_TRUE(r.loadRecords().ok());
    EXPECT_EQ(r.recordCount(), 1);
}

TEST_F(MetaLib, RecordsStayInDateOrderWhereverTheyAreAppended) {
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    ASSERT_TRUE(w.addSecurity("ABC", "ABC", kDaily).ok());
    // The stored range is now 20250106 to 20250110.
    ASSERT_TRUE(w.appendRecords({day(20250106, 1), day(20250107, 2), day(20250110, 3)}).ok());
    // A history before the stored range, given out of order, and a day inside it.
    ASSERT_TRUE(w.appendRecords({day(20241231, 4), day(20241230, 5), day(20250108, 6)}).ok());
    // A current quote after it, and one of a stored date, which replaces that record.
    ASSERT_TRUE(w.appendRecord(20250113, 0, 7, 8, 6, 7, 100, 0).ok());
    // 20250107 again with close 9, which replaces the record of that date.
    ASSERT_TRUE(w.appendRecord(20250107, 0, 9, 9, 9, 9, 200, 0).ok());
    // The arrays of the package import, rows of one date given twice: the later counts.
    ASSERT_TRUE(w.appendRecords({20260102, 20260102}, {0, 0}, {1, 2}, {1, 2}, {1, 2}, {1, 2},
                                {10, 20}, {0, 0})
                    .ok());
    ASSERT_TRUE(w.closeFolder().ok());
    EXPECT_EQ(datesOf("ABC"), (std::vector<qint32>{20241230, 20241231, 20250106, 20250107, 20250108,
                                                   20250110, 20250113, 20260102}));
    const auto all = readAll();
    // Position 3 of the sorted list is 20250107, now closing at 9; position 7 is 20260102, with
    // the later row's volume of 20.
    EXPECT_FLOAT_EQ(all[0].second[3].close, 9.0f);
    EXPECT_FLOAT_EQ(all[0].second[7].volume, 20.0f);
    // The index shows the first and last date: MASTER in MBF, EMASTER also as a whole number.
    EXPECT_EQ(fileBytes(file("MASTER")).mid(53 + 25, 8), hexBytes("70841795 30d21995"));
    EXPECT_EQ(fileBytes(file("EMASTER")).mid(192 + 126, 4), hexBytes("4edb3401"));
}

TEST_F(MetaLib, IntradayBarsAreKeptByDateAndTime) {
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    ASSERT_TRUE(w.addSecurity("EURUSD", "EURUSD", kIntraday).ok());
    ASSERT_TRUE(w.writeIntradayRecord(20261214, 170500, 0, 1.2, 1.1, 1.15, 0, 0).ok());
    // An earlier time after a later one is sorted in before it.
    ASSERT_TRUE(w.writeIntradayRecord(20261214, 170400, 0, 1.2, 1.1, 1.14, 0, 0).ok());
    // The same date and time as the first bar replaces it, so the close read back is 1.16.
    ASSERT_TRUE(w.writeIntradayRecord(20261214, 170500, 0, 1.2, 1.1, 1.16, 0, 0).ok());
    ASSERT_TRUE(w.commit().ok());
    ASSERT_TRUE(w.closeFolder().ok());
    const auto all = readAll();
    ASSERT_EQ(all[0].second.size(), 2u);
    EXPECT_EQ(all[0].second[0].time, 170400);
    EXPECT_EQ(all[0].second[1].time, 170500);
    EXPECT_FLOAT_EQ(all[0].second[1].close, 1.16f);
    // Eight fields of 4 bytes; EMASTER says intraday with all eight.
    EXPECT_EQ(fileBytes(file("F1.DAT")).size(), 32 * 3);
    EXPECT_EQ(fileBytes(file("EMASTER")).mid(192 + 6, 2), hexBytes("08ff"));
    EXPECT_EQ(fileBytes(file("EMASTER")).mid(192 + 60, 4), hexBytes("49 00 0100"));  // 1 minute
}

TEST_F(MetaLib, ChangeRecordAndHasDate) {
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    ASSERT_TRUE(w.addSecurity("ABC", "ABC", kDaily).ok());
    // No records yet, so no date is found.
    EXPECT_FALSE(w.hasDate(20250106));
    ASSERT_TRUE(w.appendRecords({day(20250106, 1), day(20250107, 2), day(20250108, 3)}).ok());
    for (qint32 d : {20250106, 20250107, 20250108}) EXPECT_TRUE(w.hasDate(d)) << d;
    // The day before the range, the day after it and another date before it.
    for (qint32 d : {20250105, 20250109, 20250101}) EXPECT_FALSE(w.hasDate(d)) << d;

    // The first date finds the record and the second is its date afterwards; the new volume 777 is
    // read back by the reader.
    ASSERT_TRUE(w.changeRecord(20250107, 20250107, 0, 5, 6, 4, 5.5, 777, 0).ok());
    // No record has that date, so nothing is changed.
    EXPECT_EQ(w.changeRecord(20250109, 20250109, 0, 1, 1, 1, 1, 1, 0).number(), kNothingCurrent);
    // Moving a record to another date keeps the order.
    ASSERT_TRUE(w.changeRecord(20250106, 20250110, 0, 1, 1, 1, 1, 1, 0).ok());
    ASSERT_TRUE(w.closeFolder().ok());

    metaReader r;
    ASSERT_TRUE(r.openFolder(dir_).ok());
    ASSERT_TRUE(r.findSymbol("ABC").ok());
    // seekDate takes the date as text.
    ASSERT_TRUE(r.seekDate("20250107").ok());
    ASSERT_TRUE(r.readRecord().ok());
    EXPECT_FLOAT_EQ(r.recordVolume(), 777.0f);
    // The old date of the moved record is gone.
    EXPECT_EQ(r.seekDate("20250106").number(), kNothingCurrent);
    EXPECT_EQ(r.getDates(), (std::vector<qint32>{20250107, 20250108, 20250110}));
    EXPECT_EQ(r.recordCount(), 3);
}

// Other programs spell the data files in lower case, or mix the cases; the library finds each
// under the spelling it has, also when it looks at the folder as a whole.
TEST_F(MetaLib, DataFilesAreFoundWhateverTheirSpelling) {
    {
        metaWriter w;
        ASSERT_TRUE(w.openFolder(dir_).ok());
        for (int i = 1; i <= 12; ++i)
            ASSERT_TRUE(w.addSecurity(QStringLiteral("S%1").arg(i), "S", kDaily).ok());
    }
    // Cycled by (i-1)%4: security 1 gets f1.dat, 2 gets F2.dat, 3 gets f3.DAT and 4 keeps F4.DAT.
    const QStringList spelled = {"f%1.dat", "F%1.dat", "f%1.DAT", "F%1.DAT"};
    QStringList expected;
    for (int i = 1; i <= 12; ++i) {
        const QString name = spelled[(i - 1) % 4].arg(i);
        // The writer created every file as F%1.DAT, so only the other spellings need a rename.
        if (name != QStringLiteral("F%1.DAT").arg(i)) {
            ASSERT_TRUE(QFile::rename(file(QStringLiteral("F%1.DAT").arg(i)), file(name)));
        }
        expected << file(name);
    }
    // A reader, and a writer holding the folder, both past the first few names.
    metaReader r;
    // A reader walking the folder must give each file under its renamed spelling.
    ASSERT_TRUE(r.openFolder(dir_).ok());
    QStringList files;
    while (r.securitiesLeft() > 0) {
        ASSERT_TRUE(r.nextSecurity().ok());
        files << r.securityFile();
    }
    EXPECT_EQ(files, expected);
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    for (int i = 1; i <= 12; ++i) {
        ASSERT_TRUE(w.selectSecurity(QStringLiteral("S%1").arg(i)).ok());
        // The writer reports the same spellings as the reader.
        EXPECT_EQ(w.securityFile(), expected[i - 1]);
        ASSERT_TRUE(w.appendRecord(20250106, 0, 1, 1, 1, i, 1, 0).ok());
    }
    // QDir name filters ignore case unless QDir::CaseSensitive is given, so F* counts every
    // spelling, and 12 means the appends made no new file.
    EXPECT_EQ(QDir(dir_).entryList({"F*"}, QDir::Files).size(), 12);  // no second spelling made
    // Each security holds its one record.
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(datesOf(QStringLiteral("S%1").arg(i)).size(), 1u);
}

// A history written in one go holds, record by record, the bytes of each value in the format,
// whatever values the columns hold (zero, tiny, huge, negative, not a number), and nothing
// past its last record.
TEST_F(MetaLib, RecordsWrittenInBulkHoldEachValueInTheFormat) {
    // Zeros of both signs, denormals, ordinary values, values of the largest magnitude, infinity
    // and NaN.
    const float specials[] = {0.0f,
                              -0.0f,
                              1e-39f,
                              1e-45f,
                              1.5f,
                              -2.25f,
                              1.7e38f,
                              -3.4e38f,
                              std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    // A fixed seed, so every run writes the same rows.
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, std::size(specials) - 1);
    std::uniform_real_distribution<float> price(0.01f, 5000.0f);
    std::vector<Record> rows;
    for (int i = 0; i < 500; ++i) {
        // Year 1970 plus i/28, month 1 plus i%12, day 1 plus i%28; i=30 gives 19710703. Within
        // each block of 28 the days differ, so no date repeats and none is dropped.
        const qint32 date = 19700101 + (i / 28) * 10000 + (i % 12) * 100 + i % 28;
        Record r{date,          0, price(random), price(random), price(random), price(random),
                 price(random), 0};
        // Special values go into open every third row, into volume every fifth row and into open
        // interest every seventh row.
        if (i % 3 == 0) r.open = specials[pick(random)];
        if (i % 5 == 0) r.volume = specials[pick(random)];
        if (i % 7 == 0) r.openInterest = specials[pick(random)];
        rows.push_back(r);
    }
    // Sorted here, so row i is the record at position i+1 in the file.
    std::sort(rows.begin(), rows.end(),
              [](const Record& a, const Record& b) { return a.date < b.date; });
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    ASSERT_TRUE(w.addSecurity("ABC", "Abc", kDaily).ok());
    ASSERT_TRUE(w.appendRecords(rows).ok());
    ASSERT_TRUE(w.closeFolder().ok());

    QFile f(file("F1.DAT"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // One 28-byte header slot plus 28 bytes per record: seven 4-byte fields, with no time in a
    // daily file.
    ASSERT_EQ(bytes.size(), qsizetype(28 * (rows.size() + 1)));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Record& r = rows[i];
        QByteArray expected;
        for (float v :
             {float(r.date - 19000000), r.open, r.high, r.low, r.close, r.volume, r.openInterest}) {
            const auto mbf = toMbf(v);
            expected.append(reinterpret_cast<const char*>(mbf.data()), 4);
        }
        // Compared as hex, so a mismatch prints readable bytes.
        ASSERT_EQ(bytes.mid(qsizetype(28 * (i + 1)), 28).toHex(), expected.toHex()) << i;
    }
}

// What the writer tells of the security it holds agrees with what a reader finds.
TEST_F(MetaLib, TheWriterAnswersForTheSecurityItHolds) {
    metaWriter w;
    int count = -1;
    qint32 first = -1, last = -1;
    // No folder is open yet.
    EXPECT_EQ(w.storedSpan(&count, &first, &last).number(), kNothingCurrent);
    ASSERT_TRUE(w.openFolder(dir_).ok());
    EXPECT_EQ(w.securityCount(), 0);
    // No security is current, so there is no file.
    EXPECT_EQ(w.securityFile(), QString());
    // Spaces around the symbol are dropped, so it is found later as ABC.AS.
    ASSERT_TRUE(w.addSecurity(" ABC.AS ", "Abc", kDaily).ok());
    ASSERT_TRUE(w.storedSpan(&count, &first, &last).ok());
    // A new security holds no records, so count, first and last are all 0.
    EXPECT_EQ(std::tuple(count, first, last), std::tuple(0, 0, 0));
    ASSERT_TRUE(w.appendRecords({day(20250107, 2), day(20250106, 1), day(20250110, 3)}).ok());
    ASSERT_TRUE(w.storedSpan(&count, &first, &last).ok());
    // Given out of order, the span still runs from the earliest date to the latest.
    EXPECT_EQ(std::tuple(count, first, last), std::tuple(3, 20250106, 20250110));
    ASSERT_TRUE(w.addSecurity("XYZ", "Xyz", kDaily).ok());
    EXPECT_EQ(w.securityCount(), 2);
    // Selected in lower case after XYZ had become current.
    ASSERT_TRUE(w.selectSecurity("abc.as").ok());
    ASSERT_TRUE(w.storedSpan(&count, &first, &last).ok());
    EXPECT_EQ(count, 3);

    metaReader r;
    ASSERT_TRUE(r.openFolder(dir_).ok());
    ASSERT_TRUE(r.findSymbol("ABC.AS").ok());
    EXPECT_EQ(w.securitySymbol(), r.securitySymbol());
    EXPECT_EQ(w.securityFile(), r.securityFile());
    // The first security's data file is F1.DAT.
    EXPECT_EQ(w.securityFile(), file("F1.DAT"));

    // Selecting again after a change of the index finds what the index says now.
    ASSERT_TRUE(w.renameSecurity("ABC.AS", "Abc", "NEW").ok());
    EXPECT_EQ(w.selectSecurity("ABC.AS").number(), kSecurityNotFound);
    // The new symbol is found in either case and keeps the same data file.
    ASSERT_TRUE(w.selectSecurity("new").ok());
    EXPECT_EQ(w.securityFile(), file("F1.DAT"));
}

TEST_F(MetaLib, RenamesKeepTheDataAndRefuseATakenSymbol) {
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    ASSERT_TRUE(w.addSecurity("ABC", "ABC", kDaily).ok());
    ASSERT_TRUE(w.appendRecord(20250106, 0, 1, 1, 1, 1, 1, 0).ok());
    ASSERT_TRUE(w.addSecurity("XYZ", "XYZ", kDaily).ok());
    // The name correction's two steps through a temporary symbol.
    ASSERT_TRUE(w.renameSecurity("ABC", "ABC Holding International", "l1l1l1l1").ok());
    ASSERT_TRUE(w.renameSecurity("l1l1l1l1", "ABC Holding International", "ABC").ok());
    // xyz matches the stored XYZ whatever the case.
    EXPECT_EQ(w.renameSecurity("ABC", "x", "xyz").number(), kSecurityExists);
    EXPECT_EQ(w.renameSecurity("NONE", "x", "NEW").number(), kSecurityNotFound);
    // Both the symbol and the name change.
    ASSERT_TRUE(w.renameSecurity("XYZ", "XYZ Corp", "XYZ.L").ok());
    ASSERT_TRUE(w.closeFolder().ok());

    metaReader r;
    ASSERT_TRUE(r.openFolder(dir_).ok());
    ASSERT_TRUE(r.findSymbol("ABC").ok());
    EXPECT_EQ(r.securityName(), "ABC Holding International");
    ASSERT_TRUE(r.loadRecords().ok());
    EXPECT_EQ(r.recordCount(), 1);
    // The temporary symbol left no entry.
    EXPECT_FALSE(r.hasSymbol("l1l1l1l1"));
    EXPECT_FALSE(r.hasSymbol("XYZ"));
    EXPECT_TRUE(r.hasSymbol("XYZ.L"));
    // MASTER holds the first 16 characters, EMASTER the whole name.
    EXPECT_EQ(fileBytes(file("MASTER")).mid(53 + 7, 16), QByteArray("ABC Holding Inte"));
}

TEST_F(MetaLib, NamesAreCutTo44Characters) {
    // 60 characters: 50 times N, then ten digits.
    const QString sixty = QString("N").repeated(50) + "0123456789";
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    // 256 securities, so S256 has its entry in XMASTER.
    for (int i = 1; i <= 256; ++i)
        ASSERT_TRUE(w.addSecurity(QString("S%1").arg(i), sixty, kDaily).ok());
    ASSERT_TRUE(w.closeFolder().ok());
    metaReader r;
    ASSERT_TRUE(r.openFolder(dir_).ok());
    for (const char* s : {"S1", "S256"}) {  // in EMASTER and in XMASTER
        ASSERT_TRUE(r.findSymbol(s).ok());
        EXPECT_EQ(r.securityName(), sixty.left(44)) << s;
    }
}

TEST_F(MetaLib, FailuresCarryTheLibrarysErrorNumbers) {
    metaWriter w;
    metaReader r;
    EXPECT_EQ(w.selectSecurity("ABC").number(), kNothingCurrent);  // no folder open
    EXPECT_EQ(w.appendRecord(20250106, 0, 1, 1, 1, 1, 1, 0).number(), kNothingCurrent);
    EXPECT_EQ(r.nextSecurity().number(), kNothingCurrent);
    EXPECT_EQ(r.loadRecords().number(), kNothingCurrent);
    EXPECT_EQ(r.readRecord().number(), kNothingCurrent);
    // A folder that does not exist gives the shared path-not-found number.
    EXPECT_EQ(w.openFolder(dir_ + "/missing").number(), err::kPathNotFound);

    ASSERT_TRUE(w.openFolder(dir_).ok());
    // A folder is open, but no security is current.
    EXPECT_EQ(w.appendRecord(20250106, 0, 1, 1, 1, 1, 1, 0).number(), kNothingCurrent);
    ASSERT_TRUE(w.addSecurity("ABC", "ABC", kDaily).ok());
    // Each call runs as the array is built, in the order written, on the open folder where ABC was
    // added.
    struct Case {
        const char* what;
        Status status;
        int number;
    } cases[] = {
        {"same symbol", w.addSecurity("ABC", "again", kDaily), kSecurityExists},
        {"same symbol, other case", w.addSecurity("abc", "again", kDaily), kSecurityExists},
        {"empty symbol", w.addSecurity("  ", "x", kDaily), kInvalidArgument},
        {"15 characters", w.addSecurity("ABCDEFGHIJKLMNO", "x", kDaily), kInvalidArgument},
        {"unknown symbol", w.selectSecurity("NONE"), kSecurityNotFound},
        {"date of 7 digits", w.appendRecord(2025010, 0, 1, 1, 1, 1, 1, 0), kInvalidArgument},
        {"month 13", w.appendRecord(20251301, 0, 1, 1, 1, 1, 1, 0), kInvalidArgument},
        {"time 25:00", w.writeIntradayRecord(20250106, 250000, 1, 1, 1, 1, 1, 0), kInvalidArgument},
        {"arrays of two lengths", w.appendRecords({20250106}, {0}, {1}, {1}, {1}, {1}, {1, 2}, {0}),
         kInvalidArgument},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status.number(), c.number) << c.what;
    ASSERT_TRUE(w.closeFolder().ok());
    // After closeFolder there is nothing to commit.
    EXPECT_EQ(w.commit().number(), kNothingCurrent);

    ASSERT_TRUE(r.openFolder(dir_).ok());
    // Before nextSecurity nothing is current, and an unknown symbol gives kNothingCurrent.
    EXPECT_EQ(r.findSymbol("NONE").number(), kNothingCurrent);
    // A date of four digits is refused.
    EXPECT_EQ(r.seekDate("2025").number(), kInvalidArgument);
    ASSERT_TRUE(r.nextSecurity().ok());
    EXPECT_EQ(r.findSymbol("NONE").number(), kNothingCurrent);
    EXPECT_EQ(r.securitySymbol(), "ABC");  // the current security stays
    // Past the only security.
    EXPECT_EQ(r.nextSecurity().number(), kNothingCurrent);
    ASSERT_TRUE(r.closeSecurity().ok());
    // closeSecurity leaves no security current, so the symbol reads empty.
    EXPECT_EQ(r.securitySymbol(), "");
    ASSERT_TRUE(r.closeFolder().ok());
    ASSERT_TRUE(r.closeFolder().ok());  // closing twice does no harm
}

TEST_F(MetaLib, ADamagedIndexIsRefusedAndLeftAlone) {
    QFile m(file("MASTER"));
    ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    // MASTER cut to two bytes, too short for its 53-byte header.
    m.write("\x01\x00", 2);
    m.close();
    metaReader r;
    EXPECT_EQ(r.openFolder(dir_).number(), kBadFolder);
    metaWriter w;
    EXPECT_EQ(w.openFolder(dir_).number(), kBadFolder);
    // Neither the reader nor the writer rewrote the damaged file.
    EXPECT_EQ(fileBytes(file("MASTER")), QByteArray("\x01\x00", 2));
}

TEST_F(MetaLib, BytesThatNoHeaderCountsAreIgnoredAndDropped) {
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    ASSERT_TRUE(w.addSecurity("ABC", "ABC", kDaily).ok());
    ASSERT_TRUE(w.appendRecord(20250106, 0, 1, 1, 1, 1, 1, 0).ok());
    {  // what a write cut short leaves: one whole record and part of another, not counted
        QFile f(file("F1.DAT"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(28 + 9, '\x55'));
    }
    // The reader believes the header, so only the first record shows.
    EXPECT_EQ(datesOf("ABC"), std::vector<qint32>{20250106});
    // The next change opens the folder again, as every change of the export does.
    ASSERT_TRUE(w.openFolder(dir_).ok());
    ASSERT_TRUE(w.selectSecurity("ABC").ok());
    ASSERT_TRUE(w.appendRecord(20250107, 0, 2, 2, 2, 2, 2, 0).ok());
    ASSERT_TRUE(w.closeFolder().ok());
    // The header slot and two records: the 37 stray bytes are gone and the new record stands after
    // the first one.
    EXPECT_EQ(fileBytes(file("F1.DAT")).size(), 28 * 3);
    EXPECT_EQ(datesOf("ABC"), (std::vector<qint32>{20250106, 20250107}));
}

// A cut file: its header counts records that are not there. The records there are count, and
// the next one goes after them.
TEST_F(MetaLib, AHeaderCountingMoreThanTheFileHoldsIsNotBelieved) {
    {
        metaWriter w;
        ASSERT_TRUE(w.openFolder(dir_).ok());
        // The writer goes out of scope before the header is altered.
        ASSERT_TRUE(w.addSecurity("ABC", "ABC", kDaily, {day(20250106, 1), day(20250107, 2)}).ok());
    }
    {
        QFile f(file("F1.DAT"));
        // The record count lies at offset 2 of the data file, where the check at the end reads it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(2));
        f.write(hexBytes("0600"));  // five records
    }
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    ASSERT_TRUE(w.selectSecurity("ABC").ok());
    int count = 0;
    qint32 first = 0, last = 0;
    ASSERT_TRUE(w.storedSpan(&count, &first, &last).ok());
    // Only the two records really in the file are counted.
    EXPECT_EQ(std::make_tuple(count, first, last), std::make_tuple(2, 20250106, 20250107));
    ASSERT_TRUE(w.appendRecord(20250108, 0, 3, 3, 3, 3, 3, 0).ok());
    ASSERT_TRUE(w.closeFolder().ok());
    // Three records now, and the count field is one above them because it counts the header slot
    // too.
    EXPECT_EQ(fileBytes(file("F1.DAT")).mid(2, 2), hexBytes("0400"));
    EXPECT_EQ(datesOf("ABC"), (std::vector<qint32>{20250106, 20250107, 20250108}));
}

TEST_F(MetaLib, IntradayFilesGrowPastWhatTheHeaderCounts) {
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    ASSERT_TRUE(w.addSecurity("EURUSD", "EURUSD", kIntraday).ok());
    std::vector<Record> bars;
    for (int day = 0; day < 50; ++day)  // 50 days of 1,400 minutes: 70,000 bars
        for (int minute = 0; minute < 1400; ++minute)
            bars.push_back({20260101 + (day / 28) * 100 + day % 28,
                            (minute / 60) * 10000 + (minute % 60) * 100, 0, 1.1f, 1.0f, 1.05f, 0,
                            0});
    // 70,000 bars in one call, more than the 16-bit count can hold.
    ASSERT_TRUE(w.appendRecords(bars).ok());
    // The 16-bit header stops at 65535; the file's length counts the rest.
    EXPECT_EQ(fileBytes(file("F1.DAT")).mid(2, 2), hexBytes("ffff"));
    // One more bar on a later date, after the count has stopped.
    ASSERT_TRUE(w.writeIntradayRecord(20260302, 120000, 0, 1, 1, 1, 0, 0).ok());
    ASSERT_TRUE(w.closeFolder().ok());
    metaReader r;
    ASSERT_TRUE(r.openFolder(dir_).ok());
    ASSERT_TRUE(r.findSymbol("EURUSD").ok());
    ASSERT_TRUE(r.loadRecords().ok());
    // 70,000 plus one, which the reader can only know from the file's length.
    ASSERT_EQ(r.recordCount(), 70001);
    EXPECT_EQ(r.records().back().date, 20260302);
    EXPECT_EQ(r.records().back().time, 120000);
}

// ---- the folder lock ----

// Runs body in a child process; its exit code is the answer.
int inChild(const std::function<int()>& body) {
    // The child runs body and leaves through _exit, which skips atexit handlers and stdio
    // flushing, so the test framework's exit path does not run in the child.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // -1 when the child did not exit normally, for example when a signal killed it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool lockedElsewhere(const QString& dir) {
    // A new descriptor of the folder; flock locks belong to an open file description, so this
    // attempt is refused even by a lock that this same process holds through another description.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    // Only EWOULDBLOCK counts as locked; a lock gained here is released by the close.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

TEST_F(MetaLib, AnOpenWriterHoldsTheFolderAgainstOtherProcesses) {
    metaWriter w, second;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    // The open writer holds an exclusive flock on the folder.
    EXPECT_TRUE(lockedElsewhere(dir_));
    // A second writer of this process shares the folder.
    ASSERT_TRUE(second.openFolder(dir_).ok());
    ASSERT_TRUE(second.addSecurity("ABC", "ABC", kDaily).ok());
    ASSERT_TRUE(w.selectSecurity("ABC").ok());
    // Another process is refused with 1652 and changes nothing.
    EXPECT_EQ(inChild([&] {
                  // In the child, a writer of its own meets the lock the parent holds and must get
                  // kFolderInUse.
                  metaWriter other;
                  const Status st = other.openFolder(dir_);
                  // Exit code 0 stands for the expected refusal.
                  return st.number() == kFolderInUse ? 0 : 1;
              }),
              0);
    ASSERT_TRUE(w.closeFolder().ok());
    EXPECT_TRUE(lockedElsewhere(dir_));  // the second writer still holds it
    ASSERT_TRUE(second.closeFolder().ok());
    EXPECT_FALSE(lockedElsewhere(dir_));
    // Once both writers have closed, another process can open the folder.
    EXPECT_EQ(inChild([&] { return metaWriter().openFolder(dir_).ok() ? 0 : 1; }), 0);
}

TEST_F(MetaLib, AFolderHeldByAnotherProcessGives1652UntilItIsFree) {
    // ready tells the parent that the child holds the lock; release tells the child to give it up.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(QFile::encodeName(dir_).constData(), O_RDONLY | O_DIRECTORY);
        // A blocking lock; the folder is free at this point, so it succeeds and '1' is sent.
        const char held = ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
        (void)!::write(ready[1], &held, 1);
        // The read below blocks until the parent writes to release, keeping the lock held all the
        // while.
        char c;
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char held = 0;
    // Waits until the child holds the lock.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, '1');
    metaWriter w;
    const Status st = w.openFolder(dir_);
    EXPECT_EQ(st.number(), kFolderInUse);
    // The message names the folder.
    EXPECT_TRUE(st.description().contains(dir_));
    // The failed open left no folder open.
    EXPECT_EQ(w.addSecurity("ABC", "ABC", kDaily).number(), kNothingCurrent);
    // Readers are not kept out.
    metaReader r;
    EXPECT_TRUE(r.openFolder(dir_).ok());
    (void)!::write(release[1], "x", 1);
    ::waitpid(pid, nullptr, 0);
    // waitpid made sure the child had exited, which released its lock, so the open succeeds now.
    ASSERT_TRUE(w.openFolder(dir_).ok());
    EXPECT_TRUE(w.addSecurity("ABC", "ABC", kDaily).ok());
    // Close all four pipe ends.
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

}  // namespace

namespace {

// The library knows a folder by its inode; a folder renamed between two writes must be written
// where it is now, both by a new writer and by one still holding it.
TEST_F(MetaLib, ARenamedFolderIsWrittenWhereItIsNow) {
    {
        metaWriter w;
        ASSERT_TRUE(w.openFolder(dir_).ok());
        ASSERT_TRUE(w.addSecurity("AAA", "First", kDaily).ok());
        // Committed and closed before the rename, so AAA is on disk.
        ASSERT_TRUE(w.commit().ok());
        ASSERT_TRUE(w.closeFolder().ok());
    }
    const QString moved = tmp_.filePath("moved");
    // The folder moves with all its contents.
    ASSERT_EQ(::rename(QFile::encodeName(dir_).constData(), QFile::encodeName(moved).constData()),
              0);
    {
        metaWriter w;
        ASSERT_TRUE(w.openFolder(moved).ok());
        ASSERT_TRUE(w.addSecurity("BBB", "Second", kDaily).ok());
        ASSERT_TRUE(w.commit().ok());
        const QString again = tmp_.filePath("again");
        ASSERT_EQ(
            ::rename(QFile::encodeName(moved).constData(), QFile::encodeName(again).constData()),
            0);
        ASSERT_TRUE(w.openFolder(again).ok());  // the same folder, still held
        ASSERT_TRUE(w.addSecurity("CCC", "Third", kDaily).ok());
        ASSERT_TRUE(w.commit().ok());
        ASSERT_TRUE(w.closeFolder().ok());
        // readAll reads dir_, so it is pointed at the folder's last name.
        dir_ = again;
    }
    // Nothing was written under the middle name.
    EXPECT_FALSE(QFileInfo::exists(moved));
    auto all = readAll();
    ASSERT_EQ(all.size(), 3u);
    // All three additions are in the one folder, in the order they were made.
    EXPECT_EQ(all[0].first, "AAA");
    EXPECT_EQ(all[1].first, "BBB");
    EXPECT_EQ(all[2].first, "CCC");
}

// A writer that opens its folder's path again after another folder took that path writes into
// the folder the path names now.
TEST_F(MetaLib, AFolderReplacedUnderItsPathIsTakenAnew) {
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir_).ok());
    ASSERT_TRUE(w.addSecurity("AAA", "First", kDaily).ok());
    const QString old = tmp_.filePath("old");
    // The old folder moves aside while the writer still has it open, and a new empty folder takes
    // the path.
    ASSERT_EQ(::rename(QFile::encodeName(dir_).constData(), QFile::encodeName(old).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(dir_));
    // Opening by the same path reaches the new empty folder.
    ASSERT_TRUE(w.openFolder(dir_).ok());
    // The count is that of the new folder, not of the one the writer held.
    EXPECT_EQ(w.securityCount(), 0);
    ASSERT_TRUE(w.addSecurity("BBB", "Second", kDaily).ok());
    ASSERT_TRUE(w.closeFolder().ok());
    auto all = readAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].first, "BBB");
    metaReader r;
    // The folder moved aside still holds only AAA.
    ASSERT_TRUE(r.openFolder(old).ok());
    EXPECT_EQ(r.securityCount(), 1);
    EXPECT_TRUE(r.findSymbol("AAA").ok());
}

}  // namespace
