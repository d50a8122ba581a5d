// Changes of a folder's index: new securities, renames and the dates the index shows.

#include <fcntl.h>

#include <QFile>
#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "metalib/index.h"
#include "platform/metalib.h"

namespace platform::metalib::detail {

namespace {

constexpr unsigned char kXmasterMagic[4] = {0x5d, 0xfe, 0x58, 0x4d};

uchar byteAt(const char* p, int i) { return static_cast<uchar>(p[i]); }

QByteArray text(std::pair<const char*, int> field) { return QByteArray(field.first, field.second); }

// The field bits MetaStock gives a layout: one per column from bit 0, the time as bit 7.
int fieldBitsFor(const Layout& l) {
    const int plain = l.fields - (l.hasTime() ? 1 : 0);
    return ((1 << plain) - 1) | (l.hasTime() ? 0x80 : 0);
}

// ---- index records ----

QByteArray masterRecord(int number, int fields, char periodicity, uint16_t interval,
                        const QByteArray& symbol, const QByteArray& name, qint32 first,
                        qint32 last) {
    QByteArray r(kMasterSize, '\0');
    char* p = r.data();
    p[0] = static_cast<char>(number);
    p[1] = 0x65;  // the file type every MASTER record carries
    p[3] = static_cast<char>(fields * 4);
    p[4] = static_cast<char>(fields);
    writeText(p + 7, 16, name.left(16), ' ');
    putMbf(p + 25, dateToReal(first));
    putMbf(p + 29, dateToReal(last));
    p[33] = periodicity;
    putU16(p + 34, interval);
    writeText(p + 36, 14, symbol, ' ');
    p[50] = ' ';
    p[51] = ' ';
    return r;
}

void setEmasterText(char* p, const QByteArray& symbol, const QByteArray& name) {
    writeText(p + 11, 14, symbol, '\0');
    writeText(p + 32, 16, name.left(16), '\0');
    writeText(p + 139, 53, name.size() > 16 ? name.left(52) : QByteArray(), '\0');
}

QByteArray emasterRecord(int number, int fields, int bits, char periodicity, uint16_t interval,
                         const QByteArray& symbol, const QByteArray& name, qint32 first,
                         qint32 last) {
    QByteArray r(kEmasterSize, '\0');
    char* p = r.data();
    p[0] = '6';
    p[1] = '6';
    p[2] = static_cast<char>(number);
    p[6] = static_cast<char>(fields);
    p[7] = static_cast<char>(bits);
    p[9] = ' ';
    setEmasterText(p, symbol, name);
    p[60] = periodicity;
    putU16(p + 62, interval);
    putIeee(p + 64, dateToReal(first));
    putIeee(p + 72, dateToReal(last));
    putU32(p + 126, static_cast<uint32_t>(first));
    return r;
}

void setXmasterText(char* p, const QByteArray& symbol, const QByteArray& name) {
    writeText(p + 1, 15, symbol.left(kMaxSymbolLength), '\0');
    writeText(p + 16, 46, name.left(45), '\0');
}

QByteArray xmasterRecord(int number, int bits, char periodicity, uint16_t interval,
                         const QByteArray& symbol, const QByteArray& name) {
    QByteArray r(kXmasterSize, '\0');
    char* p = r.data();
    p[0] = 1;
    setXmasterText(p, symbol, name);
    p[62] = periodicity;
    putU16(p + 63, interval);
    putU16(p + 65, static_cast<uint16_t>(number));
    p[70] = static_cast<char>(bits);
    return r;
}

}  // namespace

void spanIntoMaster(char* p, const DataSpan& span) {
    putMbf(p + 25, dateToReal(span.firstDate));
    putMbf(p + 29, dateToReal(span.lastDate));
}

void spanIntoEmaster(char* p, const DataSpan& span, bool intraday) {
    putIeee(p + 64, dateToReal(span.firstDate));
    putIeee(p + 72, dateToReal(span.lastDate));
    if (intraday) {
        putIeee(p + 68, static_cast<float>(span.firstTime));
        putIeee(p + 76, static_cast<float>(span.lastTime));
    }
    putU32(p + 126, static_cast<uint32_t>(span.firstDate));
}

void spanIntoXmaster(char* p, const DataSpan& span) {
    for (int at : {80, 104})
        if (getU32(p + at) == 0) putU32(p + at, static_cast<uint32_t>(span.firstDate));
    putU32(p + 108, static_cast<uint32_t>(span.firstDate));
    putU32(p + 116, static_cast<uint32_t>(span.lastDate));
}

// A MASTER record from what EMASTER says, and the reverse, for folders that lack one of them.
QByteArray masterFromEmaster(const char* e) {
    return masterRecord(byteAt(e, 2), byteAt(e, 6), e[60], getU16(e + 62),
                        text(fieldBytes(e + 11, 14)), text(fieldBytes(e + 32, 16)),
                        realToDate(getIeee(e + 64)), realToDate(getIeee(e + 72)));
}

QByteArray emasterFromMaster(const char* m) {
    const Layout l = layoutFor(byteAt(m, 4), m[33], 0);
    return emasterRecord(byteAt(m, 0), byteAt(m, 4), l.valid ? fieldBitsFor(l) : 0, m[33],
                         getU16(m + 34), text(fieldBytes(m + 36, 14)), text(fieldBytes(m + 7, 16)),
                         realToDate(getMbf(m + 25)), realToDate(getMbf(m + 29)));
}

namespace {

// ---- writing the index files ----

// New index files follow the spelling of those the folder has.
QString newIndexName(const Snapshot& s, int file) {
    const QString upper = QString::fromLatin1(indexFileName(file));
    for (const QString& n : s.names) {
        if (n.isEmpty()) continue;
        if (n == n.toLower()) return upper.toLower();
        if (n != n.toUpper()) return upper.left(1) + upper.mid(1).toLower();
    }
    return upper;
}

Status writeToIndex(HeldFolder& folder, int file, qint64 offset, const char* data, qint64 length) {
    const Fd* fd = nullptr;
    if (Status st = folder.indexFd(file, &fd); !st) return st;
    return writeAt(*fd, offset, data, length, folder.dir() + '/' + folder.index().names[file]);
}

// Appends one record and then counts it in the header; a stop between the two leaves a record
// that no reader counts.
Status appendToIndex(HeldFolder& folder, int file, const QByteArray& record,
                     const QByteArray& header, int headerOffset, int headerLength) {
    QByteArray& bytes = folder.index().bytes[file];
    if (Status st = writeToIndex(folder, file, bytes.size(), record.constData(), record.size());
        !st)
        return st;
    if (Status st = writeToIndex(folder, file, headerOffset, header.constData() + headerOffset,
                                 headerLength);
        !st)
        return st;
    bytes.append(record);
    std::memcpy(bytes.data() + headerOffset, header.constData() + headerOffset,
                static_cast<size_t>(headerLength));
    return {};
}

// Writing a whole index file would wipe out what another program put there since this one
// looked, within the resolution of the file times: look at the disk first.
bool sameOnDisk(const Snapshot& s, int file) {
    if (s.names[file].isEmpty())
        return existingName(s.dir, QString::fromLatin1(indexFileName(file))).isEmpty();
    QByteArray disk;
    return readWhole(s.dir + '/' + s.names[file], &disk).ok() && disk == s.bytes[file];
}

Status replaceIndex(HeldFolder& folder, int file, QByteArray newBytes) {
    Snapshot& s = folder.index();
    if (!sameOnDisk(s, file))
        return Status::error(kBadFolder, QStringLiteral("Another program changed the MetaStock "
                                                        "index meanwhile: ") +
                                             s.dir);
    const QString name = s.names[file].isEmpty() ? newIndexName(s, file) : s.names[file];
    if (Status st = replaceWhole(s.dir, name, newBytes); !st) return st;
    folder.forgetIndexFd(file);
    s.names[file] = name;
    s.bytes[file] = std::move(newBytes);
    return {};
}

Status rewriteRecord(HeldFolder& folder, int file, int slot, const QByteArray& record) {
    Snapshot& s = folder.index();
    const int size = Snapshot::recordSize(file);
    if (std::memcmp(s.record(file, slot), record.constData(), static_cast<size_t>(size)) == 0)
        return {};
    if (Status st = writeToIndex(folder, file, qint64(slot) * size, record.constData(), size); !st)
        return st;
    std::memcpy(s.bytes[file].data() + slot * size, record.constData(), static_cast<size_t>(size));
    return {};
}

QByteArray headerOf(const Snapshot& s, int file) {
    const int size = Snapshot::recordSize(file);
    if (!s.names[file].isEmpty()) return s.bytes[file].left(size);
    QByteArray h(size, '\0');
    if (file == kXmaster) std::memcpy(h.data(), kXmasterMagic, 4);
    return h;
}

void setHeader(QByteArray& bytes, int file, int count, int highest) {
    char* p = bytes.data();
    if (file == kXmaster) {
        putU16(p + 10, static_cast<uint16_t>(count));
        putU16(p + 14, static_cast<uint16_t>(count));
        putU16(p + 18, static_cast<uint16_t>(std::min(highest + 1, kLastFileNumber)));
    } else {
        putU16(p, static_cast<uint16_t>(count));
        putU16(p + 2, static_cast<uint16_t>(highest));
    }
}

// EMASTER first, MASTER last: until MASTER counts the new record, readers do not see the
// security. A file that does not agree with MASTER record for record is written anew.
Status addToMaster(HeldFolder& folder, const QByteArray& m, const QByteArray& e, bool* appended) {
    Snapshot& s = folder.index();
    const int count = s.kindCount[0] + 1;
    const int highest = std::max<int>(byteAt(m.constData(), 0), s.kindHighest[0]);
    const bool hasM = !s.names[kMaster].isEmpty(), hasE = !s.names[kEmaster].isEmpty();
    const bool appendE =
        hasE && s.clean[kEmaster] && (s.fromEmaster || (s.emasterParallel && s.clean[kMaster]));
    const bool appendM = hasM && s.clean[kMaster];

    // Both files are made from the index as it was, before either is written.
    QByteArray newE = headerOf(s, kEmaster), newM = headerOf(s, kMaster);
    setHeader(newE, kEmaster, count, highest);
    setHeader(newM, kMaster, count, highest);
    if (!appendE || !appendM) {
        for (const EntryRef& r : s.entries) {
            if (r.extended) continue;
            if (!appendE)
                newE += r.emSlot > 0 ? QByteArray(s.record(kEmaster, r.emSlot), kEmasterSize)
                                     : emasterFromMaster(s.record(kMaster, r.slot));
            if (!appendM)
                newM += s.fromEmaster ? masterFromEmaster(s.record(kEmaster, r.slot))
                                      : QByteArray(s.record(kMaster, r.slot), kMasterSize);
        }
        newE += e;
        newM += m;
    }
    *appended = appendE && appendM;
    Status st = appendE ? appendToIndex(folder, kEmaster, e, newE, 0, 4)
                        : replaceIndex(folder, kEmaster, newE);
    if (!st) return st;
    return appendM ? appendToIndex(folder, kMaster, m, newM, 0, 4)
                   : replaceIndex(folder, kMaster, newM);
}

Status addToXmaster(HeldFolder& folder, const QByteArray& x, bool* appended) {
    Snapshot& s = folder.index();
    const int count = s.kindCount[1] + 1;
    const int highest = std::max<int>(getU16(x.constData() + 65), s.kindHighest[1]);
    QByteArray bytes = headerOf(s, kXmaster);
    setHeader(bytes, kXmaster, count, highest);
    *appended = !s.names[kXmaster].isEmpty() && s.clean[kXmaster];
    if (*appended) return appendToIndex(folder, kXmaster, x, bytes, 10, 10);
    for (const EntryRef& r : s.entries)
        if (r.extended) bytes += QByteArray(s.record(kXmaster, r.slot), kXmasterSize);
    bytes += x;
    return replaceIndex(folder, kXmaster, bytes);
}

// Creates the data file of a new security under the first free number: of MASTER's from 1,
// or for XMASTER above every number in use and above what XMASTER says comes next. A number
// whose file lies in the folder without an index record (left by a stopped addition) is
// passed over, so that nothing is overwritten (the file is created only when it does not
// exist). *number stays 0 when none is free.
Status createDataFile(const Snapshot& s, bool master, const QByteArray& bytes, int* number,
                      Fd* fd) {
    // Numbers above the highest in use are free: only MASTER's range needs a list.
    const std::bitset<256>& used = s.masterNumbers;
    const int highest = s.highestNumber;
    int n = 1, last = kMasterSecurities;
    if (!master) {
        n = std::max(highest + 1, kMasterSecurities + 1);
        if (!s.names[kXmaster].isEmpty())
            n = std::max<int>(n, getU16(s.bytes[kXmaster].constData() + 18));
        last = kLastFileNumber;
    }
    *number = 0;
    for (; n <= last; ++n) {
        if (n <= kMasterSecurities && used[static_cast<size_t>(n)]) continue;
        const QString name = QStringLiteral("F%1.%2").arg(n).arg(master ? "DAT" : "MWD");
        Status st = createNewFile(s.dir + '/' + name, bytes, fd);
        if (st.ok()) {
            *number = n;
            return st;
        }
        if (!st.isAlreadyExists()) return st;  // else another writer took the name meanwhile
    }
    return {};
}

// After records were appended to the index files: the new security joins the list without
// a pass over all the others.
int noteAppended(Snapshot& s, bool master) {
    if (s.keys.use_count() > 1) s.keys = std::make_shared<std::vector<SymbolKey>>(*s.keys);
    EntryRef e;
    size_t at = s.entries.size();
    if (master) {
        e = {false, ++s.counted[kMaster], ++s.counted[kEmaster]};
        at = static_cast<size_t>(s.masterEntries());
    } else {
        e = {true, ++s.counted[kXmaster], 0};
    }
    const bool last = at == s.entries.size();
    std::shared_ptr<KeyIndex> index = std::move(s.keyIndex);  // updateKey drops it
    s.entries.insert(s.entries.begin() + static_cast<std::ptrdiff_t>(at), e);
    s.noteEntry(e);
    s.keys->insert(s.keys->begin() + static_cast<std::ptrdiff_t>(at), SymbolKey{});
    updateKey(s, static_cast<int>(at));
    // Appended at the end, the security moves no other: the lookup index takes it in.
    if (index && last) {
        if (index.use_count() > 1) index = std::make_shared<KeyIndex>(*index);
        index->add((*s.keys)[at], static_cast<int>(at));
        s.keyIndex = std::move(index);
    }
    return static_cast<int>(at);
}

Status brokenIndex(const Snapshot& s) {
    return Status::error(kBadFolder, QStringLiteral("The MetaStock index could not be read "
                                                    "again after a failed change: ") +
                                         s.dir);
}

}  // namespace

Status addEntry(HeldFolder& folder, const QByteArray& symbol, const QByteArray& name, bool daily,
                const QByteArray& bytes, const DataSpan& span, int* numberOut, int* entryOut) {
    Snapshot& s = folder.index();
    if (s.broken) return brokenIndex(s);
    const int fields = newFieldCount(daily), bits = newFieldBits(daily);
    const char per = daily ? 'D' : 'I';
    const uint16_t interval = daily ? 0 : 1;  // intraday bars are kept per minute (hhmm00)

    // The data file first, whole: a stop before the index counts it leaves only an unused file.
    bool toMaster = s.masterEntries() < kMasterSecurities;
    bool appended = false;
    int number = 0;
    Fd fd;
    Status st = createDataFile(s, toMaster, bytes, &number, &fd);
    if (st.ok() && number == 0 && toMaster) {
        toMaster = false;
        st = createDataFile(s, false, bytes, &number, &fd);
    }
    if (st.ok() && number == 0)
        return Status::error(kBadFolder, QStringLiteral("The MetaStock folder is full: ") + s.dir);
    // The name just created is the file's name: no need to look for other spellings of it.
    if (st.ok() && s.heldNames)
        s.heldNames->byKey.insert_or_assign(
            number * 2 + (toMaster ? 0 : 1),
            QStringLiteral("F%1.%2").arg(number).arg(toMaster ? "DAT" : "MWD"));
    if (st.ok()) {
        if (toMaster) {
            QByteArray m = masterRecord(number, fields, per, interval, symbol, name, 0, 0);
            QByteArray e = emasterRecord(number, fields, bits, per, interval, symbol, name, 0, 0);
            spanIntoMaster(m.data(), span);
            spanIntoEmaster(e.data(), span, !daily);
            st = addToMaster(folder, m, e, &appended);
        } else {
            QByteArray x = xmasterRecord(number, bits, per, interval, symbol, name);
            spanIntoXmaster(x.data(), span);
            st = addToXmaster(folder, x, &appended);
        }
    }
    if (!st) {
        folder.reload();
        return st;
    }
    int entry = -1;
    if (appended) {
        entry = noteAppended(folder.index(), toMaster);
    } else {
        scanSnapshot(folder.index());
        entry = folder.index().findNumber(number);
    }
    folder.noteWritten(true);
    *numberOut = number;
    *entryOut = entry;
    // The new security's records come next, mostly: its file stays open for them.
    const Snapshot& now = folder.index();
    if (entry >= 0) {
        const EntryRef& e = now.entries[static_cast<size_t>(entry)];
        auto file = std::make_unique<DataFile>();
        file->adoptNew(std::move(fd), now.dataFilePath(e), now.layout(e), bytes);
        folder.keepDataFile(std::move(file));
    }
    return {};
}

namespace {

// Changes the security's records of the index files and writes those that changed: XMASTER's,
// or EMASTER's first and MASTER's last, as for additions. A failure reads the index anew.
template <typename EditX, typename EditE, typename EditM>
Status rewriteEntry(HeldFolder& folder, int entry, EditX&& x, EditE&& em, EditM&& m) {
    Snapshot& s = folder.index();
    if (s.broken) return brokenIndex(s);
    const EntryRef e = s.entries[static_cast<size_t>(entry)];
    const auto change = [&](int file, int slot, int size, auto&& edit) {
        QByteArray r(s.record(file, slot), size);
        edit(r.data());
        return rewriteRecord(folder, file, slot, r);
    };
    Status st;
    if (e.extended) {
        st = change(kXmaster, e.slot, kXmasterSize, x);
    } else {
        if (e.emSlot > 0) st = change(kEmaster, e.emSlot, kEmasterSize, em);
        if (st.ok() && !s.fromEmaster) st = change(kMaster, e.slot, kMasterSize, m);
    }
    if (!st) folder.reload();
    return st;
}

}  // namespace

Status renameEntry(HeldFolder& folder, int entry, const QByteArray& symbol,
                   const QByteArray& name) {
    // MASTER decides the symbol.
    if (Status st = rewriteEntry(
            folder, entry, [&](char* p) { setXmasterText(p, symbol, name); },
            [&](char* p) { setEmasterText(p, symbol, name); },
            [&](char* p) {
                writeText(p + 7, 16, name.left(16), ' ');
                writeText(p + 36, 14, symbol, ' ');
            });
        !st)
        return st;
    updateKey(folder.index(), entry);
    folder.noteWritten(false);
    return {};
}

Status setEntrySpan(HeldFolder& folder, int entry, const DataSpan& span) {
    const Snapshot& s = folder.index();
    const bool intraday = !s.broken && s.layout(s.entries[static_cast<size_t>(entry)]).hasTime();
    if (Status st = rewriteEntry(
            folder, entry, [&](char* p) { spanIntoXmaster(p, span); },
            [&](char* p) { spanIntoEmaster(p, span, intraday); },
            [&](char* p) { spanIntoMaster(p, span); });
        !st)
        return st;
    folder.noteWritten(false);
    return {};
}

}  // namespace platform::metalib::detail
