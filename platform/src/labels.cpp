/*
 * Makes a QLabel whose text is bold and centred, starting from the label's own font.
 */
#include "platform/labels.h"

#include <QFont>
#include <QLabel>

namespace platform {

QLabel* boldCentredLabel(const QString& text, QWidget* parent) {
    // The parent, when not null, takes ownership of the label; otherwise the caller must delete
    // it.
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace platform
