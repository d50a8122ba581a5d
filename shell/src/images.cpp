/*
 * Draws the program's small images in code with QPainter instead of loading them from files. Each
 * list index from 1 to kImageCount picks a row of kImages, and that row's glyph is drawn on a
 * 16-unit grid that is scaled to the requested pixel size. imlNormal bundles three drawn sizes
 * into one icon and prefers the desktop theme's named icon when the row gives a name. The product
 * picture, logo, banner, bullet and edition window icon are painted from gradients and polylines.
 * Their coordinates are fractions of the requested size, so one routine serves every size.
 */
#include "shell/images.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <cmath>
#include <numbers>

#include "data/globals.h"

namespace shell {

namespace {

// One drawing per list entry. Export and ExportSymbols share a drawing. Support, Contents and
// About share the lettered circle. Spare and Spare2 both draw a plain page.
enum class Glyph {
    Lists,
    Magnifier,
    Export,
    Components,
    Current,
    History,
    Clock,
    Update,
    Spare,
    Support,
    Contents,
    FormatOff,
    FormatOn,
    Globe,
    About,
    Database,
    Spare2,
    ExportSymbols,
    ImportSymbols,
    Wizard,
    Preferences,
};

// A row of the image list: which drawing to use, the theme icon name to try first (empty for
// none), and the colour the drawing uses for its main parts.
struct ImageRow {
    Glyph glyph;
    const char* theme;  // the desktop theme's icon, when it has one
    QRgb colour;
};

// Index 1 to 21; images 9 and 17 are kept for the windows that take their icons from the list.
const ImageRow kImages[kImageCount] = {
    {Glyph::Lists, "view-list-details", qRgb(40, 100, 180)},
    {Glyph::Magnifier, "edit-find", qRgb(60, 60, 60)},
    {Glyph::Export, "document-export", qRgb(30, 130, 60)},
    {Glyph::Components, "view-list-tree", qRgb(150, 80, 20)},
    {Glyph::Current, "go-down", qRgb(20, 140, 40)},
    {Glyph::History, "x-office-spreadsheet", qRgb(40, 80, 170)},
    {Glyph::Clock, "appointment-new", qRgb(170, 90, 20)},
    {Glyph::Update, "system-software-update", qRgb(20, 120, 170)},
    {Glyph::Spare, "", qRgb(120, 120, 120)},
    {Glyph::Support, "help-faq", qRgb(180, 60, 40)},
    {Glyph::Contents, "help-contents", qRgb(30, 90, 200)},
    {Glyph::FormatOff, "", qRgb(150, 150, 150)},
    {Glyph::FormatOn, "", qRgb(20, 150, 40)},
    {Glyph::Globe, "applications-internet", qRgb(30, 110, 190)},
    {Glyph::About, "help-about", qRgb(30, 90, 200)},
    {Glyph::Database, "drive-harddisk", qRgb(110, 90, 60)},
    {Glyph::Spare2, "", qRgb(120, 120, 120)},
    {Glyph::ExportSymbols, "document-save-as", qRgb(30, 130, 60)},
    {Glyph::ImportSymbols, "document-open", qRgb(170, 110, 20)},
    {Glyph::Wizard, "tools-wizard", qRgb(130, 60, 160)},
    {Glyph::Preferences, "preferences-system", qRgb(90, 90, 110)},
};

// Draws a shaft and a filled head whose size follows the shaft. The tip lies a sixth of the shaft
// beyond 'to', and the two barbs lie a quarter back, pushed sideways by a normal a quarter of the
// shaft long. For the arrow from (7,9) to (14,9), d is (7,0) and n is (0,1.75), so the tip is at
// about (15.17,9) and the barbs at (12.25,10.75) and (12.25,7.25).
void drawArrow(QPainter& p, QPointF from, QPointF to, const QColor& c) {
    p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const QPointF n(-d.y() / 4.0, d.x() / 4.0);
    QPainterPath head;
    head.moveTo(to + d / 6.0);
    head.lineTo(to - d / 4.0 + n);
    head.lineTo(to - d / 4.0 - n);
    head.closeSubpath();
    p.fillPath(head, c);
}

// Draws a white sheet with four grey text lines at y = 4, 6, 8 and 10. The half-unit offsets put
// one-pixel strokes on pixel centres, so they stay sharp at 16 pixels.
void drawPage(QPainter& p) {
    p.setPen(QPen(QColor(90, 90, 90), 1.0));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 9, 13));
    p.setPen(QPen(QColor(160, 160, 160), 1.0));
    for (int y = 4; y <= 11; y += 2) p.drawLine(QPointF(4.5, y + 0.5), QPointF(9.5, y + 0.5));
}

