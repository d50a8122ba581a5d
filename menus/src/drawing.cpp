/*
 * Drawing helpers for the owner-drawn popups. Each draws through the painter from menuDC and does
 * nothing when there is none. Colours come from a palette copied from the application's QMenu
 * palette on first use, or set by setMenuPalette. Rectangles and lines are filled with the pen's
 * colour, and text is placed from a MenuRect that the call updates. Pictures are drawn with a
 * transparent colour, with their own alpha, or with an embossed disabled look worked out on the
 * target image. Side-bar gradients are built as an image that darkens row by row.
 */
#include "menus/drawing.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "menus/caption.h"
#include "menus/menufonts.h"
#include "menus/sidebar.h"

namespace menus {

namespace {

QPalette& palette() {
    // Copied once, so later changes to the application's palette reach the menus only through
    // setMenuPalette.
    static QPalette p = QApplication::palette("QMenu");
    return p;
}

// The system colours by the palette's roles.
struct ColourRow {
    SystemColour colour;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};
constexpr ColourRow kSystemColours[] = {
    {SystemColour::Menu, QPalette::Active, QPalette::Window},
    {SystemColour::MenuText, QPalette::Active, QPalette::WindowText},
    {SystemColour::Highlight, QPalette::Active, QPalette::Highlight},
    {SystemColour::HighlightText, QPalette::Active, QPalette::HighlightedText},
    {SystemColour::GrayText, QPalette::Disabled, QPalette::WindowText},
    {SystemColour::Light3D, QPalette::Active, QPalette::Midlight},
    {SystemColour::ButtonHighlight, QPalette::Active, QPalette::Light},
    {SystemColour::ButtonShadow, QPalette::Active, QPalette::Dark},
    {SystemColour::DarkShadow3D, QPalette::Active, QPalette::Shadow},
};

// A bitmap's area with its transparent colour left out, drawn by a painter.
void drawTransparent(QPainter& painter, const QImage& bitmap, int x, int y, int width, int height,
                     int sourceX, int sourceY, qint32& transparent) {
    if (bitmap.isNull()) return;
    if (transparent < 0) {
        // With no colour given, the top-left pixel of the whole bitmap (not of the source area) is
        // the transparent one. The caller's variable keeps it for later calls.
        transparent = colourValue(bitmap.pixelColor(0, 0));
    }
    const QRgb leftOut = colourOf(transparent).rgb() & 0xFFFFFF;
    QImage part =
        bitmap.copy(sourceX, sourceY, width, height).convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < part.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(row));
        for (int col = 0; col < part.width(); ++col)
            line[col] = (line[col] & 0xFFFFFF) == leftOut ? 0 : (line[col] | 0xFF000000u);
    }
    painter.drawImage(x, y, part);
}

// A copy of the picture as the rule of its kind and mode draws it.
void drawCopy(QPainter& painter, const MenuPicture& picture, const QImage& copy, int x, int y,
              int mode, qint32 transparent) {
    // transparent is a copy here, so a colour found for one picture is not kept for the next.
    if (picture.kind == PictureKind::Icon)
        painter.drawImage(x, y, copy);  // its alpha is its mask, in every mode
    else if (mode == 2)
        painter.drawImage(x, y, copy.convertToFormat(QImage::Format_RGB32));
    else
        drawTransparent(painter, copy, x, y, copy.width(), copy.height(), 0, 0, transparent);
}

}  // namespace

QColor systemColour(SystemColour colour) {
    for (const ColourRow& row : kSystemColours)
        if (row.colour == colour) return palette().color(row.group, row.role);
    return {};
}

void setMenuPalette(const QPalette& p) { palette() = p; }

QPen createSolidPen(int width, const QColor& colour) {
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Cosmetic, so it is one device pixel wide whatever the painter's transform.
    pen.setCosmetic(true);
    return pen;
}

void drawRectangle(int left, int top, int right, int bottom) {
    QPainter* p = menuDC();
    // Right and bottom are exclusive: (0, 0, 4, 3) covers four columns and three rows. An empty or
    // inverted rectangle draws nothing.
    if (!p || right <= left || bottom <= top) return;
    const QPen pen = p->pen();
    if (pen.style() == Qt::NoPen) {
        p->fillRect(QRect(left, top, right - left, bottom - top), p->brush());
        return;
    }
    // Outline and fill inside the rectangle, as a one-pixel pen draws it.
    p->fillRect(QRect(left, top, right - left, bottom - top), p->brush());
    p->fillRect(QRect(left, top, right - left, 1), pen.color());
    p->fillRect(QRect(left, bottom - 1, right - left, 1), pen.color());
    p->fillRect(QRect(left, top, 1, bottom - top), pen.color());
    p->fillRect(QRect(right - 1, top, 1, bottom - top), pen.color());
}

