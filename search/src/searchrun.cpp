/*
 * Runs one symbol search. SearchRun sets up the SearchyahooClass back end from the request: a text
 * search, or an index's components when request.index is set. It lets the back end fetch, then
 * checks each hit against the stored symbols through clsData and hands the rows to the host. run
 * clears stopped_ at its start and returns an empty result wherever stop has set it between steps;
 * stop also stops the back end's wait. The result gives how the search ended, its caption and
 * paging, and whether a new symbol turned up.
 */
#include "search/searchrun.h"

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/shellroutines.h"
#include "data/symbols.h"
#include "search/searchyahooclass.h"

namespace search {

// The back end and the checker are owned for the run object's lifetime and reused by every run.
SearchRun::SearchRun(SearchHost& host)
    : host_(host),
      back_(std::make_unique<SearchyahooClass>()),
      check_(std::make_unique<data::clsData>()) {}

SearchRun::~SearchRun() = default;

void SearchRun::stop() {
    stopped_ = true;
    back_->stop();
}

SearchResult SearchRun::run(const SearchRequest& request) {
    stopped_ = false;
    SearchyahooClass& back = *back_;
    // A non-empty index makes this a components search; the text, US-market and exact-symbol
    // settings are then left as they are.
    const bool components = !request.index.isEmpty();
    if (!components) {
        back.setSearchstring(request.text);
        back.setUS(request.market == kMarketUsa);
        back.setAlleensymbol(request.exactSymbol);
    } else {
        back.setGetcomponents(request.index);
        back.setVanafwaarzoeken(request.pageStart);
    }
    back.setGeefZoekNaar(request.typeWord);
    // The hand-over flags decide in go whether the back end asks vraagyahoo instead of reading the
    // lookup page.
    const HandOver h = handOver(request.market, request.exactSymbol);
    back.owndatabaseName = h.ownName;
    back.owndatabaseSymbol = h.ownSymbol;
    back.m = h.m;
    back.isAlfabet = h.isAlfabet;
    back.go();
    // Stopped while the back end fetched: an empty result, which the host takes as nothing to
    // show.
    if (stopped_) return {};
    // go set the busy cursor, so every path that ends after it restores the normal one.
    if (back.NoMatch()) {
        data::setNormalCursor();
        back.setFirstticker(0);
        return {SearchEnd::NoMatch, noResultsCaption(request.text), {}, false};
    }

    const PageCounts counts{back.Tickerfrom(), back.Tickerto(), back.results()};
    int listed = 0;
    bool newSymbol = false;
    listHits(request, h.ownName, &listed, &newSymbol);
    if (stopped_) return {};
    data::setNormalCursor();
    // The checker could not start (listHits set -1), so no row was checked.
    if (listed < 0) return {SearchEnd::NotChecked, {}, {}, false};

    // A components page has no NoneListed case: even zero listed rows end as Listed with the
    // page's caption and paging.
    if (components) {
        const PagedCaption page = componentsPage(request.pageStart, listed);
        return {SearchEnd::Listed, page.caption, page.paging, newSymbol};
    }
    // Hits came back but listHits skipped or refused every one of them.
    if (listed == 0) return {SearchEnd::NoneListed, noResultsCaption(request.text), {}, false};
    const PagedCaption page = request.exactSymbol
                                  ? exactSymbolPage()
                                  : namePage(counts, host_.rowCount(), h.ownName || h.ownSymbol,
                                             request.market == kMarketOtherWorld);
    back.setFirstticker(0);
    // A non-zero result count marks a new symbol even when every listed hit was already stored.
    if (counts.results > 0) newSymbol = true;
    return {SearchEnd::Listed, page.caption, page.paging, newSymbol};
}

// Checks and lists the hits of the back end; *listed -1 when the check could not start.
void SearchRun::listHits(const SearchRequest& request, bool ownName, int* listed, bool* newSymbol) {
    SearchyahooClass& back = *back_;
    // The hits are copied whole: the back end is the next search's.
    const QStringList symbols = back.yahooticker();
    const QStringList names = back.yahooname();
    const QStringList markets = back.yahoomarket();
    const QStringList types = back.yahootype();
    back.setFirstticker(0);
    // When the checker cannot start, listed is set to -1 before any row is added.
    if (!check_->leegtijdelijk()) {
        *listed = -1;
        return;
    }
    const bool components = !request.index.isEmpty();
    // The second hit of page 1 is remembered for later pages of the same index; for example, a
    // first page listing A, B, C stores B.
    if (request.pageStart == 1 && symbols.size() >= 2)
        firstHitOfFirstPage_ = symbols.at(1).trimmed();
    // When listsComponentsPage refuses the page, nothing is listed and listed stays 0.
    if (components &&
        !listsComponentsPage(request.index, request.pageStart, symbols, firstHitOfFirstPage_))
        return;

    const HitContext context{request.market, request.exactSymbol, components, ownName};
    data::clsData& check = *check_;
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        // The caption is updated and the host yields for each hit, so a stop raised meanwhile ends
        // the loop here.
        host_.setCaption(fetchingCaption(static_cast<int>(i)));
        host_.yield();
        if (stopped_) return;
        const QString& symbol = symbols.at(i);
        // Own-server symbols on the other-world market and empty symbols are skipped uncounted.
        if (request.market == kMarketOtherWorld && data::isOwnServerSymbol(symbol)) continue;
        if (symbol.isEmpty()) continue;
        const QString name = names.value(i);
        const QString hitType = types.value(i);
        check.tickercode = symbol;
        check.fondsnaam = name;
        check.MarktNaam = markets.value(i);
        const TypeCheck type = typeForCheck(context, symbol, hitType);
        check.fondstype = type.type;
        check.geentype = type.compare;
        // When the check fails, the marks stay default, marketId stays 0 and no stored type is
        // known.
        const platform::Status st = check.go();
        CheckMarks marks;
        qint32 marketId = 0;
        QString storedType;
        if (st.ok()) {
            marks = {check.notfound(), check.namechanged(), check.marketchanged(),
                     check.typechanged()};
            // Hits without a name keep market id 0.
            if (!name.isEmpty()) marketId = check.marketid();
            if (!check.notfound()) storedType = check.fondstypedatabase();
        } else {
            // The hit is still listed, as not stored and without a market to add it to.
            data::writeLog(QStringLiteral("search: check of ") + symbol +
                           QStringLiteral(" failed: ") + st.toString());
        }
        // A hit is checked before listsHit decides whether it becomes a row.
        if (!listsHit(components, symbol)) continue;
        ++*listed;
        host_.addRow({symbol, name.toUpper(), markets.value(i),
                      rowType(context, symbol, hitType, storedType),
                      inDatabaseText(marks, components), marketId});
        // A listed hit that is not in the database makes the search report a new symbol.
        if (marks.notfound) *newSymbol = true;
    }
}

}  // namespace search
