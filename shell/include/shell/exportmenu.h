#pragma once

#include <QChar>
#include <QString>
#include <array>

// The Export format menu of the main window as the shell shows it: each item's caption with its
// owner-drawn mark-up ("{img:13}" marks a format that is switched on) and its check mark. The
// main window owns one; the export-location dialog changes it through the window.
namespace shell {

struct ExportMenuItem {
    QString name;     // menuexcel, menuamibroker, ...
    QString caption;  // with the owner-drawn menu mark-up
    bool checked = false;
};
inline constexpr int kExportMenuCount = 11;

class ExportMenu {
  public:
    ExportMenu();  // the designed captions, nothing marked

    using Items = std::array<ExportMenuItem, kExportMenuCount>;
    const Items& items() const { return items_; }
    ExportMenuItem& item(int index) { return items_.at(static_cast<size_t>(index)); }
    const ExportMenuItem& item(int index) const { return items_.at(static_cast<size_t>(index)); }
    // The item's caption; empty for a name that is no item.
    QString caption(const QString& name) const;

    // The formats as the settings hold them: each item marked exactly when its format is on;
    // the item of a format that is off also loses its check mark.
    void showSwitches();
    // "&OK" of the export-location dialog switched the format of the code on or off.
    void setSwitched(QChar code, bool on);

  private:
    Items items_;
};

// The index of the format's item in the menu (the designed order), or -1 (T).
int exportMenuIndex(QChar code);

}  // namespace shell
