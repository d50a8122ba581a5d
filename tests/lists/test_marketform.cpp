/*
 * Tests for the lists::marketform window, driven through the ListWindow fixture on top of
 * ListWindowEnv, which seeds the database, the settings, the shared popups_ object and the
 * recorders for dialogs, help and links. Most tests open the form in its list management or view
 * components mode, choose a market and a list, select rows, and run a command, a popup item or a
 * page opener. They then check list membership through members, the rows of the two tree views,
 * the counters, the dialogs shown and the pages or components recorded. The last tests host the
 * form in a QMdiArea or in shell::Hoofdform, to check closing during a yielding command, the
 * Portfolio entries and the owner-drawn right-click menus.
 */
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

#include "data/settings.h"
#include "lists/listwindows.h"
#include "listwindowenv.h"
#include "menus/clsmymenu.h"
#include "menus/engine.h"
#include "shell/cmdnews.h"
#include "shell/hoofdform.h"

namespace {

using lists::marketform;
using lists::SymbolPage;
using Set = std::set<QString>;

// Fixture that adds read-only views over the environment's recorders and the database to
// ListWindowEnv.
class ListWindow : public ListWindowEnv {
  protected:
    // links_ is dereferenced twice to reach the recorder, so tests can read the pages and
    // components it logged and switch its pages and components flags.
    RecordingLinks& links() { return **links_; }
    // Gathers the topic of every help call the shell recorded, in the order the calls were made.
    std::vector<qint32> helpTopics() {
        std::vector<qint32> out;
        for (const auto& h : (*shell_)->helpOpened()) out.push_back(h.topic);
        return out;
    }
    // Reads the current list kept in the globaal table. std::get throws if the stored value is not
    // an integer, which makes the test fail.
    std::int64_t storedCurrentList() {
        return std::get<std::int64_t>(
            db_.scalar(QStringLiteral("SELECT lijst FROM globaal")).value());
    }
};

// ---- opening and choosing ----------------------------------------------------------------------

TEST_F(ListWindow, OpensOnTheCurrentListWithoutAMarket) {
    // listNames is indexed by list number, so this names list 2, the seeded current list; that
    // name shows in its combo entry and in the name box.
    data::editSettings([&](data::Settings& s) { s.listNames[2] = "Tech"; });
    auto f = open();
    EXPECT_EQ(f->windowTitle(), "List management");
    // Until a market is chosen, the combo has no current entry and the market view and its counter
    // stay empty.
    EXPECT_EQ(f->marketCombo()->currentIndex(), -1);
    EXPECT_EQ(f->marketView()->topLevelItemCount(), 0);
    EXPECT_EQ(f->marketCount()->text(), "0");
    // The list view keeps symbols in column 1, and list 2 is seeded with these two.
    EXPECT_EQ(columnSet(f->listView(), 1), (Set{"IBM", "ASML.AS"}));
    EXPECT_EQ(f->listCount()->text(), "2");
    // The list view shows the market as stored.
    EXPECT_EQ(row(f->listView(), 1, "IBM")->text(0), "AMEX");
    // Entries read "list N - name", and the combo index is the list number minus one; list 1 has
    // no name, so its entry ends in "- ".
    EXPECT_EQ(f->listCombo()->currentText(), "list 2 - Tech");
    EXPECT_EQ(f->listCombo()->itemText(0), "list 1 - ");
    EXPECT_EQ(f->listNameBox()->text(), "Tech");
    // Market entries: display names, sorted by text.
    QStringList entries;
    // Collects every market entry in combo order, so the sort and the display names are checked
    // together.
    for (int i = 0; i < f->marketCombo()->count(); ++i) entries << f->marketCombo()->itemText(i);
    EXPECT_EQ(entries, (QStringList{"AMEX American Stock Exchange", "Amsterdam", "Currency",
                                    "Empty", "Indices", "N/A", "Unknown", "Zulu"}));
    // No row has been clicked yet, so every page and view button starts disabled.
    for (QPushButton* b : {f->viewButton(), f->profileButton(), f->newsButton(),
                           f->researchButton(), f->optionsButton()})
        EXPECT_FALSE(b->isEnabled());
    grabWindow(f.get(), "marketform-list-management");
}

TEST_F(ListWindow, ChoosingAMarketShowsItsOwnSymbolsAndCount) {
    auto f = open();
    // chooseMarket selects the combo entry with this text and fills the market view.
    chooseMarket(*f, "AMEX American Stock Exchange");
    // Symbols with a quote, a percent sign, an underscore and a blank are shown exactly as stored.
    EXPECT_EQ(columnSet(f->marketView(), 0), (Set{"IBM", "O'NEIL", "A%B", "A_B", "AB C", "XOM"}));
    EXPECT_EQ(f->marketCount()->text(), "6");
    // A missing name and type leave their columns empty; sorted by name, ascending.
    EXPECT_EQ(row(f->marketView(), 0, "XOM")->text(1), "");
    // Rows come sorted by Name in ascending order, so XOM's empty name is first and "Underscore"
    // is last.
    EXPECT_EQ(column(f->marketView(), 1).back(), "Underscore");
    chooseMarket(*f, "Indices");
    EXPECT_EQ(row(f->marketView(), 0, "^DJI")->text(1), "DOW 30 INDUSTRIAL");
    chooseMarket(*f, "Empty");
    EXPECT_EQ(f->marketView()->topLevelItemCount(), 0);
    EXPECT_EQ(f->marketCount()->text(), "0");
}

TEST_F(ListWindow, ChoosingAListMakesItCurrentAndStoresItAtOnce) {
    auto f = open();
    setList("ZZ", 7, true);
    // chooseList takes a combo index, here 6 for list 7; the settings, the list column name and
    // the globaal row all change before the call returns.
    f->chooseList(6);
    EXPECT_EQ(data::settings().currentList, 7);
    // Membership lives in one column per list, list7 here, matching the list2 column reset in the
    // selection test.
    EXPECT_EQ(f->listColumn(), "list7");
    EXPECT_EQ(storedCurrentList(), 7);
    EXPECT_EQ(column(f->listView(), 1), std::vector<QString>{"ZZ"});
    // An empty list: an empty view and "0".
    f->chooseList(8);
    EXPECT_EQ(f->listView()->topLevelItemCount(), 0);
    EXPECT_EQ(f->listCount()->text(), "0");
    // Another window changed the current list: coming to the front follows it.
    data::editSettings([&](data::Settings& s) { s.currentList = 7; });
    f->windowActivated();
    EXPECT_EQ(f->listCombo()->currentIndex(), 6);
    EXPECT_EQ(f->listCount()->text(), "1");
}

TEST_F(ListWindow, ViewComponentsShowsTheIndicesOnly) {
    // open(true) gives the view components mode, which shows only index symbols.
    auto f = open(true);
    f->show();
    EXPECT_EQ(f->windowTitle(), "View components");
    EXPECT_EQ(columnSet(f->marketView(), 0), (Set{"^DJI", "^AEX"}));
    EXPECT_EQ(f->marketCombo()->count(), 5);  // up to "Indices" in name order
    // Every list-side control is hidden in this mode, while the view button stays.
    for (QWidget* w :
         {static_cast<QWidget*>(f->marketCombo()), static_cast<QWidget*>(f->listCombo()),
          static_cast<QWidget*>(f->listView()), static_cast<QWidget*>(f->command(0)),
          static_cast<QWidget*>(f->listCount()), static_cast<QWidget*>(f->listNameBox())})
        EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(f->viewButton()->isVisible());
    // The window stays narrower than twice the market view, so no room is left for the hidden list
    // half.
    EXPECT_LT(f->width(), f->marketView()->width() * 2);
    // The list choice does nothing here.
    f->chooseList(6);
    EXPECT_EQ(data::settings().currentList, 2);
    grabWindow(f.get(), "marketform-view-components");

    // Without a market "Indices": the last market in name order.
    f.reset();
    exec("DELETE FROM markt WHERE Market = 'Indices'");
    f = open(true);
    // With no Indices market, the mode falls back to the last market by name, Zulu, whose only
    // symbol is ZZ.
    EXPECT_EQ(f->marketCombo()->currentText(), "Zulu");
    EXPECT_EQ(column(f->marketView(), 0), std::vector<QString>{"ZZ"});
}

// ---- the five commands -------------------------------------------------------------------------

TEST_F(ListWindow, AddSelectedFollowsTheSelection) {
    // One run of Add Selected: the market shown, the rows selected in it and the members list 2
    // must have afterwards.
    struct Case {
        const char* what;
        const char* market;
        Set selected;
        Set list2;
    };
    const Set amex = {"IBM", "O'NEIL", "A%B", "A_B", "AB C", "XOM"};
    Set all = amex;
    all.insert("ASML.AS");
    // The "already in the list" case adds IBM again; the count check below, against the set size,
    // would catch a duplicate row.
    const Case cases[] = {
        {"none", "AMEX American Stock Exchange", {}, {"IBM", "ASML.AS"}},
        {"one", "AMEX American Stock Exchange", {"XOM"}, {"IBM", "ASML.AS", "XOM"}},
        {"several",
         "AMEX American Stock Exchange",
         {"O'NEIL", "A%B", "AB C"},
         {"IBM", "ASML.AS", "O'NEIL", "A%B", "AB C"}},
        {"all", "AMEX American Stock Exchange", amex, all},
        {"already in the list", "AMEX American Stock Exchange", {"IBM"}, {"IBM", "ASML.AS"}},
        {"empty view", "Empty", {}, {"IBM", "ASML.AS"}},
    };
    // Every case clears list2 for all symbols, reseeds IBM and ASML.AS and opens a fresh form, so
    // the cases do not depend on each other.
    for (const Case& c : cases) {
        exec("UPDATE fondsen SET list2 = 0");
        setList("IBM", 2, true);
        setList("ASML.AS", 2, true);
        auto f = open();
        chooseMarket(*f, c.market);
        select(f->marketView(), 0, c.selected);
        // Command 0 is Add Selected, as its tool tip shows in the tool tip test.
        f->runListCommand(0);
        EXPECT_EQ(members(2), c.list2) << c.what;
        EXPECT_EQ(columnSet(f->listView(), 1), c.list2) << c.what;
        EXPECT_EQ(f->listCount()->text(), QString::number(c.list2.size())) << c.what;
        // Once the command returns, the form must be idle and enabled again.
        EXPECT_FALSE(f->isBusy());
        EXPECT_TRUE(f->isEnabled());
    }
}

TEST_F(ListWindow, AddAllTakesTheWholeMarketWhateverIsSelected) {
    auto f = open();
    chooseMarket(*f, "Amsterdam");
    // INGA.AS is added after the view was filled, so it has no row; Add all still adds it, which
    // shows the command takes the market's symbols from the database rather than from the view.
    addSymbol(kAmsterdam, "INGA.AS", "ING", "Equity");  // not yet in the view
    select(f->marketView(), 0, {});
    // Command 1 is Add all; the empty selection does not matter to it.
    f->runListCommand(1);
    EXPECT_EQ(members(2), (Set{"IBM", "ASML.AS", "INGA.AS"}));
    EXPECT_EQ(columnSet(f->listView(), 1), (Set{"IBM", "ASML.AS", "INGA.AS"}));
    // An empty market view adds nothing.
    chooseMarket(*f, "Empty");
    f->runListCommand(1);
    // The Empty market added nothing, so list 2 keeps its three members.
    EXPECT_EQ(members(2).size(), 3u);
}

TEST_F(ListWindow, RemoveAllAsksFirst) {
    // Seeds list 3 with two symbols; chooseList(2) then makes list 3 current.
    setList("ZZ", 3, true);
    setList("IBM", 3, true);
    auto f = open();
    f->chooseList(2);
    // The dialog recorder gives this answer to the next question asked.
    dialogs().answer(platform::Answer::No);
    // Command 2 is Remove all, which asks before it removes anything.
    f->runListCommand(2);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "All symbols will be removed from list 3, are you sure?");
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::YesNo);
    // A No answer leaves the list and its counter unchanged.
    EXPECT_EQ(members(3), (Set{"ZZ", "IBM"}));
    EXPECT_EQ(f->listCount()->text(), "2");
    dialogs().answer(platform::Answer::Yes);
    f->runListCommand(2);
    EXPECT_TRUE(members(3).empty());
    // IBM also belongs to list 2 and stays there, since only list 3's column is cleared.
    EXPECT_EQ(members(2), (Set{"IBM", "ASML.AS"}));  // other lists keep theirs
    EXPECT_EQ(f->listView()->topLevelItemCount(), 0);
    EXPECT_EQ(f->listCount()->text(), "0");
    // An empty list view asks nothing.
    f->runListCommand(2);
    EXPECT_EQ(dialogs().shown().size(), 2u);
}

