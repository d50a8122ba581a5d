#include "lists/marketform.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include "busyscope.h"
#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "data/shellroutines.h"
#include "data/symboltable.h"
#include "lists/listpopups.h"
#include "platform/events.h"
#include "shell/cmdnews.h"
#include "shell/images.h"

namespace lists {

namespace {

// Design sizes in pixels (15 twips a pixel).
constexpr int kViewWidth = 273;      // 4095 twips
constexpr int kListViewWidth = 349;  // 5235 twips
constexpr int kViewHeight = 429;     // 6435 twips
constexpr int kMarketComboWidth = 189;
constexpr int kListComboWidth = 241;

// A row that sorts by its text without regard to letter case.
class SymbolItem : public QTreeWidgetItem {
  public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return QString::compare(text(column), other.text(column), Qt::CaseInsensitive) < 0;
    }
};

QLabel* makeLabel(const QString& text, Qt::Alignment align, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

QLabel* makeCount(QWidget* parent) {
    QLabel* count = makeLabel(QStringLiteral("0"), Qt::AlignHCenter, parent);
    QFont bold = count->font();
    bold.setBold(true);
    count->setFont(bold);
    return count;
}

int validList(int list) { return list >= 1 && list <= data::kListCount ? list : 1; }

}  // namespace

// ---- SymbolView --------------------------------------------------------------------------------

SymbolView::SymbolView(const QStringList& columns, QWidget* parent) : QTreeWidget(parent) {
    setHeaderLabels(columns);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Header clicks go to the window, which decides the order.
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(true);
}

void SymbolView::addRows(const std::vector<QStringList>& rows) {
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const QStringList& texts : rows) items.append(new SymbolItem(texts));
    addTopLevelItems(items);
    applySort();
}

void SymbolView::applySort() {
    if (!sort.on) return;
    const Qt::SortOrder order = sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    sortItems(sort.column, order);
    header()->setSortIndicator(sort.column, order);
}

int SymbolView::selectedCount() const { return static_cast<int>(selectedItems().size()); }

QTreeWidgetItem* SymbolView::oneSelected() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.size() == 1 ? selected.first() : nullptr;
}

QTreeWidgetItem* SymbolView::selectedRow() const {
    if (currentItem() && currentItem()->isSelected()) return currentItem();
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void SymbolView::mousePressEvent(QMouseEvent* event) {
    QTreeWidget::mousePressEvent(event);
    emit mouseDown(event->button(), event->globalPosition().toPoint());
}

void SymbolView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        // Ctrl+A is the window's: only Ctrl alone selects all.
        emit keyDown(event->key(), event->modifiers());
        return;
    }
    QTreeWidget::keyPressEvent(event);
    emit keyDown(event->key(), event->modifiers());
}

// ---- construction ------------------------------------------------------------------------------

marketform::marketform(bool viewComponents, ListPopups* popups, QWidget* parent)
    : shell::ToolWindow(parent), viewComponents_(viewComponents), popups_(popups) {
    setObjectName(QStringLiteral("marketform"));
    setWindowTitle(
        QString::fromLatin1(viewComponents ? kViewComponentsCaption : kListManagementCaption));
    buildControls();
    if (viewComponents_) hideForViewComponents();
    load();
    // The command buttons' tips follow the mouse wherever it enters them.
    qApp->installEventFilter(this);
}

marketform::~marketform() {
    qApp->removeEventFilter(this);
    // The name box loses the focus while the controls go: that is no rename.
    listNameBox_->disconnect(this);
}

