#pragma once

#include <QString>
#include <QWidget>
#include <array>

#include "data/globals.h"
#include "download/schedule.h"
#include "platform/status.h"

class QCheckBox;
class QTableWidget;
class QTimeEdit;

namespace download {

// Reads the setting of one of the downloader's option boxes ("Interval", "disconnectnormal",
// "disconnectschedule", "weekend"; default "0"): 1 ticks the box, any other number clears it.
// A text that is no number is an error ("Type mismatch").
platform::Status readOptionBox(const QString& key, bool* ticked);

// The schedule page of the downloader window (`Picture1`): the option boxes "Download only on
// weekdays", "Disconnect after each download" and "Use Interval", and the grid of the sixteen
// lists with a tick box, the start, end and interval times and the next download of each. It
// owns the schedule that the scheduler reads.
class SchedulePage : public QWidget {
  public:
    explicit SchedulePage(QWidget* parent = nullptr);

    Schedule& schedule() { return schedule_; }

    // The window's load: the rows from the process-wide schedule and the list names, the three
    // option boxes from their settings (a setting that is no number goes to the error dialog;
    // false when the user chose Abort there), the first next downloads and the interval
    // columns.
    bool load();
    // The window's accepted close: the rows into the process-wide schedule and the settings
    // "SList", "TList", "EList", "IList" and the list number, then "disconnectschedule",
    // "weekend" and "Interval".
    void save();

    // The handlers of the page's controls, also callable from the window.
    void computeNextDownloads();
    void toggleScheduleRow(int row);  // row 0 to 15
    void checkTimeRange(int row);
    void showIntervalColumns();

    // The grid's controls, for tests (the option boxes go by their names "Check5", "Check4" and
    // "Check2"). Rows are 0 to 15 (lists 1 to 16).
    QTableWidget* grid() const { return grid_; }
    QCheckBox* rowBox(int row) const;
    QTimeEdit* startEdit(int row) const;
    QTimeEdit* endEdit(int row) const;
    QTimeEdit* intervalEdit(int row) const;
    QString nextDownloadCell(int row) const;

  private:
    struct RowControls {
        QCheckBox* tick = nullptr;
        QTimeEdit* start = nullptr;
        QTimeEdit* end = nullptr;
        QTimeEdit* interval = nullptr;
    };

    void buildControls();
    void buildGrid();
    QTimeEdit* makeTimeEdit(int row, int column);
    void showRow(int row);
    void showNextDownload(int list);
    void timeEdited(int row);

    Schedule schedule_;
    QCheckBox* weekdaysBox_ = nullptr;
    QCheckBox* disconnectBox_ = nullptr;
    QCheckBox* intervalBox_ = nullptr;
    QTableWidget* grid_ = nullptr;
    std::array<RowControls, data::kListCount> rows_{};
    bool loading_ = false;
};

}  // namespace download
