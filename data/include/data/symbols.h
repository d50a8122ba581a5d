#pragma once

#include <QString>
#include <iterator>

// Small pure routines on symbols and quote texts, shared by the download engine, the export
// writers and the list and search windows. None of them reports an error: on bad input they
// give their "no" value.
namespace data {

// True for the five futures suffixes (".NYM", ".CBT", ".CME", ".CMX", ".NYB"), any case.
bool isFutureSymbol(const QString& symbol);
// True for a currency pair: the symbol ends with "=X", any case.
bool isCurrencySymbol(const QString& symbol);
// True when history, first-date check and information pages come from the own quote server:
// futures, and the suffixes ".GR", ".FI", ".LS", ".AS", ".PA", ".BR", ".ST", ".AX".
bool isOwnServerSymbol(const QString& symbol);

// The regional site for a symbol's information pages.
enum class Region : qint16 {
    Unknown = 0,
    Australia = 1,
    Europe = 2,
    UnitedStates = 3,
    Index = 4,
    AsiaPacific = 5,
};
// Decided by the symbol's last characters, not the text after the dot.
Region yahooRegion(const QString& symbol);

// The AmiBroker group of a symbol: "VK", "VKX", "VKIDX", "VKUS" or "VK" + suffix.
QString amiBrokerGroup(const QString& symbol);

// The code as passed, a blank and the exchange's name; the code alone when it is unknown.
QString exchangeName(const QString& code);
// The display name of an index symbol (exact, case-sensitive match), or "".
QString indexName(const QString& symbol);

// The symbol to request for a symbol, from the first / second alias table; the symbol itself
// when it has no entry.
QString symbolAlias(const QString& symbol);
QString symbolAlias2(const QString& symbol);
// Always ""; the history decoders ask it whether to skip a symbol, so they never skip.
QString alwaysEmpty(const QString& symbol);

// Gives the price text exactly four decimals (truncating, never rounding), stores it back in
// `value` and returns it. A text ending in "." stays as it is. `places` is not read.
QString priceText4(QString& value, int places = 4);
// What priceText4 does to a text, for writers that build the result in place: the first `kept`
// characters stay, then a "." when `point`, then `zeros` zeros.
struct PriceCut {
    qsizetype kept = 0;
    bool point = false;
    int zeros = 0;
};
PriceCut priceText4Cut(QStringView value);
// The same for characters or bytes; inline, for the writers that cut millions of prices.
template <typename Char>
Q_ALWAYS_INLINE PriceCut priceText4Cut(const Char* value, qsizetype size) {
    // A plain search: prices are a few characters, shorter than a library search's setup.
    qsizetype p = 0;  // 0-based: p + 1 characters up to the point
    while (p < size && value[p] != Char('.')) ++p;
    if (p == size) return {size, true, 4};
    const qsizetype decimals = size - (p + 1);
    if (decimals == 0 || decimals >= 4) return {decimals == 0 ? size : p + 1 + 4, false, 0};
    return {size, false, static_cast<int>(4 - decimals)};
}
// Every "," becomes ".".
QString toDecimalPoint(const QString& value);
// Only the ASCII letters and digits of the text, in order.
QString alphanumericOnly(const QString& text);
// Upper-cases the text, then decodes &AMP; &LT; &GT; &NBSP; &QUOT; in that order.
QString decodeHtmlEntities(const QString& text);

// True when the container has no elements.
template <typename Container>
bool isArrayEmpty(const Container& array) {
    return std::empty(array);
}

}  // namespace data
