/*
 * Imports downloaded market packages. Each archive is extracted into its own owner-only subfolder
 * of a private temporary folder, and every .asc quote file found there is parsed into rows and
 * written to each export format the settings turn on. PackageImport::importPackages walks the
 * packages in order and records one MarketOutcome per market flag in the PackageFolder; once a
 * cancel is seen, the packages left are marked Cancelled without being extracted. The writers
 * share one RunState, run_, which is reset at the start of each import. Bulk files are opened per
 * package in exportPackageFolder, filled by writeRows for each quote file, and closed before the
 * AmiBroker and PRN exports run.
 */
#include "wizard/packageimport.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/numbers.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "data/symboltable.h"
#include "export/amibroker.h"
#include "export/bulkfiles.h"
#include "export/clsschrijfstock2.h"
#include "export/excel.h"
#include "export/metaclass.h"
#include "export/metastockrun.h"
#include "export/msdatabaseload.h"
#include "export/quotefiles.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/textfile.h"
#include "wizard/wizardstate.h"

namespace wizard {

namespace {

// Every bulk call passes this writer, and closeBulkFiles closes its family, so all of a package's
// quote files end up in the same set of bulk files.
constexpr auto kWriter = xport::BulkWriter::PackageImport;
// Used for folders: owner read and write, plus execute so that the owner can enter the folder and
// reach the files in it.
constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The run state a package export starts from, as a historical run's does.
void startRunState(data::RunState& run) {
    run.lastHistoryReply.clear();
    run.autoPlaceNewSymbols = true;
    // Read from the settings on every call, so each package starts from the MetaStock folder the
    // settings name at that moment.
    run.askStartFolder = data::settings().folderMetastock;
}

// One shared prefix keeps all of the import's entries together in the error log.
void logProblem(const QString& text) { data::writeLog(QStringLiteral("package import: ") + text); }

// The per-symbol formats in the order the import writes them.
struct PerSymbolFormat {
    // A member pointer to the Settings flag that turns this format on; writeRows reads it as
    // s.*use.
    bool data::Settings::*use;
    const char* suffix;  // of the progress text
    // ascii and kbf are passed to schrijfascii and schrijfkbf, get switches on schrijfGET, and
    // formatFromFlags maps the three to the QuoteFormat whose longNames setting is checked.
    // StockGuru has all three false.
    bool ascii, kbf, get;
    const char* name;  // for the log
};
// The order of this table is the order in which writeRows writes the formats, and so the order of
// their progress texts.
constexpr PerSymbolFormat kPerSymbolFormats[] = {
    {&data::Settings::useStockguru, " to Stockguru...", false, false, false, "StockGuru PRN"},
    {&data::Settings::useAscii, " to ASCII...", true, false, false, "ASCII"},
    {&data::Settings::useKbf, " to KBF...", false, true, false, "KBF"},
    {&data::Settings::useAdvancedGet, " to PRN...", false, false, true, "Advanced GET"},
};

// A row takes part in the bulk, Vision 2000 and Vikingen lines when its date reads as a number
// other than 0 (the symbol is never empty here).
bool takesPart(const QString& date) { return data::leadingNumber(date) != 0.0; }

// The rows that take part as one text "date,open,high,low,close,volume" CR LF per row, with the
// spans the bulk writers read their days from.
struct BulkDays {
    // Rows that do not take part have no text here, so spans index only the kept rows, not the
    // rows of PackageRows.
    QString text;
    std::vector<data::BulkSpan> spans;
};

// Works in two passes. The first adds up the field lengths of every row, skipped rows included,
// plus 7 per row for five commas and CR LF, so the text is reserved once. The second appends only
// the rows that take part. The reserve may be larger than the text but never changes its content.
BulkDays bulkDays(const PackageRows& rows) {
    BulkDays out;
    out.spans.reserve(static_cast<size_t>(rows.size()));
    qsizetype room = 0;
    for (qsizetype i = 0; i < rows.size(); ++i)
        room += rows.dates[i].size() + rows.opens[i].size() + rows.highs[i].size() +
                rows.lows[i].size() + rows.closes[i].size() + rows.volumes[i].size() + 7;
    out.text.reserve(room);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A row whose date reads as 0, such as a header line, gets neither text nor span.
        if (!takesPart(rows.dates[i])) continue;
        const QString* fields[] = {&rows.dates[i], &rows.opens[i],  &rows.highs[i],
                                   &rows.lows[i],  &rows.closes[i], &rows.volumes[i]};
        // Start offsets of the six fields plus the offset where CR LF begins. For example, the row
        // "7,1,2,0,1,9" written at offset 0 gives starts 0, 2, 4, 6, 8 and 10, and 11 as its end.
        qint32 starts[7];
        for (int k = 0; k < 6; ++k) {
            starts[k] = static_cast<qint32>(out.text.size());
            out.text += *fields[k];
            if (k < 5) out.text += QLatin1Char(',');
        }
        // The seventh offset marks the end of the volume field, so a writer can cut each field as
        // the text between two neighbouring offsets, minus the comma.
        starts[6] = static_cast<qint32>(out.text.size());
        out.text += QLatin1String("\r\n");
        out.spans.push_back(
            {starts[0], starts[1], starts[2], starts[3], starts[4], starts[5], starts[6]});
    }
    return out;
}

}  // namespace

