/*
 * The Search Symbol window: it builds its controls, lets the user search the internet or the local
 * database, lists the hits in five columns, and adds chosen rows to the database or to a numbered
 * list. An internet search collects the window's inputs into a SearchRequest and hands it to the
 * SearchRun it owns, which was created with the window as its SearchHost. The window then sets the
 * caption, the paging buttons and the add buttons from the returned SearchResult. The search,
 * paging and add commands are guarded by busy() and wrapped in a BusyScope, whose depth drives the
 * enabled states. When the outermost scope ends, it completes a close requested during a run. The
 * page buttons work only once a page opener is set, and the market update and the hidden bulk
 * tools reuse the same Search command.
 */
#include "search/browser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/lijstinvoeg.h"
#include "data/programdb.h"
#include "data/shellroutines.h"
#include "data/symbols.h"
#include "data/symboltable.h"
#include "lists/marketform.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "search/searchyahooclass.h"
#include "shell/cmdnews.h"
#include "shell/hoofdform.h"
#include "shell/shelllogic.h"

namespace search {

namespace {

// Help topics handed to the help viewer: the first through helpTopic(), the second by the popup's
// Help item.
constexpr qint32 kSearchHelpTopic = 60;
constexpr qint32 kPopupHelpTopic = 10;

// Column indexes of the result list. The symbol cell also carries the row's market id under
// Qt::UserRole, which addRow writes and addRows reads back.
enum Column { kSymbol = 0, kName = 1, kMarket = 2, kType = 3, kInDatabase = 4 };

// Popup items that openPopupMenu hides each time it runs. They are shown again only for a single
// selected row that has pages; popSep1 is the separator above Help.
const char* const kWebItems[] = {"popProfile", "popNews", "popResearch", "popOptions", "popSep1"};

// Every message box of the window is an Ok box without an icon, titled with the application title.
void message(const QString& text) {
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::None, data::g().appTitle);
}

}  // namespace

// ---- load
// ----------------------------------------------------------------------------------------

browser::BusyScope::BusyScope(browser& w) : w_(w) {
    // Scopes nest. Only the step from depth 0 to 1 refreshes the controls, so a command such as
    // internetsearch inside runSearchCommand does not switch them again.
    if (w_.busyDepth_++ == 0) w_.updateEnables();
}

browser::BusyScope::~BusyScope() {
    // Only the last scope to end turns the controls back on. If windowClosing came during the run,
    // the close is finished here, after the run has unwound, so release does not close the
    // database under a command still working.
    if (--w_.busyDepth_ != 0) return;
    w_.updateEnables();
    if (w_.closePending_) w_.finishClose();
}

// CustomizeWindowHint drops Qt's default title-bar buttons, so the subwindow gets only a title, a
// system menu and a close button.
Qt::WindowFlags browser::subWindowFlags() {
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

browser::browser(SearchView view, QWidget* parent)
    : shell::ToolWindow(parent), componentsView_(view == SearchView::Components) {
    setWindowTitle(QStringLiteral("Search Symbol"));
    createControls();
    createPopupMenu();
    layoutControls();

    // Components are fetched from offset 1 onward; the paging commands move this offset by 20.
    pageStart_ = 1;
    const double dpi = logicalDpiX();
    // The window size is given in twips and turned into pixels with the logical DPI.
    resize(shell::twipsToPixels(10065, dpi), shell::twipsToPixels(8160, dpi));
    internetResultsCaption_ = QStringLiteral("Results");
    localResultsCaption_ = QStringLiteral("Results");
    for (const MarketEntry& m : kMarkets) marketCombo_->addItem(QString::fromLatin1(m.caption));
    marketCombo_->setCurrentIndex(0);
    // The run is handed the window itself as its host.
    run_ = std::make_unique<SearchRun>(static_cast<SearchHost&>(*this));
    // Without an index tag, the result buttons start off until a search sets them.
    if (tag_.isEmpty()) disableResultButtons();
    // A database that cannot be opened is reported; the window still opens for the internet.
    (void)data::runStep([this] { return data::openProgramDatabase(db_); });
    for (const TypeEntry& t : kTypes) typeCombo_->addItem(QString::fromLatin1(t.caption));
    typeCombo_->setCurrentIndex(0);
    typeCombo_->setVisible(true);
    // The components view has no inputs: the index arrives later through setTag, and
    // openComponentsWindow then searches at once.
    if (componentsView_) {
        inputFrame_->hide();
        sourceFrame_->hide();
        typeCombo_->hide();
    }

    // The handlers are connected only after the combos are filled and set to their first entry, so
    // that filling them does not run typeChosen or marketChosen.
    connect(typeCombo_, &QComboBox::currentIndexChanged, this, [this] { typeChosen(); });
    connect(marketCombo_, &QComboBox::currentIndexChanged, this, [this] { marketChosen(); });
    connect(internetOption_, &QRadioButton::clicked, this, [this] { internetChosen(); });
    connect(localOption_, &QRadioButton::clicked, this, [this] { localChosen(); });
    connect(searchButton_, &QPushButton::clicked, this, [this] { startSearch(); });
    connect(previousButton_, &QPushButton::clicked, this, [this] { showPreviousPage(); });
    connect(nextButton_, &QPushButton::clicked, this, [this] { showNextPage(); });
    connect(addSelectedButton_, &QPushButton::clicked, this, [this] { addSelectedToDatabase(); });
    connect(addAllButton_, &QPushButton::clicked, this, [this] { addAllToDatabase(); });
    connect(searchAllButton_, &QPushButton::clicked, this, [this] { searchAllPages(); });
    connect(pairsButton_, &QPushButton::clicked, this, [this] { searchEachLetterPair(); });
    connect(lettersButton_, &QPushButton::clicked, this, [this] { searchEachLetter(); });
    connect(checkList12Button_, &QPushButton::clicked, this, [this] { searchList12(); });
    connect(profileButton_, &QPushButton::clicked, this, [this] { sProfile(); });
    connect(researchButton_, &QPushButton::clicked, this, [this] { sResearch(); });
    connect(newsButton_, &QPushButton::clicked, this, [this] { sNews(); });
    connect(optionsButton_, &QPushButton::clicked, this, [this] { sOptions(); });
    // The help button is a cmdNews control, whose own Click signal opens the help.
    connect(helpButton_, &shell::cmdNews::Click, this, &browser::showHelp);
    connect(resultList_, &QTreeWidget::itemClicked, this, [this] { rowClicked(); });
    connect(resultList_->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { sortByColumn(column); });
    connect(resultList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        openPopupMenu(Qt::RightButton, resultList_->viewport()->mapToGlobal(pos));
    });
    // The window sees the keys before its controls (Ctrl+P, Enter, Ctrl+A).
    qApp->installEventFilter(this);
}

