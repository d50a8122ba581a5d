// history_bench --symbols N --days D [--rounds R] [--out DIR]
//
// Serves N symbols of D trading days each (the quote service's CSV layout, newest day first)
// from a local server on 127.0.0.1 that runs on a thread of its own, and downloads them through
// the history engine into raw history text and the bulk files "ami1.txt", "ami2.txt" and
// "adv.txt", the history bookkeeping included. The baseline of a round is the bare fetch of the
// same bodies through the same HTTP layer plus one plain sequential write, in large blocks to
// one scratch file, of the bytes the engine left in the bulk files (read back from them). Prints
// each round, the decode throughput, the engine's own peak memory and, last, "ratio <value>": the
// median over the rounds of engine time over baseline time. The program folder is in DIR (its
// "program" and "plain" folders are emptied first; on tmpfs the disk leaves both sides), or in a
// temporary folder.

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <numeric>
#include <optional>

#include "../historyanswers.h"
#include "../options.h"
#include "../programfolder.h"
#include "../require.h"
#include "../runmemory.h"
#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "export/bulkfiles.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/http.h"
#include "platform/services.h"
#include "platform/settingsstore.h"
#include "quotes/clshistory.h"
#include "quotes/historydecode.h"

using bench::answerFor;
using bench::symbolOf;
using bench::weekdays;
using bench::writePlainly;

namespace {

struct Options {
    int symbols = 200;
    int days = 5000;
    int rounds = 5;
    QString out;  // a temporary folder when not given
};

[[nodiscard]] bool parse(int argc, char** argv, Options* o) {
    return bench::parseOptions(argc, argv,
                               {{"--symbols", &o->symbols},
                                {"--days", &o->days},
                                {"--rounds", &o->rounds},
                                {"--out", &o->out}}) &&
           o->symbols > 0 && o->days > 0 && o->rounds > 0;
}

// A small HTTP/1.1 server with keep-alive that answers "/table.csv?s=<symbol>..." from the
// prepared bodies (symbols looked up in lower case, as the engine asks them).
class BodyServer : public QTcpServer {
  public:
    explicit BodyServer(const QHash<QByteArray, QByteArray>* bodies) : bodies_(bodies) {}

  protected:
    void incomingConnection(qintptr handle) override {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        auto pending = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
            *pending += socket->readAll();
            for (;;) {
                const qsizetype end = pending->indexOf("\r\n\r\n");
                if (end < 0) return;
                const QByteArray head = pending->left(end);
                pending->remove(0, end + 4);
                answer(socket, head);
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

  private:
    void answer(QTcpSocket* socket, const QByteArray& head) {
        const QByteArray target = head.split(' ').value(1);
        const QByteArray query = target.mid(target.indexOf('?') + 1);
        QByteArray symbol;
        for (const QByteArray& pair : query.split('&'))
            if (pair.startsWith("s=")) symbol = pair.mid(2).toLower();
        const auto it = bodies_->constFind(symbol);
        const QByteArray body = it == bodies_->constEnd() ? QByteArray() : *it;
        const QByteArray status = it == bodies_->constEnd() ? "404 Not Found" : "200 OK";
        // Head and body in one write: a separate small head would wait for the delayed
        // acknowledgement of the client, which neither side of the comparison should time.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" +
                      body);
    }

    const QHash<QByteArray, QByteArray>* bodies_;
};

// The server on a thread of its own, so that serving costs the measured loop nothing.
class ServerThread : public QThread {
  public:
    explicit ServerThread(const QHash<QByteArray, QByteArray>* bodies) : bodies_(bodies) {}
    quint16 port() const { return port_.load(); }

  protected:
    void run() override {
        BodyServer server(bodies_);
        if (server.listen(QHostAddress::LocalHost, 0))
            port_.store(server.serverPort());
        else
            port_.store(1);
        exec();
    }

