#include "lists/frmnames.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "data/settings.h"
#include "data/shellroutines.h"
#include "shell/cmdnews.h"
#include "shell/hoofdform.h"
#include "shell/images.h"

namespace lists {

namespace {

constexpr int kHelpTopic = 110;

}  // namespace

frmNames::frmNames(QWidget* parent) : shell::ToolWindow(parent) {
    setWindowTitle(QStringLiteral("List Names"));
    setWindowIcon(shell::imlNormal(1));
    const data::Settings& g = data::settings();

    auto* frame = new QGroupBox(QStringLiteral("List Names"), this);
    auto* rows = new QGridLayout(frame);
    for (int n = 1; n <= data::kListCount; ++n) {
        auto* box = new QLineEdit(g.listNames[static_cast<size_t>(n)], frame);
        rows->addWidget(new QLabel(QStringLiteral("List ") + QString::number(n), frame), n - 1, 0);
        rows->addWidget(box, n - 1, 1);
        boxes_[static_cast<size_t>(n)] = box;
    }
    okButton_ = new QPushButton(QStringLiteral("&Ok"), this);
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    helpButton_ = new shell::cmdNews(this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(helpButton_, 0, 1, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(frame, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    grid->addLayout(buttons, 2, 0, 1, 2);
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));

    connect(okButton_, &QPushButton::clicked, this, &frmNames::okClicked);
    connect(cancelButton_, &QPushButton::clicked, this, &frmNames::cancelClicked);
    connect(helpButton_, &shell::cmdNews::Click, this, &frmNames::showHelp);
    // Enter and Esc wherever the focus is: the window sees the keys before its controls.
    qApp->installEventFilter(this);
}

void frmNames::okClicked() {
    data::Settings changed = data::settings();
    for (int n = 1; n <= data::kListCount; ++n) {
        // Exactly as typed: blanks and empty names are the user's choice.
        const QString name = boxes_[static_cast<size_t>(n)]->text();
        data::saveSetting(QStringLiteral("list") + QString::number(n), name);
        changed.listNames[static_cast<size_t>(n)] = name;
    }
    data::storeSettings(changed);
    closeWindow();
}

void frmNames::cancelClicked() { closeWindow(); }

std::optional<qint32> frmNames::helpTopic() const { return kHelpTopic; }

bool frmNames::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == this || isAncestorOf(w))) {
            switch (static_cast<QKeyEvent*>(event)->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    // The Help and Cancel buttons answer Enter themselves when they hold the focus.
                    if (w == cancelButton_ || w == helpButton_->button()) break;
                    okClicked();
                    return true;
                case Qt::Key_Escape:
                    cancelClicked();
                    return true;
                default:
                    break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void installNamesWindow(shell::Hoofdform& hoofdform) {
    hoofdform.setWindowOpener(shell::Window::ListNames, [&hoofdform](const shell::OpenRequest&) {
        QMdiArea* area = hoofdform.mdiArea();
        for (QMdiSubWindow* open : hoofdform.childWindows(shell::Window::ListNames)) {
            area->setActiveSubWindow(open);
            return;
        }
        QMdiSubWindow* sub = hoofdform.addChildWindow(new frmNames, shell::Window::ListNames);
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        sub->move(0, 0);
        sub->show();
        area->setActiveSubWindow(sub);
    });
}

}  // namespace lists
