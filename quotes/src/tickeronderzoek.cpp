/*
 * Examines one ticker symbol: whether the quote page reports that it has been replaced, and from
 * which date history exists for it. go() reads the quote page and sets changed_ and newticker_;
 * goAhead() starts that same request early so go() can take it up. examine() asks the own server's
 * date service for its symbols and the quote service's history page for all others, falling back
 * to the Singapore host when the main host reports no data. A start date that is read fills the
 * three startDatum fields; a failure leaves them as they were.
 */
#include "quotes/tickeronderzoek.h"

#include <QRegularExpression>
#include <cmath>

#include "data/dates.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/numbers.h"
#include "data/symbols.h"
#include "pagetext.h"
#include "platform/clock.h"
#include "quotes/requests.h"

namespace quotes {

namespace {

using pagetext::instr;

// The number in the `length` characters from position p; nullopt when the piece does not exist
// or holds a number no field of a date does (which an int might not hold either).
std::optional<int> numberAt(const QString& page, int p, int length) {
    // Rejects pieces that run past the page's end: p = 5 with length 3 needs at least 7
    // characters.
    if (p < 1 || length < 1 || p - 1 + length > page.size()) return std::nullopt;
    const double v = data::leadingNumber(page.mid(p - 1, length));
    // The negated test also rejects NaN, which a failed read may give.
    if (!(std::fabs(v) < 100000)) return std::nullopt;
    return static_cast<int>(v);
}

const QString kQuoteServiceNoData[] = {
    QStringLiteral("Invalid Ticker Symbol"),
    QStringLiteral("Historical quote data is unavailable for the specified date range"),
    QStringLiteral("There is no Historical Prices data available for"),
};
// Lacks the date-range message, so only an invalid symbol or no prices at all ends the Singapore
// attempts.
const QString kSingaporeNoData[] = {
    QStringLiteral("Invalid Ticker Symbol"),
    QStringLiteral("There is no Historical Prices data available for"),
};

template <size_t N>
bool saysNoData(const QString& page, const QString (&markers)[N]) {
    // An empty page counts as no data, so a failed fetch also moves on to the next host.
    if (page.isEmpty()) return true;
    for (const QString& m : markers)
        if (page.contains(m)) return true;
    return false;
}

}  // namespace

bool isPlausibleSymbol(const QString& text) {
    // Compiled once; 1 to 30 letters, digits or the characters . ^ = - _ &.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9.^=\\-_&]{1,30}$"));
    return re.match(text).hasMatch();
}

std::optional<QString> replacedSymbol(const QString& page) {
    QString found;
    const QString see = QStringLiteral("**SEE&lt;");
    const QString moved = QStringLiteral("It has changed to");
    const int at = instr(page, 1, see);
    if (at > 1) {
        // p is the first character after the marker, and mid(p - 1, q - p) takes the characters up
        // to "&gt": a marker at 10 gives p = 19, and "&gt" at 23 gives the four characters 19 to
        // 22.
        const int p = at + see.size();
        const int q = instr(page, p, QStringLiteral("&gt"));
        if (q >= p) found = page.mid(p - 1, q - p);
    } else if (instr(page, 1, moved) > 1) {
        // When "q?s=" is absent, instr gives 0 and p becomes 4; the p > 4 test below rejects that
        // case.
        const int p = instr(page, instr(page, 1, moved), QStringLiteral("q?s=")) + 4;
        const int q = instr(page, p, QStringLiteral("\">"));
        if (p > 4 && q >= p) found = page.mid(p - 1, q - p);
    } else {
        return std::nullopt;
    }
    // A text that does not look like a symbol is logged and treated as no change.
    if (!isPlausibleSymbol(found)) {
        data::writeLog(QStringLiteral("changed symbol not readable: ") +
                       data::logExcerpt(found, 40));
        return std::nullopt;
    }
    return found;
}

std::optional<QDate> historyStartDate(const QString& page, const QDate& today) {
    const int p = instr(page, 1, QStringLiteral("Start Date:"));
    if (p == 0) return std::nullopt;
    const int selected = instr(page, p, QStringLiteral("option selected"));
    if (selected == 0) return std::nullopt;
    // Starts 8 characters past the end of the 15-character marker; the month runs to the character
    // before the next '>'.
    int p2 = selected + 23;
    int q = instr(page, p2, QStringLiteral(">"));
    // When '>' is absent, q is 0 and the length is negative, so numberAt gives nullopt; the q == 0
    // test below ends the read.
    const std::optional<int> month = numberAt(page, p2, q - p2 - 1);
    const int dayField = instr(page, q, QStringLiteral("maxlength=\"2\" value="));
    if (q == 0 || dayField == 0) return std::nullopt;
    // Lands one character past the 20-character day marker; the year marker below has the same
    // length.
    p2 = dayField + 21;
    q = instr(page, p2, QStringLiteral(">"));
    const std::optional<int> day = numberAt(page, p2, q - p2 - 1);
    const int yearField = instr(page, q, QStringLiteral("maxlength=\"4\" value="));
    if (q == 0 || yearField == 0) return std::nullopt;
    p2 = yearField + 21;
    q = instr(page, p2, QStringLiteral(">"));
    const std::optional<int> year = numberAt(page, p2, q - p2 - 1);
    if (!month || !day || !year) return std::nullopt;
    const QDate d(*year, *month + 1, *day);  // the page counts months from 0
    // Dates before 1900 or after today are no start of history.
    if (!d.isValid() || *year < 1900 || d > today) return std::nullopt;
    return d;
}

std::optional<QDate> ownServerStartDate(const QString& answer, const QDate& today) {
    static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    // The whole trimmed answer must be exactly eight digits before it is turned into a date.
    if (!eightDigits.match(answer).hasMatch()) return std::nullopt;
    const QDate d = data::dateOfNumber(answer.toInt());
    if (!d.isValid() || d > today) return std::nullopt;
    return d;
}

QString clsTickeronderzoek::fetchPage(const QString& url) {
    // Uses the shared retry and stop handling with this object's transfer control and run state.
    return quotes::fetchPage(inet_, url, run_);
}

namespace {

QString quotePagePath(const QString& symbol) {
    return QStringLiteral("/q?s=") + data::queryValue(symbol) + QStringLiteral("&d=v1");
}

}  // namespace

void clsTickeronderzoek::goAhead() {
    // A host without a value is left to go(), which logs it.
    if ((run_ && run_->stopDownload) || data::baseUrlOf(data::Host::QuotePages).isEmpty()) return;
    // Builds the same url as go(), so the request started here is the one go() takes up.
    quotes::fetchPageAhead(inet_, data::hostUrl(data::Host::QuotePages, quotePagePath(ticker_)));
}

void clsTickeronderzoek::go() {
    if (run_ && run_->stopDownload) return;
    // Reset on every run, so a previous result does not linger when the page names no replacement.
    changed_ = false;
    const QString page = fetchPage(data::hostUrl(data::Host::QuotePages, quotePagePath(ticker_)));
    if (const std::optional<QString> symbol = replacedSymbol(page)) {
        changed_ = true;
        newticker_ = *symbol;
    }
}

bool clsTickeronderzoek::examine() {
    // ticker_ itself is changed, so later requests also use AEX.AS.
    if (ticker_ == QLatin1String("^AEX")) ticker_ = QStringLiteral("AEX.AS");
    if (data::isOwnServerSymbol(ticker_)) return examineOwnServer();
    return examineQuoteService();
}

bool clsTickeronderzoek::examineOwnServer() {
    const QString url =
        data::hostUrl(data::Host::OwnQuoteServer,
                      QStringLiteral("/x7715b/mindate.asp?s=") + data::queryValue(ticker_));
    std::optional<QDate> d;
    // Up to two tries, stopping at the first readable date.
    for (int attempt = 0; attempt < 2 && !d; ++attempt)
        d = ownServerStartDate(fetchPage(url).trimmed(), platform::today());
    if (!d) return false;
    startDatumYear = d->year();
    startDatumMonth = d->month();
    startDatumDay = d->day();
    return true;
}

bool clsTickeronderzoek::readStartDate(const QString& page) {
    const std::optional<QDate> d = historyStartDate(page, platform::today());
    if (!d) return false;
    startDatumYear = d->year();
    startDatumMonth = d->month();
    startDatumDay = d->day();
    return true;
}

bool clsTickeronderzoek::examineQuoteService() {
    const QString path = QStringLiteral("/q/hp?s=") + data::queryValue(ticker_);
    const QString main = data::hostUrl(data::Host::QuotePages, path);
    QString page;
    bool tryMain = true;
    // Up to three pages from the main host: a page with "Start Date:" is read at once, and a
    // no-data marker turns to the Singapore host.
    for (int attempt = 0; attempt < 3 && tryMain; ++attempt) {
        page = fetchPage(main);
        if (saysNoData(page, kQuoteServiceNoData))
            tryMain = false;
        else if (page.contains(QLatin1String("Start Date:")))
            return readStartDate(page);
    }
    // After three pages with neither marker, the last page is read anyway.
    if (tryMain) return readStartDate(page);
    const QString singapore = data::hostUrl(data::Host::QuotePagesSG, path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        page = fetchPage(singapore);
        // No data on the Singapore host as well ends the examination with false.
        if (saysNoData(page, kSingaporeNoData)) return false;
        if (page.contains(QLatin1String("Start Date:"))) return readStartDate(page);
    }
    return readStartDate(page);
}

}  // namespace quotes
