/*
 * Implements the shared page-text readers: a 1-based substring search built on QString::indexOf,
 * and a case-blind lookup of three-letter names in the twelve-entry month table.
 */
#include "pagetext.h"

namespace quotes::pagetext {

namespace {

constexpr const char16_t* kMonths[] = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                       u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};

}  // namespace

int instr(const QString& text, int from, const QString& what) {
    if (from < 1) return 0;
    // from - 1 turns the 1-based start into indexOf's 0-based one, so from 1 searches the whole
    // text.
    const qsizetype at = text.indexOf(what, from - 1);
    return at < 0 ? 0 : static_cast<int>(at) + 1;
}

int monthNumber(QStringView three) {
    if (three.size() != 3) return 0;
    for (int m = 0; m < 12; ++m)
        if (three.compare(QStringView(kMonths[m]), Qt::CaseInsensitive) == 0) return m + 1;
    return 0;
}

}  // namespace quotes::pagetext
