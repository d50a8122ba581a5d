/*
 * Tests the extraction of downloaded quote packages. The fixture writes archive bytes built by the
 * package helpers to a file, extracts them into its own "out" folder and lists what arrived. The
 * tests expect top-level quote files to come out non-executable in all four archive forms. Unsafe,
 * oversized, crowded and damaged packages must be refused with nothing left behind. A full disk or
 * a cancel must leave nothing either, and the private package folder must be removed with its
 * contents alone.
 */
#include <QDir>
#include <QFileInfo>

#include "packagearchives.h"
#include "platform/folders.h"
#include "testenv.h"
#include "testfiles.h"
#include "wizard/packagearchive.h"
#include "wizard/packageimport.h"

using namespace wizard;
using namespace packagetest;

namespace {

class PackageArchive : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        // The trailing '/' lets tests write out + "a.asc".
        out = dir_.filePath("out") + '/';
        QDir().mkpath(out);
    }
    // Writes the package and extracts it into `out`.
    ExtractResult extract(const QByteArray& bytes, const PackageLimits& limits = {},
                          const std::function<bool()>& between = {}) {
        // These are EXPECT checks, so a failure is reported and extraction still runs.
        EXPECT_FALSE(bytes.isEmpty());
        // Every call writes to the same pkg.exe path.
        const QString path = dir_.filePath("pkg.exe");
        EXPECT_TRUE(writeBytes(path, bytes));
        return extract(path, limits, between);
    }
    ExtractResult extract(const QString& path, const PackageLimits& limits = {},
                          const std::function<bool()>& between = {}) {
        return extractPackage(path, out, limits, between);
    }
    QStringList extracted() const {
        // QDir::Name sorts case-sensitively here, so "XYZ.ASC" comes before "abc_as.asc".
        return QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString out;
};

class PackageForms : public PackageArchive, public ::testing::WithParamInterface<Form> {};

TEST_P(PackageForms, OnlyTopLevelQuoteFilesAreExtractedUnderTheirPlainNames) {
    // Six entries go in: two top-level .asc files, a text file, a folder, a nested .asc and an
    // .exe. Only the first two are expected back.
    const ExtractResult r = extract(archiveBytes(
        {
            file("abc_as.asc", "20240102,1,2,0.5,1.5,100\r\n"),
            file("README.txt", "not a quote file"),
            file("XYZ.ASC", "20240102,3,3,3,3,300\r\n"),
            {"sub/", "", AE_IFDIR},
            file("sub/deep.asc", "20240102,9,9,9,9,9\r\n"),
            file("run.exe", "MZ"),
        },
        GetParam()));
    ASSERT_TRUE(r.ok()) << r.why.toStdString();
    EXPECT_EQ(r.files, 2);
    EXPECT_EQ(extracted(), (QStringList{"XYZ.ASC", "abc_as.asc"}));
    EXPECT_EQ(fileBytes(out + "abc_as.asc"), "20240102,1,2,0.5,1.5,100\r\n");
    // Nothing downloaded is ever made executable.
    for (const QString& name : extracted()) {
        const QFileDevice::Permissions p = QFileInfo(out + name).permissions();
        EXPECT_FALSE(p & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther))
            << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, PackageForms,
                         ::testing::Values(Form::Zip, Form::SevenZip, Form::SelfExtractingZip,
                                           Form::SelfExtracting7z));

TEST_F(PackageArchive, AnUnsafeEntryRefusesTheWholePackage) {
    const Entry good = file("good.asc", "20240102,1,1,1,1,1\r\n");
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        unsigned patchedType = 0;  // the last entry's type, set in the zip afterwards
    };
    // Each unsafe entry follows a good one, so a refusal must also remove what was already
    // written.
    const Case cases[] = {
        {"absolute", {good, file("/tmp/abs.asc", "x")}},
        {"drive", {good, file("c:\\temp\\abs.asc", "x")}},
        {"dotdot", {good, file("../up.asc", "x")}},
        {"dotdot inside", {good, file("a/../../up.asc", "x")}},
        {"backslash dotdot", {good, file("..\\up.asc", "x")}},
        {"symlink", {good, {"link.asc", "", AE_IFLNK, "/etc/passwd"}}},
        // (A FIFO mode in a zip is read as a regular file: Windows archivers write it so.)
        {"character device", {good, file("dev.asc", "x")}, AE_IFCHR},
        {"block device", {good, file("blk.asc", "x")}, AE_IFBLK},
        {"socket", {good, file("sock.asc", "x")}, AE_IFSOCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray zip = archiveBytes(c.entries);
        // For the device and socket cases, the last entry is built as a plain file and only its
        // type is changed in the bytes.
        if (c.patchedType != 0) setZipEntryType(zip, c.entries.back().name, c.patchedType);
        const ExtractResult r = extract(zip);
        EXPECT_EQ(r.outcome, ExtractOutcome::Refused) << r.why.toStdString();
        EXPECT_TRUE(r.why.startsWith("refused: ")) << r.why.toStdString();
        EXPECT_TRUE(extracted().isEmpty());  // the good file that came first went again
    }
    // out is dir_/out/, so "../up.asc" would land at dir_/up.asc; this checks that nothing got
    // out.
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("up.asc")));
}

