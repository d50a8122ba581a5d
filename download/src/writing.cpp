#include "download/writing.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "data/errorlog.h"
#include "data/globals.h"
#include "export/clsschrijfstock.h"
#include "export/excel.h"
#include "export/metaclass.h"
#include "export/quotefiles.h"

namespace download {

namespace {

using data::Settings;
using quotes::QuoteRow;

bool hasSymbol(const QuoteRow& r) { return !r.symbol.isEmpty(); }
bool hasDate(const QuoteRow& r) { return hasSymbol(r) && r.date != 0; }

// Prices and volumes travel as texts with a decimal point whatever the system's decimal mark,
// so every line reads the same on every machine.
QString numberText(double value) { return xport::decimalText(value); }

// A quote without open, high or low takes its close there: the charting programs draw a zero
// as a crash to nothing.
void replaceZeroPrices(QuoteRow& r) {
    if (r.open == 0) r.open = r.last;
    if (r.high == 0) r.high = r.last;
    if (r.low == 0) r.low = r.last;
}

void showStatus(const WriteContext& c, const QString& text) {
    if (c.status) c.status(text);
}

// What a block shows: once with the symbols queued in this pass, or per row with its slot.
enum class Progress { Once, PerRow };

// The batch's dated quotes as the bulk lines take them, made once for the blocks that write
// such lines: after the bulk block replaced zero prices, which the later blocks see too.
class BulkQuotes {
  public:
    const std::vector<xport::BulkQuote>& of(const QuoteRows& rows);
    // The lines of every bulk file of the run for the quotes, made once for the blocks that
    // write them.
    xport::BulkQuoteLines& lines(data::RunState& run, const QuoteRows& rows,
                                 const xport::RunFiles& files) {
        if (!lines_)
            lines_ = std::make_unique<xport::BulkQuoteLines>(run, xport::BulkWriter::CurrentQuotes,
                                                             of(rows), files);
        return *lines_;
    }
    // The rows changed: the quotes and lines are made again when next asked for.
    void forget() {
        made_ = false;
        lines_.reset();
    }

  private:
    // Appends the text of a number to texts_.
    void addNumber(double value);

