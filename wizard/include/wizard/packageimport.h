#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/bulkquote.h"
#include "data/runstate.h"
#include "wizard/packagearchive.h"

namespace xport {
class MetaStockRun;
}
namespace platform {
class Database;
}

// The package import of the Easy Configuration wizard's last page: each downloaded market
// package is extracted into a private folder and every quote file of it written into each
// export format that is switched on, with the lines and files of the export writers.
namespace wizard {

// What the import needs of the package download page: its task labels and its cancel flag
// (`Form9.Ophouden`). Tests run the import through a host of their own, without the page.
class PackageHost {
  public:
    virtual ~PackageHost() = default;
    virtual void setTask(const QString& text) = 0;    // Label3
    virtual void setDetail(const QString& text) = 0;  // Label4
    virtual bool cancelRequested() const = 0;
    // Lets the message loop run once, so that the page's Cancel is served.
    virtual void yield();
    // Rebuilds the MetaStock folder table in the modal "Please Wait" window; its Cancel sets the
    // run's stop flag.
    virtual void readMetaStockFolders(data::RunState& run);
};

// What became of one market's package, for the page: whether all its quotes reached every
// switched-on format, and otherwise why not.
struct MarketOutcome {
    enum Kind {
        ImportedWhole,
        Cancelled,         // the user cancelled before it was done
        MetaStockNotRead,  // the MetaStock folder table read was cancelled: nothing exported
        NoQuoteFiles,      // the package held no "*.asc" file
        Refused,           // the archive broke a safety rule or bound
        Damaged,           // not a readable archive
        DiskFull,          // extraction stopped on a full disk
        NotWritten,        // a quote file could not be read, or a format's write failed
    };
    Kind kind = ImportedWhole;
    QString why;  // empty when imported whole
    bool importedWhole() const { return kind == ImportedWhole; }
};

// The run's private folder of packages: made owner-only under a fresh name in the temporary
// folder, removed with everything in it when the object goes. Nothing else is ever removed.
// It also keeps each market's outcome for the page.
class PackageFolder {
  public:
    PackageFolder();
    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    // Where the market's downloaded package is saved: "<code>.exe", as its address names it; it
    // is only ever read, never started, and never made executable.
    QString packageFile(const QString& code) const;
    // The market's own folder for its extracted quote files, made (owner-only) when missing;
    // empty when it cannot be made.
    QString extractFolder(const QString& code) const;

    void setOutcome(int flag, MarketOutcome outcome) { outcomes_[flag] = std::move(outcome); }
    // Null while the market was not imported.
    const MarketOutcome* outcome(int flag) const;
    const std::map<int, MarketOutcome>& outcomes() const { return outcomes_; }

  private:
    QTemporaryDir dir_;
    std::map<int, MarketOutcome> outcomes_;
};

// ---- the rows of a quote file ----

// One package quote file's rows as parallel columns, in file order.
struct PackageRows {
    QStringList dates, opens, highs, lows, closes, volumes;  // the fields' texts, unchanged
    std::vector<qint32> dateValues;                          // the date's leading number, rounded
    std::vector<float> openValues, highValues, lowValues, closeValues, volumeValues;
    qsizetype size() const { return dates.size(); }
};

// Reads the rows of a quote file's text (Windows-1252 decoded): lines end in CR LF or a bare LF;
// a line with at least six ","-separated fields whose first field is not blank is a row of its
// first six fields.
PackageRows parsePackageRows(const QString& text);

// The symbol of a quote file name: trimmed, lower case, without ".asc", "_" read as "."
// (ABC_AS.asc gives abc.as). The import reads "pr1" as "prn" in its rows.
QString packageFileSymbol(const QString& fileName);
QString rowSymbol(const QString& fileSymbol);

// ---- the import ----

// A market whose package was downloaded, in flag order.
struct DownloadedPackage {
    int flag = 0;
    QString code;  // "udj"
};

struct WizardState;

// The packages the import goes through: each chosen market of the wizard market table that has a
// package, in flag order, whose package file was saved into the folder.
std::vector<DownloadedPackage> downloadedPackages(const WizardState& state,
                                                  const PackageFolder& folder);

// One run of the package import: the page makes it after its downloads.
class PackageImport {
  public:
    PackageImport(PackageHost& host, PackageFolder& folder, PackageLimits limits = {});
    ~PackageImport();
    PackageImport(const PackageImport&) = delete;
    PackageImport& operator=(const PackageImport&) = delete;

    // `waitForExtractors`: the stop flag cleared, the MetaStock folder table read when MetaStock
    // is on, then each package in turn extracted and exported; each market's outcome goes to the
    // package folder. False when the user cancelled (the page then ends its work).
    [[nodiscard]] bool importPackages(const std::vector<DownloadedPackage>& packages);

    // The export of one extracted package folder: the run's files made anew, every "*.asc" of
    // the folder in name order through importAscFile, the files closed, the AmiBroker import and
    // the PRN and EasyCharts copies.
    MarketOutcome exportPackageFolder(const QString& folder);

    // One quote file into every switched-on format. Empty when it was written whole, else why not
    // (also in the log).
    QString importAscFile(const QString& path, const QString& symbol);

    // The state of the import run: its stop flag, bulk files, Excel numbering and MetaStock
    // placement, handed to the writers. Fresh for each importPackages.
    data::RunState& runState() { return run_; }

  private:
    MarketOutcome importPackage(const DownloadedPackage& package);
    QString writeRows(PackageRows& rows, const QString& symbol, const QString& rowSym);
    void perSymbolSpelling(const QString& symbol, QString* fileSymbol, QString* storedName);

    PackageHost& host_;
    PackageFolder& folder_;
    PackageLimits limits_;
    data::RunState run_;
    data::RunFiles files_;
    QString workbook_;
    std::unique_ptr<xport::MetaStockRun> metaStock_;
    std::unique_ptr<platform::Database> symbols_;  // the symbol table, for the files' spelling
};

}  // namespace wizard
