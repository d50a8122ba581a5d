#include "lists/frmexport.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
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

frmExport::frmExport(QWidget* parent) : shell::ToolWindow(parent) {
    setWindowTitle(QStringLiteral("Export List"));
    setWindowIcon(shell::imlNormal(18));
    buildControls();
    showColumns(openingColumns());
}

void frmExport::buildControls() {
    listChoice_ = new QComboBox(this);
    listChoice_->setEditable(false);
    fillListChoice(listChoice_);
    availableBox_ = new QListWidget(this);
    chosenBox_ = new QListWidget(this);
    listChoice_->setObjectName(QStringLiteral("Combo1"));
    availableBox_->setObjectName(QStringLiteral("List1"));
    chosenBox_->setObjectName(QStringLiteral("List2"));
    for (QListWidget* box : {availableBox_, chosenBox_}) {
        box->setSelectionMode(QAbstractItemView::SingleSelection);
        box->setMinimumHeight(box->fontMetrics().height() * 6);
        // Narrower than a list view's default: the window's top row sets its width.
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("Market")) * 3);
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    }
    addButton_ = new QPushButton(QStringLiteral("Add >"), this);
    removeButton_ = new QPushButton(QStringLiteral("< Remove"), this);
    addAllButton_ = new QPushButton(QStringLiteral("Add All >>"), this);
    removeAllButton_ = new QPushButton(QStringLiteral("<< Remove All"), this);
    exportButton_ = new QPushButton(QStringLiteral("&Export"), this);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    addButton_->setObjectName(QStringLiteral("cmdAdd"));
    removeButton_->setObjectName(QStringLiteral("cmdRemove"));
    addAllButton_->setObjectName(QStringLiteral("cmdAddAll"));
    removeAllButton_->setObjectName(QStringLiteral("cmdRemoveAll"));
    exportButton_->setObjectName(QStringLiteral("cmdExport"));
    cancelButton_->setObjectName(QStringLiteral("cmdCancel"));
    helpButton_ = new shell::cmdNews(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Choose List to export:"), this));
    top->addWidget(listChoice_, 1);
    top->addWidget(helpButton_);

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* b : {addButton_, removeButton_, addAllButton_, removeAllButton_})
        moves->addWidget(b);
    moves->addStretch();
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(availableBox_, 1);
    boxes->addLayout(moves);
    boxes->addWidget(chosenBox_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exportButton_);
    buttons->addWidget(cancelButton_);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    statusPanel_ = new QLabel(QStringLiteral("Progress:"), status);
    status->addWidget(statusPanel_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(boxes, 1);
    layout->addLayout(buttons);
    layout->addWidget(status);
    setFixedSize(sizeHint());

    connect(addButton_, &QPushButton::clicked, this, [this] { moveColumns(ColumnMove::Add); });
    connect(removeButton_, &QPushButton::clicked, this,
            [this] { moveColumns(ColumnMove::Remove); });
    connect(addAllButton_, &QPushButton::clicked, this,
            [this] { moveColumns(ColumnMove::AddAll); });
    connect(removeAllButton_, &QPushButton::clicked, this,
            [this] { moveColumns(ColumnMove::RemoveAll); });
    connect(availableBox_, &QListWidget::itemDoubleClicked, this,
            [this] { moveColumns(ColumnMove::Add); });
    connect(chosenBox_, &QListWidget::itemDoubleClicked, this,
            [this] { moveColumns(ColumnMove::Remove); });
    connect(exportButton_, &QPushButton::clicked, this, &frmExport::exportClicked);
    connect(cancelButton_, &QPushButton::clicked, this, &frmExport::closeWindow);
    connect(helpButton_, &shell::cmdNews::Click, this, &frmExport::showHelp);
}

ColumnBoxes frmExport::columns() const {
    ColumnBoxes boxes;
    for (int i = 0; i < availableBox_->count(); ++i)
        boxes.available << availableBox_->item(i)->text();
    for (int i = 0; i < chosenBox_->count(); ++i) boxes.chosen << chosenBox_->item(i)->text();
    boxes.availableSelected = selectedRow(availableBox_);
    boxes.chosenSelected = selectedRow(chosenBox_);
    return boxes;
}

void frmExport::showColumns(const ColumnBoxes& boxes) {
    showBox(availableBox_, boxes.available, boxes.availableSelected);
    showBox(chosenBox_, boxes.chosen, boxes.chosenSelected);
    exportButton_->setEnabled(exportEnabled(boxes));
}

void frmExport::moveColumns(ColumnMove move) {
    if (busy_) return;
    showColumns(lists::moveColumns(columns(), move));
}

void frmExport::setIdle(bool idle) {
    for (QWidget* w : std::initializer_list<QWidget*>{availableBox_, chosenBox_, listChoice_,
                                                      addButton_, removeButton_, addAllButton_,
                                                      removeAllButton_, cancelButton_})
        w->setEnabled(idle);
    exportButton_->setEnabled(idle && chosenBox_->count() > 0);
    busy_ = !idle;
}

void frmExport::exportClicked() {
    if (busy_ || chosenBox_->count() == 0) return;
    const QString file = platform::dialogs().saveFile(
        QStringLiteral("Save As"), QStringLiteral("Text Files (*.txt)"), QStringLiteral("txt"));
    if (file.isEmpty()) return;

    setIdle(false);
    platform::Status st;
    {
        platform::BusyCursor hourglass;
        QStringList columns;
        for (int i = 0; i < chosenBox_->count(); ++i) {
            chosenBox_->setCurrentRow(i);
            columns << chosenBox_->item(i)->text();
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
            statusPanel_->setText(text);
        };
        data::clsData cls;
        if (cls.db.isOpen())
            st = cls.Export(file, listChoice_->currentIndex() + 1, columns, showProgress);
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

std::optional<qint32> frmExport::helpTopic() const { return kHelpTopic; }

}  // namespace lists
