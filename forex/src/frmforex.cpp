/*
 * Shows live forex quotes for a list of symbols and exports them as bars to a Metastock folder,
 * with a small dialog for a symbol's price factor and the main-window command that opens the
 * window. frmForex reads the symbols from the data table into the list, sorts them and rebuilds
 * boxes_ from that order, so row i of the list and of boxes_ always name the same symbol. Connect
 * links each row's topics on the tick feed. From then on the feed's valueChanged signal goes
 * through valueArrived into boxes_, then tick updates the list, and exportBar hands bars to
 * export_. The folder label, the price options and the mode options hold the settings that
 * loadWindow reads and saveSettings stores. windowClosing ends the feed and stores settings once,
 * and the destructor stores them only when no close ran.
 */
#include "forex/frmforex.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "data/clsdata.h"
#include "data/globals.h"
#include "data/settings.h"
#include "data/shellroutines.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/textfile.h"
#include "shell/hoofdform.h"
#include "shell/images.h"
#include "shell/shelllogic.h"

namespace forex {

using platform::Status;

namespace {

constexpr qint32 kHelpTopic = 160;
// Least window size in twips; buildControls takes the larger of this and the layout's size hint.
constexpr int kWidthTwips = 8430;
constexpr int kHeightTwips = 7110;
// Column indices into the list; the Bid to Time topics fill columns 1 to 5 through columnOf.
constexpr int kSymbolColumn = 0;
constexpr int kTimeColumn = 5;
constexpr int kFactorColumn = 6;
constexpr int kFactorTypeColumn = 7;
// Application name the feed connects to in connectFeed.
const QString kApplication = QStringLiteral("MT4");

// The list's columns: header, width in twips, right-aligned.
struct Column {
    const char* header;
    // A width of 0 hides the column in buildControls instead of sizing it.
    int widthTwips;
    bool right;
};
// The order of these entries fixes the column constants above; Factor and factortype have width 0,
// so they stay hidden but carry each row's factor data.
constexpr std::array<Column, 8> kColumns = {{{"Symbol", 1200, false},
                                             {"Bid", 1200, true},
                                             {"Ask", 1200, true},
                                             {"High", 1200, true},
                                             {"Low", 1200, true},
                                             {"Time", 2000, false},
                                             {"Factor", 0, false},
                                             {"factortype", 0, false}}};

// A topic's ordinal plus one skips the Symbol column: the first topic, Bid, lands in column 1 and
// Time in column 5.
int columnOf(Topic topic) { return static_cast<int>(topic) + 1; }

// The object name gives the control a fixed name apart from its caption; the parent widget owns
// the button.
QPushButton* button(const char* caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Shows the status's description in a plain message box under the application title.
void tellFailure(const Status& st) {
    platform::msgBox(st.description(), platform::Buttons::Ok, platform::Icon::None,
                     applicationTitle());
}

}  // namespace

// feed_ and export_ are set up before the controls; export_ reports its messages through setStatus
// into the status panel that buildControls creates. The feed signal is connected only after the
// list exists, and loadWindow runs last because it fills the controls.
frmForex::frmForex(std::unique_ptr<platform::TickFeed> feed, std::unique_ptr<ChartToolbar> toolbar,
                   QWidget* parent)
    : shell::ToolWindow(parent),
      feed_(std::move(feed)),
      export_([this](const QString& text) { setStatus(text); }, std::move(toolbar)) {
    setWindowTitle(QStringLiteral("Forex DDE Reciever"));
    shell::setEditionWindowIcon(*this);
    buildControls();
    connect(feed_.get(), &platform::TickFeed::valueChanged, this, &frmForex::valueArrived);
    loadWindow();
}

frmForex::~frmForex() {
    // A window destroyed without a close still stores its settings.
    if (!closed_) saveSettings();
}

// Used by showForex for the MDI sub window: with CustomizeWindowHint, only the title, the system
// menu and the close button appear, so the window has no minimise or maximise button.
Qt::WindowFlags frmForex::subWindowFlags() {
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

void frmForex::buildControls() {
    // Every twips conversion in this window uses the vertical logical DPI.
    const int dpi = logicalDpiY();
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("ListView1"));
    // The symbols form a flat list, so no root decoration is drawn.
    list_->setRootIsDecorated(false);
    list_->setColumnCount(static_cast<int>(kColumns.size()));
    QStringList headers;
    for (const Column& c : kColumns) headers << QString::fromLatin1(c.header);
    list_->setHeaderLabels(headers);
    for (int i = 0; i < static_cast<int>(kColumns.size()); ++i) {
        const Column& c = kColumns[static_cast<size_t>(i)];
        if (c.widthTwips == 0)
            list_->setColumnHidden(i, true);
        else
            list_->setColumnWidth(i, shell::twipsToPixels(c.widthTwips, dpi));
        // Only the header is aligned here; fillListview right-aligns the cells of each row.
        if (c.right) list_->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }

    auto* server = new QGroupBox(QStringLiteral("DDE Server"), this);
    connectButton_ = button("&Connect", "Command7", server);
    disconnectButton_ = button("D&isconnect", "Command8", server);
    auto* s = new QVBoxLayout(server);
    s->addWidget(connectButton_);
    s->addWidget(disconnectButton_);
    s->addStretch();

    auto* symbolsBox = new QGroupBox(QStringLiteral("Symbols"), this);
    addButton_ = button("&Add", "Command10", symbolsBox);
    deleteButton_ = button("&Delete", "Command1", symbolsBox);
    editButton_ = button("&Edit", "Command5", symbolsBox);
    loadButton_ = button("&Load", "Command6", symbolsBox);
    auto* y = new QGridLayout(symbolsBox);
    y->addWidget(addButton_, 0, 0);
    y->addWidget(deleteButton_, 0, 1);
    y->addWidget(editButton_, 1, 0);
    y->addWidget(loadButton_, 1, 1);

    auto* options = new QGroupBox(QStringLiteral("Metastock export options"), this);
    auto* folderCaption = new QLabel(QStringLiteral("Folder:"), options);
    folderCaption->setObjectName(QStringLiteral("Label1"));
    folderLabel_ = new QLabel(options);
    folderLabel_->setObjectName(QStringLiteral("Label5"));
    folderLabel_->setFrameShape(QFrame::StyledPanel);
    folderLabel_->setMinimumWidth(shell::twipsToPixels(3000, dpi));
    changeButton_ = button("C&hange", "Command2", options);
    auto* priceCaption = new QLabel(QStringLiteral("Calculate trade price as:"), options);
    priceCaption->setObjectName(QStringLiteral("Label2"));
    // Two option groups in one frame: each keeps its own selection.
    auto* priceGroup = new QWidget(options);
    auto* p = new QVBoxLayout(priceGroup);
    p->setContentsMargins(0, 0, 0, 0);
    const std::array<const char*, 3> priceCaptions = {"Bid", "Ask", "(Bid + Ask) /2"};
    for (size_t i = 0; i < priceCaptions.size(); ++i) {
        priceOptions_[i] = new QRadioButton(QString::fromLatin1(priceCaptions[i]), priceGroup);
        // Yields the names Option1(0), Option1(1) and Option1(2), in caption order.
        priceOptions_[i]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        p->addWidget(priceOptions_[i]);
    }
    auto* modeGroup = new QWidget(options);
    auto* m = new QVBoxLayout(modeGroup);
    m->setContentsMargins(0, 0, 0, 0);
    onConnectOption_ = new QRadioButton(QStringLiteral("Start exporting on connect"), modeGroup);
    onConnectOption_->setObjectName(QStringLiteral("Option2(0)"));
    manualOption_ = new QRadioButton(QStringLiteral("Start exporting manual"), modeGroup);
    manualOption_->setObjectName(QStringLiteral("Option2(1)"));
    m->addWidget(onConnectOption_);
    m->addWidget(manualOption_);
    startButton_ = button("&Start", "Command4", options);
    stopButton_ = button("S&top", "Command9", options);
    auto* o = new QGridLayout(options);
    o->addWidget(folderCaption, 0, 0);
    o->addWidget(folderLabel_, 0, 1, 1, 2);
    o->addWidget(changeButton_, 0, 3);
    o->addWidget(priceCaption, 1, 0, 1, 2);
    o->addWidget(priceGroup, 2, 0, 1, 2);
    o->addWidget(modeGroup, 2, 2, 1, 2);
    auto* startStop = new QHBoxLayout;
    startStop->addStretch();
    startStop->addWidget(startButton_);
    startStop->addWidget(stopButton_);
    o->addLayout(startStop, 3, 0, 1, 4);
    o->setColumnStretch(1, 1);

    closeButton_ = button("&Close", "Command3", this);
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    statusPanel_ = new QLabel(statusBar_);
    statusPanel_->setFrameShape(QFrame::Panel);
    statusPanel_->setFrameShadow(QFrame::Sunken);
    statusBar_->addWidget(statusPanel_, 1);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(server);
    left->addWidget(symbolsBox);
    middle->addLayout(left);
    middle->addWidget(options, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(middle);
    layout->addLayout(bottom);
    layout->addWidget(statusBar_);
    // The layout is never squeezed below its hint. For example, with a hint 540 wide and a twips
    // width that converts to 562 pixels, the window is fixed at 562 wide.
    setFixedSize(std::max(sizeHint().width(), shell::twipsToPixels(kWidthTwips, dpi)),
                 std::max(sizeHint().height(), shell::twipsToPixels(kHeightTwips, dpi)));

    connect(connectButton_, &QPushButton::clicked, this, &frmForex::connectFeed);
    connect(disconnectButton_, &QPushButton::clicked, this, &frmForex::disconnectFeed);
    connect(addButton_, &QPushButton::clicked, this, &frmForex::addSymbol);
    connect(deleteButton_, &QPushButton::clicked, this, &frmForex::deleteSymbol);
    connect(editButton_, &QPushButton::clicked, this, &frmForex::editSymbol);
    connect(loadButton_, &QPushButton::clicked, this, &frmForex::loadSet);
    connect(changeButton_, &QPushButton::clicked, this, &frmForex::changeFolder);
    connect(startButton_, &QPushButton::clicked, this, &frmForex::startClicked);
    connect(stopButton_, &QPushButton::clicked, this, &frmForex::stopExport);
    connect(closeButton_, &QPushButton::clicked, this, &frmForex::closeWindow);
    // Both mode options lead to exportModeClicked, so while connected a click on either one starts
    // the export.
    connect(onConnectOption_, &QRadioButton::clicked, this, &frmForex::exportModeClicked);
    connect(manualOption_, &QRadioButton::clicked, this, &frmForex::exportModeClicked);
}

void frmForex::loadWindow() {
    // The data object must exist before refreshList, which reads the symbols through it.
    objData_ = std::make_unique<data::clsData>();
    refreshList(0);
    const ForexSettings s = ForexSettings::load();
    folderLabel_->setText(s.folder);
    priceOption(s.price)->setChecked(true);
    (s.exportOnConnect ? onConnectOption_ : manualOption_)->setChecked(true);
    // Default pairs are added only when the table gave no symbols.
    if (list_->topLevelItemCount() == 0) addDefaultPairs();
    // The window starts disconnected and not exporting; exporting() reads the Stop button's
    // enabled state as the export flag.
    disconnectButton_->setEnabled(false);
    stopButton_->setEnabled(false);
}

// ---- the list and its table ----------------------------------------------------------------

void frmForex::refreshList(int /*key*/) {
    // clear deletes the old items, including their colours and tick texts.
    list_->clear();
    fillListview();
    // Sorted by the symbol, as the list view sorts: letter case aside, stable.
    QList<QTreeWidgetItem*> rows = list_->invisibleRootItem()->takeChildren();
    // A stable sort keeps the table's order for symbols that differ only in case, such as "eurusd"
    // and "EURUSD".
    std::stable_sort(rows.begin(), rows.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return a->text(kSymbolColumn).compare(b->text(kSymbolColumn), Qt::CaseInsensitive) < 0;
    });
    list_->addTopLevelItems(rows);
    // boxes_ is rebuilt from the sorted list, so box row i matches list row i; tick,
    // copyBoxesToList and exportBar index both by the same row.
    boxes_.rebuild(symbols());
}

void frmForex::fillListview() {
    std::vector<data::clsData::ForexSymbol> rows;
    // The rows returned are added even when the status reports a failure; the error message comes
    // after them.
    const Status st = objData_->readForexSymbols(&rows);
    for (const auto& r : rows) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(kSymbolColumn, r.ticker);
        item->setText(kFactorColumn, r.factor);
        item->setText(kFactorTypeColumn, r.factortype);
        // Columns 1 to 4, Bid to Low, are right-aligned; the Time column keeps the default
        // alignment.
        for (int c = 1; c <= 4; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (!st.ok())
        platform::msgBox(QStringLiteral("Error %1 (%2) in procedure fillListview ")
                             .arg(st.number())
                             .arg(st.description()),
                         platform::Buttons::Ok, platform::Icon::None, applicationTitle());
}

void frmForex::addDefaultPairs() {
    // Each default pair gets the factor "1", as a symbol added by hand does.
    for (const QString& pair : defaultPairs()) objData_->addsymbol(pair, QStringLiteral("1"));
    refreshList(0);
}

// Symbols in list order, which after refreshList is the sorted order.
QStringList frmForex::symbols() const {
    QStringList out;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        out << list_->topLevelItem(i)->text(kSymbolColumn);
    return out;
}

// Writes every topic's box text into columns 1 to 5, including boxes no tick has written, such as
// those whose link was refused.
void frmForex::copyBoxesToList() {
    for (int i = 0; i < boxes_.size(); ++i)
        for (int t = 0; t < kTopicCount; ++t)
            list_->topLevelItem(i)->setText(t + 1, boxes_.text(i, static_cast<Topic>(t)));
}

// Updates only the list, covering every row with that symbol; the caller has already written the
// table.
void frmForex::setFactor(const QString& symbol, const QString& factor, const QString& factortype) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->text(kSymbolColumn) != symbol) continue;
        item->setText(kFactorColumn, factor);
        item->setText(kFactorTypeColumn, factortype);
    }
}