browser::~browser() = default;

void browser::createControls() {
    // Every control is created with a parent, so Qt deletes it with the window.
    sourceFrame_ = new QGroupBox(this);
    internetOption_ = new QRadioButton(QStringLiteral("Search the internet"), sourceFrame_);
    internetOption_->setChecked(true);
    localOption_ = new QRadioButton(QStringLiteral("Search local Database"), sourceFrame_);
    typeCombo_ = new QComboBox(sourceFrame_);
    profileButton_ = new QPushButton(QStringLiteral("&Profile"), this);
    researchButton_ = new QPushButton(QStringLiteral("&Research"), this);
    newsButton_ = new QPushButton(QStringLiteral("&News"), this);
    optionsButton_ = new QPushButton(QStringLiteral("&Options"), this);
    helpButton_ = new shell::cmdNews(this);

    inputFrame_ = new QGroupBox(this);
    textLabel_ = new QLabel(QStringLiteral("Name or Symbol:"), inputFrame_);
    searchText_ = new QPlainTextEdit(inputFrame_);
    // The search text is a QPlainTextEdit held to one line: no wrapping, no scroll bars, and Tab
    // moves focus. Enter is caught in eventFilter.
    searchText_->setLineWrapMode(QPlainTextEdit::NoWrap);
    searchText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    searchText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    searchText_->setTabChangesFocus(true);
    marketCombo_ = new QComboBox(inputFrame_);
    exactBox_ = new QCheckBox(QStringLiteral("Exact symbol"), inputFrame_);
    searchButton_ = new QPushButton(QStringLiteral("&Search"), inputFrame_);

    resultsFrame_ = new QGroupBox(QStringLiteral("Results"), this);
    previousButton_ = new QPushButton(QStringLiteral("&Previous Page"), resultsFrame_);
    nextButton_ = new QPushButton(QStringLiteral("&Next Page"), resultsFrame_);
    searchAllButton_ = new QPushButton(QStringLiteral("Search All"), resultsFrame_);
    pairsButton_ = new QPushButton(QStringLiteral("AA-ZZ"), resultsFrame_);
    lettersButton_ = new QPushButton(QStringLiteral("A-Z"), resultsFrame_);
    checkList12Button_ = new QPushButton(QStringLiteral("Check List 12"), resultsFrame_);
    // The bulk tools stay hidden until Ctrl+P shows them (eventFilter).
    for (QPushButton* tool : {searchAllButton_, pairsButton_, lettersButton_, checkList12Button_})
        tool->hide();
    addSelectedButton_ =
        new QPushButton(QStringLiteral("Add S&elected to Database"), resultsFrame_);
    addAllButton_ = new QPushButton(QStringLiteral("&Add All to Database"), resultsFrame_);

    resultList_ = new QTreeWidget(resultsFrame_);
    // The designer names, by which the help text and the tests know the controls.
    const std::pair<QObject*, const char*> designerNames[] = {
        {sourceFrame_, "Frame3"},
        {internetOption_, "Option3"},
        {localOption_, "Option4"},
        {typeCombo_, "Combo1"},
        {profileButton_, "cmdProfile"},
        {researchButton_, "cmdResearch"},
        {newsButton_, "cmdNews"},
        {optionsButton_, "cmdOptions"},
        {helpButton_, "cmdNews1"},
        {inputFrame_, "Frame1"},
        {textLabel_, "Label1"},
        {searchText_, "Text1"},
        {marketCombo_, "Combo4"},
        {exactBox_, "Check1"},
        {searchButton_, "Command1"},
        {resultsFrame_, "Frame2"},
        {previousButton_, "CommandPrevious50"},
        {nextButton_, "CommandNext50"},
        {searchAllButton_, "Command2"},
        {pairsButton_, "Command3"},
        {lettersButton_, "Command6"},
        {checkList12Button_, "Command4"},
        {addSelectedButton_, "Commandaddselected"},
        {addAllButton_, "CommandAddAll"},
        {resultList_, "ListView1"},
    };
    // Object names are set from the table above, so findChild and name lookups see the same names.
    for (const auto& [control, name] : designerNames) control->setObjectName(QLatin1String(name));
    resultList_->setColumnCount(5);
    resultList_->setHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Name"),
                                  QStringLiteral("Market"), QStringLiteral("Type"),
                                  QStringLiteral("In DataBase")});
    resultList_->setRootIsDecorated(false);
    resultList_->setUniformRowHeights(true);
    resultList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    resultList_->setContextMenuPolicy(Qt::CustomContextMenu);
    resultList_->header()->setSectionsClickable(true);
    resultList_->header()->setStretchLastSection(false);
    // Widths are in twips; the order is Symbol, Name, Market, Type, In DataBase.
    setColumnWidths({1200, 2000, 1500, 2000, 1440});
}

