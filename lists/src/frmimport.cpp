#include "lists/frmimport.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/shellroutines.h"
#include "lists/importexport.h"
#include "lists/importrules.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "shell/cmdnews.h"
#include "shell/images.h"

namespace lists {

namespace {

constexpr int kHelpTopic = 30;
const QString kFilter =
    QStringLiteral("Text Files (*.txt);;ASCII Files (*.asc);;Amibroker Files (*.tls)");

}  // namespace

frmImport::frmImport(QWidget* parent) : shell::ToolWindow(parent) {
    setWindowTitle(QStringLiteral("Import File"));
    setWindowIcon(shell::imlNormal(19));
    buildControls();
    open();
}

void frmImport::buildControls() {
    auto* frame = new QGroupBox(this);
    listChoice_ = new QComboBox(frame);
    listChoice_->setEditable(false);
    fillListChoice(listChoice_);
    auto* f = new QVBoxLayout(frame);
    f->addWidget(new QLabel(QStringLiteral("Only ASCII and TXT files may be imported."), frame));
    f->addWidget(new QLabel(QStringLiteral("Each Symbol on a new line"), frame));
    f->addWidget(new QLabel(QStringLiteral("Choose List to import to:"), frame));
    f->addWidget(listChoice_);

    preview_ = new QListWidget(this);
    listChoice_->setObjectName(QStringLiteral("Combo1"));
    preview_->setObjectName(QStringLiteral("List1"));
    // Entries of one line each: a preview of many thousands lays out without measuring each.
    preview_->setUniformItemSizes(true);
    browseButton_ = new QPushButton(QStringLiteral("&Browse"), this);
    importButton_ = new QPushButton(QStringLiteral("&Import"), this);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    browseButton_->setObjectName(QStringLiteral("cmdBrowse"));
    importButton_->setObjectName(QStringLiteral("cmdImport"));
    cancelButton_->setObjectName(QStringLiteral("cmdCancel"));
    helpButton_ = new shell::cmdNews(this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(helpButton_);
    buttons->addStretch();
    buttons->addWidget(browseButton_);
    buttons->addWidget(importButton_);
    buttons->addWidget(cancelButton_);

    auto* left = new QVBoxLayout;
    left->addWidget(frame);
    left->addWidget(new QLabel(QStringLiteral("Preview:"), this));
    left->addWidget(preview_, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(buttons);

    progressBar_ = new QProgressBar(this);
    progressBar_->setTextVisible(false);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    statusPanel_ = new QLabel(QStringLiteral("Progress:"), status);
    status->addWidget(statusPanel_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(progressBar_);
    layout->addWidget(status);
    preview_->setMinimumHeight(preview_->fontMetrics().height() * 12);
    setFixedSize(sizeHint());

    connect(browseButton_, &QPushButton::clicked, this, &frmImport::browseClicked);
    connect(importButton_, &QPushButton::clicked, this, &frmImport::importClicked);
    connect(cancelButton_, &QPushButton::clicked, this, &frmImport::closeWindow);
    connect(helpButton_, &shell::cmdNews::Click, this, &frmImport::showHelp);
}

void frmImport::open() { importButton_->setEnabled(false); }

namespace {

QString refusedText(qsizetype refused) {
    return refused == 1
               ? QStringLiteral("1 line refused: it holds characters that are not printable")
               : QString::number(refused) +
                     QStringLiteral(" lines refused: they hold characters that are not printable");
}

}  // namespace

void frmImport::showPreview(const QStringList& entries) {
    preview_->hide();  // filled out of sight: one repaint instead of one per entry
    preview_->clear();
    preview_->addItems(entries);
    preview_->show();
    importButton_->setEnabled(preview_->count() > 0);
}

void frmImport::browseClicked() {
    if (busy_) return;
    const QString file = platform::dialogs().openFile(QStringLiteral("Open"), kFilter);
    if (file.isEmpty()) return;
    preview_->clear();
    QStringList entries;
    ImportRead read;
    {
        platform::BusyCursor hourglass;
        read = readImportFile(file, &entries, &refused_);
    }
    // "&Import" follows the preview also after a refusal: it never offers an empty one.
    showPreview(entries);
    const QString& title = data::g().appTitle;
    if (read == ImportRead::TooBig)
        platform::msgBox(QStringLiteral("File to big"), platform::Buttons::Ok, platform::Icon::None,
                         title);
    else if (read == ImportRead::Failed)
        platform::msgBox(QStringLiteral("Opening file failed"), platform::Buttons::Ok,
                         platform::Icon::Critical, title);
    else if (entries.isEmpty() && refused_ > 0)  // no import follows that would say it
        platform::msgBox(refusedText(refused_), platform::Buttons::Ok, platform::Icon::Exclamation,
                         title);
}

void frmImport::setIdle(bool idle) {
    listChoice_->setEnabled(idle);
    cancelButton_->setEnabled(idle);
    browseButton_->setEnabled(idle);
    importButton_->setEnabled(idle && preview_->count() > 0);
    preview_->setVisible(idle);
    busy_ = !idle;
}

void frmImport::importClicked() {
    // One run at a time, and only of a preview that holds entries.
    if (busy_ || preview_->count() == 0) return;
    QStringList entries;
    entries.reserve(preview_->count());
    for (int i = 0; i < preview_->count(); ++i) entries << preview_->item(i)->text();
    // The list is fixed for the run, whatever other windows choose meanwhile.
    const int list = listChoice_->currentIndex() + 1;

    setIdle(false);
    ImportResult result;
    qsizetype reached = -1;
    {
        platform::BusyCursor hourglass;
        progressBar_->setMaximum(static_cast<int>(entries.size()));
        result = importSymbols(entries, list, [this, &reached](qsizetype j, bool stored) {
            reached = j;
            if (stored) progressBar_->setValue(static_cast<int>(j));
        });
        progressBar_->setValue(0);
    }
    // The preview is out of sight during the run: it shows the entry the run came to when it
    // comes back, rather than being moved along entry by entry unseen.
    if (reached >= 0) preview_->setCurrentRow(static_cast<int>(reached));
    setIdle(true);

    const QString& title = data::g().appTitle;
    if (!result.status.ok()) {
        data::writeLog(QStringLiteral("import failed: ") + result.status.toString());
        platform::msgBox(QStringLiteral("Importing failed"), platform::Buttons::Ok,
                         platform::Icon::Critical, title);
    } else if (result.imported > 0 || refused_ > 0) {
        QString text = QString::number(result.imported) + QStringLiteral(" Symbols Imported");
        if (refused_ > 0) text += QStringLiteral("\r\n") + refusedText(refused_);
        platform::msgBox(text, platform::Buttons::Ok, platform::Icon::Information, title);
    }
}

std::optional<qint32> frmImport::helpTopic() const { return kHelpTopic; }

}  // namespace lists
