#pragma once

class QLabel;
class QString;
class QWidget;

namespace platform {

// The bold, centred question line that the program's small download dialogs open with.
QLabel* boldCentredLabel(const QString& text, QWidget* parent);

}  // namespace platform
