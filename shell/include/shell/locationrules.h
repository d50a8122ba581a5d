#pragma once

#include <QChar>
#include <QString>
#include <span>

#include "data/globals.h"
#include "data/runstate.h"
#include "shell/exportmenu.h"

// What the export-location dialog decides, apart from its widgets: the export format table, the
// layout per code and switch state, the symbols-per-folder choice, what its load reads and writes
// back and what "&OK" stores.
namespace shell {

// How a format shows its long-names flag in the dialog's box.
enum class LongNamesBox { None, Shown, Hidden };

// One row of the export format table.
struct ExportFormat {
    QChar code;
    const char* format;
    const char* menuItem;  // name of the main window's Export format item (empty for T)
    bool data::Settings::*useSwitch;
    const char* switchColumn;
    QString data::Settings::*folder;  // nullptr: no folder (A, T)
    const char* folderColumn;
    bool data::Settings::*longNames;  // nullptr: no long-names flag
    const char* longNamesColumn;
    LongNamesBox box;
    const char* label1;  // also the window caption
    const char* label2;  // the folder chooser's label; empty when it is not shown
};

// The table, in the order of the Export format menu's codes (A, M, S, P, C, K, E, V, I, G, D, T).
std::span<const ExportFormat> exportFormats();
// The row of a code, or nullptr.
const ExportFormat* exportFormat(QChar code);

// Which frames the dialog shows and how high it is, in twips (outer height).
struct FrameLayout {
    bool frame1 = false;  // the Yes/No switch
    bool frame2 = false;  // the folder chooser
    bool frame3 = false;  // symbols per folder
    bool frame4 = false;  // one-file PRN options
    bool frame5 = false;  // AmiBroker ids
    int frame2Top = 0;
    int heightTwips = 0;
    bool operator==(const FrameLayout&) const = default;
};
FrameLayout arrangeFrames(QChar code, bool switchOn);

// Symbols per folder: the four choices in the dialog's order 255, 2000, 6000, Unlimited.
inline constexpr int kUnlimitedFolderLimit = 999999;
// The choice a limit selects: 255, 2000 or 6000 themselves, anything else Unlimited.
int folderLimitChoice(qint32 limit);
// Selecting a choice: setting "metaversion" and `metastockFolderLimit`, at once.
void storeFolderLimit(int limit);

// The one-file PRN extension list and the AmiBroker id lists.
inline constexpr int kAmiIdCount = 256;
QString amiGroupEntry(int id);   // "Group 7"
QString amiMarketEntry(int id);  // "Market 7"
// The list index a stored id setting selects: its leading number, rounded; -1 when the text is
// not a number or the list holds no such entry.
int amiIdIndex(const QString& setting);
const QStringList& prnExtensionEntries();  // ".PRN", ".TXT", ".ASC", ".CSV"
// The entry a stored extension selects; -1 for any other extension.
int prnExtensionIndex(const QString& extension);

// What the dialog's load works out for a code (after the checks of the export folders and
// their write-back into `globaal`).
struct LocationLoad {
    bool switchOn = false;
    bool longNames = false;
    QString folder;      // the folder the list opens at (it exists)
    int amiGroup = -1;   // A: list index, -1 none
    int amiMarket = -1;  // A
    QString caption;     // the window caption
    QString label2;      // the folder chooser's label
};
// Runs the load's data steps for the code: reads the variables of its row (T: the prompt's
// start folder and name in the asking run's state), puts missing export folders back to the
// home folder and writes the ten folder columns. A failing write goes to the shared error
// dialog. The home folder stands for "c:\".
LocationLoad loadLocation(QChar code, const data::RunState* run = nullptr);
// Writes the ten folder variables into `globaal`; false when the user aborted.
bool writeFolderColumns();

// The switch turned on: E needs a usable Excel template and A AmiBroker. False after the
// refusal's message; the switch then goes back to No.
bool confirmSwitchOn(QChar code);

// The MetaStock root-folder rule: the file-system root, a mounted volume's root and the folder
// standing for "c:\" (the home folder) are refused; folders below them are accepted.
bool isRefusedMetaStockRoot(const QString& folder);

// What the dialog holds when "&OK" is pressed.
struct LocationChoice {
    bool switchOn = false;
    QString folder;  // the folder list's path
    bool longNames = false;
    int amiGroup = -1;  // A: list index; -1 keeps the stored setting
    int amiMarket = -1;
    QString prnExtension;  // P: the chosen entry (".CSV"); empty keeps the stored extension
    bool openInterestNo = false;
};

// What "&OK" did.
enum class StoreResult {
    Closes,  // stored: the dialog closes
    Stays,   // refused or aborted: the dialog stays open
};

// "&OK" for the eleven format codes: the variables, the mark of the format's item in `menu`
// (none: no menu to mark), the settings and the columns, in that order. M refuses a root folder
// while switched on and empties the MetaStock folder cache when its root changes. Any other code
// stores nothing and closes.
StoreResult storeExportSettings(QChar code, const LocationChoice& choice, ExportMenu* menu);
// The refusal of a switched-on format's folder that takes no file.
QString folderNotWritableText(const QString& folder);

}  // namespace shell
