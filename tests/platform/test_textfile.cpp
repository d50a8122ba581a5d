#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/textfile.h"
#include "testfiles.h"

using namespace platform;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(TextFile, Cp1252RoundTripsTheCodePageAndReplacesTheRest) {
    const QString text = QString::fromUtf8("Caf\u00e9 \u20ac5 \u2013 \u0160koda \u65e5");
    const QByteArray bytes = toCp1252(text);
    EXPECT_EQ(bytes, QByteArray("Caf\xe9 \x80"
                                "5 \x96 \x8akoda ?"));
    EXPECT_EQ(fromCp1252(bytes), QString::fromUtf8("Caf\u00e9 \u20ac5 \u2013 \u0160koda ?"));
}

TEST(TextFile, AppendWritesCrLfAfterEveryLine) {
    QTemporaryDir dir;
    const QString p = dir.filePath("a.txt");
    ASSERT_TRUE(appendLine(p, "one").ok());
    ASSERT_TRUE(appendLines(p, {"two", ""}).ok());
    EXPECT_EQ(readAll(p), QByteArray("one\r\ntwo\r\n\r\n"));
    QString back;
    ASSERT_TRUE(readTextFile(p, &back).ok());
    EXPECT_EQ(splitLines(back), QStringList({"one", "two", ""}));
}

TEST(TextFile, ReplaceLeavesTheOldFileWhenTheFolderIsGone) {
    QTemporaryDir dir;
    const QString p = dir.filePath("x.prn");
    ASSERT_TRUE(replaceFileLines(p, {"a"}).ok());
    EXPECT_EQ(readAll(p), QByteArray("a\r\n"));
    auto st = replaceFileLines(dir.filePath("nofolder/x.prn"), {"b"});
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.number(), err::kPathNotFound);
}

// A write the full disk cuts short leaves the file as it was, byte for byte, and nothing
// beside it; the error says the disk is full.
TEST(TextFile, AFullDiskLeavesTheOldFileOrNone) {
    const QByteArray old = "20120801,1\r\n20120802,2\r\n";
    const struct {
        const char* what;
        bool exists;
        qsizetype landed;  // bytes of the failing write that reach the disk
        bool replace;
    } cases[] = {
        {"append, part of a line lands", true, 7, false},
        {"append, nothing lands", true, 0, false},
        {"append, a whole line and part of the next land", true, 13, false},
        {"append to a new file", false, 4, false},
        {"replace, part lands", true, 9, true},
        {"replace of a new file", false, 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString p = dir.filePath("ABN_AS.asc");
        if (c.exists) {
            ASSERT_TRUE(replaceFile(p, old).ok());
        }
        Status st;
        {
            DiskFullAfter full(0, c.landed);
            st = c.replace ? replaceFileLines(p, {"20120803,3", "20120804,4"})
                           : appendLines(p, {"20120803,3", "20120804,4"});
        }
        EXPECT_TRUE(st.isDiskFull()) << st.toString().toStdString();
        EXPECT_EQ(QFile::exists(p), c.exists);
        EXPECT_EQ(fileBytes(p), c.exists ? old : QByteArray());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  c.exists ? QStringList{"ABN_AS.asc"} : QStringList{});
    }
}

// A merged file goes out as the pieces it is made of: more of them than one call takes, empty
// ones among them; a full disk part way through any of them leaves the old file.
TEST(TextFile, ReplaceFromPiecesWritesThemInOrderOrLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString p = dir.filePath("ABN_AS.asc");
    std::vector<QByteArray> texts;
    QByteArray whole;
    for (int i = 0; i < 300; ++i) {
        texts.push_back(i % 7 == 3 ? QByteArray() : QByteArray::number(20120000 + i) + ",1\r\n");
        whole += texts.back();
    }
    const std::vector<QByteArrayView> pieces(texts.begin(), texts.end());
    ASSERT_TRUE(replaceFile(p, pieces).ok());
    EXPECT_EQ(fileBytes(p), whole);
    for (const qsizetype landed : {0, 5, 12, 1000}) {
        SCOPED_TRACE(landed);
        DiskFullAfter full(0, landed);
        EXPECT_TRUE(replaceFile(p, std::vector<QByteArrayView>(pieces.rbegin(), pieces.rend()))
                        .isDiskFull());
        EXPECT_EQ(fileBytes(p), whole);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{"ABN_AS.asc"});
    }
}

TEST(TextFile, TheDiskFillsAtTheWriteItIsToldAndAppendsBeforeItStay) {
    QTemporaryDir dir;
    const QString p = dir.filePath("a.txt");
    DiskFullAfter full(2, 3);
    ASSERT_TRUE(appendLine(p, "one").ok());
    ASSERT_TRUE(appendLine(p, "two").ok());
    EXPECT_TRUE(appendLine(p, "three").isDiskFull());
    EXPECT_TRUE(appendLine(p, "four").isDiskFull());
    EXPECT_EQ(readAll(p), QByteArray("one\r\ntwo\r\n"));
}

