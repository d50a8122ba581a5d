#include <array>

#include "data/dates.h"
#include "data/errorlog.h"
#include "historytext.h"
#include "pagetext.h"
#include "platform/events.h"
#include "quotes/historydecode.h"

namespace quotes {

namespace ht = historytext;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr QStringView kCellMark = u"yfnc_tabledata1";

// The page's data cells, one after the other.
class CellReader {
  public:
    enum class Read { Cell, NoMore, CutOff };

    CellReader(QStringView page, qsizetype from) : page_(page), pos_(from) {}

    // The next cell's text (lower-cased): from the first ">" after the cell's mark up to the
    // next "<".
    Read next(QString* text) {
        const qsizetype mark = page_.indexOf(kCellMark, pos_);
        if (mark < 0) return Read::NoMore;
        const qsizetype open = page_.indexOf(QLatin1Char('>'), mark + kCellMark.size());
        if (open < 0) return Read::CutOff;
        const qsizetype close = page_.indexOf(QLatin1Char('<'), open + 1);
        if (close < 0) return Read::CutOff;
        *text = page_.mid(open + 1, close - open - 1).toString().toLower();
        pos_ = close;
        return Read::Cell;
    }

    qsizetype position() const { return pos_; }
    void rewind(qsizetype to) { pos_ = to; }
    // Whether the price table is closed after the cells read: a page that stops inside the
    // table has been cut off.
    bool tableClosed() const {
        return page_.indexOf(QLatin1String("</table"), pos_, Qt::CaseInsensitive) >= 0;
    }