void browser::createPopupMenu() {
    // The popup has an "Add Selected to" submenu (Database, then one item per list), the four page
    // items, and Help.
    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("popupMenu"));
    addSubmenu_ = popupMenu_->addMenu(QStringLiteral("&Add Selected to"));
    addSubmenu_->setObjectName(QStringLiteral("addSubmenu"));
    const auto item = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    connect(item(addSubmenu_, "menuBrowseraddselected", QStringLiteral("Database")),
            &QAction::triggered, this, [this] { addSelectedFromPopup(); });
    // Each list item captures its own number n, so List 5 calls addSelectedToList(5).
    for (int n = 1; n <= data::kListCount; ++n) {
        QAction* a = addSubmenu_->addAction(QStringLiteral("List ") + QString::number(n));
        a->setObjectName(QStringLiteral("menuList") + QString::number(n));
        connect(a, &QAction::triggered, this, [this, n] { addSelectedToList(n); });
    }
    popupMenu_->addSeparator();
    connect(item(popupMenu_, "popProfile", QStringLiteral("&Profile")), &QAction::triggered, this,
            [this] { sProfile(); });
    connect(item(popupMenu_, "popResearch", QStringLiteral("&Research")), &QAction::triggered, this,
            [this] { sResearch(); });
    connect(item(popupMenu_, "popNews", QStringLiteral("&News")), &QAction::triggered, this,
            [this] { sNews(); });
    connect(item(popupMenu_, "popOptions", QStringLiteral("&Options")), &QAction::triggered, this,
            [this] { sOptions(); });
    popupMenu_->addSeparator()->setObjectName(QStringLiteral("popSep1"));
    connect(item(popupMenu_, "menu4Help", QStringLiteral("&Help")), &QAction::triggered, this,
            [this] { data::Showhelp(QString(), window(), kPopupHelpTopic); });
    // The page items start hidden; openPopupMenu decides on them each time it opens.
    for (const char* name : kWebItems) popupItem(QString::fromLatin1(name))->setVisible(false);
}

void browser::layoutControls() {
    const double dpi = logicalDpiX();
    // All sizes below are designer twips converted at the window's logical DPI.
    const auto twips = [dpi](int t) { return shell::twipsToPixels(t, dpi); };
    auto* place = new QHBoxLayout(sourceFrame_);
    place->setContentsMargins(twips(120), twips(60), twips(120), twips(60));
    place->addWidget(internetOption_);
    place->addWidget(localOption_);
    place->addWidget(typeCombo_);
    typeCombo_->setMinimumWidth(twips(1395));

    auto* top = new QHBoxLayout;
    top->addWidget(sourceFrame_);
    for (QPushButton* b : {profileButton_, researchButton_, newsButton_, optionsButton_}) {
        b->setMinimumSize(twips(915), twips(375));
        top->addWidget(b, 0, Qt::AlignVCenter);
    }
    top->addStretch();
    top->addWidget(helpButton_, 0, Qt::AlignVCenter);

    auto* inputs = new QHBoxLayout(inputFrame_);
    inputs->setContentsMargins(twips(60), twips(60), twips(60), twips(60));
    inputs->addWidget(textLabel_);
    inputs->addWidget(searchText_, 2);
    // One text line: the font height plus the frame and the document margin on both sides. The box
    // is never lower than 315 twips.
    const int lineHeight = searchText_->fontMetrics().height() + 2 * searchText_->frameWidth() +
                           2 * static_cast<int>(searchText_->document()->documentMargin());
    searchText_->setFixedHeight(std::max(twips(315), lineHeight));
    searchText_->setMinimumWidth(twips(2055));
    inputs->addWidget(marketCombo_, 3);
    inputs->addWidget(exactBox_);
    inputs->addWidget(searchButton_);
    searchButton_->setMinimumWidth(twips(1215));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {previousButton_, nextButton_}) {
        b->setMinimumSize(twips(1185), twips(375));
        buttons->addWidget(b);
    }
    buttons->addSpacing(twips(120));
    for (QPushButton* b : {searchAllButton_, pairsButton_, lettersButton_, checkList12Button_})
        buttons->addWidget(b);
    buttons->addStretch();
    addSelectedButton_->setMinimumSize(twips(2115), twips(375));
    addAllButton_->setMinimumSize(twips(1575), twips(375));
    buttons->addWidget(addSelectedButton_);
    buttons->addWidget(addAllButton_);

    auto* results = new QVBoxLayout(resultsFrame_);
    results->addLayout(buttons);
    results->addWidget(resultList_, 1);

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(twips(60), twips(60), twips(60), twips(60));
    all->addLayout(top);
    all->addWidget(inputFrame_);
    all->addWidget(resultsFrame_, 1);
}

QAction* browser::popupItem(const QString& name) const {
    // Finds a popup action by the object name given in createPopupMenu; findChild searches the
    // submenu too.
    return popupMenu_->findChild<QAction*>(name);
}

// ---- enabled states
// ------------------------------------------------------------------------------

