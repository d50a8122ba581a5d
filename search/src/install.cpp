#include "search/install.h"

#include <QPointer>
#include <memory>

#include "lists/searchlinks.h"
#include "search/browser.h"
#include "search/clsfutures.h"
#include "search/frmsync.h"
#include "search/symbolpages.h"
#include "shell/hoofdform.h"

namespace search {

namespace {

// The search window's pages open in the main window's web window.
PageOpener pagesOf(shell::Hoofdform& hoofdform) {
    return [main = QPointer<shell::Hoofdform>(&hoofdform)](Page page, const QString& symbol) {
        if (main) openSymbolPage(*main, page, symbol);
    };
}

// The list window's View Components opens the search window on the index's components; its
// page buttons and items open the pages in the web window.
class ListSearchLinks : public lists::SearchLinks {
  public:
    explicit ListSearchLinks(shell::Hoofdform& hoofdform) : hoofdform_(&hoofdform) {}
    bool componentsAvailable() const override { return !hoofdform_.isNull(); }
    bool pagesAvailable() const override { return !hoofdform_.isNull(); }
    void showComponents(const QString& indexSymbol) override {
        if (hoofdform_) openComponentsWindow(*hoofdform_, indexSymbol, pagesOf(*hoofdform_));
    }
    void openPage(lists::SymbolPage page, const QString& symbol) override {
        if (hoofdform_) openSymbolPage(*hoofdform_, page, symbol);
    }

  private:
    QPointer<shell::Hoofdform> hoofdform_;
};

}  // namespace

void installWindows(shell::Hoofdform& hoofdform) {
    installFuturesTable(hoofdform);
    hoofdform.setWindowOpener(shell::Window::Search, [&hoofdform](const shell::OpenRequest&) {
        openSearchWindow(hoofdform, pagesOf(hoofdform));
    });
    // Tools > Update Market: the chosen exchange's symbols reloaded, modally over the window.
    hoofdform.setWindowOpener(shell::Window::UpdateMarket,
                              [&hoofdform](const shell::OpenRequest& request) {
                                  frmSync sync(hoofdform);
                                  sync.setMarket(request.market);
                                  sync.exec();
                              });
    (void)lists::searchLinksSeam().exchange(std::make_unique<ListSearchLinks>(hoofdform));
}

}  // namespace search
