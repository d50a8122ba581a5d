/*
 * Describes each export format in one table, keyed by a letter, and applies the rules of the
 * dialog that picks a format's location. For each format the table gives its on/off switch, its
 * folder, its long-names flag, the settings-row columns for each, and the dialog's labels.
 * loadLocation turns the shared settings into what the dialog shows, and arrangeFrames decides
 * which frames are visible and how tall the dialog is. confirmSwitchOn checks that the target
 * program can be written before a format is turned on. storeExportSettings then checks the chosen
 * folder, changes a copy of the settings, stores it, and writes the changed columns in one row
 * update. The letter 'T' is a MetaStock folder prompt: it has no switch and nothing to store.
 */
#include "shell/locationrules.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>
#include <cmath>

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/numbers.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "export/amibroker.h"
#include "export/excel.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "shell/maakfolder.h"

namespace shell {

using data::Globals;
using data::Settings;

namespace {

// clang-format off
const ExportFormat kFormats[] = {
    {QLatin1Char('A'), "AmiBroker", "menuamibroker", &Settings::useAmibroker, "selectamibroker",
     nullptr, "", nullptr, "", LongNamesBox::None,
     "Export to Amibroker-format", ""},
    {QLatin1Char('M'), "MetaStock", "menumetastock", &Settings::useMetastock, "selectmetastock",
     &Settings::folderMetastock, "metastock", nullptr, "", LongNamesBox::None,
     "Export to Metastock-format", "Choose location of Metastock files"},
    {QLatin1Char('S'), "StockGuru", "menustockguru", &Settings::useStockguru, "selectstockguru",
     &Settings::folderStockguru, "stockguru", &Settings::stockguruLongNames, "select3",
     LongNamesBox::Shown, "One PRN-file per Symbol", "Choose location of PRN-files"},
    {QLatin1Char('P'), "PRN", "MenuPRN", &Settings::usePrn, "selectprn",
     &Settings::folderPrn, "prn", &Settings::prnLongNames, "select4", LongNamesBox::Hidden,
     "One PRN-file for all Symbols", "Choose location of PRN-file"},
    {QLatin1Char('C'), "ASCII", "menuascii", &Settings::useAscii, "select1",
     &Settings::folderAscii, "h1", &Settings::asciiLongNames, "select5", LongNamesBox::Shown,
     "Export to ASCII-format", "Choose location of ASCII-files"},
    {QLatin1Char('K'), "KBF", "menukbf", &Settings::useKbf, "select2",
     &Settings::folderKbf, "h2", &Settings::kbfLongNames, "select6", LongNamesBox::Shown,
     "Export to KBF-format", "Choose location of KBF-files"},
    {QLatin1Char('E'), "Excel", "menuexcel", &Settings::useExcel, "selectexcel",
     &Settings::folderExcel, "excel", nullptr, "", LongNamesBox::None,
     "Export to Excel-format", "Choose location of Excel-XLS files"},
    {QLatin1Char('V'), "Vision 2000", "menuVision", &Settings::useVision, "select7",
     &Settings::folderVision, "h3", nullptr, "", LongNamesBox::None,
     "Export to Vision2000-format", "Choose location of VSN-files"},
    {QLatin1Char('I'), "Vikingen", "menuVikingen", &Settings::useVikingen, "select8",
     &Settings::folderVikingen, "h5", &Settings::vikingenLongNames, "select9", LongNamesBox::Hidden,
     "One TXT-file for all Symbols", "Choose location of TXT-file"},
    {QLatin1Char('G'), "EasyCharts", "menuADV", &Settings::useEasyCharts, "select10",
     &Settings::folderEasyCharts, "h7", &Settings::easyChartsLongNames, "select11",
     LongNamesBox::Hidden, "One PRN-file for all Symbols", "Choose location of PRN-files"},
    {QLatin1Char('D'), "Advanced GET", "menuGet", &Settings::useAdvancedGet, "select12",
     &Settings::folderAdvancedGet, "h8", &Settings::advancedGetLongNames, "select13",
     LongNamesBox::Shown, "One PRN-file per Symbol", "Choose location of PRN-files"},
    {QLatin1Char('T'), "MetaStock folder prompt", "", nullptr, "",
     nullptr, "", nullptr, "", LongNamesBox::None, "", ""},
};

// The ten folder columns as the load writes them back, in its order.
struct FolderColumn {
    const char* column;
    QString Settings::*variable;
};
// Each entry pairs a settings-row column with the Settings member whose current value
// writeFolderColumns writes there. The names match the folderColumn entries of kFormats; for
// example, ASCII uses "h1".
const FolderColumn kFolderColumns[] = {
    {"excel", &Settings::folderExcel},       {"metastock", &Settings::folderMetastock},
    {"prn", &Settings::folderPrn},           {"stockguru", &Settings::folderStockguru},
    {"h2", &Settings::folderKbf},            {"h1", &Settings::folderAscii},
    {"h3", &Settings::folderVision},         {"h5", &Settings::folderVikingen},
    {"h7", &Settings::folderEasyCharts},     {"h8", &Settings::folderAdvancedGet},
};
// clang-format on

QString col(const char* name) { return QString::fromLatin1(name); }

// The one settings row; column names come only from the tables above.
bool updateSettingsRow(const QStringList& columns, const platform::DbParams& values) {
    // Column names and values are matched by position, so callers must build both lists in the
    // same order.
    return data::clsData::updateSettingsColumns(columns, values);
}

// Trims the path, makes it absolute and cleans it. Cleaning drops "." parts and a trailing
// separator, so "/data/./x/" and "/data/x" compare equal. This matters because storeExportSettings
// adds a trailing separator before the comparison.
QString cleanAbsolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path.trimmed()).absoluteFilePath());
}

}  // namespace