// ---- the symbol commands ---------------------------------------------------------------------

void frmForex::addSymbol() {
    // When symbolToAdd yields no symbol, for example after the prompt is cancelled, nothing is
    // added.
    const std::optional<QString> symbol = symbolToAdd(platform::dialogs().prompt(
        QStringLiteral("Enter symbol"), QStringLiteral("Add new symbol"), QString()));
    if (!symbol) return;
    objData_->addsymbol(*symbol, QStringLiteral("1"));
    refreshList(0);
}

void frmForex::deleteSymbol() {
    QTreeWidgetItem* row = list_->currentItem();
    // A current row is required, since the delete takes the symbol from it.
    if (list_->topLevelItemCount() == 0 || row == nullptr) return;
    if (platform::msgBox(QStringLiteral("Are you sure you want to delete this symbol\r\n"),
                         platform::Buttons::YesNo, platform::Icon::Critical,
                         data::g().appTitle) != platform::Answer::Yes)
        return;
    // deleteSymbol takes the symbol from symbolID, so it must be set first.
    objData_->symbolID = row->text(kSymbolColumn);
    objData_->deleteSymbol();
    refreshList(0);
}

void frmForex::editSymbol() {
    QTreeWidgetItem* row = list_->currentItem();
    if (list_->topLevelItemCount() == 0 || row == nullptr) return;
    // At most one factor dialog exists; it deletes itself when closed.
    if (ticker_ == nullptr) {
        ticker_ = new frmTicker(this, row->text(kSymbolColumn), row->text(kFactorColumn),
                                row->text(kFactorTypeColumn));
        ticker_->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        // The one dialog shows the symbol asked for now.
        ticker_->ticker = row->text(kSymbolColumn);
        ticker_->factor = row->text(kFactorColumn);
        ticker_->factortype = row->text(kFactorTypeColumn);
        ticker_->loadDialog();
    }
    ticker_->show();
    ticker_->raise();
}

