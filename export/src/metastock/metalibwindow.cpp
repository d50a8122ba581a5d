/*
 * Shows a modal notice that newer system files are needed. Once the window is visible it runs its
 * own download without waiting for an answer. It then picks a usable copy of the library and
 * writes the choice to the program log. showModal builds the window on the stack and runs exec.
 * showEvent starts yesAction once through a zero-delay timer, and yesAction ends the dialog with
 * done, which returns control from exec.
 */
#include "export/metalibwindow.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/webdownload.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/labels.h"

namespace xport {

namespace {

const QString kLibraryFile = QStringLiteral("metalib.dll");

}  // namespace

// Returns the first copy whose file version data::isUsableMetaLib accepts, checking the system
// folder before the program folder. It returns an empty string when neither copy passes, and
// yesAction then logs that no usable copy exists.
QString metaLibCopyToRegister() {
    for (const QString& folder : {data::systemFolder(), platform::Folders::programFolder()}) {
        const QString copy = QDir(folder).filePath(kLibraryFile);
        if (data::isUsableMetaLib(data::fileVersion(copy))) return copy;
    }
    return QString();
}

MetaLibWindow::MetaLibWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Mirndex System message"));
    setModal(true);
    noticeLabel_ =
        platform::boldCentredLabel(QStringLiteral("There are newer sytemfiles needed"), this);
    questionLabel_ =
        platform::boldCentredLabel(QStringLiteral("Download and register the new version?"), this);
    yesButton_ = new QPushButton(QStringLiteral("&Yes"), this);
    noButton_ = new QPushButton(QStringLiteral("&No"), this);
    statusBar_ = new QStatusBar(this);
    statusBar_->setSizeGripEnabled(false);
    noticeLabel_->setObjectName(QStringLiteral("Label1"));
    questionLabel_->setObjectName(QStringLiteral("Label2"));
    yesButton_->setObjectName(QStringLiteral("Command1"));
    noButton_->setObjectName(QStringLiteral("Command2"));
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    // The panel is parented to the status bar and looked up again by the object name "panel1" in
    // yesAction, so the name and the parent must stay as they are.
    auto* panel = new QLabel(
        QStringLiteral("Please contact Mirandex if this message keeps appearing"), statusBar_);
    panel->setObjectName(QStringLiteral("panel1"));
    statusBar_->addWidget(panel, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yesButton_);
    buttons->addWidget(noButton_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(noticeLabel_);
    layout->addWidget(questionLabel_);
    layout->addLayout(buttons);
    layout->addWidget(statusBar_);
    resize(358, 100);  // 5370 x 1500 twips

    connect(yesButton_, &QPushButton::clicked, this, &MetaLibWindow::yesAction);
}

void MetaLibWindow::showModal(QWidget* parent) {
    // The window lives on the stack and is destroyed as soon as exec returns.
    MetaLibWindow window(parent);
    window.exec();
}

void MetaLibWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // started_ keeps a later hide and show from starting a second download.
    if (started_) return;
    started_ = true;
    // The zero-delay timer runs yesAction from the event loop after exec has shown the window, so
    // the labels are painted before the download takes over.
    QTimer::singleShot(0, this, &MetaLibWindow::yesAction);
}

void MetaLibWindow::yesAction() {
    // Both buttons stay disabled: the window never waits for an answer.
    yesButton_->setEnabled(false);
    noButton_->setEnabled(false);
    auto* panel = statusBar_->findChild<QLabel*>(QStringLiteral("panel1"));
    // The callback writes the byte count so far into the status panel and yields events, so the
    // window repaints while the download runs; it is only called during this call.
    const bool ok = data::downloadMetaLib([&](qint64 bytes) {
        panel->setText(QString::number(bytes));
        platform::yieldEvents();
    });
    platform::msgBox(ok ? QStringLiteral("Download succeeded") : QStringLiteral("Download failed"),
                     platform::Buttons::Ok, platform::Icon::None, data::g().appTitle);
    // The program never loads or registers a downloaded library: its own is built in.
    chosen_ = metaLibCopyToRegister();
    // The chosen copy is only recorded in the log as not registered; an empty choice logs that no
    // usable copy was found.
    data::writeLog(chosen_.isEmpty() ? QStringLiteral("metalib: no usable copy")
                                     : QStringLiteral("metalib: not registered ") + chosen_);
    // Accepting ends exec in showModal whether the download succeeded or failed.
    done(QDialog::Accepted);
}

}  // namespace xport
