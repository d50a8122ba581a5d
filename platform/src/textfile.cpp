#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <array>
#include <cerrno>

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

struct OpenFile {
    std::unique_ptr<QFile> file;
};

std::map<int, OpenFile>& table() {
    static std::map<int, OpenFile> t;
    return t;
}

}  // namespace

QByteArray toCp1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) out.append(encodeChar(c.unicode()));
    return out;
}

QString fromCp1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
            out.append(QChar(kHigh[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}

Status fileError(const QFile& file, const QString& path) {
    const QString why = file.errorString();
    switch (errno) {
        case ENOSPC:
            return Status::error(err::kDiskFull, QStringLiteral("Disk full"));
        case EACCES:
        case EPERM:
        case EROFS:
            return Status::error(err::kPermissionDenied, QStringLiteral("Permission denied: ") + path);
        case ENOENT:
            if (!QFileInfo(path).absoluteDir().exists())
                return Status::error(err::kPathNotFound, QStringLiteral("Path not found: ") + path);
            return Status::error(err::kFileNotFound, QStringLiteral("File not found: ") + path);
        case ENAMETOOLONG:
            return Status::error(err::kBadFileName, QStringLiteral("Bad file name: ") + path);
        default:
            return Status::error(err::kPathFileAccess,
                                 QStringLiteral("Path/File access error: ") + path + " (" + why + ")");
    }
}

static QByteArray joinLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += toCp1252(l);
        bytes += "\r\n";
    }
    return bytes;
}

Status appendLines(const QString& path, const QStringList& lines) {
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return fileError(f, path);
    QByteArray bytes = joinLines(lines);
    if (f.write(bytes) != bytes.size() || !f.flush()) return fileError(f, path);
    return {};
}

Status replaceFile(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    errno = 0;
    if (!f.open(QIODevice::WriteOnly)) {
        QFile probe(path);
        return fileError(probe, path);
    }
    if (f.write(bytes) != bytes.size()) {
        int e = errno;
        f.cancelWriting();
        errno = e;
        QFile probe(path);
        return fileError(probe, path);
    }
    if (!f.commit()) {
        QFile probe(path);
        return fileError(probe, path);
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
    QIODevice::OpenMode m = QIODevice::WriteOnly;
    m |= (mode == Mode::Append) ? QIODevice::Append : QIODevice::Truncate;
    errno = 0;
    if (!file->open(m)) {
        if (status) *status = fileError(*file, path);
        return 0;
    }
    auto& t = table();
    int number = 1;
    while (t.count(number)) ++number;
    t[number] = OpenFile{std::move(file)};
    if (status) *status = Status();
    return number;
}

Status OpenFiles::writeBytes(int number, const QByteArray& bytes) {
    auto it = table().find(number);
    if (it == table().end())
        return Status::error(52, QStringLiteral("Bad file name or number"));
    QFile& f = *it->second.file;
    errno = 0;
    if (f.write(bytes) != bytes.size() || !f.flush()) return fileError(f, f.fileName());
    return {};
}

Status OpenFiles::writeLine(int number, const QString& line) {
    return writeBytes(number, toCp1252(line) + "\r\n");
}

Status OpenFiles::close(int number) {
    auto it = table().find(number);
    if (it == table().end()) return {};
    it->second.file->close();
    table().erase(it);
    return {};
}

void OpenFiles::closeAll() {
    for (auto& [n, f] : table()) f.file->close();
    table().clear();
}

bool OpenFiles::isOpen(int number) { return table().count(number) > 0; }

QString OpenFiles::pathOf(int number) {
    auto it = table().find(number);
    return it == table().end() ? QString() : it->second.file->fileName();
}

}  // namespace platform
