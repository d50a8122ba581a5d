#pragma once

// The index of a MetaStock folder: the bytes of MASTER, EMASTER and XMASTER as they are on
// disk, and a list of the securities they describe. Readers take a copy (cheap: the bytes are
// shared until written); the writers of this process change one copy kept per folder, and
// write every change to disk as they make it.

#include <QByteArray>
#include <QString>
#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "metalib/datafile.h"
#include "metalib/fileio.h"
#include "metalib/format.h"
#include "platform/status.h"

namespace platform::metalib::detail {

enum IndexFile { kMaster = 0, kEmaster = 1, kXmaster = 2 };

// The name under which the folder holds a file, whatever its case ("MASTER", "Master",
// "master"; "F1.DAT", "f1.dat", ...); empty when it holds none. *stamp, when given, is the
// file's stamp.
QString existingName(const QString& dir, const QString& upperName, Stamp* stamp = nullptr);
// A text field without its padding, in place.
std::pair<const char*, int> fieldBytes(const char* p, int size);

// A folder: its path as the caller spelled it (cleaned) and the key of the directory itself,
// the same for every spelling and link.
struct FolderId {
    QString dir;
    QString key;
    Stamp stamp;  // of the directory, when identified
    // The path as it was looked at, and the device and inode it named then.
    QByteArray native;
    quint64 device = 0, inode = 0;
};
// Error 76 when the path is no folder.
Status identifyFolder(const QString& path, FolderId* id);
// The folder that *id was identified as, looked at again under the same path: true, with the
// stamp of now, when the path still names that directory (a writer opens the same folder quote
// after quote); false when it does not, and identifyFolder then tells what it names.
bool identifySameFolder(FolderId* id);
// True when the folder holds a MetaStock index file long enough for its header.
bool hasIndexFiles(const QString& dir);

// One security: where its index records lie (1-based record slots).
struct EntryRef {
    bool extended = false;  // described by XMASTER, data file F<n>.MWD
    int slot = 0;           // in XMASTER, else in MASTER (or EMASTER when there is no MASTER)
    int emSlot = 0;         // EMASTER record of the same file number; 0 when none
};

// A symbol upper-cased in a fixed field, so that a lookup is one pass over a flat array.
struct SymbolKey {
    char upper[15];
    unsigned char length;
};

// Where each symbol key stands among the entries, so that a lookup in a folder of thousands of
// securities is not a pass over them all. Made at the first lookup; an addition at the end
// joins it, every other change of the keys drops it.
struct KeyIndex {
    struct Words {
        uint64_t a = 0, b = 0;
        bool operator==(const Words&) const = default;
    };
    struct Hash {
        size_t operator()(const Words& w) const {
            return std::hash<uint64_t>{}(w.a * 0x9E3779B97F4A7C15ull ^ w.b);
        }
    };
    static Words wordsOf(const SymbolKey& k);
    std::unordered_map<Words, int, Hash> first;  // the entry of each key
    bool repeated = false;  // two entries share a key (a symbol in two cases): lookups scan
    void add(const SymbolKey& k, int entry);
};

struct Snapshot {
    QString dir;
    std::array<QString, 3> names;  // actual file names; empty when the file is missing
    std::array<QByteArray, 3> bytes;
    std::array<Stamp, 3> stamps;
    Stamp dirStamp;                 // when unchanged, no file was added, removed or renamed
    std::array<int, 3> counted{};   // records that the header counts and the file holds
    std::array<bool, 3> clean{};    // header, size and records agree: records may be appended
    bool emasterParallel = false;   // EMASTER record i describes MASTER record i, for all i
    bool fromEmaster = false;       // no MASTER: the EMASTER records are the index
    bool broken = false;            // a failed change left it unknown what the disk holds
    std::vector<EntryRef> entries;  // MASTER (or EMASTER) order, then XMASTER order
    std::shared_ptr<std::vector<SymbolKey>> keys;  // one per entry
    mutable std::shared_ptr<KeyIndex> keyIndex;    // of keys, once a lookup made it
    // While a writer of this process holds the folder, or a reader has it open: data file names
    // as found, by number * 2 (+ 1 for XMASTER's). Past a few names looked up one by one, the
    // folder is listed once: one look at the directory instead of one per file.
    struct DataNames {
        std::unordered_map<int, QString> byKey;
        int lookedUp = 0;
        bool listed = false;
    };
    std::shared_ptr<DataNames> heldNames;
    // Kept with entries, so that an addition needs no pass over them all: the securities and
    // the highest data file number of each kind (0: MASTER's, 1: XMASTER's), the highest of
    // all, and which numbers of MASTER's range are in use.
    std::array<int, 2> kindCount{};
    std::array<int, 2> kindHighest{};
    int highestNumber = 0;
    std::bitset<256> masterNumbers;
    void noteEntry(const EntryRef& e);  // after e joined entries

