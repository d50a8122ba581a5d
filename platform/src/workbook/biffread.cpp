// Reads the BIFF8 "Workbook" stream into a book: the sheet list and shared strings of the
// globals, then the value cells of each worksheet. Every read is bounded by its record, so a
// damaged stream gives an error instead of reading past its end.

#include <QtEndian>
#include <cstring>
#include <optional>

#include "workbook/biff.h"

namespace platform::biff {

// Every failure to read a workbook uses the database error code.
Status formatError(const QString& why) { return Status::error(err::kDatabase, why); }

namespace {

struct Record {
    uint16_t type = 0;
    // Points into the stream given to Records; nothing is copied, so the stream must outlive the
    // record.
    const uchar* data = nullptr;
    int size = 0;
    int pos = 0;  // of the header
};

// Walks the stream record by record, each a 2-byte type, a 2-byte data size and then the data, all
// little-endian.
class Records {
  public:
    explicit Records(const QByteArray& stream)
        : base_(reinterpret_cast<const uchar*>(stream.constData())),
          size_(static_cast<int>(stream.size())) {}

    void seek(int pos) { pos_ = pos; }
    int pos() const { return pos_; }
    bool atEnd() const { return pos_ + 4 > size_; }
    // The record at the current position, or nullopt when it runs past the stream.
    std::optional<Record> next() {
        if (pos_ < 0 || pos_ + 4 > size_) return std::nullopt;
        Record r;
        r.pos = pos_;
        r.type = qFromLittleEndian<uint16_t>(base_ + pos_);
        r.size = qFromLittleEndian<uint16_t>(base_ + pos_ + 2);
        // On failure pos_ is left where it was.
        if (pos_ + 4 + r.size > size_) return std::nullopt;
        r.data = base_ + pos_ + 4;
        pos_ += 4 + r.size;
        return r;
    }
    // Reads the next record and restores the position, so the caller can decide whether to consume
    // it.
    std::optional<Record> peek() {
        const int keep = pos_;
        auto r = next();
        pos_ = keep;
        return r;
    }

