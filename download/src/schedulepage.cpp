/*
 * A schedule page: a row of three option boxes above a grid with one row per list, each holding a
 * tick box, the list's number and name, start, end and interval editors, and a next-download cell.
 * Every control's change is written into schedule_, which then recomputes the next downloads and
 * calls back through nextDownloadChanged to fill the Next download cells. load() fills the
 * controls from the settings with their signals blocked, then computes once; save() writes rows
 * and options back. The End and Interval columns, and their editors, show only while Use Interval
 * is ticked.
 */
#include "download/schedulepage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "data/errorlog.h"
#include "data/settings.h"
#include "platform/clock.h"
#include "shell/shelllogic.h"

namespace download {

namespace {

// The status code readOptionBox gives when a stored option is not a number.
constexpr int kTypeMismatch = 13;

enum Column {
    kTickColumn,
    kListColumn,
    kNameColumn,
    kStartColumn,
    kEndColumn,
    kIntervalColumn,
    kNextColumn,
    kColumnCount
};

// Column widths in twips, as the grid was designed.
constexpr std::array<int, kColumnCount> kColumnTwips{500, 500, 3000, 1000, 1000, 1000, 1500};
constexpr int kPageWidthTwips = 8745;
constexpr int kPageHeightTwips = 6345;
constexpr int kRowExtraTwips = 25;

// The three option boxes' places from the page's left edge, in twips.
constexpr int kDisconnectLeftTwips = 2790;
constexpr int kIntervalLeftTwips = 5610;

// Hours and minutes only, as Schedule drops the seconds of every time it uses.
const QString kTimeFormat = QStringLiteral("HH:mm");

// A cell widget that lets its control be hidden: the grid shows the widgets it holds again
// whenever it lays them out, but not their children.
QWidget* cellHolder(QWidget* control, bool buttonFace) {
    // The holder owns the control through its layout; with buttonFace it paints the button colour
    // and centres the control, as for the tick boxes.
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control);
    if (buttonFace) {
        holder->setAutoFillBackground(true);
        holder->setBackgroundRole(QPalette::Button);
        layout->setAlignment(control, Qt::AlignCenter);
    }
    return holder;
}

QTableWidgetItem* textCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // Enabled only: the cell can be neither selected nor edited, so the text is for display.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

}  // namespace

// The box starts unticked, so a failure leaves it unticked; a missing key reads as "0", and only
// the value 1 ticks it, so "2" gives an unticked box and no error.
platform::Status readOptionBox(const QString& key, bool* ticked) {
    *ticked = false;
    const std::optional<int> value = data::settingInt(data::getSetting(key, QStringLiteral("0")));
    if (!value) return platform::Status::error(kTypeMismatch, QStringLiteral("Type mismatch"));
    *ticked = *value == 1;
    return {};
}

SchedulePage::SchedulePage(QWidget* parent) : QWidget(parent) {
    buildControls();
    // Set after the grid exists, because every callback writes into a Next download cell.
    schedule_.nextDownloadChanged = [this](int list) { showNextDownload(list); };
}

void SchedulePage::buildControls() {
    const double dpi = logicalDpiX();
    weekdaysBox_ = new QCheckBox(QStringLiteral("Download only on weekdays"), this);
    disconnectBox_ = new QCheckBox(QStringLiteral("Disconnect after each download"), this);
    intervalBox_ = new QCheckBox(QStringLiteral("Use Interval"), this);
    weekdaysBox_->setObjectName(QStringLiteral("Check5"));
    disconnectBox_->setObjectName(QStringLiteral("Check4"));
    intervalBox_->setObjectName(QStringLiteral("Check2"));
    // The boxes keep their designed places unless a larger font needs the room.
    weekdaysBox_->setMinimumWidth(shell::twipsToPixels(kDisconnectLeftTwips, dpi));
    disconnectBox_->setMinimumWidth(
        shell::twipsToPixels(kIntervalLeftTwips - kDisconnectLeftTwips, dpi));
    auto* options = new QHBoxLayout;
    options->addWidget(weekdaysBox_);
    options->addWidget(disconnectBox_);
    options->addWidget(intervalBox_);
    options->addStretch();

    buildGrid();
    auto* page = new QVBoxLayout(this);
    page->addLayout(options);
    page->addWidget(grid_);
    page->addStretch();
    // The designed size, or more where the grid needs it (a long short-date form): a minimum
    // set here stands in for the layout's, which would otherwise let a window clip the grid.
    setMinimumSize(page->totalMinimumSize().expandedTo(QSize(
        shell::twipsToPixels(kPageWidthTwips, dpi), shell::twipsToPixels(kPageHeightTwips, dpi))));

    connect(intervalBox_, &QCheckBox::toggled, this, [this](bool on) {
        schedule_.options.useInterval = on;
        showIntervalColumns();
    });
    // Weekdays only moves next downloads off a weekend, so they are computed again.
    connect(weekdaysBox_, &QCheckBox::toggled, this, [this](bool on) {
        schedule_.options.weekdaysOnly = on;
        computeNextDownloads();
    });
    connect(disconnectBox_, &QCheckBox::toggled, this,
            [this](bool on) { schedule_.options.disconnect = on; });

    // Tab order runs through the three option boxes, then each row's tick box and three editors;
    // previous starts at the interval box so the first row follows it.
    QWidget* previous = intervalBox_;
    setTabOrder(weekdaysBox_, disconnectBox_);
    setTabOrder(disconnectBox_, intervalBox_);
    for (const RowControls& r : rows_) {
        for (QWidget* w : {static_cast<QWidget*>(r.tick), static_cast<QWidget*>(r.start),
                           static_cast<QWidget*>(r.end), static_cast<QWidget*>(r.interval)}) {
            setTabOrder(previous, w);
            previous = w;
        }
    }
}

