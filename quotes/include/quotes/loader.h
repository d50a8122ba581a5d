#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include "data/hosts.h"
#include "platform/http.h"
#include "platform/status.h"
#include "quotes/quotereply.h"
#include "quotes/requests.h"

namespace quotes {

// The current-quote loader: one batch of up to 120 symbols in one CSV request to the quote
// service's endpoint for the region and pass, or to the own quote server, plus one Google
// Finance page per "^DJ" index symbol; the answer is sorted into found, not found and rejected.
//
// An asynchronous host (the current-data downloader) sets ownDatabase, the pass flags,
// setTickers, setYahoonames, klaar := false and calls go(); the batch runs from the message loop
// and ready() follows. The historical downloader sets historyD and one symbol and calls startnu()
// itself; no event then.
class loader : public QObject {
    Q_OBJECT
  public:
    explicit loader(QObject* parent = nullptr);

    // Set by the host.
    bool ownDatabase = false;  // the batch goes to the own quote server
    bool historyD = false;     // history mode: one symbol, synchronous, no pacing
    bool klaar = true;         // the host's own mark of a free element; never read here

    // The downloader window's pacing timer (none: no pacing wait).
    void setPacingTimer(PacingTimer* timer) { pacing_ = timer; }
    // The run served: its stop ends the pacing wait. None: never stopped.
    void setRun(const data::RunState* run) { run_ = run; }

    void setBlAgain(bool on) { blAgain_ = on; }  // second pass: the Hong Kong endpoint
    bool blAgain() const { return blAgain_; }
    void setBlAgain2(bool on) { blAgain2_ = on; }  // third pass: the Italian endpoint
    bool blAgain2() const { return blAgain2_; }

    // `tickers` (let): clears every array and list, then takes the symbols into slots 0...
    // More than 120 symbols is the subscript error 9 and changes nothing.
    platform::Status setTickers(const QStringList& symbols);
    // `Yahoonames` (let): the stored names, slot by slot; clears nothing (set after tickers).
    void setYahoonames(const QStringList& names);

    void go();
    // Runs the whole batch (request, index pages, parsing) and returns when it is done.
    void startnu();

    bool Busy() const { return busy_; }
    bool DownloadOk() const { return batch_.DownloadOk; }
    bool foundall() const { return batch_.foundall; }
    bool timeout() const { return timeout_; }

    const SlotTexts& originaltickers() const { return batch_.symbols; }
    const SlotTexts& OriginalYahoonames() const { return batch_.names; }
    const QStringList& notfound() const { return batch_.notfound; }
    const QStringList& notfoundName() const { return batch_.notfoundName; }
    const QStringList& SymbolsVerworpen() const { return batch_.SymbolsVerworpen; }

    // The result slots (0 to 119); a slot with an empty symbol holds no quote.
    const QuoteRow& row(int slot) const { return batch_.rows.at(static_cast<size_t>(slot)); }
    QString yahooticker(int i) const { return row(i).symbol; }
    QString yahooname(int i) const { return row(i).name; }
    qint32 yahoodate(int i) const { return row(i).date; }
    QString yahooTime(int i) const { return row(i).time; }
    double yahooopen(int i) const { return row(i).open; }
    double yahoohigh(int i) const { return row(i).high; }
    double yahoolow(int i) const { return row(i).low; }
    double yahooclose(int i) const { return row(i).last; }
    double yahoovolume(int i) const { return row(i).volume; }
    const QuoteBatch& batch() const { return batch_; }

    // The date conversion of the answer, against today's date.
    static qint32 cvdatum(const QString& text, const QString& delimiter);

    // The url of the batch's CSV request ("" when its host has no value).
    QString batchUrl() const;

  signals:
    void ready();

  private:
    void onTimer();
    QString fetchQuotes(QString& url);
    QString scrapeGoogleQuote(const QString& symbol);
    data::Host endpoint() const;

    QTimer Timer1;
    platform::TransferControl Inet1;
    PacingTimer* pacing_ = nullptr;
    const data::RunState* run_ = nullptr;
    QuoteBatch batch_;
    bool blAgain_ = false, blAgain2_ = false;
    bool busy_ = false;
    bool timeout_ = false;
    bool requestTimedOut_ = false;
    bool awaitingAhead_ = false;  // the batch waits for the answer to its request sent ahead
};

}  // namespace quotes
