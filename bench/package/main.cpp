// package_bench --symbols N --days D --out DIR
//
// Makes a zip market package of N quote files of D trading days each, then extracts and imports
// it as the wizard's last page does, with every format on: the per-symbol StockGuru, ASCII,
// Advanced GET and KBF files, the bulk files with their PRN and EasyCharts copies, Vision 2000,
// Vikingen and MetaStock. The MetaStock securities and the symbol table's rows are made
// beforehand, as the list set-up makes them, and are not timed; nor is the folder-table read.
// The baseline, in the same run: the same entries read with libarchive, each line split at ",",
// and files of the same sizes written with plain sequential writes. Prints each step's time;
// the last line is the ratio of the import's time to the baseline's. The output stays in DIR.

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../options.h"
#include "../programfolder.h"
#include "../require.h"
#include "data/dates.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "data/symboltable.h"
#include "export/msdatabaseload.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/metalib.h"
#include "wizard/packageimport.h"

namespace {

struct Options {
    int symbols = 1000;
    int days = 2500;
    QString out;
};

[[nodiscard]] bool parse(int argc, char** argv, Options* o) {
    return bench::parseOptions(
               argc, argv,
               {{"--symbols", &o->symbols}, {"--days", &o->days}, {"--out", &o->out}}) &&
           o->symbols > 0 && o->days > 0 && !o->out.isEmpty();
}

double secs(qint64 nanos) { return static_cast<double>(nanos) / 1e9; }

QString symbolOf(int i) { return QStringLiteral("S%1.AS").arg(i, 4, 10, QLatin1Char('0')); }

// The trading days (Monday to Friday) that end today, as yyyymmdd.
std::vector<QString> tradingDays(int count) {
    std::vector<QString> days;
    for (QDate d = platform::today(); static_cast<int>(days.size()) < count; d = d.addDays(-1))
        if (d.dayOfWeek() <= 5) days.push_back(data::dateText(d));
    return {days.rbegin(), days.rend()};
}

la_ssize_t toFile(archive*, void* file, const void* bytes, size_t n) {
    return static_cast<la_ssize_t>(std::fwrite(bytes, 1, n, static_cast<std::FILE*>(file)));
}

// The package: one zip entry "<symbol with _>.asc" per symbol, its days as CR LF lines.
void makePackage(const QString& path, int symbols, const std::vector<QString>& days) {
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    bench::require(f != nullptr, "creating the package");
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open(a, f, nullptr, &toFile, nullptr);
    QByteArray text;
    for (int s = 0; s < symbols; ++s) {
        text.clear();
        for (size_t k = 0; k < days.size(); ++k) {
            const double base = 10 + s % 50 + 0.01 * static_cast<double>((k * 7) % 300);
            text += days[k].toLatin1() + ',' + QByteArray::number(base, 'f', 2) + ',' +
                    QByteArray::number(base + 0.5, 'f', 2) + ',' +
                    QByteArray::number(base - 0.5, 'f', 2) + ',' +
                    QByteArray::number(base + 0.25, 'f', 2) + ',' +
                    QByteArray::number(1000 + (k * 37 + s) % 900000) + "\r\n";
        }
        archive_entry* e = archive_entry_new();
        const QByteArray name = symbolOf(s).replace(u'.', u'_').toLatin1() + ".asc";
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, text.size());
        bench::require(archive_write_header(a, e) == ARCHIVE_OK, "writing the package");
        archive_write_data(a, text.constData(), static_cast<size_t>(text.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    std::fclose(f);
}

// What the list set-up leaves: the symbols in the symbol table and, for MetaStock, a security
// per symbol in folders of 2000.
void prepareSymbols(int symbols) {
    platform::Database db;
    bench::require(data::openProgramDatabase(db), "opening the database");
    data::upgradeSchema(db);  // as every start does: it makes the MetaStock folder table
    {
        platform::Transaction tx(db);
        for (int s = 0; s < symbols; ++s)
            bench::require(data::insertSymbol(db, symbolOf(s), QStringLiteral("Company %1").arg(s),
                                              94, QStringLiteral("Stock")),
                           "adding a symbol");
        bench::require(tx.commit(), "storing the symbols");
    }
    namespace ml = platform::metalib;
    const QString root = data::settings().folderMetastock;
    ml::metaWriter w;
    bench::require(w.openFolder(root), "opening the MetaStock folder");
    for (int s = 0; s < symbols; ++s) {
        if (s > 0 && s % 2000 == 0) {
            const QString folder = QDir(root).filePath(QString::number(s / 2000 + 1));
            bench::require(w.createFolder(folder), "creating a MetaStock folder");
            bench::require(w.openFolder(folder), "opening a MetaStock folder");
        }
        bench::require(w.addSecurity(symbolOf(s), QStringLiteral("Company %1").arg(s), ml::kDaily),
                       "adding a security");
    }
}

// The page as the import sees it; the moment the export begins ends the extraction step.
class BenchHost : public wizard::PackageHost {
  public:
    void setTask(const QString& text) override {
        if (text == QLatin1String("Exporting data...") && extracted == 0)
            extracted = clock.nsecsElapsed();
    }
    void setDetail(const QString&) override {}
    bool cancelRequested() const override { return false; }
    void yield() override { QCoreApplication::processEvents(); }
    void readMetaStockFolders(data::RunState&) override {}  // read before the clock starts
    QElapsedTimer clock;
    qint64 extracted = 0;
};

// Every file the import made or changed, with its size.
std::vector<qint64> outputSizes(const QStringList& folders, qint64* total) {
    std::vector<qint64> sizes;
    *total = 0;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const qint64 n = QFileInfo(it.next()).size();
            sizes.push_back(n);
            *total += n;
        }
    }
    return sizes;
}

// The baseline's reading: the entries read whole, every line split at ",".
qint64 readAndSplit(const QString& package, qint64* fields) {
    QElapsedTimer t;
    t.start();
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    bench::require(archive_read_open_filename(a, QFile::encodeName(package).constData(),
                                              64 * 1024) == ARCHIVE_OK,
                   "opening the package");
    archive_entry* e = nullptr;
    std::vector<QByteArrayView> parts;
    QByteArray bytes;
    char buffer[64 * 1024];
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
        bytes.clear();
        for (la_ssize_t n; (n = archive_read_data(a, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<qsizetype>(n));
        // Split in place: each field a view of its line.
        const char* p = bytes.constData();
        const char* const end = p + bytes.size();
        while (p < end) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (eol == nullptr) eol = end;
            parts.clear();
            for (const char* from = p;;) {
                const char* comma =
                    static_cast<const char*>(std::memchr(from, ',', size_t(eol - from)));
                parts.emplace_back(from, (comma ? comma : eol) - from);
                if (comma == nullptr) break;
                from = comma + 1;
            }
            *fields += static_cast<qint64>(parts.size());
            p = eol + 1;
        }
    }
    archive_read_free(a);
    return t.nsecsElapsed();
}

// The baseline's writing: files of the same sizes, plainly, one after the other.
qint64 plainWrites(const QString& folder, const std::vector<qint64>& sizes) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    qint64 largest = 0;
    for (qint64 n : sizes) largest = std::max(largest, n);
    const QByteArray bytes(largest, 'x');
    QElapsedTimer t;
    t.start();
    for (size_t i = 0; i < sizes.size(); ++i) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/%1").arg(i));
        std::FILE* f = std::fopen(path.constData(), "wb");
        bench::require(f != nullptr, "a plain write");
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(sizes[i]), f);
        std::fclose(f);
    }
    return t.nsecsElapsed();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the import yields to a real message loop
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr, "usage: package_bench --symbols N --days D --out DIR\n");
        std::fputs(bench::kOutOnTmpfs, stderr);
        return 2;
    }
    const QString out = QDir(o.out).absolutePath();
    bench::ProgramFolder program(out);
    const QString exports = out + QStringLiteral("/export/");
    QDir(exports).removeRecursively();
    data::editSettings([&](data::Settings& s) {
        s.prnOpenInterest = QStringLiteral("0");
        s.prnExtension = QStringLiteral("PRN");
        const struct {
            QString data::Settings::*folder;
            bool data::Settings::*use;
            const char* name;
        } formats[] = {
            {&data::Settings::folderStockguru, &data::Settings::useStockguru, "stockguru"},
            {&data::Settings::folderAscii, &data::Settings::useAscii, "ascii"},
            {&data::Settings::folderAdvancedGet, &data::Settings::useAdvancedGet, "get"},
            {&data::Settings::folderKbf, &data::Settings::useKbf, "kbf"},
            {&data::Settings::folderVision, &data::Settings::useVision, "vision"},
            {&data::Settings::folderVikingen, &data::Settings::useVikingen, "vikingen"},
            {&data::Settings::folderPrn, &data::Settings::usePrn, "prn"},
            {&data::Settings::folderEasyCharts, &data::Settings::useEasyCharts, "ezy"},
            {&data::Settings::folderMetastock, &data::Settings::useMetastock, "metastock"},
        };
        for (const auto& f : formats) {
            s.*f.folder = exports + QLatin1String(f.name) + QLatin1Char('/');
            s.*f.use = true;
            QDir().mkpath(s.*f.folder);
        }
        s.metastockFolderLimit = 2000;
        if (qEnvironmentVariableIsSet("PACKAGE_BENCH_LOG")) s.logToFile = 1;
    });
    std::printf("package_bench: %d symbols x %d days into %s\n", o.symbols, o.days,
                qPrintable(out));

    QElapsedTimer t;
    t.start();
    const QString package = out + QStringLiteral("/package.zip");
    makePackage(package, o.symbols, tradingDays(o.days));
    prepareSymbols(o.symbols);
    data::g().easyConfigRunning = true;
    xport::FolderTableRebuild(data::RunState()).run();
    std::printf("prepared (untimed): package of %.1f MB, symbols and securities in %.3f s\n",
                static_cast<double>(QFileInfo(package).size()) / 1e6, secs(t.nsecsElapsed()));

    wizard::PackageFolder packages;
    bench::require(packages.isValid(), "making the package folder");
    bench::require(QFile::copy(package, packages.packageFile(QStringLiteral("udj"))),
                   "placing the package");
    BenchHost host;
    wizard::PackageImport run(host, packages);
    ::sync();  // both sides start without the other's writes pending
    host.clock.start();
    const bool done = run.importPackages({{1, QStringLiteral("udj")}});
    const qint64 importNs = host.clock.nsecsElapsed();
    const wizard::MarketOutcome* outcome = packages.outcome(1);
    bench::require(done && outcome && outcome->importedWhole(), "the import");
    std::printf("import: extract %.3f s, export %.3f s, total %.3f s\n", secs(host.extracted),
                secs(importNs - host.extracted), secs(importNs));

    qint64 bytes = 0;
    std::vector<qint64> sizes = outputSizes({exports, packages.path()}, &bytes);
    for (const char* bulk : {"ami1.txt", "adv.txt", "ami2.txt"}) {
        const qint64 n = QFileInfo(out + QStringLiteral("/program/") + QLatin1String(bulk)).size();
        sizes.push_back(n);
        bytes += n;
    }
    qint64 fields = 0;
    ::sync();
    const qint64 readNs = readAndSplit(package, &fields);
    const qint64 writeNs = plainWrites(out + QStringLiteral("/plain"), sizes);
    std::printf(
        "baseline: read and split %.3f s (%lld fields), plain writes %.3f s "
        "(%zu files, %.1f MB), total %.3f s\n",
        secs(readNs), static_cast<long long>(fields), secs(writeNs), sizes.size(),
        static_cast<double>(bytes) / 1e6, secs(readNs + writeNs));
    data::g().easyConfigRunning = false;
    std::printf("ratio %.2f\n",
                static_cast<double>(importNs) / static_cast<double>(readNs + writeNs));
    return 0;
}