void drawLineTo(QPoint from, QPoint to) {
    QPainter* p = menuDC();
    if (!p || from == to) return;
    // Every line the menus draw runs along a row or a column.
    const QPoint step((to.x() > from.x()) - (to.x() < from.x()),
                      (to.y() > from.y()) - (to.y() < from.y()));
    // The end point is left out. From (2, 5) to (2, 1) the step is (0, -1) and the last pixel is
    // (2, 2), so rows 2 to 5 are filled. A following line can then start where this one stopped
    // without drawing that pixel twice.
    const QPoint last = to - step;
    const QColor colour = p->pen().color();
    p->fillRect(QRect(QPoint(std::min(from.x(), last.x()), std::min(from.y(), last.y())),
                      QPoint(std::max(from.x(), last.x()), std::max(from.y(), last.y()))),
                colour);
}

void drawMenuText(int x, int y, MenuRect& rect, const QString& caption, const QString& shortcut,
                  int hotKeyEdge, const QColor& colour, bool centred, int offset) {
    QPainter* p = menuDC();
    if (!p) return;
    p->save();
    p->setPen(colour);
    const int flags =
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextDontClip;
    const int r = rect.right;
    if (centred) {
        rect.right = rect.left + measureMenuText(p->font(), caption).width();
        // Example with left 0, right 100, offset 10 and a width of 40: left becomes 35 and right
        // 75, centring the caption between offset and the old right edge.
        rect.left = offset + (r - offset - rect.right) / 2;
        rect.right = rect.right + rect.left;
    } else {
        rect.left = x + offset;
    }
    rect.top = y;
    // bottom arrives as a height and leaves as an absolute row.
    rect.bottom = rect.bottom + y;
    const int high = QFontMetrics(p->font()).height();
    // The 4096-wide box and TextDontClip keep long captions whole; "&" is drawn as an underline
    // under the access key.
    p->drawText(QRect(rect.left, rect.top, 4096, high), flags, caption);
    if (!shortcut.isEmpty()) {
        // Uncentred, the shortcut sits hotKeyEdge from x: with x 20, offset 5 and hotKeyEdge 80,
        // the caption starts at 25 and the shortcut at 100.
        rect.left = rect.left + hotKeyEdge - offset;
        rect.top = y;
        p->drawText(QRect(rect.left, rect.top, 4096, high), flags, shortcut);
    }
    p->restore();
}

void drawEdge3D(int left, int top, int right, int bottom, bool drawn, bool sunken) {
    QPainter* p = menuDC();
    if (!p) return;
    const SystemColour light = sunken ? SystemColour::ButtonShadow : SystemColour::ButtonHighlight;
    const SystemColour dark = sunken ? SystemColour::ButtonHighlight : SystemColour::ButtonShadow;
    // With drawn false both halves take the menu colour, erasing the edge; sunken swaps light and
    // dark.
    const QColor first = systemColour(drawn ? light : SystemColour::Menu);
    const QColor second = systemColour(drawn ? dark : SystemColour::Menu);
    p->save();
    p->setPen(createSolidPen(1, first));
    // Left and top take the first colour, right and bottom the second, two pixels inside the
    // horizontal ends. Each line leaves out its end point, so every corner is drawn once.
    drawLineTo({left + 2, bottom}, {left + 2, top});
    drawLineTo({left + 2, top}, {right - 2, top});
    p->setPen(createSolidPen(1, second));
    drawLineTo({right - 2, top}, {right - 2, bottom});
    drawLineTo({right - 2, bottom}, {left + 2, bottom});
    p->restore();
}

void drawCheckMark(const MenuRect& item, const QColor& colour, int baseX) {
    QPainter* p = menuDC();
    if (!p) return;
    const int x0 = static_cast<qint16>(baseX + 6);
    const int y0 = static_cast<qint16>(item.top + 6);
    // A polyline relative to (baseX + 6, item.top + 6), with both coordinates first cut to 16
    // bits; each segment's end is the next one's start.
    static constexpr QPoint kTick[] = {{1, 4}, {2, 4}, {2, 5}, {3, 5}, {3, 6}, {4, 6}, {4, 4},
                                       {5, 4}, {5, 2}, {6, 2}, {6, 1}, {7, 1}, {7, 0}};
    p->save();
    p->setPen(createSolidPen(1, colour));
    for (size_t i = 0; i + 1 < std::size(kTick); ++i)
        drawLineTo(QPoint(x0, y0) + kTick[i], QPoint(x0, y0) + kTick[i + 1]);
    p->restore();
}

