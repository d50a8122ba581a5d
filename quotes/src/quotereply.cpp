#include "quotes/quotereply.h"

#include <QList>
#include <QVarLengthArray>

#include "data/dates.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/numbers.h"
#include "data/symbols.h"

namespace quotes {

namespace {

constexpr QStringView kNotAvailable = u"N/A";
// Names are bounded before they travel on to files, workbooks and the database.
constexpr int kMaxNameLength = 100;
constexpr int kMaxTimeLength = 20;
constexpr int kSkippedLinesLogged = 5;

bool logging() { return data::settings().logToFile != 0; }

// Answer fields are a few characters long: a plain loop beats the library's vectorised search,
// whose setup costs more than such a field takes to scan.
qsizetype find(QStringView v, char16_t c) {
    for (qsizetype i = 0; i < v.size(); ++i)
        if (v[i].unicode() == c) return i;
    return -1;
}
bool has(QStringView v, char16_t c) { return find(v, c) >= 0; }
// trimmed(), without the library call when both ends are plain visible characters.
QStringView trim(QStringView v) {
    const auto visible = [](QChar c) { return c.unicode() > u' ' && c.unicode() < 0x7f; };
    if (v.isEmpty() || (visible(v.front()) && visible(v.back()))) return v;
    return v.trimmed();
}
bool hasNotAvailable(QStringView v) {
    for (qsizetype i = 0; i + 2 < v.size(); ++i)
        if (v[i] == u'N' && v[i + 1] == u'/' && v[i + 2] == u'A') return true;
    return false;
}

// The form in which a reply symbol is compared with the requested ones.
QString symbolKey(QStringView symbol) {
    QString k = symbol.trimmed().toString().toUpper();
    k.replace(QStringLiteral("AEX.AS"), QStringLiteral("^AEX"));
    return k;
}

bool sameSymbol(QStringView reply, const QString& requested) {
    // The answer mostly spells the symbol as it was asked: a plain comparison settles that
    // faster than one without case.
    if (reply == QStringView(requested)) return true;
    if (reply.compare(requested, Qt::CaseInsensitive) == 0) return true;
    const QLatin1String aex("AEX.AS");
    if (!reply.contains(aex, Qt::CaseInsensitive) && !requested.contains(aex, Qt::CaseInsensitive))
        return false;
    return symbolKey(reply) == symbolKey(requested);
}

// The request slots not yet answered. Answers mostly follow the request order, so the slot after
// the last one answered is tried first.
class OpenRequests {
  public:
    explicit OpenRequests(const SlotTexts& symbols) : symbols_(symbols) {
        for (int i = 0; i < kBatchSlots; ++i) answered_[i] = symbols[i].isEmpty();
    }
    // The slot this reply symbol answers, or -1 when it was not asked for (or answered already).
    int take(QStringView replySymbol) {
        if (replySymbol.isEmpty()) return -1;
        for (int k = 0; k < kBatchSlots; ++k) {
            const int i = (next_ + k) % kBatchSlots;
            if (!answered_[i] && sameSymbol(replySymbol, symbols_[i])) {
                answered_[i] = true;
                next_ = (i + 1) % kBatchSlots;
                return i;
            }
        }
        return -1;
    }
    bool answered(int slot) const { return answered_[slot]; }

  private:
    const SlotTexts& symbols_;
    std::array<bool, kBatchSlots> answered_{};
    int next_ = 0;
};

using Fields = QVarLengthArray<QStringView, 16>;

QStringView field(const Fields& f, int i) { return i < f.size() ? f[i] : QStringView(); }

void splitInto(QStringView line, QChar delim, Fields& f) {
    f.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == delim) {
            f.append(line.mid(start, i - start));
            start = i + 1;
        }
    }
    f.append(line.mid(start));
}

// cleanField without copying when the field is only wrapped in quotes (the common case).
QStringView cleanView(QStringView v, QString& storage) {
    v = trim(v);
    if (v.size() >= 2 && v.front() == QLatin1Char('"') && v.back() == QLatin1Char('"')) {
        const QStringView inner = v.mid(1, v.size() - 2);
        if (!has(inner, u'"') && !has(inner, u'\r')) return trim(inner);
    } else if (!has(v, u'"') && !has(v, u'\r')) {
        return v;
    }
    storage = cleanField(v);
    return storage;
}

bool isNa(QStringView v) {
    // Cleaning only takes characters away: a field without a "/", as every number is, is no
    // "N/A".
    if (!has(v, u'/')) return false;
    QString storage;
    return cleanView(v, storage) == kNotAvailable;
}

