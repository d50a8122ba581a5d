// Fetches and parses current quotes for N symbols from a local server on 127.0.0.1 and prints:
// the parse-and-classify throughput, and the run's wall time with pacing off divided by the time
// of the same requests fetched bare through the same HTTP layer (last line: "ratio <value>").
//
// quotes_bench [--symbols N] [--out DIR]: its program folder and settings are in DIR, or in a
// temporary folder.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "../options.h"
#include "../require.h"
#include "data/globals.h"
#include "data/settings.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/http.h"
#include "platform/services.h"
#include "platform/settingsstore.h"
#include "quotes/loader.h"
#include "quotes/quotereply.h"
#include "testhttpserver.h"

namespace {

struct Options {
    int symbols = 10000;
    QString out;  // a temporary folder when not given
};

// One answer line per requested symbol, as the quote service writes them.
QByteArray answerFor(const QStringList& symbols, const QDate& day) {
    const QByteArray date = day.toString("M/d/yyyy").toLatin1();
    QByteArray body;
    int i = 0;
    for (const QString& s : symbols) {
        const QByteArray sym = s.toLatin1();
        const QByteArray price = QByteArray::number(10 + (i++ % 500) * 0.25, 'f', 2);
        body += "\"" + sym + "\",\"" + date + "\",\"4:00pm\"," + price + "," + price + "," + price +
                "," + price + ",12500,\"NYSE\",\"Company " + sym + "\"\r\n";
    }
    return body;
}

QStringList requested(const TestHttpRequest& r) {
    return r.query.section('&', 0, 0).mid(2).split('+', Qt::SkipEmptyParts);
}

constexpr int kRounds = 25;

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!bench::parseOptions(argc, argv, {{"--symbols", &o.symbols}, {"--out", &o.out}})) {
        std::fprintf(stderr, "usage: quotes_bench [--symbols N] [--out DIR]\n");
        std::fputs(bench::kOutOnTmpfs, stderr);
        return 2;
    }
    const int n = std::max(1, o.symbols);
    QTemporaryDir temporary;
    const QDir dir(o.out.isEmpty() ? temporary.path() : QDir(o.out).absolutePath());
    bench::require(dir.mkpath(QStringLiteral(".")), "making the output folder");
    QFile::remove(dir.filePath("settings.ini"));
    platform::Scoped<QString> program(platform::services().folders.program, dir.path());
    platform::Scoped<QString> settings(platform::services().settingsFile,
                                       dir.filePath("settings.ini"));
    data::resetGlobals();
    data::Globals& s = data::g();
    data::Settings prefs = data::settings();
    s.appTitle = "Velkaron";
    prefs.quoteRegion = "US";
    prefs.requestTimeout = 30;
    prefs.requestRetries = 2;
    prefs.useRequestDelay = false;  // pacing off
    prefs.logToFile = 0;
    data::storeSettings(prefs);

    const QDate today = platform::today();
    TestHttpServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    server.routeHandler("/d/quotes.csv", [&](const TestHttpRequest& r) {
        return TestHttpResponse::text(answerFor(requested(r), today));
    });
    data::saveSetting("host.quotes.us", server.hostPort());

    std::vector<QStringList> batches;
    for (int i = 0; i < n; ++i) {
        if (i % quotes::kBatchSlots == 0) batches.emplace_back();
        batches.back() << QString("S%1.X").arg(i, 6, 10, QChar('0'));
    }
    std::vector<QString> urls;
    for (const QStringList& b : batches) {
        quotes::loader l;
        bench::require(l.setTickers(b), "setting a batch");
        urls.push_back(l.batchUrl());
    }

    // Parse and classify alone, on the answers the server gives.
    std::vector<QString> answers;
    for (const QStringList& b : batches)
        answers.push_back(QString::fromLatin1(answerFor(b, today)));
    quotes::ReplyOptions options;
    options.today = today;
    long long rows = 0;
    QElapsedTimer parseTime;
    parseTime.start();
    while (parseTime.elapsed() < 500) {
        for (size_t i = 0; i < batches.size(); ++i) {
            quotes::QuoteBatch batch;
            for (int k = 0; k < batches[i].size(); ++k) batch.symbols[k] = batches[i][k];
            quotes::parseQuoteAnswer(answers[i], batch, options);
            rows += batch.foundCount();
        }
    }
    const double rowsPerSecond = double(rows) / seconds(parseTime);

    // The run: every batch requested, parsed and classified by a loader, pacing off. As in the
    // downloader, a free loader element takes the next batch.
    int found = 0;
    const auto run = [&] {
        found = 0;
        QElapsedTimer t;
        t.start();
        quotes::loader l;
        for (const QStringList& b : batches) {
            bench::require(l.setTickers(b), "setting a batch");
            l.startnu();
            found += l.batch().foundCount();
        }
        return seconds(t);
    };
    // The same requests, bare.
    const auto bare = [&] {
        QElapsedTimer t;
        t.start();
        platform::TransferControl inet;
        for (const QString& url : urls) inet.openUrl(url);
        return seconds(t);
    };
    run();
    bare();  // warm-up
    // Interleaved rounds. The ratio is the median of the rounds' own ratios: a round's run and
    // bare fetch meet the same state of the machine, and the median leaves out the rounds in
    // which other work on it slowed one of the two.
    double runTime = 1e9, bareTime = 1e9;
    std::vector<double> ratios;
    for (int rep = 0; rep < kRounds; ++rep) {
        const double r = run(), b = bare();
        runTime = std::min(runTime, r);
        bareTime = std::min(bareTime, b);
        ratios.push_back(r / b);
    }
    std::sort(ratios.begin(), ratios.end());

    std::printf("symbols %d, batches %zu, found %d\n", n, batches.size(), found);
    std::printf("parse and classify: %.0f rows per second\n", rowsPerSecond);
    std::printf("run with pacing off: %.4f s (best of %d)\n", runTime, kRounds);
    std::printf("bare requests: %.4f s (best of %d)\n", bareTime, kRounds);
    std::printf("round ratios: lowest %.3f, highest %.3f\n", ratios.front(), ratios.back());
    std::printf("ratio %.3f\n", ratios[ratios.size() / 2]);
    return found == n ? 0 : 1;
}
