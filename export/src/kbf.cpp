#include "export/kbf.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "data/dates.h"
#include "data/numbers.h"
#include "platform/clock.h"
#include "platform/textfile.h"

namespace xport {

namespace {

constexpr unsigned char capped(int value) {
    return static_cast<unsigned char>(std::clamp(value, 0, 255));
}

int digitsValue(QStringView s) {
    int v = 0;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
        v = v * 10 + (c.unicode() - '0');
    }
    return s.isEmpty() ? -1 : v;
}

// Bytes 0-1: yy + 128 * month + 2048 * day; a month outside 1-12 gives yy and 0.
void putDate(KbfRecord& r, int yy, int month, int day) {
    if (month < 1 || month > 12) {
        r.bytes[0] = capped(yy);
        r.bytes[1] = 0;
        return;
    }
    r.bytes[0] = capped(yy + (month % 2 == 1 ? 128 : 0));
    r.bytes[1] = capped(8 * day + month / 2);
}

// The fraction byte of 0 to 100 cents, in 1/256; .995 and more: 255/256, the nearest the byte
// holds. A table: three divisions per record would cost more than the rest of it.
constexpr std::array<unsigned char, 101> kCentsFraction = [] {
    std::array<unsigned char, 101> t{};
    for (int cents = 0; cents <= 100; ++cents)
        t[static_cast<size_t>(cents)] = capped(static_cast<int>(cents / 100.0 * 256.0 + 0.5));
    return t;
}();

// The whole part and cents of a price, stored.
void putWholeAndCents(KbfRecord& r, int at, unsigned whole, unsigned cents) {
    r.bytes[at] = static_cast<unsigned char>(whole % 256);
    r.bytes[at + 1] = static_cast<unsigned char>(whole / 256);
    r.bytes[at + 2] = kCentsFraction[cents];
}

// A price as whole part (16 bits) and a fraction in 1/256, rounded to cents first.
[[nodiscard]] bool putPrice(KbfRecord& r, int at, double price, const char* field, QString* why) {
    // A whole part of 65536 or more does not fit.
    if (!(price >= 0.0) || price >= 65536.0) {
        if (why)
            *why = QStringLiteral("kbf: %1 %2 does not fit the record")
                       .arg(QLatin1String(field), QString::number(price));
        return false;
    }
    // Every number rounded here is at least 0: the cast to a whole number floors it, with no
    // call into the maths library for each price of a long history.
    const auto f = static_cast<unsigned>(price);
    const double whole = f;
    const auto cents = static_cast<unsigned>(100.0 * (price - whole) + 0.5);  // 0 to 100
    putWholeAndCents(r, at, f, cents);
    return true;
}

// The value of the digits that begin the text, at most `most` of them; how many were read.
qsizetype leadingDigits(QStringView text, qsizetype most, qint64* value) {
    const char16_t* p = text.utf16();
    const qsizetype n = std::min(text.size(), most);
    qint64 v = 0;
    qsizetype i = 0;
    for (; i < n; ++i) {
        const unsigned d = static_cast<unsigned>(p[i]) - u'0';
        if (d > 9) break;
        v = v * 10 + d;
    }
    *value = v;
    return i;
}

// The whole part and cents of a price text of digits with at most two decimals and a whole part
// that fits, as nearly every price of a history is. The same as rounding its value: the value
// lies within far less than half a cent of whole + cents / 100. False for any other text.
bool plainCents(QStringView text, unsigned* whole, unsigned* cents) {
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qint64 w = 0;
    const qsizetype i = leadingDigits(text, 5, &w);
    if (i == 0 || w >= 65536) return false;
    unsigned c = 0;
    if (i < n) {
        if (p[i] != u'.' || n - i > 3) return false;
        for (qsizetype k = i + 1; k < i + 3; ++k) {
            const unsigned d = k < n ? static_cast<unsigned>(p[k]) - u'0' : 0;
            if (d > 9) return false;
            c = c * 10 + d;
        }
    }
    *whole = static_cast<unsigned>(w);
    *cents = c;
    return true;
}

// A price text, read as data::leadingNumber reads it.
[[nodiscard]] bool putPrice(KbfRecord& r, int at, QStringView text, const char* field,
                            QString* why) {
    unsigned whole, cents;
    if (!plainCents(text, &whole, &cents))
        return putPrice(r, at, data::leadingNumber(text), field, why);
    putWholeAndCents(r, at, whole, cents);
    return true;
}

void putVolumeBytes(KbfRecord& r, qint64 n) {
    r.bytes[11] = static_cast<unsigned char>((n % 65536) / 256);
    r.bytes[12] = static_cast<unsigned char>(n / 65536);
    r.bytes[13] = static_cast<unsigned char>(n % 256);
}

[[nodiscard]] bool putVolume(KbfRecord& r, double volume, QString* why) {
    if (!(volume >= 0.0)) {
        if (why) *why = QStringLiteral("kbf: volume %1 does not fit the record").arg(volume);
        return false;
    }
    double v = std::nearbyint(volume);
    if (v > kKbfMaxVolume) {
        // The three bytes cannot hold it; their largest value marks the overflow instead of
        // wrapping into a small, wrong volume.
        if (why)
            *why =
                QStringLiteral("kbf: volume %1 stored as %2")
                    .arg(QString::number(volume, 'f', 0), QString::number(kKbfMaxVolume, 'f', 0));
        v = kKbfMaxVolume;
    }
    putVolumeBytes(r, static_cast<qint64>(v));
    return true;
}

// A volume text, read as data::leadingNumber reads it; plain digits that fit go straight in.
[[nodiscard]] bool putVolume(KbfRecord& r, QStringView text, QString* why) {
    qint64 v = 0;
    const qsizetype i = leadingDigits(text, 8, &v);
    if (i == 0 || i < text.size() || v > static_cast<qint64>(kKbfMaxVolume))
        return putVolume(r, data::leadingNumber(text), why);
    putVolumeBytes(r, v);
    return true;
}

// yyyymmdd; month code 7 gives yyyy00 (the day left out), below any real date.
int recordDate(unsigned char byte0, unsigned char byte1, int currentYear) {
    const bool oddMonth = byte0 >= 128 && byte0 <= 227;
    const int yy = oddMonth ? byte0 - 128 : byte0;
    const int year = data::expandTwoDigitYear(yy, currentYear);
    const int code = byte1 % 8;
    if (code == 7) return year * 100;
    int month;
    if (code == 0)
        month = 1;
    else if (code == 6)
        month = 12;
    else
        month = 2 * code + (oddMonth ? 1 : 0);
    return year * 10000 + month * 100 + byte1 / 8;
}

int recordDate(const KbfRecord& r, int currentYear) {
    return recordDate(r.bytes[0], r.bytes[1], currentYear);
}

platform::Status badLength(const QString& path) {
    return platform::Status::error(kKbfBadRecordLength,
                                   QStringLiteral("Bad record length: ") + path);
}

// The records of a file as they stand, with their dates.
struct KbfFile {
    std::vector<KbfRecord> records;
    std::vector<int> dates;
    bool ascending = true;  // strictly ascending dates: places can be found by halving
};

// `exists`: whether the file is there (a missing one has no records).
platform::Status readKbfFile(const QString& path, bool exists, int currentYear, KbfFile* file) {
    if (!exists) return {};
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) return platform::fileError(f, path);
    const QByteArray bytes = f.readAll();
    if (bytes.size() % kKbfRecordSize != 0) return badLength(path);
    const auto n = static_cast<size_t>(bytes.size() / kKbfRecordSize);
    static_assert(sizeof(KbfRecord) == kKbfRecordSize);
    file->records.resize(n);
    if (n > 0) std::memcpy(file->records.data(), bytes.constData(), n * kKbfRecordSize);
    file->dates.resize(n);
    for (size_t i = 0; i < n; ++i) {
        file->dates[i] = recordDate(file->records[i], currentYear);
        if (i > 0 && file->dates[i] <= file->dates[i - 1]) file->ascending = false;
    }
    return {};
}