// The number of decimal digits of a date number, and its first four digits as the year.
int digitCount(qint32 v) {
    int n = 1;
    while (v >= 10 || v <= -10) {
        v /= 10;
        ++n;
    }
    return n;
}
int yearOf(qint32 date) {
    while (date >= 10000) date /= 10;
    return date;
}

// The missing-value rules: whether the parsed numbers of a line stand.
bool keepsNumbers(const Fields& f, const QString& symbol, QuoteRow& row) {  // symbol: as asked
    if (isNa(field(f, 6))) return false;
    const bool open = isNa(field(f, 3)), high = isNa(field(f, 4)), low = isNa(field(f, 5));
    QString storage;
    if (open && high && low && cleanView(field(f, 7), storage) != QLatin1String("0")) {
        if (data::isCurrencySymbol(symbol)) row.open = row.high = row.low = row.last;
        return true;
    }
    if (!open && !high && !low) return true;
    return open && !high && !low && data::isFutureSymbol(symbol);
}

void zeroNumbers(QuoteRow& row) { row.open = row.high = row.low = row.last = row.volume = 0; }

bool takesZeroVolume(const QString& symbol, const ReplyOptions& o) {
    return !o.rejectZeroVolume || symbol.startsWith(QLatin1Char('^')) ||
           symbol.contains(QLatin1String("=X"), Qt::CaseInsensitive) ||
           symbol.compare(QLatin1String("OMXS30.ST"), Qt::CaseInsensitive) == 0 ||
           data::isFutureSymbol(symbol);
}

qint32 readDate(QStringView text, QStringView delimiter, const QDate& today, int year);

class LineReader {
  public:
    LineReader(QuoteBatch& b, const ReplyOptions& o)
        : b_(b), o_(o), open_(b.symbols), year_(o.today.year()) {}
    // Reads one answer line; false ends the batch.
    [[nodiscard]] bool read(QStringView piece);
    // Books every requested symbol the answer left unanswered as not found, so a later pass
    // asks for it again.
    void finish();

  private:
    // Lines the answer holds beyond the requested ones are logged only up to a few: a malformed
    // answer of many lines must not repeat itself into the log.
    void logSkipped(const QString& why, QStringView text) {
        if (++skipped_ <= kSkippedLinesLogged && logging())
            data::writeLog(why + data::logExcerpt(text));
    }
    void notFound(int slot) {
        b_.notfound << b_.symbols[slot];
        b_.notfoundName << b_.names[slot];
        b_.foundall = false;
        b_.rows[n_] = QuoteRow{};
    }
    void rejected(int slot) {
        b_.SymbolsVerworpen << b_.symbols[slot];
        b_.foundall = false;
        b_.rows[n_] = QuoteRow{};
    }
    void readDateAndTime(QStringView line, Fields& f, QStringView delim, QuoteRow& row);
    // The cleaned time; the rows of a batch mostly share one time text, so they share its copy.
    QString timeText(QStringView v) {
        QString storage;
        const QStringView t = cleanView(v, storage).left(kMaxTimeLength);
        if (t != lastTime_) lastTime_ = t.toString();
        return lastTime_;
    }
    void classify(int slot, QuoteRow& row);

    QuoteBatch& b_;
    const ReplyOptions& o_;
    OpenRequests open_;
    int year_;           // today's
    int n_ = 0;          // the next free result slot
    QString line_;       // the line when it had to be changed
    QString shortened_;  // the line without its first "N/A"
    Fields fields_;
    QString lastTime_;
    int skipped_ = 0;
};

void LineReader::finish() {
    for (int i = 0; i < kBatchSlots; ++i) {
        if (!open_.answered(i)) notFound(i);
    }
    if (skipped_ > kSkippedLinesLogged && logging())
        data::writeLog(QString::number(skipped_ - kSkippedLinesLogged) +
                       QStringLiteral(" more answer lines skipped"));
}