// ---- host and folder ----

void PackageHost::yield() { platform::yieldEvents(); }

void PackageHost::readMetaStockFolders(data::RunState& run) {
    xport::MSDatabaseload::showModal(run);
}

// The folder is made under the system temp folder. If it cannot be made, dir_ stays invalid,
// extractFolder returns an empty path, and downloadMarket refuses to download.
PackageFolder::PackageFolder()
    : dir_(platform::withTrailingSeparator(platform::Folders::tempFolder()) +
           QStringLiteral("velkaron-packages-XXXXXX")) {
    // A fresh name, made owner-only by the system; said once more in case of a loose umask.
    if (dir_.isValid()) QFile::setPermissions(dir_.path(), kOwnerOnly);
}

// Example: code "ab" gives "<folder>/ab.exe". Whether the folder or the file exists is not checked
// here; callers use isValid or fileExists for that.
QString PackageFolder::packageFile(const QString& code) const {
    return dir_.filePath(code + QStringLiteral(".exe"));
}

// Returns the path with a trailing '/', so callers can append file names directly. An empty string
// means either the folder is invalid or mkdir failed. A subfolder that already exists is reused
// and keeps the permissions it has.
QString PackageFolder::extractFolder(const QString& code) const {
    if (!dir_.isValid()) return QString();
    const QString path = dir_.filePath(code);
    if (!QDir(path).exists()) {
        if (!QDir().mkdir(path)) return QString();
        QFile::setPermissions(path, kOwnerOnly);
    }
    return path + QLatin1Char('/');
}

// Null when no outcome was recorded for the flag; decideFinalDisplay shows that case as "not
// imported".
const MarketOutcome* PackageFolder::outcome(int flag) const {
    const auto it = outcomes_.find(flag);
    return it == outcomes_.end() ? nullptr : &it->second;
}

// ---- rows ----

