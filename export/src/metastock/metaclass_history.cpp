// The history and package rows of `metaclass`.

#include <QDate>
#include <limits>

#include "data/dates.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/numbers.h"
#include "export/historytable.h"
#include "export/metaclass.h"
#include "metastock/folderwriter.h"
#include "metastock/metasteps.h"
#include "platform/clock.h"

namespace xport {

namespace ml = platform::metalib;
using detail::ErrorRule;
using detail::FolderWriter;
using detail::metaStep;
using detail::onWriter;
using detail::StepResult;

namespace {

// The days of a month given as yyyymm, 0 when it is none MetaStock holds (from 1900 on).
int monthLength(qint32 yyyymm) {
    const int year = yyyymm / 100, month = yyyymm % 100;
    if (year < 1900 || month < 1 || month > 12) return 0;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// A date MetaStock can hold and that names a day of the (Gregorian) calendar. Asked for every
// row of a history, so worked out here rather than through a QDate.
bool isCalendarDate(qint32 date) {
    if (date <= 19000000) return false;
    const int day = date % 100;
    return day >= 1 && day <= monthLength(date / 100);
}

// isCalendarDate for the rows of a history, which mostly follow each other within a month:
// the month's length is worked out once per month.
class CalendarDates {
  public:
    bool holds(qint32 date) {
        // A day of the month of the last date needs no division.
        const qint64 inMonth = date - monthStart_;
        if (inMonth >= 1 && inMonth <= length_) return true;
        if (date <= 19000000) return false;
        const qint32 month = date / 100;
        monthStart_ = qint64(month) * 100;
        length_ = monthLength(month);
        const int day = date - month * 100;
        return day >= 1 && day <= length_;
    }

  private:
    qint64 monthStart_ = 0;  // yyyymm00
    int length_ = 0;
};

// A number the column's type cannot hold counts as none, as text that is no number does: 0,
// which leaves the row of a date out and reads a price as nothing.
template <typename T>
std::vector<T> numbersOf(const QStringList& texts) {
    std::vector<T> out;
    out.reserve(static_cast<size_t>(texts.size()));
    for (const QString& t : texts) {
        const double v = data::leadingNumber(t);
        const bool fits = v >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
                          v <= static_cast<double>(std::numeric_limits<T>::max());
        out.push_back(fits ? static_cast<T>(v) : T{});
    }
    return out;
}

// The date field of a history line: its leading number when that is a whole number of the
// type, else 0. Plain digits, as dates come, need no floating point.
qint32 dateField(QStringView text) {
    if (!text.isEmpty() && text.size() <= 9) {
        qint32 v = 0;
        bool digits = true;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u < u'0' || u > u'9') {
                digits = false;
                break;
            }
            v = v * 10 + (u - u'0');
        }
        if (digits) return v;
    }
    const double number = data::leadingNumber(text);
    return number > 0 && number < 1e9 ? static_cast<qint32>(number) : 0;
}

// MetaStock holds no such day: the row alone is left out, not the whole history.
void notADate(qint32 date) {
    data::writeLog(QStringLiteral("Not a date: ") + QString::number(date));
}

template <typename T>
T at(const std::vector<T>& v, size_t i) {
    return i < v.size() ? v[i] : T{};
}

// The columns of the last history read, for the next: a run reads one history after another.
struct Columns {
    std::vector<qint32> dates, times;
    std::vector<float> opens, highs, lows, closes, volumes, ois;
};
thread_local Columns spareColumns;

}  // namespace

void metaclass::lendColumns() {
    Columns& c = spareColumns;
    if (dates_.capacity() <= c.dates.capacity()) return;
    for (auto [mine, spare] : {std::pair{&dates_, &c.dates}, std::pair{&times_, &c.times}}) {
        mine->clear();
        std::swap(*mine, *spare);
    }
    for (auto [mine, spare] : {std::pair{&opens_, &c.opens}, std::pair{&highs_, &c.highs},
                               std::pair{&lows_, &c.lows}, std::pair{&closes_, &c.closes},
                               std::pair{&volumes_, &c.volumes}, std::pair{&ois_, &c.ois}}) {
        mine->clear();
        std::swap(*mine, *spare);
    }
}

void metaclass::borrowColumns(size_t rows) {
    Columns& c = spareColumns;
    if (dates_.capacity() >= rows || c.dates.capacity() < rows) return;
    // Every column is empty here: the spare ones take their place.
    std::swap(dates_, c.dates);
    std::swap(times_, c.times);
    std::swap(opens_, c.opens);
    std::swap(highs_, c.highs);
    std::swap(lows_, c.lows);
    std::swap(closes_, c.closes);
    std::swap(volumes_, c.volumes);
    std::swap(ois_, c.ois);
}

qint32 latestHistoryDate() { return data::dateNumber(platform::today().addMonths(1)); }