void browser::updateEnables() {
    // Each result button needs the window idle and its own flag in result_. The inputs and bulk
    // tools follow idleness alone.
    const bool idle = !busy();
    previousButton_->setEnabled(idle && result_.previous);
    nextButton_->setEnabled(idle && result_.next);
    addSelectedButton_->setEnabled(idle && result_.addSelected);
    addAllButton_->setEnabled(idle && result_.addAll);
    for (QWidget* w : std::initializer_list<QWidget*>{
             searchButton_, searchText_, typeCombo_, marketCombo_, internetOption_, localOption_,
             exactBox_, searchAllButton_, pairsButton_, lettersButton_, checkList12Button_})
        w->setEnabled(idle);
    // The pages come with their opener; until then their buttons stay off.
    const WebButtons web = pages_ ? web_ : WebButtons{};
    // The page buttons do not depend on busy(): runSearchCommand clears web_ first, and rowClicked
    // fills it again.
    profileButton_->setEnabled(web.profile);
    researchButton_->setEnabled(web.research);
    newsButton_->setEnabled(web.news);
    optionsButton_->setEnabled(web.options);
}

void browser::disableResultButtons() {
    // All four result flags go off together; the next search or page sets them again.
    result_.next = false;
    result_.previous = false;
    result_.addAll = false;
    result_.addSelected = false;
    updateEnables();
}

void browser::enableAddAll(bool flag) {
    // Only switches Add All on. A false flag leaves the present state as it is rather than turning
    // it off.
    if (!flag) return;
    result_.addAll = true;
    updateEnables();
}

void browser::showSearchOptions() {
    // With a type chosen, the input frame shows again, and the market and type combos show only
    // for an internet search.
    if (typeCombo_->currentIndex() >= 0) {
        inputFrame_->show();
        internetOption_->show();
        localOption_->show();
        textLabel_->setText(QStringLiteral("Name or Symbol:"));
        const bool internet = internetOption_->isChecked();
        marketCombo_->setVisible(internet);
        typeCombo_->setVisible(internet);
    }
    // The components view hides its inputs again, whatever the choice above showed.
    if (componentsView_) {
        inputFrame_->hide();
        sourceFrame_->hide();
        typeCombo_->hide();
    }
    // Any change of choice invalidates the listed results' paging and add buttons.
    disableResultButtons();
}

bool browser::singleSelection() const {
    // Stops at the second selected row: none gives false, one gives true, and two return false
    // without looking further.
    int selected = 0;
    for (QTreeWidgetItem* item : rows())
        if (item->isSelected() && ++selected > 1) return false;
    return selected == 1;
}

void browser::refreshMarketLists() {
    // An open list window shows the added symbols at once; one in the middle of a command of its
    // own is left alone.
    for (QWidget* w : QApplication::allWidgets()) {
        auto* list = qobject_cast<lists::marketform*>(w);
        if (list && !list->isBusy()) list->lijstenvullen();
    }
}

std::optional<qint32> browser::helpTopic() const { return kSearchHelpTopic; }

QString browser::resultsCaption() const { return resultsFrame_->title(); }

void browser::setResultsCaption(const QString& caption) { resultsFrame_->setTitle(caption); }

// A width of 0 hides its column, as the local search does with In DataBase. A nonzero width shows
// the column again, so an internet search after a local one gets all five.
void browser::setColumnWidths(const std::array<int, 5>& twips) {
    const double dpi = logicalDpiX();
    for (int c = 0; c < 5; ++c) {
        const int width = twips[static_cast<size_t>(c)];
        resultList_->setColumnHidden(c, width == 0);
        if (width != 0) resultList_->setColumnWidth(c, shell::twipsToPixels(width, dpi));
    }
}

std::vector<QTreeWidgetItem*> browser::rows() const {
    // A snapshot of the top-level rows in their present, possibly sorted, order.
    std::vector<QTreeWidgetItem*> out;
    for (int i = 0; i < resultList_->topLevelItemCount(); ++i)
        out.push_back(resultList_->topLevelItem(i));
    return out;
}

QTreeWidgetItem* browser::selectedRow() const {
    // The first selected row in list order, or null when none is selected.
    for (QTreeWidgetItem* item : rows())
        if (item->isSelected()) return item;
    return nullptr;
}

// ---- the choices
// ---------------------------------------------------------------------------------

void browser::typeChosen() {
    // A type other than the first resets the market to the first entry, and marketChosen does the
    // reverse. The reset runs the other handler with index 0, which changes nothing further, so
    // the two cannot loop.
    if (typeCombo_->currentIndex() != 0) marketCombo_->setCurrentIndex(0);
    showSearchOptions();
}

void browser::marketChosen() {
    if (marketCombo_->currentIndex() != 0) typeCombo_->setCurrentIndex(0);
}

void browser::internetChosen() {
    // Each source keeps its own last caption, shown again when the user switches back to it.
    showSearchOptions();
    setResultsCaption(internetResultsCaption_);
}

void browser::localChosen() {
    showSearchOptions();
    setResultsCaption(localResultsCaption_);
}

// ---- the Search command
// --------------------------------------------------------------------------

void browser::startSearch() {
    // Events yielded during a run can click Search again; the guard drops such a click.
    if (busy()) return;
    BusyScope scope(*this);
    (void)runSearchCommand();
}

