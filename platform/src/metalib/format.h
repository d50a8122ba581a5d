#pragma once

// The byte layouts of the MetaStock files: little-endian integers, IEEE and MBF reals, the
// record layouts of the data files and the fields of the index records.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>

#include "platform/metalib.h"

namespace platform::metalib::detail {

inline constexpr int kMasterSize = 53;    // MASTER header and records
inline constexpr int kEmasterSize = 192;  // EMASTER header and records
inline constexpr int kXmasterSize = 150;  // XMASTER header and records
inline constexpr int kLastFileNumber = 65535;

// Inline: the index scans read a file number of every security this way.
inline uint16_t getU16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(u[0] | (u[1] << 8));
}
inline void putU16(char* p, uint16_t v) {
    p[0] = static_cast<char>(v & 0xff);
    p[1] = static_cast<char>(v >> 8);
}
uint32_t getU32(const char* p);
void putU32(char* p, uint32_t v);
float getIeee(const char* p);
void putIeee(char* p, float v);
float getMbf(const char* p);
void putMbf(char* p, float v);

// Index and data files keep dates as reals of yymmdd with a century digit (1yymmdd from 2000).
// Inline: every record written converts its date.
inline float dateToReal(qint32 yyyymmdd) {
    return yyyymmdd == 0 ? 0.0f : static_cast<float>(yyyymmdd - 19000000);
}
qint32 realToDate(float v);
// Inline: every record of a history is checked.
inline bool validDate(qint32 d) {
    const int month = (d / 100) % 100, day = d % 100;
    return d >= 19000101 && d <= 29991231 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}
inline bool validTime(qint32 t) {
    return t == 0 || (t > 0 && t / 10000 < 24 && (t / 100) % 100 < 60 && t % 100 < 60);
}

// Where each column sits in a record of a data file; -1 when the file lacks the column.
struct Layout {
    bool valid = false;
    int fields = 0;
    int time = -1, open = -1, high = -1, low = -1, close = -1, volume = -1, openInterest = -1;
    int size() const { return fields * 4; }
    bool hasTime() const { return time >= 0; }
};

// The columns from the field count, the periodicity and, when known, the EMASTER/XMASTER field
// bits (bit 7 time, bit 6 open interest).
Layout layoutFor(int fields, char periodicity, int fieldBits);
// What this library gives the securities it creates: daily 7 fields, intraday 8.
int newFieldCount(bool daily);
int newFieldBits(bool daily);

// Whether records come as a data file keeps them, looked at one after the other: each with a
// date and time MetaStock holds (fits), and each after the one before (follows): by date, and
// for intraday data by date and time; daily records without a time. The month of a date that
// fitted needs no second look at the next date of that month: histories run to thousands of
// records.
class RecordCheck {
  public:
    explicit RecordCheck(bool timed) : timed_(timed) {}
    bool fits(const Record& r) {
        const qint64 day = r.date - monthFitted_;
        if (day < 1 || day > 31) {
            if (!validDate(r.date)) return false;
            monthFitted_ = r.date / 100 * 100;
        }
        return validTime(r.time);
    }
    bool follows(const Record& r) {
        const qint64 key = qint64(r.date) * 1000000 + (timed_ ? r.time : 0);
        const bool after = key > last_ && (timed_ || r.time == 0);
        last_ = key;
        return after;
    }

  private:
    bool timed_;
    qint64 monthFitted_ = -(qint64(1) << 40);  // yyyymm00 of the last date found valid
    qint64 last_ = -(qint64(1) << 62);         // the key of the record before
};

void encodeRecord(const Layout& layout, const Record& r, char* out);
// count records one after the other, layout.size() bytes each.
void encodeRecords(const Layout& layout, const Record* rows, size_t count, char* out);
// The same for records that should come as a data file keeps them, checked in the same pass:
// false, with the bytes incomplete, at the first one that does not fit or follow.
[[nodiscard]] bool encodeRecordsInOrder(const Layout& layout, const Record* rows, size_t count,
                                        char* out);
Record decodeRecord(const Layout& layout, const char* in);

// Text fields: MASTER pads with blanks, EMASTER and XMASTER with NULs; both are read up to the
// first NUL without trailing blanks. Text is Windows-1252.
QString readText(const char* p, int size);
void writeText(char* p, int size, const QByteArray& text, char pad);

}  // namespace platform::metalib::detail