TEST_F(PackageArchive, BoundsRefuseOversizedAndCrowdedPackages) {
    // Each row is 20 bytes, so row + row is 40.
    const QByteArray row = "20240102,1,1,1,1,1\r\n";  // 20 bytes
    struct Case {
        const char* what;
        PackageLimits limits;
        std::vector<Entry> entries;
    };
    // b.asc is 40 bytes, over 39. The x.txt entry, which is not extracted, still trips the bound.
    // Three rows make 60 bytes, over 50. The folder entry counts toward the two allowed entries.
    const Case cases[] = {
        {"file", {.maxFileBytes = 39}, {file("a.asc", row), file("b.asc", row + row)}},
        {"skipped file", {.maxFileBytes = 39}, {file("a.asc", row), file("x.txt", row + row)}},
        {"total",
         {.maxTotalBytes = 50},
         {file("a.asc", row), file("b.asc", row), file("c.asc", row)}},
        {"entries",
         {.maxEntries = 2},
         {file("a.asc", row), file("b.asc", row), {"d/", "", AE_IFDIR}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ExtractResult r = extract(archiveBytes(c.entries), c.limits);
        EXPECT_EQ(r.outcome, ExtractOutcome::Refused) << r.why.toStdString();
        EXPECT_TRUE(extracted().isEmpty());
    }
    // At the bounds exactly, all is well.
    const ExtractResult r = extract(archiveBytes({file("a.asc", row), file("b.asc", row)}),
                                    {.maxFileBytes = 20, .maxTotalBytes = 40, .maxEntries = 2});
    EXPECT_TRUE(r.ok()) << r.why.toStdString();
}

TEST_F(PackageArchive, DamagedArchivesAreRefusedWhole) {
    const QByteArray zip =
        archiveBytes({file("a.asc", QByteArray(3000, '1')), file("b.asc", QByteArray(3000, '2'))});
    // The bytes are not an archive, are empty, or are a valid zip cut in half.
    const QByteArray cases[] = {
        "MZ this is a program and no archive at all",
        QByteArray(),
        zip.left(zip.size() / 2),
    };
    for (const QByteArray& bytes : cases) {
        const QString path = dir_.filePath("bad.exe");
        ASSERT_TRUE(writeBytes(path, bytes));
        const ExtractResult r = extract(path);
        EXPECT_EQ(r.outcome, ExtractOutcome::Damaged) << r.why.toStdString();
        EXPECT_TRUE(extracted().isEmpty());
    }
    // A package file that does not exist is reported as Damaged too.
    EXPECT_EQ(extract(dir_.filePath("missing.exe")).outcome, ExtractOutcome::Damaged);
}

TEST_F(PackageArchive, AFullDiskAndACancelKeepNothing) {
    const QByteArray zip = archiveBytes({file("a.asc", "1\r\n"), file("b.asc", "2\r\n")});
    {
        // The first write lands and the next fails with no bytes. The scope clears the fault
        // before the cancel run.
        DiskFullAfter full(1);
        const ExtractResult r = extract(zip);
        EXPECT_EQ(r.outcome, ExtractOutcome::DiskFull);
        EXPECT_TRUE(r.why.startsWith("The disk is full: ")) << r.why.toStdString();
    }
    EXPECT_TRUE(extracted().isEmpty());
    int calls = 0;
    // The callback answers true on calls 1 and 2 and false on call 3. The expected count of 3
    // shows extraction stops at the first false.
    const ExtractResult r = extract(zip, {}, [&] { return ++calls < 3; });
    EXPECT_EQ(r.outcome, ExtractOutcome::Cancelled);
    EXPECT_EQ(calls, 3);  // tested before each entry
    EXPECT_TRUE(extracted().isEmpty());
}

// The package folder sits in the temporary folder, is closed to group and others, and on
// destruction takes only itself with it.
TEST_F(PackageArchive, ThePackageFolderIsPrivateAndOnlyItGoes) {
    const QString temp = platform::Folders::tempFolder();
    // This file lies in the temporary folder itself, outside the package folder.
    const QString neighbour = temp + "/keep-me.asc";  // the temporary folder's own
    QString path;
    {
        PackageFolder folder;
        ASSERT_TRUE(folder.isValid());
        path = folder.path();
        EXPECT_TRUE(path.startsWith(temp));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_FALSE(QFileInfo(path).permissions() & others);
        const QString market = folder.extractFolder("udj");
        EXPECT_EQ(market, path + "/udj/");
        EXPECT_FALSE(QFileInfo(market).permissions() & others);
        EXPECT_EQ(folder.packageFile("udj"), path + "/udj.exe");
        ASSERT_TRUE(writeBytes(neighbour, "x"));
        ASSERT_TRUE(writeBytes(market + "a.asc", "x"));
        // A second folder made in the same scope gets its own path.
        PackageFolder other;
        EXPECT_NE(other.path(), path);  // a fresh name each run
    }
    // The folder is gone together with udj/a.asc written into it.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(neighbour));
    QFile::remove(neighbour);
}

}  // namespace
