#pragma once

#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace platform {

// Places the window in the middle of the screen, not of its owner; a window moved before it is
// shown keeps the place.
inline void centreOnScreen(QWidget* w) {
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = w->rect();
    frame.moveCenter(screen->geometry().center());
    w->move(frame.topLeft());
}

// Places the window in the middle of `over` (of the screen when there is none), kept on the
// screen's free area as far as it fits.
inline void centreOver(QWidget* w, const QWidget* over) {
    const QScreen* screen =
        over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The window's frame is not known before it is shown; the owner's is the best guess.
    QMargins margins;
    if (over) {
        const QRect inner = over->geometry(), outer = over->frameGeometry();
        margins = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                           outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    QRect frame = w->rect().marginsAdded(margins);
    frame.moveCenter(over ? over->frameGeometry().center() : area.center());
    const QPoint last = area.bottomRight() + QPoint(1, 1) - QPoint(frame.width(), frame.height());
    frame.moveTopLeft({std::max(area.left(), std::min(frame.left(), last.x())),
                       std::max(area.top(), std::min(frame.top(), last.y()))});
    w->move(frame.topLeft());  // a window's position is its frame's
}

}  // namespace platform
