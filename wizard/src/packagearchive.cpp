/*
 * Extracts a zip or 7-Zip package into a folder, writing only top-level ".asc" quote files.
 * Extraction::run reads the headers one at a time and refuses the whole package on an unsafe name,
 * a link or special entry, too many entries, or a file or total size over the limits; other
 * entries are passed over unread, but their declared size still counts toward the total. Every
 * file written is kept in written_, and any failure, refusal or cancel removes them all, so only a
 * complete extraction leaves files behind. betweenEntries is asked before each header and cancels
 * when it returns false.
 */
#include "wizard/packagearchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <memory>

#include "platform/folders.h"
#include "platform/textfile.h"

namespace wizard {

namespace {

struct ArchiveCloser {
    // Used as the unique_ptr deleter, so the reader is freed on every return from run.
    void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ArchiveCloser>;

QString archiveError(archive* a) {
    const char* text = archive_error_string(a);
    // The library's message is read in the local 8-bit encoding; a missing message becomes
    // "unknown error".
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

QString entryName(archive_entry* e) {
    // The UTF-8 name is preferred, then the local encoding; an entry with neither gets an empty
    // name, which unsafeName refuses.
    if (const char* utf8 = archive_entry_pathname_utf8(e)) return QString::fromUtf8(utf8);
    if (const char* local = archive_entry_pathname(e)) return QString::fromLocal8Bit(local);
    return QString();
}

// Why the entry's name refuses the package; empty when it is harmless. Both separators count:
// the packages are made on Windows.
QString unsafeName(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("an entry without a name");
    // Absolute means a leading "/" or "\", or a drive prefix such as "C:".
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter()))
        return QStringLiteral("the absolute name ") + name;
    // Backslashes are turned into slashes on a copy before splitting, so "a\..\b" is caught as
    // well as "a/../b".
    const QStringList steps = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split('/');
    if (steps.contains(QStringLiteral(".."))) return QStringLiteral("the name ") + name;
    return QString();
}

// Why the entry's kind refuses the package; empty for a regular file or a folder.
QString unsafeKind(archive_entry* e, const QString& name) {
    // Any hard or symbolic link is refused, whatever its file type says.
    if (archive_entry_hardlink(e) != nullptr || archive_entry_symlink(e) != nullptr ||
        archive_entry_filetype(e) == AE_IFLNK)
        return QStringLiteral("the link ") + name;
    const auto type = archive_entry_filetype(e);
    // Anything other than a regular file or a folder, such as a device or pipe, is refused.
    if (type != AE_IFREG && type != AE_IFDIR) return QStringLiteral("the special entry ") + name;
    return QString();
}

// A quote file the import takes: a plain top-level name "<base>.asc".
bool isQuoteFile(const QString& name) {
    // A name with any separator lies in a subfolder and is passed over.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
    // At least one character must come before ".asc", and the test ignores case, so "x.ASC" is
    // taken but ".asc" alone is not.
    if (name.size() <= 4 || !name.endsWith(QLatin1String(".asc"), Qt::CaseInsensitive))
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return name != QLatin1String(".") && name != QLatin1String("..");
}

class Extraction {
  public:
    // The folder gets a trailing separator so that target paths are simply the folder followed by
    // the entry name.
    Extraction(const QString& folder, const PackageLimits& limits)
        : folder_(platform::withTrailingSeparator(folder)), limits_(limits) {}

