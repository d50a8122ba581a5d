// current_bench --symbols N --out DIR [--rounds R]
//
// Whole current-quote runs of the downloader window, headless: a program folder in DIR with N
// symbols in lists 1 and 2 (downloaded as "Download Lists:" 1 and 2), the one-file PRN,
// AmiBroker, EasyCharts, Vision 2000 and Vikingen exports on, pacing off, and a local server on
// 127.0.0.1, on a thread of its own, that answers every endpoint the run asks. A tenth of the
// symbols go to the own quote server; a twentieth are found only in the third or the fourth pass;
// ten are never found (each then gets its symbol check).
//
// A round is one run through Autodownload (Go!). Its baseline, right after it, fetches every
// request the run made bare through the same HTTP layer, one after the other (the server answers
// each as it answered the run), and writes the bytes the run left in its output files with plain
// sequential writes. Prints each round's phases, the processor time the measuring thread spent
// in the run and in the baseline fetches (what the times are made of when the machine is busy
// or the disk slow), and, last, "ratio <value>": the median over the rounds of run time over
// baseline time.

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "../options.h"
#include "../programfolder.h"
#include "../require.h"
#include "../runmemory.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "download/autodownload.h"
#include "export/amibroker.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/http.h"
#include "platform/services.h"
#include "testhttpserver.h"

