// histrun_bench --symbols N --days D --out DIR [--rounds R]
//
// Whole historical runs of the downloader window, headless: a program folder in DIR with a fresh
// database holding N symbols in list 1, every export format on except Excel and AmiBroker,
// pacing off, and a local server on 127.0.0.1, on a thread of its own, that serves D weekdays of
// prices for each symbol (the quote service's CSV layout, newest day first). A round is one Go
// ("Download List:" 1 over the whole range, ending today) with scripted dialogs.
//
// The run's steps are timed by the texts the window shows in its status bar while they go on:
// the start (checks, the run's files, the MetaStock folder table), collecting the symbols, each
// symbol's fetch and decode (the bulk-file lines included), each per-symbol writer, the rest of
// the symbol loop, the one-file copies that finish the run, and the end of Go.
//
// The baseline of a round, right after it, fetches the same bodies bare through the same HTTP
// layer and writes every byte the run left in the export folders and the bulk files plainly, in
// large blocks, to one scratch file. Prints each round's steps and, last, "ratio <value>": the
// median over the rounds of run time over baseline time. The last round's output stays in DIR.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRadioButton>
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "../historyanswers.h"
#include "../newfolderprompt.h"
#include "../options.h"
#include "../programfolder.h"
#include "../require.h"
#include "../runmemory.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "download/autodownload.h"
#include "export/bulkfiles.h"
#include "export/folderprompt.h"
#include "history/history.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/http.h"
#include "platform/metalib.h"
#include "platform/services.h"
#include "testhttpserver.h"

using bench::answerFor;
using bench::symbolOf;
using bench::weekdays;
using bench::writePlainly;

namespace {

struct Options {
    int symbols = 200;
    int days = 5000;
    int rounds = 3;
    QString out;
};

[[nodiscard]] bool parse(int argc, char** argv, Options* o) {
    if (!bench::parseOptions(argc, argv,
                             {{"--symbols", &o->symbols},
                              {"--days", &o->days},
                              {"--rounds", &o->rounds},
                              {"--out", &o->out}}))
        return false;
    // Up to 20000 weekdays a symbol's range is one request.
    return o->symbols > 0 && o->days > 0 && o->days <= 20000 && o->rounds > 0 && !o->out.isEmpty();
}

double secs(qint64 nanos) { return static_cast<double>(nanos) / 1e9; }

// A Friday afternoon: the run ends today, the last served day.
const QDateTime kNow(QDate(2026, 12, 11), QTime(16, 0));

void storeSymbols(int n) {
    platform::Database db;
    bench::require(data::openProgramDatabase(db), "opening the database");
    data::upgradeSchema(db);
    platform::Transaction t(db);
    bench::require(t.status(), "starting the transaction");
    for (int i = 0; i < n; ++i)
        bench::require(db.exec(QStringLiteral("INSERT INTO fondsen (codeyahoo, naamyahoo, list1) "
                                              "VALUES (?, ?, -1)"),
                               {symbolOf(i), QStringLiteral("Company %1 Holding").arg(i)}),
                       "storing a symbol");
    bench::require(t.commit(), "storing the symbols");
}

// ---- the server --------------------------------------------------------------------------------

const char* const kHistoryPath = "/table.csv";
const char* const kVersionPath = "/update/new/mirversion.txt";
const char* const kQuotesPath = "/d/quotes.csv";

// The hand-over's current quotes: one line of today for each symbol asked.
TestHttpResponse currentQuotes(const TestHttpRequest& r) {
    const QByteArray day = platform::today().toString(QStringLiteral("M/d/yyyy")).toLatin1();
    QByteArray body;
    const QStringList symbols =
        r.query.section(QLatin1Char('&'), 0, 0).mid(2).split(u'+', Qt::SkipEmptyParts);
    for (const QString& s : symbols)
        body += "\"" + s.toLatin1() + "\",\"" + day +
                "\",\"4:00pm\",10.00,11.00,9.50,10.25,12000,\"NYSE\",\"Company\"\r\n";
    return TestHttpResponse::text(body);
}

// The history server on a thread of its own, so that answering costs the measured loop nothing.
// The bodies are made before it starts and only read after.
class HistoryServer : public QThread {
  public:
    explicit HistoryServer(const QHash<QString, QByteArray>* bodies) : bodies_(bodies) {}
    ~HistoryServer() override {
        quit();
        wait();
    }
    // Starts the thread and waits until the server listens.
    [[nodiscard]] bool begin() {
        start();
        listening_.acquire();
        return !hostPort_.isEmpty();
    }
    QString hostPort() const { return hostPort_; }