TEST_F(ListWindow, RemoveSelectedTakesTheRowsOutOfListAndView) {
    // List 2 now holds six symbols: the seeded two and these four.
    for (const char* s : {"O'NEIL", "A%B", "A_B", "AB C"}) setList(s, 2, true);
    auto f = open();
    struct Case {
        const char* what;
        Set selected;
        Set left;
    };
    // The cases share one form and run in order, so each starts from the members the case before
    // left.
    const Case cases[] = {
        {"none", {}, {"IBM", "ASML.AS", "O'NEIL", "A%B", "A_B", "AB C"}},
        {"two adjacent and two more", {"A%B", "A_B", "AB C", "O'NEIL"}, {"IBM", "ASML.AS"}},
        {"the rest", {"IBM", "ASML.AS"}, {}},
    };
    for (const Case& c : cases) {
        select(f->listView(), 1, c.selected);
        // Command 3 is Remove Selected, which removes without asking.
        f->runListCommand(3);
        EXPECT_EQ(members(2), c.left) << c.what;
        EXPECT_EQ(columnSet(f->listView(), 1), c.left) << c.what;
        EXPECT_EQ(f->listCount()->text(), QString::number(c.left.size())) << c.what;
    }
}

TEST_F(ListWindow, RemoveFromDatabaseAsksAndRefillsBothViews) {
    auto f = open();
    chooseMarket(*f, "AMEX American Stock Exchange");
    select(f->marketView(), 0, {"IBM", "O'NEIL", "AB C"});
    dialogs().answer(platform::Answer::No);
    // Command 4 is Remove from database; the No answer keeps IBM in the database.
    f->runListCommand(4);
    ASSERT_EQ(dialogs().shown().size(), 1u);
    // The text must match exactly, including the CRLF and the blanks that pad the second line.
    EXPECT_EQ(dialogs().shown()[0].text,
              "All selected symbols will be removed from the database\r\n"
              "                                 Are you sure?");
    EXPECT_TRUE(exists("IBM"));
    dialogs().answer(platform::Answer::Yes);
    f->runListCommand(4);
    for (const char* s : {"IBM", "O'NEIL", "AB C"}) EXPECT_FALSE(exists(s)) << s;
    EXPECT_TRUE(exists("A%B"));
    EXPECT_TRUE(exists("A_B"));
    // After deleting, the market view is refilled with the rows left and shows no deleted symbol.
    EXPECT_EQ(columnSet(f->marketView(), 0), (Set{"A%B", "A_B", "XOM"}));
    // The deleted symbol leaves the list view and its count too.
    EXPECT_EQ(columnSet(f->listView(), 1), (Set{"ASML.AS"}));
    EXPECT_EQ(f->listCount()->text(), "1");
    // Nothing selected: it still asks, deletes nothing.
    select(f->marketView(), 0, {});
    dialogs().answer(platform::Answer::Yes);
    f->runListCommand(4);
    EXPECT_EQ(dialogs().shown().size(), 3u);
    EXPECT_EQ(f->marketCount()->text(), "3");
    // An empty market view asks nothing.
    chooseMarket(*f, "Empty");
    // An empty market view raises no fourth question.
    f->runListCommand(4);
    EXPECT_EQ(dialogs().shown().size(), 3u);
}