  private:
    const uchar* base_;
    int size_;
    int pos_ = 0;
};

// Neither helper checks bounds; callers check r.size first.
uint16_t u16(const Record& r, int at) { return qFromLittleEndian<uint16_t>(r.data + at); }
uint32_t u32(const Record& r, int at) { return qFromLittleEndian<uint32_t>(r.data + at); }
double f64(const uchar* p) {
    const uint64_t bits = qFromLittleEndian<uint64_t>(p);
    double v;
    // memcpy reinterprets the 64 bits as a double without breaking aliasing rules.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// An RK number: a 30-bit integer or the top of a double, possibly times 100.
double rkValue(uint32_t rk) {
    double v;
    // Bit 1 marks an integer held in the upper 30 bits: 0x0E shifts to 3, and 0x0F also sets bit
    // 0, giving 0.03. Otherwise the upper 30 bits are the top of a double whose low 34 bits are
    // zero, so 0x3FF00000 is 1.0.
    if (rk & 0x02) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100 : v;
}

// Reads a string that may run on over CONTINUE records: the fragments of one record and its
// continuations, read as one sequence except that each continued run of characters starts
// with its own option byte.
class Fragments {
  public:
    // Only pointers are kept; the records' data must outlive the reader.
    void add(const uchar* data, int size) { fragments_.push_back({data, size}); }

    [[nodiscard]] bool u8(uint8_t* v) {
        if (!ensure(1)) return false;
        *v = cur()[off_++];
        return true;
    }
    [[nodiscard]] bool u16(uint16_t* v) {
        uint8_t lo, hi;
        if (!u8(&lo) || !u8(&hi)) return false;
        *v = static_cast<uint16_t>(lo | (hi << 8));
        return true;
    }
    [[nodiscard]] bool u32(uint32_t* v) {
        uint16_t lo, hi;
        if (!u16(&lo) || !u16(&hi)) return false;
        *v = lo | (static_cast<uint32_t>(hi) << 16);
        return true;
    }
    // Unlike numbers, skipped bytes may cross fragments, and no option byte is read at a crossing.
    [[nodiscard]] bool skip(int64_t n) {
        while (n > 0) {
            if (!ensure(1)) return false;
            const int64_t take = std::min<int64_t>(n, fragments_[fragment_].size - off_);
            off_ += static_cast<int>(take);
            n -= take;
        }
        return true;
    }
    // cch characters, one or two bytes each as the option byte says; a new fragment restarts
    // with its own option byte.
    [[nodiscard]] bool chars(int cch, bool highByte, QString* out) {
        out->reserve(cch);
        // For 10 one-byte characters with 4 bytes left, 4 are read. The next fragment then starts
        // with an option byte; if its bit 0 is set, the remaining 6 need 12 bytes.
        while (cch > 0) {
            if (off_ >= fragments_[fragment_].size) {
                if (fragment_ + 1 >= fragments_.size()) return false;
                ++fragment_;
                off_ = 0;
                uint8_t flags;
                if (!u8(&flags)) return false;
                highByte = flags & 0x01;
            }
            const int avail = fragments_[fragment_].size - off_;
            const int n = std::min(cch, highByte ? avail / 2 : avail);
            // A single odd byte left during a two-byte run gives n of 0, and that fails the read.
            if (n <= 0) return false;
            const uchar* p = cur() + off_;
            if (highByte) {
                for (int i = 0; i < n; ++i)
                    out->append(QChar(qFromLittleEndian<uint16_t>(p + 2 * i)));
                off_ += 2 * n;
            } else {
                // One-byte characters are the low bytes of UTF-16 code units, which is exactly
                // Latin-1.
                out->append(QLatin1StringView(reinterpret_cast<const char*>(p), n));
                off_ += n;
            }
            cch -= n;
        }
        return true;
    }

  private:
    struct Fragment {
        const uchar* data;
        int size;
    };
    const uchar* cur() const { return fragments_[fragment_].data; }
    // Moves to the next fragment only when the current one is used up exactly; a partly used one
    // fails.
    [[nodiscard]] bool ensure(int n) {
        while (fragment_ < fragments_.size() && off_ + n > fragments_[fragment_].size) {
            if (off_ < fragments_[fragment_].size)
                return false;  // numbers never straddle fragments
            ++fragment_;
            off_ = 0;
        }
        return fragment_ < fragments_.size();
    }
    std::vector<Fragment> fragments_;
    size_t fragment_ = 0;
    int off_ = 0;
};

// An XLUnicodeRichExtendedString: length, options, characters, then formatting runs and
// phonetic data that are skipped.
[[nodiscard]] bool richString(Fragments& in, QString* out) {
    uint16_t cch;
    uint8_t flags;
    // The field order is character count, option byte, run count if 0x08, extra size if 0x04,
    // characters, then the run and extra bytes.
    if (!in.u16(&cch) || !in.u8(&flags)) return false;
    uint16_t runs = 0;
    uint32_t extra = 0;
    if ((flags & 0x08) && !in.u16(&runs)) return false;
    if ((flags & 0x04) && !in.u32(&extra)) return false;
    if (!in.chars(cch, flags & 0x01, out)) return false;
    // Each formatting run takes 4 bytes.
    return in.skip(int64_t{runs} * 4) && in.skip(extra);
}

Status readSst(const Record& first, Records& records, std::vector<QString>* strings) {
    Fragments in;
    in.add(first.data, first.size);
    // Peeking leaves the first non-CONTINUE record for the globals loop in readBiff.
    while (auto r = records.peek()) {
        if (r->type != rec::kContinue) break;
        records.next();
        in.add(r->data, r->size);
    }
    // The total use count is read only to get past it.
    uint32_t total, unique;
    if (!in.u32(&total) || !in.u32(&unique))
        return formatError(QStringLiteral("Damaged string table"));
    // The reserve is capped at 2^20 entries whatever count the stream claims; more strings still
    // get appended.
    strings->reserve(std::min<uint32_t>(unique, 1u << 20));
    for (uint32_t i = 0; i < unique; ++i) {
        QString s;
        if (!richString(in, &s)) return formatError(QStringLiteral("Damaged string table"));
        strings->push_back(std::move(s));
    }
    return {};
}

struct SheetEntry {
    QString name;
    // The stream offset of the sheet's BOF record.
    uint32_t pos;
};

Status readBoundSheet(const Record& r, SheetEntry* entry) {
    // The layout is a 4-byte position, a visibility byte and a type byte, then a name as 1-byte
    // length, option byte and characters.
    if (r.size < 8) return formatError(QStringLiteral("Damaged sheet list"));
    if (r.data[5] != 0)
        return formatError(QStringLiteral("The workbook holds charts or macro sheets"));
    Fragments in;
    in.add(r.data + 6, r.size - 6);
    uint8_t cch, flags;
    if (!in.u8(&cch) || !in.u8(&flags) || !in.chars(cch, flags & 0x01, &entry->name))
        return formatError(QStringLiteral("Damaged sheet list"));
    entry->pos = u32(r, 0);
    return {};
}

// Cells land in the sheet through here, so the row and column bounds are checked once.
class SheetFiller {
  public:
    // sst_ maps each shared string table index to the book's string index; it is held by reference
    // and must outlive the filler.
    SheetFiller(Sheet* sheet, Strings* strings, const std::vector<uint32_t>& sst)
        : sheet_(sheet), strings_(strings), sst_(sst) {}

    Status text(unsigned row, unsigned col, const QString& s) {
        Cell c;
        c.kind = CellKind::Text;
        // Interning means equal texts share one index across all sheets.
        c.text = strings_->intern(s);
        return put(row, col, c);
    }
    Status shared(unsigned row, unsigned col, uint32_t isst) {
        if (isst >= sst_.size()) return formatError(QStringLiteral("Damaged cell"));
        Cell c;
        c.kind = CellKind::Text;
        c.text = sst_[isst];
        return put(row, col, c);
    }
    Status number(unsigned row, unsigned col, double v) {
        Cell c;
        c.kind = CellKind::Number;
        c.number = v;
        return put(row, col, c);
    }

  private:
    Status put(unsigned row, unsigned col, const Cell& c) {
        // Out-of-range rows and columns fail the whole read instead of growing the sheet.
        if (row >= static_cast<unsigned>(Workbook::kMaxRows) ||
            col >= static_cast<unsigned>(Workbook::kMaxColumns))
            return formatError(QStringLiteral("Damaged cell"));
        auto& rows = sheet_->rows;
        // Rows and cells skipped over are filled with Empty cells; trim drops any that end up
        // trailing.
        if (rows.size() <= row) rows.resize(row + 1);
        Row& r = rows[row];
        if (r.size() <= col) {
            // A row reserves at least 8 cells, so cells arriving one column at a time do not
            // regrow it each time.
            if (r.capacity() <= col) r.reserve(std::max<size_t>(col + 1, 8));
            r.resize(col + 1);
        }
        r[col] = c;
        return {};
    }
    Sheet* sheet_;
    Strings* strings_;
    const std::vector<uint32_t>& sst_;
};

Status readLabel(const Record& r, SheetFiller& fill) {
    // The data is row, column and format index (6 bytes), then a 2-byte length and an option byte;
    // 9 is the least that holds them.
    if (r.size < 9) return formatError(QStringLiteral("Damaged cell"));
    Fragments in;
    in.add(r.data + 6, r.size - 6);
    uint16_t cch;
    uint8_t flags;
    QString s;
    if (!in.u16(&cch) || !in.u8(&flags) || !in.chars(cch, flags & 0x01, &s))
        return formatError(QStringLiteral("Damaged cell"));
    return fill.text(u16(r, 0), u16(r, 2), s);
}

Status readCell(const Record& r, SheetFiller& fill) {
    // The size checks match each layout: row, column and format take 6 bytes, then a 4-byte string
    // index, an 8-byte double or a 4-byte RK.
    switch (r.type) {
        case rec::kLabelSst:
            if (r.size < 10) break;
            return fill.shared(u16(r, 0), u16(r, 2), u32(r, 6));
        case rec::kLabel:
        case rec::kRString:
            return readLabel(r, fill);
        case rec::kNumber:
            if (r.size < 14) break;
            return fill.number(u16(r, 0), u16(r, 2), f64(r.data + 6));
        case rec::kRk:
            if (r.size < 10) break;
            return fill.number(u16(r, 0), u16(r, 2), rkValue(u32(r, 6)));
        case rec::kMulRk: {
            // MULRK is row and first column, one 6-byte entry (format, then RK) per cell, and a
            // 2-byte last column. A size of 18 gives 2 cells, with RKs at offsets 6 and 12.
            if (r.size < 12 || (r.size - 6) % 6 != 0) break;
            const unsigned first = u16(r, 2);
            for (int i = 0; i < (r.size - 6) / 6; ++i)
                if (Status st = fill.number(u16(r, 0), first + i, rkValue(u32(r, 4 + 6 * i + 2)));
                    !st.ok())
                    return st;
            return {};
        }
        // Any of these fails the whole workbook, not just the cell.
        case rec::kFormula:
        case rec::kBoolErr:
        case rec::kArray:
        case rec::kShrFmla:
        case rec::kTable:
        case rec::kString:
            return formatError(
                QStringLiteral("The workbook holds formulas, Boolean or error cells"));
        default:
            // BLANK and MULBLANK fall here too, so blank cells are never stored.
            return {};  // formatting and other ornaments
    }
    // Reached only by a break from a size check that failed.
    return formatError(QStringLiteral("Damaged cell"));
}

Status readSheet(Records& records, SheetFiller& fill) {
    // Each sheet's substream must open with a BIFF8 worksheet BOF.
    auto bof = records.next();
    if (!bof || bof->type != rec::kBof || bof->size < 4 || u16(*bof, 0) != kBiff8 ||
        u16(*bof, 2) != kBofWorksheet)
        return formatError(QStringLiteral("The workbook holds a sheet that is not a worksheet"));
    while (auto r = records.next()) {
        if (r->type == rec::kEof) return {};
        if (r->type == rec::kBof)
            return formatError(QStringLiteral("The workbook holds charts or macro sheets"));
        if (Status st = readCell(*r, fill); !st.ok()) return st;
    }
    // The records ran out before the sheet's EOF.
    return formatError(QStringLiteral("The workbook ends early"));
}

// Rows and cells at the end that hold nothing are not kept, so the row count is where an
// append goes.
void trim(Sheet& sheet) {
    // A row of Number, Empty, Empty keeps one cell, and an all-empty final row is dropped, which
    // keeps the rules stated for Row and Sheet.
    for (Row& row : sheet.rows)
        while (!row.empty() && row.back().kind == CellKind::Empty) row.pop_back();
    while (!sheet.rows.empty() && sheet.rows.back().empty()) sheet.rows.pop_back();
}

}  // namespace

Status readBiff(const QByteArray& stream, Book* book) {
    Records records(stream);
    auto bof = records.next();
    if (!bof || bof->type != rec::kBof || bof->size < 4)
        return formatError(QStringLiteral("Not an Excel workbook"));
    if (u16(*bof, 0) != kBiff8 || u16(*bof, 2) != kBofGlobals)
        return formatError(QStringLiteral("Not an Excel 97-2003 workbook"));

    std::vector<SheetEntry> entries;
    std::vector<QString> sst;
    bool ended = false;
    // The globals are read in order up to their EOF; BOUNDSHEET entries are kept in sheet order,
    // and the SST is read with its CONTINUE records.
    while (!ended) {
        auto r = records.next();
        if (!r) return formatError(QStringLiteral("The workbook ends early"));
        switch (r->type) {
            case rec::kEof:
                ended = true;
                break;
            case rec::kFilePass:
                return formatError(QStringLiteral("The workbook is protected with a password"));
            case rec::kBoundSheet: {
                SheetEntry e;
                if (Status st = readBoundSheet(*r, &e); !st.ok()) return st;
                entries.push_back(std::move(e));
                break;
            }
            case rec::kSst:
                if (Status st = readSst(*r, records, &sst); !st.ok()) return st;
                break;
            default:
                break;
        }
    }

    // The book is built aside, so *book is changed only on success.
    Book result;
    std::vector<uint32_t> sstIndex;
    sstIndex.reserve(sst.size());
    // Duplicate texts in the table map to one book index, so sstIndex may repeat values.
    for (const QString& s : sst) sstIndex.push_back(result.strings.intern(s));
    for (const SheetEntry& e : entries) {
        Sheet sheet;
        sheet.name = e.name;
        SheetFiller fill(&sheet, &result.strings, sstIndex);
        // A position equal to the stream size passes this check, but then readSheet finds no
        // record and fails.
        if (e.pos > static_cast<uint32_t>(stream.size()))
            return formatError(QStringLiteral("Damaged sheet list"));
        // Each sheet is reached by its absolute position, not by reading on from the globals.
        records.seek(static_cast<int>(e.pos));
        if (Status st = readSheet(records, fill); !st.ok()) return st;
        trim(sheet);
        result.sheets.push_back(std::move(sheet));
    }
    *book = std::move(result);
    return {};
}

}  // namespace platform::biff
