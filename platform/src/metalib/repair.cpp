// Bringing a folder back in line with its data after a writer stopped in the middle of a change.

#include <dirent.h>
#include <fcntl.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "metalib/datafile.h"
#include "metalib/index.h"
#include "platform/metalib.h"

namespace platform::metalib::detail {

namespace {

// Unsigned, so bytes above 127 give 128 to 255 and can index the 256-bit listed set.
uchar byteAt(const char* p, int i) { return static_cast<uchar>(p[i]); }

// A zero date, as in the span of a file holding no records, is logged as "none".
QString dateText(qint32 date) { return date == 0 ? QStringLiteral("none") : QString::number(date); }

QString spanText(const DataSpan& s) {
    return dateText(s.firstDate) + QStringLiteral(" to ") + dateText(s.lastDate);
}

// Sends each message, prefixed with the folder and file name, to the caller's vector, and
// remembers which files were mentioned; repairFolder adds its general note only for files with no
// specific message.
class RepairLog {
  public:
    RepairLog(const QString& dir, std::vector<QString>* lines) : dir_(dir), lines_(lines) {}
    void note(const QString& file, const QString& what) {
        lines_->push_back(QStringLiteral("MetaStock repair ") + dir_ + '/' + file +
                          QStringLiteral(": ") + what);
        noted_.insert(file);
    }
    bool noted(const QString& file) const { return noted_.count(file) > 0; }

