#include "metalib/datafile.h"

#include <fcntl.h>

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace platform::metalib::detail {

namespace {

constexpr int kHeaderMax = 65535;
constexpr int kChunkRecords = 4096;  // records encoded per write

// The room of the last new file's bytes.
thread_local QByteArray spareBytes;

QByteArray headerBytes(const Layout& l, int count) {
    QByteArray h(l.size(), '\0');
    putU16(h.data() + 2, static_cast<uint16_t>(std::min(count + 1, kHeaderMax)));
    return h;
}

}  // namespace

int recordCountOf(qint64 size, int recordSize, int header) {
    if (recordSize <= 0 || size < recordSize) return 0;
    const qint64 held = size / recordSize - 1;
    if (held < kHeaderMax - 1 && header >= 1 && header - 1 <= held) return header - 1;
    return static_cast<int>(std::min<qint64>(held, INT32_MAX));
}

Status DataFile::open(const QString& path, const Layout& layout, bool writable) {
    return openWith(path, layout, writable ? O_RDWR | O_CREAT : O_RDONLY, !writable);
}

Status DataFile::openExisting(const QString& path, const Layout& layout) {
    return openWith(path, layout, O_RDWR, true);
}

Status DataFile::openWith(const QString& path, const Layout& layout, int flags,
                          bool missingIsEmpty) {
    path_ = path;
    layout_ = layout;
    size_ = 0;
    count_ = 0;
    fd_ = Fd();
    Status st = openFile(path, flags, &fd_);
    if (!st) return missingIsEmpty && st.isNotFound() ? Status() : st;
    return load();
}

namespace {

// The bytes of a new file: its header counting the records, and the records' bytes as encode
// writes them.
template <typename Encode>
QByteArray fileBytes(const Layout& layout, size_t records, Encode&& encode) {
    const int size = layout.size();
    QByteArray bytes = std::exchange(spareBytes, QByteArray());
    bytes.resize(qsizetype(records + 1) * size);
    // The header as headerBytes makes it; every record's bytes are written over.
    std::memset(bytes.data(), 0, static_cast<size_t>(size));
    putU16(bytes.data() + 2,
           static_cast<uint16_t>(std::min(static_cast<int>(records) + 1, kHeaderMax)));
    if (records > 0) encode(bytes.data() + size);
    return bytes;
}

}  // namespace

QByteArray DataFile::newFileBytes(const Layout& layout, const std::vector<Record>& records) {
    return fileBytes(layout, records.size(), [&](char* out) {
        encodeRecords(layout, records.data(), records.size(), out);
    });
}

bool DataFile::newFileBytesInOrder(const Layout& layout, const std::vector<Record>& records,
                                   QByteArray* bytes) {
    bool inOrder = true;
    *bytes = fileBytes(layout, records.size(), [&](char* out) {
        inOrder = encodeRecordsInOrder(layout, records.data(), records.size(), out);
    });
    return inOrder;
}

void DataFile::recycleBytes(QByteArray&& bytes) {
    if (bytes.capacity() > spareBytes.capacity()) spareBytes = std::move(bytes);
}

void DataFile::adoptNew(Fd fd, const QString& path, const Layout& layout, const QByteArray& bytes) {
    fd_ = std::move(fd);
    path_ = path;
    layout_ = layout;
    const int size = layout.size();
    size_ = bytes.size();
    count_ = static_cast<int>(size_ / size) - 1;
    std::memset(head_, 0, sizeof head_);
    std::memcpy(head_, bytes.constData(), static_cast<size_t>(std::min<qint64>(size_, 2 * size)));
    tailKnown_ = count_ > 0;
    if (tailKnown_) std::memcpy(tail_, bytes.constData() + size_ - size, static_cast<size_t>(size));
}

Status DataFile::refresh() {
    qint64 size = 0;
    if (Status st = fileSize(fd_, path_, &size); !st) return st;
    return size == size_ ? Status() : load();
}

Status DataFile::load() {
    const QString& path = path_;
    const int size = layout_.size();
    count_ = 0;
    tailKnown_ = false;
    std::memset(head_, 0, sizeof head_);
    qint64 got = 0;
    if (Status st = readEnd(fd_, 0, head_, 2 * size, &got, path); !st) return st;
    const int header = got >= 4 ? getU16(head_ + 2) : 0;
    if (got < 2 * size) {
        // The read stopped at the end of the file: it told the size.
        size_ = got;
        count_ = got >= 4 ? recordCountOf(size_, size, header) : 0;
        return {};
    }
    // The last record the header counts, read with room for more: when it comes alone, the
    // file ends there and agrees with its header, and its size needs no asking. A quote wants
    // that record next.
    if (header >= 2 && header < kHeaderMax) {
        const qint64 at = qint64(header - 1) * size;
        char tail[2 * sizeof tail_];
        if (Status st = readEnd(fd_, at, tail, 2 * size, &got, path); !st) return st;
        if (got == size) {
            size_ = at + size;
            count_ = header - 1;
            std::memcpy(tail_, tail, static_cast<size_t>(size));
            tailKnown_ = true;
            return {};
        }
    }
    if (Status st = fileSize(fd_, path, &size_); !st) return st;
    count_ = recordCountOf(size_, size, header);
    return {};
}

Status DataFile::ends(Record* first, Record* last) const {
    *first = decodeRecord(layout_, head_ + layout_.size());
    if (!tailKnown_) {
        qint64 got = 0;
        if (Status st =
                readAt(fd_, qint64(count_) * layout_.size(), tail_, layout_.size(), &got, path_);
            !st)
            return st;
        tailKnown_ = got == layout_.size();
    }
    *last = decodeRecord(layout_, tail_);
    return {};
}

Status DataFile::readAll(std::vector<Record>* records) const {
    records->clear();
    if (count_ == 0) return {};
    const int size = layout_.size();
    QByteArray bytes(qsizetype(count_) * size, Qt::Uninitialized);
    qint64 got = 0;
    if (Status st = readAt(fd_, size, bytes.data(), bytes.size(), &got, path_); !st) return st;
    const qint64 n = got / size;
    records->reserve(static_cast<size_t>(n));
    for (qint64 i = 0; i < n; ++i)
        records->push_back(decodeRecord(layout_, bytes.constData() + i * size));
    return {};
}

Status DataFile::append(const std::vector<Record>& rows) {
    if (rows.empty()) return {};
    const int size = layout_.size();
    const qint64 at = qint64(count_ + 1) * size;
    if (size_ < size) {
        // A missing or cut header: one that counts nothing yet.
        const QByteArray h = headerBytes(layout_, 0);
        if (Status st = writeAt(fd_, 0, h.constData(), h.size(), path_); !st) return st;
    } else if (size_ > at) {
        // Bytes of a write that never got counted.
        if (Status st = truncateTo(fd_, at, path_); !st) return st;
    }
    // One buffer for the thread: neither the stack nor the heap grows for a long history.
    thread_local std::array<char, kChunkRecords * 32> chunk;
    char* buffer = chunk.data();
    for (size_t done = 0; done < rows.size();) {
        const size_t n = std::min<size_t>(kChunkRecords, rows.size() - done);
        encodeRecords(layout_, rows.data() + done, n, buffer);
        // The first record is kept with the header, for ends() of a file kept open.
        if (done == 0 && count_ == 0) std::memcpy(head_ + size, buffer, static_cast<size_t>(size));
        tailKnown_ = false;  // until the header counts what this wrote
        if (Status st = writeAt(fd_, at + qint64(done) * size, buffer, qint64(n) * size, path_);
            !st)
            return st;
        done += n;
        if (done == rows.size()) std::memcpy(tail_, buffer + (n - 1) * size, size_t(size));
    }
    const QByteArray h = headerBytes(layout_, count_ + static_cast<int>(rows.size()));
    if (Status st = writeAt(fd_, 2, h.constData() + 2, 2, path_); !st) return st;
    count_ += static_cast<int>(rows.size());
    size_ = qint64(count_ + 1) * size;
    tailKnown_ = true;
    return {};
}

Status DataFile::overwrite(int index, const Record& r) const {
    tailKnown_ = false;
    char rec[32];
    encodeRecord(layout_, r, rec);
    return writeAt(fd_, qint64(index + 1) * layout_.size(), rec, layout_.size(), path_);
}

Status DataFile::rewrite(const QString& dir, const QString& name, const Layout& l,
                         const std::vector<Record>& records) {
    QByteArray bytes = newFileBytes(l, records);
    Status st = replaceWhole(dir, name, bytes);
    recycleBytes(std::move(bytes));
    return st;
}

}  // namespace platform::metalib::detail
