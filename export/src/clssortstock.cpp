#include "export/clssortstock.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "bytetext.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/shellroutines.h"
#include "platform/clock.h"
#include "platform/textfile.h"

namespace xport {

namespace {

// A line (without its CR LF) and its date. The bytes are written back as they were read, so
// the merge never changes a character of an old line.
struct Entry {
    int date;
    const char* text;
    qsizetype size;
};

// Cuts Windows-1252 text into lines at LF (a CR before it belongs to the break).
template <typename Visit>
void forEachLine(const QByteArray& bytes, Visit&& visit) {
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    while (start < n) {
        const char* lf = static_cast<const char*>(std::memchr(p + start, '\n', n - start));
        qsizetype end = lf ? lf - p : n;
        qsizetype size = end - start;
        if (size > 0 && p[start + size - 1] == '\r') --size;
        if (!visit(p + start, size)) return;
        start = end + 1;
    }
}

bool isBlank(const char* p, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\t' && p[i] != '\r') return false;
    return true;
}

// Empty lines, lines beginning with "0," or "<" (the marks of other programs' headers and
// bad days) are dropped from the merged file.
bool droppedOldLine(const char* p, qsizetype n) {
    return isBlank(p, n) || (n >= 2 && p[0] == '0' && p[1] == ',') || (n >= 1 && p[0] == '<');
}

// One line per date, of the lines of a date the last one: already so when the dates ascend.
// False when the entries had to be changed.
bool oneLinePerDate(std::vector<Entry>& entries) {
    const bool ascending =
        std::adjacent_find(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.date >= b.date;
        }) == entries.end();
    if (ascending) return true;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.date < b.date; });
    std::vector<Entry> kept;
    kept.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        if (i + 1 == entries.size() || entries[i + 1].date != entries[i].date)
            kept.push_back(entries[i]);
    entries.swap(kept);
    return false;
}

// Where the new lines that follow the old file's last day begin, when every earlier new line
// repeats the old line of its day byte for byte: then the file needs only those appended.
// fresh.size() + 1 when the file must be written anew.
size_t repeatsUpTo(const std::vector<Entry>& old, const std::vector<Entry>& fresh) {
    const int last = old.back().date;
    size_t j = 0;
    for (; j < fresh.size() && fresh[j].date <= last; ++j) {
        auto it = std::lower_bound(old.begin(), old.end(), fresh[j].date,
                                   [](const Entry& e, int date) { return e.date < date; });
        if (it == old.end() || it->date != fresh[j].date || it->size != fresh[j].size ||
            std::memcmp(it->text, fresh[j].text, static_cast<size_t>(it->size)) != 0)
            return fresh.size() + 1;
    }
    return j;
}

MergeOutcome appendTail(const QString& path, const std::vector<Entry>& fresh, size_t from) {
    if (from == fresh.size()) return MergeOutcome::Written;
    QStringList lines;
    for (size_t j = from; j < fresh.size(); ++j) {
        lines << platform::fromCp1252(QByteArray(fresh[j].text, fresh[j].size));
        data::writeLog(data::logExcerpt(lines.back()));
    }
    if (platform::Status st = platform::appendLines(path, lines); !st.ok()) {
        reportUnwritableFile(path, data::errorDialogText(st));
        return MergeOutcome::WriteFailed;
    }
    return MergeOutcome::Written;
}

platform::Status readBytes(const QString& path, QByteArray* bytes) {
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) return platform::fileError(f, path);
    *bytes = f.readAll();
    return {};
}

// The new lines with their dates into `fresh`; a line without a date of its own ends them.
void readFresh(const QByteArray& lines, const std::vector<int>& dates, std::vector<Entry>& fresh) {
    fresh.clear();
    fresh.reserve(dates.size());
    size_t index = 0;
    forEachLine(lines, [&](const char* p, qsizetype n) {
        if (index >= dates.size()) return false;
        if (n > 0) fresh.push_back({dates[index], p, n});
        ++index;
        return true;
    });
}

// Whether the text is `count` lines, none of them empty, each ended by CR LF.
bool wholeLines(const QByteArray& lines, size_t count) {
    const char* p = lines.constData();
    const qsizetype n = lines.size();
    size_t found = 0;
    for (qsizetype start = 0; start < n; ++found) {
        const char* lf = static_cast<const char*>(std::memchr(p + start, '\n', n - start));
        if (!lf || lf - p - start < 2 || lf[-1] != '\r') return false;
        start = lf - p + 1;
    }
    return found == count;
}

bool strictlyAscending(const std::vector<int>& dates) {
    return std::adjacent_find(dates.begin(), dates.end(), std::greater_equal<>()) == dates.end();
}

// The entries of the new lines, kept for the next merge; lent out while one runs.
thread_local std::vector<Entry> spareFresh;

// The stored file's lines, read once; the entries point into `bytes`.
struct OldFile {
    QByteArray bytes;
    std::vector<Entry> entries;
    bool clean = false;  // nothing dropped, and every line ended by CR LF
};