// Places one record as the file routine does: from the last record backwards, the first one
// of the same day is overwritten, else the new one follows the first earlier one. Returns the
// index it wrote; *inserted tells whether later records moved up.
qsizetype place(KbfFile& file, const KbfRecord& record, int date, bool* inserted) {
    auto& dates = file.dates;
    qsizetype slot;  // index of the last record whose date is not later, or -1
    if (dates.empty() || dates.back() < date) {
        slot = static_cast<qsizetype>(dates.size()) - 1;
    } else if (file.ascending) {
        slot = std::upper_bound(dates.begin(), dates.end(), date) - dates.begin() - 1;
    } else {
        slot = static_cast<qsizetype>(dates.size()) - 1;
        while (slot >= 0 && dates[slot] > date) --slot;
    }
    *inserted = false;
    if (slot >= 0 && dates[slot] == date) {
        file.records[slot] = record;
        return slot;
    }
    *inserted = slot + 1 < static_cast<qsizetype>(dates.size());
    file.records.insert(file.records.begin() + (slot + 1), record);
    dates.insert(dates.begin() + (slot + 1), date);
    return slot + 1;
}

QByteArray bytesOf(const std::vector<KbfRecord>& records) {
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(records.size()) * kKbfRecordSize);
    for (size_t i = 0; i < records.size(); ++i)
        std::memcpy(bytes.data() + i * kKbfRecordSize, records[i].bytes.data(), kKbfRecordSize);
    return bytes;
}

