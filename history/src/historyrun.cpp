#include "history/historyrun.h"

#include <QLocale>
#include <QScopeGuard>
#include <memory>
#include <optional>

#include "data/clsdata.h"
#include "data/dates.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "data/symbols.h"
#include "export/amibroker.h"
#include "export/bulkfiles.h"
#include "export/clsschrijfstock.h"
#include "export/excel.h"
#include "export/historytable.h"
#include "export/metaclass.h"
#include "export/quotefiles.h"
#include "history/clscheckfile.h"
#include "history/historyrules.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/textfile.h"
#include "quotes/clshistory.h"
#include "quotes/loader.h"
#include "quotes/tickeronderzoek.h"

namespace history {

namespace {

QString number(double value) {
    return data::toDecimalPoint(QString::number(value, 'f', QLocale::FloatingPointShortest));
}

// The per-symbol file formats after MetaStock, in the order they are written.
struct FileFormat {
    bool data::Settings::*use;
    bool ascii, kbf, get;
    const char* logBefore;
    const char* status;
    const char* logAfter;
};
constexpr FileFormat kFileFormats[] = {
    {&data::Settings::useStockguru, false, false, false, "Writing to Stockguru",
     "Writing quotes to Stockguru....", "End writing to Stockguru"},
    {&data::Settings::useAscii, true, false, false, "Writing to ASCII",
     "Writing quotes to ASCII....", "End writing to ASCII"},
    {&data::Settings::useAdvancedGet, false, false, true, "Writing to GET",
     "Writing quotes to PRN....", "End writing to GET"},
    {&data::Settings::useKbf, false, true, false, "Writing to KBF", "Writing quotes to KBF....",
     "End writing to KBF"},
};

qint32 yyyymmdd(const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); }

}  // namespace

QString todaysQuoteLine(const QString& symbol, qint32 date, double open, double high, double low,
                        double close, double volume) {
    if (open == 0) open = close;
    if (high == 0) high = close;
    if (low == 0) low = close;
    return symbol + QLatin1Char(',') + QString::number(date) + QLatin1Char(',') + number(open) +
           QLatin1Char(',') + number(high) + QLatin1Char(',') + number(low) + QLatin1Char(',') +
           number(close) + QLatin1Char(',') + number(volume);
}

void HistoricalRun::appendTodaysQuote(const QString& symbol, qint32 lastDownloaded, QString& raw) {
    const data::Settings& g = data::settings();
    if (g.noCurrentInHistory != 0) return;
    data::writeLog(QStringLiteral("Unchecked"));
    const QDate today = platform::today();
    if (!host_.allData() && host_.endDate() != today) return;
    quotes::loader* loader = host_.loader();
    if (loader == nullptr) return;
    loader->setRun(&state_);

    host_.setStatus1(2, QStringLiteral("Download ") + symbol.trimmed() + QStringLiteral("..."));
    const QString shortDate = QLocale::system().toString(today, QLocale::ShortFormat);
    host_.setStatus2(2, shortDate);
    host_.setStatus2(4, shortDate);
    data::writeLog(QStringLiteral("panels set"));
    loader->historyD = true;
    // One symbol never exceeds the batch; nothing to report.
    (void)loader->setTickers({symbol});
    data::writeLog(QStringLiteral("loader start"));
    loader->startnu();
    data::writeLog(QStringLiteral("loader end"));
    if (!loader->DownloadOk()) return;

    data::writeLog(QStringLiteral("download ok"));
    // Slot 0 always exists: an empty answer reads as date 0.
    const quotes::QuoteRow quote = loader->row(0);
    data::writeLog(QStringLiteral("loader properties get"));
    data::writeLog(QStringLiteral("symbols read"));
    data::writeLog(QStringLiteral("yahoodate ") + QString::number(quote.date));
    if (quote.date == 0 || lastDownloaded >= quote.date || yyyymmdd(host_.startDate()) > quote.date)
        return;

    const double close = quote.last;
    const auto orClose = [close](double v) { return v == 0 ? close : v; };
    data::writeLog(QStringLiteral("open ") + number(orClose(quote.open)));
    data::writeLog(QStringLiteral("high ") + number(orClose(quote.high)));
    data::writeLog(QStringLiteral("low ") + number(orClose(quote.low)));
    data::writeLog(QStringLiteral("close ") + number(close));
    data::writeLog(QStringLiteral("volume") + number(quote.volume));
    const QString line =
        todaysQuoteLine(symbol, quote.date, quote.open, quote.high, quote.low, close, quote.volume);
    if (raw.trimmed().isEmpty())
        raw = QStringLiteral("\r\n") + line;
    else
        raw += line;
}

