// Folders written by MetaStock (Equis) and by other programs: read as their READMEs say, and
// changed in copies without harm to what they held.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/metalib.h"
#include "testfiles.h"

using namespace platform;
using namespace platform::metalib;

namespace {

struct Expected {
    qint32 date, time;
    float open, high, low, close, volume, openInterest;
};

void expectRecord(const Record& r, const Expected& e) {
    EXPECT_EQ(r.date, e.date);
    EXPECT_EQ(r.time, e.time);
    EXPECT_FLOAT_EQ(r.open, e.open);
    EXPECT_FLOAT_EQ(r.high, e.high);
    EXPECT_FLOAT_EQ(r.low, e.low);
    EXPECT_FLOAT_EQ(r.close, e.close);
    EXPECT_FLOAT_EQ(r.volume, e.volume);
    EXPECT_FLOAT_EQ(r.openInterest, e.openInterest);
}

// All securities of a folder in reading order, with their records.
struct Listed {
    QString symbol, name, file;
    char periodicity;
    std::vector<Record> records;
};

std::vector<Listed> listFolder(const QString& folder) {
    std::vector<Listed> out;
    metaReader r;
    EXPECT_TRUE(r.openFolder(folder).ok());
    while (r.securitiesLeft() > 0) {
        EXPECT_TRUE(r.nextSecurity().ok());
        EXPECT_TRUE(r.loadRecords().ok()) << r.securityFile().toStdString();
        out.push_back({r.securitySymbol(), r.securityName(), r.securityFile(),
                       r.securityPeriodicity(), r.records()});
    }
    EXPECT_EQ(r.nextSecurity().number(), kNothingCurrent);
    return out;
}

TEST(MetaLibFixtures, EquisFolderWithSparseFileNumbersAcrossMasterAndXmaster) {
    const QString dir = metastockFixture("atem-testdata/equis_b");
    metaReader r;
    ASSERT_TRUE(r.isMetaFolder(dir));
    const auto all = listFolder(dir);
    ASSERT_EQ(all.size(), 4u);
    const char* symbols[] = {".DJX", ".FCHI", "AZM.L", ".N225"};
    const char* files[] = {"F1.DAT", "F2.DAT", "F256.MWD", "F2853.MWD"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(all[i].symbol, symbols[i]);
        EXPECT_TRUE(all[i].file.endsWith(QString("/") + files[i])) << all[i].file.toStdString();
        EXPECT_EQ(all[i].periodicity, 'D');
    }
    // The long EMASTER name wins over the 16 characters of MASTER.
    EXPECT_EQ(all[0].name, "1/100 Dow Jones INDU");
    EXPECT_EQ(all[1].name, "CAC 40 INDICE");
    EXPECT_EQ(all[3].name, "NIKKEI 225 INDEX");
    // The values that the folder's publisher lists.
    ASSERT_EQ(all[0].records.size(), 1u);
    expectRecord(all[0].records[0], {19970923, 0, 79.97f, 80.04f, 79.29f, 79.70f, 0, 0});
    ASSERT_EQ(all[1].records.size(), 2u);
    expectRecord(all[1].records[0], {19880819, 0, 1308.62f, 1308.62f, 1308.62f, 1308.62f, 0, 0});
    expectRecord(all[1].records[1], {19880822, 0, 1308.13f, 1308.13f, 1308.13f, 1308.13f, 0, 0});
    ASSERT_EQ(all[2].records.size(), 1u);
    expectRecord(all[2].records[0], {19961231, 0, 28.5818f, 28.5818f, 28.5818f, 28.5818f, 0, 0});
    ASSERT_EQ(all[3].records.size(), 2u);
    expectRecord(all[3].records[0], {19820104, 0, 7718.84f, 7718.84f, 7718.84f, 7718.84f, 0, 0});
    expectRecord(all[3].records[1], {19820105, 0, 7719.34f, 7719.34f, 7719.34f, 7719.34f, 0, 0});
}

TEST(MetaLibFixtures, StooqIntradayFolderWithMasterOnly) {
    const auto all = listFolder(metastockFixture("atem-testdata/stooq"));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].symbol, "2HR.DE");
    EXPECT_EQ(all[0].name, "H&R");
    EXPECT_EQ(all[0].periodicity, 'I');
    ASSERT_EQ(all[0].records.size(), 2u);
    // Seven fields: date, time, open, high, low, close, volume; no open interest.
    expectRecord(all[0].records[0], {20131115, 90500, 8.585f, 8.65f, 8.585f, 8.65f, 1713, 0});
    expectRecord(all[0].records[1], {20131115, 91500, 8.591f, 8.591f, 8.59f, 8.59f, 296, 0});
}

