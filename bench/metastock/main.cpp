// metastock_bench --symbols N --days D --out DIR
//
// Writes N securities of D daily records through `metaclass` into a fresh MetaStock folder tree
// under DIR (folder limit 2000: past it the folder prompt, scripted here, opens a second
// folder), then appends one current quote to each, then rebuilds the folder table. Each round
// does this on a fresh tree and then writes the same bytes plainly (every file of the tree
// written whole with stdio, as the writers' benchmark does), so that both sides of a round meet
// the same state of the machine. The round with the median ratio of export to plain time is
// printed, step by step; its ratio is the last line. The time of one single stream of the bytes,
// of the library's writer alone and of the export's file operations alone (its floor) are
// printed too. The last round's folders stay in DIR for inspection. With --per-quote 1 the
// writes go without a run context, each opening and closing its folder, for comparison.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "../newfolderprompt.h"
#include "../options.h"
#include "../require.h"
#include "data/dates.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "export/folderprompt.h"
#include "export/metaclass.h"
#include "export/metastockrun.h"
#include "export/msdatabaseload.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/metalib.h"
#include "platform/services.h"
#include "platform/settingsstore.h"

namespace {

struct Options {
    int symbols = 3000;
    int days = 2500;
    QString out;
    bool perQuote = false;  // --per-quote 1: no run context, each write opens its own folder
};

[[nodiscard]] bool parse(int argc, char** argv, Options* o) {
    return bench::parseOptions(argc, argv,
                               {{"--symbols", &o->symbols},
                                {"--days", &o->days},
                                {"--out", &o->out},
                                {"--per-quote", &o->perQuote}}) &&
           o->symbols > 0 && o->days > 0 && !o->out.isEmpty();
}

// The trading days (Monday to Friday) that end yesterday, oldest first.
std::vector<qint32> tradingDays(int count) {
    std::vector<qint32> days;
    for (QDate d = platform::today().addDays(-1); static_cast<int>(days.size()) < count;
         d = d.addDays(-1))
        if (d.dayOfWeek() <= 5) days.push_back(data::dateNumber(d));
    return {days.rbegin(), days.rend()};
}

QString symbolOf(int i) { return QStringLiteral("S%1.AS").arg(i, 5, 10, QLatin1Char('0')); }
QString nameOf(int i) { return QStringLiteral("Company number %1 Holding").arg(i); }

// The state a run starts with: automatic placement from the MetaStock root.
data::RunState startRun() {
    data::RunState state;
    state.autoPlaceNewSymbols = true;
    state.askStartFolder = data::settings().folderMetastock;
    return state;
}

double seconds(qint64 ns) { return static_cast<double>(ns) / 1e9; }

// Rounds of the export, each followed by its baseline. Either side alone swings by half from
// one round to the next on a shared machine; the median round's ratio is steady.
constexpr int kRounds = 7;

// The records of both steps written straight through the library's writer into a scratch
// folder tree, without lookups, placement or folder table: what the export costs at least.
qint64 libraryOnly(const QString& root, int symbols, const std::vector<qint32>& days,
                   qint32 today) {
    namespace ml = platform::metalib;
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    std::vector<ml::Record> rows(days.size());
    ::sync();
    QElapsedTimer t;
    qint64 ns = 0;
    {
        ml::metaWriter w;
        t.start();
        bench::require(w.openFolder(root), "opening the folder");
        ns += t.nsecsElapsed();
        for (int s = 0; s < symbols; ++s) {
            if (s > 0 && s % 2000 == 0) {
                t.restart();
                const QString folder = QDir(root).filePath(QString::number(s / 2000 + 1));
                bench::require(w.createFolder(folder), "creating a folder");
                bench::require(w.openFolder(folder), "opening a folder");
                ns += t.nsecsElapsed();
            }
            for (size_t k = 0; k < days.size(); ++k) {
                const float base =
                    10.0f + static_cast<float>(s % 50) + 0.01f * static_cast<float>((k * 7) % 300);
                rows[k] = {days[k],
                           0,
                           base,
                           base + 0.5f,
                           base - 0.5f,
                           base + 0.25f,
                           static_cast<float>(1000 + (k * 37 + s) % 900000),
                           0};
            }
            t.restart();
            bench::require(w.addSecurity(symbolOf(s), nameOf(s), ml::kDaily), "adding a security");
            bench::require(w.appendRecords(rows), "appending records");
            bench::require(w.appendRecord(today, 0, 20.0, 21.0, 19.5, 20.5, 123456.0, 0),
                           "appending a record");
            ns += t.nsecsElapsed();
        }
    }
    QDir(root).removeRecursively();
    return ns;
}

// The files of the tree (index and data files), by path.
QStringList metaFiles(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

// The same bytes in the same number of files, each written whole with stdio, as the other
// writers' benchmark measures its plain writes; with oneStream, all of them in one file.
qint64 plainWrite(const QString& root, const QString& target, bool oneStream, qint64* bytes) {
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    ::sync();
    qint64 ns = 0;
    *bytes = 0;
    QElapsedTimer t;
    std::FILE* stream = nullptr;
    if (oneStream) {
        t.start();
        stream = std::fopen(QFile::encodeName(target + QStringLiteral("/all")).constData(), "wb");
        ns += t.nsecsElapsed();
    }
    int n = 0;
    for (const QString& path : metaFiles(root)) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) continue;
        const QByteArray content = in.readAll();
        *bytes += content.size();
        t.restart();
        std::FILE* f =
            stream ? stream
                   : std::fopen(QFile::encodeName(target + QLatin1Char('/') + QString::number(++n))
                                    .constData(),
                                "wb");
        if (f) {
            std::fwrite(content.constData(), 1, static_cast<size_t>(content.size()), f);
            if (!stream) std::fclose(f);
        }
        ns += t.nsecsElapsed();
    }
    if (stream) {
        t.restart();
        std::fclose(stream);
        ns += t.nsecsElapsed();
    }
    QDir(target).removeRecursively();
    return ns;
}

