#pragma once

#include <QFont>
#include <QSize>

class QPainter;

// The engine's drawing context and its two fonts: the menu font (the platform's menu font) and
// the title font of titled separators (the menu font with the family "Tahoma" and 150 twips
// high). Preparation measures with them; the painter draws with them.
namespace menus {

// The painter of the paint in hand; none while popups are measured.
void setMenuDC(QPainter* painter);
QPainter* menuDC();

// Creates the fonts when none exist and selects one: index 0 the menu font, 1 or -1 the title
// font, or the explicit font when one is given. A painter (the one given, else menuDC) takes
// the font. Answers the font selected. With select false nothing is selected: every paint
// saves and restores its painter's state, so no font outlives it.
QFont selectMenuFont(bool select, QPainter* dc, int fontIndex, const QFont* explicitFont = nullptr);
// Drops both fonts; the next selection makes them again.
void releaseMenuFonts();
bool menuFontsCreated();

// A text's size on one line as the menus measure it: its width (with "&" as the access-key
// marker when `prefix`) and the font's height.
QSize measureMenuText(const QFont& font, const QString& text, bool prefix = true);

// The title font made from a menu font at a screen's vertical dots per inch.
QFont titleFontFor(const QFont& menuFont, double dpiY);
// The screen's vertical dots per inch, as the fonts and the twips use it.
double screenDpiY();

}  // namespace menus
