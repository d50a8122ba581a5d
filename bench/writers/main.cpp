// writers_bench --symbols N --days D --out DIR [--rounds R]
//
// Writes a synthetic history of N symbols x D trading days through the real writers into the
// StockGuru PRN, ASCII, Advanced GET and KBF files and the bulk files of a historical run, then
// merges a second history that overlaps the first by half into the same files. The same bytes
// are then written with plain sequential writes, symbol by symbol beside the writers so that
// both meet the same load on the disk. Beside both, the writers' own file operations are made with
// the same bytes and nothing computed between them (the floor): each symbol's file read whole
// when it is there, its new bytes written aside and renamed over it (a KBF file too, which its
// writer mostly changes in place), the bulk files appended to.
// Each round starts from empty folders; the best round of each side counts. The last line is the
// ratio of the writers' time to the plain writes' time.
// The output folder of the last round is left in place.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "../options.h"
#include "../require.h"
#include "data/dates.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "export/bulkfiles.h"
#include "export/clsschrijfstock.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/services.h"

namespace {

struct Options {
    int symbols = 1000;
    int days = 5000;
    int rounds = 3;
    QString out;
};

[[nodiscard]] bool parse(int argc, char** argv, Options* o) {
    return bench::parseOptions(argc, argv,
                               {{"--symbols", &o->symbols},
                                {"--days", &o->days},
                                {"--out", &o->out},
                                {"--rounds", &o->rounds}}) &&
           o->symbols > 0 && o->days > 0 && o->rounds > 0 && !o->out.isEmpty();
}

// The trading days (Monday to Friday) that end today.
std::vector<QDate> tradingDays(int count) {
    std::vector<QDate> days;
    for (QDate d = platform::today(); static_cast<int>(days.size()) < count; d = d.addDays(-1))
        if (d.dayOfWeek() <= 5) days.push_back(d);
    return {days.rbegin(), days.rend()};
}

QString symbolOf(int i) { return QStringLiteral("S%1.AS").arg(i, 4, 10, QLatin1Char('0')); }

// One symbol's history over days [from, from + count) as raw history text and bulk quotes.
void history(int symbol, const std::vector<QDate>& days, size_t from, size_t count, int variant,
             QString* raw, std::vector<xport::BulkQuote>* quotes) {
    raw->clear();
    quotes->clear();
    const QString sym = symbolOf(symbol);
    for (size_t k = from; k < from + count; ++k) {
        const double base = 10 + symbol % 50 + 0.01 * static_cast<double>((k * 7 + variant) % 300);
        const QString date = data::dateText(days[k]);
        const QString o = QString::number(base, 'f', 2), h = QString::number(base + 0.5, 'f', 2),
                      l = QString::number(base - 0.5, 'f', 2),
                      c = QString::number(base + 0.25, 'f', 2),
                      v = QString::number(1000 + (k * 37 + symbol) % 900000);
        *raw += sym + u',' + date + u',' + o + u',' + h + u',' + l + u',' + c + u',' + v +
                QStringLiteral("\r\n");
        quotes->push_back({sym, QStringLiteral("Company ") + QString::number(symbol), date, o, h, l,
                           c, v, QString()});
    }
}

QByteArray readAll(const QString& path, qint64 from = 0) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return {};
    return f.readAll();
}

// The plain writes: the same bytes, written with stdio.
struct Plain {
    QString folder;
    qint64 nanos = 0;
    std::vector<std::FILE*> bulk;

    void writeFile(const QString& name, const QByteArray& bytes) {
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        QElapsedTimer t;
        t.start();
        if (std::FILE* f = std::fopen(path.constData(), "wb")) {
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f);
            std::fclose(f);
        }
        nanos += t.nsecsElapsed();
    }
    void openBulk(const QStringList& names) {
        QElapsedTimer t;
        t.start();
        for (const QString& n : names)
            bulk.push_back(std::fopen(QFile::encodeName(folder + u'/' + n).constData(), "wb"));
        nanos += t.nsecsElapsed();
    }
    void appendBulk(size_t i, const QByteArray& bytes) {
        QElapsedTimer t;
        t.start();
        if (bulk[i]) std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), bulk[i]);
        nanos += t.nsecsElapsed();
    }
    void closeBulk() {
        QElapsedTimer t;
        t.start();
        for (std::FILE* f : bulk)
            if (f) std::fclose(f);
        bulk.clear();
        nanos += t.nsecsElapsed();
    }
};

