// What a writer that finds a folder left by a stopped change repairs, and what it leaves alone.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "msformatreader.h"
#include "platform/metalib.h"
#include "testfiles.h"

using namespace platform;
using namespace platform::metalib;

namespace {

Record day(qint32 date, float close) { return Record{date, 0, close, close, close, close, 100, 0}; }

void patch(const QString& path, qint64 at, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void append(const QString& path, const QByteArray& bytes) {
    patch(path, QFileInfo(path).size(), bytes);
}

QByteArray u16(int v) { return QByteArray(1, char(v & 0xff)) + QByteArray(1, char(v >> 8)); }

// How many records of each security the library's reader finds, "ABC 3 XYZ 2".
QString counts(const QString& dir) {
    metaReader r;
    EXPECT_TRUE(r.openFolder(dir).ok());
    QStringList out;
    while (r.nextSecurity().ok()) {
        EXPECT_TRUE(r.loadRecords().ok());
        out << r.securitySymbol() + ' ' + QString::number(r.recordCount());
    }
    return out.join(' ');
}

class MetaLibRepair : public ::testing::Test {
  protected:
    void TearDown() override { faults::clearInterruption(); }

    // ABC with three days (F1.DAT), XYZ with two (F2.DAT), both in MASTER and EMASTER.
    QString folder() {
        const QString dir = tmp_.filePath(QString("f%1").arg(++made_));
        metaWriter w;
        EXPECT_TRUE(w.createFolder(dir).ok());
        EXPECT_TRUE(w.openFolder(dir).ok());
        EXPECT_TRUE(w.addSecurity("ABC", "ABC Holding", kDaily,
                                  {day(20250106, 1), day(20250107, 2), day(20250108, 3)})
                        .ok());
        EXPECT_TRUE(w.addSecurity("XYZ", "XYZ", kDaily, {day(20250106, 1), day(20250107, 2)}).ok());
        return dir;
    }

    // A writer that stopped in the middle of a change: the first step of the change (its marker)
    // landed, the next did not.
    static void stopAChange(const QString& dir) {
        metaWriter w;
        ASSERT_TRUE(w.openFolder(dir).ok());
        ASSERT_TRUE(w.selectSecurity("XYZ").ok());
        faults::interruptAfter(1);
        EXPECT_FALSE(w.appendRecord(20250110, 0, 1, 1, 1, 1, 1, 0).ok());
        faults::clearInterruption();
    }

    static std::vector<QString> repairsOnOpening(const QString& dir) {
        metaWriter w;
        EXPECT_TRUE(w.openFolder(dir).ok());
        return w.repairs();
    }

    QTemporaryDir tmp_;
    int made_ = 0;
};

// What a stopped writer leaves, one fault at a time, as the bytes show it.
struct Fault {
    const char* name;
    std::function<void(const QString&)> make;
    const char* logged;  // part of the repair's line
};

const Fault kFaults[] = {
    {"records the data header does not count",
     [](const QString& d) { patch(d + "/F1.DAT", 2, u16(3)); },
     "/F1.DAT: the file holds 3 records; its header counted 2"},
    {"a data file ending in part of a record",
     [](const QString& d) { append(d + "/F1.DAT", QByteArray(10, '\x7f')); },
     "/F1.DAT: a partial last record (10 bytes) dropped"},
    {"a MASTER last date older than the data",
     // XYZ's last date, 20250107, over ABC's.
     [](const QString& d) {
         patch(d + "/MASTER", 53 + 29, fileBytes(d + "/MASTER").mid(106 + 29, 4));
     },
     "/MASTER: dates of ABC were 20250106 to 20250107, its records run 20250106 to 20250108"},
    {"EMASTER and MASTER last dates that differ",
     [](const QString& d) {
         patch(d + "/EMASTER", 192 + 72, fileBytes(d + "/EMASTER").mid(384 + 72, 4));
     },
     "/EMASTER: dates of ABC were 20250106 to 20250107, its records run 20250106 to 20250108"},
    {"a security in EMASTER that MASTER does not list",
     [](const QString& d) {
         QByteArray r = fileBytes(d + "/EMASTER").mid(384, 192);
         r[2] = 3;
         r.replace(11, 3, "NEW");
         append(d + "/EMASTER", r);
         patch(d + "/EMASTER", 0, u16(3) + u16(3));
     },
     "/EMASTER: NEW (file 3), which MASTER does not list, removed"},
    {"an EMASTER symbol that a stopped rename changed",
     [](const QString& d) { patch(d + "/EMASTER", 192 + 11, "ABD"); },
     "/EMASTER: symbol and name of file 1 (ABD) set to MASTER's (ABC)"},
    {"a MASTER record its header does not count",
     [](const QString& d) {
         QByteArray r = fileBytes(d + "/MASTER").mid(106, 53);
         r[0] = 3;
         append(d + "/MASTER", r);
     },
     "/MASTER: the header counted 2 records and the file held 159 bytes"},
    {"a write-aside copy left behind",
     [](const QString& d) { append(d + "/F1.DAT.tmp", "partial"); },
     "/F1.DAT.tmp: a write-aside copy left behind, removed"},
};

TEST_F(MetaLibRepair, EachFaultAStoppedWriterLeavesIsRepairedByTheNextWriterAndLogged) {
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.name);
        const QString dir = folder();
        stopAChange(dir);
        f.make(dir);
        const std::vector<QString> lines = repairsOnOpening(dir);
        const QString all = QStringList(lines.begin(), lines.end()).join('\n');
        EXPECT_TRUE(all.contains(dir + f.logged)) << all.toStdString();
        const msformat::Folder other = msformat::read(dir);
        EXPECT_TRUE(other.problems.empty()) << other.problems.join('\n').toStdString();
        EXPECT_EQ(counts(dir), "ABC 3 XYZ 2");
        // Nothing of the writer's own stays behind, and the next opening has nothing to do.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"EMASTER", "F1.DAT", "F2.DAT", "MASTER"}));
        EXPECT_TRUE(repairsOnOpening(dir).empty());
    }
}