TEST(MetaLibFixtures, EquisFolderOfMixedCaseIndexNamesBeyond255) {
    const QString dir = metastockFixture("okomarov-metastockread");
    const auto all = listFolder(dir);
    ASSERT_EQ(all.size(), 462u);
    size_t records = 0, fewest = 1000;
    for (const Listed& s : all) {
        records += s.records.size();
        fewest = std::min(fewest, s.records.size());
        EXPECT_EQ(s.periodicity, 'D');
        ASSERT_FALSE(s.records.empty());
        EXPECT_GE(s.records.front().date, 20100104);
        EXPECT_LE(s.records.back().date, 20100709);
    }
    EXPECT_EQ(records, 48555u);
    EXPECT_EQ(fewest, 1u);
    EXPECT_EQ(all[0].symbol, "ASR");
    EXPECT_EQ(all[0].name, "A.S. ROMA");
    EXPECT_TRUE(all[0].file.endsWith("/F1.DAT"));
    EXPECT_EQ(all[255].symbol, "RCF");
    EXPECT_EQ(all[255].name, "RCF GROUP");
    EXPECT_TRUE(all[255].file.endsWith("/F256.MWD"));
    EXPECT_TRUE(all[461].file.endsWith("/F462.MWD"));
    // The first record of F1.DAT, decoded by hand from its bytes.
    EXPECT_EQ(all[0].records[0].date, 20100104);
    EXPECT_FLOAT_EQ(all[0].records[0].open, 0.8565f);

    metaReader r;
    ASSERT_TRUE(r.openFolder(dir + "/").ok());  // a final separator changes nothing
    EXPECT_EQ(r.securityCount(), 462);
    ASSERT_TRUE(r.findSymbol("rcf").ok());  // regardless of case when nothing matches exactly
    EXPECT_EQ(r.securitySymbol(), "RCF");
    ASSERT_TRUE(r.seekDate("20100105").ok());
    ASSERT_TRUE(r.readRecord().ok());
    EXPECT_EQ(r.record().date, 20100105);
    EXPECT_EQ(r.getDates().front(), 20100105);
}

TEST(MetaLibFixtures, IntradayBarsOfEightFields) {
    const auto all = listFolder(metastockFixture("okomarov-metastockread/Intraday"));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].symbol, "FIB30");
    EXPECT_EQ(all[0].periodicity, 'I');
    ASSERT_EQ(all[0].records.size(), 64885u);
    EXPECT_EQ(all[0].records.front().date, 20030102);
    EXPECT_EQ(all[0].records.front().time, 91600);
    EXPECT_FLOAT_EQ(all[0].records.front().open, 23785.0f);
    EXPECT_FLOAT_EQ(all[0].records.front().volume, 2.0f);
    EXPECT_EQ(all[0].records.back().date, 20030704);
    EXPECT_EQ(all[0].records.back().time, 173900);
}

TEST(MetaLibFixtures, TheTableWalkSeesOnlyFoldersWithIndexFiles) {
    metaReader r;
    EXPECT_FALSE(r.isMetaFolder(metastockFixture("atem-testdata")));
    EXPECT_TRUE(r.isMetaFolder(metastockFixture("okomarov-metastockread/Intraday")));
    EXPECT_FALSE(r.isMetaFolder(metastockFixture("no-such-folder")));
    // A folder without MetaStock data opens empty; a missing one does not open.
    ASSERT_TRUE(r.openFolder(metastockFixture("atem-testdata")).ok());
    EXPECT_EQ(r.securityCount(), 0);
    EXPECT_EQ(r.securitiesLeft(), 0);
    EXPECT_EQ(r.openFolder(metastockFixture("no-such-folder")).number(), err::kPathNotFound);
}

class MetaLibFixtureCopy : public ::testing::Test {
  protected:
    QString copy(const QString& fixture) {
        const QString target = tmp_.filePath(QFileInfo(fixture).fileName());
        EXPECT_TRUE(copyFolder(metastockFixture(fixture), target));
        return target;
    }
    QTemporaryDir tmp_;
};