void frmForex::loadSet() {
    const QString file = platform::dialogs().openFile(QStringLiteral("Open"),
                                                      QStringLiteral("Symbol Set Files (*.set)"));
    if (file.isEmpty()) return;
    {
        // The busy cursor lasts only for this block.
        platform::BusyCursor hourglass;
        // The list is cleared first. If the import fails, refreshList below rebuilds it from the
        // table.
        list_->clear();
        QString text;
        std::optional<QStringList> set;
        // An unreadable file and a set that setFileSymbols rejects both end in the same message.
        if (platform::readTextFile(file, &text).ok()) set = setFileSymbols(text);
        if (set) {
            for (const QString& s : *set) objData_->addsymbol(s, QStringLiteral("1"));
        } else {
            platform::msgBox(QStringLiteral("Unable to import the set"), platform::Buttons::Ok,
                             platform::Icon::Critical, data::g().appTitle);
        }
    }
    refreshList(0);
}

void frmForex::changeFolder() {
    const QString path =
        data::browseFolder(this, QStringLiteral("Choose folder"), folderLabel_->text());
    // A blank or whitespace-only choice keeps the old folder.
    if (path.trimmed().isEmpty()) return;
    // The label is the only store of the export folder; folder() reads it and saveSettings saves
    // it.
    folderLabel_->setText(path);
    (void)checkMetastockFolder(path);  // it tells its own failures
}

