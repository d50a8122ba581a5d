#include "platform/textfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "services_private.h"

namespace platform {

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page leaves a byte undefined.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char encodeChar(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c && c != 0) return static_cast<char>(0x80 + i);
    return '?';
}

std::map<int, std::unique_ptr<QFile>>& table() { return services().internal().openFiles; }

}  // namespace

// Both directions write straight into a buffer sized once: the export files run to many
// megabytes, and an append per character would cost more than writing them.
QByteArray toCp1252(const QString& text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    char* to = out.data();
    const qsizetype size = text.size();
    // Nearly every text is ASCII: one test of the whole text, then a plain narrowing copy
    // (both loops the compiler vectorises) instead of a look-up per character.
    char16_t bits = 0;
    for (qsizetype i = 0; i < size; ++i) bits |= in[i];
    if (bits < 0x80) {
        for (qsizetype i = 0; i < size; ++i) to[i] = static_cast<char>(in[i]);
        return out;
    }
    for (qsizetype i = 0, n = size; i < n; ++i) {
        const char16_t c = in[i];
        to[i] = c < 0x80 ? static_cast<char>(c) : encodeChar(c);
    }
    return out;
}

namespace {
// Whether any byte lies in 0x80-0x9F (top bits 100), eight bytes at a time: a whole answer is
// checked before every conversion.
bool hasCp1252High(const char* p, qsizetype n) {
    constexpr quint64 kTops = 0x8080808080808080ULL;
    quint64 found = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        // Bit 7 of each byte, where bits 6 and 5 of the same byte are clear.
        found |= w & ~(w << 1) & ~(w << 2) & kTops;
    }
    for (; i < n; ++i) found |= (static_cast<unsigned char>(p[i]) & 0xE0) == 0x80;
    return found != 0;
}
}  // namespace

QString fromCp1252(const QByteArray& bytes) {
    // Only the bytes 0x80-0x9F differ from Latin-1; without them Qt's own (vectorised)
    // Latin-1 widening does the whole text.
    if (!hasCp1252High(bytes.constData(), bytes.size())) return QString::fromLatin1(bytes);
    QString out(bytes.size(), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    auto* to = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i) {
        const unsigned char b = in[i];
        to[i] = (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0) ? kHigh[b - 0x80] : char16_t(b);
    }
    return out;
}

void fromCp1252(const QByteArray& bytes, QString* out) {
    // Assigning Latin-1 reuses the room of a text no one else holds.
    if (!hasCp1252High(bytes.constData(), bytes.size())) {
        *out = QLatin1String(bytes.constData(), bytes.size());
        return;
    }
    out->resize(bytes.size());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    auto* to = reinterpret_cast<char16_t*>(out->data());
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i) {
        const unsigned char b = in[i];
        to[i] = (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0) ? kHigh[b - 0x80] : char16_t(b);
    }
}

namespace {

Status errorOf(int error, const QString& path, const QString& why) {
    switch (error) {
        case ENOSPC:
            return Status::error(err::kDiskFull, QStringLiteral("Disk full"));
        case EACCES:
        case EPERM:
        case EROFS:
            return Status::error(err::kPermissionDenied,
                                 QStringLiteral("Permission denied: ") + path);
        case ENOENT:
            if (!QFileInfo(path).absoluteDir().exists())
                return Status::error(err::kPathNotFound, QStringLiteral("Path not found: ") + path);
            return Status::error(err::kFileNotFound, QStringLiteral("File not found: ") + path);
        case ENAMETOOLONG:
            return Status::error(err::kBadFileName, QStringLiteral("Bad file name: ") + path);
        default:
            return Status::error(err::kPathFileAccess, QStringLiteral("Path/File access error: ") +
                                                           path + " (" + why + ")");
    }
}

}  // namespace

Status fileError(const QFile& file, const QString& path) {
    return errorOf(errno, path, file.errorString());
}

static QByteArray joinLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += toCp1252(l);
        bytes += "\r\n";
    }
    return bytes;
}