struct HistoricalRun::SymbolScratch {
    xport::HistoryTable table;
    xport::clsschrijfstock writer;
};

HistoricalRun::HistoricalRun(RunHost& host) : host_(host) {}
HistoricalRun::~HistoricalRun() = default;

QStringList& HistoricalRun::leftOut() { return formatsLeftOut ? *formatsLeftOut : ownLeftOut_; }

QString HistoricalRun::writeSymbolHistory(const QString& symbol, const QString& name,
                                          const QString& raw) {
    const data::Settings& prefs = data::settings();
    xport::ewriter* excel = host_.excel();
    if (prefs.useExcel && excel != nullptr) {
        // The previous symbol's rows are still going in: the writer takes one history at a time.
        do {
            data::writeLog(QStringLiteral("Writing to Excel"));
            platform::yieldEvents();
        } while (excel->Busy());
        excel->setRun(&state_);  // its workbook numbering and stop flag are this run's
        excel->HName(name);
        excel->filename(workbook);
        excel->raw(raw);
        excel->go();
        host_.setStatus1(3, QStringLiteral("Writing quotes to Excel...."));
        data::writeLog(QStringLiteral("End writing to Excel"));
    }
    // The raw text is cut into lines once for MetaStock and every per-symbol format, in the
    // run's scratch (lent out while in use: the writers yield to the event loop).
    std::unique_ptr<SymbolScratch> scratch = std::move(scratch_);
    if (!scratch) scratch = std::make_unique<SymbolScratch>();
    struct GiveBack {
        std::unique_ptr<SymbolScratch>& slot;
        std::unique_ptr<SymbolScratch>& scratch;
        ~GiveBack() {
            if (!slot) slot = std::move(scratch);
        }
    } giveBack{scratch_, scratch};
    bool cut = false;
    const auto lines = [&]() -> const xport::HistoryTable& {
        if (!cut) scratch->table.assign(raw);
        cut = true;
        return scratch->table;
    };
    if (prefs.useMetastock) {
        data::writeLog(QStringLiteral("Writing to Metastock"));
        // The status shows from the writer's start: reading the raw text is its work too.
        host_.setStatus1(3, QStringLiteral("Writing quotes to Metastock...."));
        xport::metaclass meta(state_, metaStock);
        meta.NaamHistorie(name);
        meta.GeefHistorieticker(symbol);
        meta.raw(lines());
        meta.goraw();
        if (meta.downloadCurrent()) host_.setDownloadCurrent();
        host_.setStatus1(3, QString());
    }
    // One writer reads the raw text once for every format: goraw leaves its rows as they are.
    // A format whose files fail is asked about once, not at every symbol.
    bool writerReady = false;
    xport::clsschrijfstock& writer = scratch->writer;
    writer.setRun(&state_);
    xport::WriteFailures failures;
    QString notWritten;
    for (const FileFormat& f : kFileFormats) {
        if (!(prefs.*f.use)) continue;
        const QString format = xport::formatName(xport::formatFromFlags(f.ascii, f.kbf, f.get));
        if (leftOut().contains(format)) {
            if (notWritten.isEmpty()) notWritten = xport::leftOutText(format);
            continue;
        }
        data::writeLog(QString::fromLatin1(f.logBefore));
        host_.setStatus1(3, QString::fromLatin1(f.status));
        if (!writerReady) {
            writer.tname(data::alphanumericOnly(name));
            writer.raw(lines());
            writerReady = true;
        }
        writer.schrijfascii(f.ascii);
        writer.schrijfkbf(f.kbf);
        writer.schrijfGET(f.get);
        writer.goraw();
        host_.setStatus1(3, QString());
        data::writeLog(QString::fromLatin1(f.logAfter));
        const std::vector<xport::WriteFailures::Failure> failed = failures.take();
        if (failed.empty()) continue;
        if (notWritten.isEmpty()) notWritten = xport::fileNotWrittenText(failed.front());
        if (xport::askStopAfterFailedFormat(format, failed.front())) {
            state_.stopDownload = true;
            break;
        }
        leftOut() << format;
    }
    return notWritten;
}