// Draws one glyph into a 16 by 16 square.
void drawGlyph(QPainter& p, Glyph glyph, const QColor& c) {
    switch (glyph) {
        case Glyph::Lists:
            // Four rows 3.5 units apart, each a coloured square bullet and then a grey bar. The
            // bar is moved half a unit down so both are centred on the same y (3.25 for the first
            // row).
            for (int i = 0; i < 4; ++i) {
                p.fillRect(QRectF(1, 2 + i * 3.5, 2.5, 2.5), c);
                p.fillRect(QRectF(5, 2.5 + i * 3.5, 10, 1.5), QColor(60, 60, 60));
            }
            break;
        case Glyph::Magnifier:
            p.setPen(QPen(c, 2.0));
            p.setBrush(QColor(210, 230, 250));
            p.drawEllipse(QRectF(2, 2, 8, 8));
            p.setPen(QPen(QColor(120, 70, 20), 3.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(10, 10), QPointF(14, 14));
            break;
        case Glyph::Export:
        case Glyph::ExportSymbols:
            drawPage(p);
            drawArrow(p, QPointF(7, 9), QPointF(14, 9), c);
            break;
        case Glyph::ImportSymbols:
            drawPage(p);
            drawArrow(p, QPointF(15, 9), QPointF(8, 9), c);
            break;
        case Glyph::Components:
            p.setPen(QPen(QColor(80, 80, 80), 1.0));
            p.drawLine(QPointF(4.5, 4), QPointF(4.5, 13.5));
            p.drawLine(QPointF(4.5, 8.5), QPointF(8, 8.5));
            p.drawLine(QPointF(4.5, 13.5), QPointF(8, 13.5));
            p.fillRect(QRectF(2, 1, 6, 4), c);
            p.fillRect(QRectF(8, 7, 6, 3), c.lighter(130));
            p.fillRect(QRectF(8, 12, 6, 3), c.lighter(130));
            break;
        case Glyph::Current:
            p.fillRect(QRectF(1, 13, 14, 2), QColor(90, 90, 90));
            drawArrow(p, QPointF(8, 1), QPointF(8, 10), c);
            break;
        case Glyph::History: {
            p.setPen(QPen(QColor(90, 90, 90), 1.0));
            p.drawLine(QPointF(1.5, 1), QPointF(1.5, 14.5));
            p.drawLine(QPointF(1.5, 14.5), QPointF(15, 14.5));
            // Bar heights in grid units. Each bar stands on y = 14, just above the axis drawn at
            // 14.5, at x = 3.5, 6.5, 9.5 and 12.5.
            const double heights[] = {5, 8, 6, 11};
            for (int i = 0; i < 4; ++i)
                p.fillRect(QRectF(3.5 + i * 3, 14 - heights[i], 2, heights[i]), c);
            break;
        }
        case Glyph::Clock:
            p.setPen(QPen(c, 1.5));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.setPen(QPen(QColor(40, 40, 40), 1.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 8), QPointF(8, 4));
            p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
            break;
        case Glyph::Update: {
            p.setPen(QPen(c, 2.0));
            p.setBrush(Qt::NoBrush);
            // Qt takes arc angles in sixteenths of a degree. The arc starts at 30 degrees and
            // sweeps 270 degrees counter-clockwise, which leaves a 90-degree gap on the right,
            // next to the triangle filled below.
            p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 270 * 16);
            QPainterPath head;
            head.moveTo(14.5, 1.5);
            head.lineTo(14.5, 7.5);
            head.lineTo(8.5, 5.5);
            head.closeSubpath();
            p.fillPath(head, c);
            break;
        }
        case Glyph::Support:
        case Glyph::Contents:
        case Glyph::About: {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QRectF(1, 1, 14, 14));
            QFont f = p.font();
            f.setBold(true);
            f.setPixelSize(11);
            p.setFont(f);
            p.setPen(Qt::white);
            // About shows "i", Support shows "!", and Contents, the remaining case, shows "?".
            const QString mark = glyph == Glyph::About     ? QStringLiteral("i")
                                 : glyph == Glyph::Support ? QStringLiteral("!")
                                                           : QStringLiteral("?");
            p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, mark);
            break;
        }
        case Glyph::FormatOff:
            p.setPen(QPen(c, 1.0));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3.5, 3.5, 9, 9));
            break;
        case Glyph::FormatOn:
            p.setPen(QPen(QColor(90, 90, 90), 1.0));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3.5, 3.5, 9, 9));
            p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(5, 8), QPointF(7.5, 10.5), QPointF(12, 5)}));
            break;
        case Glyph::Globe:
            p.setPen(QPen(c, 1.2));
            p.setBrush(QColor(200, 225, 250));
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(5, 1.5, 6, 13));
            p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
            break;
        // The body is drawn first, then both ends. A second rectangle without a pen, just inside
        // the sides, covers the bottom ellipse's upper arc and the top ellipse's lower half. The
        // top ellipse is then drawn again so its whole outline sits above that fill.
        case Glyph::Database:
            p.setPen(QPen(QColor(70, 60, 40), 1.0));
            p.setBrush(c.lighter(150));
            p.drawRect(QRectF(2.5, 4, 11, 9));
            p.drawEllipse(QRectF(2.5, 10, 11, 5));
            p.drawEllipse(QRectF(2.5, 1.5, 11, 5));
            p.setPen(Qt::NoPen);
            p.drawRect(QRectF(3, 4, 10, 8.5));
            p.setPen(QPen(QColor(70, 60, 40), 1.0));
            p.drawEllipse(QRectF(2.5, 1.5, 11, 5));
            break;
        case Glyph::Wizard: {
            p.setPen(QPen(QColor(60, 40, 20), 2.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(2, 14), QPointF(9, 7));
            QPainterPath star;
            const QPointF centre(11.5, 4.5);
            // Ten points alternate between an outer radius of 4 and an inner radius of 1.6, 36
            // degrees apart, starting straight up, which gives a five-pointed star. The first
            // point starts the path and the others extend it.
            for (int i = 0; i < 10; ++i) {
                const double r = i % 2 ? 1.6 : 4.0;
                const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
                const QPointF pt = centre + QPointF(r * std::cos(a), r * std::sin(a));
                i ? star.lineTo(pt) : star.moveTo(pt);
            }
            star.closeSubpath();
            p.fillPath(star, QColor(240, 190, 20));
            break;
        }
        case Glyph::Preferences:
            // The thick dotted circle forms the gear's teeth; the filled rings drawn over it form
            // the body and the hole.
            p.setPen(QPen(c, 3.0, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
            p.setPen(QPen(c, 1.5));
            p.setBrush(QColor(220, 220, 230));
            p.drawEllipse(QRectF(4, 4, 8, 8));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(6, 6, 4, 4));
            break;
        case Glyph::Spare:
        case Glyph::Spare2:
            drawPage(p);
            break;
    }
}

}  // namespace

