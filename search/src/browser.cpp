#include "search/browser.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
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

constexpr qint32 kSearchHelpTopic = 60;
constexpr qint32 kPopupHelpTopic = 10;

enum Column { kSymbol = 0, kName = 1, kMarket = 2, kType = 3, kInDatabase = 4 };

const char* const kWebItems[] = {"popProfile", "popNews", "popResearch", "popOptions", "popSep1"};

void message(const QString& text) {
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::None, data::g().appTitle);
}

}  // namespace

// ---- load
// ----------------------------------------------------------------------------------------

browser::BusyScope::BusyScope(browser& w) : w_(w) {
    if (w_.busyDepth_++ == 0) w_.updateEnables();
}

browser::BusyScope::~BusyScope() {
    if (--w_.busyDepth_ != 0) return;
    w_.updateEnables();
    if (w_.closePending_) w_.finishClose();
}

Qt::WindowFlags browser::subWindowFlags() {
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

browser::browser(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Search Symbol"));
    createControls();
    createPopupMenu();
    layoutControls();

    pageStart_ = 1;
    const double dpi = logicalDpiX();
    resize(shell::twipsToPixels(10065, dpi), shell::twipsToPixels(8160, dpi));
    internetResultsCaption_ = QStringLiteral("Results");
    localResultsCaption_ = QStringLiteral("Results");
    for (const MarketEntry& m : kMarkets) combo4_->addItem(QString::fromLatin1(m.caption));
    combo4_->setCurrentIndex(0);
    run_ = std::make_unique<SearchRun>(static_cast<SearchHost&>(*this));
    if (tag_.isEmpty()) disableResultButtons();
    // A database that cannot be opened is reported; the window still opens for the internet.
    (void)data::runStep([this] { return data::openProgramDatabase(db_); });
    for (const TypeEntry& t : kTypes) combo1_->addItem(QString::fromLatin1(t.caption));
    combo1_->setCurrentIndex(0);
    combo1_->setVisible(true);
    openedForComponents_ = data::g().componentsView;
    if (data::g().componentsView) {
        frame1_->hide();
        frame3_->hide();
        combo1_->hide();
    }

    connect(combo1_, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
    connect(combo4_, &QComboBox::currentIndexChanged, this, [this] { Combo4_Click(); });
    connect(option3_, &QRadioButton::clicked, this, [this] { Option3_Click(); });
    connect(option4_, &QRadioButton::clicked, this, [this] { Option4_Click(); });
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(previous_, &QPushButton::clicked, this, [this] { CommandPrevious50_Click(); });
    connect(next_, &QPushButton::clicked, this, [this] { CommandNext50_Click(); });
    connect(addSelected_, &QPushButton::clicked, this, [this] { Commandaddselected_Click(); });
    connect(addAll_, &QPushButton::clicked, this, [this] { CommandAddAll_Click(); });
    connect(command2_, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(command3_, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(command6_, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(command4_, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(cmdProfile_, &QPushButton::clicked, this, [this] { cmdProfile_Click(); });
    connect(cmdResearch_, &QPushButton::clicked, this, [this] { cmdResearch_Click(); });
    connect(cmdNews_, &QPushButton::clicked, this, [this] { cmdNews_Click(); });
    connect(cmdOptions_, &QPushButton::clicked, this, [this] { cmdOptions_Click(); });
    connect(cmdNews1_, &shell::cmdNews::Click, this, &browser::showSearchHelp);
    connect(listView1_, &QTreeWidget::itemClicked, this, [this] { ListView1_ItemClick(); });
    connect(listView1_->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { ListView1_ColumnClick(column); });
    connect(listView1_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ListView1_MouseDown(Qt::RightButton, listView1_->viewport()->mapToGlobal(pos));
    });
    // The window sees the keys before its controls (F1, Ctrl+P, Enter, Ctrl+A).
    qApp->installEventFilter(this);
}

browser::~browser() = default;

void browser::createControls() {
    frame3_ = new QGroupBox(this);
    option3_ = new QRadioButton(QStringLiteral("Search the internet"), frame3_);
    option3_->setChecked(true);
    option4_ = new QRadioButton(QStringLiteral("Search local Database"), frame3_);
    combo1_ = new QComboBox(frame3_);
    cmdProfile_ = new QPushButton(QStringLiteral("&Profile"), this);
    cmdResearch_ = new QPushButton(QStringLiteral("&Research"), this);
    cmdNews_ = new QPushButton(QStringLiteral("&News"), this);
    cmdOptions_ = new QPushButton(QStringLiteral("&Options"), this);
    cmdNews1_ = new shell::cmdNews(this);

    frame1_ = new QGroupBox(this);
    label1_ = new QLabel(QStringLiteral("Name or Symbol:"), frame1_);
    text1_ = new QPlainTextEdit(frame1_);
    text1_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text1_->setTabChangesFocus(true);
    combo4_ = new QComboBox(frame1_);
    check1_ = new QCheckBox(QStringLiteral("Exact symbol"), frame1_);
    command1_ = new QPushButton(QStringLiteral("&Search"), frame1_);

    frame2_ = new QGroupBox(QStringLiteral("Results"), this);
    previous_ = new QPushButton(QStringLiteral("&Previous Page"), frame2_);
    next_ = new QPushButton(QStringLiteral("&Next Page"), frame2_);
    command2_ = new QPushButton(QStringLiteral("Search All"), frame2_);
    command3_ = new QPushButton(QStringLiteral("AA-ZZ"), frame2_);
    command6_ = new QPushButton(QStringLiteral("A-Z"), frame2_);
    command4_ = new QPushButton(QStringLiteral("Check List 12"), frame2_);
    for (QPushButton* tool : {command2_, command3_, command6_, command4_}) tool->hide();
    addSelected_ = new QPushButton(QStringLiteral("Add S&elected to Database"), frame2_);
    addAll_ = new QPushButton(QStringLiteral("&Add All to Database"), frame2_);

    listView1_ = new QTreeWidget(frame2_);
    listView1_->setColumnCount(5);
    listView1_->setHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Name"),
                                 QStringLiteral("Market"), QStringLiteral("Type"),
                                 QStringLiteral("In DataBase")});
    listView1_->setRootIsDecorated(false);
    listView1_->setUniformRowHeights(true);
    listView1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listView1_->setContextMenuPolicy(Qt::CustomContextMenu);
    listView1_->header()->setSectionsClickable(true);
    listView1_->header()->setStretchLastSection(false);
    setColumnWidths({1200, 2000, 1500, 2000, 1440});
}

void browser::createPopupMenu() {
    popmenu4_ = new QMenu(this);
    popmenu4_->setObjectName(QStringLiteral("popmenu4"));
    menuaddselectedto_ = popmenu4_->addMenu(QStringLiteral("&Add Selected to"));
    menuaddselectedto_->setObjectName(QStringLiteral("menuaddselectedto"));
    const auto item = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    connect(item(menuaddselectedto_, "menuBrowseraddselected", QStringLiteral("Database")),
            &QAction::triggered, this, [this] { menuBrowseraddselected_Click(); });
    for (int n = 1; n <= data::kListCount; ++n) {
        QAction* a = menuaddselectedto_->addAction(QStringLiteral("List ") + QString::number(n));
        a->setObjectName(QStringLiteral("menuList") + QString::number(n));
        connect(a, &QAction::triggered, this, [this, n] { menuList_Click(n); });
    }
    popmenu4_->addSeparator();
    connect(item(popmenu4_, "popProfile", QStringLiteral("&Profile")), &QAction::triggered, this,
            [this] { cmdProfile_Click(); });
    connect(item(popmenu4_, "popResearch", QStringLiteral("&Research")), &QAction::triggered, this,
            [this] { cmdResearch_Click(); });
    connect(item(popmenu4_, "popNews", QStringLiteral("&News")), &QAction::triggered, this,
            [this] { cmdNews_Click(); });
    connect(item(popmenu4_, "popOptions", QStringLiteral("&Options")), &QAction::triggered, this,
            [this] { cmdOptions_Click(); });
    popmenu4_->addSeparator()->setObjectName(QStringLiteral("popSep1"));
    connect(item(popmenu4_, "menu4Help", QStringLiteral("&Help")), &QAction::triggered, this,
            [this] { data::Showhelp(QString(), window(), kPopupHelpTopic); });
    for (const char* name : kWebItems) popupItem(QString::fromLatin1(name))->setVisible(false);
}

void browser::layoutControls() {
    const double dpi = logicalDpiX();
    const auto twips = [dpi](int t) { return shell::twipsToPixels(t, dpi); };
    auto* place = new QHBoxLayout(frame3_);
    place->setContentsMargins(twips(120), twips(60), twips(120), twips(60));
    place->addWidget(option3_);
    place->addWidget(option4_);
    place->addWidget(combo1_);
    combo1_->setMinimumWidth(twips(1395));

    auto* top = new QHBoxLayout;
    top->addWidget(frame3_);
    for (QPushButton* b : {cmdProfile_, cmdResearch_, cmdNews_, cmdOptions_}) {
        b->setMinimumSize(twips(915), twips(375));
        top->addWidget(b, 0, Qt::AlignVCenter);
    }
    top->addStretch();
    top->addWidget(cmdNews1_, 0, Qt::AlignVCenter);

    auto* inputs = new QHBoxLayout(frame1_);
    inputs->setContentsMargins(twips(60), twips(60), twips(60), twips(60));
    inputs->addWidget(label1_);
    inputs->addWidget(text1_, 2);
    const int lineHeight = text1_->fontMetrics().height() + 2 * text1_->frameWidth() +
                           2 * static_cast<int>(text1_->document()->documentMargin());
    text1_->setFixedHeight(std::max(twips(315), lineHeight));
    text1_->setMinimumWidth(twips(2055));
    inputs->addWidget(combo4_, 3);
    inputs->addWidget(check1_);
    inputs->addWidget(command1_);
    command1_->setMinimumWidth(twips(1215));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {previous_, next_}) {
        b->setMinimumSize(twips(1185), twips(375));
        buttons->addWidget(b);
    }
    buttons->addSpacing(twips(120));
    for (QPushButton* b : {command2_, command3_, command6_, command4_}) buttons->addWidget(b);
    buttons->addStretch();
    addSelected_->setMinimumSize(twips(2115), twips(375));
    addAll_->setMinimumSize(twips(1575), twips(375));
    buttons->addWidget(addSelected_);
    buttons->addWidget(addAll_);

    auto* results = new QVBoxLayout(frame2_);
    results->addLayout(buttons);
    results->addWidget(listView1_, 1);

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(twips(60), twips(60), twips(60), twips(60));
    all->addLayout(top);
    all->addWidget(frame1_);
    all->addWidget(frame2_, 1);
}

QAction* browser::popupItem(const QString& name) const {
    return popmenu4_->findChild<QAction*>(name);
}

// ---- enabled states
// ------------------------------------------------------------------------------

void browser::updateEnables() {
    const bool idle = !busy();
    previous_->setEnabled(idle && result_.previous);
    next_->setEnabled(idle && result_.next);
    addSelected_->setEnabled(idle && result_.addSelected);
    addAll_->setEnabled(idle && result_.addAll);
    for (QWidget* w :
         std::initializer_list<QWidget*>{command1_, text1_, combo1_, combo4_, option3_, option4_,
                                         check1_, command2_, command3_, command6_, command4_})
        w->setEnabled(idle);
    // The pages come with their opener; until then their buttons stay off.
    const WebButtons web = pages_ ? web_ : WebButtons{};
    cmdProfile_->setEnabled(web.profile);
    cmdResearch_->setEnabled(web.research);
    cmdNews_->setEnabled(web.news);
    cmdOptions_->setEnabled(web.options);
}

void browser::disableResultButtons() {
    result_.next = false;
    result_.previous = false;
    result_.addAll = false;
    result_.addSelected = false;
    updateEnables();
}

void browser::enableAddAll(bool flag) {
    if (!flag) return;
    result_.addAll = true;
    updateEnables();
}

void browser::showSearchOptions() {
    if (combo1_->currentIndex() >= 0) {
        frame1_->show();
        option3_->show();
        option4_->show();
        label1_->setText(QStringLiteral("Name or Symbol:"));
        const bool internet = option3_->isChecked();
        combo4_->setVisible(internet);
        combo1_->setVisible(internet);
    }
    if (data::g().componentsView) {
        frame1_->hide();
        frame3_->hide();
        combo1_->hide();
    }
    disableResultButtons();
}

bool browser::singleSelection() const {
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

void browser::showSearchHelp() { data::Showhelp(QString(), this, kSearchHelpTopic); }

QString browser::resultsCaption() const { return frame2_->title(); }

void browser::setResultsCaption(const QString& caption) { frame2_->setTitle(caption); }

void browser::setColumnWidths(const std::array<int, 5>& twips) {
    const double dpi = logicalDpiX();
    for (int c = 0; c < 5; ++c) {
        const int width = twips[static_cast<size_t>(c)];
        listView1_->setColumnHidden(c, width == 0);
        if (width != 0) listView1_->setColumnWidth(c, shell::twipsToPixels(width, dpi));
    }
}

std::vector<QTreeWidgetItem*> browser::rows() const {
    std::vector<QTreeWidgetItem*> out;
    for (int i = 0; i < listView1_->topLevelItemCount(); ++i)
        out.push_back(listView1_->topLevelItem(i));
    return out;
}

QTreeWidgetItem* browser::selectedRow() const {
    for (QTreeWidgetItem* item : rows())
        if (item->isSelected()) return item;
    return nullptr;
}

// ---- the choices
// ---------------------------------------------------------------------------------

void browser::Combo1_Click() {
    if (combo1_->currentIndex() != 0) combo4_->setCurrentIndex(0);
    showSearchOptions();
}

void browser::Combo4_Click() {
    if (combo4_->currentIndex() != 0) combo1_->setCurrentIndex(0);
}

void browser::Option3_Click() {
    showSearchOptions();
    setResultsCaption(internetResultsCaption_);
}

void browser::Option4_Click() {
    showSearchOptions();
    setResultsCaption(localResultsCaption_);
}

// ---- the Search command
// --------------------------------------------------------------------------

void browser::Command1_Click() {
    if (busy()) return;
    BusyScope scope(*this);
    (void)runSearchCommand();
}

browser::SearchOutcome browser::runSearchCommand() {
    web_ = {};
    updateEnables();
    if (searchNeedsText(combo4_->currentIndex(), combo1_->currentIndex(), text1_->toPlainText())) {
        message(kEnterNameOrSymbol);
        return SearchOutcome::Refused;
    }
    data::setBusyCursor();
    disableResultButtons();
    if (option3_->isChecked()) {
        if (const auto word = typeWord(combo1_->currentIndex())) searchTypeWord_ = *word;
        internetsearch(false);
        if (closing()) return SearchOutcome::Ran;
        internetResultsCaption_ = resultsCaption();
        popupItem(QStringLiteral("menuBrowseraddselected"))->setVisible(true);
        const bool any = listView1_->topLevelItemCount() > 0;
        result_.addSelected = any;
        result_.addAll = any;
        if (any) {
            QTreeWidgetItem* first = listView1_->topLevelItem(0);
            listView1_->setCurrentItem(first);
            first->setSelected(true);
        }
        updateEnables();
    } else {
        searchLocalDatabase();
        popupItem(QStringLiteral("menuBrowseraddselected"))->setVisible(false);
        localResultsCaption_ = resultsCaption();
    }
    data::setNormalCursor();
    return SearchOutcome::Ran;
}

void browser::internetsearch(bool notClearListview) {
    if (closing()) return;
    BusyScope scope(*this);
    if (!notClearListview) listView1_->clear();
    setColumnWidths({1200, 3420, 1500, 1400, 3105});

    SearchRequest request;
    request.market = combo4_->currentIndex();
    request.exactSymbol = check1_->isChecked();
    request.index = tag_;
    request.text = text1_->toPlainText();
    request.pageStart = pageStart_;
    if (!tag_.isEmpty()) setWindowTitle(tag_ + QStringLiteral(" - Components"));
    if (searchTypeWord_.isEmpty()) searchTypeWord_ = QStringLiteral("Stocks");
    request.typeWord = searchTypeWord_;

    const SearchResult result = run_->run(request);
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
    if (!tag_.isEmpty()) {
        result_.addSelected = true;
        result_.addAll = true;
    }
    updateEnables();
    if (tag_.isEmpty()) enableAddAll(result.newSymbol);
    applySort();
}

void browser::addRow(const SearchRow& row) {
    auto* item = new QTreeWidgetItem(listView1_);
    item->setText(kSymbol, row.symbol);
    item->setText(kName, row.name);
    item->setText(kMarket, row.market);
    item->setText(kType, row.type);
    item->setText(kInDatabase, row.inDatabase);
    item->setData(kSymbol, Qt::UserRole, QString::number(row.marketId));
}

int browser::rowCount() const { return listView1_->topLevelItemCount(); }

void browser::yield() { platform::yieldEvents(); }

// ---- paging
// --------------------------------------------------------------------------------------

void browser::CommandNext50_Click() {
    if (busy()) return;
    BusyScope scope(*this);
    nextPage();
}

void browser::CommandPrevious50_Click() {
    if (busy()) return;
    BusyScope scope(*this);
    if (tag_.isEmpty()) {
        if (backEnd().Tickerto() < 20) return;
        backEnd().setFirstticker(backEnd().Tickerfrom() - 20);
        (void)runSearchCommand();
    } else {
        pageStart_ = std::max<qint32>(pageStart_ - 20, 1);
        internetsearch(false);
    }
}

browser::SearchOutcome browser::nextPage() {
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
    listView1_->clear();
    setColumnWidths({1769, 3284, 2940, 1665, 0});
    const QString text = text1_->toPlainText();
    platform::Status st;
    // The symbol as typed, without regard to letter case (the column compares so); else the
    // name as a pattern.
    const std::vector<data::StoredSymbol> found =
        check1_->isChecked()
            ? data::symbolsWithCode(db_, text, &st)
            : data::symbolsNamedLike(
                  db_, QStringLiteral("%") + toLikePattern(text) + QStringLiteral("%"), &st);
    if (!st.ok()) {
        setResultsCaption(noResultsCaption(text));
        message(QStringLiteral("The local database could not be searched: ") + st.description());
        return;
    }
    setResultsCaption(localCaption(text, static_cast<int>(found.size())));
    QStringList unrepaired;
    for (const data::StoredSymbol& row : found) {
        auto* item = new QTreeWidgetItem(listView1_);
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

void browser::CommandAddAll_Click() {
    if (busy()) return;
    BusyScope scope(*this);
    addAll();
}

void browser::addAll() {
    if (!frame1_->isHidden() && !result_.addAll) return;
    int count = 0;
    {
        data::clsData d;
        count = addRows(d, false);
    }
    if (!bulkAddMode_) message(addedToDatabaseMessage(count));
}

int browser::addRows(data::clsData& d, bool selectedOnly) {
    int count = 0;
    for (QTreeWidgetItem* item : rows()) {
        if (selectedOnly && !item->isSelected()) continue;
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

void browser::Commandaddselected_Click() {
    if (busy()) return;
    BusyScope scope(*this);
    addSelected();
}

void browser::addSelected() {
    const bool forList = addSelectedTag_ == QLatin1String("1");
    data::clsData d;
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
    const QString column = data::listColumn(nummer);
    if (column.isEmpty()) return;
    int joined = 0;
    QStringList missing;
    {
        data::Lijstinvoeg lists;
        for (QTreeWidgetItem* item : rows()) {
            const QString symbol = item->text(kSymbol);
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
    refreshMarketLists();
    message(listAddMessage(addedForListCount_, joined, nummer, missing));
}

void browser::menuBrowseraddselected_Click() {
    if (busy()) return;
    BusyScope scope(*this);
    addSelected();
}

void browser::menuList_Click(int list) {
    if (busy()) return;
    BusyScope scope(*this);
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
    const int entry = combo4_->findText(marketEntry, Qt::MatchExactly);
    if (entry < 0) return false;
    // Earlier inputs of an open window would turn the update into another search.
    text1_->clear();
    check1_->setChecked(false);
    tag_.clear();
    setWindowTitle(QStringLiteral("Search Symbol"));  // a components window's caption goes too
    pageStart_ = 1;
    option3_->setChecked(true);
    combo1_->setCurrentIndex(kTypeStocks);
    if (const auto word = typeWord(kTypeStocks)) searchTypeWord_ = *word;
    combo4_->setCurrentIndex(entry);
    frame1_->hide();
    frame3_->hide();
    combo1_->hide();
    return true;
}

void browser::markNotInDatabase(const QString& suffix) {
    for (QTreeWidgetItem* item : rows())
        if (item->text(kSymbol).endsWith(suffix, Qt::CaseInsensitive))
            item->setText(kInDatabase, QStringLiteral("No"));
}

QStringList browser::inDatabaseMarks() const {
    QStringList marks;
    for (QTreeWidgetItem* item : rows()) marks << item->text(kInDatabase);
    return marks;
}

void browser::restoreInDatabaseMarks(const QStringList& marks) {
    const std::vector<QTreeWidgetItem*> all = rows();
    for (size_t i = 0; i < all.size() && i < static_cast<size_t>(marks.size()); ++i)
        all[i]->setText(kInDatabase, marks.at(static_cast<qsizetype>(i)));
}

// ---- the hidden tools
// ----------------------------------------------------------------------------

void browser::Command2_Click() {
    if (busy()) return;
    BusyScope scope(*this);
    searchAll();
}

void browser::searchAll() {
    data::setBusyCursor();
    bulkAddMode_ = true;
    if (runSearchCommand() == SearchOutcome::Ran && !closing()) {
        const qint32 firstTotal = backEnd().results();
        qint32 from = backEnd().Tickerfrom();
        while (true) {
            platform::yieldEvents();
            if (closing()) break;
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
        if (!closing() && result_.addAll) addAll();
    }
    bulkAddMode_ = false;
    data::setNormalCursor();
}

void browser::Command6_Click() {
    if (busy()) return;
    BusyScope scope(*this);
    for (char c = 'A'; c <= 'Z' && !closing(); ++c) {
        text1_->setPlainText(QString(QLatin1Char(c)));
        searchAll();
    }
}

void browser::Command3_Click() {
    if (busy()) return;
    BusyScope scope(*this);
    const QString typed = text1_->toPlainText().toUpper();
    const int a = typed.isEmpty() ? 'A' : typed.front().unicode();
    int b = typed.isEmpty() ? 'A' : typed.back().unicode();
    for (int i = a; i <= 'Z' && !closing(); ++i) {
        for (int j = b; j <= 'Z' && !closing(); ++j) {
            text1_->setPlainText(QString(QChar(i)) + QChar(j));
            searchAll();
        }
        b = 'A';
    }
}

void browser::Command4_Click() {
    if (busy()) return;
    BusyScope scope(*this);
    platform::Status st;
    const QStringList list12 = data::listSymbols(db_, 12, &st);
    if (!st.ok()) {
        message(QStringLiteral("The local database could not be searched: ") + st.description());
        return;
    }
    for (const QString& symbol : list12) {
        if (closing()) break;
        text1_->setPlainText(symbol);
        (void)runSearchCommand();
        if (closing()) break;
        bulkAddMode_ = true;
        if (result_.addAll) addAll();
        bulkAddMode_ = false;
    }
}

// ---- pages and the result list
// -------------------------------------------------------------------

void browser::openPage(Page page) {
    if (!pages_) return;
    const QTreeWidgetItem* row = selectedRow();
    if (!row) return;
    pages_(page, pageSymbol(page, row->text(kSymbol)));
}

void browser::ListView1_ItemClick() {
    web_ = {};
    if (singleSelection())
        if (QTreeWidgetItem* row = selectedRow())
            web_ = webButtonsFor(data::yahooRegion(row->text(kSymbol)));
    updateEnables();
}

void browser::ListView1_ColumnClick(int column) {
    sort_ = afterHeaderClick(sort_, column);
    applySort();
}

void browser::applySort() {
    if (!sort_.on) return;
    listView1_->header()->setSortIndicatorShown(true);
    listView1_->header()->setSortIndicator(sort_.column, sort_.order);
    listView1_->sortItems(sort_.column, sort_.order);
}

bool browser::ListView1_MouseDown(Qt::MouseButton button, const QPoint& globalPos) {
    for (const char* name : kWebItems) popupItem(QString::fromLatin1(name))->setVisible(false);
    if (listView1_->topLevelItemCount() == 0) return false;
    if (button != Qt::RightButton) return false;
    if (busy()) return false;  // the add items wait for the run
    const bool single = singleSelection();
    QString symbol;
    if (single) {
        symbol = selectedRow()->text(kSymbol);
        const PopupWebItems web = popupWebItems(symbol);
        if (web.pages && pages_) {
            for (const char* name : {"popProfile", "popNews", "popResearch", "popSep1"})
                popupItem(QString::fromLatin1(name))->setVisible(true);
            popupItem(QStringLiteral("popOptions"))->setVisible(web.options);
        }
    }
    menuaddselectedto_->setTitle(addSubmenuCaption(single, symbol));
    popmenu4_->popup(globalPos);
    return true;
}

// ---- keys and closing
// ----------------------------------------------------------------------------

bool browser::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || (w != this && !isAncestorOf(w))) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == text1_ && enter) {
        // The search text stays one line: Enter searches when it is let go.
        if (type == QEvent::KeyRelease) text1KeyUp();
        return true;
    }
    if (type != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    if (key->key() == Qt::Key_F1) {
        showSearchHelp();
        return true;
    }
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (key->key() == Qt::Key_P && mods == Qt::ControlModifier) {
        for (QPushButton* tool : {command2_, command3_, command6_, command4_}) tool->show();
        return true;
    }
    if (watched == listView1_ && key->key() == Qt::Key_A && (mods & Qt::ControlModifier)) {
        if (mods == Qt::ControlModifier) listView1_->selectAll();
        return true;  // with Shift or Alt held nothing happens
    }
    return QWidget::eventFilter(watched, event);
}

void browser::text1KeyUp() {
    if (busy()) return;
    QString text = text1_->toPlainText();
    if (text.isEmpty()) return;
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar::ParagraphSeparator);
    if (text != text1_->toPlainText()) text1_->setPlainText(text);
    if (text.isEmpty()) return;
    text1_->moveCursor(QTextCursor::End);
    QPointer<browser> self(this);
    platform::yieldEvents();
    if (!self || closing() || released_) return;
    command1_->setFocus();
    Command1_Click();
    if (self && !closing()) text1_->setFocus();
}

void browser::closeEvent(QCloseEvent* event) {
    if (busy()) {
        // The run under way ends at its next yield; the window goes once it has.
        closePending_ = true;
        run_->stop();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            deleteSubWindowLater_ = sub->testAttribute(Qt::WA_DeleteOnClose);
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
        }
    } else {
        release();
    }
    event->accept();
}

void browser::finishClose() {
    data::setNormalCursor();  // the run ended early, without restoring it
    release();
    if (deleteSubWindowLater_)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->deleteLater();
}

void browser::release() {
    if (released_) return;
    released_ = true;
    db_.close();
    // A user-search window that goes after a components window opened must not clear its flag.
    if (openedForComponents_) data::g().componentsView = false;
    tag_.clear();
}

// ---- opening
// -------------------------------------------------------------------------------------

browser* openSearchWindow(shell::Hoofdform& hoofdform, const PageOpener& pages) {
    for (QMdiSubWindow* sub : hoofdform.childWindows(shell::Window::Search)) {
        if (auto* open = qobject_cast<browser*>(sub->widget())) {
            hoofdform.mdiArea()->setActiveSubWindow(sub);
            sub->raise();
            return open;
        }
    }
    auto* w = new browser;
    w->setPageOpener(pages);
    QMdiSubWindow* sub = hoofdform.addChildWindow(w, shell::Window::Search);
    sub->setWindowFlags(browser::subWindowFlags());
    sub->move(0, 0);
    sub->show();
    sub->adjustSize();
    hoofdform.mdiArea()->setActiveSubWindow(sub);
    return w;
}

browser* openComponentsWindow(shell::Hoofdform& hoofdform, const QString& index,
                              const PageOpener& pages) {
    for (QMdiSubWindow* sub : hoofdform.childWindows(shell::Window::Search)) sub->close();
    data::g().componentsView = true;
    QPointer<browser> w = openSearchWindow(hoofdform, pages);
    w->setTag(index);
    w->internetsearch(false);
    return w;
}

}  // namespace search