void HistoricalRun::finishHistoricalExports() {
    // Unbuffered: every line is on the disk already, closing cannot lose one.
    xport::closeBulkFile(
        xport::bulkFile(state_, xport::BulkFamily::History, xport::BulkFile::Ami2));
    const data::Settings& s = data::settings();
    if (s.useAmibroker) {
        data::writeLog(QStringLiteral("Writing to Amibroker"));
        host_.setStatus1(3, QStringLiteral("Exporting to Amibroker..."));
        xport::amiBrokerImport();
        host_.setStatus1(3, QString());
        data::writeLog(QStringLiteral("End writing to Amibroker"));
    }
    if (state_.stopDownload) return;
    if (s.usePrn) {
        data::writeLog(QStringLiteral("Writing to PRN"));
        host_.setStatus1(3, QStringLiteral("Exporting to PRN..."));
        xport::saveBulkExportFile(state_, true, false);
        host_.setStatus1(3, QString());
    }
    if (s.useEasyCharts) {
        data::writeLog(QStringLiteral("Writing to EZI"));
        host_.setStatus1(3, QStringLiteral("Exporting to PRN..."));
        xport::saveBulkExportFile(state_, true, true);
        host_.setStatus1(3, QString());
    }
}

bool hasFailedSymbols() { return data::clsData::historyHoldsFailed(); }

bool hasDownloadedRange() { return data::clsData::historyHoldsDownloaded(); }

StartChoice startRule(const QString& symbol, bool allData, bool firstDateMissing) {
    const QString s = symbol.toUpper();
    if (s == QLatin1String("^OMXS30")) {
        if (allData || firstDateMissing) return {StartRule::Fixed, QDate(1986, 9, 30)};
        return {};
    }
    if (s.endsWith(QLatin1String("=X"))) {
        if (!allData) return {};
        // A euro pair has no prices before the euro's first trading days.
        return {StartRule::Fixed,
                s.indexOf(QLatin1String("EUR"), 1) > 0 ? QDate(1998, 12, 15) : QDate(1995, 12, 1)};
    }
    if (allData || firstDateMissing) return {StartRule::FirstDateLookup, {}};
    return {};
}

int chunkLength(const QString& symbol) {
    const QString s = symbol.toUpper();
    if (s.startsWith(QLatin1String("^DJ"))) return 65;
    if (s.endsWith(QLatin1String("=X")) || data::isOwnServerSymbol(symbol) ||
        !s.contains(QLatin1Char('.')))
        return 30000;
    return 200;
}

Chunks historyChunks(const QString& symbol, const QDate& start, const QDate& end) {
    const int c = chunkLength(symbol);
    Chunks out;
    QDate s = start;
    while (s.daysTo(end) >= c + 1) {
        out.starts.push_back(s);
        out.ends.push_back(s.addDays(c));
        s = s.addDays(c + 1);
    }
    out.starts.push_back(s);
    out.ends.push_back(end);
    return out;
}

bool HistoricalRun::readSource(bool retry, std::vector<SourceRow>* rows) {
    return data::runStep([&] {
        if (retry) return data::clsData::readFailedRanges(rows);
        return data::clsData::readListSymbols(host_.oneList(), state_.downloadListNumber,
                                              data::settings().listDownloadFlags, rows);
    });
}

void HistoricalRun::recordFailed(const QString& symbol, const QString& name, const QDate& start,
                                 const QDate& end) {
    data::clsData* db = host_.database();
    if (db == nullptr) return;
    db->historygelukt = false;
    db->historymislukt = true;
    db->historytimeout = false;
    db->historyTicker = symbol;
    db->historynaam = name;
    db->historystartdate = start;
    db->historyenddate = end;
    db->writehistory();
}

void HistoricalRun::markNotDownloaded(const QString& symbol, const QString& name,
                                      const Chunks& chunks) {
    data::clsData* db = host_.database();
    if (db == nullptr || chunks.starts.empty()) return;
    db->flushHistory();  // the statement below must see the symbol's ranges
    // What the engine recorded as downloaded reached no writer; a range it left unrecorded
    // (stopped inside it) is listed too.
    const platform::Status st =
        db->dropDownloadedRanges(symbol, chunks.starts.front(), chunks.ends.back());
    if (!st.ok()) data::writeLog(QStringLiteral("could not mark the ranges of ") + symbol);
    recordFailed(symbol, name, chunks.starts.front(), chunks.ends.back());
}