// The editor starts hidden and is shown only for a ticked row; it sits in a holder so it can stay
// hidden. Row is the 0-based grid row.
QTimeEdit* SchedulePage::makeTimeEdit(int row, int column) {
    auto* edit = new QTimeEdit;
    edit->setDisplayFormat(kTimeFormat);
    edit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    edit->hide();
    grid_->setCellWidget(row, column, cellHolder(edit, false));
    connect(edit, &QTimeEdit::timeChanged, this, [this, row] { timeEdited(row); });
    return edit;
}

void SchedulePage::buildGrid() {
    const double dpi = logicalDpiX();
    // Grid row r shows list r + 1; the Schedule counts its lists from 1.
    grid_ = new QTableWidget(data::kListCount, kColumnCount, this);
    grid_->setHorizontalHeaderLabels({QString(), QStringLiteral("List"), QStringLiteral("Name"),
                                      QStringLiteral("Start time"), QStringLiteral("End time"),
                                      QStringLiteral("Interval"), QStringLiteral("Next download")});
    for (int c = kStartColumn; c <= kIntervalColumn; ++c)
        grid_->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid_->verticalHeader()->hide();
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid takes no focus itself; focus goes to the controls in its cells.
    grid_->setFocusPolicy(Qt::NoFocus);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setHighlightSections(false);

    for (int row = 0; row < data::kListCount; ++row) {
        RowControls& r = rows_[static_cast<size_t>(row)];
        r.tick = new QCheckBox;
        grid_->setCellWidget(row, kTickColumn, cellHolder(r.tick, true));
        grid_->setItem(row, kListColumn, textCell(QLatin1Char(' ') + QString::number(row + 1)));
        grid_->setItem(row, kNameColumn, textCell(QString()));
        r.start = makeTimeEdit(row, kStartColumn);
        r.end = makeTimeEdit(row, kEndColumn);
        r.interval = makeTimeEdit(row, kIntervalColumn);
        grid_->setItem(row, kNextColumn, textCell(QString()));
        // The tick goes into the schedule before toggleScheduleRow, so the computation it may
        // start sees the new state.
        connect(r.tick, &QCheckBox::toggled, this, [this, row](bool on) {
            schedule_.row(row + 1).ticked = on;
            toggleScheduleRow(row);
        });
    }

    // Designed widths, widened where the time editors need more at this font.
    const int editWidth = rows_[0].start->sizeHint().width();
    // Room for the longest date of the short form in use.
    const int nextColumnWidth = grid_->fontMetrics().horizontalAdvance(nextDownloadText(
                                    QDateTime(QDate(2041, 12, 28), QTime(23, 59)), locale())) +
                                2 * grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    int width = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        int w = shell::twipsToPixels(kColumnTwips[static_cast<size_t>(c)], dpi);
        if (c >= kStartColumn && c <= kIntervalColumn) w = std::max(w, editWidth);
        if (c == kTickColumn) w = std::max(w, rows_[0].tick->sizeHint().width() + 4);
        if (c == kNextColumn) w = std::max(w, nextColumnWidth);
        grid_->setColumnWidth(c, w);
        width += w;
    }
    const int rowHeight =
        rows_[0].start->sizeHint().height() + shell::twipsToPixels(kRowExtraTwips, dpi);
    for (int row = 0; row < data::kListCount; ++row) grid_->setRowHeight(row, rowHeight);
    const int frame = 2 * grid_->frameWidth();
    // With both scroll bars off, the grid is sized to show every column and row at once: column
    // widths, header, rows and frame.
    grid_->setFixedSize(width + frame, grid_->horizontalHeader()->sizeHint().height() +
                                           data::kListCount * rowHeight + frame);
}