// ---- the connection --------------------------------------------------------------------------

QString frmForex::folder() const { return folderLabel_->text(); }

void frmForex::setStatus(const QString& text) { statusPanel_->setText(text); }
QString frmForex::statusText() const { return statusPanel_->text(); }

void frmForex::setConnected(bool connected) {
    connectButton_->setEnabled(!connected);
    disconnectButton_->setEnabled(connected);
    // While connected, the symbol and folder commands are disabled, so the rows and boxes_ stay as
    // they were linked.
    for (QPushButton* b : {deleteButton_, editButton_, loadButton_, addButton_, changeButton_})
        b->setEnabled(!connected);
}

void frmForex::connectFeed() {
    setStatus(QStringLiteral("Connecting DDE"));
    // Connecting is refused when the label is empty or data::folderState gives 2 for it.
    if (folder().isEmpty() || data::folderState(folder()) == 2) {
        platform::msgBox(QStringLiteral("Please choose a Metastock export folder"),
                         platform::Buttons::Ok, platform::Icon::None, applicationTitle());
        return;
    }
    // On any failure the status is cleared and the message shown; the buttons keep the
    // disconnected state.
    const auto fail = [this](const Status& st) {
        setStatus(QString());
        tellFailure(st);
    };
    Status st = feed_->connectTo(kApplication);
    if (!st.ok()) return fail(st);
    // export_ is told of the new connection before any box is linked.
    export_.newConnection();
    // Row by row, each row's boxes in the order bid, ask, high, low, time: a row's price that
    // arrives before its time writes nothing. A box linked by an earlier Connect that failed
    // halfway keeps its link: linking it again would deliver every tick twice.
    for (int row = 0; row < boxes_.size(); ++row) {
        for (int t = 0; t < kTopicCount; ++t) {
            const auto topic = static_cast<Topic>(t);
            if (row >= boxes_.size() || boxes_.linked(row, topic)) continue;
            std::optional<QString> current;
            st = feed_->link(topicName(topic), boxes_.symbol(row), &current);
            // A refused link empties its box and ticks it so the list shows it blank. The box is
            // not marked linked, so a later Connect tries it again.
            if (st.number() == platform::kLinkRefused) {
                boxes_.setText(row, topic, QString());
                tick(row, topic);
                continue;
            }
            // Any other failure stops here; the boxes linked so far keep their links.
            if (!st.ok()) return fail(st);
            boxes_.setLinked(row, topic, true);
            // When the feed supplies a current value with the link, it is shown at once, without
            // waiting for the next change.
            if (current) {
                boxes_.setValue(row, topic, *current);
                tick(row, topic);
            }
        }
    }
    copyBoxesToList();
    // The folder is opened only after every box is linked.
    st = export_.writer().openFolder(folder());
    if (!st.ok()) return fail(st);
    setStatus(QString());
    if (onConnectOption_->isChecked()) {
        st = startExport();
        if (!st.ok()) return fail(st);
    }
    // Only a full success reaches this, so any failure above leaves Connect enabled.
    setConnected(true);
}

