#include "history/historyrules.h"

#include <QStringList>

#include "data/settings.h"

namespace history {

namespace {

// The date the settings hold while no download was ever completed.
const QDate kNeverDownloaded(1900, 1, 1);

}  // namespace

QString listEntryCaption(int list, const QString& name) {
    return QStringLiteral("list ") + QString::number(list) + QStringLiteral(" - ") + name.trimmed();
}

QString selectedListsLabel(const std::array<bool, data::kListCount + 1>& flags) {
    QStringList numbers;
    for (int n = 1; n <= data::kListCount; ++n)
        if (flags[static_cast<size_t>(n)]) numbers << QString::number(n);
    return numbers.join(QStringLiteral(", "));
}

std::optional<QDate> lastCurrentDownload(const QString& datum) {
    const std::optional<QDateTime> stored = data::settingDateTime(datum);
    if (!stored || !stored->date().isValid() || stored->date() == kNeverDownloaded)
        return std::nullopt;
    return stored->date();
}

DateChoice openingDates(const QDate& today, const QDate& remembered,
                        const std::optional<QDate>& lastDownload, bool resume) {
    DateChoice c;
    c.startMaximum = today.addDays(1);
    c.endMaximum = today.addDays(7);
    // A remembered date of today or later would leave nothing to download.
    c.start = remembered.isValid() && remembered < today ? remembered : today.addDays(-1);
    c.end = today;
    if (resume) {
        if (auto from = startFromLastDownload(lastDownload, c.end, QDate(), c.startMaximum))
            c.start = *from;
    }
    c.endMinimum = c.start;
    c.defaultHistoryDate = c.start;
    c.showLastDownload = lastDownload.has_value();
    return c;
}

std::optional<QDate> startFromLastDownload(const std::optional<QDate>& lastDownload,
                                           const QDate& end, const QDate& startMinimum,
                                           const QDate& startMaximum) {
    if (!lastDownload || !(*lastDownload < end)) return std::nullopt;
    if (startMinimum.isValid() && *lastDownload < startMinimum) return std::nullopt;
    if (startMaximum.isValid() && *lastDownload > startMaximum) return std::nullopt;
    return lastDownload;
}

bool canExamineFiles(const data::Settings& s) {
    return s.useMetastock || s.useStockguru || s.useAscii || s.useAdvancedGet;
}

QString examineRefusedText() {
    return QStringLiteral(
        "Examening the files is only possible with:\r\nStockguru PRN format\r\nASCII format\r\n"
        "Metastock format\r\nAdvanced Get format\r\n");
}

std::optional<QDate> dateOfYyyymmdd(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() != 8) return std::nullopt;
    for (QChar c : t)
        if (!c.isDigit()) return std::nullopt;
    const QDate d(t.left(4).toInt(), t.mid(4, 2).toInt(), t.right(2).toInt());
    if (!d.isValid()) return std::nullopt;
    return d;
}

}  // namespace history