    template <class F>
    void onServer(F f) {
        QMetaObject::invokeMethod(server_, f, Qt::BlockingQueuedConnection);
    }
    std::vector<TestHttpRequest> takeRequests() {
        std::vector<TestHttpRequest> out;
        onServer([&] {
            out = server_->requests();
            server_->clearRequests();
        });
        return out;
    }

  protected:
    void run() override {
        TestHttpServer server;
        server_ = &server;
        if (server.start()) hostPort_ = server.hostPort();
        server.routeHandler(QString::fromLatin1(kHistoryPath), [this](const TestHttpRequest& r) {
            const QString symbol = r.query.section(QLatin1Char('&'), 0, 0).mid(2).toLower();
            const auto it = bodies_->constFind(symbol);
            return it == bodies_->constEnd() ? TestHttpResponse::text({}, 404)
                                             : TestHttpResponse::text(*it);
        });
        server.route(QString::fromLatin1(kVersionPath), TestHttpResponse::text("0"));
        server.routeHandler(QString::fromLatin1(kQuotesPath), currentQuotes);
        listening_.release();
        exec();
        server_ = nullptr;
    }

  private:
    const QHash<QString, QByteArray>* bodies_;
    QSemaphore listening_;
    QString hostPort_;
    TestHttpServer* server_ = nullptr;
};

// ---- the steps ---------------------------------------------------------------------------------

// The run's time by step, moved on by the status texts of the window.
class StepClock {
  public:
    void start(const QString& first) {
        totals_.clear();
        order_.clear();
        current_ = first;
        timer_.start();
        since_ = 0;
    }
    void to(const QString& step) {
        const qint64 now = timer_.nsecsElapsed();
        add(current_, now - since_);
        current_ = step;
        since_ = now;
    }
    qint64 stop() {
        to(QString());
        return since_;
    }
    const QString& current() const { return current_; }
    std::vector<std::pair<QString, qint64>> steps() const {
        std::vector<std::pair<QString, qint64>> out;
        for (const QString& s : order_) out.emplace_back(s, totals_.at(s));
        return out;
    }

    // What a text in status bar 1 says about the step.
    void onStatus(int panel, const QString& text) {
        static const std::pair<const char*, const char*> kWriters[] = {
            {"Writing quotes to Metastock", "writer MetaStock"},
            {"Writing quotes to Stockguru", "writer Stockguru"},
            {"Writing quotes to ASCII", "writer ASCII"},
            {"Writing quotes to PRN", "writer Advanced GET"},
            {"Writing quotes to KBF", "writer KBF"},
        };
        if (panel == 2 && text == QLatin1String("Setting up connection....")) {
            to(QStringLiteral("collect symbols"));
        } else if (panel == 2 && text.startsWith(QLatin1String("Downloading "))) {
            if (current_ != kFetch) to(kFetch);
        } else if (panel == 3 && text.startsWith(QLatin1String("Writing quotes to "))) {
            for (const auto& [prefix, step] : kWriters)
                if (text.startsWith(QLatin1String(prefix))) to(QString::fromLatin1(step));
        } else if (panel == 3 && text.startsWith(QLatin1String("Exporting to "))) {
            if (current_ != kFinish) to(kFinish);
        } else if (panel == 3 && text.isEmpty()) {
            if (current_.startsWith(QLatin1String("writer ")))
                to(QStringLiteral("symbol loop, the rest"));
            else if (current_ == kFinish)
                to(QStringLiteral("end of Go"));
        }
    }

