/*
 * Tests the plain rule functions behind a market and list form: which markets the market list
 * offers, the name column, button states after a row click, popup menu states at opening, tool
 * tips, the flag writes of copy and move, question texts, the select-all key and header sorting.
 * Each test passes plain values and compares the returned struct or string, so no form is needed.
 * Menu rules return a MenuOpening whose items map an item name to optional visible, enabled and
 * caption values. The helpers vis, en and cap read that map, and "-" stands for an item the rule
 * left untouched.
 */
#include <gtest/gtest.h>

#include "lists/marketformrules.h"

namespace {

using namespace lists;

// ---- entries -----------------------------------------------------------------------------------

TEST(MarketFormRules, MarketEntriesShowExchangeNamesAndStopAfterIndicesForComponents) {
    // "Indices" is the third of four markets. The components list, from the call with true, ends
    // after it and so drops "Zulu". The full list keeps all four markets in order, giving AMEX a
    // longer text and leaving Amsterdam's name as it is.
    const std::vector<Market> markets = {
        {"AMEX", 10}, {"Amsterdam", 11}, {"Indices", 89}, {"Zulu", 13}};
    const std::vector<MarketEntry> all = marketEntries(markets, false);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].text, "AMEX American Stock Exchange");
    EXPECT_EQ(all[0].id, 10);
    EXPECT_EQ(all[1].text, "Amsterdam");
    const std::vector<MarketEntry> components = marketEntries(markets, true);
    ASSERT_EQ(components.size(), 3u);
    EXPECT_EQ(components.back().id, 89);
    // Only the exact name counts: without it every market is added.
    EXPECT_EQ(marketEntries({{"indices", 5}, {"Zulu", 6}}, true).size(), 2u);

    // Ordering ignores case. "amsterdam" is a prefix of "AMSTERDAM X", so it comes first, and
    // "AMEX" comes before "amsterdam".
    EXPECT_TRUE(marketEntryBefore("amsterdam", "AMSTERDAM X"));
    EXPECT_TRUE(marketEntryBefore("AMEX", "amsterdam"));
    // The list name is trimmed of blanks. An empty name still keeps the "list 7 - " prefix,
    // trailing blank included.
    EXPECT_EQ(listEntry(7, ""), "list 7 - ");
    EXPECT_EQ(listEntry(12, "  Tech  "), "list 12 - Tech");
}

TEST(MarketFormRules, NameColumnTakesTheIndexNameInUpperCase) {
    // A symbol found in the index table takes that table's name. Any other symbol keeps the stored
    // name.
    EXPECT_EQ(displayName("^DJI", "stored"), "DOW 30 INDUSTRIAL");
    EXPECT_EQ(displayName("^dji", "stored"), "stored");  // the table is matched exactly
    EXPECT_EQ(displayName("IBM", "Intl Business"), "Intl Business");
}

// ---- row clicks --------------------------------------------------------------------------------

