#include <QDir>

#include "importexport_env.h"
#include "lists/importrules.h"
#include "platform/textfile.h"

namespace {

using lists::ImportRead;

TEST(ImportPreview, EachLineBecomesOneEntry) {
    struct Case {
        const char* line;
        const char* entry;
    };
    const Case cases[] = {
        {"msft", "MSFT"},
        {"  ibm  ", "IBM"},
        {"ABC.AS,ABC Holding Inc.", "ABC.AS"},
        {",ABC,DEF", ",ABC,DEF"},  // a comma in first place is kept
        {"A,", "A"},               // a comma in second place cuts
        {"abcdefghijklmnopqrstuvwxyz1234", "ABCDEFGHIJKLMNOPQRST"},
        {"abcdefghijklmnopqrst,uvw", "ABCDEFGHIJKLMNOPQRST"},  // a comma past 20 is not seen
        {"  abcdefghijklmnopqr,s", "ABCDEFGHIJKLMNOPQR"},      // cut first, then trimmed
        {"   ", ""},                                           // only blanks: an empty entry
        {"\xe9lan", "\xc9LAN"},                                // single-byte letters upper-case too
    };
    for (const Case& c : cases)
        EXPECT_EQ(lists::previewEntry(QString::fromLatin1(c.line)), QString::fromLatin1(c.entry))
            << c.line;
}

TEST(ImportPreview, LinesEndAtCrLfCrOrLfAndEmptyLinesGiveNoEntry) {
    struct Case {
        const char* text;
        QStringList entries;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", {"A", "B"}},
        {"a\rb\r", {"A", "B"}},
        {"a\nb\nc", {"A", "B", "C"}},
        {"a\r\n\r\n\rb\n\nc", {"A", "B", "C"}},
        {"a\r\n  \r\na", {"A", "", "A"}},  // blanks give an entry; duplicates stay
        {"\r\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lists::previewEntries(QString::fromLatin1(c.text)), c.entries) << c.text;
}

// A symbol holds printable characters only; path-like text is harmless where files are named
// from symbols, so it stays.
TEST(ImportPreview, LinesWithUnprintableCharactersAreRefusedAndCounted) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        QStringList entries;
        qsizetype refused;
    };
    const Case cases[] = {
        {"AB\0CD\r\nibm\r\n"s, {"IBM"}, 1},
        {"\x01X\r\nA\x7f\r\nB\tC\r\nD\x1b[1m\r\n", {}, 4},
        {"A\x81X\r\n", {}, 1},                                    // a C1 control
        {"ibm,\x01 name\r\n\t msft \t\r\n", {"IBM", "MSFT"}, 0},  // the entry is what counts
        {"../../x\r\n/etc/passwd\r\nM&S.L", {"../../X", "/ETC/PASSWD", "M&S.L"}, 0},
    };
    for (const Case& c : cases) {
        qsizetype refused = -1;
        EXPECT_EQ(
            lists::previewEntries(QString::fromLatin1(c.text.data(), c.text.size()), &refused),
            c.entries);
        EXPECT_EQ(refused, c.refused);
    }
}

class ImportFile : public ListsEnv {};

TEST_F(ImportFile, TheSizeLimitIsFiveHundredThousandBytes) {
    // One symbol line padded with blanks up to the exact size.
    QByteArray atLimit = "ABC\r\n" + QByteArray(lists::kImportSizeLimit - 5, ' ');
    QStringList entries;
    EXPECT_EQ(lists::readImportFile(writeFile("at.txt", atLimit), &entries), ImportRead::Read);
    EXPECT_EQ(entries, QStringList({"ABC", ""}));
    EXPECT_EQ(lists::readImportFile(writeFile("over.txt", atLimit + ' '), &entries),
              ImportRead::TooBig);
    EXPECT_TRUE(entries.isEmpty());
}

TEST_F(ImportFile, AnEmptyOrUnreadableFileFails) {
    QStringList entries{"OLD"};
    EXPECT_EQ(lists::readImportFile(writeFile("empty.txt", {}), &entries), ImportRead::Failed);
    EXPECT_TRUE(entries.isEmpty());
    // A path below a file: no one, root included, can open it.
    const QString underFile = writeFile("plain.txt", "X\r\n") + QStringLiteral("/symbols.txt");
    EXPECT_EQ(lists::readImportFile(underFile, &entries), ImportRead::Failed);
    EXPECT_EQ(lists::readImportFile(dir_.path(), &entries), ImportRead::Failed);  // a folder
}

TEST_F(ImportFile, ReadsWindows1252) {
    QStringList entries;
    ASSERT_EQ(lists::readImportFile(writeFile("cp.txt", "caf\xe9,Caf\xe9 SA\r\n\x80x"), &entries),
              ImportRead::Read);
    EXPECT_EQ(entries, QStringList({QString::fromUtf8("CAFÉ"), QString::fromUtf8("€X")}));
}

class ImportStore : public ListsEnv {
  protected:
    // Imports and records the steps the window would see.
    lists::ImportResult import(const QStringList& entries, int list, qsizetype batch = 200) {
        steps.clear();
        return lists::importSymbols(
            entries, list, [this](qsizetype j, bool stored) { steps.emplace_back(j, stored); },
            batch);
    }
    std::vector<std::pair<qsizetype, bool>> steps;
};

TEST_F(ImportStore, NewSymbolsGoUnderUnknownAndKnownOnesTakeTheEntrysCase) {
    addSymbol("abc.as", "ABC Holding", 89, "Equity", {"list2"});
    const lists::ImportResult r = import({"ABC.AS", "NEW", "", "NEW"}, 3);
    ASSERT_TRUE(r.status.ok()) << r.status.toString().toStdString();
    EXPECT_EQ(r.imported, 3);  // the blank entry stores nothing and does not count
    EXPECT_EQ(steps, (std::vector<std::pair<qsizetype, bool>>{
                         {0, true}, {1, true}, {2, false}, {3, true}}));
    EXPECT_EQ(rows("SELECT codeyahoo, naamyahoo, marktid, typeyahoo, list2, list3 FROM fondsen "
                   "ORDER BY rowid"),
              (Rows{"ABC.AS|ABC Holding|89|Equity|-1|-1", "NEW|NEW|1|Unknown|0|-1"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM fondsen WHERE codeyahoo = ''"), Rows{"0"});

    // The same preview again counts every symbol once more.
    EXPECT_EQ(import({"ABC.AS", "NEW", "", "NEW"}, 3).imported, 3);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM fondsen"), Rows{"2"});
}

TEST_F(ImportStore, TheMarketUnknownIsMadeWhenMissing) {
    exec("DELETE FROM markt WHERE Market = 'Unknown'");
    ASSERT_EQ(import({"XYZ"}, 16).imported, 1);
    EXPECT_EQ(rows("SELECT markt.Market, fondsen.list16 FROM fondsen JOIN markt ON "
                   "markt.id = fondsen.marktid"),
              Rows{"Unknown|-1"});
}

TEST_F(ImportStore, MoreThan32767EntriesAreAllStored) {
    QStringList entries;
    for (int i = 0; i < 33000; ++i) entries << QStringLiteral("S%1").arg(i);
    const lists::ImportResult r = import(entries, 5, 1000);
    ASSERT_TRUE(r.status.ok());
    EXPECT_EQ(r.imported, 33000);
    ASSERT_EQ(steps.size(), 33000u);
    EXPECT_EQ(steps.back(), std::make_pair(qsizetype{32999}, true));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM fondsen WHERE list5 <> 0"), Rows{"33000"});
}

TEST_F(ImportStore, ABatchTheEngineRollsBackIsStoredAgainEntryByEntry) {
    // The insert of BAD ends the whole transaction, taking the stores before it along.
    exec(
        "CREATE TRIGGER refuse_bad BEFORE INSERT ON fondsen WHEN NEW.codeyahoo = 'BAD' "
        "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END");
    dialogs().answer(platform::Answer::Ignore);  // first try of BAD
    dialogs().answer(platform::Answer::Ignore);  // second try
    const lists::ImportResult r = import({"A", "BAD", "C"}, 1);
    ASSERT_TRUE(r.status.ok());
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(rows("SELECT codeyahoo FROM fondsen ORDER BY codeyahoo"), (Rows{"A", "C"}));
    EXPECT_EQ(steps, (std::vector<std::pair<qsizetype, bool>>{{0, true}, {1, false}, {2, true}}));
}

TEST_F(ImportStore, AnImportThatCannotReachTheMarketsFails) {
    exec(
        "CREATE TRIGGER refuse_markt BEFORE UPDATE ON markt BEGIN SELECT RAISE(ABORT, "
        "'refused'); END");
    const lists::ImportResult r = import({"A"}, 1);
    EXPECT_FALSE(r.status.ok());
    EXPECT_EQ(r.imported, 0);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM fondsen"), Rows{"0"});
    EXPECT_FALSE(import({"A"}, 17).status.ok());  // no such list
}

}  // namespace
