// Writes a book as the BIFF8 "Workbook" stream: the workbook globals with the shared string
// table, then one worksheet substream per sheet, laid out as Excel itself lays them out (row
// blocks of 32 with their DBCELL records, an INDEX that finds them).

#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "workbook/biff.h"

namespace platform::biff {

namespace {

class Out {
  public:
    int pos() const { return static_cast<int>(pos_); }
    void u8(unsigned v) { *room(1) = static_cast<char>(v & 0xFF); }
    void u16(unsigned v) { qToLittleEndian<uint16_t>(static_cast<uint16_t>(v), room(2)); }
    void u32(uint32_t v) { qToLittleEndian<uint32_t>(v, room(4)); }
    void f64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        qToLittleEndian<uint64_t>(bits, room(8));
    }
    void zeros(int n) { std::memset(room(n), 0, static_cast<size_t>(n)); }
    // Room for n bytes at the end, to be filled by the caller.
    char* room(qsizetype n) {
        if (pos_ + n > size_) grow(pos_ + n);
        char* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    void reserve(qsizetype n) { grow(n); }
    QByteArray take() {
        bytes_.resize(pos_);
        data_ = nullptr;
        size_ = 0;
        return std::move(bytes_);
    }

    // Starts a record; end() fills in its length.
    int begin(uint16_t type) {
        u16(type);
        const int at = pos();
        u16(0);
        return at;
    }
    void end(int lengthAt) { patch16(lengthAt, static_cast<unsigned>(pos() - lengthAt - 2)); }
    void patch16(int at, unsigned v) {
        qToLittleEndian<uint16_t>(static_cast<uint16_t>(v), data_ + at);
    }
    void patch32(int at, uint32_t v) { qToLittleEndian<uint32_t>(v, data_ + at); }
    void record16(uint16_t type, unsigned value) {
        char* p = room(6);
        qToLittleEndian<uint16_t>(type, p);
        qToLittleEndian<uint16_t>(2, p + 2);
        qToLittleEndian<uint16_t>(static_cast<uint16_t>(value), p + 4);
    }

  private:
    void grow(qsizetype needed) {
        if (needed <= size_) return;
        bytes_.resize(std::max(size_ * 2, needed + 4096));
        data_ = bytes_.data();
        size_ = bytes_.size();
    }

    QByteArray bytes_;
    char* data_ = nullptr;  // the buffer's bytes, written in place
    qsizetype size_ = 0;
    qsizetype pos_ = 0;
};

bool fitsLatin1(const QString& s) {
    for (QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return true;
}

// A string as the cell records and sheet names carry it: the characters one byte each when
// they all fit, else two.
void chars(Out& o, QStringView s, bool compressed) {
    if (compressed) {
        char* p = o.room(s.size());
        for (QChar c : s) *p++ = static_cast<char>(c.unicode());
    } else {
        char* p = o.room(s.size() * 2);
        for (QChar c : s) {
            qToLittleEndian<uint16_t>(c.unicode(), p);
            p += 2;
        }
    }
}

void shortString(Out& o, const QString& s) {
    const bool compressed = fitsLatin1(s);
    o.u8(static_cast<unsigned>(s.size()));
    o.u8(compressed ? 0 : 1);
    chars(o, s, compressed);
}

void bof(Out& o, uint16_t kind) {
    const int at = o.begin(rec::kBof);
    o.u16(kBiff8);
    o.u16(kind);
    o.u16(0x0DBB);  // build and year of the Excel 97 file format
    o.u16(0x07CC);
    o.u32(0);
    o.u32(0x00000006);
    o.end(at);
}

void eof(Out& o) {
    o.u16(rec::kEof);
    o.u16(0);
}

void font(Out& o) {
    const int at = o.begin(rec::kFont);
    o.u16(200);     // 10 points
    o.u16(0);       // no attributes
    o.u16(0x7FFF);  // automatic colour
    o.u16(400);     // normal weight
    o.u16(0);
    o.u8(0);
    o.u8(0);
    o.u8(0);
    o.u8(0);
    shortString(o, QStringLiteral("Arial"));
    o.end(at);
}

// The fifteen style formats every workbook has, then the one cell format the cells use.
void formats(Out& o) {
    static const uint16_t kStyleFonts[15] = {0, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        const bool style = i < 15;
        const int at = o.begin(rec::kXf);
        o.u16(style ? kStyleFonts[i] : 0);
        o.u16(0);                        // General number format
        o.u16(style ? 0xFFF5 : 0x0001);  // locked; styles have no parent
        o.u8(0x20);                      // bottom aligned
        o.u8(0);
        o.u8(0);
        o.u8(style && i > 0 ? 0xF4 : 0);
        o.u32(0);
        o.u32(0);
        o.u16(0x20C0);  // automatic pattern colours
        o.end(at);
    }
    const int at = o.begin(rec::kStyle);
    o.u16(0x8000);  // built-in style on format 0: Normal
    o.u8(0);
    o.u8(0xFF);
    o.end(at);
}

// The shared string table. Strings go on in CONTINUE records when the record is full; a
// string's own header is never split, and a continued string starts its fragment with its
// option byte again. Returns where each bucket of the EXTSST index starts.
struct Bucket {
    uint32_t streamPos;
    uint16_t recordOffset;
};

std::vector<Bucket> sst(Out& o, const Strings& strings, uint32_t references, int perBucket) {
    std::vector<Bucket> buckets;
    int lengthAt = o.begin(rec::kSst);
    int recordStart = lengthAt - 2;
    o.u32(references);
    o.u32(static_cast<uint32_t>(strings.list.size()));
    auto room = [&] { return kMaxRecordData - (o.pos() - lengthAt - 2); };
    auto nextRecord = [&] {
        o.end(lengthAt);
        lengthAt = o.begin(rec::kContinue);
        recordStart = lengthAt - 2;
    };
    for (size_t i = 0; i < strings.list.size(); ++i) {
        const QString& s = strings.list[i];
        const bool compressed = fitsLatin1(s);
        const int charSize = compressed ? 1 : 2;
        if (room() < 3 + charSize) nextRecord();
        if (i % static_cast<size_t>(perBucket) == 0)
            buckets.push_back(
                {static_cast<uint32_t>(o.pos()), static_cast<uint16_t>(o.pos() - recordStart)});
        o.u16(static_cast<unsigned>(s.size()));
        o.u8(compressed ? 0 : 1);
        qsizetype done = 0;
        while (done < s.size()) {
            const qsizetype fit = std::min<qsizetype>(room() / charSize, s.size() - done);
            chars(o, QStringView(s).mid(done, fit), compressed);
            done += fit;
            if (done < s.size()) {
                nextRecord();
                o.u8(compressed ? 0 : 1);
            }
        }
    }
    o.end(lengthAt);
    return buckets;
}

void extSst(Out& o, const std::vector<Bucket>& buckets, int perBucket) {
    const int at = o.begin(rec::kExtSst);
    o.u16(static_cast<unsigned>(perBucket));
    for (const Bucket& b : buckets) {
        o.u32(b.streamPos);
        o.u16(b.recordOffset);
        o.u16(0);
    }
    o.end(at);
}

uint32_t textReferences(const Book& book) {
    uint32_t n = 0;
    for (const Sheet& sheet : book.sheets)
        for (const Row& row : sheet.rows)
            for (const Cell& c : row) n += c.kind == CellKind::Text ? 1 : 0;
    return n;
}

// The globals substream; returns where each sheet's BOUNDSHEET keeps its stream position.
std::vector<int> globals(Out& o, const Book& book) {
    bof(o, kBofGlobals);
    o.record16(rec::kInterfaceHdr, 0x04B0);
    o.record16(rec::kMms, 0);
    o.u16(rec::kInterfaceEnd);
    o.u16(0);
    o.record16(rec::kCodePage, 0x04B0);  // text is Unicode
    o.record16(rec::kDsf, 0);
    int at = o.begin(rec::kTabId);
    for (size_t i = 0; i < book.sheets.size(); ++i) o.u16(static_cast<unsigned>(i + 1));
    o.end(at);
    o.record16(rec::kFnGroupCount, 14);
    o.record16(rec::kWindowProtect, 0);
    o.record16(rec::kProtect, 0);
    o.record16(rec::kPassword, 0);
    o.record16(rec::kProt4Rev, 0);
    o.record16(rec::kProt4RevPass, 0);
    at = o.begin(rec::kWindow1);
    o.u16(0x0168);
    o.u16(0x001E);
    o.u16(0x3A5C);
    o.u16(0x23BE);
    o.u16(0x0038);  // scroll bars and sheet tabs shown
    o.u16(0);
    o.u16(0);
    o.u16(1);
    o.u16(0x0258);
    o.end(at);
    o.record16(rec::kBackup, 0);
    o.record16(rec::kHideObj, 0);
    o.record16(rec::kDateMode, 0);
    o.record16(rec::kPrecision, 1);
    o.record16(rec::kRefreshAll, 0);
    o.record16(rec::kBookBool, 0);
    for (int i = 0; i < 4; ++i) font(o);
    formats(o);
    o.record16(rec::kUsesElfs, 0);
    std::vector<int> positions;
    for (const Sheet& sheet : book.sheets) {
        at = o.begin(rec::kBoundSheet);
        positions.push_back(o.pos());
        o.u32(0);
        o.u8(0);  // visible
        o.u8(0);  // worksheet
        shortString(o, sheet.name);
        o.end(at);
    }
    at = o.begin(rec::kCountry);
    o.u16(1);
    o.u16(1);
    o.end(at);
    const int perBucket = std::max<int>(static_cast<int>(book.strings.list.size() / 128 + 1), 8);
    extSst(o, sst(o, book.strings, textReferences(book), perBucket), perBucket);
    eof(o);
    return positions;
}

int usedColumns(const Row& row) { return static_cast<int>(row.size()); }

void rowRecord(Out& o, int r, const Row& row) {
    const int at = o.begin(rec::kRow);
    size_t firstColumn = 0;
    while (row[firstColumn].kind == CellKind::Empty) ++firstColumn;
    o.u16(static_cast<unsigned>(r));
    o.u16(static_cast<unsigned>(firstColumn));
    o.u16(static_cast<unsigned>(usedColumns(row)));
    o.u16(0x00FF);  // default height
    o.u16(0);
    o.u16(0);
    o.u16(0x0100);
    o.u16(kCellXf);
    o.end(at);
}

// A cell record's header and its row, column and format.
char* cellStart(Out& o, uint16_t type, int size, int r, size_t c) {
    char* p = o.room(4 + size);
    qToLittleEndian<uint16_t>(type, p);
    qToLittleEndian<uint16_t>(static_cast<uint16_t>(size), p + 2);
    qToLittleEndian<uint16_t>(static_cast<uint16_t>(r), p + 4);
    qToLittleEndian<uint16_t>(static_cast<uint16_t>(c), p + 6);
    qToLittleEndian<uint16_t>(kCellXf, p + 8);
    return p + 10;
}

void cellRecords(Out& o, int r, const Row& row) {
    for (size_t c = 0; c < row.size(); ++c) {
        const Cell& cell = row[c];
        if (cell.kind == CellKind::Text) {
            qToLittleEndian<uint32_t>(cell.text, cellStart(o, rec::kLabelSst, 10, r, c));
        } else if (cell.kind == CellKind::Number) {
            uint64_t bits;
            std::memcpy(&bits, &cell.number, sizeof bits);
            qToLittleEndian<uint64_t>(bits, cellStart(o, rec::kNumber, 14, r, c));
        }
    }
}

// One block of up to 32 rows: their ROW records, their cells, and the DBCELL that finds them.
// Returns the DBCELL's stream position.
int rowBlock(Out& o, const Sheet& sheet, int first, int last) {
    const int firstRowAt = o.pos();
    int rowsWritten = 0;
    for (int r = first; r <= last; ++r)
        if (!sheet.rows[r].empty()) {
            rowRecord(o, r, sheet.rows[r]);
            ++rowsWritten;
        }
    std::vector<int> firstCellAt;
    for (int r = first; r <= last; ++r) {
        if (sheet.rows[r].empty()) continue;
        firstCellAt.push_back(o.pos());
        cellRecords(o, r, sheet.rows[r]);
    }
    const int dbCellAt = o.pos();
    const int at = o.begin(rec::kDbCell);
    o.u32(static_cast<uint32_t>(dbCellAt - firstRowAt));
    int from = firstRowAt + (rowsWritten > 0 ? 20 : 0);  // the end of the first ROW record
    for (int cellAt : firstCellAt) {
        o.u16(static_cast<unsigned>(cellAt - from));
        from = cellAt;
    }
    o.end(at);
    return dbCellAt;
}

void worksheet(Out& o, const Sheet& sheet) {
    bof(o, kBofWorksheet);
    const int rowsUsed = static_cast<int>(sheet.rows.size());
    int firstUsed = 0;
    while (firstUsed < rowsUsed && sheet.rows[firstUsed].empty()) ++firstUsed;
    int columnsUsed = 0;
    for (const Row& row : sheet.rows) columnsUsed = std::max(columnsUsed, usedColumns(row));

    std::vector<std::pair<int, int>> blocks;  // first and last row of each block with cells
    for (int r = firstUsed; r < rowsUsed; r = (r / kRowsPerBlock + 1) * kRowsPerBlock) {
        const int last = std::min(rowsUsed, (r / kRowsPerBlock + 1) * kRowsPerBlock) - 1;
        bool any = false;
        for (int i = r; i <= last && !any; ++i) any = !sheet.rows[i].empty();
        if (any) blocks.emplace_back(r, last);
    }

    int at = o.begin(rec::kIndex);
    o.u32(0);
    o.u32(rowsUsed > 0 ? static_cast<uint32_t>(firstUsed) : 0);
    o.u32(static_cast<uint32_t>(rowsUsed));
    const int defColWidthPtr = o.pos();
    o.u32(0);
    const int blockPtrs = o.pos();
    o.zeros(static_cast<int>(blocks.size()) * 4);
    o.end(at);

    o.record16(rec::kCalcMode, 1);
    o.record16(rec::kCalcCount, 100);
    o.record16(rec::kRefMode, 1);
    o.record16(rec::kIteration, 0);
    at = o.begin(rec::kDelta);
    o.f64(0.001);
    o.end(at);
    o.record16(rec::kSaveRecalc, 1);
    o.record16(rec::kPrintHeaders, 0);
    o.record16(rec::kPrintGridlines, 0);
    o.record16(rec::kGridSet, 1);
    at = o.begin(rec::kGuts);
    o.zeros(8);
    o.end(at);
    at = o.begin(rec::kDefaultRowHeight);
    o.u16(0);
    o.u16(0x00FF);
    o.end(at);
    o.record16(rec::kWsBool, 0x04C1);
    o.patch32(defColWidthPtr, static_cast<uint32_t>(o.pos()));
    o.record16(rec::kDefColWidth, 8);

    at = o.begin(rec::kDimensions);
    o.u32(rowsUsed > 0 ? static_cast<uint32_t>(firstUsed) : 0);
    o.u32(static_cast<uint32_t>(rowsUsed));
    o.u16(0);
    o.u16(static_cast<unsigned>(columnsUsed));
    o.u16(0);
    o.end(at);

    for (size_t b = 0; b < blocks.size(); ++b) {
        const int dbCell = rowBlock(o, sheet, blocks[b].first, blocks[b].second);
        o.patch32(blockPtrs + static_cast<int>(b) * 4, static_cast<uint32_t>(dbCell));
    }

    at = o.begin(rec::kWindow2);
    o.u16(0x06B6);  // grid, headers, zeros, outline symbols shown
    o.u16(0);
    o.u16(0);
    o.u32(64);  // automatic grid colour
    o.u16(0);
    o.u16(0);
    o.u32(0);
    o.end(at);
    eof(o);
}

// Stream size a reader expects at the least: smaller streams would go to the container's
// short-sector store, which not every reader of Excel files handles.
constexpr int kMinStreamSize = 4096;

}  // namespace

QByteArray writeBiff(const Book& book) {
    Out o;
    size_t cells = 0;
    for (const Sheet& s : book.sheets)
        for (const Row& r : s.rows) cells += r.size();
    o.reserve(static_cast<qsizetype>(4096 + cells * 16 + book.strings.list.size() * 24));
    const std::vector<int> sheetPositions = globals(o, book);
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        o.patch32(sheetPositions[i], static_cast<uint32_t>(o.pos()));
        worksheet(o, book.sheets[i]);
    }
    if (o.pos() < kMinStreamSize) o.zeros(kMinStreamSize - o.pos());
    return o.take();
}

}  // namespace platform::biff
