#include "history/historyreportform.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "data/shellroutines.h"
#include "platform/database.h"
#include "platform/helpkey.h"
#include "platform/screen.h"
#include "shell/cmdnews.h"
#include "shell/images.h"
#include "shell/shelllogic.h"

namespace history {

namespace {

constexpr int kHelpTopic = 180;
constexpr int kListWidthTwips = 3600;
constexpr int kListHeightTwips = 5000;

// A stored day as the system writes a short date; a value that is no day shows as it is.
QString dayText(const platform::DbRow& row, int column) {
    const QString stored = row.text(column);
    const QDate day = QDate::fromString(stored.left(10), Qt::ISODate);
    return day.isValid() ? QLocale().toString(day, QLocale::ShortFormat) : stored;
}

[[nodiscard]] bool readList(platform::Database& db, const char* flag,
                            std::vector<HistoryReportRow>* rows) {
    // The flag names come from this file only; rows in the order the table holds them.
    const QString sql = QStringLiteral(
                            "SELECT ticker, naam, startdatum, einddatum FROM history "
                            "WHERE %1 <> 0 ORDER BY rowid")
                            .arg(QLatin1String(flag));
    return data::runStep([&] {
        platform::Status st;
        const std::vector<platform::DbRow> found = db.query(sql, {}, &st);
        rows->clear();
        if (st.ok())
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
    list->setMinimumSize(shell::twipsToPixels(kListWidthTwips, dpi),
                         shell::twipsToPixels(kListHeightTwips, dpi));
    return list;
}

void fill(QTreeWidget* list, const std::vector<HistoryReportRow>& rows) {
    for (const HistoryReportRow& row : rows)
        new QTreeWidgetItem(list, QStringList{row.symbol, row.start, row.end});
}

}  // namespace

bool readHistoryReport(platform::Database& db, HistoryReport* report) {
    return readList(db, "gelukt", &report->downloaded) &&
           readList(db, "nietgelukt", &report->notDownloaded) &&
           readList(db, "timeout", &report->timedOut);
}

historyreportform::historyreportform(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Historical Download Report"));
    setWindowIcon(shell::imlNormal(6));
    setModal(true);
    buildControls();
    loadReport();
    // F1 wherever the focus is: the window sees the keys before its controls.
    qApp->installEventFilter(this);
}

void historyreportform::buildControls() {
    const int dpi = logicalDpiY();
    command1_ = new QPushButton(QStringLiteral("Click to download the missing quotes"), this);
    command1_->setAutoDefault(false);
    cmdhelp_ = new shell::cmdNews(this);
    cmdhelp_->button()->setAutoDefault(false);

    const auto heading = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return label;
    };
    label2_ = heading(QStringLiteral("Quotes downloaded: "));
    label3_ =
        heading(QStringLiteral("Quotes not downloaded: \nThe server misses the data or\n"
                               "There were no trades these dates.\n"));
    label4_ =
        heading(QStringLiteral("These quotes were not found:\nA timeout occured on the "
                               "server.\nTry again later.\n"));
    listView1_ = makeList(this, dpi);
    listView2_ = makeList(this, dpi);
    listView3_ = makeList(this, dpi);

    auto* grid = new QGridLayout(this);
    grid->addWidget(command1_, 0, 1, Qt::AlignHCenter);
    grid->addWidget(cmdhelp_, 0, 2, Qt::AlignRight | Qt::AlignTop);
    int column = 0;
    for (auto [label, list] : {std::pair{label2_, listView1_}, std::pair{label3_, listView2_},
                               std::pair{label4_, listView3_}}) {
        auto* frame = new QFrame(this);
        frame->setFrameShape(QFrame::StyledPanel);
        auto* inner = new QVBoxLayout(frame);
        label->setParent(frame);
        inner->addWidget(label);
        list->setParent(frame);
        inner->addWidget(list, 1);
        grid->addWidget(frame, 1, column++);
    }
    // The headings share one height, so the lists start level.
    const int headingHeight = std::max(
        {label2_->sizeHint().height(), label3_->sizeHint().height(), label4_->sizeHint().height()});
    for (QLabel* label : {label2_, label3_, label4_}) label->setFixedHeight(headingHeight);
    setFixedSize(sizeHint());
    platform::centreOnScreen(this);

    connect(command1_, &QPushButton::clicked, this, &historyreportform::requestMissingQuotes);
    connect(cmdhelp_, &shell::cmdNews::Click, this, &historyreportform::showHelp);
}

void historyreportform::loadReport() {
    HistoryReport report;
    platform::Database db;
    if (data::runStep([&] { return data::openProgramDatabase(db); }) && db.isOpen()) {
        // An abort keeps the lists read so far: the window shows what it has.
        (void)readHistoryReport(db, &report);
    }
    fill(listView1_, report.downloaded);
    fill(listView2_, report.notDownloaded);
    fill(listView3_, report.timedOut);
    command1_->setVisible(report.missingRanges());
}

void historyreportform::requestMissingQuotes() {
    requested_ = true;
    accept();
}

void historyreportform::showHelp() { data::Showhelp(QString(), this, kHelpTopic); }

bool historyreportform::eventFilter(QObject* watched, QEvent* event) {
    if (platform::isHelpKeyFor(this, watched, event)) {
        showHelp();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace history
