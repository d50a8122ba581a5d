#pragma once

#include <QString>
#include <QStringView>

// Readers shared by the decoders of the quote service's pages and answers.
namespace quotes::pagetext {

// The 1-based position of `what` in `text`, searching from the 1-based position `from`; 0 when
// it is absent or `from` lies before the text. The page readers count their markers this way.
int instr(const QString& text, int from, const QString& what);

// 1 to 12 for the month names "jan" to "dec" in any letter case; 0 for anything else.
int monthNumber(QStringView three);

}  // namespace quotes::pagetext