// The writers' file operations alone: an existing file is read whole, the new bytes are written
// aside and renamed over it; bulk files are appended to as the plain writes do.
struct Floor : Plain {
    std::vector<char> old;
    void replaceFile(const QString& name, const QByteArray& bytes) {
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        const QByteArray aside = path + ".new";
        QElapsedTimer t;
        t.start();
        struct stat st {};
        if (::stat(path.constData(), &st) == 0) {
            const int in = ::open(path.constData(), O_RDONLY);
            if (in >= 0) {
                old.resize(static_cast<size_t>(st.st_size));
                (void)!::read(in, old.data(), old.size());
                ::close(in);
            }
        }
        const int fd = ::open(aside.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            (void)!::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
            ::close(fd);
            ::rename(aside.constData(), path.constData());
        }
        nanos += t.nsecsElapsed();
    }
};

struct Format {
    const char* folder;
    const char* extension;
    bool ascii, kbf, get;
};
const Format kFormats[] = {
    {"stockguru", ".prn", false, false, false},
    {"ascii", ".asc", true, false, false},
    {"get", ".prn", false, false, true},
    {"kbf", ".kbf", false, true, false},
};

struct StepTimes {
    qint64 perSymbol = 0, bulk = 0, plain = 0, floor = 0, cpuPerSymbol = 0;
};

// Processor time of the calling thread, which other work on the machine does not inflate.
qint64 cpuNanos() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
double secs(qint64 nanos) { return static_cast<double>(nanos) / 1e9; }