TEST(MarketFormRules, RowClicksEnableButtonsByRegionSelectionAndMarket) {
    // One row click and the states expected from it. The three optional fields are std::nullopt
    // where the rule leaves that control unchanged.
    struct Case {
        const char* what;
        bool market;  // market view (else list view)
        int rows, selected;
        const char* marketText;
        const char* text;
        bool profile, research, news, options;
        std::optional<bool> view, itemVisible, itemEnabled;
    };
    const std::optional<bool> none;
    const Case cases[] = {
        {"US stock", true, 3, 1, "AMEX", "IBM", true, true, true, true, false, false, none},
        {"Australia", true, 3, 1, "ASX", "BHP.AX", true, true, true, false, false, false, none},
        {"Asia", true, 3, 1, "HKSE", "0005.HK", false, true, true, false, false, false, none},
        {"unknown region", true, 3, 1, "TSX", "RY.TO", false, false, false, false, false, false,
         none},
        {"index in another market", true, 3, 1, "AMEX", "^AEX.AS", true, true, true, false, false,
         false, none},
        {"several rows", true, 3, 2, "AMEX", "", false, false, false, false, false, false, none},
        {"Indices, one row", true, 3, 1, "Indices", "^DJI", false, false, false, false, true, true,
         true},
        {"Indices, two rows", true, 3, 2, "Indices", "", false, false, false, false, false, true,
         false},
        {"list: index", false, 3, 1, "", "^GSPC", true, true, true, true, true, true, true},
        {"list: OMXS30", false, 3, 1, "", "omxs30.st", false, false, false, false, true, true,
         true},
        {"list: index with dot", false, 3, 1, "", "^AEX.AS", false, false, false, false, true, true,
         true},
        {"list: Europe", false, 3, 1, "", "BMW.DE", true, true, true, false, false, false, none},
        {"list: several", false, 3, 2, "", "", false, false, false, false, false, false, none},
    };
    // Market cases go through marketRowClick with the market's text, and list cases go through
    // listRowClick without one. For example, "Indices, two rows" expects every button off, no view
    // command, and a view item that is visible but disabled.
    for (const Case& c : cases) {
        const RowClickStates s = c.market ? marketRowClick(c.rows, c.selected, c.marketText, c.text)
                                          : listRowClick(c.rows, c.selected, c.text);
        EXPECT_EQ(s.profile, c.profile) << c.what;
        EXPECT_EQ(s.research, c.research) << c.what;
        EXPECT_EQ(s.news, c.news) << c.what;
        EXPECT_EQ(s.options, c.options) << c.what;
        EXPECT_EQ(s.commandview, c.view) << c.what;
        EXPECT_EQ(s.viewItemVisible, c.itemVisible) << c.what;
        EXPECT_EQ(s.viewItemEnabled, c.itemEnabled) << c.what;
    }
}

// ---- popup menus -------------------------------------------------------------------------------

// The state an item is left in, "-" for unchanged.
std::string vis(const MenuOpening& m, const char* item) {
    const auto it = m.items.find(QString::fromLatin1(item));
    // An item missing from the map and one whose visible value is unset both read as "-". The
    // tests therefore cannot tell these two apart.
    if (it == m.items.end() || !it->visible) return "-";
    return *it->visible ? "shown" : "hidden";
}
std::string en(const MenuOpening& m, const char* item) {
    const auto it = m.items.find(QString::fromLatin1(item));
    if (it == m.items.end() || !it->enabled) return "-";
    return *it->enabled ? "on" : "off";
}
QString cap(const MenuOpening& m, const char* item) {
    const auto it = m.items.find(QString::fromLatin1(item));
    // Like vis and en, cap reads an absent item or an unset caption as "-".
    return it == m.items.end() || !it->caption ? QStringLiteral("-") : *it->caption;
}