void metaclass::Idatum(const QStringList& value) { dates_ = numbersOf<qint32>(value); }
void metaclass::Iopen(const QStringList& value) { opens_ = numbersOf<float>(value); }
void metaclass::Ihigh(const QStringList& value) { highs_ = numbersOf<float>(value); }
void metaclass::Ilow(const QStringList& value) { lows_ = numbersOf<float>(value); }
void metaclass::Iclose(const QStringList& value) { closes_ = numbersOf<float>(value); }
void metaclass::Ivolume(const QStringList& value) { volumes_ = numbersOf<float>(value); }
void metaclass::Ioi(const QStringList& value) { ois_ = numbersOf<float>(value); }
void metaclass::Itime(const QStringList& value) { times_ = numbersOf<qint32>(value); }

void metaclass::clearRows() {
    symbols_.clear();
    names_.clear();
    dates_.clear();
    times_.clear();
    opens_.clear();
    highs_.clear();
    lows_.clear();
    closes_.clear();
    volumes_.clear();
    ois_.clear();
}

// What the rows of one raw history share while they are taken.
struct metaclass::RawState {
    qint32 latest = latestHistoryDate();
    qint32 lastKept = 0;
    QString symbol;  // every kept row's symbol equals the history's ticker: one copy serves all
    CalendarDates calendar;
    bool logging = detail::logging();
};

void metaclass::startRaw(RawState& state, size_t lines) {
    clearRows();
    state.symbol = QStringView(historyTicker_).trimmed().toString();
    borrowColumns(lines);
    for (std::vector<qint32>* v : {&dates_, &times_}) v->reserve(lines);
    for (std::vector<float>* v : {&opens_, &highs_, &lows_, &closes_, &volumes_, &ois_})
        v->reserve(lines);
}

void metaclass::takeRawLine(RawState& state, const QStringView* f, const double* values,
                            qint32 plainDate) {
    const qint32 date = plainDate >= 0 ? plainDate : dateField(f[1]);
    // Any real day up to today's prices is taken, whatever its year.
    if (date == state.lastKept || !state.calendar.holds(date) || date > state.latest ||
        f[0] != historyTicker_)
        return;
    state.lastKept = date;
    // The values of open to volume: given, or read from the fields.
    const auto value = [&](int i) {
        return static_cast<float>(values ? values[i] : data::leadingNumber(f[i + 2]));
    };
    const float close = value(3);
    const auto price = [&](int i) {
        const float v = value(i);
        return v == 0 ? close : v;
    };
    if (symbols_.isEmpty()) {
        // One row's symbol and name stand for all: they are the same in every kept row.
        symbols_.append(state.symbol);
        names_.append(historyName_);
        ticker_ = state.symbol;
        tname_ = historyName_;
    }
    dates_.push_back(date);
    opens_.push_back(price(0));
    highs_.push_back(price(1));
    lows_.push_back(price(2));
    closes_.push_back(close);
    volumes_.push_back(value(4));
    times_.push_back(0);
    ois_.push_back(0);
    if (!state.logging) return;
    data::writeLog(QStringLiteral("Decoding ") + state.symbol);
    data::writeLog(historyName_);
    for (double v : {double(opens_.back()), double(highs_.back()), double(lows_.back()),
                     double(close), double(volumes_.back()), 0.0, 0.0})
        data::writeLog(QString::number(v));
}

void metaclass::raw(const QString& text) {
    RawState state;
    const QStringView all(text);
    const QChar* chars = all.data();
    const qsizetype size = all.size();
    // Price lines run 30 characters and more: the columns are sized once.
    startRaw(state, static_cast<size_t>(size / 30 + 1));
    // The lines (cut at CR LF only) and their fields are cut in one pass over the characters:
    // a history runs to thousands of lines.
    for (qsizetype start = 0; start < size;) {
        // A line without the seven fields is no price line; nothing beyond its fields is read.
        QStringView f[7];
        int count = 0;
        qsizetype from = start, i = start;
        for (; i < size; ++i) {
            const char16_t c = chars[i].unicode();
            if (c == u',') {
                if (count < 7) f[count++] = all.mid(from, i - from);
                from = i + 1;
            } else if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n') {
                break;
            }
        }
        if (count < 7) f[count++] = all.mid(from, i - from);
        start = i + 2;
        if (count == 7) takeRawLine(state, f, nullptr, -1);
    }
}

void metaclass::raw(const HistoryTable& table) {
    // The table cuts at LF: with a lone CR or LF its lines are not these.
    if (!table.crLfOnly()) {
        raw(table.text());
        return;
    }
    RawState state;
    const std::vector<HistoryTable::Line>& lines = table.lines();
    startRaw(state, lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].count == 7)
            takeRawLine(state, lines[i].fields.data(), table.values(i).data(), lines[i].plainDate);
}

ml::Record metaclass::row(size_t i) const {
    return ml::Record{dates_[i],    at(times_, i),  at(opens_, i),   at(highs_, i),
                      at(lows_, i), at(closes_, i), at(volumes_, i), at(ois_, i)};
}