PackageRows parsePackageRows(const QString& text) {
    // Splits the text into lines and each line at its first six commas. A line with fewer than six
    // fields, or with a blank date, is dropped. Text after a sixth comma is ignored:
    // "a,b,c,d,e,f,g" keeps a through f. "a,b,c" is dropped.
    PackageRows rows;
    const QStringView all(text);
    qsizetype at = 0;
    QStringView fields[6];
    while (at < all.size()) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), at);
        if (end < 0) end = all.size();
        QStringView line = all.mid(at, end - at);
        // For the last line without LF, end is the text's size and at moves past it, which ends
        // the loop. A final LF therefore yields no empty extra line.
        at = end + 1;
        // CR LF ends a line, and so does a bare LF: the CR is not part of it.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        int n = 0;
        qsizetype from = 0;
        while (n < 6) {
            const qsizetype comma = line.indexOf(QLatin1Char(','), from);
            if (comma < 0) {
                fields[n++] = line.mid(from);
                break;
            }
            fields[n++] = line.mid(from, comma - from);
            from = comma + 1;
        }
        // Only the date must be non-blank; the other five fields may be empty and then read as
        // whatever leadingNumber gives for empty text.
        if (n < 6 || fields[0].trimmed().isEmpty()) continue;
        // The text columns and the numeric columns are filled together, so index i refers to the
        // same row in every list.
        rows.dates << fields[0].toString();
        rows.opens << fields[1].toString();
        rows.highs << fields[2].toString();
        rows.lows << fields[3].toString();
        rows.closes << fields[4].toString();
        rows.volumes << fields[5].toString();
        // The date goes through leadingWholeNumber, while prices and volume go through
        // leadingNumber narrowed to float. These numbers are fixed here, so a later change to the
        // text columns does not reach them.
        rows.dateValues.push_back(data::leadingWholeNumber(fields[0]));
        rows.openValues.push_back(static_cast<float>(data::leadingNumber(fields[1])));
        rows.highValues.push_back(static_cast<float>(data::leadingNumber(fields[2])));
        rows.lowValues.push_back(static_cast<float>(data::leadingNumber(fields[3])));
        rows.closeValues.push_back(static_cast<float>(data::leadingNumber(fields[4])));
        rows.volumeValues.push_back(static_cast<float>(data::leadingNumber(fields[5])));
    }
    return rows;
}

// Trims, lowercases, removes every ".asc" wherever it occurs, and turns underscores into dots. For
// example, "AB_C.ASC" becomes "ab_c.asc", then "ab_c", then "ab.c".
QString packageFileSymbol(const QString& fileName) {
    QString s = fileName.trimmed().toLower();
    s.remove(QStringLiteral(".asc"));
    s.replace(QLatin1Char('_'), QLatin1Char('.'));
    return s;
}

// Every "pr1" becomes "prn", so "x.pr1" gives "x.prn". This spelling is used by the bulk,
// MetaStock and per-symbol writers.
QString rowSymbol(const QString& fileSymbol) {
    QString s = fileSymbol;
    s.replace(QStringLiteral("pr1"), QStringLiteral("prn"));
    return s;
}

// ---- the import ----

std::vector<DownloadedPackage> downloadedPackages(const WizardState& state,
                                                  const PackageFolder& folder) {
    // Lists the markets in kWizardMarkets order that have a code, are selected, and whose archive
    // exists. A failed download leaves no file, so only completed downloads appear here.
    std::vector<DownloadedPackage> out;
    for (const WizardMarket& m : kWizardMarkets) {
        const QString code = QLatin1String(m.code);
        if (code.isEmpty() || !state.wizardMarkets[static_cast<size_t>(m.flag)]) continue;
        if (platform::fileExists(folder.packageFile(code))) out.push_back({m.flag, code});
    }
    return out;
}

// limits_ is passed unchanged to every extractPackage call.
PackageImport::PackageImport(PackageHost& host, PackageFolder& folder, PackageLimits limits)
    : host_(host), folder_(folder), limits_(limits) {}

PackageImport::~PackageImport() = default;

