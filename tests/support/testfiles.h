#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "platform/textfile.h"

// Files for the tests of every folder.

// The MetaStock folders of other programs that the tests read, kept beside the tests.
inline QString metastockFixture(const QString& name) {
    // The folder comes from the build, not from __FILE__: a compiler cache may make that relative.
    return QDir::cleanPath(QStringLiteral(VELKARON_TEST_FIXTURES) + QStringLiteral("/metastock/") +
                           name);
}

// Copies a fixture folder with its subfolders into target, writable, so a test may change it.
[[nodiscard]] inline bool copyFolder(const QString& from, const QString& target) {
    if (!QDir().mkpath(target)) return false;
    const QDir src(from);
    for (const QFileInfo& fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString to = target + '/' + fi.fileName();
        if (fi.isDir()) {
            if (!copyFolder(fi.filePath(), to)) return false;
            continue;
        }
        // Plain copies: QFile::copy forces every file to disk, which makes a big folder slow.
        QFile in(fi.filePath()), out(to);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
        if (out.write(in.readAll()) != in.size()) return false;
    }
    return true;
}

// The id of a process that has ended: a write-aside file named after it is stale.
inline pid_t goneProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces a file's content; a test that cannot write it fails.
inline bool putFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// Bytes from hex text; blanks are ignored, so expected bytes can be laid out by field.
inline QByteArray hexBytes(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// A full disk for the text writer while it lives: after `writes` writes the next one lands its
// first `landed` bytes and fails.
class DiskFullAfter {
  public:
    explicit DiskFullAfter(int writes, qsizetype landed = 0) {
        platform::textfaults::diskFullAfter(writes, landed);
    }
    ~DiskFullAfter() { platform::textfaults::clearDiskFull(); }
    DiskFullAfter(const DiskFullAfter&) = delete;
    DiskFullAfter& operator=(const DiskFullAfter&) = delete;
};
