#pragma once

// The data file of one security (F<n>.DAT or F<n>.MWD): a header record whose bytes 2-3 count
// the records plus one, then the records.

#include <QString>
#include <vector>

#include "metalib/fileio.h"
#include "metalib/format.h"
#include "platform/status.h"

namespace platform::metalib::detail {

// Records held, from the file size and the header. A header that counts more than the file
// holds is not believed; nor is one beyond 16 bits, which long intraday files overflow.
int recordCountOf(qint64 size, int recordSize, int header);

class DataFile {
  public:
    // Opens the file of a security; a missing file holds no records (and is created when
    // writable).
    Status open(const QString& path, const Layout& layout, bool writable);
    // Opens an existing file for reading and writing; a missing one holds no records and is
    // not created (isOpen() is then false).
    Status openExisting(const QString& path, const Layout& layout);
    bool isOpen() const { return fd_.valid(); }
    // The bytes of a new file holding the records (sorted, one per date and time) and its
    // header counting them; made in the room of bytes handed back with recycleBytes, so that
    // securities created one after another take no fresh memory each.
    static QByteArray newFileBytes(const Layout& layout, const std::vector<Record>& records);
    // The same for records as they are given, checked while they are encoded: false (and the
    // bytes to be recycled) when one does not fit or does not follow the one before
    // (RecordCheck).
    [[nodiscard]] static bool newFileBytesInOrder(const Layout& layout,
                                                  const std::vector<Record>& records,
                                                  QByteArray* bytes);
    static void recycleBytes(QByteArray&& bytes);
    // Takes the descriptor of a file just created with the bytes newFileBytes gave.
    void adoptNew(Fd fd, const QString& path, const Layout& layout, const QByteArray& bytes);
    // For a file kept open: reads the header again when the file's size is not the one this
    // object knows (bytes that a write cut short left behind, for one).
    Status refresh();
    const QString& path() const { return path_; }
    const Layout& layout() const { return layout_; }
    int count() const { return count_; }
    // The first and the last record; only when count() > 0.
    Status ends(Record* first, Record* last) const;
    Status readAll(std::vector<Record>* records) const;
    // Writes the records after the counted ones, then counts them in the header: a stop
    // between the two leaves records that no reader counts, and the next append drops them.
    Status append(const std::vector<Record>& rows);
    Status overwrite(int index, const Record& r) const;
    // The whole file anew, written aside and renamed into place.
    static Status rewrite(const QString& dir, const QString& name, const Layout& layout,
                          const std::vector<Record>& records);

  private:
    Status openWith(const QString& path, const Layout& layout, int flags, bool missingIsEmpty);
    Status load();  // size, header and first record of the open file
    QString path_;
    Layout layout_;
    Fd fd_;
    qint64 size_ = 0;
    int count_ = 0;
    char head_[64] = {};  // the header and the first record, read with the header
    // The last record, once read or written: a quote asks for it before its append, and the
    // append asks again.
    mutable char tail_[32] = {};
    mutable bool tailKnown_ = false;
};

}  // namespace platform::metalib::detail