    int masterEntries() const;                 // securities with .DAT files
    int find(const QByteArray& symbol) const;  // exact first, then regardless of case; -1
    int findNumber(int number) const;

    int number(const EntryRef& e) const;
    QString symbol(const EntryRef& e) const;
    std::pair<const char*, int> symbolField(const EntryRef& e) const;  // unpadded, in place
    QString name(const EntryRef& e) const;
    char periodicity(const EntryRef& e) const;
    Layout layout(const EntryRef& e) const;
    QString dataFileName(const EntryRef& e) const;  // found on disk whatever its case
    QString dataFilePath(const EntryRef& e) const { return dir + '/' + dataFileName(e); }

    const char* record(int file, int slot) const {
        return bytes[file].constData() + slot * recordSize(file);
    }
    static int recordSize(int file);
};

// Reads the index files of dir. A folder without them gives an empty index; an index file
// too short for its header is error 1657.
Status loadSnapshot(const QString& dir, Snapshot* out);
// Rebuilds entries, keys, counts and flags from the bytes.
void scanSnapshot(Snapshot& s);
// The symbol key of one entry, after a rename.
void updateKey(Snapshot& s, int entry);

// The index as this process saw it last, reread when the files changed since. The copy's dir
// is the caller's spelling.
Status currentSnapshot(const FolderId& id, Snapshot* out);
// When a writer of this process holds the folder: true, and *answer is what hasIndexFiles
// would find, taken from the held index.
[[nodiscard]] bool heldIndexFiles(const FolderId& id, bool* answer);
const char* indexFileName(int file);  // "MASTER", "EMASTER", "XMASTER"

class HeldFolder;

// What this process knows of MetaStock folders: the index seen last of each, and the folders
// its writers hold. Kept with the platform's services (platform/services.h).
struct FolderViews {
    FolderViews();  // learns the process id, and a forked child its own
    struct CacheEntry {
        Snapshot snap;
        int holders = 0;     // writers' holds of this process: the entry stays while there are any
        long holderPid = 0;  // the process whose writers hold it (a forked child holds nothing)
        bool verified = false;  // the holder compared the index with the disk after the lock
        quint64 used = 0;
    };
    std::map<QString, CacheEntry> cache;
    quint64 uses = 0;  // counts lookups, so that the folders used last stay in the cache
    std::map<QString, std::weak_ptr<HeldFolder>> holds;
    // The process id, kept: asking the system costs a call each time.
    long pid = 0;
};

// A folder held for writing by this process: the advisory lock on the directory, and the one
// index copy that all its writers change.
class HeldFolder {
  public:
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    const QString& dir() const { return dir_; }
    const QString& key() const { return key_; }
    // Changes whenever the held index may have changed (a write, a reload, an opening).
    unsigned indexVersion() const { return indexVersion_; }
    Snapshot& index();
    // Rereads the index when the files changed since this process saw them, and takes the
    // folder's path as the caller spells it now (a folder may have been renamed meanwhile).
    Status refresh(const FolderId& id);
    // After a failed change: takes the index from disk again, so that memory matches it.
    void reload();
    // Notes a change of the index files; dirChanged when a file was added or renamed in the
    // folder. The stamps of what is on disk are taken when the folder is let go.
    void noteWritten(bool dirChanged);
    // An index file open for writing, opened at first use.
    Status indexFd(int file, const Fd** fd);
    // After the file was replaced: the next write opens the new one.
    void forgetIndexFd(int file) { indexFds_[static_cast<size_t>(file)] = Fd(); }
    // The data file used last, kept open while the folder is held: no other writer changes it
    // meanwhile, so its descriptor, size and count stay true as long as every change of this
    // process goes through it. With create, a missing file is created; without, *out is null
    // when the file is missing (and when it cannot be opened for writing: *out is then null
    // and the error is returned).
    Status dataFile(const QString& path, const Layout& layout, bool create, DataFile** out);
    // After a change that did not go through the kept file, or that failed.
    void forgetDataFile() { data_.reset(); }
    // A data file this process just created: the write of its first records uses it.
    void keepDataFile(std::unique_ptr<DataFile> file) {
        data_ = std::move(file);
        dataChecked_ = openings_;
    }

