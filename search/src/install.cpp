#include "search/install.h"

#include <QPointer>
#include <memory>

#include "lists/searchlinks.h"
#include "search/browser.h"
#include "search/clsfutures.h"
#include "search/frmsync.h"
#include "shell/hoofdform.h"

namespace search {

namespace {

// The list window's View Components opens the search window on the index's components. The
// information pages are not part of the program yet, so the list window offers none.
class ListSearchLinks : public lists::SearchLinks {
  public:
    explicit ListSearchLinks(shell::Hoofdform& hoofdform) : hoofdform_(&hoofdform) {}
    bool componentsAvailable() const override { return !hoofdform_.isNull(); }
    bool pagesAvailable() const override { return false; }
    void showComponents(const QString& indexSymbol) override {
        if (hoofdform_) openComponentsWindow(*hoofdform_, indexSymbol);
    }
    void openPage(lists::SymbolPage, const QString&) override {}

  private:
    QPointer<shell::Hoofdform> hoofdform_;
};

}  // namespace

void installWindows(shell::Hoofdform& hoofdform) {
    installFuturesTable(hoofdform);
    hoofdform.setWindowOpener(shell::Window::Search, [&hoofdform](const shell::OpenRequest&) {
        openSearchWindow(hoofdform);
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