namespace {

struct Options {
    int symbols = 5000;
    int rounds = 7;
    QString out;
};

[[nodiscard]] bool parse(int argc, char** argv, Options* o) {
    return bench::parseOptions(
               argc, argv,
               {{"--symbols", &o->symbols}, {"--rounds", &o->rounds}, {"--out", &o->out}}) &&
           o->symbols > 0 && o->rounds > 0 && !o->out.isEmpty();
}

double secs(qint64 nanos) { return static_cast<double>(nanos) / 1e9; }

// The processor time of the calling thread, in seconds.
double threadSecs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// ---- the symbols -------------------------------------------------------------------------------

constexpr int kNeverFound = 10;

// Which request of a symbol finds it: the first, the second (pass 3) or the third (pass 4); 0 for
// never.
struct Symbol {
    QString code, name;
    int foundAt = 1;
    bool list1 = false, list2 = false;
};

std::vector<Symbol> makeSymbols(int n) {
    std::vector<Symbol> out;
    const int never = std::min(kNeverFound, n);
    for (int i = 0; i < n; ++i) {
        Symbol s;
        // Every tenth symbol is served by the own quote server (pass 1).
        s.code = i % 10 == 4 ? QStringLiteral("A%1.AS").arg(i, 5, 10, QLatin1Char('0'))
                             : QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0'));
        s.name = QStringLiteral("Company ") + s.code;
        if (i >= n - never)
            s.foundAt = 0;
        else if (i % 20 == 7)
            s.foundAt = (i / 20) % 2 == 0 ? 2 : 3;
        // In list 1, list 2 or both.
        s.list1 = i % 3 != 1;
        s.list2 = i % 3 != 0;
        out.push_back(s);
    }
    return out;
}

void storeSymbols(const std::vector<Symbol>& symbols) {
    platform::Database db;
    bench::require(data::openProgramDatabase(db), "opening the database");
    data::upgradeSchema(db);
    platform::Transaction t(db);
    bench::require(t.status(), "starting the transaction");
    for (const Symbol& s : symbols)
        bench::require(db.exec(QStringLiteral("INSERT INTO fondsen (codeyahoo, naamyahoo, list1, "
                                              "list2) VALUES (?, ?, ?, ?)"),
                               {s.code, s.name, s.list1, s.list2}),
                       "storing a symbol");
    bench::require(t.commit(), "storing the symbols");
}

// ---- the server --------------------------------------------------------------------------------

// The quote server: every endpoint of a run on one local server, on a thread of its own so that
// answering costs the measured loop nothing. It answers a symbol once its request count reaches
// the symbol's foundAt. In replay mode it gives the answers of the run again, in their order.
class QuoteServer : public QThread {
  public:
    // Each symbol's answer line is made here, so that answering costs the run little more than
    // replaying costs the baseline.
    explicit QuoteServer(const std::vector<Symbol>& symbols) {
        const QByteArray day =
            platform::today().addDays(-1).toString(QStringLiteral("M/d/yyyy")).toLatin1();
        int i = 0;
        for (const Symbol& s : symbols) {
            const QByteArray sym = s.code.toLatin1();
            const double base = 10 + (i++ % 400) * 0.25;
            const QByteArray line =
                "\"" + sym + "\",\"" + day + "\",\"4:00pm\"," + QByteArray::number(base, 'f', 2) +
                "," + QByteArray::number(base + 1, 'f', 2) + "," +
                QByteArray::number(base - 0.5, 'f', 2) + "," +
                QByteArray::number(base + 0.25, 'f', 2) + "," + QByteArray::number(12000 + i * 7) +
                ",\"NYSE\",\"Company " + sym + "\"\r\n";
            symbols_.insert(s.code, {s.foundAt, 0, line});
        }
    }
    ~QuoteServer() override {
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

    // Runs f on the server's thread and waits for it.
    template <class F>
    void onServer(F f) {
        QMetaObject::invokeMethod(server_, f, Qt::BlockingQueuedConnection);
    }

    // A new run: nothing asked yet, nothing recorded.
    void reset() {
        onServer([this] {
            server_->clearRequests();
            for (Entry& e : symbols_) e.asked = 0;
            answers_.clear();
            replay_ = false;
        });
    }
    // The baseline: the run's answers again, in order.
    void replay() {
        onServer([this] {
            server_->clearRequests();
            replay_ = true;
            next_ = 0;
        });
    }
    std::vector<TestHttpRequest> requests() {
        std::vector<TestHttpRequest> out;
        onServer([&] { out = server_->requests(); });
        return out;
    }

    // The paths the server answers.
    static const std::array<const char*, 4> kPaths;

  protected:
    void run() override {
        TestHttpServer server;
        server_ = &server;
        if (server.start()) hostPort_ = server.hostPort();
        const auto quotes = [this](const TestHttpRequest& r) { return answer(quoteAnswer(r)); };
        server.routeHandler(QString::fromLatin1(kPaths[0]), quotes);
        server.routeHandler(QString::fromLatin1(kPaths[1]), quotes);
        // The symbol check finds no new symbol; the program's version is the newest.
        server.routeHandler(QString::fromLatin1(kPaths[2]), [this](const TestHttpRequest&) {
            return answer(TestHttpResponse::html("<html>no news</html>"));
        });
        server.routeHandler(QString::fromLatin1(kPaths[3]), [this](const TestHttpRequest&) {
            return answer(TestHttpResponse::text("0"));
        });
        listening_.release();
        exec();
        server_ = nullptr;
    }

  private:
    TestHttpResponse answer(const TestHttpResponse& fresh) {
        if (!replay_) {
            answers_.push_back(fresh);
            return fresh;
        }
        if (next_ < answers_.size()) return answers_[next_++];
        return TestHttpResponse::text({}, 500);
    }

    TestHttpResponse quoteAnswer(const TestHttpRequest& r) {
        if (replay_) return {};
        QByteArray body;
        const QStringList symbols =
            r.query.section(QLatin1Char('&'), 0, 0).mid(2).split(u'+', Qt::SkipEmptyParts);
        for (const QString& s : symbols) {
            const auto it = symbols_.find(s);
            if (it == symbols_.end()) continue;
            if (it->foundAt != 0 && ++it->asked >= it->foundAt) body += it->line;
        }
        return TestHttpResponse::text(body);
    }

    struct Entry {
        int foundAt = 1;
        int asked = 0;  // in this run; the server thread's own
        QByteArray line;
    };
    QHash<QString, Entry> symbols_;
    QSemaphore listening_;
    QString hostPort_;
    TestHttpServer* server_ = nullptr;
    // The server thread's own.
    std::vector<TestHttpResponse> answers_;
    bool replay_ = false;
    size_t next_ = 0;
};

const std::array<const char*, 4> QuoteServer::kPaths = {"/x7715b/own.asp", "/d/quotes.csv", "/q",
                                                        "/update/new/mirversion.txt"};

// AmiBroker's side of the import is AmiBroker's work: here it takes the file at once.
class QuietAmiBroker : public xport::AmiBrokerAutomation {
    struct Object : xport::AmiBrokerObject {
        int Visible() override { return 1; }
        platform::Status Import(int, const QString&, const QString&) override { return {}; }
        platform::Status RefreshAll() override { return {}; }
    };