StepTimes runStep(const Options& o, const QString& out, const std::vector<QDate>& days, size_t from,
                  size_t count, int variant) {
    StepTimes times;
    Plain plain;
    plain.folder = out + QStringLiteral("/plain");
    Floor floor;
    floor.folder = out + QStringLiteral("/floor");
    QElapsedTimer t;

    t.start();
    data::RunState run;  // each step is a run of its own
    bench::require(xport::startBulkFiles(run, xport::BulkWriter::History),
                   "starting the bulk files");
    const xport::RunFiles files{xport::newVisionFile(run, true), xport::newVikingenFile(run, true)};
    times.bulk += t.nsecsElapsed();
    const QStringList bulkPaths = {
        xport::bulkFilePath(xport::BulkFile::Ami1), xport::bulkFilePath(xport::BulkFile::Adv),
        xport::bulkFilePath(xport::BulkFile::Ami2), files.vision, files.vikingen};
    // The bulk files' headers count as written bytes too; afterwards each symbol's lines.
    std::vector<qint64> bulkSizes;
    for (const QString& p : bulkPaths) bulkSizes.push_back(QFileInfo(p).size());
    const QStringList bulkNames = {QStringLiteral("ami1.txt"), QStringLiteral("adv.txt"),
                                   QStringLiteral("ami2.txt"), QStringLiteral("vision.vsn"),
                                   QStringLiteral("vikingen.txt")};
    plain.openBulk(bulkNames);
    floor.openBulk(bulkNames);
    for (qsizetype i = 0; i < bulkPaths.size(); ++i) {
        const QByteArray head = readAll(bulkPaths[i]);
        plain.appendBulk(i, head);
        floor.appendBulk(i, head);
    }

    QString raw;
    std::vector<xport::BulkQuote> quotes;
    for (int s = 0; s < o.symbols; ++s) {
        history(s, days, from, count, variant, &raw, &quotes);
        const QString name = QStringLiteral("Company ") + QString::number(s);

        t.restart();
        const qint64 c0 = cpuNanos();
        for (const Format& f : kFormats) {
            xport::clsschrijfstock w;
            w.setRun(&run);  // as the historical run's writers serve theirs
            w.schrijfascii(f.ascii);
            w.schrijfkbf(f.kbf);
            w.schrijfGET(f.get);
            w.tname(name);
            w.raw(raw);
            w.goraw();
        }
        times.perSymbol += t.nsecsElapsed();
        times.cpuPerSymbol += cpuNanos() - c0;

        t.restart();
        bench::require(xport::appendBulkQuotes(run, xport::BulkWriter::History, quotes, files),
                       "appending to the bulk files");
        times.bulk += t.nsecsElapsed();

        // The same bytes, plainly.
        const QString base = symbolOf(s).replace(u'.', u'_');
        for (const Format& f : kFormats) {
            const QString file =
                QString::fromLatin1(f.folder) + u'/' + base + QLatin1String(f.extension);
            const QString copy =
                QString::fromLatin1(f.folder) + u'_' + base + QLatin1String(f.extension);
            const QByteArray bytes = readAll(out + u'/' + file);
            plain.writeFile(copy, bytes);
            floor.replaceFile(copy, bytes);
        }
        for (qsizetype i = 0; i < bulkPaths.size(); ++i) {
            const QByteArray added = readAll(bulkPaths[i], bulkSizes[i]);
            bulkSizes[i] += added.size();
            plain.appendBulk(i, added);
            floor.appendBulk(i, added);
        }
    }
    t.restart();
    xport::closeBulkFiles(run, xport::BulkFamily::History);
    times.bulk += t.nsecsElapsed();
    plain.closeBulk();
    floor.closeBulk();
    times.plain = plain.nanos;
    times.floor = floor.nanos;
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the writers yield to a real message loop
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr, "usage: writers_bench --symbols N --days D --out DIR [--rounds R]\n");
        std::fputs(bench::kOutOnTmpfs, stderr);
        return 2;
    }
    const QString out = QDir(o.out).absolutePath();
    QDir().mkpath(out + QStringLiteral("/program"));
    platform::Services& services = platform::services();
    platform::Scoped<QString> program(services.folders.program, out + QStringLiteral("/program"));
    platform::Scoped<platform::ScriptedDialogs> dialogs(services.dialogs);
    data::Globals& g = data::g();
    data::Settings prefs = data::settings();
    g.appTitle = QStringLiteral("Velkaron");
    prefs.prnOpenInterest = QStringLiteral("0");
    prefs.prnExtension = QStringLiteral("PRN");
    prefs.amiGroupId = QStringLiteral("1");
    prefs.amiMarketId = QStringLiteral("3");
    prefs.folderStockguru = out + QStringLiteral("/stockguru/");
    prefs.folderAscii = out + QStringLiteral("/ascii/");
    prefs.folderAdvancedGet = out + QStringLiteral("/get/");
    prefs.folderKbf = out + QStringLiteral("/kbf/");
    prefs.folderVision = out + QStringLiteral("/vision/");
    prefs.folderVikingen = out + QStringLiteral("/vikingen/");
    prefs.usePrn = prefs.useAmibroker = prefs.useEasyCharts = prefs.useVision = prefs.useVikingen =
        true;
    data::storeSettings(prefs);

    // The second history ends today and starts halfway through the first.
    const size_t days = static_cast<size_t>(o.days);
    const std::vector<QDate> calendar = tradingDays(o.days + o.days / 2);
    std::printf("writers_bench: %d symbols x %d days into %s\n", o.symbols, o.days,
                qPrintable(out));

    // Rounds of both, taking the best of each: other work on the machine only ever adds.
    qint64 writers = 0, plain = 0, floor = 0;
    for (int round = 0; round < o.rounds; ++round) {
        // Only the folders this program writes are emptied.
        for (const char* sub : {"program", "stockguru", "ascii", "get", "kbf", "vision", "vikingen",
                                "plain", "floor"}) {
            QDir(out + u'/' + QLatin1String(sub)).removeRecursively();
            QDir().mkpath(out + u'/' + QLatin1String(sub));
        }
        const StepTimes first = runStep(o, out, calendar, 0, days, 0);
        std::printf(
            "round %d: history written:  per-symbol files %.3f s, bulk files %.3f s, "
            "plain writes %.3f s\n",
            round + 1, secs(first.perSymbol), secs(first.bulk), secs(first.plain));
        const StepTimes second = runStep(o, out, calendar, days / 2, days, 1);
        std::printf(
            "round %d: history merged:   per-symbol files %.3f s, bulk files %.3f s, "
            "plain writes %.3f s\n",
            round + 1, secs(second.perSymbol), secs(second.bulk), secs(second.plain));
        // What of the per-symbol time the processor spent (the rest waits on the disk).
        std::printf("round %d: processor time of the per-symbol files %.3f s + %.3f s\n", round + 1,
                    secs(first.cpuPerSymbol), secs(second.cpuPerSymbol));
        const qint64 w = first.perSymbol + first.bulk + second.perSymbol + second.bulk;
        const qint64 p = first.plain + second.plain;
        const qint64 fl = first.floor + second.floor;
        std::printf("round %d: writers %.3f s, plain writes %.3f s, floor %.3f s\n", round + 1,
                    secs(w), secs(p), secs(fl));
        writers = round == 0 ? w : std::min(writers, w);
        plain = round == 0 ? p : std::min(plain, p);
        floor = round == 0 ? fl : std::min(floor, fl);
    }
    std::printf("best: writers %.3f s, plain writes %.3f s\n", secs(writers), secs(plain));
    std::printf("floor: %.3f s, the writers' file operations alone, %.2f of the plain writes\n",
                secs(floor),
                plain > 0 ? static_cast<double>(floor) / static_cast<double>(plain) : 0.0);
    if (!dialogs->shown().empty())
        std::printf("messages shown: %zu (first: %s)\n", dialogs->shown().size(),
                    qPrintable(dialogs->shown().front().text));
    std::printf("ratio %.3f\n",
                plain > 0 ? static_cast<double>(writers) / static_cast<double>(plain) : 0.0);
    return 0;
}
