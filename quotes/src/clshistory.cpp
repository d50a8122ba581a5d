#include "quotes/clshistory.h"

#include <QElapsedTimer>
#include <QLocale>
#include <algorithm>

#include "data/clsdata.h"
#include "data/dates.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/symbols.h"
#include "historytext.h"
#include "platform/clock.h"
#include "platform/events.h"

namespace quotes {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kCsvTail = QStringLiteral("&y=0&g=d&ignore=.csv");

// The request must have ended this long after it was made, or it is cancelled.
constexpr int kHistoryWatchdogSeconds = 20;
// An answer this short (or shorter) is asked again within the retries.
constexpr int kShortAnswer = 40;
// A CSV answer shorter than this holds no day.
constexpr int kMinimumAnswer = 50;
// The header cut: "Date,Open,High,Low,Close,Volume" with its LF, or the same without Volume.
constexpr int kHeaderWithVolume = 32;
constexpr int kHeaderWithoutVolume = 25;
// Days missing at a range's end beyond this many are recorded as failed.
constexpr int kMissingTailDays = 10;
// The window's progress dots give way to this text once the panel is this long.
constexpr int kProgressPanelLimit = 50;
// The dots grow every few days, the window is shown them at most this often: a label drawn for
// every ten days of a long history costs more than decoding them.
constexpr int kProgressMillis = 50;

bool isWeekend(const QDate& d) {
    return d.dayOfWeek() == Qt::Saturday || d.dayOfWeek() == Qt::Sunday;
}

bool isDowJonesIndex(const QString& symbol) {
    return symbol.toUpper().startsWith(QLatin1String("^DJ"));
}

// An HTML page in place of CSV, also when blanks come before its first tag.
bool looksLikeHtml(const QString& answer) {
    for (QChar c : answer) {
        if (c.isSpace()) continue;
        return c == QLatin1Char('<');
    }
    return false;
}

// The endpoint table: each later row that applies replaces the url of the earlier ones.
struct HistoryEndpoint {
    bool (*applies)(const QString& symbol);
    data::Host host;
    QString (*path)(const QString& symbol);
    bool csvTail;
};

const HistoryEndpoint kEndpoints[] = {
    {[](const QString&) { return true; }, data::Host::QuoteHistory,
     [](const QString& s) {
         return QStringLiteral("/table.csv?s=") + data::queryValue(data::symbolAlias(s));
     },
     true},
    {[](const QString& s) { return s.toUpper().endsWith(QLatin1String("=X")); },
     data::Host::OwnQuoteServer,
     [](const QString& s) {
         return QStringLiteral("/x7715b/ownhist.asp?s=") + data::queryValue(s);
     },
     true},
    {[](const QString& s) { return data::isOwnServerSymbol(s); }, data::Host::OwnQuoteServer,
     [](const QString& s) {
         return QStringLiteral("/x7715b/ownhist.asp?s=") + data::queryValue(s);
     },
     true},
    {[](const QString& s) { return s == QLatin1String("^AEX"); }, data::Host::OwnQuoteServer,
     [](const QString&) { return QStringLiteral("/x7715b/ownhist.asp?s=AEX.AS"); }, true},
    // The HTML price page: the last row, for "^DJ" indices only.
    {[](const QString& s) { return isDowJonesIndex(s); }, data::Host::QuotePages,
     [](const QString& s) { return QStringLiteral("/q/hp?s=") + data::queryValue(s); }, false},
};

QString dateKeys(const QDate& start, const QDate& end) {
    return QStringLiteral("&a=%1&b=%2&c=%3&d=%4&e=%5&f=%6")
        .arg(start.month() - 1)
        .arg(start.day())
        .arg(start.year())
        .arg(end.month() - 1)
        .arg(end.day())
        .arg(end.year());
}

QString urlOf(const HistoryEndpoint& e, const QString& symbol, const QDate& start,
              const QDate& end) {
    const QString url = data::hostUrl(
        e.host, e.path(symbol) + dateKeys(start, end) + (e.csvTail ? kCsvTail : QString()));
    return url.toLower();
}

// The fields the CSV header names, when the answer begins with one.
int headerFieldCount(const QString& answer) {
    if (!answer.startsWith(QLatin1String("Date"), Qt::CaseInsensitive)) return 0;
    const qsizetype lf = answer.indexOf(QLatin1Char('\n'));
    const QStringView header = QStringView(answer).left(lf < 0 ? answer.size() : lf).trimmed();
    return static_cast<int>(header.count(QLatin1Char(',')) + 1);
}

QString logDate(const QDate& d) { return QLocale().toString(d, QLocale::ShortFormat); }

// A range's weekdays: its ends moved off weekends. False when it holds none (or a date is
// invalid).
bool weekdaysOf(QDate& start, QDate& end) {
    if (!start.isValid() || !end.isValid()) return false;
    while (isWeekend(start)) start = start.addDays(1);
    while (isWeekend(end)) end = end.addDays(-1);
    return start <= end;
}

}  // namespace

