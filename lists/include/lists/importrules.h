#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/status.h"

// The symbol import without its window: how a file's lines become the preview, and how the
// preview goes into a list.
namespace lists {

// A file longer than this is refused; one of exactly this size is read.
inline constexpr qint64 kImportSizeLimit = 500000;
// The longest preview entry.
inline constexpr int kEntryLength = 20;

// One line as the preview shows it: its first 20 characters, cut before a first comma that is
// not its first character, upper-cased, without blanks around it (possibly empty).
QString previewEntry(const QString& line);
// The entries of a file's text, in file order with duplicates: a line ends at CR LF, at CR or
// at LF, and a line of no characters gives no entry. A line whose entry holds a character that is
// not printable (NUL, a control character, an undefined byte) is refused: it gives no entry and
// counts in *refused.
QStringList previewEntries(const QString& text, qsizetype* refused = nullptr);

// What reading an import file came to.
enum class ImportRead { Read, TooBig, Failed };
// Reads the file (Windows-1252) into *entries, counting refused lines in *refused as
// previewEntries does. TooBig reads nothing; a file that cannot be opened or read, or holds no
// byte, is Failed.
[[nodiscard]] ImportRead readImportFile(const QString& path, QStringList* entries,
                                        qsizetype* refused = nullptr);

// Called once per preview entry, in order, after that entry's store: its index and whether it
// was stored. The run yields to the message loop after each call.
using ImportStep = std::function<void(qsizetype index, bool stored)>;

// An import's outcome: how many entries were stored, or the error that ended it.
struct ImportResult {
    platform::Status status;
    qsizetype imported = 0;
};

// Stores every preview entry into list 1 to 16 through clsData: a known symbol takes the
// entry's letter case and joins the list, a new one is added under the market "Unknown" with
// the entry as its name. An entry left empty by the preview rules stores nothing and does not
// count. The stores go in transactions of at most `batch` entries and a few hundredths of a
// second, each committed before the run yields, so other windows never wait on the import's
// writes.
[[nodiscard]] ImportResult importSymbols(const QStringList& entries, int list,
                                         const ImportStep& step, qsizetype batch = 5000);

}  // namespace lists
