// lists_bench --symbols N [--out DIR]
//
// A fresh database holding every second one of N symbols; a file of N one-symbol lines imported
// into a list through the Import File window (offscreen); that list exported with its three
// columns through the Export List window. Against it, in the same run, a plain loop: the same
// bound updates and inserts in one transaction with the same number of yields, and a plain
// write of the export's bytes. The last line is the ratio of the windows' time to the loop's.
// The program folder, the settings and the files are in DIR (on tmpfs the disk leaves both
// sides), or in a temporary folder.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

#include "../options.h"
#include "../require.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "lists/frmexport.h"
#include "lists/frmimport.h"
#include "lists/importrules.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/services.h"

namespace {

constexpr int kList = 1;

QString symbolOf(int i) { return QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0')); }

double secs(qint64 nanos) { return static_cast<double>(nanos) / 1e9; }

// A new database in the program folder holding every second symbol, in no list.
void freshDatabase(int symbols) {
    QFile::remove(data::databasePath());
    bench::require(data::createInstalledDatabase(data::databasePath()), "creating the database");
    platform::Database db;
    bench::require(data::openProgramDatabase(db), "opening the database");
    data::upgradeSchema(db);
    platform::Transaction tx(db);
    for (int i = 0; i < symbols; i += 2)
        bench::require(db.exec(QStringLiteral("INSERT INTO fondsen (codeyahoo, naamyahoo, "
                                              "marktid, typeyahoo) VALUES (?, ?, 89, 'Stock')"),
                               {symbolOf(i).toLower(), QStringLiteral("Company %1").arg(i)}),
                       "filling the database");
    bench::require(tx.commit(), "filling the database");
}

// The plain loop: what the import stores, in one transaction, with a yield per symbol.
qint64 plainStores(int symbols) {
    platform::Database db;
    bench::require(data::openProgramDatabase(db), "opening the database");
    QElapsedTimer t;
    t.start();
    platform::Transaction tx(db);
    for (int i = 0; i < symbols; ++i) {
        const QString s = symbolOf(i);
        bench::require(db.exec(QStringLiteral("UPDATE fondsen SET codeyahoo = ?, list1 = -1 "
                                              "WHERE codeyahoo = ?"),
                               {s, s}),
                       "plain update");
        if (db.changes() == 0)
            bench::require(db.exec(QStringLiteral("INSERT INTO fondsen (marktid, codeyahoo, "
                                                  "naamyahoo, list1, typeyahoo) VALUES "
                                                  "(1, ?, ?, -1, 'Unknown')"),
                                   {s, s}),
                           "plain insert");
        platform::yieldEvents();
    }
    bench::require(tx.commit(), "plain commit");
    return t.nsecsElapsed();
}

qint64 plainWrite(const QString& path, const QByteArray& bytes) {
    QElapsedTimer t;
    t.start();
    if (std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb")) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f);
        std::fclose(f);
    }
    return t.nsecsElapsed();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int symbols = 0;
    QString out;
    // Eight bytes a line: the file must stay within the import's size limit.
    if (!bench::parseOptions(argc, argv, {{"--symbols", &symbols}, {"--out", &out}}) ||
        symbols <= 0 || qint64{symbols} * 8 > lists::kImportSizeLimit) {
        std::fprintf(stderr, "usage: lists_bench --symbols N [--out DIR] (N from 1 to %lld)\n",
                     static_cast<long long>(lists::kImportSizeLimit / 8));
        std::fputs(bench::kOutOnTmpfs, stderr);
        return 2;
    }
    QTemporaryDir temporary;
    bench::require(temporary.isValid(), "making a temporary folder");
    const QDir dir(out.isEmpty() ? temporary.path() : QDir(out).absolutePath());
    QDir(dir.filePath(QStringLiteral("program"))).removeRecursively();
    bench::require(QDir().mkpath(dir.filePath(QStringLiteral("program"))),
                   "making the program folder");
    for (const char* name : {"settings.ini", "symbols.txt", "list.txt", "plain.txt"})
        QFile::remove(dir.filePath(QLatin1String(name)));
    platform::Services& services = platform::services();
    platform::Scoped<QString> program(services.folders.program, dir.filePath("program"));
    platform::Scoped<QString> settings(services.settingsFile, dir.filePath("settings.ini"));
    platform::Scoped<platform::ScriptedDialogs> dialogs(services.dialogs);
    data::Globals& g = data::g();
    g.edition = data::kEditionVelkaron;
    g.appTitle = QStringLiteral("Velkaron");
    data::editSettings([&](data::Settings& v) { v.currentList = kList; });

    QByteArray lines;
    for (int i = 0; i < symbols; ++i) lines += symbolOf(i).toLatin1() + "\r\n";
    const QString importFile = dir.filePath(QStringLiteral("symbols.txt"));
    const QString exportFile = dir.filePath(QStringLiteral("list.txt"));
    {
        QFile f(importFile);
        bench::require(f.open(QIODevice::WriteOnly) && f.write(lines) == lines.size(),
                       "writing the import file");
    }
    std::printf("lists_bench: %d symbols, %d of them stored before\n", symbols, (symbols + 1) / 2);

    freshDatabase(symbols);
    QElapsedTimer t;
    lists::frmImport import;
    import.show();
    t.start();
    dialogs->answerFile(importFile);
    import.browseButton()->click();
    const qint64 browse = t.nsecsElapsed();
    t.restart();
    import.importButton()->click();
    const qint64 stored = t.nsecsElapsed();
    const QString said = dialogs->shown().empty() ? QString() : dialogs->shown().back().text;
    bench::require(said == QStringLiteral("%1 Symbols Imported").arg(symbols), "the import");
    std::printf("import: preview %.3f s, store %.3f s\n", secs(browse), secs(stored));

    lists::frmExport exporter;
    exporter.show();
    exporter.addAllButton()->click();
    dialogs->answerFile(exportFile);
    t.restart();
    exporter.exportButton()->click();
    const qint64 exported = t.nsecsElapsed();
    QFile written(exportFile);
    bench::require(written.open(QIODevice::ReadOnly), "the export");
    const QByteArray exportBytes = written.readAll();
    bench::require(exportBytes.count('\n') == symbols, "the export's lines");
    std::printf("export: %.3f s, %lld bytes\n", secs(exported),
                static_cast<long long>(exportBytes.size()));

    freshDatabase(symbols);
    const qint64 plain = plainStores(symbols);
    const qint64 plainFile = plainWrite(dir.filePath(QStringLiteral("plain.txt")), exportBytes);
    std::printf("plain: stores %.3f s, write %.3f s\n", secs(plain), secs(plainFile));

    const qint64 windows = browse + stored + exported;
    const qint64 loop = plain + plainFile;
    std::printf("windows %.3f s, plain %.3f s\n", secs(windows), secs(loop));
    std::printf("ratio %.3f\n",
                loop > 0 ? static_cast<double>(windows) / static_cast<double>(loop) : 0.0);
    return 0;
}
