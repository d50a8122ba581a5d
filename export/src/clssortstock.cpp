#include "export/clssortstock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <span>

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

// Reads the whole file into *bytes, in the room it has: the old file of every symbol is read,
// and fresh room for each would cost a page fault per 4 KB again and again.
[[nodiscard]] bool readBytes(const QString& path, QByteArray* bytes) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const qsizetype expected = ::fstat(fd, &st) == 0 ? static_cast<qsizetype>(st.st_size) : 0;
    bytes->resize(expected + 1);  // the read at the end finds it so
    qsizetype size = 0;
    for (;;) {
        if (size == bytes->size()) bytes->resize(2 * size + 4096);
        const ssize_t got =
            ::read(fd, bytes->data() + size, static_cast<size_t>(bytes->size() - size));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(fd);
            bytes->resize(size);
            return got == 0;
        }
        size += got;
    }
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

// The same for lines whose places the writer gives: each one ends with its CR LF, which ends
// the next, and holds no other LF.
void freshAt(const QByteArray& lines, const std::vector<int>& dates,
             const std::vector<qsizetype>& starts, std::vector<Entry>& fresh) {
    fresh.clear();
    fresh.resize(dates.size());
    const char* p = lines.constData();
    for (size_t i = 0; i < dates.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : lines.size();
        fresh[i] = {dates[i], p + starts[i], end - starts[i] - 2};
    }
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

// The entries of the new lines and the old file's bytes, kept for the next merge; lent out
// while one runs.
thread_local std::vector<Entry> spareFresh, spareOldEntries;
thread_local QByteArray spareOld;

// The stored file's lines, read once; the entries point into `bytes`.
struct OldFile {
    QByteArray bytes;
    std::vector<Entry> entries;
    bool clean = false;  // nothing dropped, and every line ended by CR LF
};

// Reads the stored file. False, with the failure reported and in *failure, when it cannot be
// read or holds a line that is no quote line of the format.
bool readOld(const QString& path, QuoteFormat fmt, OldFile* old, MergeOutcome* failure) {
    if (!readBytes(path, &old->bytes)) {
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
        // The last line, ended by neither CR nor LF: every line this program writes ends with
        // CR LF, so it was cut off while it was written, however whole it looks.
        if (p + n == end) {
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

// The CR LF after each line, where a line lacks it.
constexpr char kLineEnd[] = "\r\n";

// Both ascend: one pass, a new line taking the place of an old one of its day. The merged text
// is the pieces, one after the other: lines that lie one after the other with their CR LF go
// as one piece. `oldWhole`, `freshWhole`: every line of that side is followed by its CR LF where
// it lies.
void mergeLines(const std::vector<Entry>& old, const std::vector<Entry>& fresh, bool oldWhole,
                bool freshWhole, std::vector<QByteArrayView>& pieces) {
    pieces.clear();
    const bool logging = data::settings().logToFile != 0;
    auto put = [&](const char* text, qsizetype size) {
        if (!pieces.empty() && pieces.back().data() + pieces.back().size() == text)
            pieces.back() = QByteArrayView(pieces.back().data(), pieces.back().size() + size);
        else
            pieces.emplace_back(text, size);
    };
    auto line = [&](const Entry& e, bool whole) {
        if (logging)
            data::writeLog(data::logExcerpt(platform::fromCp1252(QByteArray(e.text, e.size))));
        if (whole) {
            put(e.text, e.size + 2);
            return;
        }
        // Old lines that ended in a bare LF gain a CR.
        put(e.text, e.size);
        put(kLineEnd, 2);
    };
    size_t i = 0, j = 0;
    while (i < old.size() || j < fresh.size()) {
        if (j == fresh.size() || (i < old.size() && old[i].date < fresh[j].date)) {
            line(old[i++], oldWhole);
        } else {
            if (i < old.size() && old[i].date == fresh[j].date) ++i;
            line(fresh[j++], freshWhole);
        }
    }
}

MergeOutcome writeMerged(const QString& path, std::span<const QByteArrayView> merged) {
    if (platform::Status st = platform::replaceFile(path, merged); !st.ok()) {
        reportUnwritableFile(path, data::errorDialogText(st));
        return MergeOutcome::WriteFailed;
    }
    return MergeOutcome::Written;
}

MergeOutcome writeMerged(const QString& path, const QByteArray& merged) {
    const QByteArrayView piece(merged);
    return writeMerged(path, {&piece, 1});
}

}  // namespace

QuoteFormat clsSortstock::format() const { return formatFromFlags(ascii_, /*kbf=*/false, get_); }

void clsSortstock::lineStarts(std::vector<qsizetype> starts) {
    starts_ = std::move(starts);
    startsGiven_ = true;
}

void clsSortstock::geefTicker(const QString& path) {
    OldFile old;
    old.bytes = std::move(spareOld);
    old.entries = std::move(spareOldEntries);
    old.entries.clear();
    std::vector<Entry> fresh = std::move(spareFresh);
    struct GiveBack {
        OldFile& old;
        std::vector<Entry>& fresh;
        ~GiveBack() {
            if (spareFresh.capacity() < fresh.capacity()) spareFresh = std::move(fresh);
            if (spareOld.capacity() < old.bytes.capacity()) spareOld = std::move(old.bytes);
            if (spareOldEntries.capacity() < old.entries.capacity())
                spareOldEntries = std::move(old.entries);
        }
    } giveBack{old, fresh};
    if (data::fileExistsSafe(path) && !readOld(path, format(), &old, &outcome_)) return;
    const bool oldIsClean = oneLinePerDate(old.entries) && old.clean && !old.entries.empty();
    // Lines whose places the writer gives are whole: each ends with its CR LF.
    const bool placed = startsGiven_ && starts_.size() == dates_.size();
    const auto whole = [&] { return placed || wholeLines(lines_, dates_.size()); };

    // Nothing stored to keep, and the new lines ascend one per date: the merged file is the
    // new lines as they came.
    if (old.entries.empty() && data::settings().logToFile == 0 && strictlyAscending(dates_) &&
        whole()) {
        outcome_ = writeMerged(path, lines_);
        return;
    }
    if (placed)
        freshAt(lines_, dates_, starts_, fresh);
    else
        readFresh(lines_, dates_, fresh);
    oneLinePerDate(fresh);
    const bool freshWhole = whole();

    // A history that repeats the stored days (a catch-up that overlaps them) leaves the file as
    // it is and appends only the days after its last one.
    if (oldIsClean) {
        const size_t tail = repeatsUpTo(old.entries, fresh);
        if (tail <= fresh.size()) {
            outcome_ = appendTail(path, fresh, tail);
            return;
        }
    }
    std::vector<QByteArrayView> pieces;
    mergeLines(old.entries, fresh, old.clean, freshWhole, pieces);
    outcome_ = writeMerged(path, pieces);
}

}  // namespace xport
