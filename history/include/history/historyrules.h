#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <optional>

#include "data/globals.h"

// The decisions of the historical downloader window, apart from its widgets: the list captions,
// the selected-lists label, the date limits of a fresh window, the resume and "Set as starting
// date" rules, the examine box and the start date a stored yyyymmdd text gives.
namespace history {

// The list box's entry for list n: "list " n " - " and the name without its outer blanks.
QString listEntryCaption(int list, const QString& name);

// The numbers of the ticked lists, ascending, joined by ", "; empty when none is ticked.
QString selectedListsLabel(const std::array<bool, data::kListCount + 1>& flags);

// The stored date of the last completed download ("datum"): the day it names, or nullopt when
// none is stored (the setting's default "01/01/1900", or a text that names no day).
std::optional<QDate> lastCurrentDownload(const QString& datum);

// What the window starts with when it opens.
struct DateChoice {
    QDate start, end;
    QDate startMaximum, endMinimum, endMaximum;
    QDate defaultHistoryDate;      // the remembered starting date after the opening
    bool showLastDownload = true;  // the frame with "Last current download:"
};
// `remembered` is the starting date of the last opening (defaultHistoryDate); `resume` is
// History.resumeDownload.
DateChoice openingDates(const QDate& today, const QDate& remembered,
                        const std::optional<QDate>& lastDownload, bool resume);

// "Set as starting date" (and the resume at opening): the last current download becomes the
// starting date only when it lies before the ending date and within the starting date's limits.
std::optional<QDate> startFromLastDownload(const std::optional<QDate>& lastDownload,
                                           const QDate& end, const QDate& startMinimum,
                                           const QDate& startMaximum);

// The examine box can be ticked only while a format whose files tell the last stored date is on:
// MetaStock, StockGuru PRN, ASCII or Advanced GET.
bool canExamineFiles(const data::Settings& s);
// The message that says so.
QString examineRefusedText();

// A date "yyyymmdd" as the examine mode hands it over; nullopt when it names no day.
std::optional<QDate> dateOfYyyymmdd(const QString& text);

}  // namespace history