  private:
    void add(const QString& step, qint64 nanos) {
        if (step.isEmpty()) return;
        if (!totals_.count(step)) order_.push_back(step);
        totals_[step] += nanos;
    }
    const QString kFetch = QStringLiteral("fetch and decode (with the bulk lines)");
    const QString kFinish = QStringLiteral("finish (one-file copies)");
    std::map<QString, qint64> totals_;
    std::vector<QString> order_;
    QString current_;
    QElapsedTimer timer_;
    qint64 since_ = 0;
};

// ---- the output --------------------------------------------------------------------------------

// The export folders of the run, by the format's folder setting.
const std::pair<QString data::Settings::*, const char*> kFolders[] = {
    {&data::Settings::folderMetastock, "metastock"},
    {&data::Settings::folderStockguru, "stockguru"},
    {&data::Settings::folderAscii, "ascii"},
    {&data::Settings::folderAdvancedGet, "get"},
    {&data::Settings::folderKbf, "kbf"},
    {&data::Settings::folderVision, "vision"},
    {&data::Settings::folderVikingen, "vikingen"},
    {&data::Settings::folderPrn, "prn"},
    {&data::Settings::folderEasyCharts, "ezy"},
};

// Every byte the run left: the bulk files of the program folder and the export folders' files.
QByteArray runOutput(const QString& out, int* files) {
    QStringList paths;
    for (xport::BulkFile f : {xport::BulkFile::Ami1, xport::BulkFile::Ami2, xport::BulkFile::Adv})
        paths << xport::bulkFilePath(f);
    QDirIterator it(out + QStringLiteral("/export"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) paths << it.next();
    qint64 size = 0;
    for (const QString& path : paths) size += QFileInfo(path).size();
    QByteArray all(static_cast<qsizetype>(size), Qt::Uninitialized);
    qint64 at = 0;
    for (const QString& path : paths) {
        QFile f(path);
        bench::require(f.open(QIODevice::ReadOnly), "reading an output file");
        const qint64 n = f.read(all.data() + at, size - at);
        bench::require(n == f.size(), "reading an output file whole");
        at += n;
    }
    *files = static_cast<int>(paths.size());
    return all;
}

qint64 fileLines(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().count("\r\n") : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr, "usage: histrun_bench --symbols N --days D --out DIR [--rounds R]\n");
        std::fputs(bench::kOutOnTmpfs, stderr);
        return 2;
    }
    const QString out = QDir(o.out).absolutePath();
    bench::ProgramFolder programFolder(out);
    platform::Services& services = platform::services();
    platform::Scoped<platform::FixedClock> clock(services.clock, kNow);
    platform::Scoped<bench::NewFolderPrompt> prompt(xport::folderPromptSeam());
    const data::Settings& prefs = data::settings();
    storeSymbols(o.symbols);

    const std::vector<QDate> days = weekdays(kNow.date(), o.days);
    QHash<QString, QByteArray> bodies;
    qint64 servedBytes = 0;
    for (int s = 0; s < o.symbols; ++s) {
        const QByteArray body = answerFor(s, days);
        servedBytes += body.size();
        bodies.insert(symbolOf(s).toLower(), body);
    }
    HistoryServer server(&bodies);
    bench::require(server.begin(), "listening on 127.0.0.1");
    bench::pointHostsAt(server.hostPort());

    // A user who downloads list 1 into every format but Excel and AmiBroker, pacing off, no
    // current quote added to the history.
    data::editSettings([&](data::Settings& v) {
        v.currentList = 1;
        v.listNames[1] = QStringLiteral("Bench");
        v.quoteRegion = QStringLiteral("US");
        v.requestTimeout = 30;
        v.requestRetries = 2;
        v.useRequestDelay = false;
        v.noCurrentInHistory = 1;
        v.metastockFolderLimit = 2000;
        v.prnOpenInterest = QStringLiteral("0");
        v.prnExtension = QStringLiteral("PRN");
        v.amiGroupId = QStringLiteral("1");
        v.amiMarketId = QStringLiteral("3");
        v.useMetastock = v.usePrn = v.useStockguru = v.useAscii = v.useKbf = v.useVision =
            v.useVikingen = v.useEasyCharts = v.useAdvancedGet = true;
        v.useExcel = v.useAmibroker = false;
        for (const auto& [folder, name] : kFolders)
            v.*folder = out + QStringLiteral("/export/") + QLatin1String(name) + u'/';
    });

