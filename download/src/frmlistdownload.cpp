#include "download/frmlistdownload.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/settings.h"
#include "data/shellroutines.h"
#include "platform/screen.h"
#include "shell/cmdnews.h"
#include "shell/images.h"
#include "shell/toolwindow.h"

namespace download {

namespace {

constexpr int kHelpTopic = 170;

}  // namespace

QString listDownloadCaption(int list, const QString& name) {
    return QString::number(list) + QStringLiteral(" - ") + name.trimmed();
}

frmListDownload::frmListDownload(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Select Lists to download"));
    setModal(true);
    const data::Settings& s = data::settings();
    shell::setEditionWindowIcon(*this);

    auto* frame = new QGroupBox(QStringLiteral("Lists to download"), this);
    auto* column = new QVBoxLayout(frame);
    for (int n = 1; n <= data::kListCount; ++n) {
        auto* box =
            new QCheckBox(listDownloadCaption(n, s.listNames[static_cast<size_t>(n)]), frame);
        box->setChecked(s.listDownloadFlags[static_cast<size_t>(n)]);
        column->addWidget(box);
        boxes_[static_cast<size_t>(n)] = box;
    }
    okButton_ = new QPushButton(QStringLiteral("&Ok"), this);
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    helpButton_ = new shell::cmdNews(this);
    helpButton_->setObjectName(QStringLiteral("cmdhelp"));
    helpButton_->button()->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(helpButton_, 0, 1, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(frame, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    grid->addLayout(buttons, 2, 0, 1, 2);
    setFixedSize(sizeHint());
    platform::centreOnScreen(this);

    connect(okButton_, &QPushButton::clicked, this, &frmListDownload::okClicked);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton_, &shell::cmdNews::Click, this, &frmListDownload::showHelp);
    shell::showHelpOnF1(this, [this] { showHelp(); });
}

void frmListDownload::okClicked() {
    data::Settings changed = data::settings();
    for (int n = 1; n <= data::kListCount; ++n) {
        const bool ticked = boxes_[static_cast<size_t>(n)]->isChecked();
        changed.listDownloadFlags[static_cast<size_t>(n)] = ticked;
        data::saveSetting(QStringLiteral("DList") + QString::number(n),
                          ticked ? QStringLiteral("True") : QStringLiteral("False"));
    }
    data::storeSettings(changed);
    accept();
}

void frmListDownload::showHelp() { data::Showhelp(QString(), this, kHelpTopic); }

}  // namespace download