TEST(MarketFormRules, MarketMenuAtOpeningByRegionAndSelection) {
    struct Case {
        const char* what;
        bool chosen, right;
        int rows, selected;
        const char* text;
        const char* addCaption;
        const char* removeCaption;
        std::string profile, news, research, options, separator;
        bool show;
    };
    // Only a right click with a market chosen shows the menu. One selected row names the symbol in
    // both captions, while several rows give the generic "Add Selected to list" without a number.
    // An empty view shows the menu with only the add caption set.
    const Case cases[] = {
        {"no market", false, true, 3, 1, "IBM", "-", "-", "hidden", "hidden", "hidden", "hidden",
         "hidden", false},
        {"left button", true, false, 3, 1, "IBM", "-", "-", "hidden", "hidden", "hidden", "hidden",
         "hidden", false},
        {"empty view", true, true, 0, 0, "", "Add selected to list 3", "-", "hidden", "hidden",
         "hidden", "hidden", "hidden", true},
        {"US", true, true, 3, 1, "IBM", "Add IBM to list 3", "Remove IBM from database", "shown",
         "shown", "shown", "shown", "shown", true},
        {"Australia", true, true, 3, 1, "BHP.AX", "Add BHP.AX to list 3",
         "Remove BHP.AX from database", "shown", "shown", "shown", "hidden", "shown", true},
        {"Asia", true, true, 3, 1, "0005.HK", "Add 0005.HK to list 3",
         "Remove 0005.HK from database", "hidden", "shown", "shown", "hidden", "shown", true},
        {"unknown", true, true, 3, 1, "RY.TO", "Add RY.TO to list 3", "Remove RY.TO from database",
         "hidden", "hidden", "hidden", "hidden", "hidden", true},
        {"index with suffix", true, true, 3, 1, "^AEX.AS", "Add ^AEX.AS to list 3",
         "Remove ^AEX.AS from database", "hidden", "hidden", "hidden", "hidden", "shown", true},
        {"index without dot", true, true, 3, 1, "^GSPC", "Add ^GSPC to list 3",
         "Remove ^GSPC from database", "shown", "shown", "shown", "shown", "shown", true},
        {"several rows", true, true, 3, 2, "", "Add Selected to list",
         "Remove Selected from database", "hidden", "hidden", "hidden", "hidden", "hidden", true},
    };
    for (const Case& c : cases) {
        MarketMenuInput in;
        in.marketChosen = c.chosen;
        in.rightButton = c.right;
        in.rowCount = c.rows;
        in.selectedCount = c.selected;
        in.selectedText = c.text;
        // The current list stays at 3, so every caption that names a list ends in "list 3".
        in.currentList = 3;
        const MenuOpening m = marketMenuOpening(in);
        EXPECT_EQ(cap(m, "menuaddselected"), c.addCaption) << c.what;
        EXPECT_EQ(cap(m, "menuRemovefromdatabase"), c.removeCaption) << c.what;
        EXPECT_EQ(vis(m, "mnuPopProfile"), c.profile) << c.what;
        EXPECT_EQ(vis(m, "mnuPopNews"), c.news) << c.what;
        EXPECT_EQ(vis(m, "mnuPopResearch"), c.research) << c.what;
        EXPECT_EQ(vis(m, "mnuPopOptions"), c.options) << c.what;
        EXPECT_EQ(vis(m, "menustreepje"), c.separator) << c.what;
        EXPECT_EQ(m.show, c.show) << c.what;
        // The removal item is never disabled.
        EXPECT_EQ(en(m, "menuRemovefromdatabase"), "-") << c.what;
        // The add items are checked only when the menu shows. They are on when the view has rows
        // and off for the empty view.
        if (c.show) {
            const std::string on = c.rows > 0 ? "on" : "off";
            EXPECT_EQ(en(m, "menuaddselected"), on) << c.what;
            EXPECT_EQ(en(m, "menuAddall"), on) << c.what;
        }
    }
}