TEST_F(MetaLibRepair, AFolderNoWriterOfOursStoppedInIsLeftAsItIs) {
    // Another program's folder whose dates disagree with its data: opening it changes nothing.
    const QString dir = folder();
    kFaults[2].make(dir);
    const QByteArray master = fileBytes(dir + "/MASTER");
    EXPECT_TRUE(repairsOnOpening(dir).empty());
    EXPECT_EQ(fileBytes(dir + "/MASTER"), master);
    EXPECT_FALSE(msformat::read(dir).problems.empty());
}

// Index dates that disagree with the data, and no marker of a stopped change to say so (a
// rewrite killed after its marker went, another program): the writer mends them the first time
// it selects the security, before it writes, with one line; the others stay as they are.
TEST_F(MetaLibRepair, ASelectedSecurityWhoseIndexDatesDisagreeWithItsDataIsMended) {
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        const char* logged;
    } cases[] = {
        {"MASTER first date",
         [](const QString& d) {
             patch(d + "/MASTER", 53 + 25, fileBytes(d + "/MASTER").mid(53 + 29, 4));
         },
         "/MASTER: dates of ABC were 20250108 to 20250108, its records run 20250106 to 20250108"},
        {"EMASTER first date",
         [](const QString& d) {
             patch(d + "/EMASTER", 192 + 64, fileBytes(d + "/EMASTER").mid(192 + 72, 4));
         },
         "/EMASTER: dates of ABC were 20250108 to 20250108, its records run 20250106 to "
         "20250108"},
        {"MASTER last date", kFaults[2].make,
         "/MASTER: dates of ABC were 20250106 to 20250107, its records run 20250106 to 20250108"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = folder();
        c.make(dir);
        const QByteArray xyz = fileBytes(dir + "/MASTER").mid(106, 53);
        metaWriter w;
        ASSERT_TRUE(w.openFolder(dir).ok());
        EXPECT_TRUE(w.takeRepairs().empty());  // no marker: the opening repairs nothing
        ASSERT_TRUE(w.selectSecurity("XYZ").ok());
        EXPECT_TRUE(w.takeRepairs().empty());
        ASSERT_TRUE(w.selectSecurity("ABC").ok());
        const std::vector<QString> lines = w.takeRepairs();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "MetaStock repair " + dir + c.logged);
        EXPECT_TRUE(msformat::read(dir).problems.empty())
            << msformat::read(dir).problems.join('\n').toStdString();
        EXPECT_EQ(fileBytes(dir + "/MASTER").mid(106, 53), xyz);
        // Once: selecting it again, or the next writer, finds nothing to mend.
        ASSERT_TRUE(w.selectSecurity("XYZ").ok());
        ASSERT_TRUE(w.selectSecurity("ABC").ok());
        EXPECT_TRUE(w.takeRepairs().empty());
        ASSERT_TRUE(w.closeFolder().ok());
        metaWriter next;
        ASSERT_TRUE(next.openFolder(dir).ok());
        ASSERT_TRUE(next.selectSecurity("ABC").ok());
        EXPECT_TRUE(next.takeRepairs().empty());
        EXPECT_EQ(counts(dir), "ABC 3 XYZ 2");
    }
}

