/*
 * Wraps a biff::Book, a list of sheets whose rows hold cells, plus one shared string table that
 * text cells point into by index. load pulls the "Workbook" stream out of a compound file and
 * parses it; save serializes with writeBiff and writes the container. setCell and appendRow keep
 * each row free of trailing empty cells, and setCell also drops trailing empty rows. This keeps
 * the stored sizes equal to the used extent that rowCount and the writer rely on. fileVersion
 * reports stat data for a path.
 */
#include "platform/workbook.h"

#include <sys/stat.h>

#include <QFile>
#include <QLocale>

#include "workbook/biff.h"

namespace platform {

namespace {
// The one stream name used both when reading and when writing the container.
const QString kStreamName = QStringLiteral("Workbook");
}

// Impl is itself a Book, so d_ passes directly to readBiff and writeBiff.
struct Workbook::Impl : biff::Book {};

Workbook::Workbook() : d_(std::make_unique<Impl>()) {}
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

Status Workbook::load(const QString& path, Workbook* out) {
    QByteArray stream;
    if (Status st = readCompoundStream(path, kStreamName, &stream); !st.ok()) return st;
    // Keeps the error number and appends the path to the description.
    if (Status st = fromBiff(stream, out); !st.ok())
        return Status::error(st.number(), st.description() + QStringLiteral(": ") + path);
    return {};
}

Status Workbook::save(const QString& path) const {
    return writeCompoundFile(path, kStreamName, toBiff());
}

// Parses into a fresh workbook and moves it into *out only on success, so *out is unchanged when
// parsing fails.
Status Workbook::fromBiff(const QByteArray& stream, Workbook* out) {
    Workbook wb;
    if (Status st = biff::readBiff(stream, wb.d_.get()); !st.ok()) return st;
    *out = std::move(wb);
    return {};
}

QByteArray Workbook::toBiff() const { return biff::writeBiff(*d_); }

int Workbook::addSheet(const QString& name) {
    biff::Sheet sheet;
    // Longer names are cut to 31 characters. Duplicate names are not rejected, and sheetIndex
    // finds the first case-insensitive match.
    sheet.name = name.left(31);  // Excel's longest sheet name
    d_->sheets.push_back(std::move(sheet));
    return sheetCount() - 1;
}

int Workbook::sheetCount() const { return static_cast<int>(d_->sheets.size()); }

// at() throws std::out_of_range for a bad sheet index, here and in every method that takes a
// sheet.
QString Workbook::sheetName(int sheet) const { return d_->sheets.at(sheet).name; }

int Workbook::sheetIndex(const QString& name) const {
    for (int i = 0; i < sheetCount(); ++i)
        if (d_->sheets[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int Workbook::rowCount(int sheet) const {
    return static_cast<int>(d_->sheets.at(sheet).rows.size());
}

CellValue Workbook::cell(int sheet, int row, int column) const {
    const auto& rows = d_->sheets.at(sheet).rows;
    // A negative or out-of-range row or column reads as a default CellValue rather than failing.
    if (row < 0 || column < 0 || row >= static_cast<int>(rows.size())) return {};
    const biff::Row& r = rows[row];
    if (column >= static_cast<int>(r.size())) return {};
    const biff::Cell& c = r[column];
    switch (c.kind) {
        case biff::CellKind::Text:
            // c.text is an index into the shared table that intern filled.
            return d_->strings.list[c.text];
        case biff::CellKind::Number:
            return c.number;
        case biff::CellKind::Empty:
            break;
    }
    return {};
}

// Gives one string per stored column, with empty strings for empty cells so positions line up.
// Numbers use 'f' with shortest round-trip digits, so 0.1 gives "0.1" and 1e20 gives twenty-one
// digits with no exponent.
QStringList Workbook::rowTexts(int sheet, int row) const {
    QStringList texts;
    const auto& rows = d_->sheets.at(sheet).rows;
    if (row < 0 || row >= static_cast<int>(rows.size())) return texts;
    for (int c = 0; c < static_cast<int>(rows[row].size()); ++c) {
        const CellValue v = cell(sheet, row, c);
        if (const auto* s = std::get_if<QString>(&v))
            texts << *s;
        else if (const auto* d = std::get_if<double>(&v))
            texts << QString::number(*d, 'f', QLocale::FloatingPointShortest);
        else
            texts << QString();
    }
    return texts;
}

// A value that is neither text nor a number leaves c Empty and clears the cell. Clearing a cell
// outside the stored extent does nothing.
Status Workbook::setCell(int sheet, int row, int column, const CellValue& value) {
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        return Status::error(err::kDatabase, QStringLiteral("Cell outside the sheet"));
    biff::Sheet& s = d_->sheets.at(sheet);
    biff::Cell c;
    if (const auto* text = std::get_if<QString>(&value)) {
        c.kind = biff::CellKind::Text;
        c.text = d_->strings.intern(text->left(kMaxTextLength));
    } else if (const auto* number = std::get_if<double>(&value)) {
        c.kind = biff::CellKind::Number;
        c.number = *number;
    }
    if (c.kind == biff::CellKind::Empty) {
        if (row < static_cast<int>(s.rows.size()) &&
            column < static_cast<int>(s.rows[row].size())) {
            s.rows[row][column] = c;
            // Trims after clearing. For example, rows [[A,B]] with column 1 cleared become [[A]],
            // and clearing A as well removes the row entirely.
            while (!s.rows[row].empty() && s.rows[row].back().kind == biff::CellKind::Empty)
                s.rows[row].pop_back();
            while (!s.rows.empty() && s.rows.back().empty()) s.rows.pop_back();
        }
        return {};
    }
    // Growing pads with default cells, which are Empty, as the check above relies on.
    if (static_cast<int>(s.rows.size()) <= row) s.rows.resize(row + 1);
    if (static_cast<int>(s.rows[row].size()) <= column) s.rows[row].resize(column + 1);
    s.rows[row][column] = c;
    return {};
}

// Adds a row after the last stored row, with texts cut to kMaxTextLength. Empty strings stay Empty
// cells, and only trailing ones are dropped.
Status Workbook::appendRow(int sheet, const QStringList& texts) {
    biff::Sheet& s = d_->sheets.at(sheet);
    if (s.rows.size() >= static_cast<size_t>(kMaxRows))
        return Status::error(err::kDatabase, QStringLiteral("The sheet %1 is full").arg(s.name));
    if (texts.size() > kMaxColumns)
        return Status::error(err::kDatabase, QStringLiteral("Row wider than a sheet"));
    biff::Row row(static_cast<size_t>(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (texts[i].isEmpty()) continue;  // Excel keeps no empty text cells
        row[i].kind = biff::CellKind::Text;
        row[i].text = d_->strings.intern(
            texts[i].size() > kMaxTextLength ? texts[i].left(kMaxTextLength) : texts[i]);
    }
    while (!row.empty() && row.back().kind == biff::CellKind::Empty) row.pop_back();
    if (row.empty()) return {};  // nothing to hold: the next row would land here again
    s.rows.push_back(std::move(row));
    return {};
}

// If stat fails, the default FileVersion is returned. Times are folded into nanoseconds, so 5 s
// plus 250 ns gives 5000000250.
FileVersion fileVersion(const QString& path) {
    struct stat st {};
    FileVersion v;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return v;
    v.exists = true;
    v.device = static_cast<quint64>(st.st_dev);
    v.inode = static_cast<quint64>(st.st_ino);
    v.size = static_cast<qint64>(st.st_size);
    v.modifiedNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    v.changedNs = static_cast<qint64>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return v;
}

}  // namespace platform