TEST(MarketFormRules, ListMenuAtOpeningDisablesTheCurrentListAndOffersPages) {
    ListMenuInput in;
    in.rightButton = true;
    in.rowCount = 4;
    in.selectedCount = 1;
    in.selectedSymbol = "BMW.DE";
    in.currentList = 5;
    MenuOpening m = listMenuOpening(in);
    EXPECT_TRUE(m.show);
    EXPECT_EQ(cap(m, "menuRemoveselected"), "Remove BMW.DE from list");
    EXPECT_EQ(cap(m, "menucopyselected"), "Copy BMW.DE to");
    EXPECT_EQ(cap(m, "menumoveselected"), "Move BMW.DE to");
    // Each of the four families has items numbered 1 to 16. With current list 5, each family
    // disables only its item 5, which gives 4 off and 60 on.
    int off = 0, on = 0;
    for (const ListFamily& f : listFamilies())
        for (int n = 1; n <= 16; ++n) {
            // An item's name is the family's itemPrefix followed by its number.
            const std::string state =
                en(m, (QString::fromLatin1(f.itemPrefix) + QString::number(n)).toLatin1());
            (state == "off" ? off : on) += 1;
            if (n == 5) {
                EXPECT_EQ(state, "off") << f.itemPrefix;
            }
        }
    EXPECT_EQ(off, 4);
    EXPECT_EQ(on, 60);
    // Europe: Profile, News, Research, no Options.
    EXPECT_EQ(vis(m, "mnuPopProfile2"), "shown");
    EXPECT_EQ(vis(m, "mnuPopOptions2"), "hidden");
    EXPECT_EQ(vis(m, "mnuPopstreepje2"), "shown");

    // Several rows: the plain captions, and every page item (an empty symbol counts as US).
    in.selectedCount = 3;
    // With three rows selected, the captions lose the symbol and every page item shows.
    m = listMenuOpening(in);
    EXPECT_EQ(cap(m, "menuRemoveselected"), "Remove selected from list");
    EXPECT_EQ(cap(m, "menucopyselected"), "Copy selected to");
    EXPECT_EQ(cap(m, "menumoveselected"), "Move selected to");
    for (const char* item :
         {"mnuPopProfile2", "mnuPopNews2", "mnuPopResearch2", "mnuPopOptions2", "mnuPopstreepje2"})
        EXPECT_EQ(vis(m, item), "shown") << item;

    // An empty view: removal disabled, copy and move keep their captions.
    in.rowCount = 0;
    in.selectedCount = 0;
    // With no rows, both removal items are disabled. The copy caption is left alone (cap gives
    // "-"), but copying everything to list 1 stays enabled.
    m = listMenuOpening(in);
    EXPECT_EQ(en(m, "menuRemoveselected"), "off");
    EXPECT_EQ(en(m, "menuRemoveall"), "off");
    EXPECT_EQ(cap(m, "menuRemoveselected"), "Remove selected from list");
    EXPECT_EQ(cap(m, "menucopyselected"), "-");
    EXPECT_EQ(en(m, "menucopyalltolist1"), "on");

    // An index with a suffix: no page items, the separator stays.
    in.rowCount = 2;
    in.selectedCount = 1;
    in.selectedSymbol = "^AEX.AS";
    // A suffixed index symbol hides the page items but keeps the separator shown.
    m = listMenuOpening(in);
    EXPECT_EQ(vis(m, "mnuPopNews2"), "hidden");
    EXPECT_EQ(vis(m, "mnuPopstreepje2"), "shown");

    // The left button only hides the page items.
    in.rightButton = false;
    // A left click does not show the menu. It hides the page items and leaves the copy items
    // unset.
    m = listMenuOpening(in);
    EXPECT_FALSE(m.show);
    EXPECT_EQ(vis(m, "mnuPopProfile2"), "hidden");
    EXPECT_EQ(en(m, "menucopyalltolist1"), "-");

    // A current list outside 1 to 16 disables none.
    in.rightButton = true;
    in.currentList = 0;
    // List 0 matches no item number, so all 16 move items stay on.
    m = listMenuOpening(in);
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(en(m, (QStringLiteral("menumovealltolist") + QString::number(n)).toLatin1()),
                  "on");
}

// Only item 12 of the first family has a lower-case caption. Item 11 of that family, and item 12
// of the other three families, start with "List".
TEST(MarketFormRules, ListItemCaptionsKeepTheirOneLowerCaseItem) {
    const std::vector<ListFamily>& f = listFamilies();
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(listItemCaption(f[0], 12), "list 12");
    EXPECT_EQ(listItemCaption(f[0], 11), "List 11");
    for (size_t i = 1; i < f.size(); ++i) EXPECT_EQ(listItemCaption(f[i], 12), "List 12");
}

// When pages are unavailable, a US symbol still shows the profile item, but the item is disabled.
TEST(MarketFormRules, PageItemsStayDisabledWithoutThePages) {
    MarketMenuInput in;
    in.marketChosen = in.rightButton = true;
    in.rowCount = in.selectedCount = 1;
    in.selectedText = "IBM";
    in.pagesAvailable = false;
    const MenuOpening m = marketMenuOpening(in);
    EXPECT_EQ(vis(m, "mnuPopProfile"), "shown");
    EXPECT_EQ(en(m, "mnuPopProfile"), "off");
}

// ---- commands ----------------------------------------------------------------------------------