TEST_F(MetaLibFixtureCopy, AddingToAFullMasterUsesXmasterAndItsNextFileNumber) {
    const QString dir = copy("okomarov-metastockread");
    const QByteArray masterBefore = fileBytes(dir + "/Master");
    const QByteArray emasterBefore = fileBytes(dir + "/Emaster");
    {
        metaWriter w;
        ASSERT_TRUE(w.openFolder(dir).ok());
        EXPECT_EQ(w.addSecurity("ASR", "duplicate", kDaily).number(), kSecurityExists);
        ASSERT_TRUE(w.addSecurity("NEW.MI", "New Listing S.p.A.", kDaily).ok());
        ASSERT_TRUE(w.appendRecord(20260105, 0, 10, 11, 9, 10.5, 12345, 0).ok());
        ASSERT_TRUE(w.selectSecurity("ASR").ok());
        ASSERT_TRUE(w.appendRecord(20260105, 0, 1, 1.1, 0.9, 1.05, 5000, 0).ok());
        ASSERT_TRUE(w.closeFolder().ok());
    }
    // The Equis files keep their spelling and MASTER its 255 records; only dates changed there.
    EXPECT_FALSE(QFile::exists(dir + "/XMASTER"));
    EXPECT_TRUE(QFile::exists(dir + "/F463.MWD"));
    EXPECT_EQ(fileBytes(dir + "/Master").size(), masterBefore.size());
    EXPECT_EQ(fileBytes(dir + "/Emaster").size(), emasterBefore.size());
    const QByteArray x = fileBytes(dir + "/Xmaster");
    ASSERT_EQ(x.size(), 150 * 209);
    EXPECT_EQ(x.mid(10, 10), hexBytes("d000 0000 d000 0000 d001"));  // 208 records, next F464
    const QByteArray rec = x.mid(150 * 208, 150);
    EXPECT_EQ(rec.mid(0, 16), hexBytes("01 4e45572e4d49 000000000000000000"));
    EXPECT_EQ(rec.mid(16, 19), QByteArray("New Listing S.p.A.\0", 19));
    EXPECT_EQ(rec.mid(62, 9), hexBytes("44 0000 cf01 000000 7f"));  // 'D', F463, 7 fields
    EXPECT_EQ(rec.mid(108, 4), hexBytes("09 25 35 01"));            // 20260105 first
    EXPECT_EQ(rec.mid(116, 4), hexBytes("09 25 35 01"));            // and last

    const auto all = listFolder(dir);
    ASSERT_EQ(all.size(), 463u);
    EXPECT_EQ(all[462].symbol, "NEW.MI");
    EXPECT_EQ(all[462].name, "New Listing S.p.A.");
    ASSERT_EQ(all[462].records.size(), 1u);
    expectRecord(all[462].records[0], {20260105, 0, 10, 11, 9, 10.5f, 12345, 0});
    EXPECT_EQ(all[0].records.back().date, 20260105);
    EXPECT_EQ(all[0].records.size(), 128u);
    // MASTER's last date of ASR is the new one: 1260105 in MBF.
    EXPECT_EQ(fileBytes(dir + "/Master").mid(53 + 29, 4), hexBytes("48 d2 19 95"));
}

TEST_F(MetaLibFixtureCopy, AddingToASparseFolderTakesTheLowestFreeDatNumber) {
    const QString dir = copy("atem-testdata/equis_b");
    const QByteArray xmasterBefore = fileBytes(dir + "/XMASTER");
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir).ok());
    ASSERT_TRUE(w.addSecurity("ABC", "ABC Holding", kDaily).ok());
    ASSERT_TRUE(w.closeFolder().ok());
    EXPECT_TRUE(QFile::exists(dir + "/F3.DAT"));
    EXPECT_EQ(fileBytes(dir + "/XMASTER"), xmasterBefore);
    EXPECT_EQ(fileBytes(dir + "/MASTER").left(4), hexBytes("0300 0300"));
    EXPECT_EQ(fileBytes(dir + "/EMASTER").left(4), hexBytes("0300 0300"));
    const auto all = listFolder(dir);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[2].symbol, "ABC");  // MASTER's securities come before XMASTER's
    EXPECT_TRUE(all[2].records.empty());
    EXPECT_EQ(all[4].symbol, ".N225");
}