// The span covers every row, including 'T', whose switch pointer is null.
std::span<const ExportFormat> exportFormats() { return kFormats; }

// Linear search by letter. The first row with a matching code wins, and an unknown letter gives
// nullptr.
const ExportFormat* exportFormat(QChar code) {
    for (const ExportFormat& f : kFormats)
        if (f.code == code) return &f;
    return nullptr;
}

// 'A' and 'T' have fixed layouts whatever the switch says. Every other code shows frame1, plus
// frame4 only for 'P'; when switched off it stops at 1700 twips. Switched on, 'M' adds frame2 at
// 2520 and frame3 for 8115 twips, while for example 'C' gets frame2 at 1260 for 6895 twips.
FrameLayout arrangeFrames(QChar code, bool switchOn) {
    FrameLayout l;
    switch (code.unicode()) {
        case 'A':
            l.frame1 = l.frame5 = true;
            l.heightTwips = 2970;
            return l;
        case 'T':
            l.frame2 = true;
            l.frame2Top = 480;
            l.heightTwips = 6500;
            return l;
        default:
            break;
    }
    l.frame1 = true;
    l.frame4 = code == QLatin1Char('P');
    if (!switchOn) {
        l.heightTwips = 1700;
        return l;
    }
    l.frame2 = true;
    if (code == QLatin1Char('M') || code == QLatin1Char('P')) {
        l.frame3 = code == QLatin1Char('M');
        l.frame2Top = 2520;
        l.heightTwips = 8115;
    } else {
        l.frame2Top = 1260;
        l.heightTwips = 6895;
    }
    return l;
}

// Only 255, 2000 and 6000 pass through. Any other value, such as 0, 3000 or a negative number,
// maps to kUnlimitedFolderLimit.
int folderLimitChoice(qint32 limit) {
    return limit == 255 || limit == 2000 || limit == 6000 ? limit : kUnlimitedFolderLimit;
}

// Writes the limit both to the "metaversion" setting and to the in-memory settings, so both agree
// afterwards.
void storeFolderLimit(int limit) {
    data::saveSetting(QStringLiteral("metaversion"), QString::number(limit));
    data::editSettings([&](Settings& s) { s.metastockFolderLimit = limit; });
}

QString amiGroupEntry(int id) { return QStringLiteral("Group ") + QString::number(id); }
QString amiMarketEntry(int id) { return QStringLiteral("Market ") + QString::number(id); }

// Rounds the leading number to the nearest integer and accepts it only inside [0, kAmiIdCount);
// anything else gives -1. For example, "3" gives 3 and "2.6" rounds to 3.
int amiIdIndex(const QString& setting) {
    const double n = std::nearbyint(data::leadingNumber(setting));
    return n >= 0 && n < kAmiIdCount ? static_cast<int>(n) : -1;
}

