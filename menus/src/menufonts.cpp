/*
 * Holds the painter the menu code draws on, plus two fonts made on first need: the menu font and a
 * title font derived from it. All callers share them until `releaseMenuFonts` drops both.
 * `selectMenuFont` picks one and, when a painter is current, sets it on that painter, so
 * `setMenuDC(nullptr)` makes font selection measure-only.
 */
#include "menus/menufonts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <optional>

#include "menus/caption.h"

namespace menus {

namespace {

struct FontState {
    QPainter* dc = nullptr;
    std::optional<QFont> menuFont;
    std::optional<QFont> titleFont;
};

FontState& state() {
    static FontState s;
    return s;
}

}  // namespace

void setMenuDC(QPainter* painter) { state().dc = painter; }
QPainter* menuDC() { return state().dc; }

double screenDpiY() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    // Without a primary screen, 96 dots per inch are assumed.
    return 96.0;
}

QSize measureMenuText(const QFont& font, const QString& text, bool prefix) {
    const QFontMetrics metrics(font);
    const int flags = Qt::TextSingleLine | (prefix ? Qt::TextShowMnemonic : 0);
    // The width depends on the flags; the height is the font's line height whatever the text.
    return {metrics.size(flags, text).width(), metrics.height()};
}

QFont titleFontFor(const QFont& menuFont, double dpiY) {
    QFont title = menuFont;
    title.setFamily(QStringLiteral("Tahoma"));
    // 150 twips: 10 pixels at 96 dots per inch, 12 at 120.
    title.setPixelSize(static_cast<int>(roundHalfEven(150.0 * dpiY / 1440.0)));
    return title;
}

QFont selectMenuFont(bool select, QPainter* dc, int fontIndex, const QFont* explicitFont) {
    FontState& s = state();
    // A given painter replaces the stored one and stays after the call.
    if (dc) s.dc = dc;
    // With `select` false, only the painter is stored and a default font returned.
    if (!select) return {};
    // An explicit font skips creating the shared fonts.
    if (!s.menuFont && !explicitFont) {
        s.menuFont = QApplication::font("QMenu");
        s.titleFont = titleFontFor(*s.menuFont, screenDpiY());
    }
    // Index 0 gives the menu font; any other index, such as -1, gives the title font.
    QFont chosen;
    if (explicitFont)
        chosen = *explicitFont;
    else
        chosen = fontIndex == 0 ? *s.menuFont : *s.titleFont;
    if (s.dc) s.dc->setFont(chosen);
    return chosen;
}

void releaseMenuFonts() {
    state().menuFont.reset();
    state().titleFont.reset();
}

bool menuFontsCreated() { return state().menuFont.has_value(); }

}  // namespace menus