TEST_F(MetaLibRepair, AWriterWhoseChangeFailedRepairsWhenItOpensTheFolderAgain) {
    const QString dir = folder();
    metaWriter w;
    ASSERT_TRUE(w.openFolder(dir).ok());
    ASSERT_TRUE(w.selectSecurity("ABC").ok());
    // The marker and the records land; the header that counts them does not.
    faults::interruptAfter(2);
    EXPECT_FALSE(w.appendRecords({day(20250109, 4), day(20250110, 5)}).ok());
    faults::clearInterruption();
    EXPECT_FALSE(msformat::read(dir).problems.empty());
    ASSERT_TRUE(w.openFolder(dir).ok());
    ASSERT_EQ(w.repairs().size(), 3u);  // the data header, MASTER's and EMASTER's dates
    EXPECT_TRUE(w.repairs()[0].endsWith("/F1.DAT: the file holds 5 records; its header counted 3"));
    EXPECT_TRUE(msformat::read(dir).problems.empty());
    ASSERT_TRUE(w.closeFolder().ok());
    EXPECT_EQ(counts(dir), "ABC 5 XYZ 2");
    EXPECT_TRUE(repairsOnOpening(dir).empty());
}

TEST_F(MetaLibRepair, ARepairStoppedAtAnyStepIsFinishedByTheNextWriter) {
    const auto damaged = [&] {
        const QString dir = folder();
        stopAChange(dir);
        for (int i : {0, 1, 4, 7}) kFaults[i].make(dir);
        return dir;
    };
    const QString whole = damaged();
    faults::clearInterruption();
    int steps = 0;
    {
        metaWriter w;
        ASSERT_TRUE(w.openFolder(whole).ok());
        steps = faults::stepsTaken();
    }
    ASSERT_GE(steps, 4);  // the copy, the data file's two, EMASTER, MASTER
    for (int k = 0; k < steps; ++k) {
        SCOPED_TRACE(k);
        const QString dir = damaged();
        faults::interruptAfter(k);
        {
            metaWriter w;
            EXPECT_TRUE(w.openFolder(dir).ok());  // a repair that fails does not stop the writer
            ASSERT_FALSE(w.repairs().empty());
            EXPECT_TRUE(w.repairs().back().contains("could not be repaired"));
            // Not tried again at every opening of the same writer: the next writer's turn.
            faults::clearInterruption();
            ASSERT_TRUE(w.openFolder(dir).ok());
            EXPECT_TRUE(w.repairs().empty());
        }
        EXPECT_FALSE(repairsOnOpening(dir).empty());
        EXPECT_TRUE(msformat::read(dir).problems.empty())
            << msformat::read(dir).problems.join('\n').toStdString();
        EXPECT_EQ(counts(dir), "ABC 3 XYZ 2");
        EXPECT_TRUE(repairsOnOpening(dir).empty());
    }
}

}  // namespace
