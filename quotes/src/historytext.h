#pragma once

#include <QString>
#include <QStringView>

// Small readers shared by the two history decoders.
namespace quotes::historytext {

// True for digits with at most one "." among them and at least one digit: the form in which
// prices and volumes arrive.
bool isPlainDecimal(QStringView text);

// Whether the number the text begins with is 0 (a text that begins with no number is 0).
bool isZeroValue(QStringView text);

// The volume as a whole-number text: leading zeros go, a text without digits gives "0".
QString wholeNumberText(QStringView text);

// Whether the engine's decoders should collect the days for the bulk files: one of the formats
// that take them is switched on.
bool bulkLinesWanted();

// The zero-volume rule's exemptions: indices, the OMX Stockholm 30 and currency pairs keep
// their days without volume.
bool keepsZeroVolume(const QString& symbol);

// Lets the message loop run every so many lines of a long answer; a yield per line would cost
// more than the decoding itself.
inline constexpr int kYieldEveryLines = 256;
// The window's progress dots: one every so many days.
inline constexpr int kProgressEveryDays = 10;

}  // namespace quotes::historytext
