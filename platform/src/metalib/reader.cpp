/*
 * Reads a MetaStock folder one security at a time. openFolder loads an index snapshot, and
 * findSymbol or nextSecurity makes one entry current. seekDate then loads that security's records
 * and marks the matching one as sought, and readRecord turns the sought record into the one that
 * record() and recordVolume() return. All state lives in the Impl behind d_. Making another
 * security current drops the loaded records and both record positions, so seekDate must run again
 * before readRecord. Accessors give empty values or zero when nothing is open or current.
 */
#include "metalib/datafile.h"
#include "metalib/index.h"
#include "platform/metalib.h"
#include "platform/textfile.h"

namespace platform::metalib {

using namespace detail;

namespace {

// Both errors use kNothingCurrent, so callers can tell the two cases apart only by the message.
Status noFolder() {
    return Status::error(kNothingCurrent, QStringLiteral("No MetaStock folder is open"));
}
Status noSecurity() {
    return Status::error(kNothingCurrent, QStringLiteral("No security is current"));
}

}  // namespace

// position moves only through nextSecurity, so findSymbol can make another entry current without
// changing where iteration resumes; sought and read index records, with -1 for none.
struct metaReader::Impl {
    bool open = false;
    Snapshot index;
    int position = -1;  // of nextSecurity
    int current = -1;   // the current security
    bool loaded = false;
    std::vector<Record> records;
    int sought = -1;
    int read = -1;