  public:
    std::unique_ptr<xport::AmiBrokerObject> create(const QString&, platform::Status*) override {
        return std::make_unique<Object>();
    }
};

// ---- the output --------------------------------------------------------------------------------

// The export folders a run writes, beside the program folder's bulk files.
const char* const kExportFolders[] = {"prn", "ezy", "vision", "vikingen"};

struct OutputFile {
    QString name;
    QByteArray bytes;
};

// Every file the run left: the bulk files of the program folder and the export folders' files.
std::vector<OutputFile> runOutput(const QString& out) {
    std::vector<OutputFile> files;
    const auto add = [&](const QString& folder, const QString& name) {
        QFile f(folder + u'/' + name);
        bench::require(f.open(QIODevice::ReadOnly), "reading an output file");
        files.push_back({QFileInfo(folder).fileName() + u'_' + name, f.readAll()});
    };
    for (const char* name : {"ami1.txt", "ami2.txt", "adv.txt"})
        add(out + QStringLiteral("/program"), QString::fromLatin1(name));
    for (const char* sub : kExportFolders) {
        const QString folder = out + QStringLiteral("/export/") + QLatin1String(sub);
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
            add(folder, name);
    }
    return files;
}

// The same bytes written plainly, one file after the other.
qint64 writePlainly(const QString& folder, const std::vector<OutputFile>& files) {
    QElapsedTimer t;
    t.start();
    for (const OutputFile& f : files) {
        std::FILE* out = std::fopen(QFile::encodeName(folder + u'/' + f.name).constData(), "wb");
        bench::require(out != nullptr, "opening a plain file");
        std::fwrite(f.bytes.constData(), 1, static_cast<size_t>(f.bytes.size()), out);
        bench::require(std::fclose(out) == 0, "writing a plain file");
    }
    return t.nsecsElapsed();
}

qint64 lineCount(const QByteArray& bytes) { return bytes.count("\r\n"); }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr, "usage: current_bench --symbols N --out DIR [--rounds R]\n");
        std::fputs(bench::kOutOnTmpfs, stderr);
        return 2;
    }
    const QString out = QDir(o.out).absolutePath();
    bench::ProgramFolder programFolder(out);
    platform::Scoped<QuietAmiBroker> amiBroker(xport::amiBrokerSeam());
    const data::Settings& prefs = data::settings();

    const std::vector<Symbol> symbols = makeSymbols(o.symbols);
    storeSymbols(symbols);
    int found = 0;
    for (const Symbol& s : symbols) found += s.foundAt != 0;

    QuoteServer server(symbols);
    bench::require(server.begin(), "listening on 127.0.0.1");
    bench::pointHostsAt(server.hostPort());

    // A user who downloads lists 1 and 2 into the one-file exports, pacing off.
    data::editSettings([&](data::Settings& v) {
        v.quoteRegion = QStringLiteral("US");
        v.requestTimeout = 30;
        v.requestRetries = 2;
        v.useRequestDelay = false;
        v.rejectZeroVolume = true;
        v.multipleLists = true;
        v.listDownloadFlags[1] = v.listDownloadFlags[2] = true;
        v.listNames[1] = QStringLiteral("Main");
        v.listNames[2] = QStringLiteral("Watch");
        v.prnOpenInterest = QStringLiteral("0");
        v.prnExtension = QStringLiteral("PRN");
        v.amiGroupId = QStringLiteral("1");
        v.amiMarketId = QStringLiteral("3");
        v.usePrn = v.useAmibroker = v.useEasyCharts = v.useVision = v.useVikingen = true;
    });
    const std::pair<QString data::Settings::*, const char*> folders[] = {
        {&data::Settings::folderPrn, "prn"},
        {&data::Settings::folderEasyCharts, "ezy"},
        {&data::Settings::folderVision, "vision"},
        {&data::Settings::folderVikingen, "vikingen"}};
    data::editSettings([&](data::Settings& v) {
        for (const auto& [folder, name] : folders)
            v.*folder = out + QStringLiteral("/export/") + QLatin1String(name) + u'/';
    });

    std::printf("current_bench: %d symbols (%d never found), %d rounds, in %s\n", o.symbols,
                o.symbols - found, o.rounds, qPrintable(out));
    std::vector<double> ratios;
    std::vector<bench::RoundMemory> memory;
    for (int round = 1; round <= o.rounds; ++round) {
        for (const char* sub : kExportFolders) {
            const QString folder = out + QStringLiteral("/export/") + QLatin1String(sub);
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        QDir(out + QStringLiteral("/plain")).removeRecursively();
        QDir().mkpath(out + QStringLiteral("/plain"));
        server.reset();

        // The run, with the moment each pass handed over its first batch.
        std::array<qint64, 5> passStart{};
        QElapsedTimer t;
        qint64 runNanos = 0;
        double runCpu = 0;
        bench::RunMemory runMemory;
        runMemory.start();
        {
            download::Autodownload w(false);
            QObject::connect(&w, &download::Autodownload::batchHandedOver,
                             [&](int pass, int, const QStringList&) {
                                 if (pass >= 1 && pass <= 4 && passStart[pass] == 0)
                                     passStart[pass] = t.nsecsElapsed();
                             });
            const double cpuStart = threadSecs();
            t.start();
            w.Command1_Click();
            runNanos = t.nsecsElapsed();
            runCpu = threadSecs() - cpuStart;
        }
        const qint64 runPeak = runMemory.stop();
        const std::vector<TestHttpRequest> requests = server.requests();
        for (const TestHttpRequest& r : requests)
            bench::require(std::find_if(QuoteServer::kPaths.begin(), QuoteServer::kPaths.end(),
                                        [&](const char* p) {
                                            return r.path == QLatin1String(p);
                                        }) != QuoteServer::kPaths.end(),
                           qPrintable(QStringLiteral("answering ") + r.path));
        const std::vector<OutputFile> files = runOutput(out);
        bench::require(lineCount(files.front().bytes) == found + 1, "writing every found quote");
        bench::require(programFolder.dialogs().shown().empty(), "a run without messages");

        // The baseline: the same requests bare, then the same bytes plainly.
        server.replay();
        bench::RunMemory baselineMemory;
        baselineMemory.start();
        const double fetchCpuStart = threadSecs();
        t.restart();
        {
            platform::TransferControl inet;
            inet.setRequestTimeout(prefs.requestTimeout);
            for (const TestHttpRequest& r : requests) {
                platform::Status st;
                (void)inet.openUrl(
                    QStringLiteral("http://") + server.hostPort() + QString::fromLatin1(r.target),
                    &st);
                bench::require(st, "fetching a request bare");
            }
        }
        const qint64 fetchNanos = t.nsecsElapsed();
        const double fetchCpu = threadSecs() - fetchCpuStart;
        const qint64 writeNanos = writePlainly(out + QStringLiteral("/plain"), files);
        const qint64 baselinePeak = baselineMemory.stop();
        qint64 bytes = 0;
        for (const OutputFile& f : files) bytes += f.bytes.size();

        std::printf("round %d: %zu requests, %zu files of %lld bytes\n", round, requests.size(),
                    files.size(), static_cast<long long>(bytes));
        // The phases of the run: from the start until pass 2 hands over its first batch, and
        // so on; the last one ends with the run.
        const char* const phases[] = {"", "start and pass 1", "pass 2", "pass 3", "pass 4"};
        std::vector<std::pair<const char*, qint64>> marks{{phases[1], 0}};
        for (int pass = 2; pass <= 4; ++pass)
            if (passStart[pass] != 0) marks.emplace_back(phases[pass], passStart[pass]);
        for (size_t i = 0; i < marks.size(); ++i) {
            const qint64 end = i + 1 < marks.size() ? marks[i + 1].second : runNanos;
            std::printf("round %d: run: %s%s %.4f s\n", round, marks[i].first,
                        i + 1 < marks.size() ? "" : " and the end", secs(end - marks[i].second));
        }
        std::printf("round %d: processor time: run %.4f s, baseline fetch %.4f s\n", round, runCpu,
                    fetchCpu);
        const double ratio = static_cast<double>(runNanos) /
                             static_cast<double>(std::max<qint64>(1, fetchNanos + writeNanos));
        std::printf("round %d: run %.4f s; baseline %.4f s (fetch %.4f s, writes %.4f s); %.3f\n",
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