namespace {

Services::Private::DiskFull& diskFull() { return services().internal().diskFull; }

// Writes the pieces one after the other to the descriptor, as one write; false with errno set
// when the disk refuses them.
[[nodiscard]] bool writeAllPieces(int fd, std::span<const QByteArrayView> pieces) {
    if (Services::Private::DiskFull& full = diskFull(); full.armed && full.writesLeft-- <= 0) {
        size_t landed = static_cast<size_t>(full.landed);
        full.landed = 0;  // the disk has filled: nothing after this lands
        for (const QByteArrayView& piece : pieces) {
            const size_t n = std::min(landed, static_cast<size_t>(piece.size()));
            if (n > 0 && ::write(fd, piece.data(), n) < 0) return false;
            landed -= n;
        }
        errno = ENOSPC;
        return false;
    }
    // A merged file is a few long runs of lines that lie elsewhere: they go out as they lie,
    // many to a call, instead of being copied into one text first.
    std::array<iovec, 64> vec;
    size_t next = 0;   // the first piece not in vec yet
    size_t taken = 0;  // of vec[0]'s piece, the bytes written already
    while (next < pieces.size()) {
        int count = 0;
        for (size_t i = next; i < pieces.size() && count < static_cast<int>(vec.size()); ++i) {
            const size_t skip = i == next ? taken : 0;
            if (static_cast<size_t>(pieces[i].size()) == skip) continue;
            vec[static_cast<size_t>(count++)] = {const_cast<char*>(pieces[i].data()) + skip,
                                                 static_cast<size_t>(pieces[i].size()) - skip};
        }
        if (count == 0) break;
        ssize_t w = ::writev(fd, vec.data(), count);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Past the pieces written whole; a piece written in part goes on where it stopped.
        auto left = static_cast<size_t>(w);
        for (; next < pieces.size(); ++next, taken = 0) {
            const size_t rest = static_cast<size_t>(pieces[next].size()) - taken;
            if (left < rest) {
                taken += left;
                break;
            }
            left -= rest;
        }
    }
    return true;
}

// Writes all bytes to the descriptor; false with errno set when the disk refuses them.
[[nodiscard]] bool writeAllBytes(int fd, const char* p, size_t n) {
    const QByteArrayView piece(p, static_cast<qsizetype>(n));
    return writeAllPieces(fd, {&piece, 1});
}

Status failedAt(const QString& path, int error) {
    return errorOf(error, path, qt_error_string(error));
}

// Opens the file for appending; *made says whether this call created it.
int openForAppend(const QByteArray& name, bool* made) {
    *made = false;
    int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        *made = true;
        return fd;
    }
    // Made by someone else meanwhile, or a link to a file still to come: not ours to remove.
    if (errno == EEXIST)
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return fd;
}

// The pid in a write-aside name's tail ("<pid>-<attempt>"), or 0 when the tail is not one.
pid_t writeAsidePid(const char* tail) {
    qint64 pid = 0;
    const char* p = tail;
    for (; *p >= '0' && *p <= '9' && pid < (qint64(1) << 32); ++p) pid = pid * 10 + (*p - '0');
    if (p == tail || *p != '-' || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return 0;
    const char* attempt = ++p;
    while (*p >= '0' && *p <= '9') ++p;
    return (p != attempt && *p == '\0') ? static_cast<pid_t>(pid) : 0;
}

// A write-aside file is stale once its writer has gone: a writer still running is about to
// put its file in place. One of this process is stale too, as writes here finish before the
// next one starts.
bool writerGone(pid_t pid) { return pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH); }

// Where an entry's write-aside tail (".new<pid>-<attempt>") starts; null without one. The tail
// holds no ".new", so the last one starts it.
const char* writeAsideTail(const char* entry) {
    const char* tail = nullptr;
    for (const char* p = std::strstr(entry, ".new"); p; p = std::strstr(p + 1, ".new")) tail = p;
    return tail && writeAsidePid(tail + 4) != 0 ? tail : nullptr;
}

bool hasWriteAsideTail(const char* entry) { return writeAsideTail(entry) != nullptr; }

// Removes the entry when it is a plain file (never a folder, never through a link).
void removeIfFile(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.constData());
}

// Calls `take` with each entry of the folder that has a write-aside tail; false when the
// folder cannot be read.
template <typename Take>
bool listWriteAside(const QByteArray& folder, Take&& take) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir))
        if (hasWriteAsideTail(entry->d_name)) take(entry->d_name);
    ::closedir(dir);
    return true;
}

