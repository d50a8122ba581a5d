#pragma once

#include <QString>
#include <QStringList>
#include <Qt>
#include <array>
#include <optional>

#include "data/symbols.h"
#include "lists/searchlinks.h"

// The decisions of the Search Symbol window, apart from its widgets: the market and type
// tables, what a search hands to the back end, how a hit is checked and shown, the captions and
// the paging, the page buttons and popup items, the sort rule, the local pattern and the
// messages of the add commands.
namespace search {

// ---- the choices -------------------------------------------------------------------------------

// The market choice: its entry and the suffix the own quote server's search is given.
struct MarketEntry {
    const char* caption;
    const char* suffix;
};
inline constexpr std::array<MarketEntry, 10> kMarkets{{
    {"USA/Canada", ""},
    {"Amsterdam", ".AS"},
    {"Athens", ".GR"},
    {"Brussels", ".BR"},
    {"Helsinki", ".FI"},
    {"Lisbon", ".LS"},
    {"Paris", ".PA"},
    {"Stockholm", ".ST"},
    {"ASX Australia", ".AX"},
    {"Other World Markets", ""},
}};
inline constexpr int kMarketUsa = 0;
inline constexpr int kMarketOtherWorld = 9;
// Markets 1 to 8 are searched on the own quote server.
bool isOwnServerMarket(int market);

// The type choice and the type word handed to the back end.
struct TypeEntry {
    const char* caption;
    const char* word;
};
inline constexpr std::array<TypeEntry, 6> kTypes{{
    {"Stocks", "Stock"},
    {"Mutual funds", "Mutual fund"},
    {"Indices", "Index"},
    {"ETFs", "ETF"},
    {"Futures", "Fut"},
    {"Currencies", "Currency"},
}};
inline constexpr int kTypeStocks = 0;
inline constexpr int kTypeEtf = 3;

// The type word of a type choice; nullopt when none is chosen (the word then keeps its value).
std::optional<QString> typeWord(int type);

// The Search command refuses an empty text on "USA/Canada" and "Other World Markets", except
// for ETFs.
inline const QString kEnterNameOrSymbol = QStringLiteral("Please enter Name or Symbol");
bool searchNeedsText(int market, int type, const QString& text);

// ---- the hand-over to the back end -------------------------------------------------------------

struct HandOver {
    bool us = false;         // the lookup page restricted to the US
    bool ownName = false;    // the own quote server's name search
    bool ownSymbol = false;  // the own quote server's symbol search
    QString m;               // the market's suffix
    bool isAlfabet = false;  // a whole market: searched without a text
};
HandOver handOver(int market, bool exactSymbol);

// ---- one hit -----------------------------------------------------------------------------------

// What the run knows when it checks a hit.
struct HitContext {
    int market = 0;
    bool exactSymbol = false;
    bool components = false;  // the window's Tag holds an index
    bool ownName = false;
};

// What the database check is given: the type handed over and whether it is compared. A type
// the source did not give (an exact symbol, a component, an own-server name, which only assume
// "Stock") is not compared, so the stored type stays.
struct TypeCheck {
    QString type;
    bool compare = false;
};
TypeCheck typeForCheck(const HitContext& c, const QString& symbol, const QString& hitType);

// The row's "Type": the hit's type, the stored type of an exact symbol on "USA/Canada", empty
// for a component, "Stock" for other exact or own-server rows, "Index" for OMXS30.ST where the
// type was not the source's.
QString rowType(const HitContext& c, const QString& symbol, const QString& hitType,
                const QString& storedType);

// Whether a checked hit is listed: every hit of a user search; among components no index
// (a "^" in the first two characters).
bool listsHit(bool components, const QString& symbol);

// The check's outcome as the "In DataBase" column shows it.
struct CheckMarks {
    bool notfound = true;
    bool namechanged = false;
    bool marketchanged = false;
    bool typechanged = false;
};
QString inDatabaseText(const CheckMarks& marks, bool components);

// Whether a components page lists its hits: never page 501 of "^GSPC"; for another index not
// a later page whose second hit is the first page's second hit (the source repeats page 1).
bool listsComponentsPage(const QString& index, qint32 pageStart, const QStringList& symbols,
                         const QString& firstHitOfFirstPage);

// ---- captions and paging -----------------------------------------------------------------------

inline const QString kRightClickNote =
    QStringLiteral(". Right click on a symbol to add it to a list");
QString noResultsCaption(const QString& text);
QString fetchingCaption(int hit);

struct Paging {
    bool previous = false;
    bool next = false;
};
struct PagedCaption {
    QString caption;
    Paging paging;
};
// Components mode: the rows listed by this run from pageStart.
PagedCaption componentsPage(qint32 pageStart, int listed);
// A user search with "Exact symbol".
PagedCaption exactSymbolPage();
// A user search by name: the back end's counts and the rows in the list.
struct PageCounts {
    qint32 from = 0;
    qint32 to = 0;
    qint32 results = 0;
};
PagedCaption namePage(const PageCounts& counts, int rowsInList, bool ownServer,
                      bool otherWorldMarkets);

// The local search's caption.
QString localCaption(const QString& text, int rows);

// ---- "Search All" ------------------------------------------------------------------------------

// Whether the page Next brought is a later one: its first hit's number grew and does not pass
// the total the first page announced (0: none announced).
bool isLaterPage(qint32 previousFrom, qint32 from, qint32 firstTotal);

// ---- the page buttons and the popup menu -------------------------------------------------------

struct WebButtons {
    bool profile = false;
    bool research = false;
    bool news = false;
    bool options = false;
    bool operator==(const WebButtons&) const = default;
};
// The page buttons for a single selected row of this region.
WebButtons webButtonsFor(data::Region region);

// The symbol a page opener is handed from the selected row's symbol: lower-cased, and trimmed
// for every page but Profile.
QString pageSymbol(lists::SymbolPage page, const QString& rowSymbol);

// The popup's submenu caption: "Add " + the symbol trimmed and lower-cased + " to" for one
// selected row, else "Add Selected to".
QString addSubmenuCaption(bool single, const QString& symbol);
struct PopupWebItems {
    bool pages = false;    // Profile, News, Research and their separator
    bool options = false;  // Options
};
// The web rule of the popup for one selected row.
PopupWebItems popupWebItems(const QString& symbol);

// ---- the result list's sort --------------------------------------------------------------------

struct SortState {
    bool on = false;
    int column = 0;
    Qt::SortOrder order = Qt::AscendingOrder;
};
SortState afterHeaderClick(SortState state, int column);

// ---- the local search --------------------------------------------------------------------------

// The escape character of the local name pattern.
inline constexpr QChar kLikeEscape = QLatin1Char('\\');
// The name pattern for the text typed: "?" matches one character, "*" any run; every other
// character matches itself ("%", "_" and the escape character escaped).
QString toLikePattern(const QString& text);

// ---- the add commands --------------------------------------------------------------------------

QString addedToDatabaseMessage(int count);
// The list add's message: the rows the database took for it (a line only when not 0), the
// symbols that joined list n, and the selected symbols the database does not hold.
QString listAddMessage(int addedToDatabase, int joined, int list, const QStringList& missing);

}  // namespace search