browser::SearchOutcome browser::runSearchCommand() {
    // The page buttons go off until a row is clicked again.
    web_ = {};
    updateEnables();
    // A refused search returns before the busy cursor is set, so nothing needs restoring.
    if (searchNeedsText(marketCombo_->currentIndex(), typeCombo_->currentIndex(),
                        searchText_->toPlainText())) {
        message(kEnterNameOrSymbol);
        return SearchOutcome::Refused;
    }
    data::setBusyCursor();
    disableResultButtons();
    if (internetOption_->isChecked()) {
        // The type word changes only when typeWord gives one for the chosen entry; otherwise the
        // previous word stays.
        if (const auto word = typeWord(typeCombo_->currentIndex())) searchTypeWord_ = *word;
        internetsearch(false);
        // On a close during the run, the cursor is left busy here; finishClose restores it.
        if (closing()) return SearchOutcome::Ran;
        // Saved so that switching to the local source and back restores this caption.
        internetResultsCaption_ = resultsCaption();
        popupItem(QStringLiteral("menuBrowseraddselected"))->setVisible(true);
        const bool any = resultList_->topLevelItemCount() > 0;
        result_.addSelected = any;
        result_.addAll = any;
        // The first hit is made current and selected, ready for Add Selected. The page buttons
        // stay off, since itemClicked comes only from mouse clicks.
        if (any) {
            QTreeWidgetItem* first = resultList_->topLevelItem(0);
            resultList_->setCurrentItem(first);
            first->setSelected(true);
        }
        updateEnables();
    } else {
        searchLocalDatabase();
        // Local rows are already stored, so the popup's Database item is hidden.
        popupItem(QStringLiteral("menuBrowseraddselected"))->setVisible(false);
        localResultsCaption_ = resultsCaption();
    }
    data::setNormalCursor();
    return SearchOutcome::Ran;
}

void browser::internetsearch(bool notClearListview) {
    if (closing()) return;
    // A scope of its own, because openComponentsWindow calls this directly, outside any command.
    BusyScope scope(*this);
    // With notClearListview true, the new rows are added after the listed ones.
    if (!notClearListview) resultList_->clear();
    setColumnWidths({1200, 3420, 1500, 1400, 3105});

    SearchRequest request;
    request.market = marketCombo_->currentIndex();
    request.exactSymbol = exactBox_->isChecked();
    request.index = tag_;
    request.text = searchText_->toPlainText();
    request.pageStart = pageStart_;
    if (!tag_.isEmpty()) setWindowTitle(tag_ + QStringLiteral(" - Components"));
    // A search without a chosen type asks for stocks.
    if (searchTypeWord_.isEmpty()) searchTypeWord_ = QStringLiteral("Stocks");
    request.typeWord = searchTypeWord_;

    const SearchResult result = run_->run(request);
    // Stopped and not-checked runs leave the list, caption and buttons as they are.
    switch (result.end) {
        case SearchEnd::Stopped:
        case SearchEnd::NotChecked:
            return;
        case SearchEnd::NoMatch:
        case SearchEnd::NoneListed:
            setResultsCaption(result.caption);
            disableResultButtons();
            return;
        case SearchEnd::Listed:
            break;
    }
    setResultsCaption(result.caption);
    result_.previous = result.paging.previous;
    result_.next = result.paging.next;
    // A components list can always be added, selected or whole. For a normal search, Add All
    // depends on whether the run found a symbol not yet stored.
    if (!tag_.isEmpty()) {
        result_.addSelected = true;
        result_.addAll = true;
    }
    updateEnables();
    if (tag_.isEmpty()) enableAddAll(result.newSymbol);
    // The user's last column sort is applied to the new rows too.
    applySort();
}

void browser::addRow(const SearchRow& row) {
    auto* item = new QTreeWidgetItem(resultList_);
    item->setText(kSymbol, row.symbol);
    item->setText(kName, row.name);
    item->setText(kMarket, row.market);
    item->setText(kType, row.type);
    item->setText(kInDatabase, row.inDatabase);
    // The market id is kept as text in the symbol cell for addRows to read back with toInt.
    item->setData(kSymbol, Qt::UserRole, QString::number(row.marketId));
}

int browser::rowCount() const { return resultList_->topLevelItemCount(); }

void browser::yield() { platform::yieldEvents(); }

// ---- paging
// --------------------------------------------------------------------------------------

void browser::showNextPage() {
    if (busy()) return;
    BusyScope scope(*this);
    nextPage();
}

void browser::showPreviousPage() {
    if (busy()) return;
    BusyScope scope(*this);
    // On search pages, the back end's first hit moves back by 20: "Showing 21 - 40" gives first
    // ticker 1. On components, the offset moves instead.
    if (tag_.isEmpty()) {
        if (backEnd().Tickerto() < 20) return;
        backEnd().setFirstticker(backEnd().Tickerfrom() - 20);
        (void)runSearchCommand();
    } else {
        // Never below 1: offset 21 gives 1, and offset 1 stays 1.
        pageStart_ = std::max<qint32>(pageStart_ - 20, 1);
        internetsearch(false);
    }
}

browser::SearchOutcome browser::nextPage() {
    // Returns the Search command's outcome, so searchAll stops on Refused; the components path
    // reports Ran.
    if (tag_.isEmpty()) {
        backEnd().setFirstticker(backEnd().Tickerfrom() + 20);
        return runSearchCommand();
    }
    pageStart_ += 20;
    internetsearch(false);
    return SearchOutcome::Ran;
}

// ---- the local search
// ----------------------------------------------------------------------------

void browser::searchLocalDatabase() {
    resultList_->clear();
    // The local list hides the In DataBase column, since every row is stored.
    setColumnWidths({1769, 3284, 2940, 1665, 0});
    const QString text = searchText_->toPlainText();
    platform::Status st;
    // The symbol as typed, without regard to letter case (the column compares so); else the
    // name as a pattern.
    const std::vector<data::StoredSymbol> found =
        exactBox_->isChecked()
            ? data::symbolsWithCode(db_, text, &st)
            : data::symbolsNamedLike(
                  db_, QStringLiteral("%") + toLikePattern(text) + QStringLiteral("%"), &st);
    // On a failed query, the list stays empty, the caption reports no results, and the message
    // gives the database's error.
    if (!st.ok()) {
        setResultsCaption(noResultsCaption(text));
        message(QStringLiteral("The local database could not be searched: ") + st.description());
        return;
    }
    setResultsCaption(localCaption(text, static_cast<int>(found.size())));
    // Symbols whose empty type could not be stored are gathered and named in one message after the
    // list is filled.
    QStringList unrepaired;
    for (const data::StoredSymbol& row : found) {
        auto* item = new QTreeWidgetItem(resultList_);
        item->setText(kSymbol, row.symbol);
        item->setText(kName, row.name);
        item->setText(kMarket, row.market);
        // A symbol without a type is given the empty type, as it is shown.
        if (row.typeMissing && !data::giveEmptyType(db_, row.symbol).ok()) unrepaired << row.symbol;
        item->setText(kType, row.type);
    }
    applySort();
    if (!unrepaired.isEmpty())
        message(QStringLiteral("The empty type of these symbols could not be stored: ") +
                unrepaired.join(QStringLiteral(", ")));
}