  private:
    QStringView page_;
    qsizetype pos_;
};

// The three letters, day and year of a cell shaped like a date ("aug 24, 2012"), whatever the
// letters say.
struct DateShape {
    QStringView month;
    int day = 0;
    int year = 0;
};

std::optional<DateShape> dateShape(QStringView cell) {
    const QStringView t = cell.trimmed();
    auto letter = [](QChar c) { return c.isLetter(); };
    auto digit = [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; };
    if (t.size() < 10 || !letter(t[0]) || !letter(t[1]) || !letter(t[2]) ||
        t[3] != QLatin1Char(' '))
        return std::nullopt;
    qsizetype i = 3;
    while (i < t.size() && t[i] == QLatin1Char(' ')) ++i;
    const qsizetype dayStart = i;
    while (i < t.size() && digit(t[i])) ++i;
    const qsizetype dayDigits = i - dayStart;
    if (dayDigits < 1 || dayDigits > 2 || i >= t.size() || t[i] != QLatin1Char(','))
        return std::nullopt;
    ++i;
    while (i < t.size() && t[i] == QLatin1Char(' ')) ++i;
    const QStringView year = t.mid(i);
    if (year.size() != 4 || !std::all_of(year.begin(), year.end(), digit)) return std::nullopt;
    return DateShape{t.left(3), t.mid(dayStart, dayDigits).toInt(), year.toInt()};
}

// A price row's six cells after its date: open, high, low, close, volume, adjusted close.
enum class Row { Complete, Note, Incomplete, CutOff };

Row readRow(CellReader& cells, std::array<QString, 6>* values) {
    for (size_t k = 0; k < values->size(); ++k) {
        const qsizetype before = cells.position();
        QString cell;
        if (cells.next(&cell) != CellReader::Read::Cell) return Row::CutOff;
        if (htmlHistoryDate(cell)) {
            // The next row began early: it is read as a row of its own.
            cells.rewind(before);
            return Row::Incomplete;
        }
        cell.remove(QLatin1Char(','));
        cell = cell.trimmed();
        // A dividend or split line carries a text where the open should be.
        if (k < 4 && !ht::isPlainDecimal(cell)) return Row::Note;
        (*values)[k] = cell;
    }
    return Row::Complete;
}

// One price row as the page shows it, its volume in whole-number form.
struct PriceRow {
    QDate date;
    QString open, high, low, close, volume, adjusted;
};

// The rows of the price table that begins at the cells' position, newest first as the page
// lists them. Note rows, incomplete rows and rows with a price of 0 are passed over; a page
// that cannot be used gets its reason in out->broken.
std::vector<PriceRow> readPriceRows(CellReader& cells, const HistoryDecodeArgs& args,
                                    DecodedHistory* out) {
    std::vector<PriceRow> rows;
    platform::YieldPacer yields(ht::kYieldMillis);
    for (QString cell;;) {
        const CellReader::Read read = cells.next(&cell);
        if (read == CellReader::Read::NoMore) {
            if (!cells.tableClosed())
                out->broken = QStringLiteral("the page ends inside its price table");
            break;
        }
        if (read == CellReader::Read::CutOff) {
            out->broken = QStringLiteral("the page ends inside a cell");
            break;
        }
        const std::optional<QDate> date = htmlHistoryDate(cell);
        if (!date) {
            if (dateShape(cell)) {
                ++out->unreadableLines;
                data::writeLog(QStringLiteral("row passed over, its date cannot be read: ") +
                               ht::loggedText(cell));
            }
            continue;  // not a date: passed over
        }
        std::array<QString, 6> v;
        const Row row = readRow(cells, &v);
        if (row == Row::CutOff) {
            out->broken = QStringLiteral("the page ends inside the row of ") + cell;
            break;
        }
        if (row == Row::Note) {
            ++out->daysPassedOver;
            data::writeLog(QStringLiteral("row passed over, it holds no prices: ") +
                           ht::loggedText(cell));
            continue;
        }
        if (row == Row::Incomplete) {
            ++out->daysPassedOver;
            data::writeLog(QStringLiteral("row passed over, it lacks cells: ") +
                           ht::loggedText(cell));
            continue;
        }
        auto passOver = [&](const QString& why) {
            ++out->daysPassedOver;
            data::writeLog(QStringLiteral("day ") + data::dateText(*date) +
                           QStringLiteral(" passed over, ") + why);
        };
        if (ht::isZeroValue(v[0]) || ht::isZeroValue(v[1]) || ht::isZeroValue(v[2]) ||
            ht::isZeroValue(v[3])) {
            passOver(QStringLiteral("a price is 0"));
            continue;
        }
        if (const char* why = ht::dateRefusal(data::dateNumber(*date), args.from, args.to)) {
            passOver(QStringLiteral("it lies ") + QLatin1String(why));
            continue;
        }
        const QString volume = ht::wholeNumberText(v[4]);
        if (const char* field = ht::faultyField(v[0], v[1], v[2], v[3], volume)) {
            passOver(QStringLiteral("its ") + QLatin1String(field) +
                     QStringLiteral(" is no plain number"));
            continue;
        }
        rows.push_back({*date, v[0], v[1], v[2], v[3], volume, v[5]});
        if (rows.size() % ht::kYieldEveryLines == 0) yields.yield();
    }
    return rows;
}

// The decoded texts of the rows, oldest first, and the range narrowed to the days read.
void buildDays(const std::vector<PriceRow>& rows, const HistoryDecodeArgs& args,
               DecodedHistory* out, QDate& firstDate, QDate& lastDate) {
    const QChar comma = QLatin1Char(',');
    out->spans.reserve(rows.size());
    {
        ht::TextSink decoded(out->decoded);
        for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
            if (!out->result.isEmpty()) out->result += kCrLf;
            out->result += data::dateText(r->date) + comma + r->open + comma + r->high + comma +
                           r->low + comma + r->close + comma + r->adjusted;
            DaySpan span{};
            ht::putDayLine(
                decoded, args.symbol,
                {data::dateNumber(r->date), r->open, r->high, r->low, r->close, r->volume}, &span);
            out->spans.push_back(span);
            ++out->daysRead;
            if (r->date < firstDate) firstDate = r->date;
            if (r->date > lastDate) lastDate = r->date;
            if (args.progress && out->daysRead % ht::kProgressEveryDays == 0) args.progress();
        }
    }  // the sink leaves the text as long as what was written
    if (out->decoded.endsWith(kCrLf)) out->decoded.chop(2);
}

}  // namespace

std::optional<QDate> htmlHistoryDate(QStringView cell) {
    const std::optional<DateShape> shape = dateShape(cell);
    if (!shape) return std::nullopt;
    const int month = pagetext::monthNumber(shape->month);
    if (month == 0) return std::nullopt;
    const QDate date(shape->year, month, shape->day);
    if (!date.isValid()) return std::nullopt;
    return date;
}

DecodedHistory decodeHistoryHtml(QStringView page, const HistoryDecodeArgs& args, QDate& firstDate,
                                 QDate& lastDate) {
    data::writeLog(QStringLiteral("Decoding raw data"));
    platform::yieldEvents();
    DecodedHistory out;
    const qsizetype header = page.indexOf(QLatin1String("Adj Close"));
    if (header < 0) return out;
    CellReader cells(page, header);
    const std::vector<PriceRow> rows = readPriceRows(cells, args, &out);
    if (!out.broken.isEmpty()) return out;
    buildDays(rows, args, &out, firstDate, lastDate);
    return out;
}

}  // namespace quotes