// Built once. The position of each entry is the index that prnExtensionIndex returns.
const QStringList& prnExtensionEntries() {
    static const QStringList entries{QStringLiteral(".PRN"), QStringLiteral(".TXT"),
                                     QStringLiteral(".ASC"), QStringLiteral(".CSV")};
    return entries;
}

// The stored extension has no dot, so "TXT" becomes ".TXT" at index 1. The match is
// case-sensitive, so "txt" or an empty extension gives -1.
int prnExtensionIndex(const QString& extension) {
    return prnExtensionEntries().indexOf(QLatin1Char('.') + extension);
}

// Writes all ten folder columns from the current settings in a single row update.
bool writeFolderColumns() {
    QStringList columns;
    platform::DbParams values;
    for (const FolderColumn& f : kFolderColumns) {
        columns << col(f.column);
        values.emplace_back(data::settings().*f.variable);
    }
    return updateSettingsRow(columns, values);
}

// The result starts out default-built, so an unknown code gets an empty caption and an empty
// folder; the folder then falls back to the root folder below. For 'T', a null run is replaced by
// a default RunState, and the folder is the ask start folder, or the MetaStock folder when that is
// empty.
LocationLoad loadLocation(QChar code, const data::RunState* run) {
    const data::Settings& prefs = data::settings();
    LocationLoad r;
    const ExportFormat* f = exportFormat(code);
    // 'T' is tested before the table row because that row's member pointers are all null.
    if (code == QLatin1Char('T')) {
        const data::RunState none;
        const data::RunState& asking = run ? *run : none;
        r.switchOn = true;
        r.caption = r.label2 = QStringLiteral("Choose folder of ") + asking.askName;
        r.folder = asking.askStartFolder.isEmpty() ? prefs.folderMetastock : asking.askStartFolder;
    } else if (f) {
        r.switchOn = prefs.*f->useSwitch;
        if (f->longNames) r.longNames = prefs.*f->longNames;
        if (f->folder) r.folder = prefs.*f->folder;
        r.caption = col(f->label1);
        r.label2 = col(f->label2);
    }
    if (code == QLatin1Char('A')) {
        // The defaults "1" and "3" apply only when no setting exists. A stored value that is out
        // of range gives -1, meaning no entry is selected.
        r.amiGroup = amiIdIndex(data::getSetting(QStringLiteral("amigroup"), QStringLiteral("1")));
        r.amiMarket =
            amiIdIndex(data::getSetting(QStringLiteral("amimarket"), QStringLiteral("3")));
    }
    // An empty or blank folder falls back to the root folder before the export folders are checked
    // and written back.
    if (r.folder.trimmed().isEmpty()) r.folder = platform::Folders::rootFolder();
    data::checkExportFolders();
    // The write-back's own failures were answered in the error dialog; the load goes on.
    (void)writeFolderColumns();
    // Tested again after the check: a folder that is not an existing directory at this point also
    // falls back to the root folder.
    if (!QFileInfo(r.folder).isDir()) r.folder = platform::Folders::rootFolder();
    return r;
}

// Only Excel ('E') and AmiBroker ('A') are checked; every other code is confirmed at once. Each
// refusal shows a message and returns false.
bool confirmSwitchOn(QChar code) {
    const QString& title = data::g().appTitle;
    if (code == QLatin1Char('E') && !xport::excelAvailable()) {
        platform::msgBox(QStringLiteral("Unable to write Excel-format"), platform::Buttons::Ok,
                         platform::Icon::None, title);
        return false;
    }
    if (code == QLatin1Char('A') && !xport::isAmiBrokerInstalled()) {
        platform::msgBox(QStringLiteral("Unable to write Amibroker-format\r\n"
                                        "Amibroker must be installed on this computer"),
                         platform::Buttons::Ok, platform::Icon::Critical, title);
        return false;
    }
    return true;
}

// Refused when the path is a filesystem root, the program's own root folder, or the root path of
// any valid mounted volume. All comparisons use cleaned absolute paths, so a trailing separator
// makes no difference.
bool isRefusedMetaStockRoot(const QString& folder) {
    const QString clean = cleanAbsolute(folder);
    if (QDir(clean).isRoot() || clean == cleanAbsolute(platform::Folders::rootFolder()))
        return true;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && cleanAbsolute(volume.rootPath()) == clean) return true;
    return false;
}

QString folderNotWritableText(const QString& folder) {
    return QStringLiteral("The folder cannot be written:\r\n") + folder +
           QStringLiteral("\r\nChoose another folder, or make one with New. Nothing was stored.");
}

