#include "search/frmsync.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <new>

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/shellroutines.h"
#include "data/symboltable.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/question.h"
#include "platform/screen.h"
#include "search/browser.h"
#include "search/browserlogic.h"
#include "search/searchyahooclass.h"
#include "shell/hoofdform.h"
#include "shell/shelllogic.h"

namespace search {

namespace {

const QString kUpdateProcedure = QStringLiteral("updateMarket");
const QString kButtonProcedure = QStringLiteral("Command2_Click");

void message(const QString& text) {
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::None, data::g().appTitle);
}

QString keptNote(const QString& market) {
    return QStringLiteral("The existing symbols of ") + market + QStringLiteral(" are kept.");
}

// The symbols of the market among the listed ones, as the database compares them.
QSet<QString> marketSymbols(const QStringList& symbols, const QString& suffix) {
    QSet<QString> out;
    for (const QString& s : symbols)
        if (hasSuffix(s, suffix)) out.insert(s.toUpper());
    return out;
}

QStringList listedSymbols(const browser& window) {
    QStringList out;
    const QTreeWidget* list = window.resultList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
    return out;
}

}  // namespace

// ---- the plain rules
// -----------------------------------------------------------------------------

const SyncMarket* syncMarketOf(const QString& market) {
    for (const SyncMarket& m : kSyncMarkets)
        if (market == QLatin1String(m.market)) return &m;
    return nullptr;
}

bool hasSuffix(const QString& symbol, const QString& suffix) {
    return !suffix.isEmpty() && symbol.endsWith(suffix, Qt::CaseInsensitive);
}

SyncVerdict judgeAnswer(bool whole, const QStringList& symbols, const QString& suffix) {
    if (!whole) return SyncVerdict::NoAnswer;
    for (const QString& s : symbols)
        if (hasSuffix(s, suffix)) return SyncVerdict::Replace;
    return SyncVerdict::NoSymbols;
}

SyncPlan planReplacement(const QStringList& stored, const QStringList& listed,
                         const QStringList& answer, const QString& suffix) {
    const QSet<QString> now = marketSymbols(stored, suffix);
    const QSet<QString> onLists = marketSymbols(listed, suffix);
    const QSet<QString> next = marketSymbols(answer, suffix);
    SyncPlan plan;
    plan.stored = static_cast<int>(now.size());
    for (const QString& s : now)
        if (!next.contains(s)) {
            ++plan.removed;
            if (onLists.contains(s)) ++plan.listedRemoved;
        }
    for (const QString& s : next)
        if (!now.contains(s)) ++plan.added;
    plan.ask = plan.removed * 2 > plan.stored || plan.listedRemoved > 0;
    return plan;
}

QString planText(const QString& market, const SyncPlan& plan) {
    QString text = QString::number(plan.removed) + QStringLiteral(" of the ") +
                   QString::number(plan.stored) + QStringLiteral(" symbols of ") + market +
                   QStringLiteral(" will be removed");
    if (plan.listedRemoved > 0)
        text += QStringLiteral(" (") + QString::number(plan.listedRemoved) +
                QStringLiteral(" of them on your lists)");
    return text + QStringLiteral(" and ") + QString::number(plan.added) + QStringLiteral(" added.");
}

SyncButtons syncButtons(SyncState state) {
    switch (state) {
        case SyncState::Ready:
            return {true, true, "&Cancel"};
        case SyncState::Updating:
            return {false, false, "&Cancel"};
        case SyncState::Done:
            return {false, true, "&Done"};
        case SyncState::Failed:
            return {false, true, "&Cancel"};
    }
    return {};
}

QString procedureErrorMessage(const platform::Status& error, const QString& procedure) {
    return QStringLiteral("Error ") + QString::number(error.number()) + QStringLiteral(" (") +
           error.description() + QStringLiteral(") in procedure ") + procedure +
           QStringLiteral(" of Form frmSync");
}

// ---- the window
// ----------------------------------------------------------------------------------