TEST_F(ListWindow, ToolTipsFollowTheCurrentListAndTheCounts) {
    auto f = open();
    // Index 2 is list 3, which is empty.
    f->chooseList(2);  // list 3, empty
    // showCommandTip updates the first four tips; with no market and an empty list, the Add
    // Selected and Remove all tips stay empty.
    for (int i = 0; i < 4; ++i) f->showCommandTip(i);
    EXPECT_EQ(f->command(0)->toolTip(), "");  // no market chosen
    EXPECT_EQ(f->command(2)->toolTip(), "");  // the list count shows 0
    chooseMarket(*f, "Zulu");
    f->chooseList(1);
    // An Enter event sent to each of the five buttons updates its tip the same way, now with Zulu
    // chosen and list 2 current.
    QEvent enter(QEvent::Enter);
    for (int i = 0; i < 5; ++i) QApplication::sendEvent(f->command(i), &enter);
    EXPECT_EQ(f->command(0)->toolTip(), "Add Selected to list 2");
    EXPECT_EQ(f->command(1)->toolTip(), "Add all to list 2");
    EXPECT_EQ(f->command(2)->toolTip(), "Remove all from list 2");
    EXPECT_EQ(f->command(3)->toolTip(), "Remove Selected from list 2");
    // The database removal tip names no list.
    EXPECT_EQ(f->command(4)->toolTip(), "Remove from database");
}