// ---- adding
// --------------------------------------------------------------------------------------

void browser::addAllToDatabase() {
    if (busy()) return;
    BusyScope scope(*this);
    addAll();
}

void browser::addAll() {
    // With the input frame shown, Add All must be on. With it hidden (components view, market
    // update), the rows are added regardless.
    if (!inputFrame_->isHidden() && !result_.addAll) return;
    int count = 0;
    {
        // The clsData lives only inside the braces, so it is gone before the message box shows.
        data::clsData d;
        count = addRows(d, false);
    }
    // Bulk runs add page after page without a message for each.
    if (!bulkAddMode_) message(addedToDatabaseMessage(count));
}

int browser::addRows(data::clsData& d, bool selectedOnly) {
    int count = 0;
    for (QTreeWidgetItem* item : rows()) {
        if (selectedOnly && !item->isSelected()) continue;
        // Only rows marked "No" with a symbol are added. A success marks the row "Yes", so a
        // second call skips it, and count holds successes only.
        if (item->text(kInDatabase) != QLatin1String("No") || item->text(kSymbol).isEmpty())
            continue;
        const qint32 marketId = item->data(kSymbol, Qt::UserRole).toString().toInt();
        if (d.addtodatabase2(item->text(kSymbol), item->text(kName), marketId, item->text(kType))) {
            item->setText(kInDatabase, QStringLiteral("Yes"));
            ++count;
        }
    }
    return count;
}

void browser::addSelectedToDatabase() {
    if (busy()) return;
    BusyScope scope(*this);
    addSelected();
}

void browser::addSelected() {
    // The tag is "1" only while addSelectedToList runs. The count is then kept for the list
    // message instead of being shown.
    const bool forList = addSelectedTag_ == QLatin1String("1");
    data::clsData d;
    // Both add flags must be on; for a list, the count then reads 0.
    if (!result_.addAll || !result_.addSelected) {
        if (forList) addedForListCount_ = 0;
        return;
    }
    const int count = addRows(d, true);
    if (forList)
        addedForListCount_ = static_cast<short>(count);
    else
        message(addedToDatabaseMessage(count));
}

void browser::lijsttoevoegen2(int nummer) {
    // An unknown list number gives no column, and nothing happens.
    const QString column = data::listColumn(nummer);
    if (column.isEmpty()) return;
    int joined = 0;
    QStringList missing;
    {
        data::Lijstinvoeg lists;
        for (QTreeWidgetItem* item : rows()) {
            const QString symbol = item->text(kSymbol);
            // Only selected rows with a symbol are considered.
            if (!item->isSelected() || symbol.isEmpty()) continue;
            // Only a stored symbol can join a list: the others are named, not counted.
            if (!data::isStoredSymbol(run_->database().db, symbol).value_or(false)) {
                missing << symbol;
                continue;
            }
            if (!lists.downloaden(symbol, true, column).ok()) break;  // the user aborted
            ++joined;
        }
    }
    // Open list windows are refreshed even when the loop stopped early, so the symbols that did
    // join show up.
    refreshMarketLists();
    // The message combines the database additions counted by addSelected with the list joins and
    // the symbols not stored.
    message(listAddMessage(addedForListCount_, joined, nummer, missing));
}

void browser::addSelectedFromPopup() {
    if (busy()) return;
    BusyScope scope(*this);
    addSelected();
}

void browser::addSelectedToList(int list) {
    if (busy()) return;
    BusyScope scope(*this);
    // addSelected runs first, so that symbols just added to the database pass the stored-symbol
    // check in lijsttoevoegen2. The tag is cleared afterward, so a later database add shows its
    // message again.
    addSelectedTag_ = QStringLiteral("1");
    data::setBusyCursor();
    addSelected();
    lijsttoevoegen2(list);
    data::setNormalCursor();
    addSelectedTag_.clear();
}

// ---- the market update
// ---------------------------------------------------------------------------

bool browser::prepareMarketUpdate(const QString& marketEntry) {
    // False when the market entry's exact text is not in the combo; the window is left untouched
    // then.
    const int entry = marketCombo_->findText(marketEntry, Qt::MatchExactly);
    if (entry < 0) return false;
    // Earlier inputs of an open window would turn the update into another search.
    searchText_->clear();
    exactBox_->setChecked(false);
    tag_.clear();
    setWindowTitle(QStringLiteral("Search Symbol"));  // a components window's caption goes too
    pageStart_ = 1;
    internetOption_->setChecked(true);
    typeCombo_->setCurrentIndex(kTypeStocks);
    if (const auto word = typeWord(kTypeStocks)) searchTypeWord_ = *word;
    marketCombo_->setCurrentIndex(entry);
    // The hiding comes last, because changing the combos can run typeChosen, whose
    // showSearchOptions shows the input frame again.
    inputFrame_->hide();
    sourceFrame_->hide();
    typeCombo_->hide();
    return true;
}

