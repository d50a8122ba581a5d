#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <array>
#include <functional>

#include "data/globals.h"

// The download schedule of the sixteen lists and the rules that say when each list is due.
// The schedule page edits it and the scheduler reads and advances it; neither needs the other.
namespace download {

// One list's row. Only the hour and minute of the start time and of the interval count; the end
// time counts to the second.
struct ScheduleRow {
    bool ticked = false;
    QTime start{0, 0};
    QTime end{0, 0};
    QTime interval{0, 0};
    QDateTime next;  // the next download (`ExactDownload`)
};

// The schedule page's three option boxes.
struct ScheduleOptions {
    bool useInterval = false;   // "Use Interval"
    bool weekdaysOnly = false;  // "Download only on weekdays"
    bool disconnect = false;    // "Disconnect after each download"
};

// Whether a's time of day is at or after b's, to the second; the dates and milliseconds do not
// count.
bool isTimeNotBefore(const QTime& a, const QTime& b);

// The "Next download" cell: the date in the locale's short form, a blank, the time as "hh:mm".
QString nextDownloadText(const QDateTime& next, const QLocale& locale);

class Schedule {
  public:
    // Rows 1 to 16 (the lists' numbers).
    ScheduleRow& row(int list) { return rows_.at(static_cast<size_t>(list)); }
    const ScheduleRow& row(int list) const { return rows_.at(static_cast<size_t>(list)); }

    ScheduleOptions options;

    // Told the list number whenever a ticked row's next download was worked out anew, so a
    // view can show it. Unticked rows are not told: their cells stay as they are.
    std::function<void(int list)> nextDownloadChanged;

    // The first next download of every row from `now`: today at the start time, also when that
    // has passed (it is then due at once), unless intervals are on and today's end time has
    // passed (then tomorrow); with weekdays only, a Saturday or Sunday becomes the Monday.
    void computeNextDownloads(const QDateTime& now);

    // Ticked and its next download lies strictly before `now`.
    bool isDue(int list, const QDateTime& now) const;

    // Moves the row's next download on after its run: one interval on while it stays on the
    // row's day (today), within the day and before the end time; else the following day (a
    // weekday with weekdays only) at the start time.
    void advance(int list, const QDate& today);

    // The rules on their own, for one row.
    static QDateTime firstNextDownload(const ScheduleRow& row, const ScheduleOptions& options,
                                       const QDateTime& now);
    static QDateTime advanced(const QDateTime& next, const ScheduleRow& row,
                              const ScheduleOptions& options, const QDate& today);

    // The rows from and to the schedule settings (`scheduledListFlags`, `listStartTimes`,
    // `listEndTimes`, `listIntervals`); saving also stores "SList", "TList", "EList" and "IList"
    // followed by the list number. A time never set reads as 00:00.
    void loadFromSettings();
    void saveToSettings() const;

  private:
    std::array<ScheduleRow, data::kListCount + 1> rows_{};
};

}  // namespace download