void frmForex::disconnectFeed() {
    // All links end and every box is marked unlinked, so the next Connect links everything again;
    // the export is stopped too.
    feed_->endAll();
    boxes_.unlinkAll();
    setConnected(false);
    stopExport();
}

void frmForex::valueArrived(const QString& topicText, const QString& item, const QString& value) {
    // Topic names that map to no topic are ignored.
    const std::optional<Topic> topic = topicOfName(topicText);
    if (!topic) return;
    // Each row with this symbol gets the value. Only linked boxes take it, so values arriving
    // after a disconnect are dropped.
    for (int row : boxes_.rowsOf(item)) {
        if (row >= boxes_.size() || !boxes_.linked(row, *topic)) continue;
        boxes_.setValue(row, *topic, value);
        tick(row, *topic);
    }
}

// ---- ticks -----------------------------------------------------------------------------------

void frmForex::tick(int row, Topic topic) {
    // Rows beyond the list are ignored.
    if (row >= list_->topLevelItemCount()) return;
    if (topic == Topic::Time)
        timeTick(row);
    else
        priceTick(row, topic);
}

void frmForex::priceTick(int row, Topic topic) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    // The ticking row becomes the current row, so a quote arrival also moves the selection.
    list_->setCurrentItem(item);
    const int column = columnOf(topic);
    const QString text = boxes_.text(row, topic);
    // The old cell text is compared with the new value before it is overwritten: a higher value
    // counts as rising and picks the colours.
    const bool rising = readNumber(item->text(column)) < readNumber(text);
    const TickColours colours = priceTickColours(topic, rising);
    item->setForeground(column, colours.cell);
    if (colours.symbol) item->setForeground(kSymbolColumn, *colours.symbol);
    item->setText(column, text);
    const TradePrice price = tradePrice();
    // A bid tick exports unless the trade price is Ask, and an ask tick unless it is Bid; with
    // Mean both export. High and low ticks never export. For example, with Mean selected a Bid
    // tick calls exportBar.
    if ((topic == Topic::Bid && price != TradePrice::Ask) ||
        (topic == Topic::Ask && price != TradePrice::Bid))
        exportBar(row);
}

