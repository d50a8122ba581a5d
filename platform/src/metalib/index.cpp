/*
 * Reads the MASTER, EMASTER and XMASTER index files of a folder and locates the data files they
 * point to, whatever case the folder spells them in. loadSnapshot finds each index file, reads it
 * whole and hands the bytes to scanSnapshot, which checks each header against the file size and
 * builds the entries, the per-kind counts and the upper-cased symbol keys. Snapshot's accessors
 * then read fields straight from the held bytes at fixed offsets, choosing XMASTER, EMASTER or
 * MASTER by the entry's kind and by fromEmaster. find scans the keys, or hashes them once a folder
 * has 64 or more entries; updateKey keeps one key in step after a rename. identifyFolder and
 * identifySameFolder key a folder by its device and inode.
 */
#include "metalib/index.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/metalib.h"
#include "platform/textfile.h"

namespace platform::metalib::detail {

namespace {

constexpr std::array<const char*, 3> kIndexNames = {"MASTER", "EMASTER", "XMASTER"};
// The offset, within each index file's header record, of its 16-bit record count: 0 for MASTER and
// EMASTER, 10 for XMASTER.
constexpr std::array<int, 3> kHeaderCountOffset = {0, 0, 10};
// Data file names looked up one by one before the folder is listed instead.
constexpr int kNamesBeforeListing = 8;

uchar byteAt(const char* p, int i) { return static_cast<uchar>(p[i]); }

// Keeps at most 15 bytes and upper-cases only ASCII a-z. The bytes past the length stay zero from
// k{}, which the 16-byte comparisons in find rely on; "msft" gives "MSFT" with length 4.
SymbolKey keyOf(const char* p, int length) {
    SymbolKey k{};
    k.length = static_cast<unsigned char>(std::min(length, 15));
    for (int i = 0; i < k.length; ++i) {
        const char c = p[i];
        k.upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return k;
}

// The spellings existingName tries, best first: "F12.DAT", "F12.dat", "f12.dat", "f12.DAT"
// (and the same with MWD); -1 for any other.
int spellingRank(std::string_view n, size_t dot) {
    // True when every letter in [from, to) has the asked case; digits and other characters pass
    // either way.
    const auto all = [&](size_t from, size_t to, bool upper) {
        for (size_t i = from; i < to; ++i)
            if (std::isalpha(static_cast<unsigned char>(n[i])) &&
                (std::isupper(static_cast<unsigned char>(n[i])) != 0) != upper)
                return false;
        return true;
    };
    // For example, "F12.dat" has an upper F and an all-lower extension, so it ranks 1. "F12.Dat"
    // fails both extension checks, ranks -1 and is not listed.
    const bool bigF = n[0] == 'F', bigExt = all(dot + 1, n.size(), true);
    const bool smallExt = all(dot + 1, n.size(), false);
    if (bigF && bigExt) return 0;
    if (bigF && smallExt) return 1;
    if (!bigF && smallExt) return 2;
    if (!bigF && bigExt) return 3;
    return -1;
}

// The extension of a data file name, whatever its case: 0 for DAT, 1 for MWD, -1 for others.
int dataExtension(std::string_view ext) {
    const auto is = [&](const char* upper) {
        for (size_t i = 0; i < 3; ++i)
            if (std::toupper(static_cast<unsigned char>(ext[i])) != upper[i]) return false;
        return true;
    };
    // The length is checked before is runs, because is reads exactly three characters.
    if (ext.size() != 3) return -1;
    return is("DAT") ? 0 : is("MWD") ? 1 : -1;
}

// Every data file name of the folder, by number * 2 (+ 1 for .MWD), in the spelling that
// existingName would find. A folder holds thousands: a name is looked at where readdir leaves
// it, and copied only when it is one.
void listDataNames(const QString& dir, Snapshot::DataNames& names) {
    names.listed = true;
    std::unordered_map<int, std::pair<int, QString>> found;  // key -> (rank, name)
    // When the folder cannot be opened, listed is already true and byKey gains nothing, so
    // dataFileName falls back to existingName for every later name.
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (!d) return;
    while (const dirent* ent = ::readdir(d)) {
        // Directories and links are left to the look-up one by one, as before the listing.
        if (ent->d_type != DT_REG && ent->d_type != DT_UNKNOWN) continue;
        const std::string_view n(ent->d_name);
        const size_t dot = n.find('.');
        if (dot == std::string_view::npos || dot < 2 || (n[0] != 'F' && n[0] != 'f')) continue;
        int number = 0;
        // dot - 1 is the digit count. At most five digits are accepted, so number cannot pass
        // 99999.
        bool digits = dot - 1 <= 5;
        for (size_t i = 1; digits && i < dot; ++i) {
            digits = n[i] >= '0' && n[i] <= '9';
            number = number * 10 + (n[i] - '0');
        }
        const int ext = dataExtension(n.substr(dot + 1));
        // A leading zero is refused, so "F012.DAT" never stands for file 12; the F%1 names that
        // dataFileName builds have none.
        if (!digits || n[1] == '0' || ext < 0) continue;
        const int rank = spellingRank(n, dot);
        if (rank < 0) continue;
        // F12.DAT gives key 24 and F12.MWD gives 25, the same keys dataFileName computes.
        const int key = number * 2 + ext;
        auto it = found.find(key);
        // When one key has two spellings, the lower rank wins: it is the spelling existingName
        // would try first.
        if (it == found.end() || rank < it->second.first)
            found[key] = {rank, QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()))};
    }
    ::closedir(d);
    for (auto& [key, named] : found) names.byKey.emplace(key, std::move(named.second));
}

}  // namespace

