#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/database.h"
#include "search/browserlogic.h"
#include "search/searchrun.h"
#include "search/symbolpages.h"
#include "shell/toolwindow.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace data {
class clsData;
}
namespace shell {
class cmdNews;
class Hoofdform;
}  // namespace shell

namespace search {

class SearchyahooClass;

// A symbol's information pages. The window hands the selected row's symbol lower-cased, and
// trimmed for every page but Profile; the opener builds the address.
using PageOpener = std::function<void(Page page, const QString& symbol)>;

// What a search window is opened for: the user's own searches, or the components of the index
// in its Tag (the list window's View Components), which hides the search inputs for its life.
enum class SearchView { UserSearch, Components };

// `browser`: the Search Symbol window. The user searches the quote service, the own quote server
// or the local database, pages through the hits, and adds them to the database and to the user
// lists; the list window shows an index's components in it. One search at a time: while a
// search, a paging or a hidden tool runs, the inputs, the Search and paging buttons, the add
// commands and the popup menu wait. Closing ends a run at its next yield.
class browser : public shell::ToolWindow, private SearchHost {
    Q_OBJECT
  public:
    // The load: tables, back end, database object and the window's own connection.
    explicit browser(SearchView view = SearchView::UserSearch, QWidget* parent = nullptr);
    ~browser() override;
    static Qt::WindowFlags subWindowFlags();

    // The window's Tag: empty for a user search, an index symbol in components view.
    void setTag(const QString& tag) { tag_ = tag; }
    const QString& tag() const { return tag_; }
    // The information pages; none set: the page buttons and items stay off.
    void setPageOpener(PageOpener opener) { pages_ = std::move(opener); }

    // ---- operations of the window ----
    void disableResultButtons();
    void enableAddAll(bool flag);
    void showSearchOptions();
    bool singleSelection() const;
    // Every open list window ("marketform") reads its list again.
    static void refreshMarketLists();

    // ---- searching ----
    void startSearch();
    void internetsearch(bool notClearListview);
    void searchLocalDatabase();
    void showNextPage();
    void showPreviousPage();
    void typeChosen();
    void marketChosen();
    void internetChosen();
    void localChosen();

    // ---- adding ----
    void addAllToDatabase();
    void addSelectedToDatabase();
    void lijsttoevoegen2(int nummer);
    // The popup items "Database" and "List 1" .. "List 16".
    void addSelectedFromPopup();
    void addSelectedToList(int list);

    // ---- the market update ----
    // Brings the inputs back to a fresh window's (empty text, "Exact symbol" off, no index, an
    // internet search of type "Stocks"), hides them and chooses the market entry. False when
    // the market choice has no such entry.
    bool prepareMarketUpdate(const QString& marketEntry);
    // Add All's adding on the caller's database object (and its transaction), without the
    // message: every listed row marked "No" is stored and marked "Yes". Returns how many.
    int addAllRows(data::clsData& d) { return addRows(d, false); }
    // Marks the rows whose symbol ends with `suffix` (any letter case) as not in the database:
    // the caller has just deleted them.
    void markNotInDatabase(const QString& suffix);
    // The "In DataBase" column, top to bottom, to put back when the caller's change is undone.
    QStringList inDatabaseMarks() const;
    void restoreInDatabaseMarks(const QStringList& marks);

    // ---- the hidden tools (Ctrl+P) ----
    void searchAllPages();        // Search All
    void searchEachLetter();      // A-Z
    void searchEachLetterPair();  // AA-ZZ
    void searchList12();          // Check List 12

    // ---- pages: the openers of the selected row, and the buttons and items that run them ----
    void sProfile() { openPage(Page::Profile); }
    void sNews() { openPage(Page::News); }
    void sResearch() { openPage(Page::Research); }
    void sOptions() { openPage(Page::Options); }

    // ---- the result list ----
    void rowClicked();
    void sortByColumn(int column);
    // The mouse-button handler: the popup menu for the right button; true when it popped up.
    bool openPopupMenu(Qt::MouseButton button, const QPoint& globalPos);

    // ---- state, for the commands that drive the window and for tests ----
    bool busy() const { return busyDepth_ > 0; }
    qint32 pageStart() const { return pageStart_; }
    void setPageStart(qint32 n) { pageStart_ = n; }
    const QString& internetResultsCaption() const { return internetResultsCaption_; }
    const QString& localResultsCaption() const { return localResultsCaption_; }
    SearchyahooClass& backEnd() { return run_->backEnd(); }
    QString resultsCaption() const;

