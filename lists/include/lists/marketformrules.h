#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "data/symbols.h"

namespace data {
struct StoredSymbol;
}

// The decisions of the list management window, kept apart from the widgets so that a test can
// ask them without a window: the texts of its rows and combo entries, which buttons
// a row click enables, the states its two popup menus get when they open, the tool tips of its
// commands, the sort order a header click gives and which list flags a command writes.
namespace lists {

// ---- captions and rows
// ----------------------------------------------------------------------------

inline constexpr char kListManagementCaption[] = "List management";
inline constexpr char kViewComponentsCaption[] = "View components";
inline constexpr char kIndicesMarket[] = "Indices";
// Help topics: the window in its two modes, and the Help items of its popup menus.
inline constexpr int kListManagementHelp = 100;
inline constexpr int kViewComponentsHelp = 120;
inline constexpr int kPopupHelp = 60;

// One row of either view.
struct SymbolRow {
    QString market;  // markt.Market as stored (the list view's first column)
    QString symbol;
    QString name;  // the index name in upper case where there is one, else the stored name
    QString type;
};
// nullopt for a row without a symbol.
std::optional<SymbolRow> symbolRow(const data::StoredSymbol& stored);
// Column "Name": the index name of the symbol in upper case, else the stored name.
QString displayName(const QString& symbol, const QString& storedName);

// A market as the market query at load gives it, in name order.
struct Market {
    QString name;
    qint64 id = 0;
};
// An entry of the market combo: the display name and the market it stands for.
struct MarketEntry {
    QString text;
    qint64 id = 0;
};
// The entries in the order they are added: every market, or in view-components mode the markets
// up to and including the one named exactly "Indices". The combo sorts them by text; the last
// one added is the one view-components mode chooses.
std::vector<MarketEntry> marketEntries(const std::vector<Market>& inNameOrder, bool viewComponents);
// Whether a combo entry sorts before another (by text, without regard to letter case).
bool marketEntryBefore(const QString& a, const QString& b);

// Entry i - 1 of the list combo: "list " i " - " and the trimmed name.
QString listEntry(int list, const QString& name);

// ---- row clicks --------------------------------------------------------------------------------

// What a row click sets. An unset item keeps its state.
struct RowClickStates {
    bool profile = false, research = false, news = false, options = false;  // the page buttons
    std::optional<bool> commandview;                                        // "&View Components"
    std::optional<bool> viewItemVisible, viewItemEnabled;                   // menuviewcomponents
};
// The page buttons a single symbol of this region enables (all off for several rows).
struct PageStates {
    bool profile = false, research = false, news = false, options = false;
};
PageStates pageButtonsForRegion(data::Region region);

// A row click in the market view. `marketText` is the market combo's text, `selectedText` the
// text of the one selected row (ignored unless exactly one row is selected).
RowClickStates marketRowClick(int rowCount, int selectedCount, const QString& marketText,
                              const QString& selectedText);
// A row click in the list view; `selectedSymbol` is column "Symbol" of the one selected row.
RowClickStates listRowClick(int rowCount, int selectedCount, const QString& selectedSymbol);

// ---- popup menus -------------------------------------------------------------------------------

// One item's change at an opening; an unset part keeps what the item had.
struct ItemChange {
    std::optional<QString> caption;
    std::optional<bool> visible;
    std::optional<bool> enabled;
};
struct MenuOpening {
    QHash<QString, ItemChange> items;  // by item name
    bool show = false;                 // the menu is shown at the pointer
};

struct MarketMenuInput {
    bool marketChosen = false;
    bool rightButton = false;
    int rowCount = 0;
    int selectedCount = 0;
    QString selectedText;  // the one selected row's text as shown
    int currentList = 1;
    bool pagesAvailable = true;  // the symbol pages can be opened at all
};
MenuOpening marketMenuOpening(const MarketMenuInput& in);

struct ListMenuInput {
    bool rightButton = false;
    int rowCount = 0;
    int selectedCount = 0;
    QString selectedSymbol;  // column "Symbol" of the one selected row as shown
    int currentList = 1;
    bool pagesAvailable = true;
};
MenuOpening listMenuOpening(const ListMenuInput& in);

// The four submenus of the list-view menu and their sixty-four list items.
struct ListFamily {
    const char* submenu;     // menucopyselected ...
    const char* itemPrefix;  // menucopyselectedtolist ... (followed by the list number)
    const char* caption;     // the submenu's designed caption
    bool allRows;
    bool move;
};
const std::vector<ListFamily>& listFamilies();
// The caption of list item n of a submenu ("List n"; the twelfth of "Copy selected to" reads
// "list 12").
QString listItemCaption(const ListFamily& family, int list);

// ---- commands ----------------------------------------------------------------------------------

// The tool tip of list command 0 to 3 under the mouse; nullopt leaves the button's own (command
// 4). `listCountText` is what the list count label shows.
std::optional<QString> commandToolTip(int index, int currentList, bool marketChosen,
                                      const QString& listCountText);

// A row of a view as the commands see it.
struct ViewRow {
    QString symbol;
    bool selected = false;
};
// One list flag a command stores.
struct FlagWrite {
    QString symbol;
    QString column;
    bool value = false;
    friend bool operator==(const FlagWrite&, const FlagWrite&) = default;
};
// Copy or move the rows of the list view (every row, or only the selected ones) to list
// `target`: per row the target's flag set and, for a move, then the current list's cleared.
// Nothing for a target that is not another list of the sixteen.
std::vector<FlagWrite> copyMoveWrites(const std::vector<ViewRow>& rows, int target, bool allRows,
                                      bool move, int currentList);

// The question of "<< Remove All" and of the two removals from the database.
QString removeAllQuestion(int list);
QString removeFromDatabaseButtonQuestion();
// The popup's removal: names the symbol when exactly one row is selected.
QString removeFromDatabaseQuestion(const std::optional<QString>& oneSymbol);

// ---- keys and sorting --------------------------------------------------------------------------

// Ctrl+A alone selects every row.
bool isSelectAll(int key, Qt::KeyboardModifiers modifiers);

struct SortState {
    int column = 0;  // counting from 0
    bool ascending = true;
    bool on = true;
};
// A click on a column header (counting from 0): the sort column flips its order, another column
// becomes the sort column, ascending.
SortState sortAfterHeaderClick(const SortState& current, int column);

}  // namespace lists
