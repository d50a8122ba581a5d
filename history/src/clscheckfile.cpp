#include "history/clscheckfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "data/dates.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/shellroutines.h"
#include "data/symbols.h"
#include "export/classzoekmetastock.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/status.h"
#include "platform/textfile.h"

namespace history {

namespace {

using xport::QuoteFormat;

// Files are read from their end in blocks of this size, as far back as the last dated line.
constexpr qint64 kBlockBytes = 4096;
// A line longer than this is no quote line of any format; it is passed over unread.
constexpr qsizetype kLongestLine = 4096;

// From the last line to the first, the first date that the writers' own reader finds.
QString lastDate(QuoteFormat format, const QStringList& lines) {
    const int year = platform::today().year();
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const int date = xport::lineDate(format, lines[i], year);
        if (date != 0 && data::dateOfNumber(date).isValid()) return QString::number(date);
    }
    return {};
}

QString lastDateOfLines(QuoteFormat format, const QStringList& lines) {
    return format == QuoteFormat::StockguruPrn ? lastDateThirdField(lines)
                                               : lastDateFirstField(format, lines);
}

// The last dated line of a file, reading backwards block by block. `*date` stays empty when the
// file has no dated line.
platform::Status lastDateInFile(QuoteFormat format, const QString& path, QString* date) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return platform::fileError(file, path);
    qint64 end = file.size();
    QByteArray carry;       // the start of a line whose end was read already
    bool overlong = false;  // the line being read backwards is too long to be a quote line
    while (end > 0) {
        const qint64 from = std::max<qint64>(0, end - kBlockBytes);
        if (!file.seek(from)) return platform::fileError(file, path);
        const QByteArray block = file.read(end - from);
        if (block.size() != end - from) return platform::fileError(file, path);
        end = from;
        QList<QByteArray> parts = block.split('\n');
        if (overlong) {
            if (parts.size() == 1) continue;  // still inside that line
            parts.removeLast();
            overlong = false;
        } else {
            parts.last() += carry;
        }
        carry.clear();
        if (from > 0) {
            // The first piece is the end of a line that begins in an earlier block.
            carry = parts.takeFirst();
            if (carry.size() > kLongestLine) {
                carry.clear();
                overlong = true;
            }
        }
        QStringList lines;
        for (QByteArray& part : parts) {
            if (part.endsWith('\r')) part.chop(1);
            lines << platform::fromCp1252(part);
        }
        *date = lastDateOfLines(format, lines);
        if (!date->isEmpty()) return {};
    }
    return {};
}

}  // namespace

QString lastDateFirstField(QuoteFormat format, const QStringList& lines) {
    return lastDate(format, lines);
}

QString lastDateThirdField(const QStringList& lines) {
    return lastDate(QuoteFormat::StockguruPrn, lines);
}

void clsCheckFile::startCheck() {
    startDate.clear();
    noData = false;
    QString metastockSymbol = yTicker;
    metastockSymbol.remove(QLatin1Char('?'));
    // The writers' own base form, so that the file found is the file they wrote.
    yTicker = xport::symbolBaseName(yTicker);
    platform::yieldEvents();

    const data::Settings& g = data::settings();
    const std::pair<bool, QuoteFormat> files[] = {
        {g.useAscii, QuoteFormat::Ascii},
        {g.useStockguru, QuoteFormat::StockguruPrn},
        {g.useAdvancedGet, QuoteFormat::AdvancedGet},
    };
    for (const auto& [on, format] : files) {
        if (on && !examineFile(format)) {
            startDate.clear();
            noData = true;
            return;
        }
    }
    if (g.useMetastock) {
        data::RunState noRun;  // goDate only reads the folders
        xport::classzoekmetastock lookup(noRun);
        lookup.ticker(metastockSymbol);
        const QString date = lookup.goDate();
        if (date.isEmpty()) {
            startDate.clear();
            noData = true;
            return;
        }
        combine(date);
    }
    noData = startDate.isEmpty();
}

bool clsCheckFile::examineFile(QuoteFormat format) {
    const xport::QuoteFormatFiles& files = xport::formatFiles(format);
    const bool byName = data::settings().*files.longNames;
    const QString path =
        xport::quoteFilePath(format, byName ? data::alphanumericOnly(yName) : yTicker);
    if (path.isEmpty()) {
        data::writeLog(QStringLiteral("last stored date: no file name for ") + yTicker);
        return false;
    }
    if (!data::fileExistsSafe(path)) {
        // A new symbol has no file yet; a missing folder is worth a line in the log.
        const QString folder = QFileInfo(path).absolutePath();
        if (!QFileInfo(folder).isDir())
            data::writeLog(QStringLiteral("last stored date: folder missing: ") + folder);
        return false;
    }
    QString date;
    const platform::Status st = lastDateInFile(format, path, &date);
    if (!st.ok()) {
        data::writeLog(QStringLiteral("last stored date: file not read: ") + path +
                       QStringLiteral(" ") + st.toString());
        return false;
    }
    if (date.isEmpty()) return false;
    combine(date);
    return true;
}

void clsCheckFile::combine(const QString& date) {
    // Eight digits each: the text order is the date order.
    if (startDate.isEmpty() || startDate > date) startDate = date;
}

}  // namespace history
