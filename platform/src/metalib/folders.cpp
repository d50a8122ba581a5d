// The process's view of MetaStock folders: the index last seen of each, and the folders its
// writers hold.

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <map>

#include "metalib/index.h"
#include "platform/metalib.h"
#include "services_private.h"

namespace platform::metalib::detail {

namespace {

using CacheEntry = FolderViews::CacheEntry;

FolderViews& views() { return services().internal().metastockFolders; }
std::map<QString, CacheEntry>& cache() { return views().cache; }
quint64 nextUse() { return ++views().uses; }
long ownPid() { return views().pid; }

// Keeps the folders used last; the folders a writer holds always stay.
void trimCache() {
    constexpr size_t kKeep = 32;
    auto& c = cache();
    while (c.size() > kKeep) {
        auto oldest = c.end();
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it->second.holders == 0 &&
                (oldest == c.end() || it->second.used < oldest->second.used))
                oldest = it;
        if (oldest == c.end()) return;
        c.erase(oldest);
    }
}

// True when the index files are those the snapshot was made of. A directory whose stamp is
// unchanged holds the same files, so only they need a look.
bool unchanged(const Snapshot& s, const QString& dir, const Stamp& dirStamp) {
    if (s.broken || s.dir.isEmpty()) return false;
    const bool sameEntries = dirStamp == s.dirStamp;
    for (int f = 0; f < 3; ++f) {
        if (sameEntries) {
            if (!s.names[f].isEmpty() && !(stampOf(dir + '/' + s.names[f]) == s.stamps[f]))
                return false;
            continue;
        }
        Stamp stamp;
        const QString name = existingName(dir, QString::fromLatin1(indexFileName(f)), &stamp);
        if (name != s.names[f] || !(stamp == s.stamps[f])) return false;
    }
    return true;
}

// While a writer of this process holds the folder's lock, no other writer changes the index:
// the copy the writers keep is what the disk holds, and looking at the files again is not needed.
bool heldHere(const CacheEntry& e) {
    return e.holders > 0 && e.holderPid == ownPid() && e.verified && !e.snap.broken &&
           !e.snap.dir.isEmpty();
}

// The data file names found while the folder is held stay valid until the hold ends: only the
// holder adds or replaces files, under the names it found.
void keepDataNames(Snapshot& s) { s.heldNames = std::make_shared<Snapshot::DataNames>(); }

std::map<QString, std::weak_ptr<HeldFolder>>& holds() { return views().holds; }

}  // namespace

FolderViews::FolderViews() : pid(static_cast<long>(::getpid())) {
    // Registered once: the process has one FolderViews.
    ::pthread_atfork(nullptr, nullptr, [] { views().pid = static_cast<long>(::getpid()); });
}

Status currentSnapshot(const FolderId& id, Snapshot* out) {
    auto& c = cache();
    auto it = c.find(id.key);
    if (it == c.end() || (!heldHere(it->second) && !unchanged(it->second.snap, id.dir, id.stamp))) {
        Snapshot fresh;
        if (Status st = loadSnapshot(id.dir, &fresh); !st) return st;
        it = c.try_emplace(id.key).first;
        it->second.snap = std::move(fresh);
    }
    it->second.snap.dir = id.dir;
    it->second.used = nextUse();
    *out = it->second.snap;
    out->dir = id.dir;
    trimCache();
    return {};
}

bool heldIndexFiles(const FolderId& id, bool* answer) {
    const auto it = cache().find(id.key);
    if (it == cache().end() || !heldHere(it->second)) return false;
    const Snapshot& s = it->second.snap;
    *answer = false;
    for (int f = 0; f < 3; ++f)
        if (!s.names[f].isEmpty() && s.bytes[f].size() >= Snapshot::recordSize(f)) *answer = true;
    return true;
}

HeldFolder::~HeldFolder() {
    if (pid_ == ownPid()) {
        // Every change of the hold is whole: the next writer has nothing to repair. A failed
        // removal only costs that writer a look at the folder.
        if (markerMade_ && !markerStays_ && removeFile(dir_ + '/' + kWritingMarker).ok())
            stampsStale_ = dirStale_ = true;
        restamp();
        if (auto it = cache().find(key_); it != cache().end() && --it->second.holders <= 0) {
            it->second.snap.heldNames.reset();
            it->second.verified = false;
        }
    }
    if (fd_ >= 0) ::close(fd_);  // which ends the lock
}

Snapshot& HeldFolder::index() { return entry_->snap; }

Status HeldFolder::refresh(const FolderId& id) {
    ++openings_;
    ++indexVersion_;
    dir_ = id.dir;
    CacheEntry& e = *entry_;
    e.used = nextUse();
    // Once checked after the lock was taken, the index cannot have changed under the lock.
    if ((checked_ && heldHere(e)) || unchanged(e.snap, dir_, id.stamp)) {
        e.snap.dir = dir_;  // every path built from the index must name the folder as it is now
        if (!e.snap.heldNames) keepDataNames(e.snap);
        checked_ = e.verified = true;
    } else {
        indexFds_ = {};
        data_.reset();
        stampsStale_ = dirStale_ = false;
        if (Status st = loadSnapshot(dir_, &e.snap); !st) {
            checked_ = e.verified = false;
            return st;
        }
        keepDataNames(e.snap);
        checked_ = e.verified = true;
    }
    // Only a writer that stopped in the middle of a change leaves the marker behind: looked
    // for once, when the lock is new.
    if (!markerLooked_) {
        markerLooked_ = true;
        if (stampOf(dir_ + '/' + kWritingMarker).exists)
            markerMade_ = repairDue_ = markerStays_ = true;
    }
    if (repairDue_) repair();
    return {};
}

