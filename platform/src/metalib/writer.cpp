#include <QDir>
#include <algorithm>
#include <set>
#include <utility>

#include "metalib/datafile.h"
#include "metalib/index.h"
#include "platform/metalib.h"
#include "platform/textfile.h"

namespace platform::metalib {

using namespace detail;

namespace {

Status invalid(const QString& what) { return Status::error(kInvalidArgument, what); }

// A symbol as the index files hold it: Windows-1252, without blanks around it, 1 to 14 bytes,
// no control characters.
Status symbolBytes(const QString& symbol, QByteArray* out) {
    const QString s = symbol.trimmed();
    if (s.isEmpty() || s.size() > kMaxSymbolLength)
        return invalid(QStringLiteral("Not a MetaStock symbol: ") + symbol);
    for (QChar c : s)
        if (c.unicode() < 0x20) return invalid(QStringLiteral("Not a MetaStock symbol: ") + symbol);
    *out = toCp1252(s);
    return {};
}

QByteArray nameBytes(const QString& name) {
    QString n = name.trimmed().left(kMaxNameLength);
    for (QChar& c : n)
        if (c.unicode() < 0x20) c = ' ';
    return toCp1252(n);
}

bool recordFits(const Record& r) { return validDate(r.date) && validTime(r.time); }

Status badRecord(const Record& r) {
    return invalid(
        QStringLiteral("Not a date and time MetaStock holds: %1 %2").arg(r.date).arg(r.time));
}

Record makeRecord(qint32 date, qint32 time, double open, double high, double low, double close,
                  double volume, double openInterest) {
    return Record{date,       time,         float(open),   float(high),
                  float(low), float(close), float(volume), float(openInterest)};
}

QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

// Records of daily data are told apart by their date, intraday ones by date and time.
qint64 key(const Layout& l, const Record& r) {
    return qint64(r.date) * 1000000 + (l.hasTime() ? r.time : 0);
}

// Sorted by date (and time), one record per key: of equal keys the last given wins.
void normalise(const Layout& l, std::vector<Record>& rows) {
    for (Record& r : rows)
        if (!l.hasTime()) r.time = 0;
    const auto before = [&](const Record& a, const Record& b) { return key(l, a) < key(l, b); };
    if (std::adjacent_find(rows.begin(), rows.end(), [&](const Record& a, const Record& b) {
            return !before(a, b);
        }) == rows.end())
        return;  // already in order without repeats, as histories come
    std::stable_sort(rows.begin(), rows.end(), before);
    std::vector<Record> out;
    out.reserve(rows.size());
    for (const Record& r : rows) {
        if (!out.empty() && key(l, out.back()) == key(l, r))
            out.back() = r;
        else
            out.push_back(r);
    }
    rows = std::move(out);
}

// Every record must fit; *rows are then the records sorted with one per key: `given` itself
// when it comes so, as histories do, else its normalised copy in `normalised`.
Status prepareRows(const Layout& layout, const std::vector<Record>& given,
                   std::vector<Record>& normalised, const std::vector<Record>** rows) {
    bool normal = true;
    RecordCheck check(layout.hasTime());
    for (const Record& r : given) {
        if (!check.fits(r)) return badRecord(r);
        if (!check.follows(r)) normal = false;
    }
    *rows = &given;
    if (!normal) {
        normalised = given;
        normalise(layout, normalised);
        *rows = &normalised;
    }
    return {};
}

}  // namespace

struct metaWriter::Impl {
    std::shared_ptr<HeldFolder> folder;
    int selected = 0;  // file number of the selected security; 0: none
    // The symbol selected last and the index it was found in: while that index has not
    // changed, selecting the same symbol again finds the same security.
    QByteArray foundSymbol;
    const HeldFolder* foundIn = nullptr;
    unsigned foundAt = 0;
    void noteFound(const QByteArray& symbol) {
        foundSymbol = symbol;
        foundIn = folder.get();
        foundAt = folder->indexVersion();
    }
    mutable int hint = -1;  // where it stood in the index last; additions may move it

    Status ready() const {
        if (!folder)
            return Status::error(kNothingCurrent, QStringLiteral("No MetaStock folder is open"));
        if (folder->index().broken)
            return Status::error(kBadFolder, QStringLiteral("The MetaStock index could not be "
                                                            "read again: ") +
                                                 folder->dir());
        return {};
    }