HistoryUrls historyUrls(const QString& symbol, const QDate& start, const QDate& end) {
    const HistoryEndpoint* csv = nullptr;
    const HistoryEndpoint* chosen = nullptr;
    for (const HistoryEndpoint& e : kEndpoints) {
        if (!e.applies(symbol)) continue;
        chosen = &e;
        if (e.csvTail) csv = &e;
    }
    return {urlOf(*csv, symbol, start, end), urlOf(*chosen, symbol, start, end)};
}

QString startHistoryAhead(platform::TransferControl& inet, const QString& symbol,
                          const std::vector<QDate>& starts, const std::vector<QDate>& ends) {
    if (data::settings().useRequestDelay) return {};
    const size_t count = std::min(starts.size(), ends.size());
    for (size_t i = 0; i < count; ++i) {
        QDate start = starts[i], end = ends[i];
        if (!weekdaysOf(start, end)) continue;
        const QString url = historyUrls(symbol, start, end).requested;
        if (url.isEmpty()) return {};
        inet.setRequestTimeout(requestTimeoutOf(Engine::History));
        inet.startAhead(url);
        return url;
    }
    return {};
}

platform::TransferControl& clsHistory::inet() {
    if (inet_) return *inet_;
    if (!ownInet_) ownInet_ = std::make_unique<platform::TransferControl>();
    return *ownInet_;
}

void clsHistory::status1(int panel, const QString& text) {
    if (panel == 2) panel2_ = text;
    if (window_.statusBar1) window_.statusBar1(panel, text);
}

void clsHistory::record(const QDate& start, const QDate& end, Outcome outcome) {
    if (!dataklasse) return;
    dataklasse->historyTicker = ticker_;
    dataklasse->historynaam = name_;
    dataklasse->historystartdate = start;
    dataklasse->historyenddate = end;
    dataklasse->historygelukt = outcome == Outcome::Downloaded;
    dataklasse->historymislukt = outcome == Outcome::Failed;
    dataklasse->historytimeout = outcome == Outcome::TimedOut;
    dataklasse->writehistory();
}

