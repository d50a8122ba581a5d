/*
 * Sorts market symbols into futures, currencies, own-server symbols and regions by their endings,
 * looks up exchange and index names in fixed tables, maps symbols through the two alias tables
 * kept in g(), and tidies price and text values. Every lookup is a linear scan over a constant
 * array with an exact comparison, so callers and tests uppercase or trim first where case must not
 * matter. isOwnServerSymbol builds on isFutureSymbol, and yahooRegion and amiBrokerGroup share the
 * one index symbol that carries a dot.
 */
#include "data/symbols.h"

#include <utility>

#include "data/globals.h"

namespace data {

namespace {

// Each entry is four characters with its dot, to match the right(4) taken in isFutureSymbol.
const char* const kFutureSuffixes[] = {".NYM", ".CBT", ".CME", ".CMX", ".NYB"};
// Each entry is three characters with its dot, to match the right(3) taken in isOwnServerSymbol.
const char* const kOwnServerSuffixes[] = {".GR", ".FI", ".LS", ".AS", ".PA", ".BR", ".ST", ".AX"};

// Region tests on the symbol's last two characters, in the order they are tried.
struct RegionByEnding {
    Region region;
    std::initializer_list<const char*> endings;
};
// Every list here is tried before the single-letter endings in kEuropeLastOne.
const RegionByEnding kRegionByLastTwo[] = {
    {Region::UnitedStates, {"OB", "PK"}},
    {Region::Australia, {"AX"}},
    {Region::AsiaPacific, {"NZ", "SG", "SZ", "HK", "BO", "NS", "JK", "KS", "TW", "BK", "SI"}},
    {Region::Europe, {"AS", "MC", "CO", "DE", "ML", "DU", "HA", "BE", "PA", "MI", "OL",
                      "ST", "VI", "BM", "BC", "BI", "MF", "MA", "SW", "VX", "IR", "LS"}},
};
// Tried only after all two-letter lists miss, so a dotted symbol such as "ABC.F" or "ABC.DEF"
// falls to Europe on its last letter alone.
const char* const kEuropeLastOne[] = {"F", "D", "L", "P"};

// Keys are compared with the code trimmed and uppercased.
const std::pair<const char*, const char*> kExchangeNames[] = {
    {"AMEX", "American Stock Exchange"},
    {"CDNX", "TSX Canada"},
    {"ASX", "Australia"},
    {"HKSE", "Hong Kong"},
    {"KOSDAQ", "South Korea"},
    {"KSE", "South Korea"},
    {"MCE", "Madrid"},
    {"NSE", "India"},
    {"NYSE", "New York"},
    {"NZSE", "New Zealand"},
    {"OTHER OTC", "Pink Sheet"},
    {"SES", "Singapore"},
    {"SET", "Thailand"},
    {"CBT", "Chicago Board of Trade"},
    {"CME", "Chicago Mercantile Exchange"},
    {"CMX", "New York Commodities Exchange"},
    {"NYB", "New York Board of Trade"},
    {"NYM", "New York Mercantile Exchange"},
    {"OPR", "US Options"},
};

// Matched exactly and with case, caret included.
const std::pair<const char*, const char*> kIndexNames[] = {
    {"^NYI", "NYSE International 100"},
    {"^NYL", "NYSE World Leaders"},
    {"^DJI", "Dow 30 Industrial"},
    {"^DJA", "Dow 65 Composite"},
    {"^DJT", "Dow 20 Transportation"},
    {"^DJU", "Dow 15 Utilities"},
    {"^DJC", "Dow AIG Commodity Index C"},
    {"^IXBK", "Nasdaq Banks"},
    {"^NBI", "Nasdaq Biotech"},
    {"^IXIC", "Nasdaq Composite"},
    {"^IXK", "Nasdaq Computers"},
    {"^IXF", "Nasdaq Financials 100"},
    {"^IXID", "Nasdaq Industrials"},
    {"^IXIS", "Nasdaq Insurance"},
    {"^IXQ", "Nasdaq National Market Composite"},
    {"^IXFN", "Nasdaq Financials"},
    {"^IXUT", "Nasdaq Telecommunications"},
    {"^IXTR", "Nasdaq Transportation"},
    {"^NDX", "Nasdaq 100"},
    {"^OEX", "S&P 100"},
    {"^MID", "S&P 400 MidGap"},
    {"^GSPC", "S&P 500"},
    {"^SPSUPX", "S&P 1500"},
    {"^SML", "S&P 600 SmallCap"},
    {"^DJUSEN", "Dow U.S. Oil & Gas Index"},
    {"^CTIUS", "AMEX CTIUS"},
    {"^DOT", "AMEX DOT"},
    {"^DWC", "Dow DWC"},
    {"^NEX", "AMEX NEX"},
    {"^SETI", "Thailand SETI"},
    {"^XAU", "AMEX XAU"},
    {"^ZHI", "AMEX ZHI"},
    {"^ATX", "Vienna ATX"},
    {"^JKSE", "Jakarta JKSE"},
    {"^SMSI", "Madrid SMSI"},
    {"^MXX", "Mexico MXX"},
    {"^MDAXI", "DAX MIDCAP"},
    {"^SDAXI", "DAX PERF IND"},
    {"^MCAPM", "DAX MIDCAP MARKET PERF"},
    {"^MIDEX", "MIDEX MILAN"},
    {"^OMXC20C", "COPENHAGEN OMX20"},
    {"^OMXSPI", "COPENHAGEN OMX ALL SHARE"},
    {"^FCHI", "PARIS CAC 40"},
    {"^GEXI", "DAX TOTAL RETURN"},
    {"^AORD", "ASX All Ordinaries"},
    {"^GDAXI", "DAX INDEX"},
    {"^DYI", "AMEX DYNAMIC MARKET INTELLIDEX INDEX"},
    {"^DYO", "AMEX Dynamic OTC Intellidex Index"},
    {"^AEX", "Amsterdam AEX"},
    {"^AMX", "Amsterdam AMX"},
    {"^SPMIB", "MILAN S&P / MIB INDX"},
    {"^SSMI", "VTX SSMI"},
    {"^SSEC", "Shanghai SSE Composite Index"},
    {"^STI", "Singapore Straits Times Index"},
    {"^TECDAX", "DAX TECDAX INDEX"},
    {"^DXS", "AMEX THE SPADE DEFENSE INDEX"},
    {"^TWII", "TAIWAN TSEC weighted index"},
    {"^SESD", "SINGAPORE SESDAQ"},
    {"^VIDX", "VIEANNA VIDX"},
    {"^PSE", "Pacific Exchange Technology"},
    {"^XMI", "Major market"},
    {"^BSESN", "Bombay BSE 30"},
    {"^BSRI", "Singapore BT-SRI"},
    {"^XU100", "Turkey ISE National-100"},
    {"^GSPTSE", "Canada S&P/TSX Composite Index"},
    {"^SPCDNX", "Canada S&P/TSX Venture Composite Index"},
    {"^SPTSECP", "Canada S&P TSX 60 Capped"},
    {"^SPTSECP3", "Canada S&P TSX 300 Capped"},
    {"^SPTSEM", "Canada Midcap"},
    {"^SPTSES", "Canada Smallcap"},
    {"^SPTTEN", "Canada Energy"},
    {"^SPTTFS", "Canada Financials"},
    {"^SPTTGD", "Canada Gold"},
    {"^SPTTTK", "Canada Information Technology"},
    {"^GSPTTCD", "Consumer Discretionary"},
    {"^GSPTTCS", "Canada Consumer Staples"},
    {"^GSPTTHC", "Canada Health Care"},
    {"^GSPTTMN", "Canada Diversified Metals & Mining"},
    {"^GSPTTMT", "Canada Materials"},
    {"^GSPTTRE", "Canada Real Estate"},
    {"^GSPTTTS", "Canada Telecommunications Services"},
    {"^GSPTTUT", "Canada Utilities"},
    {"^GSPTTIN", "Canada Industrials"},
};

// The index symbol written with a dot that still counts as an index.
const QLatin1String kIndexWithDot("OMXS30.ST");

// Serves both the plain arrays and the initializer lists in RegionByEnding; the comparison is
// case-sensitive, so callers pass uppercased text.
template <typename List>
bool inList(const QString& text, const List& list) {
    for (const char* item : list)
        if (text == QLatin1String(item)) return true;
    return false;
}

// A symbol with no entry comes back as it was given.
QString lookupAlias(const QHash<QString, QString>& table, const QString& symbol) {
    auto it = table.constFind(symbol);
    return it == table.constEnd() ? symbol : it.value();
}

}  // namespace

// Example: "CL.nym" becomes "CL.NYM", right(4) gives ".NYM", and the result is true. A symbol
// shorter than four characters is compared whole.
bool isFutureSymbol(const QString& symbol) {
    return inList(symbol.toUpper().right(4), kFutureSuffixes);
}

bool isCurrencySymbol(const QString& symbol) {
    return symbol.toUpper().right(2) == QLatin1String("=X");
}

// A future passes with no further test. Otherwise a dot is required, and then the last three
// characters decide: "VOLV-B.st" gives ".ST" and is true.
bool isOwnServerSymbol(const QString& symbol) {
    if (isFutureSymbol(symbol)) return true;
    if (!symbol.contains(QLatin1Char('.'))) return false;
    return inList(symbol.toUpper().right(3), kOwnServerSuffixes);
}

// The dot test comes first, so "^DJI" returns UnitedStates; only dotted symbols reach the caret
// test. Example: "BMW.de" has lastTwo "DE" and returns Europe.
Region yahooRegion(const QString& symbol) {
    if (!symbol.contains(QLatin1Char('.'))) return Region::UnitedStates;
    if (symbol.startsWith(QLatin1Char('^'))) return Region::Index;
    const QString upper = symbol.toUpper();
    if (upper == kIndexWithDot) return Region::Index;
    const QString lastTwo = upper.right(2);
    for (const RegionByEnding& r : kRegionByLastTwo)
        if (inList(lastTwo, r.endings)) return r.region;
    if (inList(upper.right(1), kEuropeLastOne)) return Region::Europe;
    // Reached only after the two-letter and one-letter tests miss, as with "2330.TWO", whose "WO"
    // and "O" match nothing.
    if (upper.right(3) == QLatin1String("TWO")) return Region::AsiaPacific;
    return Region::Unknown;
}

// The group name comes from the text after the first dot: "BMW.de" gives "VKDE" and "A.B.C" gives
// "VKB.C". Only the currency test trims the symbol; the caret test does not.
QString amiBrokerGroup(const QString& symbol) {
    if (symbol.isEmpty()) return QStringLiteral("VK");
    if (symbol.trimmed().right(2) == QLatin1String("=X")) return QStringLiteral("VKX");
    if (symbol.startsWith(QLatin1Char('^'))) return QStringLiteral("VKIDX");
    if (symbol.toUpper() == kIndexWithDot) return QStringLiteral("VKIDX");
    const qsizetype dot = symbol.indexOf(QLatin1Char('.'));
    if (dot < 0) return QStringLiteral("VKUS");
    return QStringLiteral("VK") + symbol.mid(dot + 1).toUpper();
}

// The code is returned as it was given, untrimmed, with the name appended after a space; an
// unknown code is returned alone.
QString exchangeName(const QString& code) {
    const QString key = code.trimmed().toUpper();
    for (const auto& [exchange, name] : kExchangeNames)
        if (key == QLatin1String(exchange)) return code + QLatin1Char(' ') + QLatin1String(name);
    return code;
}

// An empty string means the symbol is not in kIndexNames.
QString indexName(const QString& symbol) {
    for (const auto& [index, name] : kIndexNames)
        if (symbol == QLatin1String(index)) return QLatin1String(name);
    return {};
}

QString symbolAlias(const QString& symbol) { return lookupAlias(g().symbolAliases, symbol); }

QString symbolAlias2(const QString& symbol) { return lookupAlias(g().symbolAliases2, symbol); }

QString alwaysEmpty(const QString&) { return {}; }

// Hands the UTF-16 data and its length to the overload that takes a pointer.
PriceCut priceText4Cut(QStringView value) { return priceText4Cut(value.utf16(), value.size()); }

// Rewrites value in place: it keeps cut.kept characters, adds a point when cut.point is set, and
// pads with zeros taken from a four-zero string. The int argument is not read. The string returned
// is the modified value.
QString priceText4(QString& value, int) {
    const PriceCut cut = priceText4Cut(value);
    value.truncate(cut.kept);
    if (cut.point) value += QLatin1Char('.');
    value.append(QStringView(u"0000").left(cut.zeros));
    return value;
}

// Every comma becomes a point; nothing else is changed.
QString toDecimalPoint(const QString& value) {
    return QString(value).replace(QLatin1Char(','), QLatin1Char('.'));
}

// Only ASCII digits and letters survive; accented letters, other scripts, spaces and punctuation
// are all dropped.
QString alphanumericOnly(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            out += c;
    }
    return out;
}

// The whole text is uppercased before the entities are replaced, so entities match in any case,
// and the result is always uppercase too: "a &amp; b" becomes "A & B".
QString decodeHtmlEntities(const QString& text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&AMP;", "&"}, {"&LT;", "<"}, {"&GT;", ">"}, {"&NBSP;", " "}, {"&QUOT;", "\""},
    };
    QString out = text.toUpper();
    for (const auto& [entity, plain] : kEntities)
        out.replace(QLatin1String(entity), QLatin1String(plain));
    return out;
}

}  // namespace data
