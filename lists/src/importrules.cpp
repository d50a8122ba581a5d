#include "lists/importrules.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "data/clsdata.h"
#include "platform/events.h"
#include "platform/textfile.h"

namespace lists {

using platform::Status;

QString previewEntry(const QString& line) {
    QString entry = line.left(kEntryLength);
    // A comma in first place is kept: such a line is not "symbol, name".
    const qsizetype comma = entry.indexOf(QLatin1Char(','));
    if (comma > 0) entry.truncate(comma);
    return entry.toUpper().trimmed();
}

namespace {

// A symbol holds printable characters only: a NUL would cut it where it is stored, and control
// characters make names no one can type or see.
bool printable(const QString& entry) {
    return std::all_of(entry.begin(), entry.end(), [](QChar c) { return c.isPrint(); });
}

}  // namespace

QStringList previewEntries(const QString& text, qsizetype* refused) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList entries;
    qsizetype bad = 0;
    for (const QString& line : t.split(QLatin1Char('\n'))) {
        if (line.isEmpty()) continue;
        QString entry = previewEntry(line);
        if (printable(entry))
            entries << std::move(entry);
        else
            ++bad;
    }
    if (refused) *refused = bad;
    return entries;
}

ImportRead readImportFile(const QString& path, QStringList* entries, qsizetype* refused) {
    entries->clear();
    if (refused) *refused = 0;
    // The size is asked before anything is read, so a big file is never loaded.
    if (QFileInfo(path).size() > kImportSizeLimit) return ImportRead::TooBig;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return ImportRead::Failed;
    const QByteArray bytes = file.read(kImportSizeLimit + 1);
    // An empty file has no line to read; a file that grew past the limit since it was
    // measured is refused as well, rather than read in part.
    if (file.error() != QFileDevice::NoError || bytes.isEmpty()) return ImportRead::Failed;
    if (bytes.size() > kImportSizeLimit) return ImportRead::TooBig;
    *entries = previewEntries(platform::fromCp1252(bytes), refused);
    return ImportRead::Read;
}

namespace {

// How long one batch of stores may keep the window from the message loop.
constexpr qint64 kBatchTimeMs = 50;

// An empty entry would become a symbol without a code: it stores nothing.
bool storeEntry(data::clsData& cls, const QString& entry, qint32 unknown, int list) {
    if (entry.isEmpty()) return false;
    return cls.addtodatabase3(entry, entry, unknown, list);
}

// Stores the entries from `first` in one transaction: at most `batch` of them, and no more than
// fit in kBatchTime, so the window waits no longer than that for its next yield. *end is where
// the batch stopped. When the transaction does not hold (a failed statement may end it early,
// or the commit fails) the batch is stored again entry by entry: storing an entry twice changes
// nothing the first store did not, so nothing is counted that is not in the table.
std::vector<bool> storeBatch(data::clsData& cls, const QStringList& entries, qsizetype first,
                             qsizetype batch, qint32 unknown, int list, qsizetype* end) {
    const qsizetype last = std::min(first + batch, entries.size());
    std::vector<bool> stored;
    stored.reserve(static_cast<size_t>(last - first));
    {
        platform::Transaction tx(cls.db);
        const bool grouped = tx.status().ok();
        QElapsedTimer clock;
        clock.start();
        for (qsizetype j = first; j < last; ++j) {
            stored.push_back(storeEntry(cls, entries[j], unknown, list));
            // Without a transaction each store commits on its own: one entry is a batch.
            if (!grouped || clock.elapsed() >= kBatchTimeMs) break;
        }
        *end = first + static_cast<qsizetype>(stored.size());
        if (!grouped || tx.commit().ok()) return stored;
    }
    // A transaction the engine still holds after a failed commit must go; when the engine
    // ended it already, the rollback has nothing to do and its error says only that.
    (void)cls.db.rollback();
    for (qsizetype j = first; j < *end; ++j)
        stored[static_cast<size_t>(j - first)] = storeEntry(cls, entries[j], unknown, list);
    return stored;
}

}  // namespace

ImportResult importSymbols(const QStringList& entries, int list, const ImportStep& step,
                           qsizetype batch) {
    ImportResult result;
    if (data::listColumn(list).isEmpty()) {
        result.status = Status::error(platform::err::kDatabase,
                                      QStringLiteral("There is no list %1").arg(list));
        return result;
    }
    data::clsData cls;
    if (!cls.db.isOpen()) {
        result.status = Status::error(platform::err::kDatabase,
                                      QStringLiteral("The database could not be opened"));
        return result;
    }
    Status st;
    const qint32 unknown = cls.markt0(&st);
    if (!st.ok()) {
        result.status = st;
        return result;
    }
    batch = std::max<qsizetype>(batch, 1);
    for (qsizetype first = 0; first < entries.size();) {
        qsizetype end = first;
        const std::vector<bool> stored =
            storeBatch(cls, entries, first, batch, unknown, list, &end);
        for (qsizetype j = first; j < end; ++j) {
            const bool ok = stored[static_cast<size_t>(j - first)];
            if (ok) ++result.imported;
            if (step) step(j, ok);
            platform::yieldEvents();
        }
        first = end;
    }
    return result;
}

}  // namespace lists