// Stats up to four spellings in order and returns the first that exists: all upper, capitalised,
// all lower, and lower before the dot with an upper extension. A name with no dot past its first
// character gets no fourth try. When none exists, *stamp is set to a default Stamp.
QString existingName(const QString& dir, const QString& upper, Stamp* stamp) {
    const QString lower = upper.toLower();
    QString names[4] = {upper, upper.left(1) + lower.mid(1), lower, QString()};
    if (const qsizetype dot = upper.indexOf('.'); dot > 0)
        names[3] = lower.left(dot) + upper.mid(dot);
    for (const QString& n : names) {
        if (n.isEmpty()) continue;
        const Stamp s = stampOf(dir + '/' + n);
        if (!s.exists) continue;
        if (stamp) *stamp = s;
        return n;
    }
    if (stamp) *stamp = Stamp();
    return {};
}

// Stops at the first NUL, then drops trailing blanks. Blank-padded MASTER fields and NUL-padded
// EMASTER and XMASTER fields thus both give the bare text, without a copy.
std::pair<const char*, int> fieldBytes(const char* p, int size) {
    int n = 0;
    while (n < size && p[n] != '\0') ++n;
    while (n > 0 && p[n - 1] == ' ') --n;
    return {p, n};
}

namespace {

void stampDirectory(const struct stat& st, FolderId* id) {
    id->stamp.exists = true;
    id->stamp.inode = static_cast<qint64>(st.st_ino);
    id->stamp.size = st.st_size;
    id->stamp.mtime = st.st_mtim;
    id->stamp.ctime = st.st_ctim;
}

}  // namespace

