/*
 * Asks quote services for symbols, names and markets and turns their CSV replies into three
 * parallel row lists. go copies the reading options, marks whether index components are wanted and
 * calls runQuery. runQuery tries the maker site's components file for an index, then falls back to
 * the own server's search or the CSV query that queryUrl builds. fetchUrl retries a transfer up to
 * transfer::kAttempts times and records whether the answer came whole. parseQueryReply maps
 * exchange codes and symbol suffixes to the market names the database keeps.
 */
#include "search/vraagyahoo.h"

#include <QUrl>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/symbols.h"
#include "platform/events.h"
#include "platform/http.h"
#include "quotes/tickeronderzoek.h"
#include "searchtransfer.h"

namespace search {

namespace {

// A code and the name it maps to. Lookups compare exactly and the first match wins, so both "ASX"
// and "AX" give "ASX".
struct NameRule {
    const char* key;
    const char* name;
};

// The exchange codes of the replies and the market names the database keeps.
const NameRule kExchangeCodes[] = {
    {"AMS", "Amsterdam"}, {"GER", "XETRA"}, {"LIS", "Lisbon"},    {"LSE", "London"},
    {"BRU", "Brussels"},  {"PAR", "Paris"}, {"STO", "Stockholm"}, {"MIL", "Milan"},
    {"MCE", "Madrid"},    {"ASX", "ASX"},   {"AX", "ASX"},        {"NYQ", "NYSE"},
    {"NMS", "NasdaqNM"},
};

// Markets told by the text after a symbol's first ".".
const NameRule kSuffixMarkets[] = {
    {"TWO", "Taiwan OTC"},
    {"I", "Irish"},
    {"S", "Swiss"},
    {"AS", "Amsterdam"},
};

// The quote service's CSV host for each region; any other region asks the main host.
struct RegionHost {
    // Compared exactly with the settings' quoteRegion.
    const char* region;
    data::Host host;
};
// Only "AU" and "SG" have their own host; a future query always stays on the US host.
const RegionHost kCsvHosts[] = {
    {"AU", data::Host::QuotesAU},
    {"SG", data::Host::QuotesSG},
};

// A text as one query value or path segment: reserved characters, blanks and letters outside
// ASCII stand for themselves and never start a parameter of their own.
QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// Removes every double quote, not only the outer pair: ' "BT ""A""" ' becomes "BT A". Trimming
// again drops blanks that were inside the quotes.
QString stripQuotes(const QString& field) {
    QString s = field.trimmed();
    s.remove(QLatin1Char('"'));
    return s.trimmed();
}

// Splits at the commas outside double quotes; the fields keep their quotes.
QStringList splitFields(const QString& line) {
    // The quote flag toggles on each '"', so '"A","B, Inc",NYQ' gives '"A"', '"B, Inc"' and 'NYQ'.
    // An empty line gives one empty field, and a trailing comma gives a trailing empty field.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"')) quoted = !quoted;
        if (c == QLatin1Char(',') && !quoted) {
            fields.append(field);
            field.clear();
        } else {
            field.append(c);
        }
    }
    fields.append(field);
    return fields;
}

QStringList splitLines(const QString& text) {
    // CR LF is tried first; when it yields a single piece, the text is split at LF instead. A text
    // with no break stays one line.
    if (text.isEmpty()) return {};
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.size() == 1) lines = text.split(QLatin1Char('\n'));
    return lines;
}

// A symbol read from a reply goes on only when it looks like one.
bool usableSymbol(const QString& symbol) {
    // The dropped symbol is logged, cut to at most 40 characters.
    if (quotes::isPlausibleSymbol(symbol)) return true;
    data::writeLog(QStringLiteral("search: reply symbol dropped: ") + data::logExcerpt(symbol, 40));
    return false;
}

// Later steps override earlier ones. The line's code is used, or else the symbol's suffix. "=X"
// makes it Currency, a blank result becomes "N/A", and a leading '^' makes it Indices. Only then
// are exchange codes translated: code "LSE" with "VOD.L" gives "London", and "^FTSE" gives
// "Indices" whatever its code.
QString marketOfLine(const QString& code, const QString& symbol) {
    QString market = code;
    if (market.isEmpty()) market = marketOfSymbol(symbol);
    if (symbol.endsWith(QLatin1String("=X"))) market = QStringLiteral("Currency");
    if (market.trimmed().isEmpty()) market = QStringLiteral("N/A");
    if (symbol.startsWith(QLatin1Char('^'))) market = QStringLiteral("Indices");
    return marketOfExchangeCode(market);
}

}  // namespace