    // The selected security's place in the index, or -1.
    int selectedEntry() const {
        if (!ready().ok()) return -1;
        const Snapshot& s = folder->index();
        const bool hintHolds = hint >= 0 && hint < static_cast<int>(s.entries.size()) &&
                               s.number(s.entries[static_cast<size_t>(hint)]) == selected;
        hint = selected <= 0 ? -1 : hintHolds ? hint : s.findNumber(selected);
        return hint;
    }

    // The selected security's place in the index; its data file and layout.
    Status target(int* entry, QString* path, Layout* layout) const {
        if (Status st = ready(); !st) return st;
        const Snapshot& s = folder->index();
        *entry = selectedEntry();
        if (*entry < 0)
            return Status::error(kNothingCurrent, QStringLiteral("No security is selected"));
        const EntryRef& e = s.entries[static_cast<size_t>(*entry)];
        *path = s.dataFilePath(e);
        *layout = s.layout(e);
        if (!layout->valid)
            return Status::error(kBadFolder, QStringLiteral("Unknown record layout: ") + *path);
        return {};
    }

    // Shows the first and last record of the data in the index, as MetaStock lists them.
    Status noteSpan(int entry, const Record* first, const Record* last) {
        DataSpan span;
        if (first && last) span = {first->date, last->date, first->time, last->time};
        return setEntrySpan(*folder, entry, span);
    }

    // The kept data file of the path (none when the file is missing), or, when it cannot be
    // kept open for writing, `own` opened for reading alone.
    Status readable(const QString& path, const Layout& layout, DataFile& own,
                    DataFile** file) const {
        if (folder->dataFile(path, layout, false, file).ok()) return {};
        *file = &own;
        return own.open(path, layout, false);
    }

    Status upsert(const std::vector<Record>& given);
    Status write(int entry, const QString& path, const Layout& layout,
                 const std::vector<Record>& rows);

    // A change of the folder's files, after the checks that write nothing: the writing marker
    // first, and a failure noted, so that what it left half done is repaired.
    template <typename Change>
    Status change(Change&& writes) {
        if (Status st = folder->beginChange(); !st) return st;
        Status st = writes();
        if (!st) folder->noteFailedChange();
        return st;
    }
    std::vector<QString> repairs;  // of the last openFolder, and the mends since
    // The path of the last openFolder and what it named.
    QString openedPath;
    FolderId opened;