// Returns Closes without storing anything for an unknown code and for 'T', whose row has no
// switch. Each Stays below leaves the dialog open.
StoreResult storeExportSettings(QChar code, const LocationChoice& choice, ExportMenu* menu) {
    Globals& g = data::g();
    // Stored back before the step that may end the store early: what was changed up to there
    // stays changed, as the dialog always left it.
    Settings prefs = data::settings();
    const ExportFormat* f = exportFormat(code);
    if (!f || !f->useSwitch) return StoreResult::Closes;
    // The folder is checked, compared and stored with a trailing separator.
    const QString folder = platform::withTrailingSeparator(choice.folder);

    if (code == QLatin1Char('M') && choice.switchOn && isRefusedMetaStockRoot(folder)) {
        platform::msgBox(QStringLiteral("It is not possible to choos the root-folder\r\n"
                                        "       Please choose another folder"),
                         platform::Buttons::Ok, platform::Icon::None, g.appTitle);
        return StoreResult::Stays;
    }
    // A folder that takes no file would fail at every symbol of every download.
    if (f->folder && choice.switchOn && !folderTakesFiles(folder)) {
        platform::msgBox(folderNotWritableText(folder), platform::Buttons::Ok,
                         platform::Icon::Exclamation, g.appTitle);
        return StoreResult::Stays;
    }

    // The switch and the mark of the format's menu item.
    prefs.*f->useSwitch = choice.switchOn;
    // The menu is optional; a null menu changes only the settings.
    if (menu) menu->setSwitched(code, choice.switchOn);

    QStringList columns;
    platform::DbParams values;
    // columns and values grow in step; each entry's position pairs a column with its value.
    if (f->folder) {
        columns << col(f->folderColumn);
        values.emplace_back(folder);
    }
    columns << col(f->switchColumn);
    values.emplace_back(choice.switchOn);

    // The box of one-file PRN and Vikingen is hidden: their flag is stored as it was.
    if (f->longNames && f->box != LongNamesBox::None) {
        if (code != QLatin1Char('P') && code != QLatin1Char('I'))
            prefs.*f->longNames = choice.longNames;
        columns << col(f->longNamesColumn);
        values.emplace_back(prefs.*f->longNames);
    }

    switch (code.unicode()) {
        case 'A':
            // A list without a chosen entry keeps the stored id: "-1" is no AmiBroker group.
            if (choice.amiGroup >= 0) {
                prefs.amiGroupId = QString::number(choice.amiGroup);
                data::saveSetting(QStringLiteral("amigroup"), prefs.amiGroupId);
            }
            if (choice.amiMarket >= 0) {
                prefs.amiMarketId = QString::number(choice.amiMarket);
                data::saveSetting(QStringLiteral("amimarket"), prefs.amiMarketId);
            }
            break;
        case 'M':
            // Exact text: another letter case names another folder here anyway.
            if (folder != prefs.folderMetastock) {
                data::storeSettings(prefs);
                data::clsData cache;
                if (!cache.leegmetastock()) return StoreResult::Stays;
            }
            break;
        case 'P': {
            // No chosen entry keeps the extension: an empty one would name the copies "Quotes…-1.".
            QString ext = choice.prnExtension;
            // The dot is removed, so ".CSV" is stored as "CSV", matching what prnExtensionIndex
            // expects.
            ext.remove(QLatin1Char('.'));
            if (!ext.isEmpty()) prefs.prnExtension = ext;
            // A ticked "no" box stores "0"; otherwise "1" is stored.
            prefs.prnOpenInterest =
                choice.openInterestNo ? QStringLiteral("0") : QStringLiteral("1");
            // h12 takes the extension and h11 the open-interest value, in the order of the two
            // values below.
            columns << QStringLiteral("h12") << QStringLiteral("h11");
            values.emplace_back(prefs.prnExtension);
            values.emplace_back(prefs.prnOpenInterest);
            break;
        }
        default:
            break;
    }

    // The folder is set last, then the whole copy is stored. Closes is returned only if the row
    // update succeeds.
    if (f->folder) prefs.*f->folder = folder;
    data::storeSettings(prefs);
    return updateSettingsRow(columns, values) ? StoreResult::Closes : StoreResult::Stays;
}

}  // namespace shell