void LineReader::readDateAndTime(QStringView line, Fields& f, QStringView delim, QuoteRow& row) {
    const QStringView f1 = field(f, 1);
    if (hasNotAvailable(f1)) {
        shortened_ = line.toString();
        const qsizetype at = shortened_.indexOf(kNotAvailable.toString() + delim.toString());
        if (at >= 0) {
            shortened_.remove(at, kNotAvailable.size() + delim.size());
            splitInto(shortened_, delim[0], f);
        }
        row.date = readDate(field(f, 2), delim, o_.today, year_);
        row.time = timeText(field(f, 1));
    } else if (has(f1, u':') || has(f1, u'h') || has(f1, u'M') || has(f1, u'm')) {
        row.date = readDate(field(f, 2), delim, o_.today, year_);
        row.time = timeText(f1);
    } else {
        row.date = readDate(f1, delim, o_.today, year_);
        row.time = timeText(field(f, 2));
    }
}

void LineReader::classify(int slot, QuoteRow& row) {
    const int year = yearOf(row.date);
    const bool noPrices = row.open == 0 && row.high == 0 && row.low == 0;
    // A current quote without the day's prices is not taken; an old one means the symbol is
    // stale. "Current" is this year or the last, whatever year it is now.
    if (year >= year_ - 1 && noPrices) return rejected(slot);
    if ((noPrices && row.last == 0 && row.volume == 0) || year < 2000) return notFound(slot);
    if (row.volume == 0 && !o_.ownServer && !takesZeroVolume(row.symbol, o_)) return rejected(slot);
    if (row.symbol == QLatin1String("^AEX")) row.volume = 0;
    if (trim(row.name).isEmpty()) row.name = row.symbol;
    ++n_;
}

bool LineReader::read(QStringView line) {
    QStringView delim = u",";
    if (line.contains(QLatin1Char(';'))) {
        line_ = line.toString();
        line_.replace(QLatin1Char(','), QLatin1Char('.'));
        line = line_;
        delim = u";";
    }
    if (line.isEmpty()) {
        if (!o_.historyMode) return true;
        b_.DownloadOk = false;
        return false;
    }
    Fields& f = fields_;
    splitInto(line, delim[0], f);
    QString symbolStorage;
    const QStringView replySymbol = cleanView(f[0], symbolStorage);
    const int slot = open_.take(replySymbol);
    if (f.size() < 10) {
        if (slot >= 0)
            notFound(slot);
        else if (!replySymbol.isEmpty())
            logSkipped(QStringLiteral("short answer line skipped: "), line);
        return true;
    }
    if (slot < 0) {
        logSkipped(QStringLiteral("answer line for a symbol not asked for skipped: "), line);
        return true;
    }
    if (logging()) data::writeLog(data::logExcerpt(replySymbol, 40));
    QuoteRow& row = b_.rows[n_];
    row = QuoteRow{};
    row.symbol = b_.symbols[slot];
    readDateAndTime(line, f, delim, row);
    row.open = parseNumber(field(f, 3));
    row.high = parseNumber(field(f, 4));
    row.low = parseNumber(field(f, 5));
    row.last = parseNumber(field(f, 6));
    row.volume = parseNumber(field(f, 7));
    if (!keepsNumbers(f, row.symbol, row)) zeroNumbers(row);
    if (digitCount(row.date) != 8 && field(f, 1).size() != 8) zeroNumbers(row);
    // A name holding the delimiter was cut into several fields; join them back.
    row.name = cleanField(field(f, 9));
    for (qsizetype i = 10; i < f.size(); ++i) row.name += QLatin1Char(',') + cleanField(f[i]);
    row.name.truncate(kMaxNameLength);
    classify(slot, row);
    return true;
}

