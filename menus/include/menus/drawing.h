#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPen>
#include <QRect>
#include <QString>

#include "menus/clsmymenu.h"

// The menus' drawing primitives. They draw with the painter of the paint in hand (`menuDC`,
// menus/menufonts.h) in the colours of the menus' palette, pixel by pixel as the menus were
// drawn before: a rectangle leaves out its right and bottom edges, a line its end point.
namespace menus {

// The system colours the menus use, taken from the menus' palette through kSystemColours.
enum class SystemColour {
    Menu,
    MenuText,
    Highlight,
    HighlightText,
    GrayText,
    Light3D,
    ButtonHighlight,
    ButtonShadow,
    DarkShadow3D,
};
QColor systemColour(SystemColour colour);
// The palette the colours come from: the menus' own while one paints.
void setMenuPalette(const QPalette& palette);

// A rectangle as the menus pass them: right and bottom are the first pixels outside.
struct MenuRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A solid pen one or more pixels wide, as the menus draw every line.
QPen createSolidPen(int width, const QColor& colour);
// Outlined with the painter's pen and filled with its brush, right and bottom edges left out.
void drawRectangle(int left, int top, int right, int bottom);
// From `from` towards `to`, `to` left out.
void drawLineTo(QPoint from, QPoint to);
// The caption at (x + offset, y), or centred between offset and the rectangle's right edge,
// and the shortcut text at the caption's left + hot-key edge - offset; "&" marks the access
// key. The rectangle is left as last drawn in.
void drawMenuText(int x, int y, MenuRect& rect, const QString& caption, const QString& shortcut,
                  int hotKeyEdge, const QColor& colour, bool centred, int offset);
// A 3-D frame with its vertical lines 2 pixels inside left and right; in the menu colour when
// not drawn (which erases one drawn before).
void drawEdge3D(int left, int top, int right, int bottom, bool drawn, bool sunken);
// The tick of a checked item: fourteen pixels from (baseX + 6, item top + 6).
void drawCheckMark(const MenuRect& item, const QColor& colour, int baseX);
// A picture scaled to cx by cy at the rectangle's corner plus the offsets. An icon keeps its
// alpha in every mode; a bitmap leaves out its transparent colour (-1: its top-left pixel)
// unless mode is 2. Disabled, it is embossed: the highlight one pixel right and down, then the
// shadow in place.
void drawMenuIcon(const MenuPicture& picture, const MenuRect& rect, bool disabled, bool colourWork,
                  int mode, int xOffset, int yOffset, int cx, int cy, qint32 transparent);
// The bitmap's area copied to (x, y) leaving out every pixel of the transparent colour; a
// negative colour becomes that of its top-left pixel and is handed back.
void drawTransparentBitmap(const QImage& bitmap, int x, int y, int width, int height, int sourceX,
                           int sourceY, qint32& transparent);
// (D & S) | (P & ~S) on the painter's image: where the work image is white the target stays,
// where it is black the colour is painted.
void rasterPSDPxax(QImage& target, QPoint at, const QImage& work, const QColor& colour);
// The strip darkening from its start colour downwards, one row a line; the last row, which
// the loop does not reach, keeps the background.
QImage sideBarGradient(qint32 startColour, int width, int height, const QColor& background);
void drawSideBarGradient(qint32 startColour, const MenuRect& strip);

}  // namespace menus
