#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <variant>

#include "platform/status.h"

namespace platform {

// What a cell holds: nothing, text or a number.
using CellValue = std::variant<std::monostate, QString, double>;

// An Excel 97-2003 workbook (BIFF8 records in an OLE2 compound document), as far as this
// program uses one: worksheets of text and number cells. It stands in for the Windows Excel
// driver: open a workbook, take a sheet, append rows below what it holds, save.
//
// Formatting, column widths and other ornaments of a workbook read from disk are not kept
// when it is saved again; cell values always are. A workbook holding cells whose value this
// layer cannot carry over (formulas, Boolean or error cells) or sheets other than worksheets
// is refused when read, so that saving it can never lose them.
class Workbook {
  public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxTextLength = 32767;

    Workbook();
    ~Workbook();
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Reads a workbook file. File errors carry the usual run-time error numbers; a file that
    // is not a BIFF8 workbook, or holds what this layer cannot keep, gives err::kDatabase.
    static Status load(const QString& path, Workbook* out);
    // Writes the workbook beside the file and puts it in its place only when complete.
    Status save(const QString& path) const;

    // The "Workbook" stream itself: BIFF8 records.
    static Status fromBiff(const QByteArray& stream, Workbook* out);
    QByteArray toBiff() const;

    // Adds an empty worksheet and returns its index.
    int addSheet(const QString& name);
    int sheetCount() const;
    QString sheetName(int sheet) const;
    // The sheet of that name (compared without case, as Excel does), or -1.
    int sheetIndex(const QString& name) const;

    // One past the last row that holds a cell: where an append goes.
    int rowCount(int sheet) const;
    CellValue cell(int sheet, int row, int column) const;
    // The texts of a row's cells from column 0 up to its last cell (numbers as shortest text).
    QStringList rowTexts(int sheet, int row) const;

    Status setCell(int sheet, int row, int column, const CellValue& value);
    // Puts the texts as text cells into the row below the last one that holds a cell. Fails
    // when the sheet is full (kMaxRows) or the row too wide; texts are cut to kMaxTextLength.
    Status appendRow(int sheet, const QStringList& texts);

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// What tells one version of a file from the next: a writer that keeps a workbook between its
// appends reads the file again only when the file is no longer the version it saved.
struct FileVersion {
    bool exists = false;
    quint64 device = 0, inode = 0;
    qint64 size = 0, modifiedNs = 0, changedNs = 0;
    bool operator==(const FileVersion&) const = default;
};
FileVersion fileVersion(const QString& path);

// The compound-document container: reads one stream, or writes a file holding one stream
// (written aside and moved into place when complete).
Status readCompoundStream(const QString& path, const QString& streamName, QByteArray* bytes);
Status writeCompoundFile(const QString& path, const QString& streamName, const QByteArray& bytes);

}  // namespace platform