    // Null when no security is current; every security accessor returns its empty value through
    // this check.
    const EntryRef* entry() const {
        return current >= 0 ? &index.entries[static_cast<size_t>(current)] : nullptr;
    }
    // Clearing records and loaded makes the next seekDate read the new security's file;
    // closeSecurity passes -1 to leave nothing current.
    void makeCurrent(int i) {
        current = i;
        loaded = false;
        records.clear();
        sought = read = -1;
    }
};

metaReader::metaReader() : d_(std::make_unique<Impl>()) {}
metaReader::~metaReader() = default;

// Assigning a fresh Impl resets every field, the snapshot and the open flag included.
Status metaReader::closeFolder() {
    *d_ = Impl();
    return {};
}

Status metaReader::closeSecurity() {
    d_->makeCurrent(-1);
    return {};
}

Status metaReader::openFolder(const QString& path) {
    (void)closeFolder();  // cannot fail
    // closeFolder ran first, so if identifying or snapshotting fails the reader is left closed
    // rather than still holding the previous folder.
    FolderId id;
    if (Status st = identifyFolder(path, &id); !st) return st;
    if (Status st = currentSnapshot(id, &d_->index); !st) return st;
    // Names found while the folder is open are kept for this reader (a writer's, when one of
    // this process holds the folder).
    if (!d_->index.heldNames) d_->index.heldNames = std::make_shared<Snapshot::DataNames>();
    d_->open = true;
    return {};
}

Status metaReader::findSymbol(const QString& symbol) {
    if (!d_->open) return noFolder();
    // The symbol is trimmed and encoded as Windows-1252 before lookup, to match the index's bytes;
    // on failure the current security is unchanged.
    const int i = d_->index.find(toCp1252(symbol.trimmed()));
    if (i < 0)
        return Status::error(kNothingCurrent,
                             QStringLiteral("The folder holds no security ") + symbol.trimmed());
    d_->makeCurrent(i);
    return {};
}

// Nothing is read from disk here: seekDate already loaded the records, and this only promotes the
// sought index to the one record() returns.
Status metaReader::readRecord() {
    if (d_->sought < 0)
        return Status::error(kNothingCurrent, QStringLiteral("No record was sought"));
    d_->read = d_->sought;
    return {};
}

Status metaReader::nextSecurity() {
    if (!d_->open) return noFolder();
    // With 3 securities, position goes -1, 0, 1, 2; at 2 the test 2 + 1 >= 3 fails the call and
    // leaves position unchanged.
    if (d_->position + 1 >= securityCount())
        return Status::error(kNothingCurrent, QStringLiteral("No further security"));
    ++d_->position;
    d_->makeCurrent(d_->position);
    return {};
}

Status metaReader::seekDate(const QString& date) {
    bool ok = false;
    // The trimmed text must parse as an integer and be exactly eight characters long; it is then
    // compared with Record::date as that integer.
    const qint32 d = date.trimmed().toInt(&ok);
    if (!ok || date.trimmed().size() != 8)
        return Status::error(kInvalidArgument, QStringLiteral("Not a date: ") + date);
    if (!d_->entry()) return noSecurity();
    // Records load lazily on the first seek after a security becomes current; later seeks reuse
    // them.
    if (!d_->loaded)
        if (Status st = loadRecords(); !st) return st;
    // A failed seek leaves nothing sought, so readRecord fails, but read is kept, and record()
    // still returns the last record read.
    d_->sought = -1;
    for (size_t i = 0; i < d_->records.size(); ++i) {
        if (d_->records[i].date == d) {
            d_->sought = static_cast<int>(i);
            return {};
        }
    }
    return Status::error(kNothingCurrent, QStringLiteral("No record of ") + date);
}

int metaReader::securityCount() const {
    return d_->open ? static_cast<int>(d_->index.entries.size()) : 0;
}

// Before any nextSecurity, position is -1, so this gives the full count; findSymbol does not
// change it.
int metaReader::securitiesLeft() const { return d_->open ? securityCount() - d_->position - 1 : 0; }

QString metaReader::securityFile() const {
    const EntryRef* e = d_->entry();
    return e ? d_->index.dataFilePath(*e) : QString();
}

QString metaReader::securityName() const {
    const EntryRef* e = d_->entry();
    return e ? d_->index.name(*e) : QString();
}

QString metaReader::securitySymbol() const {
    const EntryRef* e = d_->entry();
    return e ? d_->index.symbol(*e) : QString();
}

char metaReader::securityPeriodicity() const {
    const EntryRef* e = d_->entry();
    return e ? d_->index.periodicity(*e) : '\0';
}

// Zero until seekDate has loaded records, even when the data file holds some.
int metaReader::recordCount() const {
    return d_->loaded ? static_cast<int>(d_->records.size()) : 0;
}

float metaReader::recordVolume() const { return record().volume; }

// read only ever indexes the current records, because every reload or change of security resets it
// to -1.
Record metaReader::record() const {
    return d_->read >= 0 ? d_->records[static_cast<size_t>(d_->read)] : Record();
}

const std::vector<Record>& metaReader::records() const { return d_->records; }

// Dates appear in the loaded records' file order and are empty until a seek has loaded them.
std::vector<qint32> metaReader::getDates() const {
    std::vector<qint32> dates;
    dates.reserve(d_->records.size());
    for (const Record& r : d_->records) dates.push_back(r.date);
    return dates;
}

// Each array gets one value per loaded record, in the same order; dates are left out (getDates
// gives them).
RecordArrays metaReader::getRecordArrays() const {
    RecordArrays a;
    for (const Record& r : d_->records) {
        a.times.push_back(r.time);
        a.opens.push_back(r.open);
        a.highs.push_back(r.high);
        a.lows.push_back(r.low);
        a.closes.push_back(r.close);
        a.volumes.push_back(r.volume);
        a.openInterests.push_back(r.openInterest);
    }
    return a;
}

// When heldIndexFiles can answer for this folder, its held flag decides; otherwise the directory
// is checked for index files.
bool metaReader::isMetaFolder(const QString& path) const {
    FolderId id;
    if (!identifyFolder(path, &id).ok()) return false;
    bool held = false;
    return heldIndexFiles(id, &held) ? held : hasIndexFiles(id.dir);
}

// The layout is checked before any state changes; loaded is cleared before reading, so a failed
// open or read leaves it false and the next seekDate tries again.
Status metaReader::loadRecords() {
    const EntryRef* e = d_->entry();
    if (!e) return noSecurity();
    const Layout layout = d_->index.layout(*e);
    if (!layout.valid)
        return Status::error(kBadFolder,
                             QStringLiteral("Unknown record layout: ") + securityFile());
    d_->sought = d_->read = -1;
    d_->loaded = false;
    DataFile file;
    if (Status st = file.open(securityFile(), layout, false); !st) return st;
    if (Status st = file.readAll(&d_->records); !st) return st;
    d_->loaded = true;
    return {};
}

// As a side effect, a found symbol becomes current and the loaded records are dropped.
bool metaReader::hasSymbol(const QString& symbol) { return findSymbol(symbol).ok(); }

}  // namespace platform::metalib
