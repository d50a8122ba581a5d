/*
 * Splits a menu caption into what is drawn. An optional leading "{IMG:n}" tag gives the item's
 * image number and a mark state. The rest is split into text and shortcut by the first of four
 * rules that matches. The window-keyed overload asks the window's store how many images exist; a
 * window with no store accepts no image number, though its tag is still removed. readNumber reads
 * a number loosely and isNumber strictly, and both accept "D" as an exponent letter.
 */
#include "menus/caption.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "menus/engine.h"

namespace menus {

namespace {

// The shortcut rules, tried in this order; the first that matches splits the caption.
bool splitAtTab(QString& text, QString& shortcut) {
    // Everything after the first TAB is the shortcut, even when it holds further TABs.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0) return false;
    shortcut = trimBlanks(text.mid(tab + 1));
    text = trimBlanks(text.left(tab));
    return true;
}

// Keys are found in the caption itself, without regard to case: a copy in capitals would not do,
// as a letter such as "ß" is longer in capitals and every position after it would be off.
bool splitAtModifier(QString& text, QString& shortcut) {
    // Modifiers are tried in this order, not by position: in "Save Shift+Ctrl+S" CTRL+ is found
    // first, so the text becomes "Save Shift+" and the shortcut "Ctrl+S".
    for (const char* modifier : {"CTRL+", "SHIFT+", "ALT+"}) {
        const qsizetype at = text.indexOf(QLatin1String(modifier), 0, Qt::CaseInsensitive);
        if (at < 0) continue;
        shortcut = trimBlanks(text.mid(at));
        text = trimBlanks(text.left(at));
        return true;
    }
    return false;
}

bool splitAtFunctionKey(QString& text, QString& shortcut) {
    // No blank is needed before the key: "ToolsF5" splits into "Tools" and "F5". A caption ending
    // in "F11" does not end in "F1", so trying "F1" first does not cut the longer key.
    for (int n = 1; n <= 15; ++n) {
        const QString key = QStringLiteral("F%1").arg(n);
        if (!text.endsWith(key, Qt::CaseInsensitive)) continue;
        const qsizetype at = text.size() - key.size();
        shortcut = text.mid(at);
        text = trimBlanks(text.left(at));
        return true;
    }
    return false;
}

bool splitAtEditingKey(QString& text, QString& shortcut) {
    // Each name carries a leading blank, so "Edit DEL" splits but "Model" does not.
    for (const char* key : {" DEL", " INS", " HOME", " END", " PGUP", " PGDN"}) {
        const QLatin1String name(key);
        if (!text.endsWith(name, Qt::CaseInsensitive)) continue;
        const qsizetype at = text.size() - name.size();
        shortcut = trimBlanks(text.mid(at));
        text = trimBlanks(text.left(at));
        return true;
    }
    return false;
}

}  // namespace

// Only the space character counts as blank; TABs and other white space stay.
QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
double roundHalfEven(double value) { return std::nearbyint(value); }

double readNumber(const QString& text) {
    QString compact;
    compact.reserve(text.size());
    // White space anywhere is dropped first, so " 1 2.5" reads as 12.5.
    for (QChar ch : text)
        if (ch != QLatin1Char(' ') && ch != QLatin1Char('\t') && ch != QLatin1Char('\n') &&
            ch != QLatin1Char('\r'))
            compact.append(ch);
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d*)(?:\\.(\\d*))?(?:[EeDd]([+-]?\\d+))?"));
    const QRegularExpressionMatch m = number.match(compact);
    // Only the leading number counts: "3|Y}" reads 3, while "|Y}" or "." has no digits and reads
    // 0.
    if (m.captured(1).isEmpty() && m.captured(2).isEmpty()) return 0;
    QString digits = m.captured(0);
    digits.replace(QLatin1Char('D'), QLatin1Char('E')).replace(QLatin1Char('d'), QLatin1Char('E'));
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (ok) return value;
    // Only an exponent out of range fails here: the number is as large as a double goes.
    return digits.startsWith(QLatin1Char('-')) ? -std::numeric_limits<double>::max()
                                               : std::numeric_limits<double>::max();
}

bool isNumber(const QString& text) {
    static const QRegularExpression whole(
        QStringLiteral("^ *[+-]?(\\d+\\.?\\d*|\\.\\d+)(?:[EeDd][+-]?\\d+)? *$"));
    // The whole text must be the number, with only spaces around it: "5." and ".5" pass, "." and
    // "1 2" do not.
    return whole.match(text).hasMatch();
}

bool isSideBarCaption(const QString& caption) {
    return caption.startsWith(QLatin1String("{SIDEBAR:"), Qt::CaseInsensitive);
}

ParsedCaption parseMenuCaption(const QString& caption, int imageCount) {
    ParsedCaption out;
    out.text = caption;
    const qsizetype close = caption.indexOf(QLatin1Char('}'));
    if (caption.startsWith(QLatin1String("{IMG:"), Qt::CaseInsensitive) && close >= 0) {
        const QString tag = caption.left(close + 1);
        out.text = caption.mid(close + 1);
        // The number is read loosely and rounded, so "{IMG:2.5}" names image 2. The tag leaves the
        // text even when the number is out of range, but then neither icon nor state is set.
        const double number = roundHalfEven(readNumber(tag.mid(5)));
        if (number >= 1 && number <= imageCount) {
            out.icon = static_cast<int>(number);
            if (tag.contains(QLatin1String("|Y}"), Qt::CaseInsensitive)) out.state = 1;
            if (tag.contains(QLatin1String("|N}"), Qt::CaseInsensitive)) out.state = 2;
        }
    }
    (void)(splitAtTab(out.text, out.shortcut) || splitAtModifier(out.text, out.shortcut) ||
           splitAtFunctionKey(out.text, out.shortcut) || splitAtEditingKey(out.text, out.shortcut));
    return out;
}

void parseMenuCaption(const QWidget* formKey, QString& caption, int& state, QString& shortcut,
                      int& icon) {
    const clsMyMenu* store = menuStore(formKey);
    const ParsedCaption parsed = parseMenuCaption(caption, store ? store->TotalIcons() : 0);
    caption = parsed.text;
    state = parsed.state;
    shortcut = parsed.shortcut;
    icon = parsed.icon;
}

}  // namespace menus