// ---- copy, move and the popup's removal --------------------------------------------------------

TEST_F(ListWindow, CopyAndMoveThroughThePopupItems) {
    for (const char* s : {"O'NEIL", "A%B", "AB C"}) setList(s, 2, true);
    auto f = open();
    // Binds the shared popups to this form, so the items triggered below act on its views.
    popups_->setListWindow(f.get());
    // Copy all to list 5: every row, the view unchanged.
    select(f->listView(), 1, {"IBM"});
    // The item name ends in the target list number.
    popups_->trigger("menucopyalltolist5");
    EXPECT_EQ(members(5), (Set{"IBM", "ASML.AS", "O'NEIL", "A%B", "AB C"}));
    EXPECT_EQ(f->listView()->topLevelItemCount(), 5);
    // Copy selected to list 6.
    select(f->listView(), 1, {"O'NEIL", "AB C"});
    popups_->trigger("menucopyselectedtolist6");
    EXPECT_EQ(members(6), (Set{"O'NEIL", "AB C"}));
    // Move selected to list 7: out of list 2 and its view.
    select(f->listView(), 1, {"A%B", "O'NEIL"});
    popups_->trigger("menumoveselectedtolist7");
    EXPECT_EQ(members(7), (Set{"A%B", "O'NEIL"}));
    EXPECT_EQ(members(2), (Set{"IBM", "ASML.AS", "AB C"}));
    // After a move, the view shows exactly the members left in list 2.
    EXPECT_EQ(columnSet(f->listView(), 1), members(2));
    // Move all to list 8.
    popups_->trigger("menumovealltolist8");
    EXPECT_EQ(members(8), (Set{"IBM", "ASML.AS", "AB C"}));
    EXPECT_TRUE(members(2).empty());
    EXPECT_EQ(f->listView()->topLevelItemCount(), 0);
    // An empty view: nothing, not even a refill.
    setList("ZZ", 2, true);
    f->kopieernaarlijst(9, true, true);
    EXPECT_TRUE(members(9).empty());
    EXPECT_EQ(f->listView()->topLevelItemCount(), 0);
}

TEST_F(ListWindow, PopupRemovalNamesOneSymbolAndDeletesItAsStored) {
    // A symbol stored with a trailing blank, beside the plain IBM already seeded, and made a
    // member of list 2.
    addSymbol(kAmex, "IBM ", "Trailing blank", "Equity");
    setList("IBM ", 2, true);
    // What "A%B" and "A_B" would match as patterns.
    addSymbol(kAmex, "AXB", "Decoy", "Equity");
    auto f = open();
    popups_->setListWindow(f.get());
    chooseMarket(*f, "AMEX American Stock Exchange");
    select(f->marketView(), 0, {"IBM "});
    dialogs().answer(platform::Answer::No);
    // With one row selected, the removal item names that symbol in its question.
    popups_->trigger("menuRemovefromdatabase");
    ASSERT_EQ(dialogs().shown().size(), 1u);
    // The two blanks come from the stored trailing blank followed by the text's own blank.
    EXPECT_EQ(dialogs().shown()[0].text, "IBM  will be removed from database\r\n Are you sure?");
    EXPECT_TRUE(exists("IBM "));
    dialogs().answer(platform::Answer::Yes);
    popups_->trigger("menuRemovefromdatabase");
    // Only the symbol shown goes, not the one its trimmed text names.
    EXPECT_FALSE(exists("IBM "));
    EXPECT_TRUE(exists("IBM"));
    // The list view is refilled: "IBM " is gone and the plain IBM remains.
    EXPECT_EQ(columnSet(f->listView(), 1), (Set{"IBM", "ASML.AS"}));
    EXPECT_FALSE(row(f->marketView(), 0, "IBM ") != nullptr);
    // Several rows: about all selected symbols.
    select(f->marketView(), 0, {"A%B", "A_B"});
    dialogs().answer(platform::Answer::Yes);
    popups_->trigger("menuRemovefromdatabase");
    // With several rows selected, a general text is used; it differs from the button's text in
    // wording and in the blank that begins its second line.
    EXPECT_EQ(dialogs().shown().back().text,
              "All selected symbols will be removed from database\r\n Are you sure?");
    EXPECT_FALSE(exists("A%B"));
    EXPECT_FALSE(exists("A_B"));
    // AXB would also match A_B or A%B read as patterns; it survives, and so does "AB C".
    EXPECT_TRUE(exists("AXB"));
    EXPECT_TRUE(exists("AB C"));
}