    std::printf("histrun_bench: %d symbols of %d days (%lld bytes served), %d rounds, in %s\n",
                o.symbols, o.days, static_cast<long long>(servedBytes), o.rounds, qPrintable(out));
    const qint64 expectedRows = qint64(o.symbols) * o.days;
    std::vector<double> ratios;
    std::vector<bench::RoundMemory> memory;
    for (int round = 1; round <= o.rounds; ++round) {
        QDir(out + QStringLiteral("/export")).removeRecursively();
        for (const auto& [folder, name] : kFolders) QDir().mkpath(prefs.*folder);
        QDir(out + QStringLiteral("/plain")).removeRecursively();
        QDir().mkpath(out + QStringLiteral("/plain"));
        (void)server.takeRequests();

        StepClock steps;
        qint64 runNanos = 0;
        qint64 handOverNanos = 0;
        std::optional<QByteArray> historyOutput;
        int historyFiles = 0;
        qint64 ami1Lines = 0;
        bench::RunMemory runMemory;
        {
            history::History w;
            w.initWindow();
            w.oneListOption()->setChecked(true);
            w.listBox()->setCurrentIndex(0);
            w.allDataBox()->setChecked(false);
            w.examineBox()->setChecked(false);
            w.startDate()->setDate(days.back());
            w.endDate()->setDate(days.front());
            bench::require(
                w.startDate()->date() == days.back() && w.endDate()->date() == days.front(),
                "setting the window's dates");
            QObject::connect(
                &w, &history::History::status1Set, &w,
                [&steps](int panel, const QString& text) { steps.onStatus(panel, text); });
            // The hand-over's current-quote run, as the program runs it, timed apart.
            w.setCurrentQuoteRun([&](bool oneList) {
                QElapsedTimer h;
                h.start();
                // The current quotes write the same files: what the history left is taken first,
                // for the baseline, outside the run's memory.
                runMemory.pause();
                historyOutput = runOutput(out, &historyFiles);
                ami1Lines = fileLines(xport::bulkFilePath(xport::BulkFile::Ami1));
                runMemory.resume();
                download::Autodownload current(false);
                current.chooseListMode(oneList);
                current.forced = true;
                current.Command1_Click();
                handOverNanos += h.nsecsElapsed();
            });
            runMemory.start();
            steps.start(QStringLiteral("start (checks, files, MetaStock folder table)"));
            w.startRun();
            runNanos = steps.stop() - handOverNanos;
        }
        const qint64 runPeak = runMemory.stop();

        const std::vector<TestHttpRequest> requests = server.takeRequests();
        std::vector<QString> urls;
        int currentRequests = 0;
        for (const TestHttpRequest& r : requests) {
            bench::require(r.path == QLatin1String(kHistoryPath) ||
                               r.path == QLatin1String(kVersionPath) ||
                               r.path == QLatin1String(kQuotesPath),
                           qPrintable(QStringLiteral("answering ") + r.path));
            if (r.path == QLatin1String(kQuotesPath)) ++currentRequests;
            if (r.path == QLatin1String(kHistoryPath))
                urls.push_back(QStringLiteral("http://") + server.hostPort() +
                               QString::fromLatin1(r.target));
        }
        // After MetaStock history Go hands over to the current quotes with this message.
        const QString handOver =
            QStringLiteral("The current quotes must be downloaded now to set the dates correct");
        bool handedOver = false, otherMessages = false;
        for (const platform::ShownMessage& d : programFolder.dialogs().shown()) {
            handedOver = handedOver || d.text == handOver;
            otherMessages = otherMessages || d.text != handOver;
            if (d.text != handOver) std::fprintf(stderr, "message: %s\n", qPrintable(d.text));
        }
        programFolder.dialogs().clear();
        bench::require(!otherMessages, "a run without other messages");
        bench::require(static_cast<int>(urls.size()) == o.symbols, "one request a symbol");
        int files = 0;
        const QByteArray output = historyOutput ? *historyOutput : runOutput(out, &files);
        if (historyOutput) files = historyFiles;
        if (!historyOutput) ami1Lines = fileLines(xport::bulkFilePath(xport::BulkFile::Ami1));
        bench::require(ami1Lines == expectedRows + 1, "every day in ami1.txt");
        bench::require(QDir(prefs.folderAscii).entryList(QDir::Files).size() == o.symbols,
                       "an ASCII file a symbol");

        // The baseline: the same bodies bare, then every byte the run left, plainly.
        bench::RunMemory baselineMemory;
        baselineMemory.start();
        QElapsedTimer t;
        t.start();
        {
            platform::TransferControl inet;
            inet.setRequestTimeout(prefs.requestTimeout);
            for (const QString& url : urls) {
                platform::Status st;
                (void)inet.openUrl(url, &st);
                bench::require(st, "fetching a body bare");
            }
        }
        const qint64 fetchNanos = t.nsecsElapsed();
        const qint64 writeNanos = writePlainly(out + QStringLiteral("/plain/all.bin"), output);
        QFile::remove(out + QStringLiteral("/plain/all.bin"));
        const qint64 baselinePeak = baselineMemory.stop();

        std::printf("round %d: %zu requests, %d files of %lld bytes\n", round, urls.size(), files,
                    static_cast<long long>(output.size()));
        if (handedOver)
            std::printf(
                "round %d: hand-over to the current quotes (%d requests), %8.3f s, not in "
                "the ratio\n",
                round, currentRequests, secs(handOverNanos));
        for (const auto& [step, nanos] : steps.steps())
            std::printf("round %d: %-48s %8.3f s\n", round, qPrintable(step), secs(nanos));
        const double ratio = static_cast<double>(runNanos) /
                             static_cast<double>(std::max<qint64>(1, fetchNanos + writeNanos));
        std::printf("round %d: run %.3f s; baseline %.3f s (fetch %.3f s, write %.3f s); %.3f\n",
                    round, secs(runNanos), secs(fetchNanos + writeNanos), secs(fetchNanos),
                    secs(writeNanos), ratio);
        ratios.push_back(ratio);
        memory.push_back({runPeak, baselinePeak,
                          std::max(runMemory.processPeak(), baselineMemory.processPeak())});
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("round ratios: lowest %.3f, highest %.3f\n", ratios.front(), ratios.back());
    bench::printMemory(memory);
    std::printf("ratio %.3f\n", ratios[ratios.size() / 2]);
    return 0;
}