QString clsHistory::fetchHistory(const QString& url, bool allowSameAsLast, bool acceptHtml) {
    const data::Settings& s = data::settings();
    requestTimedOut_ = false;
    answerComplete_ = false;
    if (s.useRequestDelay) {
        do {
            platform::yieldEvents();
            if (run_->stopDownload) return {};
            if (window_.pacing && window_.pacing->enabled()) platform::waitEvents(5);
        } while (window_.pacing && window_.pacing->enabled());
    }
    if (url.isEmpty()) return {};  // no host set: logged already, nothing to ask

    platform::TransferControl& control = inet();
    const int attemptsAllowed = std::max<int>(s.requestRetries, 1);
    QString answer;
    for (int attempts = 0;;) {
        platform::yieldEvents();
        // A request started ahead for this url is the first attempt: openUrl takes it up.
        if (!control.startedAheadFor(url)) control.cancel();
        control.setRequestTimeout(requestTimeoutOf(Engine::History));
        status1(3, QStringLiteral("Request: ") + QString::number(attempts + 1));
        answer.clear();
        if (run_->stopDownload) return {};

        platform::Status error;
        answer = control.openUrl(url, &error);
        if (!error.ok()) {
            data::writeLog(QStringLiteral("timeout!"));
            if (error.number() == platform::kTransferTimedOut) {
                lengthenRequestTimeout(Engine::History);
                requestTimedOut_ = true;
            }
        }
        if (window_.pacing) window_.pacing->enable();
        if (!allowSameAsLast && !answer.isEmpty() && answer == run_->lastHistoryReply)
            answer.clear();
        data::writeLog(QStringLiteral("timeout: ") +
                       QString::number(requestTimeoutOf(Engine::History)));
        data::writeLog(control.responseInfo());
        data::writeLog(historytext::loggedText(answer));

        QElapsedTimer since;
        since.start();
        const qint64 limit = qint64(kHistoryWatchdogSeconds) * platform::httpSecondMs();
        while (control.stillExecuting()) {
            platform::waitEvents(20);
            if (run_->stopDownload) return {};
            if (since.elapsed() >= limit) control.cancel();
        }
        ++attempts;
        if (control.responseCode() != 0 && attempts < attemptsAllowed) continue;

        if (!acceptHtml && looksLikeHtml(answer)) {
            if (answer.toUpper().contains(QLatin1String("NOT FOUND"))) return {};
            answer.clear();
        }
        data::writeLog(QStringLiteral("Teller :") + QString::number(attempts));
        if (attempts < attemptsAllowed &&
            (control.responseCode() != 0 || answer.size() <= kShortAnswer))
            continue;
        break;
    }
    if (control.responseCode() != 0) return {};
    answerComplete_ = control.complete();
    if (answer.size() > kShortAnswer) {
        requestTimedOut_ = false;
        run_->lastHistoryReply = answer;
    }
    return answer;
}

void clsHistory::go() {
    halles_.clear();
    if (ends_.size() < starts_.size())
        data::writeLog(QStringLiteral("history of ") + ticker_ +
                       QStringLiteral(": ranges without an end date are not downloaded"));
    const size_t count = std::min(starts_.size(), ends_.size());
    QDate lastDate;  // the last day of the last range that reached decoding
    bool anyRange = false;
    for (size_t i = 0; i < count; ++i) {
        QDate& start = starts_[i];
        QDate& end = ends_[i];
        if (!start.isValid() || !end.isValid()) continue;
        if (!weekdaysOf(start, end)) {
            // Only a weekend: nothing to ask, but the later ranges still are.
            data::writeLog(QStringLiteral("no weekday from ") + logDate(starts_[i]) +
                           QStringLiteral(" to ") + logDate(ends_[i]) + QStringLiteral(": ") +
                           ticker_);
            continue;
        }
        anyRange = true;
        if (!runRange(start, end, &lastDate)) return;
    }
    if (anyRange) EindDatumAlles = lastDate.isValid() ? data::dateNumber(lastDate) : 18991230;
}

bool clsHistory::appendBulkLines(const DecodedHistory& days) {
    if (days.spans.empty() || !bulkWriter_ || !historytext::bulkLinesWanted()) return true;
    const data::Settings& g = data::settings();
    const bool vikingen = g.useVikingen && !files_.vikingen.isEmpty();
    const bool vision = g.useVision && !files_.vision.isEmpty();
    if (vikingen) data::writeLog(QStringLiteral("Writing to Vikingen"));
    if (vision) data::writeLog(QStringLiteral("Writing to Vision2000"));
    // The range's days in one append: its lines go out in large writes, through buffers the
    // bulk files keep from one symbol to the next.
    const bool written =
        bulkWriter_(ticker_, name_, days.decoded, days.spans.data(), days.spans.size(), files_);
    if (vikingen) data::writeLog(QStringLiteral("End writing to Vikingen"));
    if (vision) data::writeLog(QStringLiteral("End writing to Vision2000"));
    return written;
}

