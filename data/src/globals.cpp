#include "data/globals.h"

namespace data {

std::array<ExportMenuItem, kExportMenuCount> designedExportMenu() {
    return {{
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
    }};
}

namespace {
Globals makeFresh() {
    Globals fresh;
    fresh.exportMenu = designedExportMenu();
    return fresh;
}
}  // namespace

Globals& g() {
    static Globals globals = makeFresh();
    return globals;
}

void resetGlobals() {
    g() = makeFresh();
    storeSettings(Settings{});
}

}  // namespace data