    // Before the first change of the hold: the writing marker (kWritingMarker).
    Status beginChange();
    // A change that failed after it began may have left the folder half changed: it is
    // repaired at the next opening, and the marker stays until a repair succeeds.
    void noteFailedChange() { repairDue_ = markerStays_ = true; }
    // The repairs of the openings since the last call, one line each.
    std::vector<QString> takeRepairs() { return std::exchange(repairs_, {}); }

    // Takes the folder; shares the hold of another writer of this process. 1652 when another
    // process holds it.
    static std::shared_ptr<HeldFolder> hold(const FolderId& id, Status* status);

  private:
    HeldFolder() = default;
    QString dir_, key_;
    int fd_ = -1;
    bool checked_ = false;  // the index was compared with the disk since the lock was taken
    // Openings of the folder by its writers; the kept data file's size was last compared with
    // the disk during opening dataChecked_. Within one opening the size is compared once: every
    // change of this process between goes through the kept file.
    unsigned openings_ = 0, dataChecked_ = ~0u;
    unsigned indexVersion_ = 0;
    bool stampsStale_ = false, dirStale_ = false;  // changes whose stamps are not taken yet
    void restamp();
    long pid_ = 0;
    // The marker is on disk (made by this hold, or found when the lock was taken); a repair is
    // due at the next opening (the marker was found, or a change failed); the marker stays when
    // the hold ends (a change failed, and no repair since has succeeded). A repair that fails is
    // not tried again in the same hold: the next writer's turn, so that a folder that cannot
    // be written is not read through at every opening.
    bool markerMade_ = false, markerLooked_ = false, repairDue_ = false, markerStays_ = false;
    std::vector<QString> repairs_;
    void repair();
    std::array<Fd, 3> indexFds_;
    std::unique_ptr<DataFile> data_;
    // The folder's entry in the process's cache, which stays while the folder is held: the
    // index is asked for at every step of every change.
    FolderViews::CacheEntry* entry_ = nullptr;
};

// Index changes. Each writes its bytes in an order that leaves the folder readable when it
// stops halfway, and updates the held index.
// First and last date (and time) of the data, as the index records show them.
struct DataSpan {
    qint32 firstDate = 0, lastDate = 0, firstTime = 0, lastTime = 0;
};
// addEntry creates the security with its data file's bytes (made by DataFile::newFileBytes of
// the layout newFieldCount and newFieldBits give, of records sorted with one per date and time;
// none at all is fine) and the span of those records, and gives its file number and its place
// in the index (-1 when unknown).
Status addEntry(HeldFolder& folder, const QByteArray& symbol, const QByteArray& name, bool daily,
                const QByteArray& bytes, const DataSpan& span, int* number, int* entryOut);
Status renameEntry(HeldFolder& folder, int entry, const QByteArray& symbol, const QByteArray& name);
Status setEntrySpan(HeldFolder& folder, int entry, const DataSpan& span);

// The first and last date (and time) of the data into an index record of each kind, and the
// records of MASTER and EMASTER made from each other, for folders that lack one of them.
void spanIntoMaster(char* record, const DataSpan& span);
void spanIntoEmaster(char* record, const DataSpan& span, bool intraday);
void spanIntoXmaster(char* record, const DataSpan& span);
QByteArray masterFromEmaster(const char* emasterRecord);
QByteArray emasterFromMaster(const char* masterRecord);

// Made before the first change of a hold and removed when the hold ends with every change
// whole: a writer that finds it knows that one before it stopped in the middle of a change,
// and repairs the folder before it writes.
inline constexpr char kWritingMarker[] = ".velkaron-writing";

// Brings what other programs read back in line with the data, after a change that stopped
// halfway: data file headers count what the file holds (a partial last record dropped), the
// index records carry the first and last dates of the records, the index headers count the
// records the files hold, EMASTER holds exactly the securities of MASTER in MASTER's order and
// with MASTER's symbols and names, and write-aside copies left behind go. MASTER decides which
// securities the folder holds. One line per repair in *lines; every step is whole, so a repair
// that stops is done again by the next one.
Status repairFolder(const QString& dir, std::vector<QString>* lines);

// Whether every index record of the entry gives the first and last date (and, in EMASTER for
// intraday data, time) of `data`; when not, *claimed is what the first one that differs gives
// and *file which index file it is.
bool spanAgrees(const Snapshot& s, const EntryRef& e, const DataSpan& data, DataSpan* claimed,
                int* file);
// The repair line of an index record whose dates were mended.
QString spanMendText(const QString& symbol, const DataSpan& claimed, const DataSpan& data);

}  // namespace platform::metalib::detail