// Signals are blocked while the controls are set, so no edit handler writes back or recomputes per
// row; showRow then reads the ticks just set.
bool SchedulePage::load() {
    schedule_.loadFromSettings();
    for (int row = 0; row < data::kListCount; ++row) {
        const ScheduleRow& s = schedule_.row(row + 1);
        const RowControls& r = rows_[static_cast<size_t>(row)];
        const QSignalBlocker b1(r.tick), b2(r.start), b3(r.end), b4(r.interval);
        r.tick->setChecked(s.ticked);
        r.start->setTime(s.start);
        r.end->setTime(s.end);
        r.interval->setTime(s.interval);
        grid_->item(row, kNameColumn)->setText(data::settings().listNames[row + 1].trimmed());
        showRow(row);
    }
    const std::array<std::pair<QString, QCheckBox*>, 3> boxes{{
        {QStringLiteral("Interval"), intervalBox_},
        {QStringLiteral("disconnectschedule"), disconnectBox_},
        {QStringLiteral("weekend"), weekdaysBox_},
    }};
    // Once runStep reports false, the boxes after it are not read and are set unticked.
    bool aborted = false;
    for (const auto& [key, box] : boxes) {
        bool ticked = false;
        if (!aborted && !data::runStep([&] { return readOptionBox(key, &ticked); })) aborted = true;
        const QSignalBlocker blocker(box);
        box->setChecked(ticked);
    }
    // Taken from the boxes because their toggled signals were blocked while they were set.
    schedule_.options = {intervalBox_->isChecked(), weekdaysBox_->isChecked(),
                         disconnectBox_->isChecked()};
    computeNextDownloads();
    showIntervalColumns();
    // False when a read of the option boxes was aborted.
    return !aborted;
}

// "1" or "0", the forms readOptionBox accepts, with "1" the only ticked one.
void SchedulePage::save() {
    schedule_.saveToSettings();
    const auto number = [](const QCheckBox* box) {
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    };
    data::saveSetting(QStringLiteral("disconnectschedule"), number(disconnectBox_));
    data::saveSetting(QStringLiteral("weekend"), number(weekdaysBox_));
    data::saveSetting(QStringLiteral("Interval"), number(intervalBox_));
}

void SchedulePage::computeNextDownloads() {
    schedule_.computeNextDownloads(platform::clock().now());
}

void SchedulePage::showRow(int row) {
    const RowControls& r = rows_[static_cast<size_t>(row)];
    // Start shows for any ticked row; end and interval only when the interval option is on too.
    const bool ticked = r.tick->isChecked();
    const bool intervals = ticked && intervalBox_->isChecked();
    r.start->setVisible(ticked);
    r.end->setVisible(intervals);
    r.interval->setVisible(intervals);
}

void SchedulePage::toggleScheduleRow(int row) {
    showRow(row);
    // A ticked row needs a fresh next download; an unticked one gets an empty cell, since the
    // schedule reports only ticked rows.
    if (rows_[static_cast<size_t>(row)].tick->isChecked())
        computeNextDownloads();
    else
        grid_->item(row, kNextColumn)->setText(QString());
}

// All three editors are copied, not just the one that changed, so the row always matches what is
// shown.
void SchedulePage::timeEdited(int row) {
    ScheduleRow& s = schedule_.row(row + 1);
    const RowControls& r = rows_[static_cast<size_t>(row)];
    s.start = r.start->time();
    s.end = r.end->time();
    s.interval = r.interval->time();
    checkTimeRange(row);
}

void SchedulePage::checkTimeRange(int row) {
    const RowControls& r = rows_[static_cast<size_t>(row)];
    // An end at or before the start becomes the start: one download a day.
    if (isTimeNotBefore(r.start->time(), r.end->time()) && r.end->time() != r.start->time()) {
        r.end->setTime(r.start->time());  // its own change comes back here
        return;
    }
    computeNextDownloads();
}

void SchedulePage::showIntervalColumns() {
    const bool on = intervalBox_->isChecked();
    // Hiding the columns hides the editors in them; showRow still sets each editor's own
    // visibility for when they return.
    grid_->setColumnHidden(kEndColumn, !on);
    grid_->setColumnHidden(kIntervalColumn, !on);
    for (int row = 0; row < data::kListCount; ++row) showRow(row);
}

// The schedule's list number is 1-based; the grid row is one lower.
void SchedulePage::showNextDownload(int list) {
    grid_->item(list - 1, kNextColumn)
        ->setText(nextDownloadText(schedule_.row(list).next, locale()));
}

// The accessors take 0-based grid rows and return the row's controls.
QCheckBox* SchedulePage::rowBox(int row) const { return rows_.at(static_cast<size_t>(row)).tick; }
QTimeEdit* SchedulePage::startEdit(int row) const {
    return rows_.at(static_cast<size_t>(row)).start;
}
QTimeEdit* SchedulePage::endEdit(int row) const { return rows_.at(static_cast<size_t>(row)).end; }
QTimeEdit* SchedulePage::intervalEdit(int row) const {
    return rows_.at(static_cast<size_t>(row)).interval;
}
// The text as shown, empty for an unticked row.
QString SchedulePage::nextDownloadCell(int row) const {
    return grid_->item(row, kNextColumn)->text();
}

}  // namespace download