void frmForex::timeTick(int row) {
    const QString text = boxes_.text(row, Topic::Time);
    // Text that is not a time is ignored.
    if (!isTimeText(text)) return;
    // A valid time switches the buttons to connected, even while connectFeed is still linking.
    connectButton_->setEnabled(false);
    disconnectButton_->setEnabled(true);
    list_->topLevelItem(row)->setText(kTimeColumn, text);
}

TradePrice frmForex::tradePrice() const {
    // The first checked option wins; with none checked the trade price is Mean.
    for (TradePrice p : {TradePrice::Bid, TradePrice::Ask, TradePrice::Mean})
        if (priceOption(p)->isChecked()) return p;
    return TradePrice::Mean;
}

void frmForex::exportBar(int row) {
    const QString symbol = boxes_.symbol(row);
    (void)export_.writer().openFolder(folder());  // a failure shows in the selection below
    const Status selected = export_.writer().selectSecurity(symbol);
    // Nothing is written unless export-on-connect is checked or the Stop button is enabled.
    if (!onConnectOption_->isChecked() && !stopButton_->isEnabled()) return;
    const QTreeWidgetItem* item = list_->topLevelItem(row);
    RowTexts texts;
    // A price box the feed has not filled yet counts as empty.
    texts.bid = boxes_.value(row, Topic::Bid);
    texts.ask = boxes_.value(row, Topic::Ask);
    texts.high = boxes_.value(row, Topic::High);
    texts.low = boxes_.value(row, Topic::Low);
    texts.time = boxes_.text(row, Topic::Time);
    texts.factor = item->text(kFactorColumn);
    texts.factortype = item->text(kFactorTypeColumn);
    const Bar bar = makeBar(texts, tradePrice());
    // A time that is no date and time is refused with an error through export_.
    if (bar.none == NoBar::NotADateAndTime) {
        export_.refuse(
            symbol,
            Status::error(kNotADateAndTime,
                          QStringLiteral("the time \"%1\" is no date and time").arg(texts.time)));
        return;
    }
    // A bar lacking a high or low is reported as waiting, not as an error.
    if (bar.none == NoBar::NoHighLow) {
        export_.waitsForHighLow(symbol);
        return;
    }
    // Any other reason for no bar writes nothing and reports nothing.
    if (bar.none) return;
    (void)export_.writeBar(symbol, selected, bar.record);  // a refusal is logged and shown
}

// ---- the export ------------------------------------------------------------------------------

bool frmForex::exporting() const { return stopButton_->isEnabled(); }

// Checks the folder against the symbols currently in the list.
FolderCheck frmForex::checkMetastockFolder(const QString& path) {
    return export_.checkMetastockFolder(path, symbols());
}

// With no folder chosen, the user is told and an ok status is returned, so callers show no second
// message. Otherwise the folder is closed and reopened, and the buttons switch only when both
// steps succeed.
Status frmForex::startExport() {
    if (folder().isEmpty()) {
        platform::msgBox(QStringLiteral("Choose first the folder"), platform::Buttons::Ok,
                         platform::Icon::None, data::g().appTitle);
        return {};
    }
    // A check that ended early has told why; the export starts all the same.
    (void)checkMetastockFolder(folder());
    Status st = export_.writer().closeFolder();
    if (st.ok()) st = export_.writer().openFolder(folder());
    if (!st.ok()) return st;
    startButton_->setEnabled(false);
    stopButton_->setEnabled(true);
    return {};
}

