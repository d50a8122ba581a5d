#include "download/schedule.h"

#include "data/settings.h"

namespace download {

namespace {

// The hour and minute of a time; the seconds never count for a start time or an interval.
QTime hourMinute(const QTime& t) { return QTime(t.hour(), t.minute()); }

// A Saturday or Sunday becomes the Monday after it.
QDate skipWeekend(QDate day) {
    while (day.dayOfWeek() == Qt::Saturday || day.dayOfWeek() == Qt::Sunday) day = day.addDays(1);
    return day;
}

// A stored time, or 00:00 for one never set.
QTime storedTime(const QDateTime& t) { return t.isValid() ? t.time() : QTime(0, 0); }

QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

bool isTimeNotBefore(const QTime& a, const QTime& b) {
    if (a.hour() != b.hour()) return a.hour() > b.hour();
    if (a.minute() != b.minute()) return a.minute() > b.minute();
    return a.second() >= b.second();
}

QString nextDownloadText(const QDateTime& next, const QLocale& locale) {
    return locale.toString(next.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           next.time().toString(QStringLiteral("hh:mm"));
}

QDateTime Schedule::firstNextDownload(const ScheduleRow& row, const ScheduleOptions& options,
                                      const QDateTime& now) {
    QDate day = now.date();
    if (options.useInterval && !isTimeNotBefore(row.end, now.time())) day = day.addDays(1);
    // Weekdays only means no weekend download at all, so a scheduler started on a Saturday
    // waits for Monday too.
    if (options.weekdaysOnly) day = skipWeekend(day);
    return QDateTime(day, hourMinute(row.start));
}

QDateTime Schedule::advanced(const QDateTime& next, const ScheduleRow& row,
                             const ScheduleOptions& options, const QDate& today) {
    const QTime e = next.time();
    int minute = e.minute() + row.interval.minute();
    int carry = 0;
    if (minute > 59) {
        minute -= 60;
        carry = 1;
    }
    const int hour = e.hour() + carry + row.interval.hour();
    const bool noInterval = row.interval.hour() == 0 && row.interval.minute() == 0;
    // Interval steps only on the day being downloaded; a next download left behind on an
    // earlier day (the computer slept) catches up one day per run instead.
    if (!noInterval && options.useInterval && next.date() == today && hour <= 23) {
        const QTime slot(hour, minute);
        if (!isTimeNotBefore(slot, row.end)) return QDateTime(next.date(), slot);
    }
    QDate day = next.date().addDays(1);
    if (options.weekdaysOnly) day = skipWeekend(day);
    return QDateTime(day, hourMinute(row.start));
}

void Schedule::computeNextDownloads(const QDateTime& now) {
    for (int n = 1; n <= data::kListCount; ++n) {
        ScheduleRow& r = row(n);
        r.next = firstNextDownload(r, options, now);
        if (r.ticked && nextDownloadChanged) nextDownloadChanged(n);
    }
}

bool Schedule::isDue(int list, const QDateTime& now) const {
    const ScheduleRow& r = row(list);
    return r.ticked && r.next.isValid() && r.next < now;
}

void Schedule::advance(int list, const QDate& today) {
    ScheduleRow& r = row(list);
    r.next = advanced(r.next, r, options, today);
    if (nextDownloadChanged) nextDownloadChanged(list);
}

void Schedule::loadFromSettings() {
    const data::Settings& s = data::settings();
    for (int n = 1; n <= data::kListCount; ++n) {
        ScheduleRow& r = row(n);
        r.ticked = s.scheduledListFlags[n];
        r.start = storedTime(s.listStartTimes[n]);
        r.end = storedTime(s.listEndTimes[n]);
        r.interval = storedTime(s.listIntervals[n]);
    }
}

void Schedule::saveToSettings() const {
    data::Settings s = data::settings();
    const QDate zero = data::settingZeroDate();
    for (int n = 1; n <= data::kListCount; ++n) {
        const ScheduleRow& r = row(n);
        const QString num = QString::number(n);
        s.scheduledListFlags[n] = r.ticked;
        s.listStartTimes[n] = QDateTime(zero, r.start);
        s.listEndTimes[n] = QDateTime(zero, r.end);
        s.listIntervals[n] = QDateTime(zero, r.interval);
        data::saveSetting(QStringLiteral("SList") + num, flagText(r.ticked));
        data::saveSetting(QStringLiteral("TList") + num, data::settingTimeText(r.start));
        data::saveSetting(QStringLiteral("EList") + num, data::settingTimeText(r.end));
        data::saveSetting(QStringLiteral("IList") + num, data::settingTimeText(r.interval));
    }
    data::storeSettings(s);
}

}  // namespace download