// The names with a write-aside tail in the folders written, kept up to date by inotify: a
// listing of the folder for every write cost more than the write itself once a folder held a
// few hundred export files. Each folder is listed once, after its watch is set, so that every
// name made later arrives as an event; a lost event (overflow) or a folder no longer watched
// means listing again. Without inotify each write lists its folder.
class WriteAsideNames {
  public:
    // Puts the candidates of `folder` starting with `prefix` into `out`; false when only a
    // listing can tell.
    bool find(const QByteArray& folder, const QByteArray& prefix, std::vector<QByteArray>* out) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ == -2) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) return false;
        drain();
        const int wd = ::inotify_add_watch(
            fd_, folder.constData(),
            IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR | IN_EXCL_UNLINK);
        if (wd < 0) return false;
        auto it = folders_.find(wd);
        if (it == folders_.end()) {
            // Watches are few in a run; one process that writes to very many folders starts
            // over now and then instead of holding them all.
            if (folders_.size() >= kMaxFolders) {
                restart();
                return find(folder, prefix, out);
            }
            std::set<std::string> names;
            if (!listWriteAside(folder, [&](const char* n) { names.insert(n); })) {
                ::inotify_rm_watch(fd_, wd);
                return false;
            }
            it = folders_.emplace(wd, std::move(names)).first;
        }
        const std::string start(prefix.constData(), static_cast<size_t>(prefix.size()));
        for (auto n = it->second.lower_bound(start);
             n != it->second.end() && n->compare(0, start.size(), start) == 0; ++n)
            out->push_back(QByteArray(n->data(), static_cast<qsizetype>(n->size())));
        return true;
    }

  private:
    static constexpr size_t kMaxFolders = 256;

    void restart() {
        ::close(fd_);
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        folders_.clear();
    }

    void drain() {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) return;  // EAGAIN: nothing more
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {
                    folders_.clear();  // events lost: every folder is listed again
                    continue;
                }
                auto it = folders_.find(e->wd);
                if (it == folders_.end()) continue;
                if (e->mask & IN_IGNORED) {
                    folders_.erase(it);
                } else if (e->len > 0 && hasWriteAsideTail(e->name)) {
                    if (e->mask & (IN_CREATE | IN_MOVED_TO))
                        it->second.insert(e->name);
                    else
                        it->second.erase(e->name);
                }
            }
            // A buffer left with room for another event held all there were.
            if (static_cast<size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer)
                return;
        }
    }

    std::mutex mutex_;
    int fd_ = -2;  // -2: not opened yet; -1: no inotify here
    std::unordered_map<int, std::set<std::string>> folders_;  // by watch
};

WriteAsideNames& writeAsideNames() {
    static WriteAsideNames names;
    return names;
}

// Removes the write-aside files of `name` that killed writers left beside it; nothing else in
// the folder is touched.
void removeStaleWriteAside(const QByteArray& name) {
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : name.left(slash + 1);
    const QByteArray prefix = name.mid(slash + 1) + ".new";
    std::vector<QByteArray> entries;
    if (!writeAsideNames().find(folder, prefix, &entries)) {
        const bool listed = listWriteAside(folder, [&](const char* n) {
            if (!std::strncmp(n, prefix.constData(), static_cast<size_t>(prefix.size())))
                entries.emplace_back(n);
        });
        if (!listed) return;
    }
    for (const QByteArray& entry : entries) {
        const pid_t pid = writeAsidePid(entry.constData() + prefix.size());
        if (pid != 0 && writerGone(pid)) removeIfFile(folder + entry);
    }
}

}  // namespace

void removeStaleWriteAsideFiles(const QString& folder) {
    QByteArray dir = QFile::encodeName(folder);
    if (dir.isEmpty()) dir = ".";
    if (!dir.endsWith('/')) dir += '/';
    std::vector<QByteArray> stale;
    (void)listWriteAside(dir, [&](const char* entry) {
        const char* tail = writeAsideTail(entry);
        if (tail == entry) return;  // no file name before the tail: none of ours
        // Only a writer known to have ended: any running process, this one too, may be about
        // to rename its file into place.
        const pid_t pid = writeAsidePid(tail + 4);
        if (::kill(pid, 0) != 0 && errno == ESRCH) stale.emplace_back(entry);
    });
    for (const QByteArray& entry : stale) removeIfFile(dir + entry);
}

namespace textfaults {

void diskFullAfter(int writes, qsizetype landed) {
    diskFull() = Services::Private::DiskFull{true, writes, landed};
}

void clearDiskFull() { diskFull() = Services::Private::DiskFull{}; }

}  // namespace textfaults