void browser::markNotInDatabase(const QString& suffix) {
    // A case-insensitive suffix match: ".AS" marks both "ABC.AS" and "abc.as".
    for (QTreeWidgetItem* item : rows())
        if (item->text(kSymbol).endsWith(suffix, Qt::CaseInsensitive))
            item->setText(kInDatabase, QStringLiteral("No"));
}

QStringList browser::inDatabaseMarks() const {
    // The In DataBase marks, one per row, in the list's present order.
    QStringList marks;
    for (QTreeWidgetItem* item : rows()) marks << item->text(kInDatabase);
    return marks;
}

void browser::restoreInDatabaseMarks(const QStringList& marks) {
    // Restores by position and only as far as both the rows and the marks reach. The rows must be
    // in the order they had when the marks were taken.
    const std::vector<QTreeWidgetItem*> all = rows();
    for (size_t i = 0; i < all.size() && i < static_cast<size_t>(marks.size()); ++i)
        all[i]->setText(kInDatabase, marks.at(static_cast<qsizetype>(i)));
}

// ---- the hidden tools
// ----------------------------------------------------------------------------

void browser::searchAllPages() {
    if (busy()) return;
    BusyScope scope(*this);
    searchAll();
}

void browser::searchAll() {
    data::setBusyCursor();
    // Bulk mode silences addAll's message for every page of the run.
    bulkAddMode_ = true;
    if (runSearchCommand() == SearchOutcome::Ran && !closing()) {
        // The total and first hit of the first page are the baseline that isLaterPage compares
        // each new page against.
        const qint32 firstTotal = backEnd().results();
        qint32 from = backEnd().Tickerfrom();
        while (true) {
            // Yielding lets a close arrive between pages; the loop checks for it after each yield.
            platform::yieldEvents();
            if (closing()) break;
            // Each listed page is added before the next one is fetched.
            if (result_.addAll) addAll();
            if (!result_.next) break;
            if (nextPage() == SearchOutcome::Refused) break;
            platform::yieldEvents();
            if (closing()) break;
            // A source that keeps offering Next without a later page ends the run here.
            if (!isLaterPage(from, backEnd().Tickerfrom(), firstTotal)) break;
            from = backEnd().Tickerfrom();
            if (!result_.next) break;
        }
        // The last page fetched in the loop is added here. Rows already marked "Yes" are skipped
        // if it was added before.
        if (!closing() && result_.addAll) addAll();
    }
    bulkAddMode_ = false;
    data::setNormalCursor();
}

void browser::searchEachLetter() {
    if (busy()) return;
    BusyScope scope(*this);
    // Each letter runs a full multi-page search; a close stops the loop between letters.
    for (char c = 'A'; c <= 'Z' && !closing(); ++c) {
        searchText_->setPlainText(QString(QLatin1Char(c)));
        searchAll();
    }
}

void browser::searchEachLetterPair() {
    if (busy()) return;
    BusyScope scope(*this);
    const QString typed = searchText_->toPlainText().toUpper();
    // Starts at the typed pair: "CX" runs CX, CY, CZ, then DA through ZZ. One letter "C" starts at
    // CC, and an empty text starts at AA.
    const int a = typed.isEmpty() ? 'A' : typed.front().unicode();
    int b = typed.isEmpty() ? 'A' : typed.back().unicode();
    for (int i = a; i <= 'Z' && !closing(); ++i) {
        for (int j = b; j <= 'Z' && !closing(); ++j) {
            searchText_->setPlainText(QString(QChar(i)) + QChar(j));
            searchAll();
        }
        // After the first row, each later first letter starts again from A.
        b = 'A';
    }
}

void browser::searchList12() {
    if (busy()) return;
    BusyScope scope(*this);
    platform::Status st;
    // List 12's stored symbols are each searched for in turn.
    const QStringList list12 = data::listSymbols(db_, 12, &st);
    if (!st.ok()) {
        message(QStringLiteral("The local database could not be searched: ") + st.description());
        return;
    }
    for (const QString& symbol : list12) {
        if (closing()) break;
        searchText_->setPlainText(symbol);
        (void)runSearchCommand();
        if (closing()) break;
        // Bulk mode silences the add message for each symbol.
        bulkAddMode_ = true;
        if (result_.addAll) addAll();
        bulkAddMode_ = false;
    }
}

// ---- pages and the result list
// -------------------------------------------------------------------

void browser::openPage(Page page) {
    // Pages open only with an opener set and a row selected; pageSymbol adapts the row's symbol to
    // the page.
    if (!pages_) return;
    const QTreeWidgetItem* row = selectedRow();
    if (!row) return;
    pages_(page, pageSymbol(page, row->text(kSymbol)));
}

void browser::rowClicked() {
    // The page buttons come on only for exactly one selected row, set by the region of its symbol.
    web_ = {};
    if (singleSelection())
        if (QTreeWidgetItem* row = selectedRow())
            web_ = webButtonsFor(data::yahooRegion(row->text(kSymbol)));
    updateEnables();
}

void browser::sortByColumn(int column) {
    // afterHeaderClick gives the new sort state; applySort does nothing while sorting is off.
    sort_ = afterHeaderClick(sort_, column);
    applySort();
}

void browser::applySort() {
    if (!sort_.on) return;
    resultList_->header()->setSortIndicatorShown(true);
    resultList_->header()->setSortIndicator(sort_.column, sort_.order);
    resultList_->sortItems(sort_.column, sort_.order);
}