bool HistoricalRun::lookUpFirstDate(const SourceRow& row) {
    quotes::clsTickeronderzoek lookup;
    lookup.setRun(&state_);
    lookup.setTicker(data::symbolAlias(row.symbol));
    const QDate today = platform::today();
    if (lookup.examine()) {
        host_.setEndDate(today);
        if (host_.allData()) {
            const QDate first(lookup.startDatumYear, lookup.startDatumMonth, lookup.startDatumDay);
            if (!first.isValid() || !host_.setStartDate(first)) {
                host_.setStartMaximum(today.addDays(1));
                (void)host_.setStartDate(today.addDays(-1));  // within the limit just set
            }
        }
        return true;
    }
    recordFailed(row.symbol, row.name, QDate(1930, 1, 1), today.addDays(-1));
    return false;
}

bool HistoricalRun::runHistoricalDownload() {
    data::Globals& g = data::g();
    const data::Settings& prefs = data::settings();
    host_.setStatus1(2, QStringLiteral("Setting up connection...."));
    if (prefs.useExcel) {
        workbook = xport::newExcelFile(state_, true);
        if (workbook.isEmpty()) state_.stopDownload = true;  // ends at the first stop test
    }
    data::writeLog(QStringLiteral("Collecting symbols to download"));
    data::writeLog(QStringLiteral("symbols collected"));
    state_.downloadListNumber = host_.listIndex() + 1;
    platform::yieldEvents();

    const bool retry = state_.retryMissingQuotes;
    std::vector<SourceRow> rows;
    // A failed read counts as no symbols: nothing was cleared yet.
    if (!readSource(retry, &rows) || rows.empty()) {
        data::writeLog(QStringLiteral("No symbols to download"));
        return false;
    }
    // The retry's rows are held above, whole, before the table is emptied.
    if (host_.database() != nullptr && !host_.database()->leeghistory(state_.autoRetryRunning))
        state_.stopDownload = true;
    // The ranges go into the table together when the run returns, whichever way it ends.
    const data::HistoryBatch ranges(host_.database());
    const int count = static_cast<int>(rows.size());
    host_.setProgress(0, count);
    state_.autoPlaceNewSymbols = true;
    state_.askStartFolder = prefs.folderMetastock;

    // Each symbol starts from the window's dates as the run found them: one symbol's fixed
    // start or failed lookup does not carry over to the next.
    const QDate runStart = host_.startDate(), runEnd = host_.endDate();
    const QDate runStartMaximum = host_.startMaximum();
    bool examineMode = false;
    // The decoded text and day places of one symbol are filled again by the next.
    quotes::DecodedHistory decodeRoom;

    // With the request delay off, the next symbol's first request goes out while this one is
    // written. A run that ends (a stop, an abort) drops a request still waiting: nothing of it
    // is booked.
    platform::TransferControl* const inet = host_.inet();
    QString ahead;
    const auto dropAhead = qScopeGuard([&] {
        if (inet != nullptr && !ahead.isEmpty() && inet->startedAheadFor(ahead)) inet->cancel();
    });
    // Only for a symbol whose first range follows from the run's own dates.
    const auto startNextAhead = [&](int next) {
        if (inet == nullptr || next >= count || retry || examineMode || host_.examine()) return;
        const QString& symbol = rows[static_cast<size_t>(next)].symbol;
        if (startRule(symbol, host_.allData(), false).rule != StartRule::WindowDates) return;
        const Chunks chunks = historyChunks(symbol, runStart, runEnd);
        ahead = quotes::startHistoryAhead(*inet, symbol, chunks.starts, chunks.ends);
    };

    // A stopped retry keeps the ranges it did not reach listed as not downloaded.
    const auto keepUnreached = [&](int from) {
        if (!retry) return;
        for (int j = from; j < count; ++j)
            recordFailed(rows[static_cast<size_t>(j)].symbol, rows[static_cast<size_t>(j)].name,
                         rows[static_cast<size_t>(j)].start, rows[static_cast<size_t>(j)].end);
    };

    for (int i = 0; i < count; ++i) {
        const SourceRow& row = rows[static_cast<size_t>(i)];
        host_.setStartMaximum(runStartMaximum);
        (void)host_.setStartDate(runStart);  // the run's own start: within the limits
        host_.setEndDate(runEnd);
        if (examineMode) {
            host_.setExamine(true);
            host_.setAllData(false);
        }
        bool failedFirstDate = false;
        if (!retry && host_.examine()) {
            examineMode = true;
            host_.setAllData(false);
            if (!canExamineFiles(data::settings())) {
                platform::msgBox(examineRefusedText(), platform::Buttons::Ok,
                                 platform::Icon::Critical, g.appTitle);
                host_.setExamine(false);
                return true;
            }
            clsCheckFile check;
            check.yTicker = row.symbol;
            check.yName = row.name;
            check.startCheck();
            if (check.noData) {
                host_.setAllData(true);
            } else {
                host_.setAllData(false);
                host_.setStartDateFromString(check.startDate);
            }
        }

        quotes::clsHistory engine;
        engine.setRun(&state_);
        engine.geefinet(host_.inet());
        QString raw;
        host_.setProgress(i + 1, count);
        data::writeLog(QStringLiteral("preparing ") + row.symbol);
        platform::yieldEvents();
        if (state_.stopDownload) {
            keepUnreached(i);
            return true;
        }
        engine.HTicker(row.symbol);
        const bool firstDateMissing = retry && row.start == QDate(1930, 1, 1);
        const StartChoice choice = startRule(row.symbol, host_.allData(), firstDateMissing);
        if (choice.rule == StartRule::Fixed)
            (void)host_.setStartDate(choice.date);  // a refused date leaves the picker
        else if (choice.rule == StartRule::FirstDateLookup)
            failedFirstDate = !lookUpFirstDate(row);

        engine.HName(row.name);
        QDate start = host_.startDate(), end = host_.endDate();
        if (retry && !firstDateMissing) {
            start = row.start;
            end = row.end;
        }
        if (failedFirstDate) {
            const QDate today = platform::today();
            host_.setStartMaximum(today.addDays(1));
            (void)host_.setStartDate(today.addDays(-1));
            start = end = today;
        }
        const Chunks chunks = historyChunks(row.symbol, start, end);
        engine.geefVisionBestandsnaam(visionFile);
        engine.geefVikingenBestandsnaam(vikingenFile);
        engine.setBulkWriter(xport::historyDaysWriter(state_));
        engine.startDate(chunks.starts);
        engine.enddate(chunks.ends);
        engine.dataklasse = host_.database();
        quotes::HistoryWindow window;
        window.pacing = host_.pacing();
        window.statusBar1 = [this](int panel, const QString& text) {
            host_.setStatus1(panel, text);
        };
        window.statusBar2 = [this](const QDate& from, const QDate& to) {
            host_.setStatus2(2, QLocale::system().toString(from, QLocale::ShortFormat));
            host_.setStatus2(4, QLocale::system().toString(to, QLocale::ShortFormat));
        };
        engine.setWindow(window);
        engine.setDecodeRoom(&decodeRoom);
        engine.go();
        raw = engine.Halles();
        data::writeLog(QStringLiteral("finished downloading ") + row.symbol);
        platform::yieldEvents();
        if (state_.stopDownload) {
            markNotDownloaded(row.symbol, row.name, chunks);
            keepUnreached(i + 1);
            return true;
        }
        appendTodaysQuote(row.symbol, engine.EindDatumAlles, raw);
        startNextAhead(i + 1);
        if (!raw.isEmpty()) {
            const QString notWritten = writeSymbolHistory(row.symbol, row.name, raw);
            if (!notWritten.isEmpty()) {
                // Downloaded but not in every file: listed as not downloaded, with the reason.
                markNotDownloaded(row.symbol, row.name, chunks);
                host_.bookNotWritten(row.symbol, notWritten);
            }
        }
        if (state_.stopDownload) {
            keepUnreached(i + 1);
            return true;
        }
        platform::yieldEvents();
        decodeRoom.decoded = std::move(raw);  // its own once the engine has gone
    }
    finishHistoricalExports();
    return true;
}

}  // namespace history