Qt::WindowFlags marketform::subWindowFlags() {
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

void marketform::buildControls() {
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(6, 4, 6, 6);
    grid->setHorizontalSpacing(10);

    // Market side.
    marketLabel_ = makeLabel(QStringLiteral("Choose market:"), Qt::AlignRight, this);
    marketLabel_->setObjectName(QStringLiteral("Label2"));
    marketCombo_ = new QComboBox(this);
    marketCombo_->setObjectName(QStringLiteral("Combobox1"));
    marketCombo_->setMinimumWidth(kMarketComboWidth);
    auto* marketRow = new QHBoxLayout;
    marketRow->addWidget(marketLabel_);
    marketRow->addWidget(marketCombo_, 1);
    grid->addLayout(marketRow, 0, 0);
    marketView_ = new SymbolView(
        {QStringLiteral("Symbol"), QStringLiteral("Name"), QStringLiteral("Type")}, this);
    marketView_->setObjectName(QStringLiteral("ListView1"));
    marketView_->setMinimumWidth(kViewWidth);
    marketView_->setFixedHeight(kViewHeight);
    marketView_->setColumnWidth(0, 80);
    marketView_->setColumnWidth(1, 120);
    marketView_->sort = {1, true, true};
    marketView_->applySort();
    grid->addWidget(marketView_, 2, 0);

    // The middle column.
    auto* middle = new QVBoxLayout;
    middle->setSpacing(6);
    middle->addSpacing(18);
    const char* const captions[] = {"Add >", "Add All >>", "<< Remove All", "< Remove",
                                    "Remove from Database"};
    for (int i = 0; i < 5; ++i) {
        commandButtons_[static_cast<size_t>(i)] =
            new QPushButton(QString::fromLatin1(captions[i]), this);
        commandButtons_[static_cast<size_t>(i)]->setObjectName(
            QStringLiteral("Command1_%1").arg(i));
        commandButtons_[static_cast<size_t>(i)]->installEventFilter(this);
        connect(commandButtons_[static_cast<size_t>(i)], &QPushButton::clicked, this,
                [this, i] { runListCommand(i); });
    }
    commandButtons_[4]->setToolTip(QStringLiteral("Remove from database"));
    commandButtons_[4]->setMinimumHeight(33);
    // Top to bottom: Add >, < Remove, Add All >>, << Remove All, Remove from Database.
    for (int i : {0, 3, 1, 2, 4}) middle->addWidget(commandButtons_[static_cast<size_t>(i)]);
    middle->addSpacing(12);
    marketCountLabel_ = makeLabel(QStringLiteral("Symbols in market:"), Qt::AlignHCenter, this);
    marketCountLabel_->setObjectName(QStringLiteral("Label3"));
    marketCount_ = makeCount(this);
    marketCount_->setObjectName(QStringLiteral("lblSymbolmarket"));
    listCountLabel_ = makeLabel(QStringLiteral("Symbols in list:"), Qt::AlignHCenter, this);
    listCountLabel_->setObjectName(QStringLiteral("Label4"));
    listCount_ = makeCount(this);
    listCount_->setObjectName(QStringLiteral("lblsymbollist"));
    for (QWidget* w :
         {static_cast<QWidget*>(marketCountLabel_), static_cast<QWidget*>(marketCount_),
          static_cast<QWidget*>(listCountLabel_), static_cast<QWidget*>(listCount_)})
        middle->addWidget(w);
    middle->addSpacing(8);
    const auto pageButton = [this, middle](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setEnabled(false);
        middle->addWidget(b);
        return b;
    };
    viewButton_ = pageButton("commandview", "&View Components");
    profileButton_ = pageButton("cmdProfile", "&Profile");
    researchButton_ = pageButton("cmdResearch", "&Research");
    newsButton_ = pageButton("cmdNews", "&News");
    optionsButton_ = pageButton("cmdOptions", "&Options");
    middle->addStretch(1);
    grid->addLayout(middle, 2, 1);
    connect(viewButton_, &QPushButton::clicked, this, &marketform::viewSelectedIndex);
    connect(profileButton_, &QPushButton::clicked, this, &marketform::sProfile);
    connect(researchButton_, &QPushButton::clicked, this, &marketform::sResearch);
    connect(newsButton_, &QPushButton::clicked, this, &marketform::sNews);
    connect(optionsButton_, &QPushButton::clicked, this, &marketform::sOptions);

    // List side.
    listLabel_ = makeLabel(QStringLiteral("Choose list:"), Qt::AlignRight, this);
    listLabel_->setObjectName(QStringLiteral("Label1"));
    listCombo_ = new QComboBox(this);
    listCombo_->setObjectName(QStringLiteral("Combobox2"));
    listCombo_->setMinimumWidth(kListComboWidth);
    helpButton_ = new shell::cmdNews(this);
    helpButton_->setObjectName(QStringLiteral("cmdhelp"));
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(listLabel_);
    listRow->addWidget(listCombo_, 1);
    listRow->addWidget(helpButton_);
    grid->addLayout(listRow, 0, 2);
    listNameLabel_ = makeLabel(QStringLiteral("List name:"), Qt::AlignRight, this);
    listNameLabel_->setObjectName(QStringLiteral("Label5"));
    listNameLabel_->setFixedWidth(listLabel_->sizeHint().width());
    listNameBox_ = new QLineEdit(this);
    listNameBox_->setObjectName(QStringLiteral("Text1"));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(listNameLabel_);
    nameRow->addWidget(listNameBox_, 1);
    grid->addLayout(nameRow, 1, 2);
    listView_ = new SymbolView({QStringLiteral("Market"), QStringLiteral("Symbol"),
                                QStringLiteral("Name"), QStringLiteral("Type")},
                               this);
    listView_->setObjectName(QStringLiteral("ListView2"));
    listView_->setMinimumWidth(kListViewWidth);
    listView_->setFixedHeight(kViewHeight);
    listView_->setColumnWidth(0, 70);
    listView_->setColumnWidth(1, 75);
    listView_->setColumnWidth(2, 130);
    listView_->sort = {2, true, true};
    listView_->applySort();
    grid->addWidget(listView_, 2, 2);

    connect(marketCombo_, &QComboBox::activated, this, [this] { marketPicked(); });
    connect(listCombo_, &QComboBox::activated, this, [this] { listPicked(); });
    connect(listNameBox_, &QLineEdit::editingFinished, this, &marketform::storeListName);
    connect(helpButton_, &shell::cmdNews::Click, this, &marketform::showHelp);
    for (SymbolView* view : {marketView_, listView_}) {
        connect(view, &SymbolView::keyDown, this,
                [this, view](int key, Qt::KeyboardModifiers m) { viewKeyDown(view, key, m); });
        connect(view->header(), &QHeaderView::sectionClicked, this,
                [this, view](int column) { sortView(view, column); });
    }
    connect(marketView_, &QTreeWidget::itemClicked, this, &marketform::marketRowClicked);
    connect(listView_, &QTreeWidget::itemClicked, this, &marketform::listRowClicked);
    connect(marketView_, &SymbolView::mouseDown, this, &marketform::marketViewMouseDown);
    connect(listView_, &SymbolView::mouseDown, this, &marketform::listViewMouseDown);
}

void marketform::hideForViewComponents() {
    // Only the market view and the buttons of components and pages stay; the name box and the
    // Help button lie beyond the narrowed window (F1 still opens help).
    for (QWidget* w : std::initializer_list<QWidget*>{
             marketCombo_, listCombo_, commandButtons_[0], commandButtons_[1], commandButtons_[2],
             commandButtons_[3], commandButtons_[4], listLabel_, marketLabel_, marketCountLabel_,
             listCountLabel_, listCount_, marketCount_, listView_, listNameLabel_, listNameBox_,
             helpButton_})
        w->hide();
}

void marketform::load() {
    BusyScope busy(*this);
    setWindowIcon(shell::imlNormal(viewComponents_ ? 4 : 1));
    const data::Settings& g = data::settings();

    // The markets in name order; the combo keeps its own order by text.
    platform::Database db;
    std::vector<Market> markets;
    const bool goOn = data::runStep([&] {
        platform::Status st = data::openProgramDatabase(db);
        if (!st.ok()) return st;
        markets.clear();
        for (const data::MarketName& m : data::marketsByName(db, &st))
            markets.push_back({m.name, m.id});
        return st;
    });
    qint64 lastAdded = -1;
    if (goOn) {
        for (const MarketEntry& e : marketEntries(markets, viewComponents_)) {
            int at = 0;
            while (at < marketCombo_->count() &&
                   !marketEntryBefore(e.text, marketCombo_->itemText(at)))
                ++at;
            marketCombo_->insertItem(at, e.text, e.id);
            lastAdded = e.id;
        }
    }
    marketCombo_->setCurrentIndex(-1);

    data::editSettings(
        [](data::Settings& s) { s.currentList = static_cast<short>(validList(s.currentList)); });
    for (int i = 1; i <= data::kListCount; ++i)
        listCombo_->addItem(listEntry(i, g.listNames.at(static_cast<size_t>(i))));
    chooseList(g.currentList - 1);
    listNameBox_->setText(g.listNames.at(static_cast<size_t>(g.currentList)));

    if (!viewComponents_) {
        lijstenvullen();
    } else {
        const int entry = marketCombo_->findData(lastAdded);
        if (entry >= 0) chooseMarket(entry);
    }
    loaded_ = true;
}

// ---- choices -----------------------------------------------------------------------------------

qint64 marketform::chosenMarketId() const {
    return marketCombo_->currentIndex() < 0 ? -1 : marketCombo_->currentData().toLongLong();
}

void marketform::disablePageControls() {
    for (QPushButton* b :
         {viewButton_, newsButton_, researchButton_, optionsButton_, profileButton_})
        b->setEnabled(false);
    if (popups_) popups_->hideMarketPageItems();
}

void marketform::chooseMarket(int entry) {
    marketCombo_->setCurrentIndex(entry);
    marketChosen();
}

void marketform::marketPicked() {
    if (!isBusy()) marketChosen();
}

void marketform::marketChosen() {
    platform::BusyCursor hourglass;
    disablePageControls();
    const qint64 id = chosenMarketId();
    if (id < 0) return;
    marketChosenOnce_ = true;
    fillMarketView();
}

void marketform::chooseList(int entry) {
    listCombo_->setCurrentIndex(entry);
    listChosen();
}

void marketform::listPicked() {
    if (!isBusy()) listChosen();
}

void marketform::listChosen() {
    if (viewComponents_) return;
    const int entry = listCombo_->currentIndex();
    if (entry < 0) return;
    platform::BusyCursor hourglass;
    disablePageControls();
    data::editSettings([&](data::Settings& s) { s.currentList = static_cast<short>(entry + 1); });
    const data::Settings& g = data::settings();
    listColumn_ = data::listColumn(g.currentList);
    listOfView_ = g.currentList;
    listNameBox_->setText(g.listNames.at(static_cast<size_t>(g.currentList)));
    if (loaded_) lijstenvullen();
    data::saveCurrentList();
}

void marketform::windowActivated() {
    if (viewComponents_ || isBusy()) return;
    // Only when another window changed the current list: a refill would lose the selection.
    const int shown = listCombo_->currentIndex() + 1;
    if (data::settings().currentList != shown && data::settings().currentList >= 1 &&
        data::settings().currentList <= data::kListCount)
        chooseList(data::settings().currentList - 1);
}

// ---- fills -------------------------------------------------------------------------------------

bool marketform::yieldOnce() {
    platform::yieldEvents();
    return !closing_;
}

bool marketform::settle(int times) {
    for (int i = 0; i < times; ++i)
        if (!yieldOnce()) return false;
    return true;
}

void marketform::fillView(SymbolView* view, QLabel* count, const ViewRows& read, bool withMarket) {
    BusyScope busy(*this);
    view->clear();
    count->setText(QStringLiteral("0"));
    // A query that cannot be run leaves the view empty: the fills report nothing.
    platform::Database db;
    if (!data::openProgramDatabase(db).ok()) return;
    if (!yieldOnce()) return;
    if (!read) return;
    std::vector<QStringList> rows;
    for (const data::StoredSymbol& r : read(db)) {
        const std::optional<SymbolRow> row = symbolRow(r);
        if (!row) continue;
        if (withMarket)
            rows.push_back({row->market, row->symbol, row->name, row->type});
        else
            rows.push_back({row->symbol, row->name, row->type});
    }
    view->addRows(rows);
    count->setText(QString::number(view->topLevelItemCount()));
}

void marketform::fillMarketView() {
    if (marketCombo_->currentIndex() < 0) return;
    if (!marketChosenOnce_) {
        fillView(marketView_, marketCount_, {}, false);
        return;
    }
    const qint64 market = chosenMarketId();
    fillView(
        marketView_, marketCount_,
        [market](platform::Database& db) {
            platform::Status ignored;  // a view that cannot be read stays empty
            return data::symbolsOfMarket(db, market, &ignored);
        },
        false);
}

void marketform::lijstenvullen() {
    platform::BusyCursor hourglass;
    if (listOfView_ == 0) {
        fillView(listView_, listCount_, {}, true);
        return;
    }
    const int list = listOfView_;
    fillView(
        listView_, listCount_,
        [list](platform::Database& db) {
            platform::Status ignored;  // a view that cannot be read stays empty
            return data::symbolsOfList(db, list, &ignored);
        },
        true);
}

// ---- row clicks, keys, sorting -----------------------------------------------------------------

void marketform::applyRowClick(const RowClickStates& s) {
    const SearchLinks& links = searchLinks();
    const bool pages = links.pagesAvailable();
    profileButton_->setEnabled(pages && s.profile);
    researchButton_->setEnabled(pages && s.research);
    newsButton_->setEnabled(pages && s.news);
    optionsButton_->setEnabled(pages && s.options);
    const bool components = links.componentsAvailable();
    if (s.commandview) viewButton_->setEnabled(components && *s.commandview);
    if (popups_) {
        std::optional<bool> enabled = s.viewItemEnabled;
        if (enabled) enabled = components && *enabled;
        popups_->setViewItem(s.viewItemVisible, enabled);
    }
}

void marketform::marketRowClicked() {
    lastSel = true;
    const QTreeWidgetItem* one = marketView_->oneSelected();
    applyRowClick(marketRowClick(marketView_->topLevelItemCount(), marketView_->selectedCount(),
                                 marketCombo_->currentText(), one ? one->text(0) : QString()));
}

void marketform::listRowClicked() {
    lastSel = false;
    const QTreeWidgetItem* one = listView_->oneSelected();
    applyRowClick(listRowClick(listView_->topLevelItemCount(), listView_->selectedCount(),
                               one ? one->text(1) : QString()));
}

void marketform::marketViewMouseDown(Qt::MouseButton button, const QPoint& globalPos) {
    if (!popups_ || isBusy()) return;
    MarketMenuInput in;
    in.marketChosen = marketCombo_->currentIndex() >= 0;
    in.rightButton = button == Qt::RightButton;
    in.rowCount = marketView_->topLevelItemCount();
    in.selectedCount = marketView_->selectedCount();
    if (const QTreeWidgetItem* one = marketView_->oneSelected()) in.selectedText = one->text(0);
    in.currentList = data::settings().currentList;
    in.pagesAvailable = searchLinks().pagesAvailable();
    const MenuOpening opening = marketMenuOpening(in);
    popups_->apply(opening);
    if (opening.show) popups_->show(popups_->popmenu1(), globalPos);
}

void marketform::listViewMouseDown(Qt::MouseButton button, const QPoint& globalPos) {
    if (!popups_ || isBusy() || viewComponents_) return;
    ListMenuInput in;
    in.rightButton = button == Qt::RightButton;
    in.rowCount = listView_->topLevelItemCount();
    in.selectedCount = listView_->selectedCount();
    if (const QTreeWidgetItem* one = listView_->oneSelected()) in.selectedSymbol = one->text(1);
    in.currentList = data::settings().currentList;
    in.pagesAvailable = searchLinks().pagesAvailable();
    const MenuOpening opening = listMenuOpening(in);
    popups_->apply(opening);
    if (opening.show) popups_->show(popups_->popmenu2(), globalPos);
}

void marketform::viewKeyDown(SymbolView* view, int key, Qt::KeyboardModifiers modifiers) {
    if (isSelectAll(key, modifiers)) view->selectAll();
}

void marketform::sortView(SymbolView* view, int column) {
    view->sort = sortAfterHeaderClick(view->sort, column);
    view->applySort();
}

// ---- renaming and help -------------------------------------------------------------------------

void marketform::storeListName() {
    if (viewComponents_ || isBusy() || closing_) return;
    const int n = listCombo_->currentIndex() + 1;
    if (n < 1) return;
    const QString name = listNameBox_->text();
    data::saveSetting(QStringLiteral("list") + QString::number(n), name);
    data::editSettings([&](data::Settings& s) { s.listNames.at(static_cast<size_t>(n)) = name; });
    const data::Settings& g = data::settings();
    listCombo_->clear();
    for (int i = 1; i <= data::kListCount; ++i)
        listCombo_->addItem(listEntry(i, g.listNames.at(static_cast<size_t>(i))));
    chooseList(n - 1);
}

std::optional<qint32> marketform::helpTopic() const {
    return windowTitle() == QLatin1String(kListManagementCaption) ? kListManagementHelp
                                                                  : kViewComponentsHelp;
}

bool marketform::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::ToolTip || type == QEvent::MouseMove) {
        for (int i = 0; i < 5; ++i)
            if (watched == commandButtons_[static_cast<size_t>(i)]) showCommandTip(i);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- View Components and the pages -------------------------------------------------------------

void marketform::viewSelectedIndex() {
    if (isBusy()) return;
    const QTreeWidgetItem* row = lastSel ? marketView_->selectedRow() : listView_->selectedRow();
    if (!row) return;
    const QString symbol = lastSel ? row->text(0) : row->text(1);
    // Earlier component lists (captioned after their index) and the search window go first.
    if (QMdiSubWindow* sub = subWindow()) {
        if (QMdiArea* area = sub->mdiArea()) {
            for (QMdiSubWindow* other : area->subWindowList()) {
                const QString caption = other->windowTitle();
                if (caption.startsWith(QLatin1Char('^')) ||
                    caption.toUpper() == QLatin1String("OMXS30.ST") ||
                    caption == QLatin1String("Search Symbol"))
                    other->close();
            }
        }
    }
    searchLinks().showComponents(symbol);
}

std::optional<QString> marketform::pageSymbol() const {
    const QTreeWidgetItem* row = lastSel ? marketView_->selectedRow() : listView_->selectedRow();
    // Without a selected row no page opens, Profile and Research included.
    if (!row) return std::nullopt;
    // The market view's symbol is trimmed; the list view's is taken as it is.
    return lastSel ? row->text(0).trimmed().toLower() : row->text(1).toLower();
}

void marketform::openPage(SymbolPage page) {
    if (isBusy()) return;
    if (const std::optional<QString> symbol = pageSymbol()) searchLinks().openPage(page, *symbol);
}

void marketform::sProfile() { openPage(SymbolPage::Profile); }
void marketform::sNews() { openPage(SymbolPage::News); }
void marketform::sResearch() { openPage(SymbolPage::Research); }
void marketform::sOptions() { openPage(SymbolPage::Options); }

// ---- waiting and closing -----------------------------------------------------------------------

void marketform::setWaiting(bool waiting) {
    // The whole window waits: its buttons, combos, name box and views (and with them the
    // popup menus). The frame stays, so the window can still be closed.
    setEnabled(!waiting);
}

void marketform::windowClosing() {
    closing_ = true;
    if (isBusy()) {
        // The running command ends at its next yield; the window goes once it has.
        QWidget* frame = subWindow() ? static_cast<QWidget*>(subWindow()) : this;
        if (frame->testAttribute(Qt::WA_DeleteOnClose)) {
            frame->setAttribute(Qt::WA_DeleteOnClose, false);
            deleteWhenIdle_ = true;
        }
    }
}

void marketform::finishClose() {
    deleteWhenIdle_ = false;
    QWidget* frame = subWindow() ? static_cast<QWidget*>(subWindow()) : this;
    frame->deleteLater();
}

}  // namespace lists