// ---- row clicks, popups, keys, sorting ---------------------------------------------------------

TEST_F(ListWindow, RowClicksEnableThePageButtonsAndViewComponents) {
    auto f = open();
    f->show();
    chooseMarket(*f, "Indices");
    // clickRow clicks the given row; a click in the market view sets lastSel.
    clickRow(f->marketView(), row(f->marketView(), 0, "^DJI"));
    EXPECT_TRUE(f->lastSel);
    EXPECT_TRUE(f->viewButton()->isEnabled());
    // An index row enables View components and shows its popup item, but the profile button stays
    // disabled.
    EXPECT_TRUE(item("menuviewcomponents")->isVisible());
    EXPECT_FALSE(f->profileButton()->isEnabled());
    chooseMarket(*f, "AMEX American Stock Exchange");
    // Choosing another market turns the view button off again.
    EXPECT_FALSE(f->viewButton()->isEnabled());  // a new market disables them
    clickRow(f->marketView(), row(f->marketView(), 0, "IBM"));
    // For the equity row IBM the components item is hidden and all four page buttons are enabled.
    EXPECT_FALSE(item("menuviewcomponents")->isVisible());
    for (QPushButton* b :
         {f->profileButton(), f->newsButton(), f->researchButton(), f->optionsButton()})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // A click in the list view clears lastSel; for ASML.AS, Profile is enabled and Options is not.
    clickRow(f->listView(), row(f->listView(), 1, "ASML.AS"));
    EXPECT_FALSE(f->lastSel);
    EXPECT_TRUE(f->profileButton()->isEnabled());
    EXPECT_FALSE(f->optionsButton()->isEnabled());

    // Until the search library offers them, neither pages nor components can be opened.
    links().pages = links().components = false;
    chooseMarket(*f, "Indices");
    clickRow(f->marketView(), row(f->marketView(), 0, "^DJI"));
    EXPECT_FALSE(f->viewButton()->isEnabled());
    EXPECT_FALSE(item("menuviewcomponents")->isEnabled());
    chooseMarket(*f, "AMEX American Stock Exchange");
    clickRow(f->marketView(), row(f->marketView(), 0, "IBM"));
    EXPECT_FALSE(f->profileButton()->isEnabled());
}

TEST_F(ListWindow, PopupsTakeTheirStatesAtOpening) {
    // List 3 is made current before the form opens, so the popup texts name list 3.
    data::editSettings([&](data::Settings& s) { s.currentList = 3; });
    auto f = open();
    f->show();
    // No market chosen: no menu, the page items hidden.
    pressEmpty(f->marketView(), Qt::RightButton);
    EXPECT_FALSE(popups_->popmenu1()->isVisible());
    // An empty market view.
    chooseMarket(*f, "Empty");
    // A marker text that the empty-view popup is expected to leave unchanged.
    item("menuRemovefromdatabase")->setText("kept");
    pressEmpty(f->marketView(), Qt::RightButton);
    EXPECT_TRUE(popups_->popmenu1()->isVisible());
    popups_->popmenu1()->hide();
    // With no row, the add item keeps its general text and both add items are disabled, while
    // database removal stays enabled.
    EXPECT_EQ(item("menuaddselected")->text(), "Add selected to list 3");
    EXPECT_FALSE(item("menuaddselected")->isEnabled());
    EXPECT_FALSE(item("menuAddall")->isEnabled());
    EXPECT_EQ(item("menuRemovefromdatabase")->text(), "kept");
    EXPECT_TRUE(item("menuRemovefromdatabase")->isEnabled());
    // One US row, right-clicked: it names the symbol and offers every page.
    chooseMarket(*f, "AMEX American Stock Exchange");
    // A right click on one row names the symbol in the add and remove items and shows all five
    // page items.
    clickRow(f->marketView(), row(f->marketView(), 0, "IBM"), Qt::RightButton);
    EXPECT_TRUE(popups_->popmenu1()->isVisible());
    popups_->popmenu1()->hide();
    EXPECT_EQ(item("menuaddselected")->text(), "Add IBM to list 3");
    EXPECT_EQ(item("menuRemovefromdatabase")->text(), "Remove IBM from database");
    for (const char* i :
         {"mnuPopProfile", "mnuPopNews", "mnuPopResearch", "mnuPopOptions", "menustreepje"})
        EXPECT_TRUE(item(i)->isVisible()) << i;
    // The left button hides the page items again.
    clickRow(f->marketView(), row(f->marketView(), 0, "IBM"));
    EXPECT_FALSE(item("mnuPopProfile")->isVisible());

    // The list view's menu: list 3 current, one row.
    setList("ZZ", 3, true);
    setList("IBM", 3, true);
    f->chooseList(2);
    clickRow(f->listView(), row(f->listView(), 1, "ZZ"), Qt::RightButton);
    EXPECT_TRUE(popups_->popmenu2()->isVisible());
    popups_->popmenu2()->hide();
    EXPECT_EQ(item("menuRemoveselected")->text(), "Remove ZZ from list");
    EXPECT_EQ(item("menucopyselected")->text(), "Copy ZZ to");
    // Items whose target is the current list 3 are disabled for both copy and move, while other
    // targets stay enabled.
    EXPECT_FALSE(item("menucopyselectedtolist3")->isEnabled());
    EXPECT_FALSE(item("menumovealltolist3")->isEnabled());
    EXPECT_TRUE(item("menumovealltolist4")->isEnabled());
    // The copy-selected submenu uses "list N" and the copy-all submenu "List N".
    EXPECT_EQ(item("menucopyselectedtolist12")->text(), "list 12");
    EXPECT_EQ(item("menucopyalltolist12")->text(), "List 12");
}