  private:
    QString dir_;
    std::vector<QString>* lines_;
    std::set<QString> noted_;
};

// What one security's data holds, once its file agrees with itself.
struct DataState {
    bool known = false;  // false: a layout this library cannot read; its index dates stay
    // Stays all zero when the file is missing or holds only its header.
    DataSpan span;
};

// The data file of one security: a cut header is written anew, a partial last record goes and
// the header counts the records the file holds. The span is that of the first and last record.
Status repairDataFile(const Snapshot& s, const EntryRef& e, DataState* out, RepairLog& log) {
    *out = DataState();
    const Layout l = s.layout(e);
    // An unreadable layout returns success with known false, so fixDates keeps that entry's index
    // dates.
    if (!l.valid) return {};
    const QString name = s.dataFileName(e);
    const QString path = s.dir + '/' + name;
    Fd fd;
    if (Status st = openFile(path, O_RDWR, &fd); !st) {
        // A missing file counts as known data with no records; any other open failure stops the
        // repair.
        out->known = st.isNotFound();  // no file holds no records
        return out->known ? Status() : st;
    }
    const int size = l.size();
    qint64 length = 0;
    if (Status st = fileSize(fd, path, &length); !st) return st;
    // A file shorter than one record cannot hold its header: a zeroed header is written with 1 in
    // its count field, which is the header alone, matching wanted = held + 1 below.
    if (length < size) {
        QByteArray header(size, '\0');
        putU16(header.data() + 2, 1);
        if (Status st = writeAt(fd, 0, header.constData(), size, path); !st) return st;
        log.note(name, QStringLiteral("the header was cut short; written anew, counting no "
                                      "records"));
        out->known = true;
        return {};
    }
    // With records of 28 bytes and a length of 100, partial is 16; the file is cut to 84 bytes and
    // held becomes 84 / 28 - 1 = 2.
    if (const qint64 partial = length % size; partial != 0) {
        if (Status st = truncateTo(fd, length - partial, path); !st) return st;
        length -= partial;
        log.note(name, QStringLiteral("a partial last record (%1 bytes) dropped").arg(partial));
    }
    // The first record slot is the header, so held counts only data records.
    const qint64 held = length / size - 1;
    char head[4] = {};
    qint64 got = 0;
    if (Status st = readAt(fd, 0, head, 4, &got, path); !st) return st;
    const int counted = getU16(head + 2);
    // The header field counts the header too, capped at kLastFileNumber; the log shows both counts
    // without it, with counted - 1 floored at 0.
    const int wanted = static_cast<int>(std::min<qint64>(held + 1, kLastFileNumber));
    if (counted != wanted) {
        char field[2];
        putU16(field, static_cast<uint16_t>(wanted));
        if (Status st = writeAt(fd, 2, field, 2, path); !st) return st;
        log.note(name, QStringLiteral("the file holds %2 records; its header counted %1")
                           .arg(std::max(counted - 1, 0))
                           .arg(held));
    }
    out->known = true;
    // known is set before the ends are read; a file with no records keeps a zero span.
    if (held == 0) return {};
    char first[32], last[32];
    if (Status st = readAt(fd, size, first, size, &got, path); !st) return st;
    // The last record starts at held * size because the header takes slot 0: held 2 with 28-byte
    // records reads from offset 56.
    if (Status st = readAt(fd, held * size, last, size, &got, path); !st) return st;
    const Record a = decodeRecord(l, first), b = decodeRecord(l, last);
    out->span = {a.date, b.date, a.time, b.time};
    return {};
}

// ---- what the index records say of the data ----

bool sameSpan(const DataSpan& a, const DataSpan& b, bool times) {
    // Times are compared only when asked, which fixDates and spanAgrees do just for EMASTER
    // records of intraday entries.
    return a.firstDate == b.firstDate && a.lastDate == b.lastDate &&
           (!times || (a.firstTime == b.firstTime && a.lastTime == b.lastTime));
}

// MASTER keeps the first and last dates as MBF reals at offsets 25 and 29 and holds no times, so
// both times are 0.
DataSpan masterSpan(const char* r) {
    return {realToDate(getMbf(r + 25)), realToDate(getMbf(r + 29)), 0, 0};
}

DataSpan emasterSpan(const char* r) {
    // A non-finite stored time becomes -1, so it differs from any non-negative time in the data
    // and gets rewritten.
    const auto time = [](float v) { return std::isfinite(v) ? qint32(std::lround(v)) : -1; };
    return {realToDate(getIeee(r + 64)), realToDate(getIeee(r + 72)), time(getIeee(r + 68)),
            time(getIeee(r + 76))};
}

DataSpan xmasterSpan(const char* r) {
    // XMASTER keeps the dates as 32-bit integers at offsets 108 and 116; times are left at 0.
    return {static_cast<qint32>(getU32(r + 108)), static_cast<qint32>(getU32(r + 116)), 0, 0};
}

// Decodes, as Latin-1, the bytes that fieldBytes picks out of the field.
QString symbolOf(const char* field, int size) {
    const auto [p, n] = fieldBytes(field, size);
    return QString::fromLatin1(p, n);
}

// ---- the index files anew ----

struct Rebuilt {
    // Indexed by kMaster, kEmaster and kXmaster, as the loops over f use them.
    std::array<QByteArray, 3> bytes;  // empty: the folder has no such file
};

// One entry's record with the dates of its data, when they differ; logged under `file`.
void fixDates(char* r, const DataState& d, int file, bool intraday, const QString& symbol,
              const QString& fileName, RepairLog& log) {
    // Unknown layouts keep whatever dates the index gives.
    if (!d.known) return;
    // Any file value that is neither MASTER nor EMASTER is decoded as XMASTER.
    const DataSpan claimed = file == kMaster    ? masterSpan(r)
                             : file == kEmaster ? emasterSpan(r)
                                                : xmasterSpan(r);
    // A daily entry whose dates match counts as agreeing even if times differ, since only intraday
    // EMASTER records are compared with times.
    if (sameSpan(claimed, d.span, file == kEmaster && intraday)) return;
    if (file == kMaster) spanIntoMaster(r, d.span);
    if (file == kEmaster) spanIntoEmaster(r, d.span, intraday);
    if (file == kXmaster) spanIntoXmaster(r, d.span);
    // Logged under the index file's name, so repairFolder's general note is not added for that
    // file.
    log.note(fileName, spanMendText(symbol, claimed, d.span));
}

// EMASTER's record of a MASTER entry: its own when it has one, with MASTER's symbol and name.
QByteArray emasterFor(const Snapshot& s, const EntryRef& e, const QString& fileName,
                      RepairLog& log) {
    // MASTER keeps the symbol at 36 (14 bytes), the name at 7 (16 bytes) and the file number in
    // byte 0; EMASTER keeps the symbol at 11, the name at 32 and the number at byte 2.
    const char* m = s.record(kMaster, e.slot);
    const QString symbol = symbolOf(m + 36, 14);
    // emSlot 0 means EMASTER has no record for this entry, so one is built from MASTER's.
    if (e.emSlot == 0) {
        log.note(fileName, QStringLiteral("%1 (file %2), which it lacked, made from MASTER")
                               .arg(symbol)
                               .arg(byteAt(m, 0)));
        return emasterFromMaster(m);
    }
    // A copy, so the snapshot's bytes stay as loaded for the comparison in repairFolder.
    QByteArray r(s.record(kEmaster, e.emSlot), kEmasterSize);
    char* p = r.data();
    const auto mSymbol = fieldBytes(m + 36, 14), mName = fieldBytes(m + 7, 16);
    const auto eSymbol = fieldBytes(p + 11, 14), eName = fieldBytes(p + 32, 16);
    const auto same = [](std::pair<const char*, int> a, std::pair<const char*, int> b) {
        return a.second == b.second && std::memcmp(a.first, b.first, size_t(a.second)) == 0;
    };
    // MASTER's text wins: the symbol is rewritten when either field differs, but the name only
    // when the name itself differs.
    if (!same(mSymbol, eSymbol) || !same(mName, eName)) {
        const QString was = symbolOf(p + 11, 14);
        const QByteArray sym(mSymbol.first, mSymbol.second), name(mName.first, mName.second);
        writeText(p + 11, 14, sym, '\0');
        if (!same(mName, eName)) {
            // After the name changes, the 53-byte long name at offset 139 is kept only if it
            // begins with the new name; otherwise it is zeroed.
            writeText(p + 32, 16, name, '\0');
            // The long name belongs to the name it continues.
            if (std::memcmp(p + 139, name.constData(), size_t(name.size())) != 0)
                std::memset(p + 139, 0, 53);
        }
        log.note(fileName, QStringLiteral("symbol and name of file %1 (%2) set to MASTER's (%3)")
                               .arg(byteAt(m, 0))
                               .arg(was, symbol));
    }
    return r;
}

// The header's count and highest (XMASTER: next) file number, for `count` records of which
// the highest number is `highest`; a higher number the header gives already stays.
void setCounts(QByteArray& bytes, int file, int count, int highest) {
    // For XMASTER the count goes to offsets 10 and 14 and the next number to 18: with a stored 300
    // and highest 257, next is max(300, 258) = 300, capped at kLastFileNumber; the others keep the
    // count at 0 and the highest number at 2.
    char* p = bytes.data();
    if (file == kXmaster) {
        putU16(p + 10, static_cast<uint16_t>(count));
        putU16(p + 14, static_cast<uint16_t>(count));
        const int next = std::min(std::max<int>(getU16(p + 18), highest + 1), kLastFileNumber);
        putU16(p + 18, static_cast<uint16_t>(next));
    } else {
        putU16(p, static_cast<uint16_t>(count));
        putU16(p + 2, static_cast<uint16_t>(std::max<int>(getU16(p + 2), highest)));
    }
}

Rebuilt rebuildIndex(const Snapshot& s, const std::vector<DataState>& data, RepairLog& log) {
    // Each existing index file starts again from its own header record; the entries' records are
    // then appended in snapshot order.
    Rebuilt out;
    for (int f = 0; f < 3; ++f)
        if (!s.names[f].isEmpty()) out.bytes[f] = s.bytes[f].left(Snapshot::recordSize(f));
    const bool hasM = !s.names[kMaster].isEmpty(), hasE = !s.names[kEmaster].isEmpty();
    std::array<int, 3> counts{}, highest{};
    // Marks the file numbers of non-extended entries, each of which fits in a byte.
    std::bitset<256> listed;
    for (size_t i = 0; i < s.entries.size(); ++i) {
        const EntryRef& e = s.entries[i];
        const int number = s.number(e);
        const QString symbol = s.symbol(e);
        const bool intraday = s.layout(e).hasTime();
        // Every record passes through fixDates before it is appended, and each file's count and
        // highest number grow with it.
        const auto add = [&](int file, QByteArray r) {
            fixDates(r.data(), data[i], file, intraday, symbol, s.names[file], log);
            out.bytes[file] += r;
            ++counts[file];
            highest[file] = std::max(highest[file], number);
        };
        // Extended entries go only into XMASTER and are not marked as listed.
        if (e.extended) {
            add(kXmaster, QByteArray(s.record(kXmaster, e.slot), kXmasterSize));
            continue;
        }
        listed[static_cast<size_t>(number)] = true;
        if (hasM) add(kMaster, QByteArray(s.record(kMaster, e.slot), kMasterSize));
        // When the snapshot was read from EMASTER, the entry's slot points into EMASTER directly;
        // otherwise each EMASTER record is derived from the MASTER entry.
        if (hasE)
            add(kEmaster, s.fromEmaster ? QByteArray(s.record(kEmaster, e.slot), kEmasterSize)
                                        : emasterFor(s, e, s.names[kEmaster], log));
    }
    // What EMASTER lists beside MASTER: an addition that stopped before MASTER counted it.
    if (hasM && hasE)
        for (int slot = 1; slot <= s.counted[kEmaster]; ++slot) {
            // The rebuilt bytes hold only the entries' records, so an EMASTER record whose number
            // at byte 2 is unlisted is dropped; this loop only logs it.
            const char* r = s.record(kEmaster, slot);
            if (!listed[byteAt(r, 2)])
                log.note(s.names[kEmaster],
                         QStringLiteral("%1 (file %2), which MASTER does not list, removed")
                             .arg(symbolOf(r + 11, 14))
                             .arg(byteAt(r, 2)));
        }
    for (int f = 0; f < 3; ++f) {
        if (s.names[f].isEmpty()) continue;
        // Lowering a header's highest number is never done, because setCounts keeps the larger of
        // the stored value and the rebuilt one.
        setCounts(out.bytes[f], f, counts[f], highest[f]);
        // Beside MASTER, EMASTER's header counts what MASTER's does.
        if (f == kEmaster && hasM) {
            // MASTER's header is set early so that its first four bytes, the count and highest
            // number, can be copied into EMASTER's; MASTER's own pass sets the same values again,
            // so the loop order does not matter.
            setCounts(out.bytes[kMaster], kMaster, counts[kMaster], highest[kMaster]);
            std::memcpy(out.bytes[kEmaster].data(), out.bytes[kMaster].constData(), 4);
        }
        // Header and length that disagreed, records it did not count or empty ones.
        const QByteArray& was = s.bytes[f];
        const int size = Snapshot::recordSize(f);
        const int header = getU16(was.constData() + (f == kXmaster ? 10 : 0));
        // Logs when the count or the byte length changed; the byte figure leaves out the header
        // record.
        if (header != counts[f] || was.size() != out.bytes[f].size())
            log.note(s.names[f],
                     QStringLiteral("the header counted %1 records and the file held %2 bytes of "
                                    "records; it holds the %3 securities it lists now")
                         .arg(header)
                         .arg(was.size() - size)
                         .arg(counts[f]));
    }
    return out;
}

// Write-aside copies of index and data files ("F12.DAT.tmp") that a stopped writer left.
Status removeStaleCopies(const QString& dir, RepairLog& log) {
    std::vector<QString> stale;
    // A directory that cannot be listed is not an error; the repair goes on.
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (!d) return {};
    while (const dirent* ent = ::readdir(d)) {
        const QString n = QFile::decodeName(ent->d_name);
        if (!n.endsWith(QStringLiteral(".tmp"), Qt::CaseInsensitive)) continue;
        const QString base = n.chopped(4).toUpper();
        bool ours = base == QLatin1String("MASTER") || base == QLatin1String("EMASTER") ||
                    base == QLatin1String("XMASTER");
        // A data copy is F, a number, then .DAT or .MWD: "F12.DAT.tmp" gives base "F12.DAT", and
        // mid(1, 7 - 5) is "12", which parses.
        if (!ours && base.startsWith('F') &&
            (base.endsWith(QLatin1String(".DAT")) || base.endsWith(QLatin1String(".MWD")))) {
            bool number = false;
            (void)base.mid(1, base.size() - 5).toInt(&number);
            ours = number;
        }
        if (ours) stale.push_back(n);
    }
    ::closedir(d);
    // Sorting gives log lines a stable order whatever the directory order; the first failed
    // removal stops, and earlier removals stay done.
    std::sort(stale.begin(), stale.end());
    for (const QString& n : stale) {
        if (Status st = removeFile(dir + '/' + n); !st) return st;
        log.note(n, QStringLiteral("a write-aside copy left behind, removed"));
    }
    return {};
}

}  // namespace

// Checks XMASTER alone for extended entries; otherwise it checks EMASTER when the entry has a
// record there, then MASTER. The first mismatch fills claimed and file and returns false.
bool spanAgrees(const Snapshot& s, const EntryRef& e, const DataSpan& data, DataSpan* claimed,
                int* file) {
    const bool intraday = s.layout(e).hasTime();
    const auto agrees = [&](int which, const DataSpan& index, bool times) {
        if (sameSpan(index, data, times)) return true;
        *claimed = index;
        *file = which;
        return false;
    };
    if (e.extended) return agrees(kXmaster, xmasterSpan(s.record(kXmaster, e.slot)), false);
    if (e.emSlot > 0 && !agrees(kEmaster, emasterSpan(s.record(kEmaster, e.emSlot)), intraday))
        return false;
    // A snapshot read from EMASTER has no MASTER record to check.
    return s.fromEmaster || agrees(kMaster, masterSpan(s.record(kMaster, e.slot)), false);
}

QString spanMendText(const QString& symbol, const DataSpan& claimed, const DataSpan& data) {
    return QStringLiteral("dates of %1 were %2, its records run %3")
        .arg(symbol, spanText(claimed), spanText(data));
}

Status repairFolder(const QString& dir, std::vector<QString>* lines) {
    // Stale copies go first, then the data files are mended, and the index is rebuilt from what
    // they hold.
    RepairLog log(dir, lines);
    if (Status st = removeStaleCopies(dir, log); !st) return st;
    Snapshot s;
    if (Status st = loadSnapshot(dir, &s); !st) return st;
    s.heldNames = std::make_shared<Snapshot::DataNames>();
    // The data first: the index is brought in line with it.
    std::vector<DataState> data(s.entries.size());
    // Any data-file failure returns before an index file is written; data files already mended
    // stay mended.
    for (size_t i = 0; i < s.entries.size(); ++i)
        if (Status st = repairDataFile(s, s.entries[i], &data[i], log); !st) return st;
    const Rebuilt wanted = rebuildIndex(s, data, log);
    // EMASTER before MASTER, as every change writes them; each file whole, in one rename.
    for (int f : {kEmaster, kMaster, kXmaster}) {
        // Absent or unchanged index files are skipped, so a folder that already agrees gets no
        // writes.
        if (s.names[f].isEmpty() || wanted.bytes[f] == s.bytes[f]) continue;
        // The general note is added only when nothing more specific was logged for that file.
        if (!log.noted(s.names[f]))
            log.note(s.names[f], QStringLiteral("written anew in line with MASTER and the data"));
        if (Status st = replaceWhole(dir, s.names[f], wanted.bytes[f]); !st) return st;
    }
    return {};
}

}  // namespace platform::metalib::detail
