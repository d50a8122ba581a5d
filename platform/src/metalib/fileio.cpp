/*
 * Wraps the POSIX file calls of the MetaStock library, turning errno into Status errors, and
 * passes every file-changing step through stepAllowed so that a test can arm a simulated crash
 * with faults::interruptAfter. writeAt, truncateTo, touchFile and removeFile take one step each,
 * and replaceWhole takes two. Once the armed count runs out, that step and every later one fail as
 * interrupted. The only exception is a torn write, which may still land its bytes up to the next
 * 512-byte boundary. Fd owns a descriptor and closes it on destruction or move-assignment, and
 * Stamp records inode, size and times so that callers can tell a changed file without reading it.
 */
#include "metalib/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/metalib.h"
#include "services_private.h"

namespace platform::metalib {

namespace {

detail::Interruption& interruption() { return services().internal().interruption; }

}  // namespace

namespace faults {

void interruptAfter(int steps, bool torn) {
    // Starts a fresh count: with steps = 2, two steps pass and the third is the crash.
    interruption() = detail::Interruption{true, torn, steps, 0};
}

void clearInterruption() { interruption() = detail::Interruption{}; }

int stepsTaken() { return interruption().taken; }

}  // namespace faults

namespace detail {

namespace {

// Counts a file-changing step. False when the simulated crash has come: the step must not
// happen, except for *landed bytes of a torn write.
[[nodiscard]] bool stepAllowed(qint64 offset, qint64 len, qint64* landed) {
    Interruption& i = interruption();
    if (landed) *landed = 0;
    // Counted even when nothing is armed, so stepsTaken reports how many steps a change took.
    ++i.taken;
    if (!i.armed) return true;
    if (i.stepsLeft > 0) {
        --i.stepsLeft;
        return true;
    }
    // Only the crash step itself can be torn; later steps see stepsLeft = -1 and land nothing.
    if (i.torn && landed && i.stepsLeft == 0) {
        // With offset 1000 and len 100, toBoundary is 512 - 488 = 24, so 24 bytes land. With len
        // 20 the write would fit before the boundary, so nothing lands.
        const qint64 toBoundary = 512 - offset % 512;
        *landed = toBoundary < len ? toBoundary : 0;
    }
    i.stepsLeft = -1;  // the crash has happened: nothing after it lands
    return false;
}

Status interrupted(const QString& path) {
    return Status::error(err::kPathFileAccess,
                         QStringLiteral("Path/File access error: ") + path + " (interrupted)");
}

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

// pwrite may write fewer bytes than asked, so the loop advances buffer and offset until len
// reaches 0. It retries on EINTR.
Status writeFully(int fd, qint64 offset, const char* buf, qint64 len, const QString& path) {
    while (len > 0) {
        const ssize_t n = ::pwrite(fd, buf, static_cast<size_t>(len), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errnoStatus(errno, path);
        }
        buf += n;
        offset += n;
        len -= n;
    }
    return {};
}

}  // namespace

Status errnoStatus(int error, const QString& path) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return Status::error(err::kDiskFull, QStringLiteral("Disk full"));
        case EACCES:
        case EPERM:
        case EROFS:
            return Status::error(err::kPermissionDenied,
                                 QStringLiteral("Permission denied: ") + path);
        case ENOENT:
            return Status::error(err::kFileNotFound, QStringLiteral("File not found: ") + path);
        case ENOTDIR:
            return Status::error(err::kPathNotFound, QStringLiteral("Path not found: ") + path);
        case EEXIST:
            return Status::error(err::kFileAlreadyExists,
                                 QStringLiteral("File already exists: ") + path);
        case ENAMETOOLONG:
            return Status::error(err::kBadFileName, QStringLiteral("Bad file name: ") + path);
        default:
            // Every errno not listed above falls back to the generic access error, with the
            // system's text for the code.
            return Status::error(err::kPathFileAccess, QStringLiteral("Path/File access error: ") +
                                                           path + " (" + qt_error_string(error) +
                                                           ")");
    }
}