TEST_F(ListWindow, CtrlASelectsEveryRowAndSortingFlips) {
    auto f = open();
    f->show();
    chooseMarket(*f, "AMEX American Stock Exchange");
    // Ctrl+Shift+A and a plain A select nothing; only Ctrl+A selects every row.
    key(f->marketView(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f->marketView()->selectedCount(), 0);
    key(f->marketView(), Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(f->marketView()->selectedCount(), 0);
    key(f->marketView(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f->marketView()->selectedCount(), 6);
    key(f->listView(), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A in the list view selects both of its rows.
    EXPECT_EQ(f->listView()->selectedCount(), 2);

    // Sorted ascending by "Name"; a click on it flips, again flips back; "Symbol" ascending.
    const auto names = [&] { return column(f->marketView(), 1); };
    EXPECT_EQ(names().front(), "");
    EXPECT_EQ(names().back(), "Underscore");
    // The first click on the Name header reverses the order and the second restores it; a click on
    // Symbol sorts by symbol, ascending.
    clickHeader(f->marketView(), 1);
    EXPECT_EQ(names().front(), "Underscore");
    clickHeader(f->marketView(), 1);
    EXPECT_EQ(names().back(), "Underscore");
    clickHeader(f->marketView(), 0);
    EXPECT_EQ(column(f->marketView(), 0),
              (std::vector<QString>{"A%B", "A_B", "AB C", "IBM", "O'NEIL", "XOM"}));
    // A new fill keeps the order chosen.
    chooseMarket(*f, "AMEX American Stock Exchange");
    EXPECT_EQ(column(f->marketView(), 0).front(), "A%B");
}

TEST_F(ListWindow, RenamingStoresTheNameAndKeepsTheListCurrent) {
    data::editSettings([&](data::Settings& s) { s.listNames[7] = "Old"; });
    setList("ZZ", 7, true);
    auto f = open();
    f->chooseList(6);
    // The name is stored with its blanks, while the combo entry shows it trimmed.
    f->listNameBox()->setText("  New name ");
    f->storeListName();
    // "x" is the default, so a missing setting would show as "x" instead of the stored text.
    EXPECT_EQ(data::getSetting("list7", "x"), "  New name ");
    EXPECT_EQ(data::settings().listNames[7], "  New name ");
    EXPECT_EQ(f->listCombo()->itemText(6), "list 7 - New name");
    // Renaming rewrites entry 6 in place; the combo keeps its 16 entries.
    EXPECT_EQ(f->listCombo()->count(), 16);
    // An empty name.
    f->listNameBox()->setText("");
    f->storeListName();
    // An empty name is stored as empty and the entry ends in "- ", while list 7 stays chosen,
    // current and shown.
    EXPECT_EQ(data::getSetting("list7", "x"), "");
    EXPECT_EQ(f->listCombo()->itemText(6), "list 7 - ");
    EXPECT_EQ(f->listCombo()->currentIndex(), 6);
    EXPECT_EQ(data::settings().currentList, 7);
    EXPECT_EQ(column(f->listView(), 1), std::vector<QString>{"ZZ"});
}

TEST_F(ListWindow, HelpTopicsOfWindowAndMenus) {
    // Creates an empty help.chm in the test path before any help is asked for.
    QFile help(path("help.chm"));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    auto f = open();
    f->show();
    // The help button and F1 in list management, F1 in view components, and the add and remove
    // help items give topics 100, 100, 120, 60 and 60, in that order.
    emit f->helpButton()->Click();
    key(f->listView(), Qt::Key_F1, Qt::NoModifier);
    auto v = open(true);
    v->show();
    key(v->marketView(), Qt::Key_F1, Qt::NoModifier);
    popups_->setListWindow(f.get());
    popups_->trigger("menuAddhelp");
    popups_->trigger("menuRemovehelp");
    EXPECT_EQ(helpTopics(), (std::vector<qint32>{100, 100, 120, 60, 60}));
}

// ---- View Components and the pages -------------------------------------------------------------

TEST_F(ListWindow, ViewComponentsClosesEarlierComponentListsAndOpensTheSearch) {
    // A real MDI area hosts the form next to windows with the captions the component viewer looks
    // for.
    QMdiArea area;
    area.show();
    auto* f = new marketform(false, popups_);
    QMdiSubWindow* sub = area.addSubWindow(f);
    sub->show();
    std::map<QString, QPointer<QMdiSubWindow>> others;
    // Subwindows captioned "^AEX", "omxs30.st" and "Search Symbol" must be closed by View
    // Components; "Downloader" must stay open.
    for (const char* caption : {"^AEX", "omxs30.st", "Search Symbol", "Downloader"}) {
        QMdiSubWindow* w = area.addSubWindow(new QWidget);
        w->setWindowTitle(caption);
        w->show();
        others[caption] = w;
    }
    // With lastSel false, viewSelectedIndex takes the row selected in the list view, here ^DJI.
    setList("^DJI", 2, true);
    f->chooseList(1);
    select(f->listView(), 1, {"^DJI"});
    f->lastSel = false;
    f->viewSelectedIndex();
    EXPECT_EQ(links().componentsShown, std::vector<QString>{"^DJI"});
    EXPECT_FALSE(others["^AEX"]->isVisible());
    EXPECT_FALSE(others["omxs30.st"]->isVisible());
    EXPECT_FALSE(others["Search Symbol"]->isVisible());
    EXPECT_TRUE(others["Downloader"]->isVisible());
    // From the market view; without a selected row nothing happens.
    chooseMarket(*f, "Indices");
    f->lastSel = true;
    f->viewSelectedIndex();
    EXPECT_EQ(links().componentsShown.size(), 1u);
    select(f->marketView(), 0, {"^AEX"});
    popups_->setListWindow(f);
    // No right click prepared the item, so the test makes it visible before triggering it.
    item("menuviewcomponents")->setVisible(true);
    popups_->trigger("menuviewcomponents");
    EXPECT_EQ(links().componentsShown.back(), "^AEX");
}

TEST_F(ListWindow, PageOpenersTakeTheSymbolOfTheViewClickedLast) {
    // A symbol stored with blanks on both sides is added to AMEX and to list 2, and then selected
    // in both views.
    addSymbol(kAmex, " GE ", "Blanks", "Equity");
    setList(" GE ", 2, true);
    auto f = open();
    popups_->setListWindow(f.get());
    chooseMarket(*f, "AMEX American Stock Exchange");
    select(f->marketView(), 0, {" GE "});
    select(f->listView(), 1, {" GE "});
    // The market view's symbol is trimmed, the list view's kept as it is.
    item("mnuPopNews")->setVisible(true);
    popups_->trigger("mnuPopNews");
    EXPECT_TRUE(f->lastSel);
    popups_->trigger("mnuPopProfile2");
    EXPECT_FALSE(f->lastSel);
    // The options button follows lastSel, set by hand here, and so takes the market view's symbol.
    f->lastSel = true;
    emit f->optionsButton()->clicked();
    using P = std::pair<SymbolPage, QString>;
    EXPECT_EQ(links().pagesOpened, (std::vector<P>{{SymbolPage::News, "ge"},
                                                   {SymbolPage::Profile, " ge "},
                                                   {SymbolPage::Options, "ge"}}));
    // Without a selected row no page opens, Profile and Research included.
    links().pagesOpened.clear();
    // Neither view now has a selected row, so all four direct openers do nothing.
    select(f->listView(), 1, {});
    f->lastSel = false;
    f->sProfile();
    f->sNews();
    f->sResearch();
    f->sOptions();
    EXPECT_TRUE(links().pagesOpened.empty());
}

// ---- while a command runs ----------------------------------------------------------------------

TEST_F(ListWindow, ControlsWaitWhileACommandYields) {
    auto f = open();
    popups_->setListWindow(f.get());
    chooseMarket(*f, "AMEX American Stock Exchange");
    select(f->marketView(), 0, {"O'NEIL", "A%B", "XOM"});
    bool checked = false;
    // The zero timer fires while the command processes events at a yield, so the body sees the
    // form mid-command.
    QTimer::singleShot(0, f.get(), [&] {
        checked = true;
        EXPECT_TRUE(f->isBusy());
        for (QWidget* w :
             {static_cast<QWidget*>(f->marketCombo()), static_cast<QWidget*>(f->listCombo()),
              static_cast<QWidget*>(f->command(1)), static_cast<QWidget*>(f->listView())})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        // Another list chosen meanwhile, and the popup's items, are not taken.
        f->listCombo()->setCurrentIndex(5);
        // Choosing list 6 through the combo and the pick handler, and the two popup items, are all
        // ignored: list 6 and list 9 stay empty, the current list stays 2, and list 2 gains only
        // the three selected rows.
        f->listPicked();
        popups_->trigger("menucopyalltolist9");
        popups_->trigger("menuAddall");
    });
    f->runListCommand(0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(members(2), (Set{"IBM", "ASML.AS", "O'NEIL", "A%B", "XOM"}));
    EXPECT_TRUE(members(6).empty());
    EXPECT_TRUE(members(9).empty());
    EXPECT_EQ(data::settings().currentList, 2);
    EXPECT_TRUE(f->isEnabled());
    EXPECT_TRUE(f->marketCombo()->isEnabled());
}

TEST_F(ListWindow, ClosingWhileACommandYieldsEndsTheCommand) {
    QMdiArea area;
    // A QPointer turns null once the form is deleted, so deletion can be checked without touching
    // freed memory.
    QPointer<marketform> f = new marketform(false, popups_);
    QMdiSubWindow* sub = area.addSubWindow(f);
    // With WA_DeleteOnClose, closing queues a deferred delete instead of deleting at once.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    chooseMarket(*f, "AMEX American Stock Exchange");
    select(f->marketView(), 0, {"A%B", "A_B", "AB C", "IBM", "O'NEIL", "XOM"});
    // The subwindow is closed at the command's first yield.
    QTimer::singleShot(0, sub, [sub] { EXPECT_TRUE(sub->close()); });
    f->runListCommand(0);
    // The command ended at the yield after its first symbol; the window goes once it returned.
    EXPECT_EQ(members(2).size(), 3u);
    // The form is still alive after the command returns; it goes only when the deferred delete is
    // processed.
    ASSERT_FALSE(f.isNull());
    EXPECT_FALSE(sub->isVisible());
    // Processes queued deferred deletions, which removes the closed form.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());

    // A fill that yields when the window closes.
    QPointer<marketform> g = new marketform(false, popups_);
    QMdiSubWindow* sub2 = area.addSubWindow(g);
    sub2->setAttribute(Qt::WA_DeleteOnClose);
    sub2->show();
    // The close is queued before the fill starts; the fill yields, the close runs, and after
    // flushing the second form is gone.
    QTimer::singleShot(0, sub2, [sub2] { sub2->close(); });
    chooseMarket(*g, "AMEX American Stock Exchange");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(g.isNull());
}

// ---- the main window's Portfolio entries -------------------------------------------------------

TEST_F(ListWindow, PortfolioEntriesOpenTheWindowInItsTwoModes) {
    shell::Hoofdform h;
    // The list entry starts disabled and installListWindows enables it.
    EXPECT_FALSE(h.menuStates().enabled("menustocklistopen"));
    lists::installListWindows(h);
    EXPECT_TRUE(h.menuStates().enabled("menustocklistopen"));
    EXPECT_TRUE(h.menuStates().enabled("menuView"));
    // The command opens one list window in list management mode, bound to the popups.
    h.runCommand(shell::Command::ListManagement);
    auto open = h.childWindows(shell::Window::ListWindow);
    ASSERT_EQ(open.size(), 1u);
    auto* form = qobject_cast<marketform*>(open[0]->widget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(open[0]->windowTitle(), "List management");
    EXPECT_EQ(lists::listPopups(&h)->listWindow(), form);
    // View Components leaves exactly one list window child, now titled "View components" and
    // showing only the indices.
    h.runCommand(shell::Command::ViewComponents);
    open = h.childWindows(shell::Window::ListWindow);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->windowTitle(), "View components");
    EXPECT_EQ(columnSet(qobject_cast<marketform*>(open[0]->widget())->marketView(), 0),
              (Set{"^DJI", "^AEX"}));
    grabWindow(&h, "marketform-in-main-window");
}

// The menu images of a main window that has none to give.
class NoImages : public menus::ImageSource {
  public:
    // Reports no images, so menu attachment works without any pictures.
    int count() const override { return 0; }
    QPixmap picture(int) const override { return {}; }
    menus::PictureKind kind(int) const override { return menus::PictureKind::None; }
};

// The right-click menus are hidden menus of the main window: its owner-drawn menus prepare and
// paint them as they do the menu bar's, and give them back when they let the window go.
TEST_F(ListWindow, RightClickMenusAreTheMainWindowsOwnerDrawnMenus) {
    shell::Hoofdform h;
    lists::installListWindows(h);
    lists::ListPopups* popups = lists::listPopups(&h);
    QMenu* market = popups->popmenu1();
    QMenu* list = popups->popmenu2();
    QMenu* copySelected = popups->item("menucopyselected")->menu();
    ASSERT_NE(copySelected, nullptr);
    // The market popup's action is hidden, while the list popup's action belongs to the menu bar.
    EXPECT_FALSE(market->menuAction()->isVisible());
    EXPECT_TRUE(h.menuBar()->actions().contains(list->menuAction()));
    // Attaching ties each popup, and the copy-selected submenu, to the main window and gives it a
    // style of its own.
    menus::attachMenus(&h, NoImages());
    for (QMenu* m : {market, list, copySelected}) {
        EXPECT_EQ(menus::windowOfPopup(m), &h) << m->objectName().toStdString();
        EXPECT_NE(m->style(), QApplication::style());
    }

    h.show();
    h.runCommand(shell::Command::ListManagement);
    auto* form = qobject_cast<marketform*>(h.childWindows(shell::Window::ListWindow)[0]->widget());
    ASSERT_NE(form, nullptr);
    chooseMarket(*form, "AMEX American Stock Exchange");
    clickRow(form->marketView(), row(form->marketView(), 0, "IBM"), Qt::RightButton);
    ASSERT_TRUE(market->isVisible());
    // Prepared on opening: every shown item measured and stored, at the engine's sizes.
    menus::clsMyMenu* store = menus::menuStore(&h);
    ASSERT_NE(store, nullptr);
    QAction* add = popups->item("menuaddselected");
    ASSERT_TRUE(store->SetMenuID(add, market, false));
    EXPECT_EQ(store->Caption(), "Add IBM to list 2");
    EXPECT_EQ(store->OriginalCaption(), "Add IBM to list 2");
    // Each item's width is the panel width plus the check mark room, and its height is the store's
    // item height.
    EXPECT_EQ(market->actionGeometry(add).width(), store->PanelWidth() + menus::kCheckMarkRoom);
    EXPECT_EQ(market->actionGeometry(add).height(), store->ItemHeight());
    grabWindow(market, "marketform-popmenu1");
    market->hide();
    clickRow(form->listView(), row(form->listView(), 1, "IBM"), Qt::RightButton);
    ASSERT_TRUE(list->isVisible());
    // The list popup was prepared on opening too, with the row's symbol in its caption.
    ASSERT_TRUE(store->SetMenuID(popups->item("menuRemoveselected"), list, false));
    EXPECT_EQ(store->Caption(), "Remove IBM from list");
    grabWindow(list, "marketform-popmenu2");
    list->hide();

    // Detaching returns every popup to no window and the application style.
    menus::detachMenus(&h);
    for (QMenu* m : {market, list, copySelected}) {
        EXPECT_EQ(menus::windowOfPopup(m), nullptr);
        EXPECT_EQ(m->style(), QApplication::style());
    }
}

}  // namespace