void metaclass::allRows(std::vector<ml::Record>& out) const {
    const size_t n = dates_.size();
    // Sized once and filled in place (no growth checks); a buffer of the run as long already
    // is not cleared first.
    out.resize(n);
    size_t kept = 0;
    // Columns as long as the dates, as a history comes, are read without bounds tests.
    const bool complete = times_.size() >= n && opens_.size() >= n && highs_.size() >= n &&
                          lows_.size() >= n && closes_.size() >= n && volumes_.size() >= n &&
                          ois_.size() >= n;
    if (complete) {
        // A plain copy of the columns, through local pointers that the stores cannot be taken
        // to change.
        const qint32 *date = dates_.data(), *time = times_.data();
        const float *open = opens_.data(), *high = highs_.data(), *low = lows_.data(),
                    *close = closes_.data(), *volume = volumes_.data(), *oi = ois_.data();
        ml::Record* to = out.data();
        // Every row copied while its date is looked at: when all are days, as nearly always,
        // that is all.
        CalendarDates calendar;
        size_t days = 0;
        for (size_t i = 0; i < n; ++i) {
            days += calendar.holds(date[i]) ? 1 : 0;
            to[i] =
                ml::Record{date[i], time[i], open[i], high[i], low[i], close[i], volume[i], oi[i]};
        }
        if (days == n) return;
        for (size_t i = 0; i < n; ++i) {
            if (!calendar.holds(date[i])) {
                notADate(date[i]);
                continue;
            }
            to[kept++] =
                ml::Record{date[i], time[i], open[i], high[i], low[i], close[i], volume[i], oi[i]};
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            if (!isCalendarDate(dates_[i])) {
                notADate(dates_[i]);
                continue;
            }
            out[kept++] = row(i);
        }
    }
    out.resize(kept);
}

void metaclass::goraw() {
    const data::Globals& g = data::g();
    if (ticker_.isEmpty() && !symbols_.isEmpty()) ticker_ = symbols_.first();
    if (tname_.isEmpty() && !g.easyConfigRunning && !names_.isEmpty()) tname_ = names_.first();
    if (ticker_.isEmpty()) return;
    const QStringList folders = lookUp(true);
    detail::yieldEvents(run_);
    bool stop = false;
    for (const QString& folder : folders) {
        writeRows(folder, &stop);
        if (stop) break;
    }
}

// One folder of a history: every row where the security holds no records, else the rows before
// its first and after its last record.
void metaclass::writeRows(const QString& folder, bool* stop) {
    const QString symbol = ticker_.trimmed();
    if (detail::logging())
        data::writeLog(QStringLiteral("reading symbol ") + folder + QLatin1Char(' ') + symbol);
    if (folder == rowsPlacedIn_) return;  // created with every row just now
    FolderWriter w(run_, &writer_);
    const auto step = [&](auto&& call) { return writerStep(w, call); };
    const auto onSecurity = [&](auto&& call) { return securityStep(w, symbol, call); };
    // The stored dates first: rows written without knowing them could replace stored records.
    int storedCount = 0;
    qint32 firstStored = 0, lastStored = 0;
    if (metaStep(ErrorRule::Writer, [&] { return w.open(folder); }) != StepResult::Done ||
        onSecurity([&] { return w->storedSpan(&storedCount, &firstStored, &lastStored); }) !=
            StepResult::Done) {
        ++failedFolders_;
        return;
    }
    // While the wizard imports its packages a security that holds records is left alone; the
    // historical download it hands over to goes on after the last record (never at or before
    // it), or the days from the packages' end to today would never reach MetaStock.
    bool afterOnly = false;
    if (data::g().easyConfigRunning && storedCount >= 1) {
        if (!state_.wizardHandOver) {
            *stop = true;
            return;
        }
        afterOnly = true;
    }
    const bool none = storedCount == 0;
    std::vector<ml::Record> before;
    std::vector<ml::Record> after = run_ ? run_->takeRecordBuffer() : std::vector<ml::Record>();
    struct Return {  // the buffer goes back to the run however this function ends
        MetaStockRun* run;
        std::vector<ml::Record>& buffer;
        ~Return() {
            if (run) run->returnRecordBuffer(std::move(buffer));
        }
    } giveBack{run_, after};
    if (none) {
        allRows(after);
    } else {
        // Sized once: grown record by record, a long history costs more than its write.
        size_t earlier = 0;
        for (qint32 d : dates_) earlier += d < firstStored ? 1 : 0;
        after.clear();
        before.reserve(earlier);
        after.reserve(dates_.size() - earlier);
        for (size_t i = 0; i < dates_.size(); ++i) {
            const qint32 date = dates_[i];
            if (!isCalendarDate(date)) {
                notADate(date);
                continue;
            }
            ml::Record r = row(i);
            if (r.date > lastStored || (!afterOnly && r.date < firstStored)) {
                r.openInterest = 0;
                (r.date < firstStored ? before : after).push_back(r);
            }
        }
    }
    if (before.empty() && after.empty()) return;
    bool written = true;
    for (std::vector<ml::Record>* rows : {&before, &after})
        if (!rows->empty() &&
            onSecurity([&] { return w->appendRecords(*rows); }) != StepResult::Done)
            written = false;
    if (!written) ++failedFolders_;
    step([&] { return w->flushRecords(); });
    step([&] { return w->commit(); });
    w.close();
    if (!none) downloadCurrent_ = true;
}

}  // namespace xport