// A symbol without a dot gives empty even when it starts with '^'. The suffix is everything after
// the first dot, so "NESN.S" is Swiss, while "BT.A.L" has suffix "A.L" and matches nothing.
QString marketOfSymbol(const QString& symbol) {
    if (symbol.isEmpty()) return {};
    if (symbol.trimmed().toUpper().endsWith(QLatin1String("=X"))) return QStringLiteral("Currency");
    const qsizetype dot = symbol.indexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    if (symbol.startsWith(QLatin1Char('^'))) return QStringLiteral("Indices");
    if (symbol.toUpper() == QLatin1String("OMXS30.ST")) return QStringLiteral("Indices");
    const QString suffix = symbol.mid(dot + 1).toUpper();
    for (const NameRule& r : kSuffixMarkets)
        if (suffix == QLatin1String(r.key)) return QString::fromLatin1(r.name);
    return {};
}

// An unknown code comes back unchanged, so names already translated, such as "Indices" or "N/A",
// pass through.
QString marketOfExchangeCode(const QString& code) {
    for (const NameRule& r : kExchangeCodes)
        if (code == QLatin1String(r.key)) return QString::fromLatin1(r.name);
    return code;
}

QueryRows parseQueryReply(const QString& reply, const ReplyReading& reading) {
    QString text = reply;
    // Two London symbols the quote service answers under a form of its own.
    text.replace(QStringLiteral("MT.S.L"), QStringLiteral("MT.L"));
    text.replace(QStringLiteral("BT.A.L"), QStringLiteral("BT.L"));
    const QStringList lines = splitLines(text);
    QueryRows rows;
    // An empty reply, or one starting with '<' (a page rather than CSV), gives rows with linesRead
    // false.
    if (lines.isEmpty() || lines.first().startsWith(QLatin1Char('<'))) return rows;
    rows.linesRead = true;
    qsizetype row = 0;
    for (const QString& line : lines) {
        // Pads the lists to row+1 before the line is read. A skipped line leaves an empty slot
        // that the next line reuses; a skipped last line, such as the blank after a final CR LF,
        // leaves one empty trailing entry.
        for (QStringList* list : {&rows.yahooticker, &rows.yahooname, &rows.yahoomarket})
            while (list->size() <= row) list->append(QString());
        QStringList f = splitFields(line);
        // Lines with fewer than two fields and the "Company name" header are skipped.
        if (f.size() < 2 || stripQuotes(f.at(0)) == QLatin1String("Company name")) continue;
        // Example: 'VOD.L,Vodafone, Group,LSE' becomes name "Vodafone, Group" and market "LSE";
        // the fourth field is then ignored.
        if (f.size() == 4) {  // an unquoted name with one comma
            f[1] = f.at(1) + QLatin1Char(',') + f.at(2);
            f[2] = f.at(3);
        }
        while (f.size() < 3) f.append(QString());
        const QString symbol = stripQuotes(f.at(0));
        // A line without a symbol names nothing; it never borrows a requested symbol.
        if (symbol.isEmpty()) continue;
        // In a components list, a line whose first field starts with '^', quoted or not, is the
        // index itself and is skipped.
        if (reading.components && f.at(0).left(2).contains(QLatin1Char('^'))) continue;
        if (!usableSymbol(symbol)) continue;
        // Name and market are read in the order queryUrl asks for them ("s", then "n", then "x").
        // When names are not requested, the market is read from column 1. An empty name falls back
        // to the symbol.
        if (f.at(0) != QLatin1String("\"EQUITY\"") && f.at(2) != QLatin1String("\"N/A\"")) {
            qsizetype column = 1;
            rows.yahooticker[row] = symbol;
            if (reading.getname) {
                const QString name = stripQuotes(f.value(column++));
                rows.yahooname[row] = name.isEmpty() ? symbol : name;
            }
            if (reading.getmarket)
                rows.yahoomarket[row] = marketOfLine(stripQuotes(f.value(column++)), symbol);
        } else if (data::isCurrencySymbol(symbol)) {
            rows.yahooticker[row] = symbol;
            rows.yahooname[row] = stripQuotes(f.at(1));
            rows.yahoomarket[row] = QStringLiteral("Currency");
        }
        // The row advances for every line that got this far, even when neither branch stored
        // anything, which leaves an empty row.
        ++row;
    }
    return rows;
}

// Keeps a reference to the transfer control, which must outlive this object.
vraagyahoo::vraagyahoo(platform::TransferControl& inet) : inet_(inet) {}

