#pragma once

#include <QObject>

namespace data {

// Tells the windows that show which export formats are on (the main window's Export format
// marks, the getting-started window's format links) to show them again: after every settings
// load, the one at start and the one after each Easy Configuration run, and whenever a stored
// change switches a format on or off (the export-location dialog, the wizard's list set-up).
class SettingsSignals : public QObject {
    Q_OBJECT
  signals:
    void exportFormatsChanged();
};

SettingsSignals& settingsSignals();

}  // namespace data