void frmForex::startClicked() {
    // The warning does not stop the export: startExport runs either way.
    if (connectButton_->isEnabled())
        platform::msgBox(QStringLiteral("First start the DDE connection"), platform::Buttons::Ok,
                         platform::Icon::None, data::g().appTitle);
    const Status st = startExport();
    if (!st.ok()) {
        setStatus(QString());
        tellFailure(st);
    }
}

// Only the buttons and the status change; the writer's folder stays open.
void frmForex::stopExport() {
    startButton_->setEnabled(true);
    stopButton_->setEnabled(false);
    setStatus(QString());
}

void frmForex::exportModeClicked() {
    // While disconnected, Connect is enabled and a mode click only changes the option.
    if (connectButton_->isEnabled()) return;
    const Status st = startExport();
    if (!st.ok()) {
        setStatus(QString());
        tellFailure(st);
    }
}

// ---- closing ---------------------------------------------------------------------------------

void frmForex::saveSettings() {
    // The stored settings are taken straight from the controls' current state.
    ForexSettings s;
    s.folder = folder();
    s.price = tradePrice();
    s.exportOnConnect = onConnectOption_->isChecked();
    s.save();
}

std::optional<qint32> frmForex::helpTopic() const { return kHelpTopic; }

void frmForex::windowClosing() {
    // closed_ makes the steps run once and tells the destructor that settings are already saved.
    if (closed_) return;
    closed_ = true;
    // The feed ends first so no tick arrives during teardown. The dialog is closed before the data
    // object is dropped, because its Ok writes through owner_->objData().
    feed_->endAll();
    if (ticker_ != nullptr) ticker_->close();
    objData_.reset();
    saveSettings();
}

// ---- the price-factor dialog -----------------------------------------------------------------

