#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

#include "platform/status.h"

// KBF quote files: one 14-byte record per trading day, ascending by date, no header.
namespace xport {

inline constexpr int kKbfRecordSize = 14;
// The largest volume the record's three volume bytes hold.
inline constexpr double kKbfMaxVolume = 16777215.0;
// The error a KBF file with a broken last record gives ("Bad record length").
inline constexpr int kKbfBadRecordLength = 59;

// Record layout:
//   0-1   date word yy + 128 * month + 2048 * day, little-endian
//   2-4   high: whole part low byte, high byte, fraction in 1/256
//   5-7   low, 8-10 close: as the high
//   11    volume middle byte, 12 volume high byte, 13 volume low byte
struct KbfRecord {
    std::array<unsigned char, kKbfRecordSize> bytes{};
    bool operator==(const KbfRecord&) const = default;
};

// The record of one quote (the open is not stored). Refused (nullopt, the reason in *why)
// when a price or the volume is negative or a price's whole part does not fit 16 bits:
// storing it would give a wrong price. A volume above the three bytes' range is stored as
// their largest value, with the reason in *why as a warning.
std::optional<KbfRecord> makeKbfRecord(QStringView date, double high, double low, double close,
                                       double volume, QString* why = nullptr);
// The same with the date as the number yyyymmdd.
std::optional<KbfRecord> makeKbfRecord(int date, double high, double low, double close,
                                       double volume, QString* why = nullptr);
// The same with the values as texts, each read as its leading number (data::leadingNumber),
// into *record (a history's many records are made in place); false when refused.
[[nodiscard]] bool makeKbfRecord(int date, QStringView high, QStringView low, QStringView close,
                                 QStringView volume, KbfRecord* record, QString* why = nullptr);

// The date of a stored record from its first two bytes, as yyyymmdd text (year widened by
// data::expandTwoDigitYear); month code 7 gives yyyy00, below any real date.
QString kbfRecordDate(unsigned char byte0, unsigned char byte1);
int kbfRecordDateNumber(const KbfRecord& record);

// Puts one record into the file at its date's place: appends after an earlier last record,
// overwrites the record of the same day, or inserts after the latest earlier one. A file
// whose length is not a whole number of records is left untouched (kKbfBadRecordLength).
platform::Status writeKbfRecord(const QString& path, const KbfRecord& record);

// The same for many records at once, each placed as writeKbfRecord would in the given order,
// with one read and one write of the file.
platform::Status writeKbfRecords(const QString& path, const std::vector<KbfRecord>& records);

}  // namespace xport