// The export's own file operations with nothing computed between them, as it makes them for
// each security: a history creates the data file and writes it whole, then writes the index
// entries and their counts (EMASTER, then MASTER); a current quote opens the data file, reads
// its header and last record, writes the record and the count, then the two index entries.
// The folder is looked at before each. What the export costs beyond this is its own work.
qint64 floorWrite(const QString& target, int symbols, int days) {
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    ::sync();
    constexpr int kPerFolder = 2000;
    constexpr qint64 kRecord = 28, kMaster = 53, kEmaster = 192;
    std::vector<char> bytes(static_cast<size_t>((days + 2) * kRecord), 'x');
    char got[56];
    QElapsedTimer t;
    t.start();
    const auto folderOf = [&](int s) {
        return QFile::encodeName(target + QLatin1Char('/') + QString::number(s / kPerFolder));
    };
    struct Index {
        int master = -1, emaster = -1;
    };
    std::vector<Index> indexes(static_cast<size_t>((symbols + kPerFolder - 1) / kPerFolder));
    const auto indexOf = [&](int s) -> Index& {
        Index& i = indexes[static_cast<size_t>(s / kPerFolder)];
        if (i.master < 0) {
            const QByteArray folder = folderOf(s);
            ::mkdir(folder.constData(), 0755);
            i.master = ::open((folder + "/MASTER").constData(), O_RDWR | O_CREAT, 0644);
            i.emaster = ::open((folder + "/EMASTER").constData(), O_RDWR | O_CREAT, 0644);
        }
        return i;
    };
    const auto dataPath = [&](int s) {
        return folderOf(s) + "/F" + QByteArray::number(s % kPerFolder + 1) + ".DAT";
    };
    const auto writeIndex = [&](const Index& i, int s, bool counts) {
        const qint64 n = s % kPerFolder + 1;
        (void)!::pwrite(i.emaster, bytes.data(), kEmaster, n * kEmaster);
        if (counts) (void)!::pwrite(i.emaster, bytes.data(), 4, 0);
        (void)!::pwrite(i.master, bytes.data(), kMaster, n * kMaster);
        if (counts) (void)!::pwrite(i.master, bytes.data(), 4, 0);
    };
    struct stat st {};
    for (int s = 0; s < symbols; ++s) {
        const Index& i = indexOf(s);
        ::stat(folderOf(s).constData(), &st);
        const int fd = ::open(dataPath(s).constData(), O_RDWR | O_CREAT | O_EXCL, 0644);
        (void)!::pwrite(fd, bytes.data(), static_cast<size_t>((days + 1) * kRecord), 0);
        writeIndex(i, s, true);
        ::close(fd);
    }
    for (int s = 0; s < symbols; ++s) {
        const Index& i = indexOf(s);
        ::stat(folderOf(s).constData(), &st);
        const int fd = ::open(dataPath(s).constData(), O_RDWR);
        (void)!::pread(fd, got, sizeof got, 0);
        (void)!::pread(fd, got, sizeof got, days * kRecord);
        (void)!::pwrite(fd, bytes.data(), kRecord, (days + 1) * kRecord);
        (void)!::pwrite(fd, bytes.data(), 2, 2);
        writeIndex(i, s, false);
        ::close(fd);
    }
    for (const Index& i : indexes) {
        ::close(i.master);
        ::close(i.emaster);
    }
    const qint64 ns = t.nsecsElapsed();
    QDir(target).removeRecursively();
    return ns;
}