    ExtractResult run(const QString& path, const std::function<bool()>& betweenEntries) {
        Reader reader(archive_read_new());
        archive* a = reader.get();
        if (a == nullptr) return fail(ExtractOutcome::Failed, QStringLiteral("out of memory"));
        archive_read_support_format_zip(a);
        archive_read_support_format_7zip(a);
        const QByteArray local = QFile::encodeName(path);
        // The archive is read in blocks of 64 KiB.
        if (archive_read_open_filename(a, local.constData(), 64 * 1024) != ARCHIVE_OK)
            return fail(ExtractOutcome::Damaged, path + QStringLiteral(": ") + archiveError(a));
        int entries = 0;
        for (;;) {
            if (betweenEntries && !betweenEntries())
                return fail(ExtractOutcome::Cancelled, QStringLiteral("cancelled"));
            archive_entry* e = nullptr;
            const int r = archive_read_next_header(a, &e);
            if (r == ARCHIVE_EOF) break;
            // Warnings go on; only codes worse than ARCHIVE_WARN count as damage.
            if (r < ARCHIVE_WARN)
                return fail(ExtractOutcome::Damaged, path + QStringLiteral(": ") + archiveError(a));
            // Entries are counted whether or not they are written, so maxEntries + 1 entries of
            // any kind refuse the package.
            if (++entries > limits_.maxEntries)
                return refuse(QStringLiteral("more than %1 entries").arg(limits_.maxEntries));
            const QString name = entryName(e);
            QString why = unsafeName(name);
            if (why.isEmpty()) why = unsafeKind(e, name);
            if (!why.isEmpty()) return refuse(why);
            // A size that is not declared counts as 0 here; readEntry checks the real size as the
            // bytes arrive.
            const qint64 declared = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
            if (declared > limits_.maxFileBytes) return refuse(tooLarge(name));
            // Folders and files that are not quote files still add their declared size to the
            // total.
            if (archive_entry_filetype(e) != AE_IFREG || !isQuoteFile(name)) {
                if (!addToTotal(declared)) return refuse(totalTooLarge());
                continue;  // passed over unread
            }
            QByteArray bytes;
            ExtractResult bad;
            // On failure, bad already holds the result, and fail has already removed the files
            // written so far.
            if (!readEntry(a, name, &bytes, &bad)) return bad;
            const QString target = folder_ + name;
            const platform::Status st = platform::replaceFile(target, bytes);
            if (!st.ok()) {
                // The target is recorded first so that fail removes a partly written file too.
                written_ << target;  // a part of it may be there
                return fail(st.isDiskFull() ? ExtractOutcome::DiskFull : ExtractOutcome::Failed,
                            (st.isDiskFull() ? QStringLiteral("The disk is full: ") : QString()) +
                                target + QStringLiteral(" could not be written (") + st.toString() +
                                QLatin1Char(')'));
            }
            // A name repeated in the archive overwrites the same target and is listed once, so the
            // count below is of distinct files.
            if (!written_.contains(target)) written_ << target;
        }
        ExtractResult done;
        done.files = static_cast<int>(written_.size());
        return done;
    }

  private:
    bool readEntry(archive* a, const QString& name, QByteArray* out, ExtractResult* bad) {
        // The read buffer, 64 KiB, lives on the stack.
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
            // A read of zero bytes marks the end of this entry's data.
            if (n == 0) return true;
            if (n < 0) {
                *bad = fail(ExtractOutcome::Damaged, name + QStringLiteral(": ") + archiveError(a));
                return false;
            }
            // Counted as it comes: a declared size may lie.
            if (out->size() + n > limits_.maxFileBytes) {
                *bad = refuse(tooLarge(name));
                return false;
            }
            if (!addToTotal(n)) {
                *bad = refuse(totalTooLarge());
                return false;
            }
            out->append(buffer, static_cast<qsizetype>(n));
        }
    }

    bool addToTotal(qint64 bytes) {
        // The bytes are added before the test, so the call that passes the limit still raises the
        // running total.
        total_ += bytes;
        return total_ <= limits_.maxTotalBytes;
    }
    QString tooLarge(const QString& name) const {
        return name + QStringLiteral(" is larger than %1 bytes").arg(limits_.maxFileBytes);
    }
    QString totalTooLarge() const {
        return QStringLiteral("the entries hold more than %1 bytes").arg(limits_.maxTotalBytes);
    }
    ExtractResult refuse(const QString& why) {
        return fail(ExtractOutcome::Refused, QStringLiteral("refused: ") + why);
    }
    // Nothing of a package that is not extracted whole stays for the import.
    ExtractResult fail(ExtractOutcome outcome, const QString& why) {
        // Removes every file this extraction wrote, including a partial one, and clears the list
        // so a later fail removes nothing twice.
        for (const QString& f : written_) QFile::remove(f);
        written_.clear();
        ExtractResult r;
        r.outcome = outcome;
        r.why = why;
        return r;
    }

    QString folder_;
    PackageLimits limits_;
    QStringList written_;
    qint64 total_ = 0;
};

}  // namespace

ExtractResult extractPackage(const QString& archive, const QString& folder,
                             const PackageLimits& limits,
                             const std::function<bool()>& betweenEntries) {
    // A fresh Extraction per call, so the written list and the byte total always start empty.
    return Extraction(folder, limits).run(archive, betweenEntries);
}

}  // namespace wizard