void rasterPSDPxax(QImage& target, QPoint at, const QImage& work, const QColor& colour) {
    const QRgb brush = colour.rgb() & 0xFFFFFF;
    for (int row = 0; row < work.height(); ++row) {
        const int ty = at.y() + row;
        if (ty < 0 || ty >= target.height()) continue;
        for (int col = 0; col < work.width(); ++col) {
            const int tx = at.x() + col;
            if (tx < 0 || tx >= target.width()) continue;
            const QRgb s = work.pixel(col, row) & 0xFFFFFF;
            const QRgb d = target.pixel(tx, ty) & 0xFFFFFF;
            // Where a work pixel's bits are set the target is kept, and where they are clear the
            // brush shows. A white work pixel therefore leaves the target, and a black one takes
            // the brush colour. Pixels outside the target are skipped, and every result is opaque.
            target.setPixel(tx, ty, 0xFF000000u | (d & s) | (brush & ~s & 0xFFFFFF));
        }
    }
}

void drawMenuIcon(const MenuPicture& picture, const MenuRect& rect, bool disabled, bool colourWork,
                  int mode, int xOffset, int yOffset, int cx, int cy, qint32 transparent) {
    QPainter* p = menuDC();
    if (!p || picture.isNull() || cx <= 0 || cy <= 0) return;
    QImage copy = picture.pixmap.toImage();
    // Scaled to exactly cx by cy, whatever the picture's aspect.
    if (copy.size() != QSize(cx, cy)) copy = copy.scaled(cx, cy);
    const int x = rect.left + xOffset;
    const int y = rect.top + yOffset;
    if (!disabled) {
        drawCopy(*p, picture, copy, x, y, mode, transparent);
        return;
    }
    // The embossed look, worked out on the painter's own image.
    QImage work(cx, cy, QImage::Format_RGB32);
    // Pixels that are left out stay white, and white leaves the target untouched in the emboss.
    work.fill(Qt::white);
    {
        QPainter w(&work);
        drawCopy(w, picture, copy, 0, 0, mode, transparent);
    }
    // Without colour work, a threshold to black and white decides which pixels take the emboss
    // colours.
    if (!colourWork)
        work = work.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
                   .convertToFormat(QImage::Format_RGB32);
    // The disabled look is written into the device's pixels directly. It appears only when that
    // device is a QImage, and it bypasses the painter's clipping; hence the transform is applied
    // by hand.
    auto* target = dynamic_cast<QImage*>(p->device());
    if (!target) return;
    const QPoint at = p->transform().map(QPoint(x, y));
    // The highlight is drawn one pixel down and right first; the shadow drawn over it gives the
    // embossed edge.
    rasterPSDPxax(*target, at + QPoint(1, 1), work, systemColour(SystemColour::ButtonHighlight));
    rasterPSDPxax(*target, at, work, systemColour(SystemColour::ButtonShadow));
}

void drawTransparentBitmap(const QImage& bitmap, int x, int y, int width, int height, int sourceX,
                           int sourceY, qint32& transparent) {
    // transparent is taken by reference, so a colour found here stays with the caller.
    if (QPainter* p = menuDC())
        drawTransparent(*p, bitmap, x, y, width, height, sourceX, sourceY, transparent);
}

QImage sideBarGradient(qint32 startColour, int width, int height, const QColor& background) {
    // The strip is at least 1 by 1 and starts in the background colour. Rows 0 to height - 2 are
    // painted, so the last row keeps the background.
    QImage strip(qMax(width, 1), qMax(height, 1), QImage::Format_RGB32);
    strip.fill(background);
    qint32 colour = startColour;
    for (int i = 1; i <= height - 1; ++i) {
        // Each row darkens by 0, 1 or 2 from the one above, since 2 * i / height stays below 2.
        // For a height of 8 the steps are 0, 0, 1, 1, 1, 2, 2.
        const int d = static_cast<int>(roundHalfEven(2.0 / height * i));
        // Red is the low byte of the value; each channel stops at 0.
        const int red = std::clamp(colour % 256 - d, 0, 255);
        const int green = std::clamp((colour / 256) % 256 - d, 0, 255);
        const int blue = std::clamp((colour / 65536) % 256 - d, 0, 255);
        colour = red | (green << 8) | (blue << 16);
        for (int x = 0; x < width; ++x) strip.setPixel(x, i - 1, QColor(red, green, blue).rgb());
    }
    return strip;
}

void drawSideBarGradient(qint32 startColour, const MenuRect& strip) {
    QPainter* p = menuDC();
    if (!p || strip.right <= 0 || strip.bottom <= 0) return;
    // Drawn from the painter's origin: right and bottom serve as width and height, and left and
    // top are ignored.
    p->drawImage(
        0, 0,
        sideBarGradient(startColour, strip.right, strip.bottom, systemColour(SystemColour::Menu)));
}

}  // namespace menus
