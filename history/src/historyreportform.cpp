/*
 * Shows a modal dialog with three lists read from the program database: symbols whose history
 * ranges were downloaded, those that failed and those that timed out. The constructor builds the
 * controls and loads the lists at once. A caller then only adds reasons with showReasons, runs
 * exec and asks missingQuotesRequested afterwards, as the History window does. The request button
 * shows only when the report has missing ranges; clicking it records the request and accepts the
 * dialog.
 */
#include "history/historyreportform.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "data/shellroutines.h"
#include "platform/database.h"
#include "platform/screen.h"
#include "shell/cmdnews.h"
#include "shell/images.h"
#include "shell/shelllogic.h"
#include "shell/toolwindow.h"

namespace history {

namespace {

constexpr int kHelpTopic = 180;
// Minimum list size in twips, turned into pixels at the dialog's vertical DPI.
constexpr int kListWidthTwips = 3600;
constexpr int kListHeightTwips = 5000;

// A stored day as the system writes a short date; a value that is no day shows as it is.
QString dayText(const platform::DbRow& row, int column) {
    // Only the first ten characters are parsed as an ISO date, so a stored value with a time after
    // the day still shows as a date.
    const QString stored = row.text(column);
    const QDate day = QDate::fromString(stored.left(10), Qt::ISODate);
    return day.isValid() ? QLocale().toString(day, QLocale::ShortFormat) : stored;
}

// Replaces the rows for one flag with the query's result. It returns runStep's verdict, and a
// false result stops readHistoryReport before the next flag.
[[nodiscard]] bool readList(platform::Database& db, data::HistoryFlag flag,
                            std::vector<HistoryReportRow>* rows) {
    return data::runStep([&] {
        std::vector<platform::DbRow> found;
        const platform::Status st = data::clsData::historyRanges(db, flag, &found);
        rows->clear();
        for (const platform::DbRow& row : found)
            rows->push_back({row.text(0), dayText(row, 2), dayText(row, 3)});
        return st;
    });
}

QTreeWidget* makeList(QWidget* parent, int dpi) {
    auto* list = new QTreeWidget(parent);
    list->setHeaderLabels(
        {QStringLiteral("Symbol"), QStringLiteral("Start Date"), QStringLiteral("End Date")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The columns share the list's width.
    list->header()->setSectionResizeMode(QHeaderView::Stretch);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The minimum size keeps all three lists the same size, whatever their content.
    list->setMinimumSize(shell::twipsToPixels(kListWidthTwips, dpi),
                         shell::twipsToPixels(kListHeightTwips, dpi));
    return list;
}

// Each item has the list as parent, so the list owns and deletes it.
void fill(QTreeWidget* list, const std::vector<HistoryReportRow>& rows) {
    for (const HistoryReportRow& row : rows)
        new QTreeWidgetItem(list, QStringList{row.symbol, row.start, row.end});
}

}  // namespace

// Reads the three lists in order; && stops at the first that fails, leaving the later lists empty.
bool readHistoryReport(platform::Database& db, HistoryReport* report) {
    return readList(db, data::HistoryFlag::Downloaded, &report->downloaded) &&
           readList(db, data::HistoryFlag::Failed, &report->notDownloaded) &&
           readList(db, data::HistoryFlag::TimedOut, &report->timedOut);
}

// The lists load here, so showReasons, called after construction, finds rows to annotate.
historyreportform::historyreportform(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Historical Download Report"));
    setWindowIcon(shell::imlNormal(6));
    setModal(true);
    buildControls();
    loadReport();
    shell::showHelpOnF1(this, [this] { showHelp(); });
}

void historyreportform::buildControls() {
    const int dpi = logicalDpiY();
    requestButton_ = new QPushButton(QStringLiteral("Click to download the missing quotes"), this);
    requestButton_->setObjectName(QStringLiteral("Command1"));
    // Not auto-default, so pressing Enter in the dialog does not request a download.
    requestButton_->setAutoDefault(false);
    helpButton_ = new shell::cmdNews(this);
    helpButton_->setObjectName(QStringLiteral("cmdhelp"));
    helpButton_->button()->setAutoDefault(false);

    const auto heading = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return label;
    };
    downloadedLabel_ = heading(QStringLiteral("Quotes downloaded: "));
    downloadedLabel_->setObjectName(QStringLiteral("Label2"));
    notDownloadedLabel_ =
        heading(QStringLiteral("Quotes not downloaded: \nThe server misses the data or\n"
                               "There were no trades these dates.\n"));
    notDownloadedLabel_->setObjectName(QStringLiteral("Label3"));
    timedOutLabel_ =
        heading(QStringLiteral("These quotes were not found:\nA timeout occured on the "
                               "server.\nTry again later.\n"));
    timedOutLabel_->setObjectName(QStringLiteral("Label4"));
    downloadedList_ = makeList(this, dpi);
    downloadedList_->setObjectName(QStringLiteral("ListView1"));
    notDownloadedList_ = makeList(this, dpi);
    notDownloadedList_->setObjectName(QStringLiteral("ListView2"));
    timedOutList_ = makeList(this, dpi);
    timedOutList_->setObjectName(QStringLiteral("ListView3"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(requestButton_, 0, 1, Qt::AlignHCenter);
    grid->addWidget(helpButton_, 0, 2, Qt::AlignRight | Qt::AlignTop);
    int column = 0;
    for (auto [label, list] : {std::pair{downloadedLabel_, downloadedList_},
                               std::pair{notDownloadedLabel_, notDownloadedList_},
                               std::pair{timedOutLabel_, timedOutList_}}) {
        auto* frame = new QFrame(this);
        frame->setFrameShape(QFrame::StyledPanel);
        auto* inner = new QVBoxLayout(frame);
        // Reparented into the frame, so each heading sits above its own list.
        label->setParent(frame);
        inner->addWidget(label);
        list->setParent(frame);
        inner->addWidget(list, 1);
        grid->addWidget(frame, 1, column++);
    }
    // The headings share one height, so the lists start level.
    const int headingHeight =
        std::max({downloadedLabel_->sizeHint().height(), notDownloadedLabel_->sizeHint().height(),
                  timedOutLabel_->sizeHint().height()});
    for (QLabel* label : {downloadedLabel_, notDownloadedLabel_, timedOutLabel_})
        label->setFixedHeight(headingHeight);
    setFixedSize(sizeHint());
    platform::centreOnScreen(this);

    connect(requestButton_, &QPushButton::clicked, this, &historyreportform::requestMissingQuotes);
    connect(helpButton_, &shell::cmdNews::Click, this, &historyreportform::showHelp);
}

void historyreportform::loadReport() {
    HistoryReport report;
    platform::Database db;
    // When the database cannot be opened, the lists stay empty.
    if (data::runStep([&] { return data::openProgramDatabase(db); }) && db.isOpen()) {
        // An abort keeps the lists read so far: the window shows what it has.
        (void)readHistoryReport(db, &report);
    }
    fill(downloadedList_, report.downloaded);
    fill(notDownloadedList_, report.notDownloaded);
    fill(timedOutList_, report.timedOut);
    requestButton_->setVisible(report.missingRanges());
}

void historyreportform::requestMissingQuotes() {
    requested_ = true;
    accept();
}

// Adds a Reason column to the not-downloaded list only. Rows match by the symbol in column 0, and
// a symbol without a reason gets an empty cell. With no reasons, the list keeps its three
// stretched columns.
void historyreportform::showReasons(const QHash<QString, QString>& reasons) {
    if (reasons.isEmpty()) return;
    QTreeWidget* list = notDownloadedList_;
    list->setColumnCount(4);
    list->setHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Start Date"),
                           QStringLiteral("End Date"), QStringLiteral("Reason")});
    // With a fourth column the widths follow content, and a scrollbar appears when they exceed the
    // list, instead of the reasons being squeezed.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const QString reason = reasons.value(item->text(0));
        item->setText(3, reason);
        for (int column = 0; column < 4; ++column) item->setToolTip(column, reason);
    }
}

void historyreportform::showHelp() { data::Showhelp(QString(), this, kHelpTopic); }

}  // namespace history
