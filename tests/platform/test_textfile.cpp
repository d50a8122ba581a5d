#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/textfile.h"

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
    EXPECT_EQ(bytes, QByteArray("Caf\xe9 \x80" "5 \x96 \x8akoda ?"));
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