// Returns false only when a cancel stopped the import. When the MetaStock folders were not read,
// no package is imported, yet the method returns true with every package marked MetaStockNotRead.
bool PackageImport::importPackages(const std::vector<DownloadedPackage>& packages) {
    host_.setTask(QStringLiteral("Extracting..."));
    host_.setDetail(QString());
    host_.yield();
    run_ = data::RunState();  // nothing of an earlier import reaches this one
    if (data::settings().useMetastock) {
        host_.readMetaStockFolders(run_);
        if (run_.stopDownload) {
            // A partly read folder table would give second copies of securities.
            run_.stopDownload = false;
            for (const DownloadedPackage& p : packages)
                folder_.setOutcome(p.flag, {MarketOutcome::MetaStockNotRead,
                                            QStringLiteral("the MetaStock folders were not read")});
            return true;
        }
        // Made only when MetaStock is on; writeRows writes MetaStock only while this object
        // exists.
        metaStock_ = std::make_unique<xport::MetaStockRun>();
    }
    bool cancelled = false;
    for (const DownloadedPackage& p : packages) {
        // Once a cancel has been seen, every remaining package is still given a Cancelled outcome,
        // so each package passed in ends with one.
        if (cancelled || host_.cancelRequested()) {
            cancelled = true;
            folder_.setOutcome(p.flag, {MarketOutcome::Cancelled, QStringLiteral("cancelled")});
            continue;
        }
        const MarketOutcome outcome = importPackage(p);
        // A cancel noticed inside the extraction or the export stops the packages after this one
        // too.
        if (outcome.kind == MarketOutcome::Cancelled) cancelled = true;
        folder_.setOutcome(p.flag, outcome);
    }
    // The MetaStock run lives only for this import; a later importPackages call makes a new one.
    metaStock_.reset();
    return !cancelled;
}