TEST_F(MetaLibFixtureCopy, AFolderWithoutEmasterGetsOneThatMatchesMaster) {
    const QString dir = copy("atem-testdata/stooq");
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir).ok());
    ASSERT_TRUE(w.addSecurity("EURUSD", "EURUSD", kIntraday).ok());
    ASSERT_TRUE(w.writeIntradayRecord(20261214, 103000, 0, 1.06, 1.05, 1.055, 0, 0).ok());
    ASSERT_TRUE(w.closeFolder().ok());
    const QByteArray e = fileBytes(dir + "/EMASTER");
    ASSERT_EQ(e.size(), 192 * 3);
    EXPECT_EQ(e.left(4), hexBytes("0200 0200"));
    // The stooq security: number 1, 7 fields, bits for date..volume with a time.
    EXPECT_EQ(e.mid(192, 8), hexBytes("3636 01 000000 07 bf"));
    EXPECT_EQ(e.mid(384, 8), hexBytes("3636 02 000000 08 ff"));
    const auto all = listFolder(dir);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].records.size(), 2u);
    EXPECT_EQ(all[0].records[1].time, 91500);
    ASSERT_EQ(all[1].records.size(), 1u);
    expectRecord(all[1].records[0], {20261214, 103000, 0, 1.06f, 1.05f, 1.055f, 0, 0});
}

TEST_F(MetaLibFixtureCopy, RecordsOfAnotherProgramsLayoutKeepThatLayout) {
    const QString dir = copy("atem-testdata/stooq");
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir).ok());
    ASSERT_TRUE(w.selectSecurity("2HR.DE").ok());
    EXPECT_TRUE(w.hasDate(20131115));
    ASSERT_TRUE(w.writeIntradayRecord(20131115, 92000, 8.6, 8.7, 8.5, 8.65, 100, 5).ok());
    ASSERT_TRUE(w.closeFolder().ok());
    const QByteArray f = fileBytes(dir + "/F1.DAT");
    ASSERT_EQ(f.size(), 28 * 4);
    EXPECT_EQ(f.left(4), hexBytes("0000 0400"));
    // Seven fields still: no open interest was written.
    EXPECT_EQ(f.mid(84, 8), hexBytes("5813 0a95 00b0 3391"));  // 1131115, 92000
    EXPECT_EQ(f.mid(108, 4), hexBytes("0000 4887"));           // volume 100
}

TEST_F(MetaLibFixtureCopy, AFolderWithEmasterButNoMasterIsReadAndRepaired) {
    const QString dir = copy("atem-testdata/equis_b");
    ASSERT_TRUE(QFile::remove(dir + "/MASTER"));
    auto all = listFolder(dir);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].name, "1/100 Dow Jones INDU");
    EXPECT_EQ(all[1].records.size(), 2u);
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir).ok());
    ASSERT_TRUE(w.addSecurity("ABC", "ABC", kDaily).ok());
    ASSERT_TRUE(w.closeFolder().ok());
    // MASTER is made again from EMASTER, record for record.
    const QByteArray m = fileBytes(dir + "/MASTER");
    ASSERT_EQ(m.size(), 53 * 4);
    EXPECT_EQ(m.left(4), hexBytes("0300 0300"));
    EXPECT_EQ(m.mid(53 + 36, 14), QByteArray(".DJX          "));
    all = listFolder(dir);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[2].symbol, "ABC");
}

TEST_F(MetaLibFixtureCopy, WhatAnotherProgramChangedIsSeenByTheNextOpen) {
    const QString dir = copy("atem-testdata/equis_b");
    metaReader r;
    ASSERT_TRUE(r.openFolder(dir).ok());
    EXPECT_EQ(r.securityCount(), 4);
    {
        metaWriter w;  // this process has seen the folder as a writer, too
        ASSERT_TRUE(w.openFolder(dir).ok());
    }
    // Another program puts a folder of one security in its place.
    for (const char* f : {"MASTER", "EMASTER", "XMASTER", "F1.DAT", "F2.DAT"})
        ASSERT_TRUE(QFile::remove(dir + "/" + f));
    ASSERT_TRUE(QFile::copy(metastockFixture("atem-testdata/stooq/MASTER"), dir + "/MASTER"));
    ASSERT_TRUE(QFile::copy(metastockFixture("atem-testdata/stooq/F1.DAT"), dir + "/F1.DAT"));
    QFile::setPermissions(dir + "/MASTER", QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(r.openFolder(dir).ok());
    EXPECT_EQ(r.securityCount(), 1);
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir).ok());
    ASSERT_TRUE(w.addSecurity("ABC", "ABC", kDaily).ok());
    ASSERT_TRUE(w.closeFolder().ok());
    const auto all = listFolder(dir);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].symbol, "2HR.DE");
    EXPECT_EQ(all[1].symbol, "ABC");
    EXPECT_FALSE(QFile::exists(dir + "/XMASTER"));
}

}  // namespace