// Writes records [from, end) over the file's bytes from record `at` on (by default `from`):
// overwritten days and new days after the last one need no rewrite of the file.
platform::Status writeRecordsFrom(const QString& path, const std::vector<KbfRecord>& records,
                                  size_t from, qint64 at = -1) {
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::ReadWrite)) return platform::fileError(f, path);
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(records.size() - from) * kKbfRecordSize);
    for (size_t i = from; i < records.size(); ++i)
        std::memcpy(bytes.data() + (i - from) * kKbfRecordSize, records[i].bytes.data(),
                    kKbfRecordSize);
    if (!f.seek((at < 0 ? static_cast<qint64>(from) : at) * kKbfRecordSize) ||
        f.write(bytes) != bytes.size() || !f.flush())
        return platform::fileError(f, path);
    return {};
}

bool strictlyAscending(const std::vector<int>& dates) {
    return std::adjacent_find(dates.begin(), dates.end(), std::greater_equal<>()) == dates.end();
}

// Places records that ascend into a file that ascends, in one pass, where placing them one by
// one would put them; written as that would be.
platform::Status writeAscending(const QString& path, const KbfFile& file,
                                const std::vector<KbfRecord>& records,
                                const std::vector<int>& recordDates) {
    const std::vector<int>& dates = file.dates;
    std::vector<KbfRecord> merged;
    merged.reserve(dates.size() + records.size());
    // The first record written: where the first new one goes.
    const auto firstChanged = static_cast<size_t>(
        std::lower_bound(dates.begin(), dates.end(), recordDates.front()) - dates.begin());
    size_t i = 0;
    bool moved = false;  // a new day went before a stored later one
    for (size_t k = 0; k < records.size(); ++k) {
        const KbfRecord& r = records[k];
        const int date = recordDates[k];
        while (i < dates.size() && dates[i] < date) merged.push_back(file.records[i++]);
        if (i < dates.size() && dates[i] == date)
            ++i;  // overwritten
        else if (i < dates.size())
            moved = true;
        merged.push_back(r);
    }
    merged.insert(merged.end(), file.records.begin() + static_cast<qsizetype>(i),
                  file.records.end());
    if (moved) return platform::replaceFile(path, bytesOf(merged));
    return writeRecordsFrom(path, merged, firstChanged);
}

// Fills every byte of the record; the values as numbers or as texts, which are read as their
// leading numbers. False when the record is refused.
template <typename Value>
bool fillRecord(KbfRecord& r, int yy, int month, int day, Value high, Value low, Value close,
                Value volume, QString* why) {
    if (why) why->clear();
    putDate(r, yy, month, day);
    return putPrice(r, 2, high, "high", why) && putPrice(r, 5, low, "low", why) &&
           putPrice(r, 8, close, "close", why) && putVolume(r, volume, why);
}

