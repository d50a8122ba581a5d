#pragma once

// The inside of the workbook layer: the cell store and the BIFF8 record numbers.

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/workbook.h"

namespace platform::biff {

// Record numbers, named as the Excel file format documentation names them.
namespace rec {
inline constexpr uint16_t kFormula = 0x0006;
inline constexpr uint16_t kEof = 0x000A;
inline constexpr uint16_t kCalcCount = 0x000C;
inline constexpr uint16_t kCalcMode = 0x000D;
inline constexpr uint16_t kPrecision = 0x000E;
inline constexpr uint16_t kRefMode = 0x000F;
inline constexpr uint16_t kDelta = 0x0010;
inline constexpr uint16_t kIteration = 0x0011;
inline constexpr uint16_t kProtect = 0x0012;
inline constexpr uint16_t kPassword = 0x0013;
inline constexpr uint16_t kWindowProtect = 0x0019;
inline constexpr uint16_t kDateMode = 0x0022;
inline constexpr uint16_t kPrintHeaders = 0x002A;
inline constexpr uint16_t kPrintGridlines = 0x002B;
inline constexpr uint16_t kFilePass = 0x002F;
inline constexpr uint16_t kFont = 0x0031;
inline constexpr uint16_t kContinue = 0x003C;
inline constexpr uint16_t kWindow1 = 0x003D;
inline constexpr uint16_t kBackup = 0x0040;
inline constexpr uint16_t kCodePage = 0x0042;
inline constexpr uint16_t kDefColWidth = 0x0055;
inline constexpr uint16_t kWriteAccess = 0x005C;
inline constexpr uint16_t kSaveRecalc = 0x005F;
inline constexpr uint16_t kGuts = 0x0080;
inline constexpr uint16_t kWsBool = 0x0081;
inline constexpr uint16_t kGridSet = 0x0082;
inline constexpr uint16_t kBoundSheet = 0x0085;
inline constexpr uint16_t kCountry = 0x008C;
inline constexpr uint16_t kHideObj = 0x008D;
inline constexpr uint16_t kFnGroupCount = 0x009C;
inline constexpr uint16_t kMulRk = 0x00BD;
inline constexpr uint16_t kMulBlank = 0x00BE;
inline constexpr uint16_t kMms = 0x00C1;
inline constexpr uint16_t kRString = 0x00D6;
inline constexpr uint16_t kDbCell = 0x00D7;
inline constexpr uint16_t kBookBool = 0x00DA;
inline constexpr uint16_t kXf = 0x00E0;
inline constexpr uint16_t kInterfaceHdr = 0x00E1;
inline constexpr uint16_t kInterfaceEnd = 0x00E2;
inline constexpr uint16_t kSst = 0x00FC;
inline constexpr uint16_t kLabelSst = 0x00FD;
inline constexpr uint16_t kExtSst = 0x00FF;
inline constexpr uint16_t kTabId = 0x013D;
inline constexpr uint16_t kUsesElfs = 0x0160;
inline constexpr uint16_t kDsf = 0x0161;
inline constexpr uint16_t kProt4Rev = 0x01AF;
inline constexpr uint16_t kRefreshAll = 0x01B7;
inline constexpr uint16_t kProt4RevPass = 0x01BC;
inline constexpr uint16_t kDimensions = 0x0200;
inline constexpr uint16_t kBlank = 0x0201;
inline constexpr uint16_t kNumber = 0x0203;
inline constexpr uint16_t kLabel = 0x0204;
inline constexpr uint16_t kBoolErr = 0x0205;
inline constexpr uint16_t kString = 0x0207;
inline constexpr uint16_t kRow = 0x0208;
inline constexpr uint16_t kIndex = 0x020B;
inline constexpr uint16_t kArray = 0x0221;
inline constexpr uint16_t kDefaultRowHeight = 0x0225;
inline constexpr uint16_t kTable = 0x0236;
inline constexpr uint16_t kWindow2 = 0x023E;
inline constexpr uint16_t kRk = 0x027E;
inline constexpr uint16_t kStyle = 0x0293;
inline constexpr uint16_t kShrFmla = 0x04BC;
inline constexpr uint16_t kBof = 0x0809;
}  // namespace rec

inline constexpr uint16_t kBiff8 = 0x0600;
inline constexpr uint16_t kBofGlobals = 0x0005;
inline constexpr uint16_t kBofWorksheet = 0x0010;
inline constexpr int kMaxRecordData = 8224;  // longer data goes on in CONTINUE records
inline constexpr int kRowsPerBlock = 32;
inline constexpr uint16_t kCellXf = 15;  // the default cell format

enum class CellKind : uint8_t { Empty, Text, Number };

struct Cell {
    double number = 0;
    uint32_t text = 0;  // index into the string table
    CellKind kind = CellKind::Empty;
};

using Row = std::vector<Cell>;  // by column; the last cell of a row is never empty

struct Sheet {
    QString name;
    std::vector<Row> rows;  // by row; the last row is never empty
};

// Every text once, in the order the shared string table will hold them.
struct Strings {
    std::vector<QString> list;
    QHash<QString, uint32_t> index;

    uint32_t intern(const QString& text) {
        auto it = index.constFind(text);
        if (it != index.constEnd()) return it.value();
        const auto i = static_cast<uint32_t>(list.size());
        list.push_back(text);
        index.insert(text, i);
        return i;
    }
};

struct Book {
    Strings strings;
    std::vector<Sheet> sheets;
};

// The "Workbook" stream of a book, and a book read back from one.
QByteArray writeBiff(const Book& book);
Status readBiff(const QByteArray& stream, Book* book);

// The error a damaged or foreign workbook gives.
Status formatError(const QString& why);

}  // namespace platform::biff