// A full disk may take part of the bytes: the length the file had before goes back, so the
// file is the old one or the new one and never ends in part of a line.
Status appendLines(const QString& path, const QStringList& lines) {
    const QByteArray name = QFile::encodeName(path);
    bool made = false;
    const int fd = openForAppend(name, &made);
    if (fd < 0) return failedAt(path, errno);
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        const int error = errno;
        ::close(fd);
        return failedAt(path, error);
    }
    const QByteArray bytes = joinLines(lines);
    bool ok = writeAllBytes(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    int error = ok ? 0 : errno;
    if (!ok && S_ISREG(before.st_mode)) (void)!::ftruncate(fd, before.st_size);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
        if (S_ISREG(before.st_mode)) (void)!::truncate(name.constData(), before.st_size);
    }
    if (ok) return {};
    if (made) ::unlink(name.constData());
    return failedAt(path, error);
}

// The new text goes to a file beside the old one, which a rename puts in its place only once
// the text is complete: a crash or a full disk leaves the old file or the new one, never half
// of either. There is no fsync: the file systems we run on order the data of a file replaced
// by rename before the rename itself, and a sync per file made a long export wait on the disk
// thousands of times.
Status replaceFile(const QString& path, const QByteArray& bytes) {
    const QByteArrayView piece(bytes);
    return replaceFile(path, {&piece, 1});
}

Status replaceFile(const QString& path, std::span<const QByteArrayView> pieces) {
    QByteArray name = QFile::encodeName(path);
    struct stat old {};
    // What the name holds, as a stat would tell unless it is a link.
    bool existed = ::lstat(name.constData(), &old) == 0;
    if (existed && S_ISLNK(old.st_mode)) {
        // A link is followed, so that the file it names gets the text and the link stays.
        QFileInfo target(path);
        for (int depth = 0; depth < 128 && target.isSymLink(); ++depth)
            target.setFile(target.symLinkTarget());
        name = QFile::encodeName(target.isSymLink() ? path : target.filePath());
        existed = ::stat(name.constData(), &old) == 0;
    }
    // A file the user made read-only stays as it is.
    if (existed && ::access(name.constData(), W_OK) != 0) return failedAt(path, errno);

    removeStaleWriteAside(name);

    // The new file's name ends after the extension, so no program takes it for an export file;
    // a name left by a process that crashed is passed over.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = name + ".new" + QByteArray::number(::getpid()) + '-' + QByteArray::number(attempt);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return failedAt(path, errno);

    bool ok = writeAllPieces(fd, pieces);
    // The old file's permissions stay with the name.
    if (ok && existed) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.constData(), name.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        return failedAt(path, error);
    }
    return {};
}

Status replaceFileLines(const QString& path, const QStringList& lines) {
    return replaceFile(path, joinLines(lines));
}

Status readTextFile(const QString& path, QString* text) {
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) return fileError(f, path);
    *text = fromCp1252(f.readAll());
    return {};
}

QStringList splitLines(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

int OpenFiles::open(const QString& path, Mode mode, Status* status) {
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: every write goes to the file at once, as a flush after it would.
    QIODevice::OpenMode m = QIODevice::WriteOnly | QIODevice::Unbuffered;
    m |= (mode == Mode::Append) ? QIODevice::Append : QIODevice::Truncate;
    errno = 0;
    if (!file->open(m)) {
        if (status) *status = fileError(*file, path);
        return 0;
    }
    auto& t = table();
    int number = 1;
    while (t.count(number)) ++number;
    t[number] = std::move(file);
    if (status) *status = Status();
    return number;
}

Status OpenFiles::writeBytes(int number, const QByteArray& bytes) {
    auto it = table().find(number);
    if (it == table().end())
        return Status::error(err::kBadFileName, QStringLiteral("Bad file name or number"));
    QFile& f = *it->second;
    errno = 0;
    if (f.write(bytes) != bytes.size()) return fileError(f, f.fileName());
    return {};
}

Status OpenFiles::writeLine(int number, const QString& line) {
    return writeBytes(number, toCp1252(line) + "\r\n");
}

Status OpenFiles::close(int number) {
    auto it = table().find(number);
    if (it == table().end()) return {};
    it->second->close();
    table().erase(it);
    return {};
}

void OpenFiles::closeAll() {
    for (auto& [n, f] : table()) f->close();
    table().clear();
}

bool OpenFiles::isOpen(int number) { return table().count(number) > 0; }

QString OpenFiles::pathOf(int number) {
    auto it = table().find(number);
    return it == table().end() ? QString() : it->second->fileName();
}

}  // namespace platform