// A whole number of up to nine digits, or -1.
int digitsValue(QStringView v) {
    if (v.isEmpty() || v.size() > 9) return -1;
    int n = 0;
    for (QChar c : v) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

// The leading number of a date part; plain digits are read directly.
double wholeNumber(QStringView v) {
    const int n = digitsValue(v);
    return n >= 0 ? n : data::leadingNumber(v);
}

qint32 readDateText(QStringView text, QStringView delimiter, const QDate& today, int year);

// A quote is of a calendar day that has begun somewhere: a day after today's local one at most
// (a market a time zone ahead). Any other date read from an answer is no quote.
bool isQuoteDay(qint32 date, const QDate& today) {
    if (date <= 0 || digitCount(date) != 8) return false;
    const QDate d = data::dateOfNumber(date);
    return d.isValid() && d <= today.addDays(1);
}

// cvdatum with today's year given, so a batch converts it once.
qint32 readDate(QStringView text, QStringView delimiter, const QDate& today, int year) {
    const qint32 date = readDateText(text, delimiter, today, year);
    return isQuoteDay(date, today) ? date : 0;
}

qint32 readDateText(QStringView text, QStringView delimiter, const QDate& today, int year) {
    QString unquoted;
    QStringView t = text;
    if (has(t, u'"')) {
        const QStringView v = trim(t);
        const QStringView inner = v.size() >= 2 ? v.mid(1, v.size() - 2) : QStringView();
        if (v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')) && !has(inner, u'"')) {
            t = inner;
        } else {
            unquoted = t.toString();
            unquoted.remove(QLatin1Char('"'));
            t = unquoted;
        }
    }
    if (t.size() >= 4 && digitsValue(t.left(4)) == year) {
        const double whole = data::leadingNumber(t);
        return whole > 0 && whole < 1e9 ? static_cast<qint32>(whole) : 0;
    }
    // A yyyymmdd date of the last twelve months (the own server's form), also across new year.
    const int eight = trim(t).size() == 8 ? digitsValue(trim(t)) : -1;
    if (eight > 0) {
        const QDate d = data::dateOfNumber(eight);
        if (d.isValid() && d >= today.addYears(-1) && d <= today.addDays(1)) return eight;
    }
    if (t.size() <= 4) return 0;
    const qsizetype slash = find(t, u'/');
    if (slash < 0) return 0;
    const QStringView rest = t.mid(slash + 1);
    const qsizetype slash2 = find(rest, u'/');
    if (slash2 < 0) return 0;
    const QStringView a = trim(t.left(slash));
    const QStringView bPart = trim(rest.left(slash2));
    const double y = wholeNumber(rest.mid(slash2 + 1));
    if (y < 1900 || y > year + 1) return 0;
    const bool monthFirst = delimiter != u";";
    const double month = wholeNumber(monthFirst ? a : bPart);
    const double day = wholeNumber(monthFirst ? bPart : a);
    if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
    return static_cast<qint32>(y) * 10000 + static_cast<qint32>(month) * 100 +
           static_cast<qint32>(day);
}

}  // namespace

void QuoteBatch::clear() {
    symbols.fill(QString());
    names.fill(QString());
    rows.fill(QuoteRow{});
    notfound.clear();
    notfoundName.clear();
    SymbolsVerworpen.clear();
}

int QuoteBatch::foundCount() const {
    int n = 0;
    for (const QuoteRow& r : rows)
        if (!r.symbol.isEmpty()) ++n;
    return n;
}

void classifyEmptyAnswer(QuoteBatch& b, bool thirdPass) {
    b.notfound.clear();
    b.notfoundName.clear();
    b.foundall = false;
    for (int i = 0; i < kBatchSlots; ++i) {
        if (b.symbols[i].isEmpty()) continue;
        while (b.notfound.size() <= i) b.notfound << QString();
        while (b.notfoundName.size() <= i) b.notfoundName << QString();
        b.notfound[i] = b.symbols[i];
        b.notfoundName[i] = b.names[i];
    }
    b.DownloadOk = !thirdPass;
}

void parseQuoteAnswer(const QString& answer, QuoteBatch& b, const ReplyOptions& o) {
    b.DownloadOk = true;
    b.foundall = true;
    QStringView text(answer);
    if (text.startsWith(QChar(0xfeff))) text = text.mid(1);  // a byte-order mark is no symbol
    const QList<QStringView> pieces = text.split(QLatin1Char('\n'));
    b.SymbolsVerworpen.clear();
    LineReader reader(b, o);
    if (pieces.size() < 2) {
        b.DownloadOk = false;
    } else {
        for (QStringView piece : pieces) {
            if (!reader.read(piece)) break;
            if (o.historyMode) break;
        }
    }
    reader.finish();
}

qint32 cvdatum(QStringView text, QStringView delimiter, const QDate& today) {
    return readDate(text, delimiter, today, today.year());
}

double parseNumber(QStringView text) {
    if (!has(text, u',')) return data::leadingNumber(text);
    QString t = text.toString();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return data::leadingNumber(t);
}

QString cleanField(QStringView text) {
    QStringView v = trim(text);
    if (v.size() >= 2 && v.front() == QLatin1Char('"') && v.back() == QLatin1Char('"')) {
        const QStringView inner = v.mid(1, v.size() - 2);
        if (!has(inner, u'"') && !has(inner, u'\r')) return trim(inner).toString();
    }
    if (!has(v, u'"') && !has(v, u'\r')) return v.toString();
    QString t = v.toString();
    t.remove(QLatin1Char('"'));
    t = t.trimmed();
    t.remove(QLatin1Char('\r'));
    return t;
}

}  // namespace quotes
