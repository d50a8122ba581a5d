#include "lists/clslijst.h"

#include <QDir>

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/programdb.h"
#include "data/symboltable.h"
#include "platform/events.h"
#include "platform/folders.h"

namespace lists {

using platform::Status;

namespace {

void logFailure(const QString& what, const Status& st) {
    data::writeLog(what + QStringLiteral(": ") + st.toString());
}

bool isIndexSymbol(const QString& symbol) {
    return symbol.startsWith(QLatin1Char('^')) || symbol.toUpper() == QStringLiteral("OMXS30.ST");
}

}  // namespace

// clang-format off
const std::array<WizardExportFormat, 11> kWizardExportFormats = {{
    // number select column      folder column  sub-folder       folder variable                        use flag
    {1,  "selectamibroker", "",          "",              nullptr,                               &data::Settings::useAmibroker},
    {2,  "select2",         "h2",        "Hermes KBF",    &data::Settings::folderKbf,            &data::Settings::useKbf},
    {3,  "selectmetastock", "metastock", "Metastock",     &data::Settings::folderMetastock,      &data::Settings::useMetastock},
    {4,  "selectexcel",     "excel",     "Excel",         nullptr,                               &data::Settings::useExcel},
    {5,  "selectstockguru", "stockguru", "Stockguru PRN", &data::Settings::folderStockguru,      &data::Settings::useStockguru},
    {6,  "select7",         "h3",        "Vision 2000",   &data::Settings::folderVision,         &data::Settings::useVision},
    {7,  "selectprn",       "prn",       "PRN format",    &data::Settings::folderPrn,            &data::Settings::usePrn},
    {8,  "select8",         "h5",        "Vikingen",      &data::Settings::folderVikingen,       &data::Settings::useVikingen},
    {9,  "select1",         "h1",        "ASCII",         &data::Settings::folderAscii,          &data::Settings::useAscii},
    {10, "select12",        "h8",        "Advanced Get",  &data::Settings::folderAdvancedGet,    &data::Settings::useAdvancedGet},
    {11, "select10",        "h7",        "EasyCharts",    &data::Settings::folderEasyCharts,     &data::Settings::useEasyCharts},
}};
// clang-format on

QString wizardSubFolder(const QString& mainFolder, const QString& name) {
    QString folder = mainFolder;
    while (folder.size() > 1 &&
           (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    if (folder == QStringLiteral("/")) return folder + name;
    return folder + QLatin1Char('/') + name;
}

clslijst::clslijst() { openStatus_ = data::openProgramDatabase(db_); }

QString clslijst::downloaden(const QString& ticker, bool wel, int lijst) {
    if (ticker.isEmpty()) return {};
    const QString column = data::listColumn(lijst);
    if (column.isEmpty()) {
        data::writeLog(
            QStringLiteral("list %1 does not exist: %2 not changed").arg(lijst).arg(ticker));
        return {};
    }
    platform::BusyCursor busy;
    Status st;
    // Symbols compare without letter case; only the first row found changes.
    const std::optional<data::SymbolRowId> row = data::firstRowOfSymbol(db_, ticker, &st);
    if (!st.ok()) {
        logFailure(QStringLiteral("list flag of ") + ticker + QStringLiteral(" not read"), st);
        return {};
    }
    if (!row) return {};
    st = data::setListOfRow(db_, lijst, row->rowId, wel);
    if (!st.ok()) {
        logFailure(QStringLiteral("list flag of ") + ticker + QStringLiteral(" not set"), st);
        return {};
    }
    return row->name;
}

void clslijst::addtodatabase1(const QString& ticker, const QString& fondsnaam,
                              const QString& marktnummer) {
    bool isNumber = false;
    const qint64 market = marktnummer.trimmed().toLongLong(&isNumber);
    if (ticker.trimmed().isEmpty() || !isNumber) {
        data::writeLog(
            QStringLiteral("symbol '%1' of market '%2' not added").arg(ticker, marktnummer));
        return;
    }
    const QString type =
        isIndexSymbol(ticker) ? QStringLiteral("Indices") : QStringLiteral("Stock");
    const Status st = data::insertSymbol(db_, ticker, fondsnaam, market, type);
    if (!st.ok()) logFailure(QStringLiteral("symbol ") + ticker + QStringLiteral(" not added"), st);
}

void clslijst::leegLijsten(int nummer) {
    if (data::listColumn(nummer).isEmpty()) {
        data::writeLog(QStringLiteral("list %1 does not exist: nothing emptied").arg(nummer));
        return;
    }
    const Status st = data::emptyList(db_, nummer);
    if (!st.ok()) logFailure(QStringLiteral("list %1 not emptied").arg(nummer), st);
}

Status clslijst::ExportFormats(std::span<const bool> chosen, const QString& mainFolder) {
    QStringList columns;
    platform::DbParams values;
    for (const WizardExportFormat& f : kWizardExportFormats) {
        columns << QString::fromLatin1(f.selectColumn);
        values.emplace_back(false);
    }
    data::Settings prefs = data::settings();
    for (const WizardExportFormat& f : kWizardExportFormats) {
        if (size_t(f.number) >= chosen.size() || !chosen[size_t(f.number)]) continue;
        const QString sub = wizardSubFolder(mainFolder, QString::fromLatin1(f.subFolder));
        if (f.number == 2 && !QDir().mkpath(sub))
            data::writeLog(QStringLiteral("folder ") + sub + QStringLiteral(" not created"));
        const QString folder = platform::withTrailingSeparator(sub);
        if (f.folderColumn[0] != '\0') {
            columns << QString::fromLatin1(f.folderColumn);
            values.emplace_back(folder);
        }
        values[size_t(f.number - 1)] = true;
        if (f.folder) prefs.*f.folder = folder;
    }
    // The package import and the historical download of the same run write into the folders.
    data::storeSettings(prefs);
    const Status st = data::writeSettingsRow(db_, columns, values);
    if (!st.ok()) logFailure(QStringLiteral("export formats not stored"), st);
    return st;
}

}  // namespace lists