    bool made_ = false;
    std::vector<xport::BulkQuote> quotes_;
    // The quotes' dates and numbers, one text after the other: the quotes' texts are views of
    // it, made once it is complete, so a batch makes no text per number.
    std::vector<char16_t> texts_;
    std::unique_ptr<xport::BulkQuoteLines> lines_;
};

struct Block;
using BlockWrite = bool (*)(QuoteRows&, const WriteContext&, const Block&, BulkQuotes&);

struct Block {
    bool (*on)(const Settings&);
    const char* logBefore;
    const char* target;  // of the status text "Writing n quotes to <target>"
    Progress progress;
    const char* logAfter;
    BlockWrite write;
    // The per-symbol writer's flags.
    bool ascii = false, kbf = false, get = false;
};

// The characters of numberText(value) in `out` (room for kNumberRoom), and how many there are.
// Most prices of a batch have a few decimals. Below 2^19 a double lies within 2^-35 of any
// decimal that reads back as it, so the fewest decimals (at most ten) that read back as the
// value give the ten-decimal rounding that numberText cuts its zeros from, without the general
// rounding.
constexpr int kNumberRoom = 400;
qsizetype numberChars(double value, char* out) {
    static constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    static constexpr qint64 kWholePowers[] = {
        1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000};
    if (std::isfinite(value) && value != 0.0) {
        if (value == std::trunc(value) && std::fabs(value) < 1e15)
            return std::to_chars(out, out + kNumberRoom, static_cast<qint64>(value)).ptr - out;
        if (std::fabs(value) < 524288.0) {
            for (int d = 1; d <= 10; ++d) {
                const qint64 n = std::llround(value * kPowers[d]);
                if (static_cast<double>(n) / kPowers[d] != value) continue;
                char* p = out;
                if (n < 0) *p++ = '-';
                const qint64 digits = n < 0 ? -n : n;
                p = std::to_chars(p, out + kNumberRoom, digits / kWholePowers[d]).ptr;
                *p++ = '.';
                qint64 fraction = digits % kWholePowers[d];
                for (int k = d - 1; k >= 0; --k) {
                    p[k] = static_cast<char>('0' + fraction % 10);
                    fraction /= 10;
                }
                return p + d - out;
            }
        }
    }
    const QString text = numberText(value);  // ASCII
    const qsizetype n = std::min<qsizetype>(text.size(), kNumberRoom);
    for (qsizetype i = 0; i < n; ++i) out[i] = static_cast<char>(text[i].unicode());
    return n;
}

void BulkQuotes::addNumber(double value) {
    char digits[kNumberRoom];
    const qsizetype n = numberChars(value, digits);
    texts_.insert(texts_.end(), digits, digits + n);
}

const std::vector<xport::BulkQuote>& BulkQuotes::of(const QuoteRows& rows) {
    if (!made_) {
        quotes_.clear();
        quotes_.reserve(rows.size());
        texts_.clear();
        // Where each quote's six texts end in texts_.
        std::vector<std::array<size_t, 6>> ends;
        for (const QuoteRow& r : rows) {
            if (!hasDate(r)) continue;
            std::array<size_t, 6> e{};
            char date[16];
            const auto made = std::to_chars(date, date + sizeof date, r.date);
            texts_.insert(texts_.end(), date, made.ptr);
            e[0] = texts_.size();
            const double values[] = {r.open, r.high, r.low, r.last, r.volume};
            for (int i = 0; i < 5; ++i) {
                addNumber(values[i]);
                e[static_cast<size_t>(i + 1)] = texts_.size();
            }
            ends.push_back(e);
        }
        size_t begin = 0;
        auto text = [&](size_t end) {
            const QString t =
                QString::fromRawData(reinterpret_cast<const QChar*>(texts_.data() + begin),
                                     static_cast<qsizetype>(end - begin));
            begin = end;
            return t;
        };
        size_t k = 0;
        for (const QuoteRow& r : rows) {
            if (!hasDate(r)) continue;
            const std::array<size_t, 6>& e = ends[k++];
            quotes_.push_back({r.symbol, r.name, text(e[0]), text(e[1]), text(e[2]), text(e[3]),
                               text(e[4]), text(e[5]), r.time});
        }
        made_ = true;
    }
    return quotes_;
}

void showProgress(const WriteContext& c, const Block& b, qint64 count) {
    showStatus(c, QStringLiteral("Writing ") + QString::number(count) +
                      QStringLiteral(" quotes to ") + QLatin1String(b.target));
}

bool writeExcel(QuoteRows& rows, const WriteContext& c, const Block&, BulkQuotes&) {
    if (!c.excel) {
        data::writeLog(QStringLiteral("no excel writer for this batch"));
        return true;
    }
    QStringList symbols, names;
    std::vector<qint32> dates;
    std::vector<double> opens, highs, lows, closes, volumes;
    for (const QuoteRow& r : rows) {
        symbols << r.symbol;
        names << r.name;
        dates.push_back(r.date);
        opens.push_back(r.open);
        highs.push_back(r.high);
        lows.push_back(r.low);
        closes.push_back(r.last);
        volumes.push_back(r.volume);
    }
    c.excel->ytickers(symbols);
    c.excel->yName(names);
    c.excel->ydate(dates);
    c.excel->yopen(opens);
    c.excel->yhigh(highs);
    c.excel->ylow(lows);
    c.excel->yclose(closes);
    c.excel->yvolume(volumes);
    c.excel->go();
    return true;
}

bool writeBulk(QuoteRows& rows, const WriteContext& c, const Block&, BulkQuotes& quotes) {
    for (QuoteRow& r : rows)
        if (hasDate(r)) replaceZeroPrices(r);
    quotes.forget();
    // The Vision 2000 and Vikingen lines are blocks of their own, later: made now with these
    // lines, written by their blocks.
    return quotes.lines(*c.run, rows, c.files)
        .write({/*oneFile=*/true, /*vision=*/false, /*vikingen=*/false});
}

bool writeMetaStock(QuoteRows& rows, const WriteContext& c, const Block& b, BulkQuotes&) {
    for (int slot = 0; slot < quotes::kBatchSlots; ++slot) {
        const QuoteRow& r = rows[static_cast<size_t>(slot)];
        if (!hasSymbol(r)) continue;
        showProgress(c, b, slot);
        xport::metaclass m(*c.run, c.metaStock);
        m.tname(r.name);
        m.ticker(r.symbol);
        m.tDate(r.date);
        m.topen(r.open);
        m.thigh(r.high);
        m.tlow(r.low);
        m.tclose(r.last);
        m.tvolume(r.volume);
        m.go();
    }
    return true;
}

bool writePerSymbol(QuoteRows& rows, const WriteContext& c, const Block& b, BulkQuotes&) {
    const QString format = xport::formatName(xport::formatFromFlags(b.ascii, b.kbf, b.get));
    const auto notWritten = [&](const QuoteRow& r) {
        if (c.notWritten && hasDate(r)) c.notWritten(r.symbol);
    };
    if (c.formatsLeftOut && c.formatsLeftOut->contains(format)) {
        for (const QuoteRow& r : rows) notWritten(r);
        return true;
    }
    // A run gathers the failed files and asks once for the format.
    std::optional<xport::WriteFailures> failures;
    if (c.formatsLeftOut) failures.emplace();
    xport::clsschrijfstock writer;
    writer.setRun(c.run);
    for (int slot = 0; slot < quotes::kBatchSlots; ++slot) {
        const QuoteRow& r = rows[static_cast<size_t>(slot)];
        if (!hasSymbol(r)) continue;
        if (c.formatsLeftOut && c.formatsLeftOut->contains(format)) {
            notWritten(r);
            continue;
        }
        showProgress(c, b, slot);
        writer.schrijfascii(b.ascii);
        writer.schrijfkbf(b.kbf);
        writer.schrijfGET(b.get);
        writer.tname(r.name);
        writer.ticker(r.symbol);
        writer.tDate(QString::number(r.date));
        writer.topen(numberText(r.open));
        writer.thigh(numberText(r.high));
        writer.tlow(numberText(r.low));
        writer.tclose(numberText(r.last));
        writer.tvolume(numberText(r.volume));
        writer.go();
        if (!failures) continue;
        const std::vector<xport::WriteFailures::Failure> failed = failures->take();
        if (failed.empty()) continue;
        notWritten(r);
        if (xport::askStopAfterFailedFormat(format, failed.front())) {
            c.run->stopDownload = true;
            // The batch's other symbols did not reach this format either.
            for (int rest = slot + 1; rest < quotes::kBatchSlots; ++rest)
                notWritten(rows[static_cast<size_t>(rest)]);
            return true;
        }
        *c.formatsLeftOut << format;
    }
    return true;
}

// Appends the lines of the batch's dated quotes to the run's Vision 2000 or Vikingen file, in
// one write.
bool appendRunLines(const QuoteRows& rows, const QString& path, BulkQuotes& quotes,
                    const WriteContext& c, const xport::BulkFileChoice& choice) {
    if (std::none_of(rows.begin(), rows.end(), hasDate)) return true;
    if (path.isEmpty()) {
        // The collector made no file (its creation was refused): the lines have nowhere to go.
        data::writeLog(QStringLiteral("no run file: lines not written"));
        return true;
    }
    return quotes.lines(*c.run, rows, c.files).write(choice);
}

bool writeVision(QuoteRows& rows, const WriteContext& c, const Block&, BulkQuotes& quotes) {
    return appendRunLines(rows, c.files.vision, quotes, c,
                          {/*oneFile=*/false, /*vision=*/true, /*vikingen=*/false});
}

bool writeVikingen(QuoteRows& rows, const WriteContext& c, const Block&, BulkQuotes& quotes) {
    return appendRunLines(rows, c.files.vikingen, quotes, c,
                          {/*oneFile=*/false, /*vision=*/false, /*vikingen=*/true});
}

// The blocks in the order they run.
const Block kBlocks[] = {
    {[](const Settings& s) { return s.useExcel; }, "Writing to Excel", "Excel...", Progress::Once,
     "End writing to Excel", writeExcel},
    {[](const Settings& s) { return s.usePrn || s.useAmibroker || s.useEasyCharts; },
     "Writing to PRN", ".prn...", Progress::Once, "End writing to PRN", writeBulk},
    {[](const Settings& s) { return s.useMetastock; }, "Writing to Metastock", "Metastock...",
     Progress::PerRow, "End Writing to Metastock", writeMetaStock},
    {[](const Settings& s) { return s.useStockguru; }, "Writing to Stockguru", "Stockguru...",
     Progress::PerRow, "End writing to Stockguru", writePerSymbol},
    {[](const Settings& s) { return s.useAscii; }, "Writing to ASCII", "ASCII...", Progress::PerRow,
     "End Writing to ASCII", writePerSymbol, /*ascii=*/true},
    {[](const Settings& s) { return s.useKbf; }, "Writing to KBF", "KBF...", Progress::PerRow,
     "End writing to KBF", writePerSymbol, /*ascii=*/false, /*kbf=*/true},
    {[](const Settings& s) { return s.useAdvancedGet; }, "Writing to GET", "PRN...",
     Progress::PerRow, "End writing to GET", writePerSymbol, /*ascii=*/false, /*kbf=*/false,
     /*get=*/true},
    {[](const Settings& s) { return s.useVision; }, "Writing to Vision2000", "Vision...",
     Progress::Once, "End writing to Vision2000", writeVision},
    {[](const Settings& s) { return s.useVikingen; }, "Writing to Vikingen", "Vikingen...",
     Progress::Once, "End writing to Vikingen", writeVikingen},
};

}  // namespace

bool writeCurrentQuotes(QuoteRows& rows, const WriteContext& context) {
    BulkQuotes quotes;
    for (const Block& b : kBlocks) {
        if (!b.on(data::settings())) continue;
        data::writeLog(QLatin1String(b.logBefore));
        if (b.progress == Progress::Once) showProgress(context, b, context.symbolsQueued);
        // Abort in the error dialog has closed every open file: the later blocks stay undone.
        if (!b.write(rows, context, b, quotes)) return false;
        data::writeLog(QLatin1String(b.logAfter));
    }
    return true;
}

}  // namespace download