// For "^OMX" the answer is a fixed file. For a plain ticker list, tickers {"VOD.L","BT.L"} with
// name and market and a start of 0 give "/d/quotes.csv?s=VOD.L+BT.L+&h=0&f=snx&e=.csv", with empty
// tickers skipped. Other indices ask the UK host by page: a start of 120 gives c=2, always with
// f=snx.
QString vraagyahoo::queryUrl() const {
    const QString index = getcomponents_;
    if (index.toUpper() == QLatin1String("^OMX"))
        return data::hostUrl(data::Host::MakerSite, QStringLiteral("/update/omx.txt"));
    const QString fields =
        QStringLiteral("&f=s") + (reading_.getname ? QStringLiteral("n") : QString()) +
        (reading_.getmarket ? QStringLiteral("x") : QString()) + QStringLiteral("&e=.csv");
    const QString from = QString::number(vanafwaarzoeken_);
    if (index.isEmpty() && !owndatabaseName && !owndatabaseSymbol) {
        data::Host host = data::Host::QuotesUS;
        for (const RegionHost& r : kCsvHosts)
            if (!future && data::settings().quoteRegion == QLatin1String(r.region)) host = r.host;
        QString path = QStringLiteral("/d/quotes.csv?s=");
        for (const QString& t : tickers_)
            if (!t.isEmpty()) path += encoded(t) + QLatin1Char('+');
        return data::hostUrl(host, path + QStringLiteral("&h=") + from + fields);
    }
    if (index == QLatin1String("^STI"))
        return data::hostUrl(data::Host::QuotesSG, QStringLiteral("/d/quotes?s=@") +
                                                       encoded(index) + QStringLiteral("&h=") +
                                                       from + fields);
    return data::hostUrl(data::Host::QuotesUK,
                         QStringLiteral("/d/quotes?s=@") + encoded(index) + QStringLiteral("&c=") +
                             QString::number(vanafwaarzoeken_ / 50) + QStringLiteral("&f=snx"));
}

// "^AEX" gives "/update/aex.csv". An empty or implausible index gives no address, and runQuery
// logs it.
QString vraagyahoo::componentsFileUrl() const {
    const QString index = getcomponents_.trimmed();
    if (index.isEmpty() || !quotes::isPlausibleSymbol(index)) return {};
    QString name = index;
    name.remove(QLatin1Char('^'));
    return data::hostUrl(
        data::Host::MakerSite,
        QStringLiteral("/update/") + encoded(name.trimmed().toLower() + QStringLiteral(".csv")));
}

// A name search wins when both own-server flags are set; it also sends m.
QString vraagyahoo::ownServerUrl() const {
    if (owndatabaseName)
        return data::hostUrl(data::Host::OwnQuoteServer,
                             QStringLiteral("/x7715b/namesearch.asp?s=") + encoded(search) +
                                 QStringLiteral("&m=") + encoded(m));
    if (owndatabaseSymbol)
        return data::hostUrl(data::Host::OwnQuoteServer,
                             QStringLiteral("/x7715b/symbolsearch.asp?s=") + encoded(search));
    return {};
}

// Clears answerWhole_ and replaces the rows from the last call.
void vraagyahoo::go() {
    answerWhole_ = false;
    ReplyReading reading = reading_;
    reading.components = !getcomponents_.isEmpty();
    rows_ = parseQueryReply(runQuery(), reading);
}

// The fallback also covers a file that came back as an HTML page. An own-server search never tries
// the components file.
QString vraagyahoo::runQuery() {
    const bool ownServer = owndatabaseName || owndatabaseSymbol;
    QString reply;
    if (!getcomponents_.isEmpty() && !ownServer) {
        const QString file = componentsFileUrl();
        if (!file.isEmpty())
            reply = fetchUrl(file);
        else
            data::writeLog(QStringLiteral("search: no components file for ") +
                           data::logExcerpt(getcomponents_, 40));
    }
    // A missing file, or one answered with a page, is asked of the second source.
    if (reply.isEmpty() || reply.startsWith(QLatin1Char('<')) ||
        reply.contains(QLatin1String("<HTML>")))
        reply = fetchUrl(ownServer ? ownServerUrl() : queryUrl());
    return reply;
}

// Events are yielded before each attempt. An error page ends at once without a retry, code 0
// returns the text, and any other code retries until kAttempts transfers were made. answerWhole_
// is set only on success.
QString vraagyahoo::fetchUrl(const QString& url) {
    answerWhole_ = false;
    if (url.isEmpty()) return {};
    for (int attempt = 1;; ++attempt) {
        platform::yieldEvents();
        const transfer::Outcome out = transfer::run(inet_, url);
        if (out.errorPage) {  // not the file or reply asked for
            data::writeLog(QStringLiteral("search: ") + url + QStringLiteral(": ") +
                           inet_.responseInfo());
            return {};
        }
        if (out.code == 0) {
            answerWhole_ = out.whole;
            return out.text;
        }
        if (attempt >= transfer::kAttempts) {
            data::writeLog(QStringLiteral("search: no answer from ") + url + QStringLiteral(": ") +
                           inet_.responseInfo());
            return {};
        }
    }
}

}  // namespace search
