#include "lists/marketformrules.h"

#include <algorithm>

#include "data/clsdata.h"
#include "data/globals.h"
#include "data/symboltable.h"

namespace lists {

using data::Region;

namespace {

QString num(int n) { return QString::number(n); }

void setVisible(MenuOpening& m, const QString& item, bool visible) {
    m.items[item].visible = visible;
}
void setEnabled(MenuOpening& m, const QString& item, bool enabled) {
    m.items[item].enabled = enabled;
}
void setCaption(MenuOpening& m, const QString& item, const QString& text) {
    m.items[item].caption = text;
}

// The page items of a menu for a region, as the region table has them: which of Profile, News,
// Research and Options are shown, and whether the separator above Help is.
struct PageItemNames {
    const char* profile;
    const char* news;
    const char* research;
    const char* options;
    const char* separator;
};
const PageItemNames kMarketPageItems{"mnuPopProfile", "mnuPopNews", "mnuPopResearch",
                                     "mnuPopOptions", "menustreepje"};
const PageItemNames kListPageItems{"mnuPopProfile2", "mnuPopNews2", "mnuPopResearch2",
                                   "mnuPopOptions2", "mnuPopstreepje2"};

void hidePageItems(MenuOpening& m, const PageItemNames& n, bool separatorToo) {
    for (const char* item : {n.profile, n.news, n.research, n.options})
        setVisible(m, QString::fromLatin1(item), false);
    if (separatorToo) setVisible(m, QString::fromLatin1(n.separator), false);
}

void showPageItems(MenuOpening& m, const PageItemNames& n, Region r, bool pagesAvailable) {
    if (r == Region::Unknown) return;
    const PageStates pages = pageButtonsForRegion(r);
    setVisible(m, QString::fromLatin1(n.profile), pages.profile);
    setVisible(m, QString::fromLatin1(n.news), pages.news);
    setVisible(m, QString::fromLatin1(n.research), pages.research);
    setVisible(m, QString::fromLatin1(n.options), pages.options);
    setVisible(m, QString::fromLatin1(n.separator), true);
    if (r == Region::Index) hidePageItems(m, n, false);
    for (const char* item : {n.profile, n.news, n.research, n.options})
        setEnabled(m, QString::fromLatin1(item), pagesAvailable);
}

bool isIndexSymbol(const QString& symbol) {
    return symbol.startsWith(QLatin1Char('^')) || symbol.toUpper() == QLatin1String("OMXS30.ST");
}

}  // namespace

// ---- captions and rows
// ----------------------------------------------------------------------------

QString displayName(const QString& symbol, const QString& storedName) {
    const QString index = data::indexName(symbol);
    return index.isEmpty() ? storedName : index.toUpper();
}

std::optional<SymbolRow> symbolRow(const data::StoredSymbol& stored) {
    if (stored.symbol.isEmpty()) return std::nullopt;
    SymbolRow r;
    r.symbol = stored.symbol;
    r.market = stored.market;
    r.name = displayName(r.symbol, stored.name);
    r.type = stored.type;
    return r;
}

std::vector<MarketEntry> marketEntries(const std::vector<Market>& inNameOrder,
                                       bool viewComponents) {
    std::vector<MarketEntry> out;
    for (const Market& m : inNameOrder) {
        out.push_back({data::exchangeName(m.name), m.id});
        if (viewComponents && m.name == QLatin1String(kIndicesMarket)) break;
    }
    return out;
}

bool marketEntryBefore(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

QString listEntry(int list, const QString& name) {
    return QStringLiteral("list ") + num(list) + QStringLiteral(" - ") + name.trimmed();
}

// ---- row clicks --------------------------------------------------------------------------------

PageStates pageButtonsForRegion(Region region) {
    PageStates p;
    if (region == Region::Unknown) return p;
    p.research = p.news = p.profile = true;
    p.options = region == Region::UnitedStates;
    if (region == Region::AsiaPacific) p.profile = false;
    return p;
}

namespace {
void applyPages(RowClickStates& s, const PageStates& p) {
    s.profile = p.profile;
    s.research = p.research;
    s.news = p.news;
    s.options = p.options;
}
}  // namespace

RowClickStates marketRowClick(int rowCount, int selectedCount, const QString& marketText,
                              const QString& selectedText) {
    RowClickStates s;
    const bool indices = marketText == QLatin1String(kIndicesMarket);
    if (rowCount > 0) {
        if (indices) {
            s.viewItemVisible = true;
            s.commandview = s.viewItemEnabled = selectedCount == 1;
        } else {
            s.commandview = false;
            s.viewItemVisible = false;
        }
    }
    if (selectedCount == 1 && !indices)
        applyPages(s, pageButtonsForRegion(data::yahooRegion(selectedText.toLower())));
    return s;
}

RowClickStates listRowClick(int rowCount, int selectedCount, const QString& selectedSymbol) {
    RowClickStates s;
    const QString symbol = selectedCount == 1 ? selectedSymbol.toLower() : QString();
    if (rowCount > 0) {
        if (isIndexSymbol(symbol)) {
            s.commandview = s.viewItemVisible = s.viewItemEnabled = true;
        } else {
            s.commandview = false;
            s.viewItemVisible = false;
        }
    }
    if (selectedCount == 1) {
        const Region r = data::yahooRegion(symbol);
        if (r != Region::Index) applyPages(s, pageButtonsForRegion(r));
    }
    return s;
}

// ---- popup menus -------------------------------------------------------------------------------

MenuOpening marketMenuOpening(const MarketMenuInput& in) {
    MenuOpening m;
    hidePageItems(m, kMarketPageItems, true);
    if (!in.marketChosen || !in.rightButton) return m;
    const QString add = QStringLiteral("menuaddselected");
    const QString remove = QStringLiteral("menuRemovefromdatabase");
    const bool one = in.selectedCount == 1;
    if (in.rowCount > 0) {
        setEnabled(m, add, true);
        if (one) {
            const QString& s = in.selectedText;
            setCaption(
                m, add,
                QStringLiteral("Add ") + s + QStringLiteral(" to list ") + num(in.currentList));
            setCaption(m, remove, QStringLiteral("Remove ") + s + QStringLiteral(" from database"));
            showPageItems(m, kMarketPageItems, data::yahooRegion(s.trimmed().toLower()),
                          in.pagesAvailable);
        } else {
            setCaption(m, add, QStringLiteral("Add Selected to list"));
            setCaption(m, remove, QStringLiteral("Remove Selected from database"));
        }
        setEnabled(m, QStringLiteral("menuAddall"), true);
    } else {
        setCaption(m, add, QStringLiteral("Add selected to list ") + num(in.currentList));
        setEnabled(m, add, false);
        setEnabled(m, QStringLiteral("menuAddall"), false);
    }
    m.show = true;
    return m;
}

MenuOpening listMenuOpening(const ListMenuInput& in) {
    MenuOpening m;
    hidePageItems(m, kListPageItems, true);
    if (!in.rightButton) return m;
    const QString remove = QStringLiteral("menuRemoveselected");
    QString pageSymbol;
    if (in.rowCount > 0) {
        setEnabled(m, remove, true);
        if (in.selectedCount == 1) {
            const QString& s = in.selectedSymbol;
            setCaption(m, remove, QStringLiteral("Remove ") + s + QStringLiteral(" from list"));
            setCaption(m, QStringLiteral("menucopyselected"),
                       QStringLiteral("Copy ") + s + QStringLiteral(" to"));
            setCaption(m, QStringLiteral("menumoveselected"),
                       QStringLiteral("Move ") + s + QStringLiteral(" to"));
            pageSymbol = s.trimmed().toLower();
        } else {
            setCaption(m, remove, QStringLiteral("Remove selected from list"));
            setCaption(m, QStringLiteral("menucopyselected"), QStringLiteral("Copy selected to"));
            setCaption(m, QStringLiteral("menumoveselected"), QStringLiteral("Move selected to"));
        }
        setEnabled(m, QStringLiteral("menuRemoveall"), true);
    } else {
        setCaption(m, remove, QStringLiteral("Remove selected from list"));
        setEnabled(m, remove, false);
        setEnabled(m, QStringLiteral("menuRemoveall"), false);
    }
    for (const ListFamily& f : listFamilies())
        for (int n = 1; n <= data::kListCount; ++n)
            setEnabled(m, QString::fromLatin1(f.itemPrefix) + num(n), n != in.currentList);
    // An empty symbol counts as a US one: every page item is offered, for the row the view
    // calls its selected one.
    showPageItems(m, kListPageItems, data::yahooRegion(pageSymbol), in.pagesAvailable);
    m.show = true;
    return m;
}

const std::vector<ListFamily>& listFamilies() {
    static const std::vector<ListFamily> families = {
        {"menucopyselected", "menucopyselectedtolist", "Copy selected to", false, false},
        {"menucopyall", "menucopyalltolist", "Copy all to", true, false},
        {"menumoveselected", "menumoveselectedtolist", "Move selected to", false, true},
        {"menumoveall", "menumovealltolist", "Move all to", true, true},
    };
    return families;
}

QString listItemCaption(const ListFamily& family, int list) {
    if (list == 12 && QLatin1String(family.submenu) == QLatin1String("menucopyselected"))
        return QStringLiteral("list 12");
    return QStringLiteral("List ") + num(list);
}

// ---- commands ----------------------------------------------------------------------------------

std::optional<QString> commandToolTip(int index, int currentList, bool marketChosen,
                                      const QString& listCountText) {
    const QString n = num(currentList);
    const bool listEmpty = listCountText == QLatin1String("0");
    switch (index) {
        case 0:
            return marketChosen ? QStringLiteral("Add Selected to list ") + n : QString();
        case 1:
            return marketChosen ? QStringLiteral("Add all to list ") + n : QString();
        case 2:
            return listEmpty ? QString() : QStringLiteral("Remove all from list ") + n;
        case 3:
            return listEmpty ? QString() : QStringLiteral("Remove Selected from list ") + n;
        default:
            return std::nullopt;
    }
}

std::vector<FlagWrite> copyMoveWrites(const std::vector<ViewRow>& rows, int target, bool allRows,
                                      bool move, int currentList) {
    std::vector<FlagWrite> out;
    const QString to = data::listColumn(target);
    const QString from = data::listColumn(currentList);
    // Onto its own list a move would clear the flag it just set.
    if (to.isEmpty() || target == currentList) return out;
    for (const ViewRow& row : rows) {
        if (!allRows && !row.selected) continue;
        out.push_back({row.symbol, to, true});
        if (move && !from.isEmpty()) out.push_back({row.symbol, from, false});
    }
    return out;
}

QString removeAllQuestion(int list) {
    return QStringLiteral("All symbols will be removed from list ") + num(list) +
           QStringLiteral(", are you sure?");
}

QString removeFromDatabaseButtonQuestion() {
    return QStringLiteral("All selected symbols will be removed from the database\r\n") +
           QString(33, QLatin1Char(' ')) + QStringLiteral("Are you sure?");
}

QString removeFromDatabaseQuestion(const std::optional<QString>& oneSymbol) {
    const QString first = oneSymbol ? *oneSymbol + QStringLiteral(" will be removed from database")
                                    : QStringLiteral(
                                          "All selected symbols will be removed from "
                                          "database");
    return first + QStringLiteral("\r\n Are you sure?");
}

// ---- keys and sorting --------------------------------------------------------------------------

bool isSelectAll(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad flag says where the key is, not which modifier is held.
    return key == Qt::Key_A && (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

SortState sortAfterHeaderClick(const SortState& current, int column) {
    SortState next = current;
    if (column == current.column) {
        next.ascending = !current.ascending;
    } else {
        next.column = column;
        next.ascending = true;
        next.on = true;
    }
    return next;
}

}  // namespace lists