bool clsHistory::runRange(const QDate& start, const QDate& end, QDate* lastDate) {
    const data::Settings& prefs = data::settings();
    data::writeLog(QStringLiteral("downloading ") + ticker_ + QLatin1Char(' ') + logDate(start) +
                   QLatin1Char(' ') + logDate(end));
    if (window_.statusBar2) window_.statusBar2(start, end);
    platform::yieldEvents();
    if (run_->stopDownload) return false;

    const HistoryUrls urls = historyUrls(ticker_, start, end);
    data::writeLog(QStringLiteral("Url: ") + urls.logged);
    status1(2, QStringLiteral("Downloading ") + ticker_);
    const bool page = isDowJonesIndex(ticker_);
    const QString answer =
        fetchHistory(urls.requested, data::symbolAlias(ticker_) != ticker_, page);
    if (prefs.logToFile != 0)
        data::writeLog(QStringLiteral("Response from Yahoo :") + historytext::loggedText(answer));
    if (run_->stopDownload) return false;
    status1(2, QStringLiteral("Decoding data...."));
    status1(3, QString());

    if (!page && (answer.contains(QLatin1String("No Prices")) || answer.size() < kMinimumAnswer ||
                  requestTimedOut_ || looksLikeHtml(answer))) {
        const QString why = requestTimedOut_   ? QStringLiteral("the request timed out")
                            : answer.isEmpty() ? QStringLiteral("no answer")
                            : answer.contains(QLatin1String("No Prices"))
                                ? QStringLiteral("the answer says there are no prices")
                            : looksLikeHtml(answer)
                                ? QStringLiteral("a page came in place of prices")
                                : QStringLiteral("the answer is too short to hold a day");
        data::writeLog(QStringLiteral("history of ") + ticker_ + QStringLiteral(" failed: ") + why);
        record(start, end, requestTimedOut_ ? Outcome::TimedOut : Outcome::Failed);
        return true;
    }

    HistoryDecodeArgs args;
    args.symbol = ticker_;
    args.name = name_;
    args.hasVolume = answer.indexOf(QLatin1String("Volume")) > 0;
    args.headerFields = headerFieldCount(answer);
    args.from = start;
    args.to = end;
    args.complete = answerComplete_;
    args.room = room_;
    args.progress = [this] {
        QString text = panel2_ + QLatin1Char('.');
        if (text.size() > kProgressPanelLimit) text = ticker_ + QStringLiteral("Decoding...");
        if (progressShown_.isValid() && !progressShown_.hasExpired(kProgressMillis)) {
            panel2_ = text;
            return;
        }
        progressShown_.start();
        status1(2, text);
    };
    const QStringView body = QStringView(answer).mid(std::min<qsizetype>(
        answer.size(), args.hasVolume ? kHeaderWithVolume : kHeaderWithoutVolume));
    QDate firstDate = end;
    *lastDate = start;
    DecodedHistory days = page ? decodeHistoryHtml(body, args, firstDate, *lastDate)
                               : decodeHistoryCsv(body, args, firstDate, *lastDate);

    if (!days.broken.isEmpty()) {
        // Nothing of an unsound answer is used: no day of it reaches a file.
        data::writeLog(QStringLiteral("answer rejected for ") + ticker_ + QStringLiteral(": ") +
                       days.broken);
        *lastDate = end;
        GeenKoersen = true;
        record(start, end, Outcome::Failed);
        return true;
    }
    const bool written = appendBulkLines(days);
    if (days.daysRead == 0 || !written) {
        if (days.daysRead == 0)
            data::writeLog(QStringLiteral("history of ") + ticker_ +
                           QStringLiteral(": the answer holds no day that can be used"));
        firstDate = start;
        *lastDate = end;
        GeenKoersen = true;
        // Today's prices may simply not be there yet.
        const QDate today = platform::today();
        if (firstDate != today && *lastDate != today) record(start, end, Outcome::Failed);
        return true;
    }
    // The bulk files have their lines: the days' texts may now move on without a copy.
    days.result.clear();
    if (halles_.isEmpty()) {
        halles_ = std::move(days.decoded);
    } else {
        halles_.append(days.decoded);
        if (room_ != nullptr) room_->decoded = std::move(days.decoded);
    }
    halles_.append(kCrLf);
    if (room_ != nullptr) room_->spans = std::move(days.spans);
    if (*lastDate < end.addDays(-kMissingTailDays))
        record(lastDate->addDays(1), end, Outcome::Failed);
    if (firstDate <= *lastDate) record(firstDate, *lastDate, Outcome::Downloaded);
    return true;
}

}  // namespace quotes
