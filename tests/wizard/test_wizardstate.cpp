/*
 * Checks the wizard's fixed tables and the pure helpers built on them, without showing any page.
 * The market, format and MetaStock version tables are compared entry by entry with expected rows.
 * The summary helpers get hand-built WizardState values and must name the choices in table order.
 * labelText is tried on access-key captions, and the default data folder is checked against the
 * platform root folder. Only the folder test uses the TestEnv fixture.
 */
#include <gtest/gtest.h>

#include "data/globals.h"
#include "platform/folders.h"
#include "testenv.h"
#include "wizard/wizardstate.h"

using namespace wizard;

namespace {

// The market table row by row: flag, code, list, market id, list name, loader name and the
// texts of the later pages.
TEST(WizardTables, MarketRows) {
    // One expected market entry; flags 5, 8 and 16 carry empty strings and list 0 because they
    // have no code, list or market id.
    struct Row {
        int flag;
        const char* code;
        int list;
        const char* id;
        const char* listName;
        const char* loaderName;
        const char* failedName;
        const char* summaryName;
    };
    // Each row is looked up through wizardMarket(flag), so this checks each flag's contents, not
    // the order of kWizardMarkets.
    const Row rows[] = {
        {1, "udj", 1, "91", "Dow Jones Industrial", "Dow Jones Industrial", "Dow Jones",
         "Dow Jones Industrial"},
        {2, "gin", 2, "89", "International Indices", "International Indices",
         "International Indices", "International Indices"},
        {3, "usp", 3, "91", "S&P 500", "S&P 500", "S&&P 500", "S&P 500"},
        {4, "ain", 4, "89", "Australian Indices", "Australian Indices", "Australian Indices",
         "Australian Indices"},
        {5, "", 0, "", "", "", "", "Nasdaq 100"},
        {6, "aas", 5, "93", "Australian Market", "Australian Market", "Australian Stocks",
         "Australian Market"},
        {7, "nnz", 6, "80", "New Zealand Market", "New Zealand Market", "New Zealand Stocks",
         "New Zealand Market"},
        {8, "", 0, "", "", "", "", "Canadian Market"},
        {9, "sst", 7, "82", "Swedish Market", "Swedish Market", "Swedish Stocks", "Swedish Market"},
        {10, "dum", 8, "94", "Dutch Market", "Dutch Market", "Dutch Stocks", "Dutch Market"},
        {11, "nwm", 9, "81", "Norwegian Market", "Norwegian Market", "Norwegian Stocks",
         "Norwegian Market"},
        {12, "sim", 10, "109", "Singapore Market", "Singapore Market", "Singapore Stocks",
         "Singapore Market"},
        {13, "ft1", 11, "95", "London FTSE 100 & 250", "London FTSE 100 && 250",
         "London FTSE 100 && 250", "London FTSE 100 & 250"},
        {14, "brm", 12, "58", "Belgian Market", "Belgian Market", "Belgian Market",
         "Belgian Market"},
        {15, "mim", 13, "76", "Italian Market", "Italian Market", "Italian Market",
         "Italian Market"},
        {16, "", 0, "", "", "", "", ""},
    };
    // ASSERT rather than EXPECT: with a different entry count, some table entries would go
    // unchecked by the loop below.
    ASSERT_EQ(std::size(rows), kWizardMarkets.size());
    for (const Row& r : rows) {
        const WizardMarket& m = wizardMarket(r.flag);
        SCOPED_TRACE(r.flag);
        EXPECT_EQ(m.flag, r.flag);
        EXPECT_STREQ(m.code, r.code);
        EXPECT_EQ(m.listNumber, r.list);
        EXPECT_STREQ(m.marketId, r.id);
        EXPECT_STREQ(m.listName, r.listName);
        EXPECT_STREQ(m.loaderName, r.loaderName);
        EXPECT_STREQ(m.failedName, r.failedName);
        EXPECT_STREQ(m.summaryName, r.summaryName);
        // Only flags 5 and 8 are hidden; flag 16, the "later" box, is shown even though its names
        // are empty.
        EXPECT_EQ(m.shown, r.flag != 5 && r.flag != 8);
    }
    // The page texts that differ from "Downloading " and the list name.
    EXPECT_STREQ(wizardMarket(3).setupText, "Downloading S&&P 500");
    // The setup text of flag 13 keeps a single '&' while its package text below doubles it, so the
    // two page texts differ for the same market.
    EXPECT_STREQ(wizardMarket(13).setupText, "Downloading London FTSE 100 & 250");
    EXPECT_STREQ(wizardMarket(13).packageText, "Downloading London FTSE 100 && 250");
    EXPECT_STREQ(wizardMarket(11).caption, "Norgwegian Stocks");
    EXPECT_STREQ(wizardMarket(16).caption, "I will setup my lists later");
}

TEST(WizardTables, FormatsAndVersions) {
    const char* summary[] = {"Amibroker",     "Hermes KBF",   "Metastock", "Excel",
                             "Stockguru PRN", "Vision 2000",  "PRN",       "Vikingen",
                             "ASCII",         "Advanced Get", "EasyCharts"};
    // Formats are numbered from 1 and stored at index number - 1; only format 4 is hidden.
    for (int n = 1; n <= kFormatCount; ++n) {
        EXPECT_EQ(kWizardFormats[size_t(n - 1)].number, n);
        EXPECT_STREQ(kWizardFormats[size_t(n - 1)].summaryName, summary[n - 1]);
        EXPECT_EQ(kWizardFormats[size_t(n - 1)].shown, n != 4);
    }
    EXPECT_STREQ(kWizardFormats[kMetastockFormat - 1].caption, "Metastock");

    const char* texts[] = {"other Charting Software", "Metastock 5.x or 6.0",
                           "Metastock 7.x or higher", "Metastock .x or higher"};
    const char* limits[] = {"255", "255", "2000", "6000"};
    // Version choices are numbered 1 to kVersionCount and each carries its summary text and a
    // limit string.
    for (int c = 1; c <= kVersionCount; ++c) {
        EXPECT_EQ(kMetastockVersions[size_t(c - 1)].choice, c);
        EXPECT_STREQ(kMetastockVersions[size_t(c - 1)].summaryText, texts[c - 1]);
        EXPECT_STREQ(kMetastockVersions[size_t(c - 1)].metaversion, limits[c - 1]);
    }
}

// The summary names the choices, not the results, in table order; flag 16 names nothing.
TEST(WizardSummary, ListsInTableOrder) {
    WizardState s;
    // Flag 16 and a failed list on flag 3 are set to show that the summary skips flag 16 and
    // ignores list failures.
    s.wizardMarkets[13] = s.wizardMarkets[3] = s.wizardMarkets[16] = true;
    s.wizardListFailed[3] = true;
    // Set out of order (11 before 2) so the expected order proves table order, not insertion
    // order.
    s.wizardFormats[11] = s.wizardFormats[2] = true;
    EXPECT_EQ(summaryMarkets(s), (QStringList{"S&P 500", "London FTSE 100 & 250"}));
    EXPECT_EQ(summaryFormats(s), (QStringList{"Hermes KBF", "EasyCharts"}));
    EXPECT_EQ(summaryFormats(WizardState{}), QStringList{});
}

// The MetaStock type: the last true choice, empty while MetaStock export is off or no choice
// was made.
TEST(WizardSummary, MetastockType) {
    WizardState s;
    EXPECT_EQ(summaryMetastockType(s, true), "");
    // With MetaStock export on, choice 4 alone gives its text; with it off the text is empty
    // whatever is stored.
    s.wizardMetastockVersion[4] = true;
    EXPECT_EQ(summaryMetastockType(s, true), "Metastock .x or higher");
    EXPECT_EQ(summaryMetastockType(s, false), "");
    // Trace: choices 2 and 4 both true gives choice 4's text; clearing 4 leaves choice 2's text.
    s.wizardMetastockVersion[2] = true;  // never two at once from the page, but the last wins
    EXPECT_EQ(summaryMetastockType(s, true), "Metastock .x or higher");
    s.wizardMetastockVersion[4] = false;
    EXPECT_EQ(summaryMetastockType(s, true), "Metastock 5.x or 6.0");
}

TEST(WizardLabels, AccessKeyConvention) {
    // Each single '&' is dropped and "&&" becomes '&'; "a&&&b" reads "&&" as '&' and drops the
    // lone '&' before b, giving "a&b"; a trailing '&' is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"S&&P 500", "S&P 500"},
        {"&Next >", "Next >"},
        {"London FTSE 100 & 250", "London FTSE 100  250"},
        {"a&&&b", "a&b"},
        {"end&", "end"},
        {"plain", "plain"},
    };
    for (const auto& [caption, shown] : cases) EXPECT_EQ(labelText(caption), shown) << caption;
}

// Fixture only for its environment set-up, which the root folder lookup relies on.
class WizardFolder : public TestEnv {};

// What "c:\" means here is the root folder, which always exists: the default is that folder
// followed by the product name and "Data", in either edition.
TEST_F(WizardFolder, DefaultMainFolder) {
    const QString root = platform::Folders::rootFolder();
    EXPECT_EQ(defaultDataFolder("Velkaron"), root + "VelkaronData");
    EXPECT_EQ(defaultDataFolder("Mirandex"), root + "MirandexData");
    // The root ends with '/', which is why the default is the root with the name and "Data"
    // appended directly, with no separator added.
    EXPECT_TRUE(root.endsWith('/'));
}

}  // namespace
