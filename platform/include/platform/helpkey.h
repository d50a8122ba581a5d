#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace platform {

// Whether the event is F1 pressed anywhere in the window: a window filters its own and its
// controls' keys so that F1 shows its help whichever control has the focus.
inline bool isHelpKeyFor(const QWidget* window, QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    return w && (w == window || window->isAncestorOf(w));
}

}  // namespace platform
