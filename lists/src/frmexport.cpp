#include "lists/frmexport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/shellroutines.h"
#include "lists/importexport.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/helpkey.h"
#include "shell/cmdnews.h"
#include "shell/images.h"

namespace lists {

namespace {

constexpr int kHelpTopic = 20;
constexpr qint64 kPanelIntervalMs = 40;

int selectedRow(const QListWidget* box) {
    const auto selected = box->selectedItems();
    return selected.isEmpty() ? -1 : box->row(selected.front());
}

void showBox(QListWidget* box, const QStringList& entries, int selected) {
    box->clear();
    box->addItems(entries);
    if (selected >= 0) box->setCurrentRow(selected);
}

}  // namespace

frmExport::frmExport(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Export List"));
    setWindowIcon(shell::imlNormal(18));
    buildControls();
    showColumns(openingColumns());
}

void frmExport::buildControls() {
    combo1_ = new QComboBox(this);
    combo1_->setEditable(false);
    fillListChoice(combo1_);
    list1_ = new QListWidget(this);
    list2_ = new QListWidget(this);
    for (QListWidget* box : {list1_, list2_}) {
        box->setSelectionMode(QAbstractItemView::SingleSelection);
        box->setMinimumHeight(box->fontMetrics().height() * 6);
        // Narrower than a list view's default: the window's top row sets its width.
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("Market")) * 3);
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    }
    cmdAdd_ = new QPushButton(QStringLiteral("Add >"), this);
    cmdRemove_ = new QPushButton(QStringLiteral("< Remove"), this);
    cmdAddAll_ = new QPushButton(QStringLiteral("Add All >>"), this);
    cmdRemoveAll_ = new QPushButton(QStringLiteral("<< Remove All"), this);
    cmdExport_ = new QPushButton(QStringLiteral("&Export"), this);
    cmdCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdhelp_ = new shell::cmdNews(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Choose List to export:"), this));
    top->addWidget(combo1_, 1);
    top->addWidget(cmdhelp_);

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* b : {cmdAdd_, cmdRemove_, cmdAddAll_, cmdRemoveAll_}) moves->addWidget(b);
    moves->addStretch();
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(list1_, 1);
    boxes->addLayout(moves);
    boxes->addWidget(list2_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdExport_);
    buttons->addWidget(cmdCancel_);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    panel_ = new QLabel(QStringLiteral("Progress:"), status);
    status->addWidget(panel_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(boxes, 1);
    layout->addLayout(buttons);
    layout->addWidget(status);
    setFixedSize(sizeHint());

    connect(cmdAdd_, &QPushButton::clicked, this, [this] { moveColumns(ColumnMove::Add); });
    connect(cmdRemove_, &QPushButton::clicked, this, [this] { moveColumns(ColumnMove::Remove); });
    connect(cmdAddAll_, &QPushButton::clicked, this, [this] { moveColumns(ColumnMove::AddAll); });
    connect(cmdRemoveAll_, &QPushButton::clicked, this,
            [this] { moveColumns(ColumnMove::RemoveAll); });
    connect(list1_, &QListWidget::itemDoubleClicked, this,
            [this] { moveColumns(ColumnMove::Add); });
    connect(list2_, &QListWidget::itemDoubleClicked, this,
            [this] { moveColumns(ColumnMove::Remove); });
    connect(cmdExport_, &QPushButton::clicked, this, &frmExport::exportClicked);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmExport::cancelClicked);
    connect(cmdhelp_, &shell::cmdNews::Click, this, &frmExport::showHelp);
    qApp->installEventFilter(this);
}

ColumnBoxes frmExport::columns() const {
    ColumnBoxes boxes;
    for (int i = 0; i < list1_->count(); ++i) boxes.available << list1_->item(i)->text();
    for (int i = 0; i < list2_->count(); ++i) boxes.chosen << list2_->item(i)->text();
    boxes.availableSelected = selectedRow(list1_);
    boxes.chosenSelected = selectedRow(list2_);
    return boxes;
}

void frmExport::showColumns(const ColumnBoxes& boxes) {
    showBox(list1_, boxes.available, boxes.availableSelected);
    showBox(list2_, boxes.chosen, boxes.chosenSelected);
    cmdExport_->setEnabled(exportEnabled(boxes));
}

void frmExport::moveColumns(ColumnMove move) {
    if (busy_) return;
    showColumns(lists::moveColumns(columns(), move));
}

void frmExport::setIdle(bool idle) {
    for (QWidget* w : std::initializer_list<QWidget*>{list1_, list2_, combo1_, cmdAdd_, cmdRemove_,
                                                      cmdAddAll_, cmdRemoveAll_, cmdCancel_})
        w->setEnabled(idle);
    cmdExport_->setEnabled(idle && list2_->count() > 0);
    busy_ = !idle;
}

void frmExport::exportClicked() {
    if (busy_ || list2_->count() == 0) return;
    const QString file = platform::dialogs().saveFile(
        QStringLiteral("Save As"), QStringLiteral("Text Files (*.txt)"), QStringLiteral("txt"));
    if (file.isEmpty()) return;

    setIdle(false);
    platform::Status st;
    {
        platform::BusyCursor hourglass;
        QStringList columns;
        for (int i = 0; i < list2_->count(); ++i) {
            list2_->setCurrentRow(i);
            columns << list2_->item(i)->text();
        }
        // Thousands of progress texts a second are more than anyone reads, and painting each
        // would take longer than the export: the panel takes one every few hundredths of a
        // second, and always the closing one.
        QElapsedTimer clock;
        clock.start();
        qint64 shownAt = -kPanelIntervalMs;
        const auto showProgress = [&](const QString& text) {
            const bool progress = text.startsWith(QStringLiteral("Exporting "));
            if (progress && clock.elapsed() - shownAt < kPanelIntervalMs) return;
            shownAt = clock.elapsed();
            panel_->setText(text);
        };
        data::clsData cls;
        if (cls.db.isOpen())
            st = cls.Export(file, combo1_->currentIndex() + 1, columns, showProgress);
        else
            st = platform::Status::error(platform::err::kDatabase,
                                         QStringLiteral("The database could not be opened"));
    }
    setIdle(true);

    if (!st.ok()) {
        data::writeLog(QStringLiteral("export to ") + file + QStringLiteral(" failed: ") +
                       st.toString());
        platform::msgBox(QStringLiteral("The list could not be exported to ") + file +
                             QStringLiteral("\r\n") + st.description(),
                         platform::Buttons::Ok, platform::Icon::Critical, data::g().appTitle);
    }
}

void frmExport::cancelClicked() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void frmExport::showHelp() { data::Showhelp(QString(), this, kHelpTopic); }

bool frmExport::eventFilter(QObject* watched, QEvent* event) {
    if (platform::isHelpKeyFor(this, watched, event)) {
        showHelp();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool frmExport::refusesToClose() { return busy_; }

void frmExport::closeEvent(QCloseEvent* event) {
    // While an export runs the window stays, and so does the main window that asked.
    if (refusesToClose()) {
        data::g().closeRefused = true;
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace lists
