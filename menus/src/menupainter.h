#pragma once

class QAction;
class QMenu;
class QPainter;
class QStyle;
class QStyleOptionMenuItem;

namespace menus {

class clsMyMenu;

// `drawMenuItem`: paints one item of a served popup from its records, whole, whatever part of
// it Qt repaints. The arrow of a submenu item comes from the base style.
void drawMenuItem(QPainter* painter, const QStyleOptionMenuItem& option, QMenu* menu,
                  QAction* action, clsMyMenu& store, const QStyle* base);
// The side-bar strip of a served popup, painted with the popup's panel before its items.
void drawSideBar(QPainter* painter, QMenu* menu, clsMyMenu& store);

}  // namespace menus