TEST(TextFile, AWriteRemovesTheWriteAsideFilesKilledWritersLeftOfTheSameFile) {
    QTemporaryDir dir;
    const QString p = dir.filePath("ABN_AS.prn");
    ASSERT_TRUE(replaceFile(p, "old\r\n").ok());
    const QString gone = QString::number(goneProcessId());
    const QString own = QString::number(::getpid());
    const QStringList stale = {
        "ABN_AS.prn.new" + gone + "-0", "ABN_AS.prn.new" + gone + "-1",
        "ABN_AS.prn.new" + own + "-3",
        "ABN_AS.prn.new4194305-12",  // beyond any pid the kernel hands out
    };
    const QStringList kept = {
        "ABN_AS.prn.new1-0",  // a writer still running (init) is about to rename its file
        "ABN_AS.prn.new",
        "ABN_AS.prn.new" + gone,
        "ABN_AS.prn.new" + gone + "-",
        "ABN_AS.prn.new" + gone + "-0.bak",
        "ABN_AS.prn.newx-0",
        "ABN_AS.prn.bak",
        "abn_as.prn.new" + gone + "-0",
        "KPN.prn.new" + gone + "-0",
        "XABN_AS.prn.new" + gone + "-0",
        "KPN.prn",
    };
    for (const QStringList* names : {&stale, &kept})
        for (const QString& n : *names) {
            QFile f(dir.filePath(n));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("half a file");
        }
    ASSERT_TRUE(QDir(dir.path()).mkdir("ABN_AS.prn.new" + gone + "-7"));  // not a file

    ASSERT_TRUE(replaceFileLines(p, {"new"}).ok());
    EXPECT_EQ(readAll(p), QByteArray("new\r\n"));
    QStringList expected = kept;
    expected << "ABN_AS.prn"
             << "ABN_AS.prn.new" + gone + "-7";
    expected.sort();
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, expected);
    for (const QString& n : kept)
        EXPECT_EQ(readAll(dir.filePath(n)), QByteArray("half a file")) << n.toStdString();
}

// A rewrite killed before its rename leaves its write-aside file. The folder's sweep removes
// those of every file whose writers have gone, and nothing else: not one of a running process
// (this one included), not a look-alike name, not a folder, not one in a subfolder.
TEST(TextFile, AFolderSweepRemovesTheWriteAsideFilesOfWritersThatHaveGone) {
    QTemporaryDir dir;
    const QString gone = QString::number(goneProcessId());
    const QString own = QString::number(::getpid());
    const QStringList stale = {
        "ABN_AS.prn.new" + gone + "-0", "KPN.asc.new" + gone + "-17",
        "ami1.txt.new" + gone + "-0",   "A.new.prn.new" + gone + "-1",
        "KPN.kbf.new4194305-2",  // beyond any pid the kernel hands out
    };
    const QStringList kept = {
        "ABN_AS.prn",
        "ABN_AS.prn.new1-0",  // a writer still running (init) is about to rename its file
        "ABN_AS.prn.new" + own + "-0",
        ".new" + gone + "-0",
        "ABN_AS.prn.new" + gone,
        "ABN_AS.prn.new" + gone + "-",
        "ABN_AS.prn.new" + gone + "-0.bak",
        "ABN_AS.prn.newx-0",
    };
    for (const QStringList* names : {&stale, &kept})
        for (const QString& n : *names) ASSERT_TRUE(putFile(dir.filePath(n), "half a file"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("D.prn.new" + gone + "-7"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    ASSERT_TRUE(putFile(dir.filePath("sub/E.prn.new" + gone + "-0"), "half a file"));

    removeStaleWriteAsideFiles(dir.path());
    QStringList expected = kept;
    expected << "D.prn.new" + gone + "-7"
             << "sub";
    expected.sort();
    QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(QFile::exists(dir.filePath("sub/E.prn.new" + gone + "-0")));
    removeStaleWriteAsideFiles(dir.filePath("missing"));  // no folder: nothing to do
}

// The folder's stale names are known from its first write on: those that turn up later by
// any way (made, moved in, in a folder made again at the same place) still go at the next
// write, and a name that went meanwhile is no trouble.
TEST(TextFile, StaleWriteAsideFilesThatTurnUpAfterEarlierWritesGoToo) {
    QTemporaryDir dir;
    const QString sub = dir.filePath("sub");
    const QString p = sub + "/KPN.prn";
    const QString gone = QString::number(goneProcessId());
    const auto put = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a file");
    };
    const auto names = [&] {
        QStringList left = QDir(sub).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        left.sort();
        return left;
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    ASSERT_TRUE(replaceFile(p, "a\r\n").ok());

    put(sub + "/KPN.prn.new" + gone + "-0");
    ASSERT_TRUE(QFile::remove(sub + "/KPN.prn.new" + gone + "-0"));
    put(dir.filePath("KPN.prn.new" + gone + "-1"));
    ASSERT_TRUE(QFile::rename(dir.filePath("KPN.prn.new" + gone + "-1"),
                              sub + "/KPN.prn.new" + gone + "-1"));
    put(sub + "/KPN.prn.new" + gone + "-2");
    ASSERT_TRUE(replaceFile(p, "b\r\n").ok());
    EXPECT_EQ(names(), QStringList({"KPN.prn"}));

    ASSERT_TRUE(QDir(sub).removeRecursively());
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    put(sub + "/KPN.prn.new" + gone + "-3");
    ASSERT_TRUE(replaceFile(p, "c\r\n").ok());
    EXPECT_EQ(names(), QStringList({"KPN.prn"}));
    EXPECT_EQ(readAll(p), QByteArray("c\r\n"));
}

TEST(TextFile, Cp1252MapsEveryByteBothWays) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    const QString text = fromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x41), QChar(u'A'));
    EXPECT_EQ(text.at(0x80), QChar(u'\u20ac'));
    EXPECT_EQ(text.at(0x9F), QChar(u'\u0178'));
    EXPECT_EQ(text.at(0xE9), QChar(u'\u00e9'));
    // The five bytes the code page leaves undefined come back as "?".
    QByteArray expected = all;
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) expected[b] = '?';
    EXPECT_EQ(toCp1252(text), expected);
    EXPECT_EQ(toCp1252(QString()), QByteArray());
    EXPECT_EQ(fromCp1252(QByteArray()), QString());
    // Long plain texts with the one special character last, where a whole-text test would
    // miss it if it stopped early.
    const QByteArray plain(4000, 'x');
    EXPECT_EQ(fromCp1252(plain + "\xe9").back(), QChar(u'\u00e9'));
    EXPECT_EQ(fromCp1252(plain + "\x80").back(), QChar(u'\u20ac'));
    EXPECT_EQ(toCp1252(QString::fromLatin1(plain) + QChar(u'\u20ac')).back(), '\x80');
    EXPECT_EQ(toCp1252(QString::fromLatin1(plain)), plain);
    // Each byte that differs from Latin-1, at every place of a text read in blocks of eight.
    for (int b = 0x80; b <= 0x9F; ++b)
        for (int at = 0; at < 19; ++at) {
            QByteArray one(19, '\x7f');
            one[at] = static_cast<char>(b);
            ASSERT_EQ(fromCp1252(one).at(at), text.at(b)) << b << " at " << at;
        }
}