frmTicker::frmTicker(frmForex* owner, QString symbol, QString f, QString type)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      ticker(std::move(symbol)),
      factor(std::move(f)),
      factortype(std::move(type)),
      owner_(owner) {
    // The dialog is modeless, so quotes keep ticking while a factor is edited.
    setModal(false);
    shell::setEditionWindowIcon(*this);
    auto* caption = new QLabel(QStringLiteral("Ticker:"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    symbolLabel_ = new QLabel(this);
    symbolLabel_->setObjectName(QStringLiteral("Label2"));
    multiplyBox_ = new QCheckBox(QStringLiteral("Multiply price by"), this);
    multiplyBox_->setObjectName(QStringLiteral("Check1"));
    divideBox_ = new QCheckBox(QStringLiteral("Devide price by"), this);
    divideBox_->setObjectName(QStringLiteral("Check2"));
    multiplyList_ = new QComboBox(this);
    multiplyList_->setObjectName(QStringLiteral("Combo1"));
    divideList_ = new QComboBox(this);
    divideList_->setObjectName(QStringLiteral("Combo2"));
    for (QComboBox* c : {multiplyList_, divideList_}) {
        c->setEditable(true);
        // A typed factor becomes the current text without being added to the list.
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    okButton_ = new QPushButton(QStringLiteral("&Ok"), this);
    okButton_->setObjectName(QStringLiteral("Command1"));
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("Command3"));
    auto* g = new QGridLayout(this);
    g->addWidget(caption, 0, 0);
    g->addWidget(symbolLabel_, 0, 1);
    g->addWidget(multiplyBox_, 1, 0);
    g->addWidget(multiplyList_, 1, 1);
    g->addWidget(divideBox_, 2, 0);
    g->addWidget(divideList_, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    g->addLayout(buttons, 3, 0, 1, 2);
    const int dpi = logicalDpiY();
    setFixedSize(std::max(sizeHint().width(), shell::twipsToPixels(3660, dpi)),
                 std::max(sizeHint().height(), shell::twipsToPixels(1845, dpi)));

    // Ticking one box clears the other; clearing changes nothing else.
    connect(multiplyBox_, &QCheckBox::clicked, this, [this](bool on) {
        if (on) divideBox_->setChecked(false);
    });
    connect(divideBox_, &QCheckBox::clicked, this, [this](bool on) {
        if (on) multiplyBox_->setChecked(false);
    });
    connect(okButton_, &QPushButton::clicked, this, &frmTicker::okClicked);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::close);
    loadDialog();
    // The dialog is centred over the owner window.
    if (owner != nullptr) move(owner->mapToGlobal(owner->rect().center()) - rect().center());
}

// Resets both boxes and lists to "1", then ticks Multiply for factortype "1" or Divide for "2".
// Any other type leaves both unticked. The constructor calls it, and editSymbol calls it again to
// reuse the dialog.
void frmTicker::loadDialog() {
    setWindowTitle(ticker);
    symbolLabel_->setText(ticker);
    multiplyBox_->setChecked(false);
    divideBox_->setChecked(false);
    for (QComboBox* c : {multiplyList_, divideList_}) {
        c->clear();
        c->addItems({"1", "10", "100", "1000", "10000"});
        c->setEditText(QStringLiteral("1"));
    }
    if (factortype == QLatin1String("1")) {
        multiplyBox_->setChecked(true);
        multiplyList_->setEditText(factor);
    } else if (factortype == QLatin1String("2")) {
        divideBox_->setChecked(true);
        divideList_->setEditText(factor);
    }
}

void frmTicker::okClicked() {
    // With neither box ticked, the factor and type are both stored as "0".
    QString newFactor = QStringLiteral("0");
    QString newType = QStringLiteral("0");
    if (multiplyBox_->isChecked()) {
        newType = QStringLiteral("1");
        newFactor = multiplyList_->currentText();
    } else if (divideBox_->isChecked()) {
        newType = QStringLiteral("2");
        newFactor = divideList_->currentText();
    }
    // The table holds whole numbers: anything else is refused here, not lost there.
    bool whole = false;
    // The check trims the text, but the factor is stored as typed; "0" and "10" pass, while "1.5"
    // and "" are refused.
    newFactor.trimmed().toLongLong(&whole);
    if (!whole) {
        platform::msgBox(QStringLiteral("The factor must be a whole number"), platform::Buttons::Ok,
                         platform::Icon::Exclamation, data::g().appTitle);
        return;
    }
    factor = newFactor;
    factortype = newType;
    // The table is written first, then every list row with this symbol.
    owner_->objData().editsymbol(ticker, factor, factortype);
    owner_->setFactor(ticker, factor, factortype);
    close();
}

// ---- the main window's command --------------------------------------------------------------

frmForex* showForex(shell::Hoofdform& hoofdform) {
    QMdiArea* area = hoofdform.mdiArea();
    // When a Forex window is already open, the first one is activated and returned, and no new
    // window is created.
    for (QMdiSubWindow* open : hoofdform.childWindows(shell::Window::Forex)) {
        area->setActiveSubWindow(open);
        return qobject_cast<frmForex*>(open->widget());
    }
    // The feed reads ticks from a file. The path comes from the ForexTickFile setting, defaulting
    // to forexticks.txt in the program folder, and is read each time the feed calls the lambda.
    auto feed = std::make_unique<platform::TickFileFeed>([] {
        return data::getSetting(QStringLiteral("ForexTickFile"),
                                platform::Folders::programFile(QStringLiteral("forexticks.txt")));
    });
    auto* window = new frmForex(std::move(feed));
    QMdiSubWindow* sub = hoofdform.addChildWindow(window, shell::Window::Forex);
    sub->setWindowFlags(frmForex::subWindowFlags());
    // At the area's top left corner and no larger than the area: a window reaching past its
    // edge, even by a pixel, gives the area a scroll bar.
    sub->move(0, 0);
    // The sub window is shown before measuring so that its frame has a size.
    sub->show();
    const QSize frame = sub->size() - window->size();
    const QSize room = area->viewport()->size() - frame;
    const QSize least = window->minimumSizeHint();
    // Each side keeps its size but shrinks to the room left in the viewport, never below the
    // minimum hint. For example, a window 562 wide with a 10-pixel frame in a 500-pixel viewport
    // gets 490 pixels of room and becomes 490 wide if its least width is 400.
    window->setFixedSize(std::max(least.width(), std::min(window->width(), room.width())),
                         std::max(least.height(), std::min(window->height(), room.height())));
    sub->resize(window->size() + frame);
    area->setActiveSubWindow(sub);
    return window;
}

}  // namespace forex