  private:
    const QHash<QByteArray, QByteArray>* bodies_;
    std::atomic<quint16> port_{0};
};

double secs(qint64 nanos) { return static_cast<double>(nanos) / 1e9; }

// Processor time of the calling thread, which other work on the machine does not inflate.
qint64 cpuNanos() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The bytes the engine left in the bulk files.
QByteArray bulkBytes() {
    QByteArray all;
    for (xport::BulkFile f : {xport::BulkFile::Ami1, xport::BulkFile::Ami2, xport::BulkFile::Adv}) {
        QFile in(xport::bulkFilePath(f));
        bench::require(in.open(QIODevice::ReadOnly), "reading a bulk file");
        all += in.readAll();
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: history_bench --symbols N --days D [--rounds R] [--out DIR]\n");
        std::fputs(bench::kOutOnTmpfs, stderr);
        return 2;
    }

    // A program folder of its own with the installed database and the settings of a user
    // who exports one-file PRN, AmiBroker and EasyCharts.
    QTemporaryDir dir;
    const QString out = o.out.isEmpty() ? dir.path() : QDir(o.out).absolutePath();
    bench::ProgramFolder programFolder(out);
    data::editSettings([](data::Settings& s) {
        s.requestTimeout = 30;
        s.requestRetries = 2;
        s.useRequestDelay = false;
        s.usePrn = s.useAmibroker = s.useEasyCharts = true;
        s.prnOpenInterest = QStringLiteral("0");
    });

    const std::vector<QDate> days = weekdays(QDate(2026, 12, 11), o.days);
    QHash<QByteArray, QByteArray> bodies;
    for (int s = 0; s < o.symbols; ++s)
        bodies.insert(symbolOf(s).toLower().toLatin1(), answerFor(s, days));
    ServerThread thread(&bodies);
    thread.start();
    while (thread.port() == 0) QThread::msleep(1);
    if (thread.port() == 1) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    const QString host = QStringLiteral("127.0.0.1:%1").arg(thread.port());
    data::saveSetting(QString::fromLatin1(data::hostSetting(data::Host::QuoteHistory).key), host);
    const QDate first = days.back(), last = days.front();
    std::vector<QString> urls;
    for (int s = 0; s < o.symbols; ++s)
        urls.push_back(quotes::historyUrls(symbolOf(s), first, last).requested);

    platform::TransferControl inet;
    auto bare = [&] {
        QElapsedTimer t;
        t.start();
        for (const QString& url : urls) inet.openUrl(url);
        return t.nsecsElapsed();
    };
    // The engine, as the historical downloader drives it, from the bulk files' start to their
    // close; the raw history lines it gave.
    data::clsData bookkeeping;
    auto engine = [&](qint64* lines) {
        // Each round records its ranges into an empty table, as each run does.
        data::RunState run;  // each round is a run of its own
        bench::require(bookkeeping.leeghistory(), "emptying the history table");
        *lines = 0;
        QElapsedTimer t;
        t.start();
        bench::require(xport::startBulkFiles(run, xport::BulkWriter::History),
                       "starting the bulk files");
        std::optional<data::HistoryBatch> ranges(&bookkeeping);  // as a run records them
        for (int s = 0; s < o.symbols; ++s) {
            quotes::clsHistory h;
            h.HTicker(symbolOf(s));
            h.HName(QStringLiteral("Company ") + QString::number(s));
            h.startDate({first});
            h.enddate({last});
            h.geefinet(&inet);
            h.dataklasse = &bookkeeping;
            h.setRun(&run);
            h.setBulkWriter(xport::historyDaysWriter(run));
            h.go();
            *lines += std::count(h.Halles().begin(), h.Halles().end(), QLatin1Char('\n'));
        }
        ranges.reset();
        data::closeAllFiles();
        return t.nsecsElapsed();
    };

    for (int i = 0; i < std::min(o.symbols, 5); ++i) inet.openUrl(urls[static_cast<size_t>(i)]);
    // Rounds of engine and baseline side by side, so both meet the same state of the machine;
    // the median round's ratio is steady where either side alone swings.
    const QString scratch = out + QStringLiteral("/plain/plain.bin");
    std::vector<double> ratios;
    qint64 bareNanos = 0, engineNanos = 0, writeNanos = 0, hallesLines = 0, bulkSize = 0;
    std::vector<bench::RoundMemory> memory;
    for (int round = 0; round < o.rounds; ++round) {
        // The baseline's memory leaves out the bytes it reads back, as the engine's leaves out
        // the bare fetch.
        bench::RunMemory baselineMemory, engineMemory;
        baselineMemory.start();
        const qint64 b = bare();
        baselineMemory.pause();
        qint64 lines = 0;
        engineMemory.start();
        const qint64 e = engine(&lines);
        const qint64 enginePeak = engineMemory.stop();
        const QByteArray written = bulkBytes();
        baselineMemory.resume();
        const qint64 w = writePlainly(scratch, written);
        QFile::remove(scratch);
        memory.push_back({enginePeak, baselineMemory.stop(),
                          std::max(engineMemory.processPeak(), baselineMemory.processPeak())});
        bulkSize = written.size();
        bareNanos = round == 0 ? b : std::min(bareNanos, b);
        engineNanos = round == 0 ? e : std::min(engineNanos, e);
        writeNanos = round == 0 ? w : std::min(writeNanos, w);
        hallesLines = lines;
        const double ratio =
            static_cast<double>(e) / static_cast<double>(std::max<qint64>(1, b + w));
        ratios.push_back(ratio);
        std::printf(
            "round %d: engine %.3f s; baseline %.3f s (bare fetch %.3f s, plain write "
            "%.3f s); %.3f\n",
            round + 1, secs(e), secs(b + w), secs(b), secs(w), ratio);
    }
    QFile ami1(platform::Folders::programFile(QStringLiteral("ami1.txt")));
    qint64 ami1Lines = 0;
    if (ami1.open(QIODevice::ReadOnly)) ami1Lines = ami1.readAll().count("\r\n") - 1;

    // The decoder and the bulk writers apart, in processor time of this thread.
    std::vector<QString> answers;
    for (const QString& url : urls) answers.push_back(inet.openUrl(url).mid(32));
    data::RunState writersRun;
    bench::require(xport::startBulkFiles(writersRun, xport::BulkWriter::History),
                   "starting the bulk files");
    qint64 decodedRows = 0, decode = 0, writers = 0;
    for (int s = 0; s < o.symbols; ++s) {
        quotes::HistoryDecodeArgs args;
        args.symbol = symbolOf(s);
        args.hasVolume = true;
        args.headerFields = 7;
        args.complete = true;
        QDate a = last, b = first;
        qint64 t0 = cpuNanos();
        const quotes::DecodedHistory d =
            quotes::decodeHistoryCsv(answers[static_cast<size_t>(s)], args, a, b);
        const qint64 t1 = cpuNanos();
        decode += t1 - t0;
        decodedRows += d.daysRead;
        std::vector<xport::BulkQuote> chunk;
        for (size_t from = 0; from < d.spans.size(); from += 256) {
            d.bulkDays(from, 256, args.symbol, args.name, &chunk);
            bench::require(
                xport::appendBulkQuotes(writersRun, xport::BulkWriter::History, chunk, {}),
                "appending to the bulk files");
        }
        writers += cpuNanos() - t1;
    }
    data::closeAllFiles();

    thread.quit();
    thread.wait();

    const qint64 expected = qint64(o.symbols) * o.days;
    std::printf("symbols %d, days %d, %lld bytes\n", o.symbols, o.days,
                static_cast<long long>(
                    std::accumulate(answers.begin(), answers.end(), qint64(0),
                                    [](qint64 n, const QString& a) { return n + a.size() + 32; })));
    std::printf(
        "best bare fetch %.3f s, best plain write %.3f s of %lld bytes, best engine %.3f s: "
        "%lld raw history lines, %lld lines in ami1.txt\n",
        secs(bareNanos), secs(writeNanos), static_cast<long long>(bulkSize), secs(engineNanos),
        static_cast<long long>(hallesLines), static_cast<long long>(ami1Lines));
    std::printf("processor time: decoder %.3f s, bulk writers %.3f s\n", secs(decode),
                secs(writers));
    std::printf("decode throughput: %.0f rows/s (decoder alone), %.0f rows/s (engine)\n",
                static_cast<double>(decodedRows) / secs(decode),
                static_cast<double>(hallesLines) / secs(engineNanos));
    if (hallesLines != expected || ami1Lines != expected || decodedRows != expected) {
        std::printf("error: expected %lld rows\n", static_cast<long long>(expected));
        return 1;
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("round ratios: lowest %.3f, highest %.3f\n", ratios.front(), ratios.back());
    bench::printMemory(memory);
    std::printf("ratio %.3f\n", ratios[ratios.size() / 2]);
    return 0;
}
