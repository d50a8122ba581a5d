#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

// Small market packages made in the test with libarchive's writer: zip, 7z and a self-extracting
// zip (a program stub before the archive).
namespace packagetest {

enum class Form { Zip, SevenZip, SelfExtractingZip, SelfExtracting7z };

struct Entry {
    QByteArray name;
    QByteArray content;
    unsigned type = AE_IFREG;  // AE_IFDIR, AE_IFLNK
    QByteArray linkTarget = {};
};

inline Entry file(const char* name, QByteArray content) { return {name, std::move(content)}; }

inline la_ssize_t collect(archive*, void* out, const void* bytes, size_t n) {
    static_cast<QByteArray*>(out)->append(static_cast<const char*>(bytes),
                                          static_cast<qsizetype>(n));
    return static_cast<la_ssize_t>(n);
}

// The archive's bytes; empty when libarchive refused an entry.
inline QByteArray archiveBytes(const std::vector<Entry>& entries, Form form = Form::Zip) {
    QByteArray out;
    archive* a = archive_write_new();
    if (form == Form::SevenZip || form == Form::SelfExtracting7z)
        archive_write_set_format_7zip(a);
    else
        archive_write_set_format_zip(a);
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open(a, &out, nullptr, &collect, nullptr);
    bool ok = true;
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.constData());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, e.type == AE_IFDIR ? 0755 : 0644);
        if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.linkTarget.constData());
        archive_entry_set_size(entry, e.type == AE_IFREG ? e.content.size() : 0);
        archive_entry_set_mtime(entry, 1700000000, 0);
        ok = ok && archive_write_header(a, entry) == ARCHIVE_OK;
        if (ok && e.type == AE_IFREG && !e.content.isEmpty())
            ok = archive_write_data(a, e.content.constData(),
                                    static_cast<size_t>(e.content.size())) == e.content.size();
        archive_entry_free(entry);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    if (!ok) return {};
    if (form == Form::SelfExtractingZip || form == Form::SelfExtracting7z) {
        // What a self-extractor's program looks like to a reader: an "MZ" header and code; a 7z
        // extractor's program is some 160 KB at least, and the reader looks only past that.
        QByteArray stub("MZ\x90\x00\x03\x00\x00\x00", 8);
        stub += QByteArray(form == Form::SelfExtractingZip ? 4096 : 0x27000 - 8, '\xCC');
        out.prepend(stub);
    }
    return out;
}

// Gives the zip's central-directory entry of `name` another Unix file type (as a FIFO or a
// device, which libarchive's zip writer does not write).
inline void setZipEntryType(QByteArray& zip, const QByteArray& name, unsigned type) {
    qsizetype at = 0;
    while ((at = zip.indexOf(QByteArray("PK\x01\x02", 4), at)) >= 0) {
        const auto u16 = [&](qsizetype i) {
            return unsigned(static_cast<unsigned char>(zip[i])) |
                   (unsigned(static_cast<unsigned char>(zip[i + 1])) << 8);
        };
        const qsizetype nameLength = u16(at + 28);
        if (zip.mid(at + 46, nameLength) == name) {
            zip[at + 5] = 3;  // made on Unix: the attributes carry the mode
            const unsigned mode = type | 0644;
            zip[at + 40] = static_cast<char>(mode & 0xFF);
            zip[at + 41] = static_cast<char>((mode >> 8) & 0xFF);
            return;
        }
        at += 4;
    }
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace packagetest