frmSync::frmSync(shell::Hoofdform& hoofdform)
    : QDialog(&hoofdform, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      hoofdform_(&hoofdform) {
    setWindowTitle(QStringLiteral("Update Market"));
    setModal(true);
    buildControls();
    setState(SyncState::Ready);
    connect(updateButton_, &QPushButton::clicked, this, [this] { startUpdate(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
}

frmSync::~frmSync() = default;

void frmSync::buildControls() {
    const double dpi = logicalDpiX();
    const auto twips = [dpi](int t) { return shell::twipsToPixels(t, dpi); };
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    QPalette blue = panel->palette();
    blue.setColor(QPalette::Window, QColor(0, 0, 128));
    blue.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(blue);
    panel->setFixedWidth(twips(1800));
    panelNote_ = new QLabel(QStringLiteral("This operation may take several minutes"), panel);
    panelNote_->setWordWrap(true);
    panelNote_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(twips(120), twips(240), twips(120), twips(240));
    panelLayout->addWidget(panelNote_);
    panelLayout->addStretch();

    heading_ = new QLabel(this);
    QFont bold = heading_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    heading_->setFont(bold);
    heading_->setAlignment(Qt::AlignCenter);
    note1_ = new QLabel(QStringLiteral("The existing symbols will be deleted from the database. "
                                       "New symbols will be downloaded from the server."),
                        this);
    note2_ = new QLabel(
        QStringLiteral("Please note that you have to setup your lists for this market again!"),
        this);
    for (QLabel* note : {note1_, note2_}) {
        note->setWordWrap(true);
        note->setMinimumWidth(twips(4200));
    }
    updateButton_ = new QPushButton(QStringLiteral("&Update Market now"), this);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    updateButton_->setObjectName(QStringLiteral("Command2"));
    cancelButton_->setObjectName(QStringLiteral("Command1"));
    for (QPushButton* b : {updateButton_, cancelButton_}) {
        b->setAutoDefault(false);
        b->setMinimumSize(twips(1695), twips(375));
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(updateButton_);
    buttons->addWidget(cancelButton_);
    auto* right = new QVBoxLayout;
    right->setContentsMargins(twips(240), twips(240), twips(240), twips(240));
    right->setSpacing(twips(180));
    right->addWidget(heading_);
    right->addWidget(note1_);
    right->addWidget(note2_);
    right->addStretch();
    right->addLayout(buttons);
    auto* all = new QHBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(0);
    all->addWidget(panel);
    all->addLayout(right, 1);
    setFixedSize(sizeHint());
    platform::centreOnScreen(this);
}

void frmSync::setMarket(const QString& market) {
    market_ = market;
    heading_->setText(market);
}

void frmSync::setState(SyncState state) {
    state_ = state;
    const SyncButtons b = syncButtons(state);
    updateButton_->setEnabled(b.update);
    cancelButton_->setEnabled(b.cancel);
    cancelButton_->setText(QString::fromLatin1(b.cancelCaption));
}

void frmSync::startUpdate() {
    if (state_ != SyncState::Ready) return;
    setState(SyncState::Updating);
    try {
        setState(updateMarket());
    } catch (const std::bad_alloc&) {
        // Nothing was replaced (the transaction is undone as it unwinds): both buttons again.
        data::setNormalCursor();
        setState(SyncState::Ready);
        message(procedureErrorMessage(
            platform::Status::error(platform::err::kOutOfMemory, QStringLiteral("Out of memory")),
            kButtonProcedure));
    }
}

SyncState frmSync::updateMarket() {
    platform::yieldEvents();
    const SyncMarket* row = syncMarketOf(market_);
    if (!row) {
        message(market_ + QStringLiteral(" is not a market that can be updated."));
        return SyncState::Failed;
    }
    const QString suffix = QString::fromLatin1(row->suffix);
    if (!hoofdform_) return SyncState::Failed;
    data::setBusyCursor();
    QPointer<browser> window = openSearchWindow(*hoofdform_);
    searchWindow_ = window;
    if (window->busy()) {
        data::setNormalCursor();
        message(QStringLiteral("The Search Symbol window is still searching. ") +
                keptNote(market_));
        return SyncState::Failed;
    }
    if (!window->prepareMarketUpdate(QString::fromLatin1(row->entry))) {
        data::setNormalCursor();
        message(market_ + QStringLiteral(" is not a market that can be updated."));
        return SyncState::Failed;
    }
    window->internetsearch(false);
    data::setNormalCursor();
    if (!window) {
        message(QStringLiteral("The Search Symbol window was closed. ") + keptNote(market_));
        return SyncState::Failed;
    }

    switch (judgeAnswer(window->backEnd().answerWhole(), listedSymbols(*window), suffix)) {
        case SyncVerdict::NoAnswer:
            message(QStringLiteral("The symbols of ") + market_ +
                    QStringLiteral(" could not be downloaded from the server. ") +
                    keptNote(market_));
            return SyncState::Failed;
        case SyncVerdict::NoSymbols:
            message(QStringLiteral("The server sent no symbols of ") + market_ +
                    QStringLiteral(". ") + keptNote(market_));
            return SyncState::Failed;
        case SyncVerdict::Replace:
            break;
    }

    // What the replacement would do is shown before it is done; a short answer that would take
    // more than half of the market or a listed symbol is asked about, with No as the default.
    platform::Status read;
    SyncPlan plan;
    {
        data::clsData d;
        const QStringList stored = data::symbolsEndingWith(d.db, suffix, &read);
        const QStringList listed =
            read.ok() ? data::listedSymbolsEndingWith(d.db, suffix, &read) : QStringList();
        plan = planReplacement(stored, listed, listedSymbols(*window), suffix);
    }
    if (!read.ok()) {
        message(procedureErrorMessage(read, kUpdateProcedure) + QStringLiteral("\r\n") +
                keptNote(market_));
        return SyncState::Failed;
    }
    note1_->setText(planText(market_, plan));
    if (plan.ask && platform::askNoByDefault(planText(market_, plan) +
                                                 QStringLiteral("\r\nReplace the symbols of ") +
                                                 market_ + QStringLiteral("?"),
                                             data::g().appTitle) != platform::Answer::Yes) {
        data::writeLog(QStringLiteral("update market ") + market_ +
                       QStringLiteral(": not replaced, the user kept the symbols"));
        note1_->setText(keptNote(market_));
        return SyncState::Failed;
    }

    int added = 0;
    const platform::Status st = replaceSymbols(*window, suffix, &added);
    if (!st.ok()) {
        data::writeLog(QStringLiteral("update market ") + market_ + QStringLiteral(": ") +
                       st.toString());
        message(procedureErrorMessage(st, kUpdateProcedure) + QStringLiteral("\r\n") +
                keptNote(market_));
        return SyncState::Failed;
    }
    // The reloaded symbols are on no list: open list windows show it at once.
    browser::refreshMarketLists();
    message(addedToDatabaseMessage(added));
    return SyncState::Done;
}

platform::Status frmSync::replaceSymbols(browser& window, const QString& suffix, int* added) {
    data::clsData d;
    if (!d.db.isOpen())
        return platform::Status::error(platform::err::kDatabase,
                                       QStringLiteral("the database could not be opened"));
    platform::Transaction t(d.db);
    if (!t.status().ok()) return t.status();
    platform::Status st = data::deleteSymbolsEndingWith(d.db, suffix);
    if (!st.ok()) return st;

    const QStringList marks = window.inDatabaseMarks();
    window.markNotInDatabase(suffix);
    *added = window.addAllRows(d);

    // Every symbol of the answer must be stored, or the old ones come back.
    const QStringList stored = data::symbolsEndingWith(d.db, suffix, &st);
    if (st.ok()) {
        QSet<QString> have;
        for (const QString& s : stored) have.insert(s.toUpper());
        if (have != marketSymbols(listedSymbols(window), suffix))
            st = platform::Status::error(platform::err::kDatabase,
                                         QStringLiteral("not every symbol could be stored"));
    }
    if (st.ok()) st = t.commit();
    if (!st.ok()) {
        window.restoreInDatabaseMarks(marks);
        *added = 0;
    }
    return st;
}

void frmSync::cancel() {
    if (!cancelButton_->isEnabled()) return;
    if (state_ == SyncState::Done) {
        done(QDialog::Accepted);
        return;
    }
    const platform::Answer a =
        platform::msgBox(QStringLiteral("Do you really want to cancel this operation"),
                         platform::Buttons::YesNo, platform::Icon::None, data::g().appTitle);
    if (a != platform::Answer::No) done(QDialog::Rejected);
}

void frmSync::reject() { cancel(); }

void frmSync::done(int result) {
    if (state_ == SyncState::Updating) return;
    if (hoofdform_)
        for (QMdiSubWindow* sub : hoofdform_->childWindows(shell::Window::Search)) sub->close();
    QDialog::done(result);
}

}  // namespace search
