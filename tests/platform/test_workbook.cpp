/*
 * Tests the BIFF workbook: saving to a compound document and loading it back, appending to a
 * loaded sheet, long string tables, exact bytes in the written stream, parsing hand-built streams,
 * refusing streams it cannot handle, and the error numbers returned for file problems and a full
 * sheet. Hand-built streams come from record, which frames one record, and foreignStream, which
 * puts a globals part and one sheet around the caller's string and cell records. Refusals and file
 * problems are checked by the Status number alone.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/workbook.h"

using platform::CellValue;
using platform::Status;
using platform::Workbook;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces inside the test
// strings do not change the bytes.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// One BIFF record: type, length, data.
QByteArray record(uint16_t type, const QByteArray& data) {
    // Type and length are each written as two little-endian bytes; for example record(0x000A, {})
    // gives 0A 00 00 00, four bytes in all. The length keeps only the low 16 bits of data.size().
    QByteArray r;
    r.append(static_cast<char>(type & 0xFF));
    r.append(static_cast<char>(type >> 8));
    r.append(static_cast<char>(data.size() & 0xFF));
    r.append(static_cast<char>(data.size() >> 8));
    return r + data;
}

// A workbook stream as another program might have written it: globals with one sheet entry
// and the given shared-string records, then the sheet with the given cell records.
QByteArray foreignStream(const QByteArray& sstRecords, const QByteArray& cellRecords,
                         const QByteArray& sheetName = "Blad1") {
    const QByteArray bofGlobals = record(0x0809, hex("00060500000000000000000006000000"));
    QByteArray nameBytes;
    nameBytes.append(static_cast<char>(sheetName.size()));
    nameBytes.append('\0');
    nameBytes += sheetName;
    // 4 bytes of record header, 4 bytes of position and 2 more bytes, then the name. For "Blad1"
    // the name bytes are a count, a zero and five letters, 7 in all, which makes 17.
    const int boundSheetSize = 4 + 6 + static_cast<int>(nameBytes.size());
    // The sheet starts after the globals' first record, the sheet-entry record, the string records
    // and the 4-byte empty record that closes the globals. With "Blad1" and no strings that is 20
    // + 17 + 0 + 4 = 41.
    const int sheetPos = static_cast<int>(bofGlobals.size()) + boundSheetSize +
                         static_cast<int>(sstRecords.size()) + 4;
    QByteArray pos(4, '\0');
    // The offset is stored as four little-endian bytes.
    for (int i = 0; i < 4; ++i) pos[i] = static_cast<char>((sheetPos >> (8 * i)) & 0xFF);
    QByteArray stream = bofGlobals + record(0x0085, pos + hex("0000") + nameBytes) + sstRecords +
                        record(0x000A, {});
    stream += record(0x0809, hex("00061000000000000000000006000000"));
    stream += cellRecords;
    // The sheet is closed by the same empty 0x000A record that closes the globals.
    stream += record(0x000A, {});
    return stream;
}

class WorkbookFiles : public ::testing::Test {
  protected:
    QString file(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(WorkbookFiles, SavedWorkbookIsACompoundDocumentThatReadsBackEveryCell) {
    Workbook wb;
    const int sheet = wb.addSheet("Blad1");
    ASSERT_TRUE(wb.appendRow(sheet, {"ASML.AS", "ASML Holding", "20261214", "612.40"}).ok());
    ASSERT_TRUE(
        wb.appendRow(sheet, {"7203.T", QString::fromUtf8("トヨタ自動車"), "20261214"}).ok());
    ASSERT_TRUE(wb.appendRow(sheet, {"BN.PA", "", QString::fromUtf8("Société Générale")}).ok());
    ASSERT_TRUE(wb.save(file("book.xls")).ok());

    QFile f(file("book.xls"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(8), hex("d0cf11e0a1b11ae1"));  // the OLE2 signature
    f.close();

    Workbook back;
    ASSERT_TRUE(Workbook::load(file("book.xls"), &back).ok());
    ASSERT_EQ(back.sheetCount(), 1);
    // The upper-case name still finds sheet 0, so sheet lookup is expected to ignore case.
    EXPECT_EQ(back.sheetIndex("BLAD1"), 0);
    EXPECT_EQ(back.rowCount(0), 3);
    EXPECT_EQ(back.rowTexts(0, 0), QStringList({"ASML.AS", "ASML Holding", "20261214", "612.40"}));
    EXPECT_EQ(back.rowTexts(0, 1),
              QStringList({"7203.T", QString::fromUtf8("トヨタ自動車"), "20261214"}));
    EXPECT_EQ(back.rowTexts(0, 2),
              QStringList({"BN.PA", "", QString::fromUtf8("Société Générale")}));
    // An empty string cell is expected to come back as no value at all, while rowTexts still
    // reports it as "".
    EXPECT_TRUE(std::holds_alternative<std::monostate>(back.cell(0, 2, 1)));
}

TEST_F(WorkbookFiles, AppendsGoBelowWhatTheSavedSheetHolds) {
    Workbook wb;
    wb.addSheet("Blad1");
    ASSERT_TRUE(wb.save(file("t.xls")).ok());
    // Each run loads the file written by the previous run, expects two more rows than before,
    // appends two rows and saves over the same file. Three runs leave six rows, in the order they
    // were appended.
    for (int run = 0; run < 3; ++run) {
        Workbook again;
        ASSERT_TRUE(Workbook::load(file("t.xls"), &again).ok());
        const int sheet = again.sheetIndex("Blad1");
        ASSERT_EQ(again.rowCount(sheet), run * 2);
        ASSERT_TRUE(again.appendRow(sheet, {QString("A%1").arg(run), "x"}).ok());
        ASSERT_TRUE(again.appendRow(sheet, {QString("B%1").arg(run), "x"}).ok());
        ASSERT_TRUE(again.save(file("t.xls")).ok());
    }
    Workbook back;
    ASSERT_TRUE(Workbook::load(file("t.xls"), &back).ok());
    QStringList firstColumn;
    for (int r = 0; r < back.rowCount(0); ++r) firstColumn << back.rowTexts(0, r).value(0);
    EXPECT_EQ(firstColumn, QStringList({"A0", "B0", "A1", "B1", "A2", "B2"}));
}

// The string table spills into CONTINUE records past 8224 bytes; strings cut at a record end
// must come back whole, in one-byte and two-byte form alike, and in row order beyond a
// 32-row block.
TEST_F(WorkbookFiles, LongStringTableAndManyRowBlocksRoundTrip) {
    Workbook wb;
    const int sheet = wb.addSheet("Blad1");
    QList<QStringList> rows;
    for (int i = 0; i < 3000; ++i) {
        QStringList row = {QString("SYM%1").arg(i), QString("Name of security %1").arg(i),
                           QString::fromUtf8("Größe €%1").arg(i)};
        // Row 1500 adds one string of 20000 one-byte characters and one of 9000 characters outside
        // Latin-1. Each is long enough to run past a single record.
        if (i == 1500) row << QString(20000, 'L') << QString(9000, QChar(0x65E5));
        rows << row;
        ASSERT_TRUE(wb.appendRow(sheet, row).ok());
    }
    ASSERT_TRUE(wb.save(file("big.xls")).ok());
    Workbook back;
    ASSERT_TRUE(Workbook::load(file("big.xls"), &back).ok());
    ASSERT_EQ(back.rowCount(0), 3000);
    // 3000 rows span about 94 blocks of 32 rows, so this checks that row order holds across block
    // boundaries.
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(back.rowTexts(0, i), rows[i]) << "row " << i;
}

TEST_F(WorkbookFiles, WritesTheStringTableAndTextCellsAsExcelDoes) {
    Workbook wb;
    wb.addSheet("Blad1");
    ASSERT_TRUE(wb.appendRow(0, {"AB"}).ok());
    const QByteArray stream = wb.toBiff();
    // BOUNDSHEET name, SST with one string used once, LABELSST in row 0 column 0 (format 15).
    EXPECT_TRUE(stream.contains(hex("0500426c616431")));
    // The space in the hex text is skipped, so it marks the boundary between fields without
    // splitting the bytes that are searched for.
    EXPECT_TRUE(stream.contains(hex("fc000d00010000000100000002000041 42")));
    EXPECT_TRUE(stream.contains(hex("fd000a00000000000f0000000000")));
    // The row block: ROW record for row 0 with one column, then the cell, then DBCELL.
    EXPECT_TRUE(stream.contains(hex("08021000000000000100ff000000000000010f00")));
    EXPECT_TRUE(stream.contains(hex("d700060022000000 0000")));
    // Even a stream with one cell is expected to be at least 4096 bytes long.
    EXPECT_GE(stream.size(), 4096);
}

TEST_F(WorkbookFiles, ReadsCellsOtherProgramsWrite) {
    // Shared strings: "Hi"; a rich string "Abc" with one formatting run; "日本ab" whose last
    // two characters continue in a CONTINUE record in one-byte form.
    const QByteArray sst =
        record(0x00FC, hex("03000000030000000200004869") + hex("03000801004162630000 0000") +
                           hex("040001e5652c67")) +
        record(0x003C, hex("006162"));
    const QByteArray cells = record(0x00FD, hex("0000000000000000 0000")) +  // A1 "Hi"
                             record(0x00FD, hex("0000010000000100 0000")) +  // B1 "Abc"
                             record(0x00FD, hex("0000020000000200 0000")) +  // C1 "日本ab"
                             record(0x0204, hex("0100000000000500 004c6162656c")) +  // A2
                             record(0x027E, hex("010001000000aa000000")) +           // B2 RK 42
                             record(0x027E, hex("0100020000004b130000")) +           // C2 RK 12.34
                             record(0x0203, hex("020000000000 0000000000000c40")) +  // A3 3.5
                             record(0x00BD, hex("02000100 0000 06000000 0000 0000f83f 0200")) +
                             record(0x0201, hex("030005000000"));  // a blank F4: no value
    Workbook wb;
    // fromBiff parses a stream held in memory, without going through a file.
    ASSERT_TRUE(Workbook::fromBiff(foreignStream(sst, cells), &wb).ok());
    // The blank record sits in the fourth row, yet the count stays at 3, so a blank cell adds no
    // row.
    EXPECT_EQ(wb.rowCount(0), 3);
    EXPECT_EQ(wb.rowTexts(0, 0), QStringList({"Hi", "Abc", QString::fromUtf8("日本ab")}));
    EXPECT_EQ(wb.rowTexts(0, 1), QStringList({"Label", "42", "12.34"}));
    EXPECT_EQ(wb.cell(0, 2, 0), CellValue(3.5));
    // Columns 1 and 2 of row 2 come from the single record with two values and are expected as
    // separate numbers.
    EXPECT_EQ(wb.cell(0, 2, 1), CellValue(1.0));
    EXPECT_EQ(wb.cell(0, 2, 2), CellValue(1.5));

    // What was there survives an append and a save.
    ASSERT_TRUE(wb.appendRow(0, {"new"}).ok());
    ASSERT_TRUE(wb.save(file("foreign.xls")).ok());
    Workbook back;
    ASSERT_TRUE(Workbook::load(file("foreign.xls"), &back).ok());
    EXPECT_EQ(back.rowTexts(0, 1), QStringList({"Label", "42", "12.34"}));
    EXPECT_EQ(back.cell(0, 2, 2), CellValue(1.5));
    EXPECT_EQ(back.rowTexts(0, 3), QStringList({"new"}));
}

TEST_F(WorkbookFiles, RefusesWhatItCannotReadOrKeep) {
    const QByteArray good = foreignStream({}, record(0x0204, hex("000000000000010000 41")));
    struct Case {
        const char* what;
        QByteArray stream;
    } cases[] = {
        {"formula cell", foreignStream({}, record(0x0006, QByteArray(26, '\0')))},
        {"Boolean cell", foreignStream({}, record(0x0205, hex("0000000000000100")))},
        {"cut short", good.left(good.size() - 10)},
        {"BIFF5", record(0x0809, hex("0005050000000000"))},
        {"cell beyond the sheet", foreignStream({}, record(0x0204, hex("000000010000010000 41")))},
        {"string index past the table",
         foreignStream({}, record(0x00FD, hex("00000000000007000000")))},
        {"password",
         record(0x0809, hex("00060500000000000000000006000000")) + record(0x002F, hex("0000"))},
    };
    Workbook wb;
    // Parsing the good stream first shows that each case below fails for its own reason and not
    // because of what foreignStream builds.
    ASSERT_TRUE(Workbook::fromBiff(good, &wb).ok());
    for (const Case& c : cases) {
        Workbook refused;
        const Status st = Workbook::fromBiff(c.stream, &refused);
        // Every refusal, whether the cell kind is not handled, the stream is cut short, the
        // version is wrong or a password is present, is expected to carry the same number,
        // err::kDatabase.
        EXPECT_EQ(st.number(), platform::err::kDatabase) << c.what;
    }
}

TEST_F(WorkbookFiles, FileErrorsKeepTheirNumbers) {
    Workbook wb;
    EXPECT_EQ(Workbook::load(file("missing.xls"), &wb).number(), platform::err::kFileNotFound);
    QFile text(file("notes.xls"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("symbol,date\r\n");
    text.close();
    // A file that exists but is plain text fails as kDatabase rather than as a file error.
    EXPECT_EQ(Workbook::load(file("notes.xls"), &wb).number(), platform::err::kDatabase);
    wb.addSheet("Blad1");
    // A save into a folder that does not exist reports kPathNotFound.
    EXPECT_EQ(wb.save(file("no/such/folder/x.xls")).number(), platform::err::kPathNotFound);
}

TEST_F(WorkbookFiles, AFullSheetTakesNoMoreRows) {
    Workbook wb;
    wb.addSheet("Blad1");
    for (int i = 0; i < Workbook::kMaxRows; ++i) ASSERT_TRUE(wb.appendRow(0, {"x"}).ok());
    // The append beyond kMaxRows fails with kDatabase and adds no row, and the full sheet still
    // saves and loads back.
    EXPECT_EQ(wb.appendRow(0, {"y"}).number(), platform::err::kDatabase);
    EXPECT_EQ(wb.rowCount(0), Workbook::kMaxRows);
    ASSERT_TRUE(wb.save(file("full.xls")).ok());
    Workbook back;
    ASSERT_TRUE(Workbook::load(file("full.xls"), &back).ok());
    EXPECT_EQ(back.rowCount(0), Workbook::kMaxRows);
    EXPECT_EQ(back.rowTexts(0, Workbook::kMaxRows - 1), QStringList({"x"}));
}

}  // namespace