    // The securities whose index dates were compared with their data since the last opening,
    // by file number.
    std::set<int> spansChecked;
    void mendSpan(int entry);
};

// The first time a security is selected after an opening, the dates its index records give
// are compared with the records of its data file: a change that was stopped, or another
// program, may have left them wrong, and a writer that found no marker would not repair them.
void metaWriter::Impl::mendSpan(int entry) {
    if (!spansChecked.insert(selected).second) return;
    const Snapshot& s = folder->index();
    const EntryRef e = s.entries[static_cast<size_t>(entry)];
    const Layout layout = s.layout(e);
    if (!layout.valid) return;  // a layout this library cannot read keeps its index dates
    DataFile own;
    DataFile* file = nullptr;
    // A data file that cannot be read fails the change that follows, which reports it.
    if (!readable(s.dataFilePath(e), layout, own, &file).ok()) return;
    DataSpan data;
    if (file && file->count() > 0) {
        Record first, last;
        if (!file->ends(&first, &last).ok()) return;
        data = {first.date, last.date, first.time, last.time};
    }
    DataSpan claimed;
    int index = kMaster;
    if (spanAgrees(s, e, data, &claimed, &index)) return;
    const QString symbol = s.symbol(e);
    const QString where = QStringLiteral("MetaStock repair ") + folder->dir() + '/' +
                          s.names[static_cast<size_t>(index)] + QStringLiteral(": ");
    if (Status st = change([&] { return setEntrySpan(*folder, entry, data); }); !st) {
        repairs.push_back(where + spanMendText(symbol, claimed, data) +
                          QStringLiteral("; not mended: ") + st.description());
        return;
    }
    repairs.push_back(where + spanMendText(symbol, claimed, data));
}

Status metaWriter::Impl::upsert(const std::vector<Record>& given) {
    int entry = -1;
    QString path;
    Layout layout;
    if (Status st = target(&entry, &path, &layout); !st) return st;
    if (given.empty()) return {};
    std::vector<Record> normalised;
    const std::vector<Record>* prepared = nullptr;
    if (Status st = prepareRows(layout, given, normalised, &prepared); !st) return st;
    return change([&] { return write(entry, path, layout, *prepared); });
}

Status metaWriter::Impl::write(int entry, const QString& path, const Layout& layout,
                               const std::vector<Record>& rows) {
    // What failed may have left the file otherwise than the kept one says: open it anew next time.
    const auto failed = [&](Status st) {
        folder->forgetDataFile();
        return st;
    };
    DataFile* file = nullptr;
    if (Status st = folder->dataFile(path, layout, true, &file); !st) return failed(st);
    Record first, last;
    if (file->count() > 0)
        if (Status st = file->ends(&first, &last); !st) return failed(st);
    if (file->count() == 0 || key(layout, rows.front()) > key(layout, last)) {
        if (Status st = file->append(rows); !st) return failed(st);
        const bool wasEmpty = file->count() == static_cast<int>(rows.size());
        return noteSpan(entry, wasEmpty ? &rows.front() : &first, &rows.back());
    }
    // Rows among or before the stored ones: merge, and write the file anew.
    std::vector<Record> stored, merged;
    if (Status st = file->readAll(&stored); !st) return failed(st);
    folder->forgetDataFile();  // the file is replaced below
    merged.reserve(stored.size() + rows.size());
    size_t i = 0, j = 0;
    while (i < stored.size() || j < rows.size()) {
        if (j == rows.size() ||
            (i < stored.size() && key(layout, stored[i]) < key(layout, rows[j]))) {
            merged.push_back(stored[i++]);
        } else {
            if (i < stored.size() && key(layout, stored[i]) == key(layout, rows[j])) ++i;
            merged.push_back(rows[j++]);
        }
    }
    if (Status st = DataFile::rewrite(folder->dir(), fileNameOf(path), layout, merged); !st)
        return st;
    return noteSpan(entry, &merged.front(), &merged.back());
}

metaWriter::metaWriter() : d_(std::make_unique<Impl>()) {}
metaWriter::~metaWriter() = default;

Status metaWriter::addSecurity(const QString& symbol, const QString& name, int periodicity) {
    return addSecurity(symbol, name, periodicity, {});
}

Status metaWriter::addSecurity(const QString& symbol, const QString& name, int periodicity,
                               const std::vector<Record>& records) {
    if (Status st = d_->ready(); !st) return st;
    QByteArray sym;
    if (Status st = symbolBytes(symbol, &sym); !st) return st;
    if (d_->folder->index().find(sym) >= 0)
        return Status::error(kSecurityExists,
                             QStringLiteral("The folder already holds ") + symbol.trimmed());
    const bool daily = periodicity != kIntraday;
    const Layout layout = layoutFor(newFieldCount(daily), daily ? 'D' : 'I', newFieldBits(daily));
    // The data file's bytes, before anything is written. The records are checked as they are
    // encoded: a history comes in order, and only records that do not are looked at again,
    // sorted, or refused (error 5).
    QByteArray bytes;
    struct Recycle {
        QByteArray& bytes;
        ~Recycle() { DataFile::recycleBytes(std::move(bytes)); }
    } recycle{bytes};
    std::vector<Record> normalised;
    const std::vector<Record>* rows = &records;
    if (!DataFile::newFileBytesInOrder(layout, records, &bytes)) {
        if (Status st = prepareRows(layout, records, normalised, &rows); !st) return st;
        DataFile::recycleBytes(std::move(bytes));
        bytes = DataFile::newFileBytes(layout, *rows);
    }
    DataSpan span;
    if (!rows->empty())
        span = {rows->front().date, rows->back().date, rows->front().time, rows->back().time};
    int number = 0, entry = -1;
    if (Status st = d_->change([&] {
            return addEntry(*d_->folder, sym, nameBytes(name), daily, bytes, span, &number, &entry);
        });
        !st)
        return st;
    d_->selected = number;
    d_->hint = entry;
    d_->noteFound(sym);  // the only security of that symbol, whatever its case
    return {};
}

Status metaWriter::appendRecord(qint32 date, qint32 time, double open, double high, double low,
                                double close, double volume, double openInterest) {
    return d_->upsert({makeRecord(date, time, open, high, low, close, volume, openInterest)});
}

Status metaWriter::appendRecords(const std::vector<qint32>& dates, const std::vector<qint32>& times,
                                 const std::vector<float>& opens, const std::vector<float>& highs,
                                 const std::vector<float>& lows, const std::vector<float>& closes,
                                 const std::vector<float>& volumes,
                                 const std::vector<float>& openInterests) {
    const size_t n = dates.size();
    for (size_t size : {times.size(), opens.size(), highs.size(), lows.size(), closes.size(),
                        volumes.size(), openInterests.size()})
        if (size != n) return invalid(QStringLiteral("The record arrays differ in length"));
    std::vector<Record> rows(n);
    for (size_t i = 0; i < n; ++i)
        rows[i] = Record{dates[i], times[i],  opens[i],   highs[i],
                         lows[i],  closes[i], volumes[i], openInterests[i]};
    return d_->upsert(rows);
}

Status metaWriter::appendRecords(const std::vector<Record>& rows) { return d_->upsert(rows); }

Status metaWriter::closeFolder() {
    d_->folder.reset();
    d_->selected = 0;
    return {};
}

Status metaWriter::createFolder(const QString& path) {
    if (path.trimmed().isEmpty()) return invalid(QStringLiteral("No folder given"));
    if (isDirectory(path)) return {};
    if (!QDir().mkpath(path))
        return Status::error(err::kPathFileAccess,
                             QStringLiteral("Path/File access error: ") + path);
    return {};
}

Status metaWriter::openFolder(const QString& path) {
    FolderId id;
    // The open folder opened again under the same path, as a run does at every quote, needs
    // only a look at whether the path still names it.
    bool same = false;
    if (d_->folder && path == d_->openedPath) {
        id = d_->opened;
        same = identifySameFolder(&id);
    }
    if (!same)
        if (Status st = identifyFolder(path, &id); !st) return st;
    d_->openedPath = path;
    d_->opened = id;
    d_->repairs.clear();
    d_->spansChecked.clear();
    if (d_->folder && d_->folder->key() == id.key) {
        Status st = d_->folder->refresh(id);
        d_->repairs = d_->folder->takeRepairs();
        return st;
    }
    (void)closeFolder();  // cannot fail
    Status st;
    d_->folder = HeldFolder::hold(id, &st);
    if (d_->folder) d_->repairs = d_->folder->takeRepairs();
    return st;
}

const std::vector<QString>& metaWriter::repairs() const { return d_->repairs; }

Status metaWriter::selectSecurity(const QString& symbol) {
    if (Status st = d_->ready(); !st) return st;
    const QByteArray sym = toCp1252(symbol.trimmed());
    if (d_->selected > 0 && d_->foundIn == d_->folder.get() &&
        d_->foundAt == d_->folder->indexVersion() && d_->foundSymbol == sym)
        return {};
    const Snapshot& s = d_->folder->index();
    const int i = s.find(sym);
    if (i < 0)
        return Status::error(kSecurityNotFound,
                             QStringLiteral("The folder holds no security ") + symbol.trimmed());
    d_->selected = s.number(s.entries[static_cast<size_t>(i)]);
    d_->hint = i;
    d_->noteFound(sym);
    d_->mendSpan(i);
    return {};
}

std::vector<QString> metaWriter::takeRepairs() { return std::exchange(d_->repairs, {}); }

Status metaWriter::changeRecord(qint32 oldDate, qint32 date, qint32 time, double open, double high,
                                double low, double close, double volume, double openInterest) {
    int entry = -1;
    QString path;
    Layout layout;
    if (Status st = d_->target(&entry, &path, &layout); !st) return st;
    Record r =
        makeRecord(date, layout.hasTime() ? time : 0, open, high, low, close, volume, openInterest);
    if (!recordFits(r)) return badRecord(r);
    d_->folder->forgetDataFile();  // the change below goes past the kept file
    DataFile file;
    std::vector<Record> stored;
    if (Status st = file.open(path, layout, true); !st) return st;
    if (Status st = file.readAll(&stored); !st) return st;
    const Record old{oldDate, r.time};
    auto it = std::find_if(stored.begin(), stored.end(),
                           [&](const Record& s) { return key(layout, s) == key(layout, old); });
    if (it == stored.end())
        return Status::error(kNothingCurrent, QStringLiteral("No record of %1").arg(oldDate));
    return d_->change([&] {
        Status st;
        if (key(layout, r) == key(layout, old)) {
            st = file.overwrite(static_cast<int>(it - stored.begin()), r);
            *it = r;
        } else {
            *it = r;
            normalise(layout, stored);
            st = DataFile::rewrite(d_->folder->dir(), fileNameOf(path), layout, stored);
        }
        if (!st) return st;
        return d_->noteSpan(entry, &stored.front(), &stored.back());
    });
}

Status metaWriter::renameSecurity(const QString& oldSymbol, const QString& name,
                                  const QString& newSymbol) {
    if (Status st = d_->ready(); !st) return st;
    const Snapshot& s = d_->folder->index();
    const int i = s.find(toCp1252(oldSymbol.trimmed()));
    if (i < 0)
        return Status::error(kSecurityNotFound,
                             QStringLiteral("The folder holds no security ") + oldSymbol.trimmed());
    QByteArray sym;
    if (Status st = symbolBytes(newSymbol, &sym); !st) return st;
    const int other = s.find(sym);
    if (other >= 0 && other != i)
        return Status::error(kSecurityExists,
                             QStringLiteral("The folder already holds ") + newSymbol.trimmed());
    return d_->change([&] { return renameEntry(*d_->folder, i, sym, nameBytes(name)); });
}

Status metaWriter::completeAppend() { return d_->ready(); }

Status metaWriter::commit() { return d_->ready(); }

Status metaWriter::flushRecords() { return d_->ready(); }

bool metaWriter::hasDate(qint32 date, Status* status) {
    Status local;
    Status& st = status ? *status : local;
    int entry = -1;
    QString path;
    Layout layout;
    if (st = d_->target(&entry, &path, &layout); !st) return false;
    // The kept file, which the append that usually follows uses as well.
    DataFile own;
    DataFile* file = nullptr;
    if (st = d_->readable(path, layout, own, &file); !st) return false;
    if (!file || file->count() == 0) return false;  // no file: no records
    Record first, last;
    if (st = file->ends(&first, &last); !st) return false;
    // Quotes arrive after the stored data nearly always: the last record answers most calls.
    if (date > last.date || date < first.date) return false;
    if (date == last.date || date == first.date) return true;
    std::vector<Record> stored;
    if (st = file->readAll(&stored); !st) return false;
    return std::any_of(stored.begin(), stored.end(),
                       [&](const Record& r) { return r.date == date; });
}

Status metaWriter::storedSpan(int* count, qint32* first, qint32* last) {
    *count = 0;
    *first = *last = 0;
    int entry = -1;
    QString path;
    Layout layout;
    if (Status st = d_->target(&entry, &path, &layout); !st) return st;
    DataFile own;
    DataFile* file = nullptr;
    if (Status st = d_->readable(path, layout, own, &file); !st) return st;
    if (!file || file->count() == 0) return {};  // no file: no records
    Record a, b;
    if (Status st = file->ends(&a, &b); !st) return st;
    *count = file->count();
    *first = a.date;
    *last = b.date;
    return {};
}

int metaWriter::securityCount() const {
    return d_->ready().ok() ? static_cast<int>(d_->folder->index().entries.size()) : 0;
}

QString metaWriter::securitySymbol() const {
    const int entry = d_->selectedEntry();
    if (entry < 0) return {};
    const Snapshot& s = d_->folder->index();
    return s.symbol(s.entries[static_cast<size_t>(entry)]);
}

QString metaWriter::securityName() const {
    const int entry = d_->selectedEntry();
    if (entry < 0) return {};
    const Snapshot& s = d_->folder->index();
    return s.name(s.entries[static_cast<size_t>(entry)]);
}

QString metaWriter::securityFile() const {
    int entry = -1;
    QString path;
    Layout layout;
    return d_->target(&entry, &path, &layout).ok() ? path : QString();
}

Status metaWriter::writeIntradayRecord(qint32 date, qint32 time, double open, double high,
                                       double low, double price, double volume,
                                       double openInterest) {
    return d_->upsert({makeRecord(date, time, open, high, low, price, volume, openInterest)});
}

}  // namespace platform::metalib