void HeldFolder::repair() {
    std::vector<QString> lines;
    const Status st = repairFolder(dir_, &lines);
    // A repair that could not finish leaves the marker for the next writer; the folder is
    // still what it was before each of its steps.
    repairDue_ = false;
    markerStays_ = !st.ok();
    if (!st.ok())
        lines.push_back(QStringLiteral("MetaStock folder ") + dir_ +
                        QStringLiteral(" could not be repaired: ") + st.description());
    if (!lines.empty()) reload();
    repairs_.insert(repairs_.end(), lines.begin(), lines.end());
}

Status HeldFolder::beginChange() {
    if (markerMade_) return {};
    if (Status st = touchFile(dir_ + '/' + kWritingMarker); !st) return st;
    markerMade_ = true;
    noteWritten(true);
    return {};
}

void HeldFolder::reload() {
    ++indexVersion_;
    indexFds_ = {};
    data_.reset();
    stampsStale_ = dirStale_ = false;  // the fresh index carries the stamps of now
    Snapshot fresh;
    if (loadSnapshot(dir_, &fresh).ok()) {
        keepDataNames(fresh);
        index() = std::move(fresh);
    } else {
        index().broken = true;  // nothing more is written on a picture that may be wrong
    }
}

void HeldFolder::noteWritten(bool dirChanged) {
    ++indexVersion_;
    stampsStale_ = true;
    dirStale_ = dirStale_ || dirChanged;
}

// Nobody compares the stamps while the folder is held: they are taken once, when it is let go.
void HeldFolder::restamp() {
    if (!stampsStale_) return;
    const bool dirChanged = dirStale_;
    stampsStale_ = dirStale_ = false;
    auto it = cache().find(key_);
    if (it == cache().end()) return;
    Snapshot& s = it->second.snap;
    if (dirChanged) s.dirStamp = stampOf(fd_);
    for (size_t f = 0; f < 3; ++f) {
        if (s.names[f].isEmpty())
            s.stamps[f] = Stamp();
        else if (indexFds_[f].valid())
            s.stamps[f] = stampOf(indexFds_[f].get());
        else if (dirChanged)
            s.stamps[f] = stampOf(dir_ + '/' + s.names[f]);
    }
}

Status HeldFolder::indexFd(int file, const Fd** fd) {
    Fd& f = indexFds_[static_cast<size_t>(file)];
    if (!f.valid()) {
        const QString path = dir_ + '/' + index().names[static_cast<size_t>(file)];
        if (Status st = openFile(path, O_WRONLY, &f); !st) return st;
    }
    *fd = &f;
    return {};
}

Status HeldFolder::dataFile(const QString& path, const Layout& layout, bool create,
                            DataFile** out) {
    *out = nullptr;
    const auto same = [](const Layout& a, const Layout& b) {
        return a.valid == b.valid && a.fields == b.fields && a.time == b.time && a.open == b.open &&
               a.high == b.high && a.low == b.low && a.close == b.close && a.volume == b.volume &&
               a.openInterest == b.openInterest;
    };
    if (data_ && data_->path() == path && same(data_->layout(), layout)) {
        if (dataChecked_ != openings_) {
            if (Status st = data_->refresh(); !st) {
                data_.reset();
                return st;
            }
            dataChecked_ = openings_;
        }
        *out = data_.get();
        return {};
    }
    data_.reset();
    auto file = std::make_unique<DataFile>();
    Status st = create ? file->open(path, layout, true) : file->openExisting(path, layout);
    if (!st || !file->isOpen()) return st;
    data_ = std::move(file);
    dataChecked_ = openings_;
    *out = data_.get();
    return {};
}

std::shared_ptr<HeldFolder> HeldFolder::hold(const FolderId& id, Status* status) {
    auto& h = holds();
    if (auto it = h.find(id.key); it != h.end()) {
        // A forked child inherits this map but not the lock.
        if (auto held = it->second.lock(); held && held->pid_ == ownPid()) {
            *status = held->refresh(id);
            return status->ok() ? held : nullptr;
        }
        h.erase(it);
    }
    const int fd =
        ::open(QFile::encodeName(id.dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *status = errnoStatus(errno, id.dir);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        *status = e == EWOULDBLOCK
                      ? Status::error(kFolderInUse,
                                      QStringLiteral("The MetaStock data is in use by another "
                                                     "program: ") +
                                          id.dir)
                      : errnoStatus(e, id.dir);
        return nullptr;
    }
    std::shared_ptr<HeldFolder> held(new HeldFolder());
    held->dir_ = id.dir;
    held->key_ = id.key;
    held->fd_ = fd;
    held->pid_ = ownPid();
    CacheEntry& entry = cache()[id.key];
    ++entry.holders;
    entry.holderPid = held->pid_;
    held->entry_ = &entry;

    if (*status = held->refresh(id); !status->ok()) return nullptr;
    h[id.key] = held;
    return held;
}

}  // namespace platform::metalib::detail
