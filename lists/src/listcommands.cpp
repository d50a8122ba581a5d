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

void marketform::Command1_Click(int index) {
    if (isBusy() || index < 0 || index > 4) return;
    commandBody(index);
}

void marketform::Command1_MouseMove(int index) {
    const std::optional<QString> tip =
        commandToolTip(index, data::settings().currentList, combobox1_->currentIndex() >= 0,
                       lblsymbollist_->text());
    if (tip) command(index)->setToolTip(*tip);
}

void marketform::addSelected() {
    if (listView1_->topLevelItemCount() == 0) return;
    data::Lijstinvoeg lijst;
    // The column is the one of the list current at the click, whatever happens meanwhile.
    const QString column = listColumn_;
    for (int i = 0; i < listView1_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = listView1_->topLevelItem(i);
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
    listView2_->clear();
    lblsymbollist_->setText(QString::number(listView2_->topLevelItemCount()));
}

void marketform::removeSelected() {
    data::Lijstinvoeg lijst;
    const QString column = listColumn_;
    const int count = listView2_->topLevelItemCount();
    for (int p = 0; p < count && p < listView2_->topLevelItemCount(); ++p) {
        QTreeWidgetItem* row = listView2_->topLevelItem(p);
        if (!row->isSelected()) continue;
        if (!lijst.downloaden(row->text(1), false, column).ok()) break;
        if (!yieldOnce()) return;
        delete listView2_->takeTopLevelItem(p);
        --p;  // the row that moved up into place p is looked at next
    }
    lblsymbollist_->setText(QString::number(listView2_->topLevelItemCount()));
}

void marketform::removeFromDatabase() {
    if (!askYes(removeFromDatabaseButtonQuestion())) return;
    data::Lijstinvoeg lijst;
    for (int i = 0; i < listView1_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = listView1_->topLevelItem(i);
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
            if (listView1_->topLevelItemCount() > 0) addMarketToList(chosenMarketId());
            break;
        case 2:
            if (listView2_->topLevelItemCount() > 0) clearCurrentList();
            break;
        case 3:
            if (listView2_->topLevelItemCount() > 0) removeSelected();
            break;
        case 4:
            if (listView1_->topLevelItemCount() > 0) removeFromDatabase();
            break;
        default:
            break;
    }
}

void marketform::kopieernaarlijst(int nummer, bool alles, bool verwijder) {
    if (isBusy()) return;
    BusyScope busy(*this);
    platform::BusyCursor hourglass;
    if (listView2_->topLevelItemCount() == 0) return;
    {
        data::Lijstinvoeg lijst;
        for (const FlagWrite& w : copyMoveWrites(rowsOf(listView2_, 1), nummer, alles, verwijder,
                                                 data::settings().currentList))
            if (!lijst.downloaden(w.symbol, w.value, w.column).ok()) return;
    }
    if (!verwijder) return;
    if (!settle(kSettleAfterAdd)) return;
    lijstenvullen();
}

void marketform::verwijdervandatabase() {
    if (isBusy()) return;
    const QTreeWidgetItem* one = listView1_->oneSelected();
    if (!askYes(
            removeFromDatabaseQuestion(one ? std::optional<QString>(one->text(0)) : std::nullopt)))
        return;
    BusyScope busy(*this);
    platform::BusyCursor hourglass;
    data::clsData db;
    for (int i = 0; i < listView1_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = listView1_->topLevelItem(i);
        // The symbol as stored: trimmed, " ABC" would delete "ABC" instead.
        if (row->isSelected()) db.removeticker(row->text(0));
        if (!yieldOnce()) return;
    }
    marketChosen();
    if (!closing_) lijstenvullen();
}

}  // namespace lists
