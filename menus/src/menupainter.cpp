/*
 * Paints hooked popup items and their side-bar strip from the records the engine prepared.
 * `drawMenuItem` selects the action's record, reads the popup's panel, paints the item on an
 * off-screen image with the menu drawing target pointed at it, then copies the image to the popup.
 * `drawSideBar` paints the panel's strip as one image. `takeLayout` turns panel columns into
 * shared offsets that `paintOrdinary` and `paintSeparator` read, so it runs before them. The
 * previous drawing target is saved and restored around each painting.
 */
#include "menupainter.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>

#include "menus/clsmymenu.h"
#include "menus/drawing.h"
#include "menus/engine.h"
#include "menus/menufonts.h"
#include "menus/sidebar.h"
#include "menus/words.h"

namespace menus {

namespace {

// The popup's layout: where check box, icon and frame start, and where texts start.
void takeLayout(const PanelArray& panel, const QMenu* menu) {
    MenuPaintState& s = menuPaintState();
    // The icon column is panel[3] + 5 wide: 28 with images, 10 without.
    s.iconColumn = panel[3] != 0 ? panel[3] + 5 : 0;
    // Texts start after the icon column and the side bar plus 3 pixels.
    s.sideBarEdge = panel[4] != 0 ? panel[4] + 3 : 0;
    s.textLeft = s.iconColumn + s.sideBarEdge;
    s.lastPanelMenu = menu;
}

// The item's colours by its state.
struct ItemColours {
    QColor fill;
    QColor text;
    QColor checkBox;
};
ItemColours coloursFor(bool selected, bool disabled) {
    // A disabled item's text is drawn once in `HighlightText` and then again in gray one pixel up
    // and left by `paintOrdinary`, giving an engraved look.
    if (disabled)
        return {systemColour(SystemColour::Menu), systemColour(SystemColour::HighlightText),
                systemColour(SystemColour::Menu)};
    if (selected)
        return {systemColour(SystemColour::Highlight), systemColour(SystemColour::HighlightText),
                systemColour(SystemColour::Light3D)};
    return {systemColour(SystemColour::Menu), systemColour(SystemColour::MenuText),
            systemColour(SystemColour::Light3D)};
}

void paintOrdinary(QPainter& p, const QStyleOptionMenuItem& option, clsMyMenu& store,
                   const ItemColours& colours, const MenuRect& item) {
    const MenuPaintState& s = menuPaintState();
    const bool selected = option.state & QStyle::State_Selected;
    const bool disabled = !(option.state & QStyle::State_Enabled);
    const bool checked = option.checkType != QStyleOptionMenuItem::NotCheckable && option.checked;
    const bool hasIcon = store.Icon() > 0 && store.hasImageViewer();

    // With an icon, the fill starts just left of the text; otherwise it starts at the side-bar
    // edge.
    drawRectangle(hasIcon ? s.textLeft - 2 : s.sideBarEdge, item.top, item.right, item.bottom);

    // The shortcut part begins with the blank that ends the caption part.
    const QString caption = store.Caption();
    QString captionPart = caption;
    QString shortcutPart;
    const int hotKey = store.HotKeyPos();
    // For example, caption "Open Ctrl+O" with hot key 5 gives the shortcut part " Ctrl+O" and the
    // caption part "Open ".
    if (hotKey > 0 && hotKey <= caption.size()) {
        shortcutPart = caption.mid(hotKey - 1);
        captionPart = caption.left(caption.indexOf(shortcutPart) + 1);
    }
    MenuRect r = item;
    drawMenuText(s.textLeft, item.top + 3, r, captionPart, shortcutPart, store.HotKeyEdge(),
                 colours.text, false, 0);
    if (disabled) {
        MenuRect engraved{item.left - 1, item.top - 1, item.right - 1, item.bottom - 1};
        drawMenuText(s.textLeft - 1, item.top + 2, engraved, captionPart, shortcutPart,
                     store.HotKeyEdge(), systemColour(SystemColour::GrayText), false, 0);
    }
    // A checked item gets a sunken box in the icon column; the check mark is drawn only when there
    // is no icon.
    if (checked) {
        p.setBrush(colours.checkBox);
        drawRectangle(s.sideBarEdge, item.top, s.textLeft - 5, item.bottom - 1);
        drawEdge3D(s.sideBarEdge - 2, item.top, s.textLeft - 3, item.bottom - 2, true, true);
        if (!hasIcon)
            drawCheckMark(item,
                          systemColour(disabled ? SystemColour::GrayText : SystemColour::MenuText),
                          s.sideBarEdge);
    }
    if (hasIcon) {
        const IconData data = store.GetIconData(store.Icon());
        const int height = item.bottom - item.top;
        // The 16×16 icon is centred vertically: an item 22 high puts it 3 pixels down.
        const MenuRect at{s.sideBarEdge + 4, item.top + (height - 16) / 2, 0, 0};
        drawMenuIcon(data.picture, at, disabled, true, data.mark, 0, 0, 16, 16, -1);
        p.setBrush(colours.fill);
        // An enabled, unchecked icon gets an edge around it, drawn according to the selection
        // state.
        if (!disabled && !checked)
            drawEdge3D(s.sideBarEdge, item.top, s.textLeft - 5, item.bottom - 1, selected, false);
    }
}

void paintSeparator(QPainter& p, const QStyleOptionMenuItem& option, clsMyMenu& store,
                    const MenuRect& item) {
    const MenuPaintState& s = menuPaintState();
    const bool checked = option.checkType != QStyleOptionMenuItem::NotCheckable && option.checked;
    const QString caption = store.Caption();
    // A titled separator uses the title font and draws lines on both sides of its title, 4 pixels
    // clear of it.
    if (!caption.isEmpty()) {
        selectMenuFont(true, &p, -1);
        MenuRect title = item;
        drawMenuText(item.left, item.top + 3, title, caption, QString(), 0,
                     systemColour(SystemColour::Highlight), true, s.sideBarEdge);
        // A checked separator draws its title without lines.
        if (!checked) {
            const int midY = item.top + (item.bottom - item.top) / 2;
            drawEdge3D(s.sideBarEdge + 4, midY, title.left - 4, midY + 1, true, false);
            drawEdge3D(title.right + 4, midY, item.right - 4, midY + 1, true, false);
        }
    } else if (!checked) {
        drawEdge3D(item.left + s.sideBarEdge, item.top + 2, item.right - 4, item.bottom - 2, true,
                   false);
    }
}

}  // namespace

void drawMenuItem(QPainter* painter, const QStyleOptionMenuItem& option, QMenu* menu,
                  QAction* action, clsMyMenu& store, const QStyle* base) {
    // Nothing is painted for an action without a record or for an empty rectangle.
    if (!store.SetMenuID(action, menu, false) || option.rect.isEmpty()) return;
    setCurrentPopupMenu(menu);
    setMenuPalette(menu->palette());
    const int status = store.Status();
    if (status & kStatusSideBar) return;  // the strip is the panel's, painted before the items

    // The item is painted whole on an image of its own, from its rectangle's left edge.
    QImage image(option.rect.size(), QImage::Format_RGB32);
    image.fill(systemColour(SystemColour::Menu));
    QPainter p(&image);
    QPainter* saved = menuDC();
    // The drawing helpers paint through the menu drawing target, so it points at the image until
    // painting ends.
    setMenuDC(&p);
    PanelArray panel{};
    QString sideBarText;
    store.GetPanelInformation(panel, sideBarText);
    takeLayout(panel, menu);

    selectMenuFont(true, &p, 0);
    const bool selected = option.state & QStyle::State_Selected;
    const bool disabled = !(option.state & QStyle::State_Enabled);
    const ItemColours colours = coloursFor(selected, disabled);
    p.setBrush(colours.fill);
    p.setPen(createSolidPen(1, colours.fill));
    const MenuRect item{0, 0, image.width(), image.height()};
    if (status & kStatusSeparator) {
        paintSeparator(p, option, store, item);
    } else {
        paintOrdinary(p, option, store, colours, item);
        if (option.menuItemType == QStyleOptionMenuItem::SubMenu) {
            // The arrow takes the room the item has beyond its panel, clear of the texts.
            QStyleOption arrow = option;
            const int size = 9;
            // A 9-pixel arrow, centred vertically, `kCheckMarkRoom` in from the right edge.
            arrow.rect = QRect(item.right - kCheckMarkRoom, (item.bottom - size) / 2, size, size);
            arrow.palette.setColor(QPalette::ButtonText, colours.text);
            arrow.palette.setColor(QPalette::WindowText, colours.text);
            arrow.state &= ~QStyle::State_Selected;
            base->drawPrimitive(QStyle::PE_IndicatorArrowRight, &arrow, &p, menu);
        }
    }
    p.end();
    setMenuDC(saved);
    // The side-bar strip left of the item is the panel's.
    const int strip = panel[10] != 0 ? qBound(0, panel[4], image.width()) : 0;
    painter->drawImage(option.rect.topLeft() + QPoint(strip, 0), image,
                       image.rect().adjusted(strip, 0, 0, 0));
}

void drawSideBar(QPainter* painter, QMenu* menu, clsMyMenu& store) {
    // The strip starts where the items start: at the first one that takes room.
    QAction* recorded = nullptr;
    QPoint origin;
    bool placed = false;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible()) continue;
        // The first visible action that has a record gives the panel.
        if (!recorded && store.SetMenuID(action, menu, false)) recorded = action;
        const QRect r = menu->actionGeometry(action);
        if (!placed && !r.isEmpty()) {
            origin = r.topLeft();
            placed = true;
        }
    }
    // The record is selected again, since the geometry loop may have changed which record is
    // current.
    if (!recorded || !placed || !store.SetMenuID(recorded, menu, false)) return;
    PanelArray panel{};
    QString text;
    MenuPicture picture;
    store.GetPanelInformation(panel, text, &picture);
    // A strip needs panel[10] set and a positive width and height.
    if (panel[10] == 0 || panel[4] <= 0 || panel[1] <= 0) return;
    setMenuPalette(menu->palette());

    QImage strip(panel[4], panel[1], QImage::Format_RGB32);
    QPainter p(&strip);
    QPainter* saved = menuDC();
    setMenuDC(&p);
    const QColor background = colourOf(panel[6]);
    p.setBrush(background);
    p.setPen(createSolidPen(1, background));
    drawRectangle(0, 0, panel[4], panel[1]);
    const MenuRect whole{0, 0, panel[4], panel[1]};
    // The side bar shows either a picture or rotated text.
    if (panel[9] & kSideBarPicture) {
        drawMenuIcon(picture, whole, false, true, 2, loWord(panel[5]), hiWord(panel[5]),
                     loWord(panel[7]), hiWord(panel[7]), panel[6]);
    } else if (const QFont* font = store.font(panel[10])) {
        if (panel[9] & kSideBarGradient) drawSideBarGradient(panel[6], whole);
        const int height = loWord(panel[5]);
        const int width = hiWord(panel[5]);
        // Centred in the strip, running upward from the bottom.
        const int left = (panel[4] - height) / 2;
        const int top = width + (panel[1] - width) / 2;
        p.setFont(*font);
        p.setPen(colourOf(panel[7]));
        p.translate(left, top);
        p.rotate(-90);
        p.drawText(QRect(0, 0, width, height),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
    }
    p.end();
    setMenuDC(saved);
    painter->drawImage(origin, strip);
}

}  // namespace menus
