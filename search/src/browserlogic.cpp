#include "search/browserlogic.h"

namespace search {

namespace {

const QString kStock = QStringLiteral("Stock");
const QString kIndex = QStringLiteral("Index");

bool isOmxs30(const QString& symbol) { return symbol.toUpper() == QLatin1String("OMXS30.ST"); }

QString num(qint64 n) { return QString::number(n); }

}  // namespace

bool isOwnServerMarket(int market) { return market >= 1 && market <= 8; }

std::optional<QString> typeWord(int type) {
    if (type < 0 || type >= static_cast<int>(kTypes.size())) return std::nullopt;
    return QString::fromLatin1(kTypes[static_cast<size_t>(type)].word);
}

bool searchNeedsText(int market, int type, const QString& text) {
    return (market == kMarketUsa || market == kMarketOtherWorld) && text.isEmpty() &&
           type != kTypeEtf;
}

HandOver handOver(int market, bool exactSymbol) {
    HandOver h;
    h.us = market == kMarketUsa;
    if (isOwnServerMarket(market)) {
        h.ownSymbol = exactSymbol;
        h.ownName = !exactSymbol;
        h.isAlfabet = true;
        h.m = QString::fromLatin1(kMarkets[static_cast<size_t>(market)].suffix);
    }
    return h;
}

TypeCheck typeForCheck(const HitContext& c, const QString& symbol, const QString& hitType) {
    TypeCheck t;
    const bool fromSource = !c.exactSymbol && !c.components;
    if (fromSource) t.type = hitType;
    if (c.components || c.ownName) t.type = kStock;
    if (isOmxs30(symbol)) t.type = kIndex;
    t.compare = fromSource && !c.ownName;
    return t;
}

QString rowType(const HitContext& c, const QString& symbol, const QString& hitType,
                const QString& storedType) {
    QString type = hitType;
    if (c.exactSymbol || c.components) {
        if (c.market != kMarketUsa)
            type = kStock;
        else
            type = c.components ? QString() : storedType;
        if (isOmxs30(symbol)) type = kIndex;
    }
    if (c.ownName) type = kStock;
    return type;
}

bool listsHit(bool components, const QString& symbol) {
    return !components || !symbol.left(2).contains(QLatin1Char('^'));
}

QString inDatabaseText(const CheckMarks& marks, bool components) {
    if (marks.notfound) return QStringLiteral("No");
    QString text = QStringLiteral("Yes");
    if (marks.namechanged) text += QStringLiteral("(Name corrected)");
    if (marks.marketchanged && !components) text += QStringLiteral("(Market corrected)");
    if (marks.typechanged) text += QStringLiteral("(Type corrected)");
    return text;
}

bool listsComponentsPage(const QString& index, qint32 pageStart, const QStringList& symbols,
                         const QString& firstHitOfFirstPage) {
    if (index == QLatin1String("^GSPC")) return pageStart != 501;
    return !(pageStart != 1 && symbols.size() >= 2 &&
             symbols.at(1).trimmed() == firstHitOfFirstPage);
}

QString noResultsCaption(const QString& text) {
    return text + QStringLiteral(" Returned No Results");
}

QString fetchingCaption(int hit) { return QStringLiteral("Fetching symbol: ") + num(hit); }

PagedCaption componentsPage(qint32 pageStart, int listed) {
    PagedCaption p;
    p.caption = QStringLiteral("Showing ") + num(pageStart) + QStringLiteral(" - ") +
                num(qint64(listed) + pageStart - 1) + kRightClickNote;
    p.paging.next = listed > 18;
    p.paging.previous = pageStart > 18;
    // A source that gave far more than a page at once has no next page.
    if (qint64(listed) - pageStart > 22) p.paging.next = false;
    return p;
}

PagedCaption exactSymbolPage() {
    return {QStringLiteral("Showing 1 - 1 from 1 Results") + kRightClickNote, {}};
}

PagedCaption namePage(const PageCounts& counts, int rowsInList, bool ownServer,
                      bool otherWorldMarkets) {
    PagedCaption p;
    p.paging.previous = counts.results > 20 && counts.from > 20;
    p.paging.next = counts.to < counts.results;
    if (counts.results < 21 || ownServer)
        p.caption = QStringLiteral("Showing ") + num(rowsInList) + QStringLiteral(" results ");
    else if (otherWorldMarkets)
        p.caption =
            QStringLiteral("Showing ") + num(counts.from) + QStringLiteral(" - ") + num(counts.to);
    else
        p.caption = QStringLiteral("Showing ") + num(counts.from) + QStringLiteral(" - ") +
                    num(counts.to) + QStringLiteral(" from ") + num(counts.results) +
                    QStringLiteral(" Results");
    p.caption += kRightClickNote;
    return p;
}

QString localCaption(const QString& text, int rows) {
    if (rows == 0) return noResultsCaption(text);
    return QStringLiteral("Showing 1 - ") + num(rows) + QStringLiteral(" of ") + num(rows) +
           kRightClickNote;
}

bool isLaterPage(qint32 previousFrom, qint32 from, qint32 firstTotal) {
    return from > previousFrom && (firstTotal <= 0 || from <= firstTotal);
}

QString pageSymbol(lists::SymbolPage page, const QString& rowSymbol) {
    if (page == lists::SymbolPage::Profile) return rowSymbol.toLower();
    return rowSymbol.trimmed().toLower();
}

WebButtons webButtonsFor(data::Region region) {
    WebButtons b;
    if (region == data::Region::Unknown) return b;
    b.profile = b.research = b.news = true;
    b.options = region == data::Region::UnitedStates;
    if (region == data::Region::AsiaPacific) b.profile = false;
    return b;
}

QString addSubmenuCaption(bool single, const QString& symbol) {
    if (!single) return QStringLiteral("Add Selected to");
    return QStringLiteral("Add ") + symbol.trimmed().toLower() + QStringLiteral(" to");
}

PopupWebItems popupWebItems(const QString& symbol) {
    const QString s = symbol.trimmed().toLower();
    const bool noDot = !s.contains(QLatin1Char('.'));
    static const char* const kEndings[] = {"l",  "de", "co", "mc", "pa",
                                           "mi", "ol", "st", "ax", "as"};
    bool pages = noDot;
    for (const char* e : kEndings) pages = pages || s.endsWith(QLatin1String(e));
    return {pages, pages && noDot};
}

SortState afterHeaderClick(SortState state, int column) {
    // A click while the list is unsorted sorts it ascending, also by the list's own key column:
    // flipping an order nobody sees would make the first click do nothing.
    if (state.on && column == state.column) {
        state.order = state.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        return state;
    }
    return {true, column, Qt::AscendingOrder};
}

QString toLikePattern(const QString& text) {
    QString pattern;
    pattern.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('?'))
            pattern += QLatin1Char('_');
        else if (c == QLatin1Char('*'))
            pattern += QLatin1Char('%');
        else if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == kLikeEscape)
            pattern += kLikeEscape, pattern += c;
        else
            pattern += c;
    }
    return pattern;
}

QString addedToDatabaseMessage(int count) {
    return num(count) + QStringLiteral(" Symbols added to Database");
}

QString listAddMessage(int addedToDatabase, int joined, int list, const QStringList& missing) {
    QString text;
    if (addedToDatabase != 0)
        text = addedToDatabaseMessage(addedToDatabase) + QStringLiteral("\r\n");
    text += num(joined) + QStringLiteral(" Symbols added to list ") + num(list);
    if (!missing.isEmpty())
        text += QStringLiteral("\r\nNot in the database, so not added: ") +
                missing.join(QStringLiteral(", "));
    return text;
}

}  // namespace search
