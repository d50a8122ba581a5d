#include "download/reportform.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/shellroutines.h"
#include "platform/dialogs.h"
#include "platform/screen.h"
#include "shell/cmdnews.h"
#include "shell/images.h"
#include "shell/shelllogic.h"

namespace download {

namespace {

constexpr int kHelpTopic = 180;
constexpr int kWidthTwips = 10860;
constexpr int kHeightTwips = 8700;
constexpr int kListTopTwips = 1800;  // the lists start at the same height in every frame

// A list that asks for no more room than its designed width; the layout gives it the rest of
// its frame.
class ReportList : public QTreeWidget {
  public:
    using QTreeWidget::QTreeWidget;
    QSize sizeHint() const override { return minimumSize(); }
};

QTreeWidget* makeList(QWidget* parent, const QStringList& headers, int widthTwips, int dpi) {
    auto* list = new ReportList(parent);
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The columns share the list's width, which is at least what their headers need.
    list->header()->setSectionResizeMode(QHeaderView::Stretch);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int headersWidth = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    for (int i = 0; i < headers.size(); ++i) headersWidth += list->header()->sectionSizeHint(i);
    list->setMinimumWidth(std::max(shell::twipsToPixels(widthTwips, dpi), headersWidth));
    return list;
}

QLabel* makeLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

void fill(QTreeWidget* list, const QStringList& rows) {
    for (const QString& text : rows) new QTreeWidgetItem(list, QStringList{text});
}

}  // namespace

bool readReportLists(data::clsData& tables, ReportLists* lists) {
    return tables.readRenamedSymbols(&lists->changed) &&
           tables.readNotFoundSymbols(&lists->notFound) &&
           tables.readNotDownloadedSymbols(&lists->notDownloaded) &&
           tables.readNotUpdatedSymbols(&lists->notUpdated);
}

bool removeSymbolsFromDatabase(const QStringList& symbols) {
    data::clsData database;
    // Without a connection nothing can be removed, and the bookkeeping must stay as it is.
    if (!database.db.isOpen()) return false;
    for (const QString& symbol : symbols) database.removeticker(symbol);
    return database.leegvervallen(false, true);
}

reportform::reportform(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Current Download Report"));
    setWindowIcon(shell::imlNormal(5));
    setModal(true);
    buildControls();
    loadReport();
}

void reportform::buildControls() {
    const int dpi = logicalDpiY();
    notDownloadedLabel_ =
        makeLabel(this, QStringLiteral("These Symbols have not been downloaded.\n"
                                       "Probably due to a bad connection with the server.\n"
                                       "Try again later to download the quotes.\n"));
    notFoundLabel_ =
        makeLabel(this, QStringLiteral("These Symbols were not found.\n"
                                       "The Symbols probably don't exist anymore.\n"
                                       "Try again later or click on the remove Button.\n"));
    changedLabel_ = makeLabel(this, QStringLiteral("These Symbols have changed.\n"
                                                   "Changes have been made in the database.\n"));
    notUpdatedLabel_ =
        makeLabel(this, QStringLiteral("The following Quotes were not updated due to lack of "
                                       "trade or since no volume was found"));
    notDownloadedList_ = makeList(this, {QStringLiteral("Symbol")}, 1575, dpi);
    notFoundList_ = makeList(this, {QStringLiteral("Symbol")}, 1575, dpi);
    changedList_ =
        makeList(this, {QStringLiteral("Old Symbol"), QStringLiteral("New Symbol")}, 2115, dpi);
    notUpdatedList_ = makeList(this, {QStringLiteral("Symbol")}, 1575, dpi);
    removeButton_ = new QPushButton(QStringLiteral("&Remove Symbols from Database"), this);
    removeButton_->setAutoDefault(false);
    helpButton_ = new shell::cmdNews(this);
    helpButton_->button()->setAutoDefault(false);

    // Four frames side by side, each an explanation above its list; the lists begin at one
    // height, and the remove button sits between its frame's label and list.
    auto* row = new QHBoxLayout(this);
    std::vector<QWidget*> tops;
    const auto frame = [&](int widthTwips, QLabel* label, QTreeWidget* list, QWidget* extra) {
        auto* box = new QFrame(this);
        box->setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(box);
        auto* top = new QWidget(box);
        auto* topColumn = new QVBoxLayout(top);
        topColumn->setContentsMargins(0, 0, 0, 0);
        label->setParent(top);
        topColumn->addWidget(label);
        topColumn->addStretch();
        if (extra) {
            extra->setParent(top);
            topColumn->addWidget(extra);
        }
        column->addWidget(top);
        tops.push_back(top);
        list->setParent(box);
        column->addWidget(list, 1);
        // The designed width, unless the frame's contents need more.
        box->setMinimumWidth(
            std::max(shell::twipsToPixels(widthTwips, dpi), column->minimumSize().width()));
        row->addWidget(box, widthTwips);
    };
    // The designer's names, by which the lists, explanations and frames are found.
    const std::pair<QObject*, const char*> names[] = {
        {notDownloadedList_, "ListView1"}, {notFoundList_, "ListView2"},
        {changedList_, "ListView3"},       {notUpdatedList_, "ListView4"},
        {notUpdatedLabel_, "Label1"},      {changedLabel_, "Label2"},
        {notDownloadedLabel_, "Label3"},   {notFoundLabel_, "Label4"},
        {removeButton_, "Command1"},       {helpButton_, "cmdhelp"}};
    for (const auto& [control, name] : names) control->setObjectName(QLatin1String(name));
    frame(2295, notDownloadedLabel_, notDownloadedList_, nullptr);
    frame(3075, notFoundLabel_, notFoundList_, removeButton_);
    frame(2355, changedLabel_, changedList_, nullptr);
    frame(2235, notUpdatedLabel_, notUpdatedList_, nullptr);
    auto* helpColumn = new QVBoxLayout;
    helpColumn->addWidget(helpButton_);
    helpColumn->addStretch();
    row->addLayout(helpColumn);

    // The designed size, unless the fonts need more: wrapped labels ask for wide lines.
    const QSize hint = minimumSizeHint();
    setFixedSize(std::max(hint.width(), shell::twipsToPixels(kWidthTwips, dpi)),
                 std::max(hint.height(), shell::twipsToPixels(kHeightTwips, dpi)));
    // Every list starts at the height of the deepest explanation (at least the designed one).
    layout()->activate();
    int topHeight = shell::twipsToPixels(kListTopTwips - 300, dpi);
    for (const QWidget* top : tops)
        topHeight = std::max(
            {topHeight, top->heightForWidth(top->width()), top->minimumSizeHint().height()});
    for (QWidget* top : tops) top->setFixedHeight(topHeight);
    platform::centreOnScreen(this);

    connect(removeButton_, &QPushButton::clicked, this, &reportform::removeNotFoundSymbols);
    connect(helpButton_, &shell::cmdNews::Click, this, &reportform::showHelp);
}

void reportform::loadReport() {
    data::clsData tables;
    if (!tables.db.isOpen()) return;  // Ignore or Abort: the report shows empty
    ReportLists lists;
    // An abort leaves the lists read so far: the window shows what it has.
    (void)readReportLists(tables, &lists);
    fill(notDownloadedList_, lists.notDownloaded);
    fill(notFoundList_, lists.notFound);
    for (const auto& [oldSymbol, newSymbol] : lists.changed)
        new QTreeWidgetItem(changedList_, QStringList{oldSymbol, newSymbol});
    fill(notUpdatedList_, lists.notUpdated);
    notFound_ = lists.notFound;
}

void reportform::removeNotFoundSymbols() {
    if (notFound_.isEmpty() || removed_) return;
    if (platform::msgBox(QStringLiteral("Delete Symbols?"), platform::Buttons::YesNo,
                         platform::Icon::Question, data::g().appTitle) != platform::Answer::Yes)
        return;
    if (!removeSymbolsFromDatabase(notFound_)) return;
    removed_ = true;
    notFoundList_->clear();
}

void reportform::showHelp() { data::Showhelp(QString(), this, kHelpTopic); }

}  // namespace download