// Turns one archive into a MarketOutcome. Extraction problems map one to one onto outcome kinds,
// and only a complete extraction goes on to the export.
MarketOutcome PackageImport::importPackage(const DownloadedPackage& package) {
    const QString archive = folder_.packageFile(package.code);
    const QString target = folder_.extractFolder(package.code);
    // An empty target means the private folder is invalid or its subfolder could not be made.
    if (target.isEmpty()) {
        logProblem(QStringLiteral("no folder for ") + package.code);
        return {MarketOutcome::NotWritten, QStringLiteral("its folder could not be made")};
    }
    // Quote files of an earlier import of the same market are not this package's.
    for (const QString& old : QDir(target).entryList(QDir::Files)) QFile::remove(target + old);
    host_.setTask(QStringLiteral("Extracting..."));
    // The callback keeps the page responsive and returns false once a cancel is requested, which
    // stops the extraction.
    const ExtractResult extracted = extractPackage(archive, target, limits_, [this] {
        host_.yield();
        return !host_.cancelRequested();
    });
    // Every failed extraction is logged here once, before its outcome kind is chosen.
    if (!extracted.ok()) logProblem(package.code + QStringLiteral(": ") + extracted.why);
    switch (extracted.outcome) {
        case ExtractOutcome::Extracted:
            break;
        case ExtractOutcome::Cancelled:
            return {MarketOutcome::Cancelled, extracted.why};
        case ExtractOutcome::Refused:
            return {MarketOutcome::Refused, extracted.why};
        case ExtractOutcome::Damaged:
            return {MarketOutcome::Damaged, extracted.why};
        case ExtractOutcome::DiskFull:
            // DiskFull is the only extraction result that shows a message box; the others appear
            // only in the final list of failed markets.
            platform::msgBox(
                extracted.why + QStringLiteral("\r\nThe package was not imported. Please make "
                                               "room on the disk and run the wizard again."),
                platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Error message"));
            return {MarketOutcome::DiskFull, extracted.why};
        case ExtractOutcome::Failed:
            return {MarketOutcome::NotWritten, extracted.why};
    }
    return exportPackageFolder(target);
}

// Exports every quote file of one extracted folder. Problems in opening files or writing symbols
// are collected rather than stopping the export, and they turn the result into NotWritten.
MarketOutcome PackageImport::exportPackageFolder(const QString& folder) {
    const data::Settings& s = data::settings();
    host_.yield();
    startRunState(run_);
    host_.setTask(QStringLiteral("Exporting data..."));
    QStringList problems;
    // A failure here is recorded, but the quote files are still written to the other formats.
    if (!xport::startBulkFiles(run_, kWriter))
        problems << QStringLiteral("the bulk files were not made");
    // Cleared so that a Vision or Vikingen file name from the previous package is not reused when
    // its format is off or its file could not be made.
    files_ = {};
    if (s.useVision) {
        files_.vision = xport::newVisionFile(run_, true);
        if (files_.vision.isEmpty()) problems << QStringLiteral("no Vision 2000 file");
    }
    if (s.useVikingen) {
        files_.vikingen = xport::newVikingenFile(run_, true);
        if (files_.vikingen.isEmpty()) problems << QStringLiteral("no Vikingen file");
    }
    workbook_.clear();
    if (s.useExcel) {
        workbook_ = xport::newExcelFile(run_, true);
        if (workbook_.isEmpty()) {
            // No workbook sets stopDownload in the run state shared with the writers; the package
            // ends as NotWritten.
            run_.stopDownload = true;
            problems << QStringLiteral("no Excel workbook");
        }
    }
    // Applied again after the file set-up calls, which take run_, so the three fields are as
    // startRunState sets them for the quote files.
    startRunState(run_);

    QDir dir(folder);
    // Only *.asc files, sorted by name; this order is the order of the symbols in the bulk files.
    const QStringList names =
        dir.entryList({QStringLiteral("*.asc")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // On a cancel, the bulk files are closed and the MetaStock folders released before
        // returning, so nothing is left open. The AmiBroker and PRN steps are skipped.
        if (host_.cancelRequested()) {
            xport::closeBulkFiles(run_, xport::familyOf(kWriter));
            if (metaStock_) metaStock_->releaseFolders();
            return {MarketOutcome::Cancelled, QStringLiteral("cancelled")};
        }
        const QString why = importAscFile(dir.filePath(name), packageFileSymbol(name));
        if (!why.isEmpty()) problems << why;
    }
    // The bulk files complete before they are imported or copied.
    xport::closeBulkFiles(run_, xport::familyOf(kWriter));
    if (metaStock_) metaStock_->releaseFolders();
    if (s.useAmibroker) {
        host_.setDetail(QStringLiteral("Exporting to Amibroker..."));
        xport::amiBrokerImport();
    }
    if (s.usePrn) {
        data::writeLog(QStringLiteral("Writing to PRN"));
        host_.setDetail(QStringLiteral("Exporting to PRN..."));
        xport::saveBulkExportFile(run_, true, false);
    }
    if (s.useEasyCharts) {
        host_.setDetail(QStringLiteral("Exporting to PRN..."));
        xport::saveBulkExportFile(run_, true, true);
    }
    // Checked only after the bulk files are closed, so an empty package still closes them.
    // NoQuoteFiles takes priority over any problems collected.
    if (names.isEmpty()) {
        logProblem(folder + QStringLiteral(" holds no quote file"));
        return {MarketOutcome::NoQuoteFiles, QStringLiteral("the package holds no quote file")};
    }
    if (!problems.isEmpty()) {
        for (const QString& p : problems) logProblem(p);
        // All problems of the package, each also logged, are joined into one reason.
        return {MarketOutcome::NotWritten, problems.join(QStringLiteral("; "))};
    }
    return {};
}

// Returns an empty string when the file was written, when a cancel is pending, or when the file
// holds no usable row. A non-empty result is a problem text that has already been logged.
QString PackageImport::importAscFile(const QString& path, const QString& symbol) {
    if (host_.cancelRequested()) return QString();
    host_.yield();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString why = path + QStringLiteral(" could not be read: ") + file.errorString();
        logProblem(why);
        return why;
    }
    const QByteArray bytes = file.readAll();
    // readAll can fail after a good open; the error is checked before the bytes are used, so a
    // partly read file is not exported.
    if (file.error() != QFileDevice::NoError) {
        const QString why = path + QStringLiteral(" could not be read: ") + file.errorString();
        logProblem(why);
        return why;
    }
    file.close();
    // The bytes are decoded as Windows-1252 before parsing.
    const QString text = platform::fromCp1252(bytes);
    if (text.trimmed().isEmpty()) return QString();
    PackageRows rows = parsePackageRows(text);
    host_.yield();
    if (rows.size() == 0) return QString();
    // The file's spelling goes to the progress and problem texts, and the rowSymbol spelling to
    // the writers.
    return writeRows(rows, symbol, rowSymbol(symbol));
}

// Gives the symbol unchanged and an empty name unless the program database holds a row for the
// symbol. The database is opened at most once per PackageImport and kept for the files that
// follow; if that open fails, it is not retried, and every later call returns the defaults.
void PackageImport::perSymbolSpelling(const QString& symbol, QString* fileSymbol,
                                      QString* storedName) {
    *fileSymbol = symbol;
    storedName->clear();
    if (!symbols_) {
        symbols_ = std::make_unique<platform::Database>();
        const platform::Status st = data::openProgramDatabase(*symbols_);
        if (!st.ok()) logProblem(QStringLiteral("symbol table not read: ") + st.toString());
    }
    if (!symbols_->isOpen()) return;
    platform::Status st;
    const std::optional<data::SymbolRowId> stored = data::firstRowOfSymbol(*symbols_, symbol, &st);
    if (!st.ok()) {
        logProblem(QStringLiteral("symbol table not read: ") + st.toString());
        return;
    }
    if (!stored) return;
    // The list set-up stored the symbol as its list file spells it: the package history goes
    // into the same files as the daily quotes that come later.
    *fileSymbol = stored->symbol;
    *storedName = stored->name;
}

// Writes one quote file's rows to every chosen format and returns the joined problems, or an empty
// string. rows is not const because the PRN step rewrites zero prices in place.
QString PackageImport::writeRows(PackageRows& rows, const QString& symbol, const QString& rowSym) {
    const data::Settings& s = data::settings();
    const qsizetype n = rows.size();
    QStringList problems;
    const auto show = [&](const char* suffix) {
        host_.setDetail(QStringLiteral("Writing ") + symbol + QLatin1String(suffix));
        host_.yield();
    };
    // Built at most once per file, on the first bulk call. It is shared by PRN, Vision and
    // Vikingen, so when PRN is on, all three read the prices with zeros already replaced.
    std::optional<BulkDays> days;
    const auto bulk = [&](const xport::BulkFileChoice& choice, const char* what) {
        if (!days) days = bulkDays(rows);
        if (!xport::appendBulkDays(run_, kWriter, rowSym, QString(), days->text, days->spans.data(),
                                   days->spans.size(), files_, choice))
            problems << symbol + QStringLiteral(": the ") + QLatin1String(what) +
                            QStringLiteral(" lines were not written");
    };

    if (s.usePrn || s.useAmibroker || s.useEasyCharts) {
        show(" to .prn...");
        // A price of exactly "0" takes the close, in every format after this one too.
        for (qsizetype i = 0; i < n; ++i) {
            if (!takesPart(rows.dates[i])) continue;
            // Only a price whose text is exactly "0" is replaced; "0.0" or an empty field stays.
            // Volume is never changed.
            for (QStringList* prices : {&rows.opens, &rows.highs, &rows.lows})
                if ((*prices)[i] == QLatin1String("0")) (*prices)[i] = rows.closes[i];
        }
        bulk({.oneFile = true, .vision = false, .vikingen = false}, "PRN and AmiBroker");
    }

    // metaStock_ is null when MetaStock was off at the start of the import, even if the setting
    // changed since.
    if (s.useMetastock && metaStock_) {
        show(" to Metastock...");
        // Rows whose date reads 0 (a header line) are no days: MetaStock gets none of them.
        std::vector<qint32> dates, times;
        std::vector<float> opens, highs, lows, closes, volumes, ois;
        // The numeric columns come from parsing, so a price replaced in the PRN step still reads 0
        // here.
        for (qsizetype i = 0; i < n; ++i) {
            const auto k = static_cast<size_t>(i);
            if (rows.dateValues[k] == 0) continue;
            dates.push_back(rows.dateValues[k]);
            opens.push_back(rows.openValues[k]);
            highs.push_back(rows.highValues[k]);
            lows.push_back(rows.lowValues[k]);
            closes.push_back(rows.closeValues[k]);
            volumes.push_back(rows.volumeValues[k]);
        }
        if (!dates.empty()) {
            xport::metaclass meta(run_, metaStock_.get());
            const auto count = static_cast<qsizetype>(dates.size());
            // Open interest and time are zero for every kept day, and the symbol is repeated once
            // per day, so all the columns have the same length.
            ois.assign(dates.size(), 0.0f);
            times.assign(dates.size(), 0);
            meta.Isymbool(QStringList(count, rowSym));
            meta.Idatum(std::move(dates));
            meta.Iopen(std::move(opens));
            meta.Ihigh(std::move(highs));
            meta.Ilow(std::move(lows));
            meta.Iclose(std::move(closes));
            meta.Ivolume(std::move(volumes));
            meta.Ioi(std::move(ois));
            meta.Itime(std::move(times));
            meta.goraw();
            // Any folder or lookup failure is counted as one problem for the whole file.
            if (meta.failedFolders() > 0 || meta.failedLookups() > 0)
                problems << symbol + QStringLiteral(": MetaStock was not written");
        }
    }
    host_.yield();

    QString fileSymbol, storedName;
    // The symbol-table lookup runs at most once per file, and only when at least one per-symbol
    // format is on.
    bool spellingRead = false;
    for (const PerSymbolFormat& f : kPerSymbolFormats) {
        if (!(s.*f.use)) continue;
        if (!spellingRead) {
            perSymbolSpelling(rowSym, &fileSymbol, &storedName);
            spellingRead = true;
        }
        // Each format gets a fresh writer, so no choice made for one format carries over to the
        // next.
        xport::clsschrijfstock2 writer;
        writer.setRun(&run_);
        show(f.suffix);
        writer.schrijfascii(f.ascii);
        writer.schrijfkbf(f.kbf);
        if (f.get) writer.schrijfGET(true);
        const xport::QuoteFormat format = xport::formatFromFlags(f.ascii, f.kbf, f.get);
        // The stored name is used only when this format's longNames setting is on and the table
        // gave a name.
        if (s.*xport::formatFiles(format).longNames && !storedName.isEmpty())
            writer.tname(storedName);
        // The per-symbol writers get all n rows, including those whose date reads 0, unlike the
        // bulk and MetaStock steps. Each row has the spelling from the symbol table and an empty
        // name.
        writer.Inaam(QStringList(n, QString()));
        writer.Isymbool(QStringList(n, fileSymbol));
        writer.Idatum(rows.dates);
        writer.Iopen(rows.opens);
        writer.Ihigh(rows.highs);
        writer.Ilow(rows.lows);
        writer.Iclose(rows.closes);
        writer.Ivolume(rows.volumes);
        writer.goraw();
        if (writer.failedFiles() > 0)
            problems << symbol + QStringLiteral(": ") + QLatin1String(f.name) +
                            QStringLiteral(" files not written");
    }

    if (s.useVision) {
        show(" quotes to Vision...");
        bulk({.oneFile = false, .vision = true, .vikingen = false}, "Vision 2000");
    }
    if (s.useVikingen) {
        show(" to Vikingen...");
        bulk({.oneFile = false, .vision = false, .vikingen = true}, "Vikingen");
    }
    // Clears the texts so the next file's progress starts from a blank task and detail.
    host_.setTask(QString());
    host_.setDetail(QString());
    for (const QString& p : problems) logProblem(p);
    return problems.join(QStringLiteral("; "));
}

}  // namespace wizard