// Returns a null pixmap for an index outside 1 to kImageCount. The painter is scaled by size/16,
// so each glyph drawn in 16-unit coordinates fills the pixmap; at size 32 each unit becomes 2
// pixels. The transparent fill keeps the corners outside the glyph see-through.
QPixmap drawnImage(int index, int size) {
    if (index < 1 || index > kImageCount) return {};
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    const ImageRow& row = kImages[index - 1];
    drawGlyph(p, row.glyph, QColor::fromRgb(row.colour));
    return pm;
}

// Builds the drawn icon at 16, 24 and 32 pixels so Qt can pick the closest size. When the row
// names a theme icon, it asks the theme for that icon with the drawn one as the fallback. A row
// with an empty name returns the drawn icon directly.
QIcon imlNormal(int index) {
    if (index < 1 || index > kImageCount) return {};
    QIcon drawn;
    for (int size : {16, 24, 32}) drawn.addPixmap(drawnImage(index, size));
    const char* theme = kImages[index - 1].theme;
    if (*theme) return QIcon::fromTheme(QString::fromLatin1(theme), drawn);
    return drawn;
}

// A rounded square with a blue gradient from top-left to bottom-right, overlaid by a translucent
// white V and a yellow rising line. Pen widths, the corner radius and all points are fractions of
// size, and the one-pixel inset keeps the antialiased edge inside the pixmap.
QPixmap productPicture(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, size, size);
    QLinearGradient grad(r.topLeft(), r.bottomRight());
    grad.setColorAt(0, QColor(40, 110, 200));
    grad.setColorAt(1, QColor(10, 50, 120));
    p.setPen(Qt::NoPen);
    p.setBrush(grad);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), size / 6.0, size / 6.0);
    // A rising line of prices over a "V".
    p.setPen(QPen(QColor(255, 255, 255, 90), size / 8.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPolyline(QPolygonF({QPointF(size * 0.22, size * 0.3), QPointF(size * 0.5, size * 0.78),
                              QPointF(size * 0.78, size * 0.3)}));
    p.setPen(QPen(QColor(255, 210, 60), size / 14.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(
        QPolygonF({QPointF(size * 0.15, size * 0.7), QPointF(size * 0.35, size * 0.55),
                   QPointF(size * 0.55, size * 0.62), QPointF(size * 0.85, size * 0.25)}));
    return pm;
}

// Places the product picture at nine tenths of the height, centred vertically at the left. The
// name is written in bold at half the height in the area that starts one height from the left. For
// a height of 40, the picture is 36 pixels placed 2 pixels down, and the text box runs from x = 40
// to the full width.
QPixmap logoPicture(int width, int height) {
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(0, (height - height * 9 / 10) / 2, productPicture(height * 9 / 10));
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(height / 2);
    p.setFont(f);
    p.setPen(QColor(10, 50, 120));
    p.drawText(QRect(height, 0, width - height, height), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Mirandex"));
    return pm;
}

// Only one edition sets a window icon, the plain picture from index 1. In any other edition this
// call leaves the window's icon untouched.
void setEditionWindowIcon(QWidget& window) {
    // The edition is the process's own, fixed at start: every window asks it here.
    if (data::g().edition == data::kEditionVelkaron) window.setWindowIcon(editionWindowIcon(1));
}

// Index 1 gives the plain product picture at 16, 32 and 48 pixels; any other index tints each size
// with translucent red. SourceAtop paints only where the picture is already drawn, so the
// transparent corners around the rounded square stay clear.
QIcon editionWindowIcon(int index) {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        if (index == 1) {
            icon.addPixmap(productPicture(size));
        } else {
            QPixmap pm = productPicture(size);
            QPainter p(&pm);
            p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            p.fillRect(pm.rect(), QColor(160, 30, 30, 110));
            icon.addPixmap(pm);
        }
    }
    return icon;
}

// The pixmap is not cleared first because the gradient fill covers every pixel. The gradient runs
// along the diagonal from the top-left corner to the bottom-right corner.
QPixmap bannerPicture(int width, int height) {
    QPixmap pm(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient grad(0, 0, width, height);
    grad.setColorAt(0, QColor(12, 45, 105));
    grad.setColorAt(1, QColor(45, 115, 200));
    p.fillRect(pm.rect(), grad);
    // A faint price line across the banner.
    p.setPen(QPen(QColor(255, 255, 255, 60), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF line;
    const double ys[] = {0.8, 0.7, 0.75, 0.55, 0.6, 0.4, 0.45, 0.25};
    // Eight points are spread evenly across the width at i/7 of it, so the line reaches both
    // edges. Their heights come from ys as fractions of the height, falling overall from 0.8 to
    // 0.25, so the line rises to the right.
    for (int i = 0; i < 8; ++i) line << QPointF(width * i / 7.0, height * ys[i]);
    p.drawPolyline(line);
    return pm;
}

// A transparent 12-pixel square holding a right-pointing filled triangle in the product blue.
QPixmap bulletPicture() {
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tri;
    tri.moveTo(3, 2);
    tri.lineTo(10, 6);
    tri.lineTo(3, 10);
    tri.closeSubpath();
    p.fillPath(tri, QColor(40, 110, 200));
    return pm;
}

// Index 11 is the Contents row, so this gives the drawn question-mark circle at 16 pixels, without
// the theme lookup that imlNormal would do.
QIcon helpPicture() { return QIcon(drawnImage(11, 16)); }

}  // namespace shell