bool browser::openPopupMenu(Qt::MouseButton button, const QPoint& globalPos) {
    // Hidden first, so items shown for an earlier single-row popup do not carry over.
    for (const char* name : kWebItems) popupItem(QString::fromLatin1(name))->setVisible(false);
    // Returns false when no menu is shown: an empty list, another button, or a run under way.
    if (resultList_->topLevelItemCount() == 0) return false;
    if (button != Qt::RightButton) return false;
    if (busy()) return false;  // the add items wait for the run
    const bool single = singleSelection();
    QString symbol;
    if (single) {
        symbol = selectedRow()->text(kSymbol);
        const PopupWebItems web = popupWebItems(symbol);
        // The page items need both a symbol with pages and a page opener; Options has its own
        // condition.
        if (web.pages && pages_) {
            for (const char* name : {"popProfile", "popNews", "popResearch", "popSep1"})
                popupItem(QString::fromLatin1(name))->setVisible(true);
            popupItem(QStringLiteral("popOptions"))->setVisible(web.options);
        }
    }
    // The submenu caption follows the selection (one symbol or several).
    addSubmenu_->setTitle(addSubmenuCaption(single, symbol));
    popupMenu_->popup(globalPos);
    return true;
}

// ---- keys and closing
// ----------------------------------------------------------------------------

bool browser::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The filter is installed on the whole application, so only key events of this window or its
    // children are looked at. All other events pass through unchanged.
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || (w != this && !isAncestorOf(w))) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Press and release of Enter are both swallowed, so no line break reaches the text.
    if (watched == searchText_ && enter) {
        // The search text stays one line: Enter searches when it is let go.
        if (type == QEvent::KeyRelease) searchOnEnter();
        return true;
    }
    if (type != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // Exactly Ctrl+P, without Shift or Alt, reveals the four hidden bulk tools.
    if (key->key() == Qt::Key_P && mods == Qt::ControlModifier) {
        for (QPushButton* tool :
             {searchAllButton_, pairsButton_, lettersButton_, checkList12Button_})
            tool->show();
        return true;
    }
    if (watched == resultList_ && key->key() == Qt::Key_A && (mods & Qt::ControlModifier)) {
        if (mods == Qt::ControlModifier) resultList_->selectAll();
        return true;  // with Shift or Alt held nothing happens
    }
    return QWidget::eventFilter(watched, event);
}

void browser::searchOnEnter() {
    if (busy()) return;
    QString text = searchText_->toPlainText();
    if (text.isEmpty()) return;
    // Line breaks that got in, by pasting or otherwise, are removed before searching. A text made
    // only of breaks searches nothing.
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar::ParagraphSeparator);
    if (text != searchText_->toPlainText()) searchText_->setPlainText(text);
    if (text.isEmpty()) return;
    searchText_->moveCursor(QTextCursor::End);
    // Yielding can close or destroy the window: QPointer shows destruction, and released_ shows a
    // close that already released it.
    QPointer<browser> self(this);
    platform::yieldEvents();
    if (!self || closing() || released_) return;
    // Focus goes to the Search button during the run and back to the text afterward, if the window
    // is still there.
    searchButton_->setFocus();
    startSearch();
    if (self && !closing()) searchText_->setFocus();
}

void browser::windowClosing() {
    // A close during a run only marks the window. The BusyScope that ends last calls finishClose.
    if (busy()) {
        // The run under way ends at its next yield; the window goes once it has.
        closePending_ = true;
        run_->stop();
        if (QMdiSubWindow* sub = subWindow()) {
            // Delete-on-close is turned off so the subwindow outlives the run. The old setting is
            // remembered for finishClose to honor.
            deleteSubWindowLater_ = sub->testAttribute(Qt::WA_DeleteOnClose);
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
        }
    } else {
        release();
    }
}

void browser::finishClose() {
    data::setNormalCursor();  // the run ended early, without restoring it
    release();
    if (deleteSubWindowLater_)
        if (QMdiSubWindow* sub = subWindow()) sub->deleteLater();
}

void browser::release() {
    // Runs only once, whether from the close or from finishClose.
    if (released_) return;
    released_ = true;
    db_.close();
    tag_.clear();
}

// ---- opening
// -------------------------------------------------------------------------------------

namespace {

browser* openWindow(shell::Hoofdform& hoofdform, const PageOpener& pages, SearchView view) {
    // There is only one search window: an open one is activated and returned as it is, in whatever
    // view it already has.
    for (QMdiSubWindow* sub : hoofdform.childWindows(shell::Window::Search)) {
        if (auto* open = qobject_cast<browser*>(sub->widget())) {
            hoofdform.mdiArea()->setActiveSubWindow(sub);
            sub->raise();
            return open;
        }
    }
    auto* w = new browser(view);
    w->setPageOpener(pages);
    // The popup is registered with the main form as a hidden menu.
    hoofdform.addHiddenMenu(w->popupMenu());
    QMdiSubWindow* sub = hoofdform.addChildWindow(w, shell::Window::Search);
    sub->setWindowFlags(browser::subWindowFlags());
    sub->move(0, 0);
    sub->show();
    // Sized after it is shown, so the layout's size hints are in effect.
    sub->adjustSize();
    hoofdform.mdiArea()->setActiveSubWindow(sub);
    return w;
}

}  // namespace

browser* openSearchWindow(shell::Hoofdform& hoofdform, const PageOpener& pages) {
    return openWindow(hoofdform, pages, SearchView::UserSearch);
}

browser* openComponentsWindow(shell::Hoofdform& hoofdform, const QString& index,
                              const PageOpener& pages) {
    // Open search windows are asked to close first, since openWindow would otherwise reuse one in
    // its own view.
    for (QMdiSubWindow* sub : hoofdform.childWindows(shell::Window::Search)) sub->close();
    QPointer<browser> w = openWindow(hoofdform, pages, SearchView::Components);
    // The index is set before searching, so internetsearch asks for its components and titles the
    // window with it.
    w->setTag(index);
    w->internetsearch(false);
    return w;
}

}  // namespace search
