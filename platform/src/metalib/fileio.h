#pragma once

// File access of the MetaStock library. Every step that changes a file passes through here, so
// that the tests can stop a change at any step and see what a crash would leave.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <ctime>
#include <memory>

#include "platform/status.h"

namespace platform::metalib::detail {

// A simulated crash (metalib::faults): the file-changing steps still allowed, and those taken.
struct Interruption {
    bool armed = false;
    bool torn = false;
    int stepsLeft = 0;
    int taken = 0;
};

// Maps errno after a failed call on path to the run-time error the program reports.
Status errnoStatus(int error, const QString& path);

// An open file descriptor, closed when it goes.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

Status openFile(const QString& path, int flags, Fd* out);
Status fileSize(const Fd& fd, const QString& path, qint64* size);
// Reads up to len bytes at offset; *got tells how many came (fewer at the end of the file).
Status readAt(const Fd& fd, qint64 offset, char* buf, qint64 len, qint64* got, const QString& path);
// The same in one call, for a few bytes that may lie at the end of the file: a regular file
// gives fewer than asked for only there, and readAt would ask once more to be sure.
Status readEnd(const Fd& fd, qint64 offset, char* buf, qint64 len, qint64* got,
               const QString& path);
// One file-changing step each.
Status writeAt(const Fd& fd, qint64 offset, const char* buf, qint64 len, const QString& path);
Status truncateTo(const Fd& fd, qint64 length, const QString& path);
// Creates a file that must not exist yet with its first bytes; with keep, the file stays open
// for reading and writing there.
Status createNewFile(const QString& path, const QByteArray& bytes, Fd* keep = nullptr);
// Writes the whole file aside (name + ".tmp"), forces it to disk and renames it over the old
// one: two steps.
Status replaceWhole(const QString& dir, const QString& name, const QByteArray& bytes);
// An empty file made when missing (the writing marker), and a file removed when present: one
// step each.
Status touchFile(const QString& path);
Status removeFile(const QString& path);
// The whole file; error 53 when it is missing.
Status readWhole(const QString& path, QByteArray* out);

// What tells a changed file from an unchanged one without reading it.
struct Stamp {
    bool exists = false;
    qint64 inode = 0, size = 0;
    timespec mtime{}, ctime{};
    bool operator==(const Stamp& o) const;
};
// Of a regular file, or with directory set of a directory; exists is false otherwise.
Stamp stampOf(const QString& path, bool directory = false);
Stamp stampOf(int fd);
bool isDirectory(const QString& path);

}  // namespace platform::metalib::detail