TEST(MarketFormRules, ToolTipsNameTheCurrentListUnlessThereIsNothingToDo) {
    // A tip of std::nullopt stands for a command index that has no tip. An empty QString means the
    // command has nothing to do in that view.
    struct Case {
        int index;
        bool marketChosen;
        const char* count;
        std::optional<QString> tip;
    };
    // Indices 0 and 1 give a tip only when a market is chosen, and indices 2 and 3 only when it is
    // not. Index 4 is outside the commands.
    const Case cases[] = {
        {0, true, "0", QString("Add Selected to list 3")},
        {0, false, "5", QString()},
        {1, true, "0", QString("Add all to list 3")},
        {1, false, "5", QString()},
        {2, false, "5", QString("Remove all from list 3")},
        {2, true, "0", QString()},
        {3, false, "5", QString("Remove Selected from list 3")},
        {3, true, "0", QString()},
        {4, true, "5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandToolTip(c.index, 3, c.marketChosen, c.count), c.tip) << c.index;
}

TEST(MarketFormRules, CopyAndMoveWriteTheTargetThenClearTheCurrentList) {
    // Rows A and C are selected and B is not, so selected-only writes touch just A and C.
    const std::vector<ViewRow> rows = {{"A", true}, {"B", false}, {"C", true}};
    using W = std::vector<FlagWrite>;
    struct Case {
        const char* what;
        std::vector<ViewRow> rows;
        int target;
        bool all, move;
        W writes;
    };
    // Writes come in row order. A move writes each row's target flag and then clears the current
    // list for that same row: A to list5, A off list2, and so on. The result is empty when nothing
    // is selected, when the view is empty, when the target equals the current list 2, or when the
    // target is outside 1 to 16.
    const Case cases[] = {
        {"copy all", rows, 5, true, false,
         W{{"A", "list5", true}, {"B", "list5", true}, {"C", "list5", true}}},
        {"copy selected", rows, 5, false, false, W{{"A", "list5", true}, {"C", "list5", true}}},
        {"move selected", rows, 5, false, true,
         W{{"A", "list5", true},
           {"A", "list2", false},
           {"C", "list5", true},
           {"C", "list2", false}}},
        {"move all",
         {{"B", false}},
         16,
         true,
         true,
         W{{"B", "list16", true}, {"B", "list2", false}}},
        {"nothing selected", {{"A", false}, {"B", false}}, 5, false, true, W{}},
        {"empty view", {}, 5, true, true, W{}},
        {"onto its own list", rows, 2, true, true, W{}},
        {"no such list", rows, 17, true, false, W{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(copyMoveWrites(c.rows, c.target, c.all, c.move, 2), c.writes) << c.what;
}

TEST(MarketFormRules, QuestionsKeepTheirTexts) {
    // The texts are compared exactly, including the CRLF and the run of blanks before "Are you
    // sure?".
    EXPECT_EQ(removeAllQuestion(3), "All symbols will be removed from list 3, are you sure?");
    EXPECT_EQ(removeFromDatabaseButtonQuestion(),
              "All selected symbols will be removed from the database\r\n"
              "                                 Are you sure?");
    EXPECT_EQ(removeFromDatabaseQuestion(QString("IBM")),
              "IBM will be removed from database\r\n Are you sure?");
    EXPECT_EQ(removeFromDatabaseQuestion(std::nullopt),
              "All selected symbols will be removed from database\r\n Are you sure?");
}

// ---- keys and sorting --------------------------------------------------------------------------

TEST(MarketFormRules, OnlyCtrlAloneWithASelectsAll) {
    // Select-all needs the A key with Control alone. Adding Shift or Alt, or using no modifier,
    // does not count.
    EXPECT_TRUE(isSelectAll(Qt::Key_A, Qt::ControlModifier));
    EXPECT_FALSE(isSelectAll(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(isSelectAll(Qt::Key_A, Qt::NoModifier));
    EXPECT_FALSE(isSelectAll(Qt::Key_A, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(isSelectAll(Qt::Key_B, Qt::ControlModifier));
}

TEST(MarketFormRules, HeaderClicksFlipTheSortColumnAndStartOthersAscending) {
    SortState s{1, true, true};
    // Clicking the sorted column flips its direction, and clicking another column starts it
    // ascending. A click also turns sorting on when it was off.
    s = sortAfterHeaderClick(s, 1);
    EXPECT_FALSE(s.ascending);
    s = sortAfterHeaderClick(s, 1);
    EXPECT_TRUE(s.ascending);
    s = sortAfterHeaderClick(s, 1);
    s = sortAfterHeaderClick(s, 0);
    EXPECT_EQ(s.column, 0);
    EXPECT_TRUE(s.ascending);
    s = sortAfterHeaderClick(SortState{2, false, false}, 0);
    EXPECT_TRUE(s.on);
}

}  // namespace
