#pragma once

#include <QString>

#include "lists/searchlinks.h"
#include "platform/services.h"

namespace shell {
class Hoofdform;
}

// A symbol's information pages (Profile, News, Research, Options): which site serves each page
// for which symbol, and the opener both the search window and the list window call.
namespace search {

using Page = lists::SymbolPage;

// The sites that serve the pages; each is a host setting (data/hosts.h).
enum class PageSite { Main, BusinessUK, FinanceUK, BusinessAU, BusinessAUUS, OwnServer };

// When a rule of the address table applies to a symbol.
enum class PageRuleWhen { Always, Australia, Europe, AsiaPacificOrAustralia, OwnServer };

// How the symbol goes into the address: as a query value, upper-cased without ".AX" as a
// query value, or as "<first character>/<symbol>" path segments.
enum class SymbolForm { Query, UpperWithoutAx, LetterPath };

struct PageRule {
    Page page;
    PageRuleWhen when;
    PageSite site;
    const char* before;  // path and query up to the symbol
    SymbolForm form;
    const char* after;  // what follows the symbol
};

// The address of a page of a symbol as the calling window hands it (its trimming and letter
// case already applied): the last rule of the table that applies builds it. Empty when the
// trimmed symbol is empty or the site has no host set: then nothing opens. The symbol is
// percent-encoded wherever it goes.
QString pageAddress(Page page, const QString& symbol);

// Only plain web addresses (http, https) with a host are opened.
bool isWebAddress(const QString& address);

// Where an opened page is shown: the program's web window by default; tests record the
// addresses instead.
class PageViewer {
  public:
    virtual ~PageViewer() = default;
    virtual void show(shell::Hoofdform& hoofdform, const QString& address) = 0;
};
platform::Seam<PageViewer>& pageViewerSeam();

// `sProfile`, `sNews`, `sResearch`, `sOptions`: builds the address and shows it in the web
// window; a symbol with no address opens nothing.
void openSymbolPage(shell::Hoofdform& hoofdform, Page page, const QString& symbol);

}  // namespace search
