// The list window's commands: the five buttons between the views, the copy and move of list
// rows to another list and the popup's removal of symbols from the database.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "busyscope.h"
#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/lijstinvoeg.h"
#include "data/programdb.h"
#include "data/symboltable.h"
#include "lists/marketform.h"
#include "platform/dialogs.h"
#include "platform/events.h"

namespace lists {

namespace {

// The rounds of the message loop a command lets run after its writes, so that what the user
// did meanwhile is answered before the views are read again.
constexpr int kSettleAfterAdd = 101;
constexpr int kSettleAfterWrite = 100;

bool askYes(const QString& question) {
    return platform::msgBox(question, platform::Buttons::YesNo, platform::Icon::Question,
                            data::g().appTitle) == platform::Answer::Yes;
}

std::vector<ViewRow> rowsOf(const QTreeWidget* view, int symbolColumn) {
    std::vector<ViewRow> rows;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = view->topLevelItem(i);
        rows.push_back({item->text(symbolColumn), item->isSelected()});
    }
    return rows;
}

// Runs one statement of a command on a connection of its own; false when the user aborted.
template <typename Statement>
bool runOwnStatement(const Statement& statement) {
    platform::Database db;
    return data::runStep([&] {
        platform::Status st = db.isOpen() ? platform::Status() : data::openProgramDatabase(db);
        if (!st.ok()) return st;
        return statement(db);
    });
}

}  // namespace

void marketform::runListCommand(int index) {
    if (isBusy() || index < 0 || index > 4) return;
    commandBody(index);
}

void marketform::showCommandTip(int index) {
    const std::optional<QString> tip = commandToolTip(
        index, data::settings().currentList, marketCombo_->currentIndex() >= 0, listCount_->text());
    if (tip) command(index)->setToolTip(*tip);
}

void marketform::addSelected() {
    if (marketView_->topLevelItemCount() == 0) return;
    data::Lijstinvoeg lijst;
    // The column is the one of the list current at the click, whatever happens meanwhile.
    const QString column = listColumn_;
    for (int i = 0; i < marketView_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = marketView_->topLevelItem(i);
        if (row->isSelected() && !lijst.downloaden(row->text(0), true, column).ok()) return;
        if (!yieldOnce()) return;
    }
    if (!settle(kSettleAfterAdd)) return;
    lijstenvullen();
}

void marketform::addMarketToList(qint64 marketId) {
    platform::BusyCursor hourglass;
    if (listColumn_.isEmpty()) return;
    const int list = data::listNumberOfColumn(listColumn_);
    if (!runOwnStatement([&](platform::Database& db) {
            return data::setListOfMarket(db, list, marketId, true);
        }))
        return;
    if (!settle(kSettleAfterWrite) || !settle(kSettleAfterAdd)) return;
    lijstenvullen();
}

void marketform::clearCurrentList() {
    if (!askYes(removeAllQuestion(data::settings().currentList))) return;
    platform::BusyCursor hourglass;
    if (listColumn_.isEmpty()) return;
    const int list = data::listNumberOfColumn(listColumn_);
    if (!runOwnStatement([&](platform::Database& db) { return data::emptyList(db, list); })) return;
    if (!settle(kSettleAfterWrite)) return;
    listView_->clear();
    listCount_->setText(QString::number(listView_->topLevelItemCount()));
}

void marketform::removeSelected() {
    data::Lijstinvoeg lijst;
    const QString column = listColumn_;
    const int count = listView_->topLevelItemCount();
    for (int p = 0; p < count && p < listView_->topLevelItemCount(); ++p) {
        QTreeWidgetItem* row = listView_->topLevelItem(p);
        if (!row->isSelected()) continue;
        if (!lijst.downloaden(row->text(1), false, column).ok()) break;
        if (!yieldOnce()) return;
        delete listView_->takeTopLevelItem(p);
        --p;  // the row that moved up into place p is looked at next
    }
    listCount_->setText(QString::number(listView_->topLevelItemCount()));
}

void marketform::removeFromDatabase() {
    if (!askYes(removeFromDatabaseButtonQuestion())) return;
    data::Lijstinvoeg lijst;
    for (int i = 0; i < marketView_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = marketView_->topLevelItem(i);
        if (row->isSelected()) lijst.remove(row->text(0));
    }
    if (!settle(kSettleAfterWrite)) return;
    fillMarketView();
    // A deleted symbol must not stay in the list view, nor in its count.
    if (!closing_) lijstenvullen();
}

void marketform::commandBody(int index) {
    BusyScope busy(*this);
    platform::BusyCursor hourglass;
    switch (index) {
        case 0:
            addSelected();
            break;
        case 1:
            if (marketView_->topLevelItemCount() > 0) addMarketToList(chosenMarketId());
            break;
        case 2:
            if (listView_->topLevelItemCount() > 0) clearCurrentList();
            break;
        case 3:
            if (listView_->topLevelItemCount() > 0) removeSelected();
            break;
        case 4:
            if (marketView_->topLevelItemCount() > 0) removeFromDatabase();
            break;
        default:
            break;
    }
}

void marketform::kopieernaarlijst(int nummer, bool alles, bool verwijder) {
    if (isBusy()) return;
    BusyScope busy(*this);
    platform::BusyCursor hourglass;
    if (listView_->topLevelItemCount() == 0) return;
    {
        data::Lijstinvoeg lijst;
        for (const FlagWrite& w : copyMoveWrites(rowsOf(listView_, 1), nummer, alles, verwijder,
                                                 data::settings().currentList))
            if (!lijst.downloaden(w.symbol, w.value, w.column).ok()) return;
    }
    if (!verwijder) return;
    if (!settle(kSettleAfterAdd)) return;
    lijstenvullen();
}

void marketform::verwijdervandatabase() {
    if (isBusy()) return;
    const QTreeWidgetItem* one = marketView_->oneSelected();
    if (!askYes(
            removeFromDatabaseQuestion(one ? std::optional<QString>(one->text(0)) : std::nullopt)))
        return;
    BusyScope busy(*this);
    platform::BusyCursor hourglass;
    data::clsData db;
    for (int i = 0; i < marketView_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = marketView_->topLevelItem(i);
        // The symbol as stored: trimmed, " ABC" would delete "ABC" instead.
        if (row->isSelected()) db.removeticker(row->text(0));
        if (!yieldOnce()) return;
    }
    marketChosen();
    if (!closing_) lijstenvullen();
}

}  // namespace lists
