#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "menus/clsmymenu.h"

class QWidget;

// Side bars: a strip along a popup's left edge, declared by an item whose caption begins with
// "{SIDEBAR:", then a source (a picture number, "TEXT", or a control's name) and options
// ("|WIDTH:", "|CAPTION:", "|FONT:", "|BOLD", "|ITALIC", "|UNDERLINE", "|FSIZE:", "|BCOLOR:",
// "|FCOLOR:", "|GRADIENT"), optionally closed by "}".
namespace menus {

// Background markers before they are resolved.
inline constexpr qint32 kColourMenu = -1;
inline constexpr qint32 kColourPictureCorner = -2;

// What a side bar's mark-up says.
struct SideBarMarkUp {
    QString source;
    qint32 width = 32;
    QString caption;
    QString faceName = QStringLiteral("Arial");  // the record: " Bold" and " Italic" appended
    QString family = QStringLiteral("Arial");    // what the font is made of
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int startSize = 12;               // points, 4 to 24
    qint32 background = kColourMenu;  // a colour value, or one of the markers
    qint32 textColour = 0;
    bool gradient = false;
};
// "BACK" is the picture's corner for a picture source, the menu colour for "TEXT".
SideBarMarkUp readSideBarMarkUp(const QString& caption);

// The font of a text side bar at a size in points, at a screen's vertical dots per inch.
QFont sideBarFont(const SideBarMarkUp& markUp, int points, double dpiY);

// Pictures a caption may name by number: only these are ever drawn.
void registerPicture(qint32 number, const MenuPicture& picture);
void unregisterPicture(qint32 number);

// A picture's size scaled into a strip (never enlarged) and its offsets there.
struct PicturePlacement {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};
PicturePlacement placePicture(int width, int height, int stripWidth, int panelHeight);

// Colour values as the mark-up writes them: red in the low byte, then green, then blue.
qint32 colourValue(const QColor& colour);
QColor colourOf(qint32 value);
// The menus' background colour.
QColor menuColour();

// Completes slots 0 and 4 to 10 of a popup's panel from the side-bar item's caption; the caption
// becomes the side bar's text. The store's current panel is the popup's.
void prepareSideBar(QWidget* formKey, QString& caption, PanelArray& panel, MenuPicture& picture);

}  // namespace menus