Status identifyFolder(const QString& path, FolderId* id) {
    QString p = path;
    while (p.size() > 1 && (p.endsWith('/') || p.endsWith('\\'))) p.chop(1);
    struct stat st;
    QByteArray native = QFile::encodeName(p);
    if (p.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Status::error(err::kPathNotFound, QStringLiteral("Path not found: ") + path);
    id->dir = QDir::cleanPath(p);
    // Built from device and inode, so every spelling of the path, and every link to the directory,
    // gives one key.
    id->key = QString::number(st.st_dev) + QLatin1Char(':') + QString::number(st.st_ino);
    id->native = std::move(native);
    id->device = st.st_dev;
    id->inode = st.st_ino;
    stampDirectory(st, id);
    return {};
}

bool identifySameFolder(FolderId* id) {
    struct stat st;
    // Also false when the path now names another directory, for example one renamed into its
    // place, since its device or inode differs.
    if (id->native.isEmpty() || ::stat(id->native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_dev != id->device || st.st_ino != id->inode)
        return false;
    stampDirectory(st, id);
    return true;
}

bool hasIndexFiles(const QString& dir) {
    for (int f = 0; f < 3; ++f) {
        Stamp s;
        // A file counts only when it holds at least its header record, for example 53 bytes for
        // MASTER.
        if (!existingName(dir, QString::fromLatin1(kIndexNames[f]), &s).isEmpty() &&
            s.size >= Snapshot::recordSize(f))
            return true;
    }
    return false;
}

const char* indexFileName(int file) { return kIndexNames[static_cast<size_t>(file)]; }

// ---- Snapshot ----

int Snapshot::recordSize(int file) {
    return file == kMaster ? kMasterSize : file == kEmaster ? kEmasterSize : kXmasterSize;
}

int Snapshot::masterEntries() const { return kindCount[0]; }

void Snapshot::noteEntry(const EntryRef& e) {
    const int n = number(e);
    // Kind 0 covers MASTER and EMASTER entries; kind 1 covers XMASTER entries.
    const size_t kind = e.extended ? 1 : 0;
    ++kindCount[kind];
    kindHighest[kind] = std::max(kindHighest[kind], n);
    highestNumber = std::max(highestNumber, n);
    // Only numbers 0 to 255 are marked in the bitset. A larger XMASTER number only raises the
    // highest-number counts.
    if (n >= 0 && n < 256) masterNumbers[static_cast<size_t>(n)] = true;
}

int Snapshot::number(const EntryRef& e) const {
    // File numbers: XMASTER holds a 16-bit number at offset 65, EMASTER one byte at offset 2,
    // MASTER one byte at offset 0.
    if (e.extended) return getU16(record(kXmaster, e.slot) + 65);
    return fromEmaster ? byteAt(record(kEmaster, e.slot), 2) : byteAt(record(kMaster, e.slot), 0);
}

std::pair<const char*, int> Snapshot::symbolField(const EntryRef& e) const {
    if (e.extended) return fieldBytes(record(kXmaster, e.slot) + 1, 15);
    if (fromEmaster) return fieldBytes(record(kEmaster, e.slot) + 11, 14);
    return fieldBytes(record(kMaster, e.slot) + 36, 14);
}

QString Snapshot::symbol(const EntryRef& e) const {
    const auto [p, n] = symbolField(e);
    return fromCp1252(QByteArray(p, n));
}

QString Snapshot::name(const EntryRef& e) const {
    if (e.extended) return readText(record(kXmaster, e.slot) + 16, 46);
    // An entry with a matching EMASTER record takes the 53-byte long name at offset 139, or
    // EMASTER's 16-byte name when the long one is empty. With no MASTER, emSlot equals slot, so
    // this branch always applies.
    if (e.emSlot > 0) {
        const char* r = record(kEmaster, e.emSlot);
        const QString longName = readText(r + 139, 53);
        return longName.isEmpty() ? readText(r + 32, 16) : longName;
    }
    return readText(record(kMaster, e.slot) + 7, 16);
}

char Snapshot::periodicity(const EntryRef& e) const {
    if (e.extended) return record(kXmaster, e.slot)[62];
    return fromEmaster ? record(kEmaster, e.slot)[60] : record(kMaster, e.slot)[33];
}

Layout Snapshot::layout(const EntryRef& e) const {
    const char per = periodicity(e);
    if (e.extended) {
        // XMASTER gives no field count, only the field bits.
        const int bits = byteAt(record(kXmaster, e.slot), 70);
        // With field bits set, each set bit is one field; with none, it takes the count for new
        // securities: 7 for daily, 8 when the periodicity is 'I'.
        const int fields =
            bits != 0 ? std::popcount(static_cast<unsigned>(bits)) : newFieldCount(per != 'I');
        return layoutFor(fields, per, bits);
    }
    if (fromEmaster) {
        const char* r = record(kEmaster, e.slot);
        return layoutFor(byteAt(r, 6), per, byteAt(r, 7));
    }
    // MASTER has no field bits; they come from the matching EMASTER record, or are 0 when there is
    // none.
    const int bits = e.emSlot > 0 ? byteAt(record(kEmaster, e.emSlot), 7) : 0;
    return layoutFor(byteAt(record(kMaster, e.slot), 4), per, bits);
}

QString Snapshot::dataFileName(const EntryRef& e) const {
    const int n = number(e);
    // Same key as listDataNames: number * 2, plus 1 for an .MWD file.
    const int key = n * 2 + (e.extended ? 1 : 0);
    if (heldNames) {
        auto it = heldNames->byKey.find(key);
        // Counts lookups that miss. The ninth miss lists the whole folder once, replacing one stat
        // per name.
        if (it == heldNames->byKey.end() && !heldNames->listed &&
            ++heldNames->lookedUp > kNamesBeforeListing) {
            listDataNames(dir, *heldNames);
            it = heldNames->byKey.find(key);
        }
        if (it != heldNames->byKey.end()) return it->second;
    }
    const QString upper = QStringLiteral("F%1.%2").arg(n).arg(e.extended ? "MWD" : "DAT");
    const QString found = existingName(dir, upper);
    // When no spelling exists on disk, the all-upper name is returned and stored in byKey under
    // its key.
    const QString name = found.isEmpty() ? upper : found;
    if (heldNames) heldNames->byKey.emplace(key, name);
    return name;
}

KeyIndex::Words KeyIndex::wordsOf(const SymbolKey& k) {
    // Keys are zero beyond their length: two words hold a whole key, length included.
    static_assert(sizeof(SymbolKey) == 16 && sizeof(Words) == 16);
    // bit_cast reads all 16 bytes, so it depends on keyOf having zeroed the bytes past the length.
    return std::bit_cast<Words>(k);
}

void KeyIndex::add(const SymbolKey& k, int entry) {
    // A second entry with the same key keeps the first mapping and sets repeated, which sends find
    // back to the scan.
    if (!first.try_emplace(wordsOf(k), entry).second) repeated = true;
}

int Snapshot::find(const QByteArray& symbol) const {
    // Symbols longer than 15 bytes never match, since no stored key holds more than 15.
    if (!keys || symbol.size() > 15) return -1;
    const SymbolKey wanted = keyOf(symbol.constData(), static_cast<int>(symbol.size()));
    // A few securities are scanned faster than hashed.
    constexpr size_t kIndexedFrom = 64;
    // The hash index is built on the first lookup of a folder with 64 or more entries. keyIndex is
    // mutable so this const method can build it.
    if (keys->size() >= kIndexedFrom) {
        if (!keyIndex) {
            auto index = std::make_shared<KeyIndex>();
            index->first.reserve(keys->size());
            for (size_t i = 0; i < keys->size(); ++i) index->add((*keys)[i], static_cast<int>(i));
            keyIndex = std::move(index);
        }
        // The only entry of its key is the one the scan below finds, of the same case or not.
        if (!keyIndex->repeated) {
            const auto it = keyIndex->first.find(KeyIndex::wordsOf(wanted));
            return it == keyIndex->first.end() ? -1 : it->second;
        }
    }
    // Keys are zero beyond their length: two words compare a whole key, length included.
    static_assert(sizeof(SymbolKey) == 16);
    uint64_t want[2];
    std::memcpy(want, &wanted, 16);
    int caseless = -1;
    const std::vector<SymbolKey>& k = *keys;
    for (size_t i = 0; i < k.size(); ++i) {
        uint64_t have[2];
        std::memcpy(have, &k[i], 16);
        // Equal keys mean the same length and the same symbol ignoring ASCII case. The memcmp then
        // prefers an exact-case match: looking up "ibm" among "IBM" and "ibm" returns the second.
        if (((have[0] ^ want[0]) | (have[1] ^ want[1])) != 0) continue;
        const auto [p, n] = symbolField(entries[i]);
        if (std::memcmp(p, symbol.constData(), static_cast<size_t>(n)) == 0)
            return static_cast<int>(i);
        if (caseless < 0) caseless = static_cast<int>(i);
    }
    return caseless;
}

int Snapshot::findNumber(int n) const {
    // A linear pass that returns the first entry with that file number, or -1.
    for (size_t i = 0; i < entries.size(); ++i)
        if (number(entries[i]) == n) return static_cast<int>(i);
    return -1;
}

void updateKey(Snapshot& s, int entry) {
    if (!s.keys) return;
    // The key vector may be shared with other snapshot copies, so it is copied before the write to
    // leave theirs unchanged.
    if (s.keys.use_count() > 1) s.keys = std::make_shared<std::vector<SymbolKey>>(*s.keys);
    const auto [p, n] = s.symbolField(s.entries[static_cast<size_t>(entry)]);
    (*s.keys)[static_cast<size_t>(entry)] = keyOf(p, n);
    // The index may still map the old key, so it is dropped and rebuilt by the next lookup.
    s.keyIndex.reset();
}

void scanSnapshot(Snapshot& s) {
    s.entries.clear();
    for (int f = 0; f < 3; ++f) {
        s.counted[f] = 0;
        s.clean[f] = false;
        if (s.names[f].isEmpty()) continue;
        const int size = Snapshot::recordSize(f);
        const QByteArray& b = s.bytes[f];
        const int header = getU16(b.constData() + kHeaderCountOffset[f]);
        // held is the number of whole records after the header record, and counted takes the
        // smaller of it and the header count. A 222-byte MASTER whose header says 3 gives held 3,
        // but it is not clean because 10 bytes are left over.
        const int held = static_cast<int>(b.size() / size) - 1;
        s.counted[f] = std::min(header, held);
        s.clean[f] = header == held && b.size() % size == 0;
    }
    // EMASTER records by file number, to join them to the MASTER records.
    std::array<int, 256> emByNumber{};
    // Slot 0 is the header, so records run from 1. When two EMASTER records share a number, the
    // later one wins.
    for (int slot = 1; slot <= s.counted[kEmaster]; ++slot)
        emByNumber[byteAt(s.record(kEmaster, slot), 2)] = slot;

    s.fromEmaster = s.names[kMaster].isEmpty() && !s.names[kEmaster].isEmpty();
    s.emasterParallel = !s.names[kEmaster].isEmpty() && s.clean[kEmaster];
    if (!s.fromEmaster) {
        // Parallel requires equal record counts, and each EMASTER record i carrying the number of
        // MASTER record i.
        if (s.counted[kEmaster] != s.counted[kMaster]) s.emasterParallel = false;
        for (int slot = 1; slot <= s.counted[kMaster]; ++slot) {
            const int number = byteAt(s.record(kMaster, slot), 0);
            // A skipped zero-number record also marks the file unclean, so records are not
            // appended to it.
            if (number == 0) {  // an empty record, as a crash of another writer can leave
                s.clean[kMaster] = false;
                continue;
            }
            if (s.emasterParallel && byteAt(s.record(kEmaster, slot), 2) != number)
                s.emasterParallel = false;
            s.entries.push_back({false, slot, emByNumber[static_cast<size_t>(number)]});
        }
    } else {
        for (int slot = 1; slot <= s.counted[kEmaster]; ++slot) {
            if (byteAt(s.record(kEmaster, slot), 2) == 0) {
                s.clean[kEmaster] = false;
                continue;
            }
            // With no MASTER, each EMASTER record is its own emSlot.
            s.entries.push_back({false, slot, slot});
        }
    }
    for (int slot = 1; slot <= s.counted[kXmaster]; ++slot) {
        if (getU16(s.record(kXmaster, slot) + 65) == 0) {
            s.clean[kXmaster] = false;
            continue;
        }
        s.entries.push_back({true, slot, 0});
    }
    s.kindCount = {};
    s.kindHighest = {};
    s.highestNumber = 0;
    s.masterNumbers.reset();
    // The counts are rebuilt through noteEntry, the same path an addition uses.
    for (const EntryRef& e : s.entries) s.noteEntry(e);
    auto keys = std::make_shared<std::vector<SymbolKey>>();
    keys->reserve(s.entries.size());
    for (const EntryRef& e : s.entries) {
        const auto [p, n] = s.symbolField(e);
        keys->push_back(keyOf(p, n));
    }
    s.keys = std::move(keys);
    s.keyIndex.reset();
}

Status loadSnapshot(const QString& dir, Snapshot* out) {
    Snapshot s;
    s.dir = dir;
    s.dirStamp = stampOf(dir, true);
    for (int f = 0; f < 3; ++f) {
        s.names[f] = existingName(dir, QString::fromLatin1(kIndexNames[f]), &s.stamps[f]);
        if (s.names[f].isEmpty()) continue;
        const QString path = dir + '/' + s.names[f];
        // A read error returns before *out is assigned, so out only ever receives a whole, scanned
        // snapshot.
        if (Status st = readWhole(path, &s.bytes[f]); !st) return st;
        // A file shorter than its header record is refused, because scanSnapshot reads the header
        // count from it.
        if (s.bytes[f].size() < Snapshot::recordSize(f))
            return Status::error(kBadFolder, QStringLiteral("Damaged MetaStock index: ") + path);
    }
    scanSnapshot(s);
    *out = std::move(s);
    return {};
}

}  // namespace platform::metalib::detail