    QRadioButton* internetOption() const { return internetOption_; }
    QRadioButton* localOption() const { return localOption_; }
    QComboBox* typeCombo() const { return typeCombo_; }
    QComboBox* marketCombo() const { return marketCombo_; }
    QPlainTextEdit* searchText() const { return searchText_; }
    QCheckBox* exactBox() const { return exactBox_; }
    QPushButton* searchButton() const { return searchButton_; }
    QGroupBox* inputFrame() const { return inputFrame_; }
    QGroupBox* resultsFrame() const { return resultsFrame_; }
    QGroupBox* sourceFrame() const { return sourceFrame_; }
    QLabel* textLabel() const { return textLabel_; }
    QTreeWidget* resultList() const { return resultList_; }
    QPushButton* profileButton() const { return profileButton_; }
    QPushButton* researchButton() const { return researchButton_; }
    QPushButton* newsButton() const { return newsButton_; }
    QPushButton* optionsButton() const { return optionsButton_; }
    shell::cmdNews* helpButton() const { return helpButton_; }
    QPushButton* previousButton() const { return previousButton_; }
    QPushButton* nextButton() const { return nextButton_; }
    QPushButton* addSelectedButton() const { return addSelectedButton_; }
    QPushButton* addAllButton() const { return addAllButton_; }
    QPushButton* searchAllButton() const { return searchAllButton_; }
    QPushButton* pairsButton() const { return pairsButton_; }
    QPushButton* lettersButton() const { return lettersButton_; }
    QPushButton* checkList12Button() const { return checkList12Button_; }
    QMenu* popupMenu() const { return popupMenu_; }
    QMenu* addSubmenu() const { return addSubmenu_; }
    // A popup item by its name (menuBrowseraddselected, menuList1 .. menuList16, popProfile,
    // popResearch, popNews, popOptions, popSep1, menu4Help).
    QAction* popupItem(const QString& name) const;

  protected:
    std::optional<qint32> helpTopic() const override;
    // A close during a run stops it; the window goes once the run has ended.
    void windowClosing() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What the result buttons would be, before a run under way disables them.
    struct ResultButtons {
        bool previous = false;
        bool next = false;
        bool addSelected = false;
        bool addAll = false;
    };
    // Counts the runs under way; the last one to end applies a close that came meanwhile.
    class BusyScope {
      public:
        explicit BusyScope(browser& w);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

      private:
        browser& w_;
    };
    enum class SearchOutcome { Refused, Ran };

    void createControls();
    void createPopupMenu();
    void layoutControls();
    void updateEnables();
    SearchOutcome runSearchCommand();
    SearchOutcome nextPage();
    void addAll();
    void addSelected();
    // Stores the rows marked "No" (the selected ones only, when asked); returns how many.
    int addRows(data::clsData& d, bool selectedOnly);
    void searchAll();
    void searchOnEnter();
    void openPage(Page page);
    void setResultsCaption(const QString& caption);
    // What the search run shows.
    void setCaption(const QString& caption) override { setResultsCaption(caption); }
    void addRow(const SearchRow& row) override;
    int rowCount() const override;
    void yield() override;
    void setColumnWidths(const std::array<int, 5>& twips);
    void applySort();
    std::vector<QTreeWidgetItem*> rows() const;
    QTreeWidgetItem* selectedRow() const;
    bool closing() const { return closePending_; }
    void finishClose();
    void release();

    // Window state.
    std::unique_ptr<SearchRun> run_;
    platform::Database db_;
    QString tag_;
    qint32 pageStart_ = 1;
    QString searchTypeWord_;
    QString internetResultsCaption_;
    QString localResultsCaption_;
    bool bulkAddMode_ = false;
    short addedForListCount_ = 0;
    QString addSelectedTag_;  // the Tag of CommandAddSelected: "1" during a list add
    ResultButtons result_;
    WebButtons web_;
    SortState sort_;
    PageOpener pages_;
    int busyDepth_ = 0;
    bool closePending_ = false;
    bool deleteSubWindowLater_ = false;
    bool released_ = false;
    bool componentsView_ = false;

    // Controls.
    QGroupBox* sourceFrame_ = nullptr;
    QRadioButton* internetOption_ = nullptr;
    QRadioButton* localOption_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QPushButton* profileButton_ = nullptr;
    QPushButton* researchButton_ = nullptr;
    QPushButton* newsButton_ = nullptr;
    QPushButton* optionsButton_ = nullptr;
    shell::cmdNews* helpButton_ = nullptr;
    QGroupBox* inputFrame_ = nullptr;
    QLabel* textLabel_ = nullptr;
    QPlainTextEdit* searchText_ = nullptr;
    QComboBox* marketCombo_ = nullptr;
    QCheckBox* exactBox_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QGroupBox* resultsFrame_ = nullptr;
    QPushButton* previousButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* searchAllButton_ = nullptr;
    QPushButton* pairsButton_ = nullptr;
    QPushButton* lettersButton_ = nullptr;
    QPushButton* checkList12Button_ = nullptr;
    QPushButton* addSelectedButton_ = nullptr;
    QPushButton* addAllButton_ = nullptr;
    QTreeWidget* resultList_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    QMenu* addSubmenu_ = nullptr;
};

// The Search Symbol window of the main window: the open one brought to the front, else a new
// one.
browser* openSearchWindow(shell::Hoofdform& hoofdform, const PageOpener& pages = {});
// View Components: closes an open search window, opens a new one in components view on the index
// and lists the first page of its components.
browser* openComponentsWindow(shell::Hoofdform& hoofdform, const QString& index,
                              const PageOpener& pages = {});

}  // namespace search
