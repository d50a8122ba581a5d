/*
 * Keeps the export-format menu's items (object name, caption and tick) and brings each caption's
 * marker in line with the settings. Every item starts with the kOff marker in its caption.
 * showSwitches reads each format that has a settings switch and passes it to setSwitched.
 * setSwitched finds the item through exportMenuIndex by the format's code and swaps the marker in
 * the caption; switching an item off also clears its tick, while switching it on leaves the tick
 * as it was.
 */
#include "shell/exportmenu.h"

#include "data/settings.h"
#include "shell/locationrules.h"

namespace shell {

namespace {

const QString kOff = QStringLiteral("{img:12}");
const QString kOn = QStringLiteral("{img:13}");

}  // namespace

ExportMenu::ExportMenu()
    : items_{{
          {QStringLiteral("menuexcel"), QStringLiteral("{img:12}&Excel XLS"), false},
          {QStringLiteral("menuamibroker"), QStringLiteral("{img:12}&Amibroker"), false},
          {QStringLiteral("menumetastock"), QStringLiteral("{img:12}&Metastock"), false},
          {QStringLiteral("MenuPRN"), QStringLiteral("{img:12}&PRN-format"), false},
          {QStringLiteral("menustockguru"), QStringLiteral("{img:12}&Stockguru (PRN)"), false},
          {QStringLiteral("menuascii"), QStringLiteral("{img:12}AS&CII-format (CSV)"), false},
          {QStringLiteral("menukbf"), QStringLiteral("{img:12}&KBF-format"), false},
          {QStringLiteral("menuVision"), QStringLiteral("{img:12}&Vision2000"), false},
          {QStringLiteral("menuVikingen"), QStringLiteral("{img:12}V&ikingen (TXT)"), false},
          {QStringLiteral("menuADV"), QStringLiteral("{img:12}Ea&syCharts/StockEasy/Maus"), false},
          {QStringLiteral("menuGet"), QStringLiteral("{img:12}A&dvanced Get"), false},
      }} {}

// A linear search by object name; a name no item has gives an empty string.
QString ExportMenu::caption(const QString& name) const {
    for (const ExportMenuItem& item : items_)
        if (item.name == name) return item.caption;
    return {};
}

void ExportMenu::showSwitches() {
    const data::Settings& s = data::settings();
    // Formats whose useSwitch member pointer is null have no switch and are skipped; for the rest,
    // s.*f.useSwitch reads the settings member that the format names.
    for (const ExportFormat& f : exportFormats())
        if (f.useSwitch) setSwitched(f.code, s.*f.useSwitch);
}

void ExportMenu::setSwitched(QChar code, bool on) {
    const int i = exportMenuIndex(code);
    // A code with no menu item changes nothing.
    if (i < 0) return;
    ExportMenuItem& it = item(i);
    if (on) {
        // replace swaps every occurrence of the marker, and finds nothing when the caption already
        // has the wanted marker, so a repeated call changes nothing.
        it.caption.replace(kOff, kOn);
    } else {
        it.caption.replace(kOn, kOff);
        it.checked = false;
    }
}

int exportMenuIndex(QChar code) {
    // Built once, on the first call. Lookups compare only item names, so captions changed on a
    // live menu do not affect the index.
    static const ExportMenu designed;
    const ExportFormat* f = exportFormat(code);
    // An unknown code or an empty menuItem name gives -1, as does a name no designed item has.
    if (!f || !*f->menuItem) return -1;
    for (int i = 0; i < kExportMenuCount; ++i)
        if (designed.item(i).name == QLatin1String(f->menuItem)) return i;
    return -1;
}

}  // namespace shell
