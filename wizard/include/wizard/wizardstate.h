#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The Easy Configuration wizard's answers and the three tables every page shares: the markets
// it can set up, its export formats and the MetaStock version choices.
namespace wizard {

inline constexpr int kMarketFlags = 16;  // flags 1..16; 16 is "I will setup my lists later"
inline constexpr int kLaterFlag = 16;
inline constexpr int kFormatCount = 11;  // wizard format numbers 1..11
inline constexpr int kVersionCount = 4;  // MetaStock version choices 1..4

// One row of the wizard market table: market flag N belongs to check box N - 1 of the markets
// page. Rows without a code (flags 5 and 8, whose boxes are not shown, and flag 16) have no
// list, package or market id.
struct WizardMarket {
    int flag;
    const char* caption;      // its check box on the markets page (access-key text)
    bool shown;               // whether that box is shown
    const char* code;         // list file "/code.txt", package "/code.exe"; "" for none
    int listNumber;           // user list N it fills ("list"N, "DList"N); 0 for none
    const char* marketId;     // markt.id of its symbols, as text
    const char* listName;     // setting "list"N
    const char* loaderName;   // name handed to the list loader (its MetaStock list folder)
    const char* setupText;    // the list set-up page's progress text (access-key text)
    const char* packageText;  // the package download label (access-key text)
    const char* failedName;   // in "These markets could not be downloaded:"
    const char* summaryName;  // in the summary's market list
};
// Flags 1 to 16, in order (row i is flag i + 1).
extern const std::array<WizardMarket, kMarketFlags> kWizardMarkets;
const WizardMarket& wizardMarket(int flag);

// One wizard format number: box number - 1 of the formats page.
struct WizardFormat {
    int number;
    const char* caption;  // its check box (access-key text)
    bool shown;           // box 3, Excel, is not shown
    const char* summaryName;
};
extern const std::array<WizardFormat, kFormatCount> kWizardFormats;
// The MetaStock format's number: its box leads to the MetaStock version page.
inline constexpr int kMetastockFormat = 3;

// One MetaStock version choice: option choice - 1 of the MetaStock version page.
struct MetastockVersion {
    int choice;
    const char* caption;  // its option button (access-key text)
    const char* summaryText;
    const char* metaversion;  // setting "metaversion" the list loader writes
};
extern const std::array<MetastockVersion, kVersionCount> kMetastockVersions;
// Selected when the version page first opens in a run.
inline constexpr int kDefaultVersionChoice = 2;

// The answers and flags of one wizard run. Made fresh by each start, so that nothing of an
// earlier run (a Back refused on the markets page, a fatal start) reaches the next.
struct WizardState {
    bool wizardCancelled = false;
    bool wizardBack = false;
    bool wizardFatal = false;
    // Indexed by flag / number / choice; element 0 unused.
    std::array<bool, kMarketFlags + 1> wizardMarkets{};
    std::array<bool, kMarketFlags + 1> wizardFormats{};
    std::array<bool, kVersionCount + 1> wizardMetastockVersion{};
    bool wizardMetastockChosen = false;
    QString wizardDataFolder;
    // Folders the list set-up made, in the order it made them.
    QStringList wizardFoldersCreated;
    // First the location file's addresses, then the list files' and packages' base addresses.
    QString packageBaseUrl;
    QString packageMirrorUrl;
    std::array<bool, kMarketFlags + 1> wizardListFailed{};
    std::array<bool, kMarketFlags + 1> wizardPackageFailed{};
    QDate packageDate;
};

// The default main export folder: the root folder (what "c:\" means here) followed by the
// product name and "Data".
QString defaultDataFolder(const QString& appTitle);

// The summary's lists and MetaStock type, from the state.
QStringList summaryMarkets(const WizardState& state);
QStringList summaryFormats(const WizardState& state);
// The last chosen version's text, empty when MetaStock export is off.
QString summaryMetastockType(const WizardState& state, bool useMetastock);

// A caption in the access-key convention as a plain label shows it: "&&" one "&", a single
// "&" nothing.
QString labelText(const QString& caption);

}  // namespace wizard
