#pragma once

#include <QString>

#include "platform/services.h"

// What the list management window asks of the search library: the component list of an index
// in the search window, and a symbol's information pages. The search library puts its own
// links in place; until then nothing can be opened and the window offers neither.
namespace lists {

enum class SymbolPage { Profile, News, Research, Options };

class SearchLinks {
  public:
    virtual ~SearchLinks() = default;
    // Whether the search window can show an index's components.
    virtual bool componentsAvailable() const = 0;
    // Whether the information pages can be opened.
    virtual bool pagesAvailable() const = 0;
    // Shows the search window on the components of the index symbol and brings it to the front.
    virtual void showComponents(const QString& indexSymbol) = 0;
    // Opens a page of a symbol, lower-cased and trimmed as the list window takes it (the market
    // view trims, the list view does not); an empty symbol opens nothing.
    virtual void openPage(SymbolPage page, const QString& symbol) = 0;
};

// Offers nothing: the links in place until the search library installs its own.
class NoSearchLinks : public SearchLinks {
  public:
    bool componentsAvailable() const override { return false; }
    bool pagesAvailable() const override { return false; }
    void showComponents(const QString&) override {}
    void openPage(SymbolPage, const QString&) override {}
};

// The links in place; replace them with platform::Scoped on searchLinksSeam().
platform::Seam<SearchLinks>& searchLinksSeam();
inline SearchLinks& searchLinks() { return searchLinksSeam().get(); }

}  // namespace lists
