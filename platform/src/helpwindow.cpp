/*
 * Serves help pages from Qt resources under one prefix, mapping topic numbers to pages and falling
 * back to the contents page when a topic page is missing. HelpWindow browses them in a top-level
 * window whose Back and Forward buttons follow the browser's history signals. Its title follows
 * each page's own title. Resource paths such as ":/help/x.html" become "qrc:/help/x.html" urls for
 * the browser, and currentPage turns a url back into the resource form.
 */
#include "platform/helpwindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace platform {

namespace {
const QString kHelpRoot = QStringLiteral(":/help/");
}  // namespace

QString helpContentsPage() { return kHelpRoot + QStringLiteral("contents.html"); }

QString helpPageFor(qint32 topic) {
    // Topic 12 gives ":/help/topic12.html"; if no such resource exists, the contents page is used
    // instead.
    const QString page = kHelpRoot + QStringLiteral("topic%1.html").arg(topic);
    return QFile::exists(page) ? page : helpContentsPage();
}

// The Qt::Window flag keeps the help a separate top-level window even when a parent is given.
HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    contentsButton_ = new QPushButton(QStringLiteral("&Contents"), this);
    contentsButton_->setObjectName(QStringLiteral("contentsButton"));
    backButton_ = new QPushButton(QStringLiteral("&Back"), this);
    backButton_->setObjectName(QStringLiteral("backButton"));
    forwardButton_ = new QPushButton(QStringLiteral("&Forward"), this);
    forwardButton_->setObjectName(QStringLiteral("forwardButton"));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    // Pages link only to each other; an address of the web goes to the browser.
    browser_->setOpenExternalLinks(true);
    // Both stay disabled until the browser reports history to go back or forward through.
    backButton_->setEnabled(false);
    forwardButton_->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contentsButton_);
    buttons->addWidget(backButton_);
    buttons->addWidget(forwardButton_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_, 1);
    resize(640, 520);

    connect(contentsButton_, &QPushButton::clicked, this, &HelpWindow::showContents);
    connect(backButton_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forwardButton_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, backButton_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forwardButton_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::updateTitle);
    // Escape closes the window.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void HelpWindow::showTopic(qint32 topic) {
    // For topic 12 the browser gets "qrc:/help/topic12.html".
    browser_->setSource(QUrl(QStringLiteral("qrc") + helpPageFor(topic)));
}

void HelpWindow::showContents() {
    browser_->setSource(QUrl(QStringLiteral("qrc") + helpContentsPage()));
}

QString HelpWindow::currentPage() const {
    const QUrl source = browser_->source();
    // The url "qrc:/help/topic12.html" has the path "/help/topic12.html", which becomes
    // ":/help/topic12.html", the same form helpPageFor returns.
    return QLatin1Char(':') + source.path();
}

// Runs on each page change. With application name "Editor" and page title "Index", the title is
// "Editor Help - Index"; with no application name it starts with just "Help".
void HelpWindow::updateTitle() {
    const QString program = QCoreApplication::applicationName();
    const QString page = browser_->documentTitle();
    QString title = program.isEmpty() ? QStringLiteral("Help") : program + QStringLiteral(" Help");
    if (!page.isEmpty()) title += QStringLiteral(" - ") + page;
    setWindowTitle(title);
}

}  // namespace platform