// One export of every security into the (empty) MetaStock folder tree: the histories, then a
// current quote each, then the folder table rebuilt.
struct RoundTimes {
    qint64 history = 0, current = 0, table = 0;
    int folders = 0;
    qint64 total() const { return history + current + table; }
};

RoundTimes exportRound(const Options& o, const std::vector<qint32>& days, qint32 today) {
    // 1. The histories, one package of rows per security.
    ::sync();
    RoundTimes r;
    {
        data::RunState state = startRun();
        QElapsedTimer t;
        t.start();
        xport::MetaStockRun run;
        r.history += t.nsecsElapsed();
        for (int s = 0; s < o.symbols; ++s) {
            std::vector<float> opens(days.size()), highs(days.size()), lows(days.size()),
                closes(days.size()), volumes(days.size()), ois(days.size(), 0.0f);
            std::vector<qint32> times(days.size(), 0);
            for (size_t k = 0; k < days.size(); ++k) {
                const float base =
                    10.0f + static_cast<float>(s % 50) + 0.01f * static_cast<float>((k * 7) % 300);
                opens[k] = base;
                highs[k] = base + 0.5f;
                lows[k] = base - 0.5f;
                closes[k] = base + 0.25f;
                volumes[k] = static_cast<float>(1000 + (k * 37 + s) % 900000);
            }
            t.restart();
            xport::metaclass m(state, o.perQuote ? nullptr : &run);
            m.Isymbool({symbolOf(s)});
            m.Inaam({nameOf(s)});
            m.Idatum(days);
            m.Itime(std::move(times));
            m.Iopen(std::move(opens));
            m.Ihigh(std::move(highs));
            m.Ilow(std::move(lows));
            m.Iclose(std::move(closes));
            m.Ivolume(std::move(volumes));
            m.Ioi(std::move(ois));
            m.goraw();
            r.history += t.nsecsElapsed();
        }
        t.restart();
        run.releaseFolders();
        r.history += t.nsecsElapsed();
    }

    // 2. One current quote per security, one metaclass per quote as the downloader makes them.
    ::sync();
    QElapsedTimer t;
    t.start();
    {
        data::RunState state = startRun();
        xport::MetaStockRun run;
        for (int s = 0; s < o.symbols; ++s) {
            xport::metaclass m(state, o.perQuote ? nullptr : &run);
            m.tname(nameOf(s));
            m.ticker(symbolOf(s));
            m.tDate(today);
            m.topen(20.0);
            m.thigh(21.0);
            m.tlow(19.5);
            m.tclose(20.5);
            m.tvolume(123456.0);
            m.go();
        }
        run.releaseFolders();
    }
    r.current = t.nsecsElapsed();

    // 3. The folder table, rebuilt as before every run.
    ::sync();
    t.restart();
    const data::RunState tableRun = startRun();
    xport::FolderTableRebuild rebuild(tableRun);
    rebuild.run();
    r.table = t.nsecsElapsed();
    r.folders = static_cast<int>(rebuild.folders().size());

    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: metastock_bench --symbols N --days D --out DIR [--per-quote 1]\n");
        std::fputs(bench::kOutOnTmpfs, stderr);
        return 2;
    }
    const QDir out(o.out);
    QDir(out.filePath(QStringLiteral("metastock"))).removeRecursively();
    QDir(out.filePath(QStringLiteral("program"))).removeRecursively();
    QDir().mkpath(out.filePath(QStringLiteral("metastock")));
    QDir().mkpath(out.filePath(QStringLiteral("program")));
    platform::Services& services = platform::services();
    platform::Scoped<QString> program(services.folders.program,
                                      out.filePath(QStringLiteral("program")));
    platform::Scoped<QString> temp(services.folders.temp, out.filePath(QStringLiteral("program")));
    platform::Scoped<QString> settings(services.settingsFile,
                                       out.filePath(QStringLiteral("program/settings.ini")));
    platform::Scoped<platform::ScriptedDialogs> dialogs(services.dialogs);
    platform::Scoped<bench::NewFolderPrompt> prompt(xport::folderPromptSeam());

    data::resetGlobals();
    data::Globals& g = data::g();
    const data::Settings& prefs = data::settings();
    g.edition = data::kEditionVelkaron;
    g.appTitle = QStringLiteral("Velkaron");
    {
        // The installed database, brought up to date as every start does.
        platform::Database db;
        if (!data::createInstalledDatabase(data::databasePath()).ok() ||
            !data::openProgramDatabase(db).ok()) {
            std::fprintf(stderr, "cannot create the program database\n");
            return 1;
        }
        data::upgradeSchema(db);
    }
    data::editSettings([&](data::Settings& s) {
        s.folderMetastock = out.filePath(QStringLiteral("metastock")) + QLatin1Char('/');
        s.metastockFolderLimit = 2000;
        s.useMetastock = true;
        if (qEnvironmentVariableIsSet("METASTOCK_BENCH_LOG")) s.logToFile = 1;
    });

    const std::vector<qint32> days = tradingDays(o.days);
    const qint32 today = data::dateNumber(platform::today());
    std::printf("%d securities x %d days into %s\n", o.symbols, o.days, qPrintable(o.out));

    // Each round: the export into a fresh folder tree (the table rebuilt before, as before every
    // run), then the plain writes of the files it made.
    struct Round {
        RoundTimes t;
        qint64 plainNs = 0;
        qint64 floorNs = 0;
        double ratio() const {
            return plainNs > 0 ? static_cast<double>(t.total()) / static_cast<double>(plainNs)
                               : 0.0;
        }
    };
    std::vector<Round> rounds;
    qint64 bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        if (round > 0) {
            QDir(out.filePath(QStringLiteral("metastock"))).removeRecursively();
            QDir().mkpath(out.filePath(QStringLiteral("metastock")));
            xport::FolderTableRebuild(startRun()).run();
        }
        Round r;
        r.t = exportRound(o, days, today);
        r.plainNs =
            plainWrite(prefs.folderMetastock, out.filePath(QStringLiteral("plain")), false, &bytes);
        r.floorNs = floorWrite(out.filePath(QStringLiteral("floor")), o.symbols, o.days);
        rounds.push_back(r);
    }
    std::vector<Round> byRatio = rounds;
    std::sort(byRatio.begin(), byRatio.end(),
              [](const Round& a, const Round& b) { return a.ratio() < b.ratio(); });
    const Round& median = byRatio[byRatio.size() / 2];
    std::printf("history   %.3f s\n", seconds(median.t.history));
    std::printf("current   %.3f s\n", seconds(median.t.current));
    std::printf("table     %.3f s\n", seconds(median.t.table));

    // What landed: the table's rows and the folders.
    platform::Database db;
    qint64 rows = 0;
    if (data::openProgramDatabase(db).ok())
        if (auto v = db.scalar(QStringLiteral("SELECT count(*) FROM metastock")))
            rows = std::get<std::int64_t>(*v);
    const qint64 streamNs =
        plainWrite(prefs.folderMetastock, out.filePath(QStringLiteral("plain")), true, &bytes);
    std::printf("folders %lld, table rows %lld, bytes %lld in %lld files\n",
                static_cast<long long>(median.t.folders), static_cast<long long>(rows),
                static_cast<long long>(bytes),
                static_cast<long long>(metaFiles(prefs.folderMetastock).size()));
    if (rows != o.symbols) std::printf("warning: %d securities expected\n", o.symbols);

    const qint64 libraryNs =
        libraryOnly(out.filePath(QStringLiteral("library-only")), o.symbols, days, today);
    std::printf("library   %.3f s (the same records through the library's writer alone)\n",
                seconds(libraryNs));
    std::printf("stream    %.3f s (the same bytes as one plain file)\n", seconds(streamNs));
    std::printf("plain     %.3f s (the same bytes as the same number of plain files)\n",
                seconds(median.plainNs));
    std::printf("floor     %.3f s (the export's file operations alone), %.2f of plain\n",
                seconds(median.floorNs),
                median.plainNs > 0
                    ? static_cast<double>(median.floorNs) / static_cast<double>(median.plainNs)
                    : 0.0);
    std::printf("total     %.3f s\n", seconds(median.t.total()));
    std::printf("rounds   ");
    for (const Round& r : rounds) std::printf(" %.2f", r.ratio());
    std::printf("\n");
    std::printf("ratio %.2f\n", median.ratio());
    return 0;
}