TEST(TextFile, ReplaceKeepsPermissionsFollowsLinksAndLeavesNothingBeside) {
    QTemporaryDir dir;
    const QString p = dir.filePath("x.prn");
    ASSERT_TRUE(replaceFileLines(p, {"a"}).ok());
    ASSERT_TRUE(QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(replaceFileLines(p, {"b", "c"}).ok());
    EXPECT_EQ(readAll(p), QByteArray("b\r\nc\r\n"));
    EXPECT_EQ(QFile::permissions(p) & 0x7077,  // owner, group, others
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

    const QString link = dir.filePath("link.prn");
    ASSERT_TRUE(QFile::link(p, link));
    ASSERT_TRUE(replaceFile(link, "d\r\n").ok());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(p), QByteArray("d\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System),
              QStringList({"link.prn", "x.prn"}));
}

TEST(TextFile, ReplaceThatFailsRemovesItsNewFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("held"));
    ASSERT_TRUE(replaceFileLines(dir.filePath("held/x.prn"), {"a"}).ok());
    // A folder in the file's place: the rename fails after the text was written aside.
    EXPECT_FALSE(replaceFile(dir.filePath("held"), "b\r\n").ok());
    EXPECT_TRUE(QFileInfo(dir.filePath("held")).isDir());
    EXPECT_EQ(readAll(dir.filePath("held/x.prn")), QByteArray("a\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"held"}));
}

TEST(TextFile, OpenFilesKeepNumbersUntilClosedAll) {
    QTemporaryDir dir;
    Status st;
    int a = OpenFiles::open(dir.filePath("ami1.txt"), OpenFiles::Mode::Output, &st);
    int b = OpenFiles::open(dir.filePath("ami2.txt"), OpenFiles::Mode::Append, &st);
    ASSERT_GT(a, 0);
    ASSERT_NE(a, b);
    ASSERT_TRUE(OpenFiles::writeLine(a, "x").ok());
    OpenFiles::closeAll();
    EXPECT_FALSE(OpenFiles::isOpen(a));
    EXPECT_FALSE(OpenFiles::writeLine(a, "y").ok());
    EXPECT_EQ(readAll(dir.filePath("ami1.txt")), QByteArray("x\r\n"));
    EXPECT_EQ(OpenFiles::open(dir.filePath("no/such/dir.txt"), OpenFiles::Mode::Append, &st), 0);
    EXPECT_FALSE(st.ok());
}

}  // namespace
