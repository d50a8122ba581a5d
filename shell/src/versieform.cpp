/*
 * A modal progress dialog that runs a ProgramUpdate. runUpdate centres it on the primary screen
 * and shows it. It then hands ProgramUpdate a view whose callbacks set the step text, display the
 * byte count and close the dialog. While running_ is set, both Escape and the window's close are
 * ignored, so only the view's close or the end of runUpdate can dismiss it. installProgramUpdate
 * registers an opener in data::programUpdateSeam that builds such a dialog on demand, together
 * with a check text that depends on whether the hooks held an update key.
 */
#include "shell/versieform.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <memory>

#include "data/globals.h"
#include "data/webdownload.h"
#include "platform/events.h"

namespace shell {

versieform::versieform(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Updating..."));
    setWindowModality(Qt::ApplicationModal);
    stepLabel_ = new QLabel(this);
    stepLabel_->setObjectName(QStringLiteral("Label1"));
    QFont font = stepLabel_->font();
    font.setBold(true);
    // The default font is scaled by 9.75/8.25, so an 8.25 pt font becomes 9.75 pt.
    font.setPointSizeF(font.pointSizeF() * 9.75 / 8.25);
    stepLabel_->setFont(font);
    stepLabel_->setAlignment(Qt::AlignCenter);
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    panel1_ = new QLabel(QStringLiteral("Downloading"), statusBar_);
    panel2_ = new QLabel(statusBar_);
    for (QLabel* panel : {panel1_, panel2_}) panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar_->addWidget(panel1_);
    statusBar_->addWidget(panel2_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->addWidget(stepLabel_, 1);
    layout->addWidget(statusBar_);
    resize(312, 115);  // 4680 x 1725 twips
}

void versieform::reject() {
    // Escape goes through reject, so the dialog stays open while an update is running.
    if (!running_) QDialog::reject();
}

void versieform::closeEvent(QCloseEvent* event) {
    if (running_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

ProgramUpdate::Outcome versieform::runUpdate(const ProgramUpdateHooks& hooks) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = rect();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    platform::yieldEvents();
    running_ = true;
    show();
    ProgramUpdateView view;
    view.showStep = [this](const QString& step) {
        stepLabel_->setText(step);
        // repaint paints the label at once, because run() blocks this thread and only showBytes
        // yields to the event loop.
        stepLabel_->repaint();
    };
    view.showBytes = [this](qint64 bytes) {
        panel2_->setText(QString::number(bytes));
        platform::yieldEvents();
    };
    view.close = [this] {
        // running_ must be cleared before close(), or closeEvent would ignore the request.
        running_ = false;
        close();
    };
    ProgramUpdate update(hooks);
    const ProgramUpdate::Outcome outcome = update.run(view);
    // The dialog is closed again after run() returns, whether or not the update called view.close.
    running_ = false;
    close();
    return outcome;
}

ProgramUpdate::Outcome runProgramUpdate(QWidget* parent, const ProgramUpdateHooks& hooks) {
    // The dialog lives on the stack for the length of the call, so it is destroyed once the
    // outcome is returned.
    versieform window(parent);
    return window.runUpdate(hooks);
}

// canUpdate is computed once, when the opener is installed. The parent is held as a QPointer, so a
// deleted parent reaches runProgramUpdate as null rather than dangling. The opener that exchange
// replaces is discarded.
void installProgramUpdate(QWidget* parent, ProgramUpdateHooks hooks) {
    // Without a key no setup could be checked: the version check says so instead of offering
    // the download.
    const bool canUpdate = isUpdateKey(updateKeyOf(hooks));
    (void)data::programUpdateSeam().exchange(std::make_unique<data::ProgramUpdateOpener>(
        [owner = QPointer<QWidget>(parent), hooks = std::move(hooks)] {
            // Returns only when no setup started; the opener then goes on as the program runs.
            runProgramUpdate(owner, hooks);
        },
        [canUpdate] { return canUpdate ? QString() : noUpdateKeyText(); }));
}

}  // namespace shell