// Reads the stored file. False, with the failure reported and in *failure, when it cannot be
// read or holds a line that is no quote line of the format.
bool readOld(const QString& path, QuoteFormat fmt, OldFile* old, MergeOutcome* failure) {
    if (!readBytes(path, &old->bytes).ok()) {
        *failure = MergeOutcome::ReadFailed;
        reportCorruptFile(path);
        return false;
    }
    const int year = platform::today().year();
    int lineNumber = 0, badLine = 0, dropped = 0;
    bool bareLineFeeds = false;
    const char* end = old->bytes.constData() + old->bytes.size();
    old->entries.reserve(old->bytes.size() / 40);
    forEachLine(old->bytes, [&](const char* p, qsizetype n) {
        ++lineNumber;
        if (droppedOldLine(p, n)) {
            ++dropped;
            return true;
        }
        // The last line, ended by neither CR nor LF, cut off while it was written.
        if (p + n == end && detail::isCutLine(fmt, p, n, year)) {
            data::writeLog(QStringLiteral("cut last line dropped from ") + path +
                           QStringLiteral(": ") +
                           data::logExcerpt(platform::fromCp1252(QByteArray(p, n))));
            ++dropped;
            return true;
        }
        const int date = detail::lineDateOf(fmt, p, n, year);
        if (date == 0) {
            badLine = lineNumber;
            return false;
        }
        old->entries.push_back({date, p, n});
        if (p + n >= end || p[n] != '\r') bareLineFeeds = true;
        return true;
    });
    if (badLine != 0) {
        *failure = MergeOutcome::Unrecognised;
        reportUnrecognisedFile(path, badLine);
        return false;
    }
    old->clean = dropped == 0 && !bareLineFeeds && old->bytes.endsWith("\r\n");
    return true;
}

// Both ascend: one pass, a new line taking the place of an old one of its day. `oldWhole`,
// `freshWhole`: every line of that side is followed by its CR LF where it lies, so that lines
// lying one after the other go into the merged text as one block.
QByteArray mergeLines(const std::vector<Entry>& old, const std::vector<Entry>& fresh,
                      qsizetype sizeHint, bool oldWhole, bool freshWhole) {
    detail::ByteBuffer merged;
    merged.ensure(sizeHint + 2 * static_cast<qsizetype>(fresh.size()));
    const bool logging = data::settings().logToFile != 0;
    const char* block = nullptr;  // lines with their CR LF, not put yet
    qsizetype blockSize = 0;
    auto putBlock = [&] {
        merged.ensure(blockSize);
        if (blockSize > 0) merged.put(block, blockSize);
        blockSize = 0;
    };
    auto put = [&](const Entry& e, bool whole) {
        if (logging)
            data::writeLog(data::logExcerpt(platform::fromCp1252(QByteArray(e.text, e.size))));
        if (whole && !logging) {
            if (blockSize > 0 && block + blockSize == e.text) {
                blockSize += e.size + 2;
                return;
            }
            putBlock();
            block = e.text;
            blockSize = e.size + 2;
            return;
        }
        putBlock();
        // Old lines that ended in a bare LF gain a CR: the room is made line by line.
        merged.ensure(e.size + 2);
        merged.put(e.text, e.size);
        merged.putCrLf();
    };
    size_t i = 0, j = 0;
    while (i < old.size() || j < fresh.size()) {
        if (j == fresh.size() || (i < old.size() && old[i].date < fresh[j].date)) {
            put(old[i++], oldWhole);
        } else {
            if (i < old.size() && old[i].date == fresh[j].date) ++i;
            put(fresh[j++], freshWhole);
        }
    }
    putBlock();
    return merged.take();
}

MergeOutcome writeMerged(const QString& path, const QByteArray& merged) {
    if (platform::Status st = platform::replaceFile(path, merged); !st.ok()) {
        reportUnwritableFile(path, data::errorDialogText(st));
        return MergeOutcome::WriteFailed;
    }
    return MergeOutcome::Written;
}

}  // namespace

QuoteFormat clsSortstock::format() const { return formatFromFlags(ascii_, /*kbf=*/false, get_); }

void clsSortstock::geefTicker(const QString& path) {
    OldFile old;
    if (data::fileExistsSafe(path) && !readOld(path, format(), &old, &outcome_)) return;
    const bool oldIsClean = oneLinePerDate(old.entries) && old.clean && !old.entries.empty();

    // Nothing stored to keep, and the new lines ascend one per date: the merged file is the
    // new lines as they came.
    if (old.entries.empty() && data::settings().logToFile == 0 && strictlyAscending(dates_) &&
        wholeLines(lines_, dates_.size())) {
        outcome_ = writeMerged(path, lines_);
        return;
    }
    std::vector<Entry> fresh = std::move(spareFresh);
    struct GiveBack {
        std::vector<Entry>& fresh;
        ~GiveBack() {
            if (spareFresh.capacity() < fresh.capacity()) spareFresh = std::move(fresh);
        }
    } giveBack{fresh};
    readFresh(lines_, dates_, fresh);
    oneLinePerDate(fresh);
    const bool freshWhole = wholeLines(lines_, dates_.size());

    // A history that repeats the stored days (a catch-up that overlaps them) leaves the file as
    // it is and appends only the days after its last one.
    if (oldIsClean) {
        const size_t tail = repeatsUpTo(old.entries, fresh);
        if (tail <= fresh.size()) {
            outcome_ = appendTail(path, fresh, tail);
            return;
        }
    }
    outcome_ = writeMerged(path, mergeLines(old.entries, fresh, old.bytes.size() + lines_.size(),
                                            old.clean, freshWhole));
}

}  // namespace xport
