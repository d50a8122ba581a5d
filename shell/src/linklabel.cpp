/*
 * A QLabel that acts as a link. It shows a pointing-hand cursor and, only while enabled, emits
 * clicked when a left-button release lands inside it and hovered when the pointer enters. Its
 * colour is the palette's WindowText for both active and inactive windows.
 */
#include "shell/linklabel.h"

#include <QMouseEvent>

namespace shell {

void setTextColour(QWidget* label, const QColor& colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, colour);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    label->setPalette(pal);
}

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void LinkLabel::setColour(const QColor& colour) { setTextColour(this, colour); }

QColor LinkLabel::colour() const { return palette().color(QPalette::Active, QPalette::WindowText); }

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The release must fall inside the label, so pressing and then dragging off it does not count
    // as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        isEnabled())
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    if (isEnabled()) emit hovered();
    QLabel::enterEvent(event);
}

}  // namespace shell
