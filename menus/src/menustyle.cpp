#include "menustyle.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include "menupainter.h"
#include "menus/drawing.h"
#include "menus/engine.h"

namespace menus {

namespace {

QStyle* freshBaseStyle() {
    // A proxy owns its base: never the application's own style object.
    return QStyleFactory::create(QApplication::style()->name());
}

// The item a size is asked for: the popup's visible action of that text and kind. The option
// carries no action, and sizes are asked while the item rectangles are being built.
QAction* itemForOption(const QMenu* menu, const QStyleOptionMenuItem& option) {
    const bool separator = option.menuItemType == QStyleOptionMenuItem::Separator;
    const bool subMenu = option.menuItemType == QStyleOptionMenuItem::SubMenu;
    const QString text = option.text.section(QLatin1Char('\t'), 0, 0);
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator() != separator) continue;
        if ((action->menu() != nullptr) != subMenu) continue;
        if (action->text().section(QLatin1Char('\t'), 0, 0) == text) return action;
    }
    return nullptr;
}

// The raised border the system draws around every popup menu: light and highlight on the top and
// left, dark shadow and shadow on the bottom and right, outer line first.
constexpr int kPopupBorder = 2;

void drawPopupBorder(QPainter* painter, const QRect& rect) {
    const struct {
        SystemColour topLeft, bottomRight;
    } lines[kPopupBorder] = {{SystemColour::Light3D, SystemColour::DarkShadow3D},
                             {SystemColour::ButtonHighlight, SystemColour::ButtonShadow}};
    QRect r = rect;
    for (const auto& line : lines) {
        painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), systemColour(line.topLeft));
        painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), systemColour(line.topLeft));
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1),
                          systemColour(line.bottomRight));
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), systemColour(line.bottomRight));
        r.adjust(1, 1, -1, -1);
    }
}

clsMyMenu* storeOfMenu(const QMenu* menu) {
    QWidget* window = windowOfPopup(menu);
    clsMyMenu* own = menuStore(window);
    return own ? menuStore(own->ParentForm) : nullptr;
}

}  // namespace

MenuStyle::MenuStyle(QMenu* menu) : QProxyStyle(freshBaseStyle()), menu_(menu) {}

int MenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
    if (metric == PM_MenuPanelWidth && widget == menu_) return kPopupBorder;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize MenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const {
    if (type == CT_Menu) return size;  // no margin of its own around the items
    if (type == CT_MenuItem && widget == menu_) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        clsMyMenu* store = storeOfMenu(menu_);
        QAction* action = item ? itemForOption(menu_, *item) : nullptr;
        // The panel's width, and the room the system adds to it for a submenu's arrow.
        if (store && action && store->SetMenuID(action, menu_, false))
            return {store->PanelWidth() + kCheckMarkRoom, store->ItemHeight()};
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void MenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameMenu && widget == menu_) {
        setMenuPalette(menu_->palette());
        drawPopupBorder(painter, option->rect);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_PanelMenu || widget != menu_) return;
    clsMyMenu* store = storeOfMenu(menu_);
    if (!store) return;
    // Inside the base style's frame the popup has the menu colour, and its side bar.
    setMenuPalette(menu_->palette());
    const int frame = pixelMetric(PM_MenuPanelWidth, nullptr, widget);
    painter->fillRect(option->rect.adjusted(frame, frame, -frame, -frame),
                      systemColour(SystemColour::Menu));
    drawSideBar(painter, menu_, *store);
}

void MenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    if (element == CE_MenuItem && widget == menu_) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        clsMyMenu* store = storeOfMenu(menu_);
        QAction* action = item ? menu_->actionAt(option->rect.center()) : nullptr;
        if (store && action && store->SetMenuID(action, menu_, false)) {
            drawMenuItem(painter, *item, menu_, action, *store, baseStyle());
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

}  // namespace menus