Fd& Fd::operator=(Fd&& o) noexcept {
    // Without the self-check, a self-move would close the descriptor it keeps.
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

Status openFile(const QString& path, int flags, Fd* out) {
    // O_CLOEXEC keeps the descriptor out of programs this process executes. With O_CREAT the mode
    // is reduced by the umask.
    const int fd = ::open(nativePath(path).constData(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return errnoStatus(errno, path);
    *out = Fd(fd);
    return {};
}

Status fileSize(const Fd& fd, const QString& path, qint64* size) {
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return errnoStatus(errno, path);
    *size = st.st_size;
    return {};
}

Status readAt(const Fd& fd, qint64 offset, char* buf, qint64 len, qint64* got,
              const QString& path) {
    qint64 total = 0;
    while (total < len) {
        const ssize_t n =
            ::pread(fd.get(), buf + total, static_cast<size_t>(len - total), offset + total);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errnoStatus(errno, path);
        }
        // A zero read is the end of the file: got then counts fewer bytes than len.
        if (n == 0) break;
        total += n;
    }
    *got = total;
    return {};
}

Status readEnd(const Fd& fd, qint64 offset, char* buf, qint64 len, qint64* got,
               const QString& path) {
    ssize_t n = 0;
    do {
        // A single pread, repeated only when a signal interrupted it.
        n = ::pread(fd.get(), buf, static_cast<size_t>(len), offset);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errnoStatus(errno, path);
    *got = n;
    return {};
}

Status writeAt(const Fd& fd, qint64 offset, const char* buf, qint64 len, const QString& path) {
    qint64 landed = 0;
    if (!stepAllowed(offset, len, &landed)) {
        // The torn part of a simulated crash: the step fails as interrupted either way.
        if (landed > 0) (void)writeFully(fd.get(), offset, buf, landed, path);
        return interrupted(path);
    }
    return writeFully(fd.get(), offset, buf, len, path);
}

Status truncateTo(const Fd& fd, qint64 length, const QString& path) {
    // No landed pointer is passed, so a truncation is never torn: it happens whole or not at all.
    if (!stepAllowed(0, 0, nullptr)) return interrupted(path);
    if (::ftruncate(fd.get(), length) != 0) return errnoStatus(errno, path);
    return {};
}

Status createNewFile(const QString& path, const QByteArray& bytes, Fd* keep) {
    Fd fd;
    // O_EXCL makes an existing file fail with EEXIST, reported as kFileAlreadyExists. A kept
    // descriptor is opened for reading too.
    if (Status st = openFile(path, (keep ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL, &fd); !st)
        return st;
    if (Status st = writeAt(fd, 0, bytes.constData(), bytes.size(), path); !st) {
        // The file is this call's own: what a failed write (a full disk) left of it goes.
        if (stepAllowed(0, 0, nullptr)) ::unlink(nativePath(path).constData());
        return st;
    }
    // On failure fd is not moved out, and its destructor closes the descriptor.
    if (keep) *keep = std::move(fd);
    return {};
}

Status replaceWhole(const QString& dir, const QString& name, const QByteArray& bytes) {
    const QString target = dir + '/' + name;
    const QString aside = target + QStringLiteral(".tmp");
    {
        Fd fd;
        // O_TRUNC clears any .tmp left by an earlier interrupted replace.
        if (Status st = openFile(aside, O_WRONLY | O_CREAT | O_TRUNC, &fd); !st) return st;
        if (Status st = writeAt(fd, 0, bytes.constData(), bytes.size(), aside); !st) return st;
        // The new contents must be on disk before the rename makes them the file.
        if (::fdatasync(fd.get()) != 0) return errnoStatus(errno, aside);
    }
    // The rename is the second step; until it happens, target still holds its old contents.
    if (!stepAllowed(0, 0, nullptr)) return interrupted(target);
    if (::rename(nativePath(aside).constData(), nativePath(target).constData()) != 0)
        return errnoStatus(errno, target);
    return {};
}

Status touchFile(const QString& path) {
    if (!stepAllowed(0, 0, nullptr)) return interrupted(path);
    Fd fd;
    // Without O_TRUNC an existing file keeps its contents. The descriptor closes when fd goes out
    // of scope.
    return openFile(path, O_WRONLY | O_CREAT, &fd);
}

Status removeFile(const QString& path) {
    if (!stepAllowed(0, 0, nullptr)) return interrupted(path);
    // A missing file counts as removed.
    if (::unlink(nativePath(path).constData()) != 0 && errno != ENOENT)
        return errnoStatus(errno, path);
    return {};
}

Status readWhole(const QString& path, QByteArray* out) {
    Fd fd;
    if (Status st = openFile(path, O_RDONLY, &fd); !st) return st;
    qint64 size = 0;
    if (Status st = fileSize(fd, path, &size); !st) return st;
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    qint64 got = 0;
    if (Status st = readAt(fd, 0, bytes.data(), size, &got, path); !st) return st;
    // Keeps only the bytes read, in case the file shrank between fstat and the read.
    bytes.truncate(static_cast<qsizetype>(got));
    *out = std::move(bytes);
    return {};
}

bool Stamp::operator==(const Stamp& o) const {
    // Nanoseconds are compared too, so two writes within the same second still differ in their
    // stamps.
    return exists == o.exists && inode == o.inode && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
}

Stamp stampOf(const QString& path, bool directory) {
    Stamp s;
    struct stat st;
    // An empty path, a failed stat or the wrong kind of entry all give the default stamp, with
    // exists false. stat follows symbolic links.
    if (path.isEmpty() || ::stat(nativePath(path).constData(), &st) != 0 ||
        !(directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)))
        return s;
    s.exists = true;
    s.inode = static_cast<qint64>(st.st_ino);
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

Stamp stampOf(int fd) {
    Stamp s;
    struct stat st;
    // A negative descriptor gives the non-existing stamp without calling fstat.
    if (fd < 0 || ::fstat(fd, &st) != 0) return s;
    s.exists = true;
    s.inode = static_cast<qint64>(st.st_ino);
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

bool isDirectory(const QString& path) {
    struct stat st;
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace detail

}  // namespace platform::metalib