std::optional<KbfRecord> makeRecord(int yy, int month, int day, double high, double low,
                                    double close, double volume, QString* why) {
    KbfRecord r;
    if (!fillRecord(r, yy, month, day, high, low, close, volume, why)) return std::nullopt;
    return r;
}

}  // namespace

std::optional<KbfRecord> makeKbfRecord(QStringView date, double high, double low, double close,
                                       double volume, QString* why) {
    // yy is the year text's last two characters; month and day the next four.
    const QStringView year = date.left(std::max<qsizetype>(0, date.size() - 4));
    const int month = digitsValue(date.mid(std::max<qsizetype>(0, date.size() - 4), 2));
    return makeRecord(std::max(0, digitsValue(year.right(2))), month,
                      std::max(0, digitsValue(date.right(2))), high, low, close, volume, why);
}

std::optional<KbfRecord> makeKbfRecord(int date, double high, double low, double close,
                                       double volume, QString* why) {
    return makeRecord(date / 10000 % 100, date / 100 % 100, date % 100, high, low, close, volume,
                      why);
}

bool makeKbfRecord(int date, QStringView high, QStringView low, QStringView close,
                   QStringView volume, KbfRecord* record, QString* why) {
    return fillRecord(*record, date / 10000 % 100, date / 100 % 100, date % 100, high, low, close,
                      volume, why);
}

QString kbfRecordDate(unsigned char byte0, unsigned char byte1) {
    return QString::number(recordDate(byte0, byte1, platform::today().year()));
}

int kbfRecordDateNumber(const KbfRecord& record) {
    return recordDate(record, platform::today().year());
}

platform::Status writeKbfRecord(const QString& path, const KbfRecord& record) {
    // A day after the last stored one, the common case, reads that one record and appends.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return writeKbfRecords(path, {record});
    const qint64 size = f.size();
    if (size % kKbfRecordSize != 0) return badLength(path);
    if (size > 0) {
        KbfRecord last;
        errno = 0;
        if (!f.seek(size - kKbfRecordSize) ||
            f.read(reinterpret_cast<char*>(last.bytes.data()), kKbfRecordSize) != kKbfRecordSize)
            return platform::fileError(f, path);
        const int year = platform::today().year();
        if (recordDate(last, year) >= recordDate(record, year))
            return writeKbfRecords(path, {record});
    }
    f.close();
    return writeRecordsFrom(path, {record}, 0, size / kKbfRecordSize);
}

platform::Status writeKbfRecords(const QString& path, const std::vector<KbfRecord>& records) {
    if (records.empty()) return {};
    const int year = platform::today().year();
    // A new file of days that ascend, as a history comes: its records are the file as they
    // stand, written straight from them.
    const bool exists = QFile::exists(path);
    std::vector<int> dates(records.size());
    for (size_t k = 0; k < records.size(); ++k) dates[k] = recordDate(records[k], year);
    const bool ascending = strictlyAscending(dates);
    if (!exists && ascending) {
        static_assert(sizeof(KbfRecord) == kKbfRecordSize);
        QFile f(path);
        errno = 0;
        const auto size = static_cast<qint64>(records.size()) * kKbfRecordSize;
        if (!f.open(QIODevice::ReadWrite) ||
            f.write(reinterpret_cast<const char*>(records.data()), size) != size || !f.flush())
            return platform::fileError(f, path);
        return {};
    }
    KbfFile file;
    if (platform::Status st = readKbfFile(path, exists, year, &file); !st.ok()) return st;
    // A history that goes on from the stored days, or overlaps them.
    if (ascending && file.ascending) return writeAscending(path, file, records, dates);
    size_t firstChanged = file.records.size();
    bool moved = false;
    for (size_t k = 0; k < records.size(); ++k) {
        bool inserted = false;
        const auto at = static_cast<size_t>(place(file, records[k], dates[k], &inserted));
        firstChanged = std::min(firstChanged, at);
        moved = moved || inserted;
    }
    // A day put between stored days moves the later records: the file is written anew beside
    // the old one. Otherwise only the changed records and the new last days are written.
    if (moved) return platform::replaceFile(path, bytesOf(file.records));
    return writeRecordsFrom(path, file.records, firstChanged);
}

}  // namespace xport
