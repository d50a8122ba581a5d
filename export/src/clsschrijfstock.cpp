#include "export/clsschrijfstock.h"

#include <QFile>
#include <algorithm>

#include "bytetext.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/numbers.h"
#include "data/shellroutines.h"
#include "data/symbols.h"
#include "export/historytable.h"
#include "export/kbf.h"
#include "historywriter.h"
#include "platform/clock.h"
#include "platform/textfile.h"

namespace xport {

clsschrijfstock::clsschrijfstock() = default;
clsschrijfstock::~clsschrijfstock() = default;

void clsschrijfstock::ticker(const QString& value) { ticker_ = value; }

void clsschrijfstock::tDate(const QString& value) { date_ = data::leadingWholeNumber(value); }

void clsschrijfstock::topen(const QString& value) { open_ = value; }

void clsschrijfstock::thigh(const QString& value) { high_ = value; }

void clsschrijfstock::tlow(const QString& value) { low_ = value; }

void clsschrijfstock::tclose(const QString& value) { close_ = value; }

void clsschrijfstock::tvolume(const QString& value) { volume_ = data::leadingNumber(value); }

void clsschrijfstock::tname(const QString& value) { name_ = value; }

void clsschrijfstock::go() {
    if (date_ == 0) return;
    const QuoteFormat fmt = currentFormat();
    ticker_ = symbolBaseName(ticker_);
    const bool byName = data::settings().*formatFiles(fmt).longNames;
    const QString base = safeBaseName(byName ? data::alphanumericOnly(name_) : ticker_);
    const QString path = quoteFilePath(fmt, base);
    if (path.isEmpty()) {
        data::writeLog(QStringLiteral("quote not written: no file name for ") + ticker_);
        return;
    }
    if (run_) run_->beforeWriteInto(path);
    if (fmt == QuoteFormat::Kbf) {
        writeKbf(path);
        return;
    }
    const QString date = QString::number(date_);
    mergeText(path, quoteLine(fmt, base, date, priceField(open_), priceField(high_),
                              priceField(low_), priceField(close_), decimalText(volume_)));
}

void clsschrijfstock::writeKbf(const QString& path) {
    QString why;
    const QString date = QString::number(date_);
    std::optional<KbfRecord> record =
        makeKbfRecord(date, detail::priceValue(high_), detail::priceValue(low_),
                      detail::priceValue(close_), volume_, &why);
    if (!why.isEmpty()) data::writeLog(ticker_ + QLatin1Char(' ') + date + QLatin1Char(' ') + why);
    if (!record) return;
    platform::Status st = writeKbfRecord(path, *record);
    if (st.number() == kKbfBadRecordLength)
        reportCorruptFile(path);
    else if (!st.ok())
        reportUnwritableFile(path, data::errorDialogText(st));
}

namespace {

// The end of a text file: whether it has lines, its last line and whether a line break ends it.
struct FileTail {
    bool empty = true;
    bool finalBreak = true;
    bool endsInCr = false;  // a CR without its LF
    QString lastLine;
};

// Reads only as much of the end of the file as the last line needs, so the common append
// does not read the whole file.
[[nodiscard]] bool readTail(const QString& path, FileTail* tail) {
    constexpr qint64 kTailBytes = 4096;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 size = f.size();
    if (size == 0) return true;
    qint64 from = std::max<qint64>(0, size - kTailBytes);
    if (!f.seek(from)) return false;
    QString text = platform::fromCp1252(f.read(size - from));
    tail->empty = false;
    tail->finalBreak = text.endsWith(QLatin1Char('\n'));
    tail->endsInCr = text.endsWith(QLatin1Char('\r'));
    if (tail->finalBreak) text.chop(text.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
    qsizetype cut = text.lastIndexOf(QLatin1Char('\n'));
    if (cut < 0 && from > 0) {  // a last line longer than the tail: read it all
        if (!f.seek(0)) return false;
        text = platform::fromCp1252(f.readAll());
        if (tail->finalBreak) text.chop(text.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
        cut = text.lastIndexOf(QLatin1Char('\n'));
    }
    tail->lastLine = text.mid(cut + 1);
    if (tail->lastLine.endsWith(QLatin1Char('\r'))) tail->lastLine.chop(1);
    return true;
}

// A last line without its line break: cut off (it goes, with a log line naming the file) or
// whole but for the LF of its CR LF (the break is completed). False when the file could not be
// read or written; that is reported.
[[nodiscard]] bool mendLastLine(const QString& path, const FileTail& tail) {
    QByteArray bytes;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            reportCorruptFile(path);
            return false;
        }
        bytes = f.readAll();
    }
    if (tail.endsInCr) {
        data::writeLog(QStringLiteral("line break completed at the end of ") + path);
        bytes.append('\n');
    } else {
        data::writeLog(QStringLiteral("cut last line dropped from ") + path + QStringLiteral(": ") +
                       data::logExcerpt(tail.lastLine));
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
    }
    if (platform::Status st = platform::replaceFile(path, bytes); !st.ok()) {
        reportUnwritableFile(path, data::errorDialogText(st));
        return false;
    }
    return true;
}

}  // namespace

void clsschrijfstock::mergeText(const QString& path, const QString& line) {
    if (!data::fileExistsSafe(path)) {
        if (platform::Status st = platform::appendLine(path, line); !st.ok())
            reportUnwritableFile(path, data::errorDialogText(st));
        return;
    }
    FileTail tail;
    if (!readTail(path, &tail)) {
        reportCorruptFile(path);
        return;
    }
    // Every line this program writes ends with CR LF: a last line without its break was cut
    // off while it was written, however whole it looks.
    if (!tail.empty && !tail.finalBreak) {
        if (!mendLastLine(path, tail)) return;
        tail = FileTail();
        if (!readTail(path, &tail)) {
            reportCorruptFile(path);
            return;
        }
    }

    const int year = platform::today().year();
    const QuoteFormat fmt = currentFormat();
    // Newer than the last day: append, the existing text stays as it is.
    if (tail.empty || lineDate(fmt, tail.lastLine, year) < date_) {
        if (platform::Status st = platform::appendLine(path, line); !st.ok())
            reportUnwritableFile(path, data::errorDialogText(st));
        return;
    }
    QString text;
    if (!platform::readTextFile(path, &text).ok()) {
        reportCorruptFile(path);
        return;
    }
    QStringList lines = platform::splitLines(text);
    qsizetype at = lines.size() - 1;
    while (at >= 0 && lineDate(fmt, lines[at], year) > date_) --at;
    if (at >= 0 && lineDate(fmt, lines[at], year) == date_)
        lines[at] = line;
    else
        lines.insert(at + 1, line);
    if (platform::Status st = platform::replaceFileLines(path, lines); !st.ok())
        reportUnwritableFile(path, data::errorDialogText(st));
}

namespace detail {

// The lines of a table that are rows.
struct RawRows {
    QStringList tickers;  // the symbols with "prn" made "pr1", which rows point into
    std::vector<TableRow> rows;
    bool linesAfter = false;  // lines after the last row
};

}  // namespace detail

namespace {

void cutRows(const HistoryTable& table, detail::RawRows& out) {
    std::vector<detail::TableRow>& rows = out.rows;
    rows.clear();
    out.tickers.clear();
    const std::vector<HistoryTable::Line>& lines = table.lines();
    rows.reserve(lines.size());
    QStringView lastSymbol, lastTicker;
    for (size_t i = 0; i < lines.size(); ++i) {
        const HistoryTable::Line& line = lines[i];
        const auto& fields = line.fields;
        // Seven fields and a symbol, else the line is skipped; the symbol of the line before is
        // known not to be blank.
        const bool sameSymbol = line.count == 7 && !lastSymbol.isEmpty() && fields[0] == lastSymbol;
        if (line.count != 7 || (!sameSymbol && fields[0].trimmed().isEmpty())) continue;
        if (!sameSymbol) {
            lastSymbol = lastTicker = fields[0];
            if (lastSymbol.contains(u"prn") || lastSymbol.contains(u"PRN")) {
                QString ticker = lastSymbol.toString();
                ticker.replace(QStringLiteral("prn"), QStringLiteral("pr1"), Qt::CaseSensitive);
                ticker.replace(QStringLiteral("PRN"), QStringLiteral("PR1"), Qt::CaseSensitive);
                out.tickers.append(ticker);  // its characters stay put as the list grows
                lastTicker = out.tickers.back();
            }
        }
        // Every format reads the date: worked out here once.
        const int date = line.plainDate >= 0 ? line.plainDate : data::leadingWholeNumber(fields[1]);
        rows.push_back({lastTicker, date, static_cast<int>(i)});
    }
    out.linesAfter =
        !rows.empty() ? static_cast<size_t>(rows.back().line) + 1 < lines.size() : !lines.empty();
}

// The last raw text cut on this thread and its rows. A symbol's history goes to each format's
// writer as the same text: shared, its characters cannot have changed, so it is cut once.
struct LastCut {
    std::shared_ptr<HistoryTable> table;
    std::shared_ptr<detail::RawRows> rows;
};
thread_local LastCut lastCut;

}  // namespace

void clsschrijfstock::raw(const QString& text) {
    LastCut& last = lastCut;
    if (!last.table || !last.table->text().isSharedWith(text)) {
        // The room of a cut that no writer holds any more is used again.
        if (last.table.use_count() != 1) last.table = std::make_shared<HistoryTable>();
        if (last.rows.use_count() != 1) last.rows = std::make_shared<detail::RawRows>();
        last.table->assign(text);
        cutRows(*last.table, *last.rows);
    }
    ownTable_ = last.table;
    table_ = ownTable_.get();
    rows_ = last.rows;
}

void clsschrijfstock::raw(const HistoryTable& table) {
    if (&table != ownTable_.get()) ownTable_.reset();
    table_ = &table;
    if (rows_.use_count() != 1) rows_ = std::make_shared<detail::RawRows>();
    cutRows(table, *rows_);
}

void clsschrijfstock::goraw() {
    detail::HistoryTarget target;
    target.format = currentFormat();
    target.tname = name_;
    target.table = table_;
    target.run = run_;
    if (rows_) detail::writeHistoryRows(rows_->rows, target, rows_->linesAfter);
}

}  // namespace xport
