#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/database.h"
#include "platform/status.h"

// The statements of the list, search and market-update windows on the symbol table (fondsen)
// and the market table (markt). Each runs on the connection the caller holds, so that it joins
// the caller's transaction; values are bound, list columns come only from listColumn.
namespace data {

// A stored symbol with its market, as the windows list it.
struct StoredSymbol {
    QString market;  // markt.Market
    qint64 marketId = 0;
    QString symbol;  // fondsen.CodeYahoo
    QString name;    // fondsen.NaamYahoo
    QString type;    // fondsen.TypeYahoo; empty when missing
    bool typeMissing = false;
};

// A market in name order.
struct MarketName {
    qint64 id = 0;
    QString name;
};

// ---- the search window's local search ----

// The rows of the symbol as typed; the column compares without letter case. In market id order.
std::vector<StoredSymbol> symbolsWithCode(platform::Database& db, const QString& symbol,
                                          platform::Status* st);
// The rows whose name matches a LIKE pattern ("\" escapes), in market name order.
std::vector<StoredSymbol> symbolsNamedLike(platform::Database& db, const QString& pattern,
                                           platform::Status* st);
// Gives a symbol stored without a type the empty type.
platform::Status giveEmptyType(platform::Database& db, const QString& symbol);
// Whether the symbol is stored (any letter case); nullopt when the table could not be read.
std::optional<bool> isStoredSymbol(platform::Database& db, const QString& symbol);

// ---- lists ----

// The symbols on list 1 to 16, in table order; none for another number.
QStringList listSymbols(platform::Database& db, int list, platform::Status* st);
// The stored symbols on list 1 to 16 with their markets; none for another number.
std::vector<StoredSymbol> symbolsOfList(platform::Database& db, int list, platform::Status* st);
// The stored symbols of one market.
std::vector<StoredSymbol> symbolsOfMarket(platform::Database& db, qint64 marketId,
                                          platform::Status* st);
// Sets list 1 to 16 of every symbol of the market to the flag.
platform::Status setListOfMarket(platform::Database& db, int list, qint64 marketId, bool flag);
// Takes every symbol off list 1 to 16.
platform::Status emptyList(platform::Database& db, int list);
// The first row of a symbol (any letter case), for a change of that row only.
struct SymbolRowId {
    qint64 rowId = 0;
    QString name;
    QString symbol;  // as the row spells it
};
std::optional<SymbolRowId> firstRowOfSymbol(platform::Database& db, const QString& symbol,
                                            platform::Status* st);
platform::Status setListOfRow(platform::Database& db, int list, qint64 rowId, bool flag);
// Inserts a symbol as given; the table refuses a symbol it holds.
platform::Status insertSymbol(platform::Database& db, const QString& symbol, const QString& name,
                              qint64 marketId, const QString& type);

// ---- markets ----

std::vector<MarketName> marketsByName(platform::Database& db, platform::Status* st);
// Adds the installed market of that id (data/programdb.h) when the table has no row with the
// id; a row that has it stays as it is, with the name its user gave it. An id the installation
// does not bring is refused.
[[nodiscard]] platform::Status addInstalledMarket(platform::Database& db, qint64 id);
// The symbols that end with the suffix (any letter case), and their removal: the market update.
QStringList symbolsEndingWith(platform::Database& db, const QString& suffix, platform::Status* st);
platform::Status deleteSymbolsEndingWith(platform::Database& db, const QString& suffix);
// Of those, the symbols on any list 1 to 16.
QStringList listedSymbolsEndingWith(platform::Database& db, const QString& suffix,
                                    platform::Status* st);

}  // namespace data
