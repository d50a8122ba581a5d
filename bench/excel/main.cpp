// excel_bench --symbols N --days D --out DIR
//
// Writes a historical run's workbook of N symbols x D days through `ewriter` (one write per
// symbol, as the historical downloader hands them over) and compares its time with a plain
// sequential write of the same cells: the same cell texts, formed the same way, written one
// after another into a plain file. Each is timed three times and its best time counts. The
// last line is "ratio <writer time / plain time>".

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>

#include "../options.h"
#include "data/dates.h"
#include "data/globals.h"
#include "export/excel.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "platform/settingsstore.h"

namespace {

constexpr int kRounds = 3;

struct Options {
    int symbols = 10;
    int days = 5000;
    QString out;
};

[[nodiscard]] bool parse(const QStringList& args, Options* o) {
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--symbols")
            o->symbols = args[i + 1].toInt();
        else if (args[i] == "--days")
            o->days = args[i + 1].toInt();
        else if (args[i] == "--out")
            o->out = args[i + 1];
        else
            return false;
    }
    return o->symbols > 0 && o->days > 0 && !o->out.isEmpty();
}

// One symbol's raw history text, days in ascending order.
QString history(int symbol, int days) {
    QString text;
    const QDate first(2000, 1, 3);
    for (int d = 0; d < days; ++d) {
        const double close = 10 + symbol + (d % 500) * 0.37;
        text += QStringLiteral("SYM%1.AS,%2,%3,%4,%5,%6,%7\r\n")
                    .arg(symbol)
                    .arg(data::dateText(first.addDays(d)))
                    .arg(close - 0.25)
                    .arg(close + 0.5)
                    .arg(close - 0.75)
                    .arg(close)
                    .arg(100000 + d * 17);
    }
    return text;
}

double writerSeconds(const QStringList& histories) {
    QElapsedTimer t;
    t.start();
    data::RunState run;
    const QString workbook = xport::newExcelFile(run, true);
    if (workbook.isEmpty()) return -1;
    xport::ewriter writer;
    writer.setRun(&run);
    for (int s = 0; s < histories.size(); ++s) {
        while (writer.Busy()) platform::yieldEvents();
        writer.HName(QStringLiteral("Security %1").arg(s));
        writer.filename(workbook);
        writer.raw(histories[s]);
        writer.go();
    }
    while (writer.Busy()) platform::yieldEvents();
    return t.nsecsElapsed() / 1e9;
}

// The same cells, formed as the writer forms them, written plainly one after another.
double plainSeconds(const QStringList& histories, const QString& path) {
    QElapsedTimer t;
    t.start();
    const QLocale locale = QLocale::system();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
    for (int s = 0; s < histories.size(); ++s) {
        const QString name = QStringLiteral("Security %1").arg(s);
        for (const QString& line : histories[s].split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QStringList f7 = line.split(QLatin1Char(','));
            const QString cells[8] = {f7[0],
                                      name,
                                      f7[1],
                                      xport::excelPriceText(f7[2], locale),
                                      xport::excelPriceText(f7[3], locale),
                                      xport::excelPriceText(f7[4], locale),
                                      xport::excelPriceText(f7[5], locale),
                                      xport::excelVolumeText(f7[6], locale)};
            for (const QString& c : cells) f.write(c.toUtf8().append('\t'));
        }
    }
    f.close();
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), &o)) {
        std::fprintf(stderr, "usage: excel_bench --symbols N --days D --out DIR\n");
        std::fputs(bench::kOutOnTmpfs, stderr);
        return 2;
    }
    QDir().mkpath(o.out + "/program");
    QDir().mkpath(o.out + "/excel");
    platform::Services& services = platform::services();
    platform::Scoped<QString> program(services.folders.program,
                                      QDir::cleanPath(o.out + "/program"));
    platform::Scoped<QString> settings(services.settingsFile, o.out + "/settings.ini");
    platform::Scoped<platform::ScriptedDialogs> dialogs(services.dialogs);
    data::resetGlobals();
    data::g().appTitle = QStringLiteral("Velkaron");
    data::editSettings([&](data::Settings& s) { s.folderExcel = o.out + "/excel/"; });
    for (const QString& old : QDir(o.out + "/excel").entryList({"history-*.xls"}, QDir::Files))
        QFile::remove(o.out + "/excel/" + old);
    if (!xport::installExcelTemplate().ok()) {
        std::fprintf(stderr, "cannot write the template in %s\n", qPrintable(o.out));
        return 1;
    }

    QStringList histories;
    for (int s = 0; s < o.symbols; ++s) histories << history(s, o.days);

    // Each way is timed a few times, alternating, and its best time counts: the machine's
    // other work should not decide the ratio.
    double plain = 1e9, writer = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const double p = plainSeconds(histories, o.out + "/plain.txt");
        const double w = writerSeconds(histories);
        if (p <= 0 || w <= 0) {
            std::fprintf(stderr, "a write failed\n");
            return 1;
        }
        plain = std::min(plain, p);
        writer = std::min(writer, w);
    }
    std::printf("rows %d\n", o.symbols * o.days);
    std::printf("plain write %.3f s\n", plain);
    std::printf("ewriter %.3f s\n", writer);
    std::printf("ratio %.2f\n", writer / plain);
    return 0;
}
