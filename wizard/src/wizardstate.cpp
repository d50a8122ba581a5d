/*
 * Holds the setup wizard's fixed tables of markets, data formats and Metastock versions, and turns
 * the choices stored in a WizardState into summary text. Each table row has a number (flag, number
 * or choice) that also indexes the matching boolean array in WizardState, so those arrays are read
 * by that number, not by the row's position in the table. Captions write "&&" for a literal
 * ampersand in mnemonic-marked labels, and labelText turns such a caption into the text that is
 * displayed. The summary functions only read the state, and none of them checks the shown column.
 */
#include "wizard/wizardstate.h"

#include "platform/folders.h"

namespace wizard {

// clang-format off
const std::array<WizardMarket, kMarketFlags> kWizardMarkets = {{
    // flag caption                        shown  code   N   id     list name                  loader name                 set-up text                            package label                           failed name                summary name
    {1,  "Dow Jones Industrial",           true,  "udj", 1,  "91",  "Dow Jones Industrial",    "Dow Jones Industrial",     "Downloading Dow Jones Industrial",    "Downloading Dow Jones Industrial",     "Dow Jones",               "Dow Jones Industrial"},
    {2,  "International Indices",          true,  "gin", 2,  "89",  "International Indices",   "International Indices",    "Downloading International Indices",   "Downloading International Indices",    "International Indices",   "International Indices"},
    {3,  "S&&P 500",                       true,  "usp", 3,  "91",  "S&P 500",                 "S&P 500",                  "Downloading S&&P 500",                "Downloading S&&P 500",                 "S&&P 500",                "S&P 500"},
    {4,  "Australian Indices",             true,  "ain", 4,  "89",  "Australian Indices",      "Australian Indices",       "Downloading Australian Indices",      "Downloading Australian Indices",       "Australian Indices",      "Australian Indices"},
    {5,  "Nasdaq 100",                     false, "",    0,  "",    "",                        "",                         "",                                    "",                                     "",                        "Nasdaq 100"},
    {6,  "Australian Stocks",              true,  "aas", 5,  "93",  "Australian Market",       "Australian Market",        "Downloading Australian Market",       "Downloading Australian Market",        "Australian Stocks",       "Australian Market"},
    {7,  "New Zealand Stocks",             true,  "nnz", 6,  "80",  "New Zealand Market",      "New Zealand Market",       "Downloading New Zealand Market",      "Downloading New Zealand Market",       "New Zealand Stocks",      "New Zealand Market"},
    {8,  "Canadian Market",                false, "",    0,  "",    "",                        "",                         "",                                    "",                                     "",                        "Canadian Market"},
    {9,  "Swedish Stocks",                 true,  "sst", 7,  "82",  "Swedish Market",          "Swedish Market",           "Downloading Swedish Market",          "Downloading Swedish Market",           "Swedish Stocks",          "Swedish Market"},
    {10, "Dutch Stocks",                   true,  "dum", 8,  "94",  "Dutch Market",            "Dutch Market",             "Downloading Dutch Market",            "Downloading Dutch Market",             "Dutch Stocks",            "Dutch Market"},
    {11, "Norgwegian Stocks",              true,  "nwm", 9,  "81",  "Norwegian Market",        "Norwegian Market",         "Downloading Norwegian Market",        "Downloading Norwegian Market",         "Norwegian Stocks",        "Norwegian Market"},
    {12, "Singapore Stocks",               true,  "sim", 10, "109", "Singapore Market",        "Singapore Market",         "Downloading Singapore Market",        "Downloading Singapore Market",         "Singapore Stocks",        "Singapore Market"},
    {13, "London FTSE 100 && 250",         true,  "ft1", 11, "95",  "London FTSE 100 & 250",   "London FTSE 100 && 250",   "Downloading London FTSE 100 & 250",   "Downloading London FTSE 100 && 250",   "London FTSE 100 && 250",  "London FTSE 100 & 250"},
    {14, "Belgian Stocks",                 true,  "brm", 12, "58",  "Belgian Market",          "Belgian Market",           "Downloading Belgian Market",          "Downloading Belgian Market",           "Belgian Market",          "Belgian Market"},
    {15, "Italian Stocks",                 true,  "mim", 13, "76",  "Italian Market",          "Italian Market",           "Downloading Italian Market",          "Downloading Italian Market",           "Italian Market",          "Italian Market"},
    {16, "I will setup my lists later",    true,  "",    0,  "",    "",                        "",                         "",                                    "",                                     "",                        ""},
}};

// The number column indexes state.wizardFormats in summaryFormats. The summary name can differ
// from the caption, as with "KBF Format" summarized as "Hermes KBF".
const std::array<WizardFormat, kFormatCount> kWizardFormats = {{
    // number caption                      shown  summary name
    {1,  "Amibroker",                      true,  "Amibroker"},
    {2,  "KBF Format",                     true,  "Hermes KBF"},
    {3,  "Metastock",                      true,  "Metastock"},
    {4,  "Excel (XLS)",                    false, "Excel"},
    {5,  "Stockguru (PRN)",                true,  "Stockguru PRN"},
    {6,  "Vision 2000",                    true,  "Vision 2000"},
    {7,  "PRN Format",                     true,  "PRN"},
    {8,  "Vikingen (TXT)",                 true,  "Vikingen"},
    {9,  "ASCII Format",                   true,  "ASCII"},
    {10, "Advanced Get",                   true,  "Advanced Get"},
    {11, "EzyCharts/StockEasy/Maus",       true,  "EasyCharts"},
}};

// The choice column indexes state.wizardMetastockVersion. Choices 1 and 2 share the same
// metaversion string, so only the captions and summary texts tell them apart.
const std::array<MetastockVersion, kVersionCount> kMetastockVersions = {{
    // choice caption                                       summary text                metaversion
    {1, "No, I use other charting software",                "other Charting Software",  "255"},
    {2, "Yes, I use Metastock version 5.x or 6.x",          "Metastock 5.x or 6.0",     "255"},
    {3, "Yes, I use Metastock version 7.x",                 "Metastock 7.x or higher",  "2000"},
    {4, "Yes, I use Metastock version 8.x or higher",       "Metastock .x or higher",   "6000"},
}};
// clang-format on

const WizardMarket& wizardMarket(int flag) { return kWizardMarkets.at(size_t(flag - 1)); }

// The result is a plain concatenation with no separator added between the parts. For example, a
// title "X" gives rootFolder() followed by "XData".
QString defaultDataFolder(const QString& appTitle) {
    // The drives d: to h: that stand in for a missing c: have no meaning here: the root folder
    // always exists.
    return platform::Folders::rootFolder() + appTitle + QStringLiteral("Data");
}

// Lists the summary name of each market whose flag is set in the state, in table order.
QStringList summaryMarkets(const WizardState& state) {
    QStringList names;
    // Flags at or above kLaterFlag are skipped, and the shown column is not checked. A hidden row
    // such as "Nasdaq 100" is therefore still listed if its flag is set. state.wizardMarkets is
    // indexed by the flag itself, not flag - 1, so it must have more entries than the largest flag
    // below kLaterFlag.
    for (const WizardMarket& m : kWizardMarkets)
        if (m.flag < kLaterFlag && state.wizardMarkets[size_t(m.flag)])
            names << QString::fromUtf8(m.summaryName);
    return names;
}

// Lists the summary name of each format whose number is set in the state. The hidden "Excel" row
// is included if its entry is set.
QStringList summaryFormats(const WizardState& state) {
    QStringList names;
    for (const WizardFormat& f : kWizardFormats)
        if (state.wizardFormats[size_t(f.number)]) names << QString::fromUtf8(f.summaryName);
    return names;
}

// Returns the summary text of the selected Metastock version, or an empty string when useMetastock
// is false.
QString summaryMetastockType(const WizardState& state, bool useMetastock) {
    QString text;
    // Every row is checked, and the last set choice wins. If choices 2 and 3 are both set, the
    // text is "Metastock 7.x or higher". If none is set, the text stays empty.
    for (const MetastockVersion& v : kMetastockVersions)
        if (state.wizardMetastockVersion[size_t(v.choice)]) text = QString::fromUtf8(v.summaryText);
    // The state is still scanned when useMetastock is false, but the text it found is thrown away.
    return useMetastock ? text : QString();
}

// Removes mnemonic markers from a caption. For example, "S&&P 500" becomes "S&P 500", and "&File"
// becomes "File".
QString labelText(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) {
            shown += caption[i];
            continue;
        }
        // "&&" is one "&"; a single "&" only marks the next character.
        if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
            shown += QLatin1Char('&');
            ++i;
        }
    }
    return shown;
}

}  // namespace wizard
