#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "data/runstate.h"
#include "platform/http.h"

namespace quotes {

// The symbol check: whether the quote service replaced a symbol by a new one (`go`), and the
// first date with daily prices (`examine`). The hosts create one object per symbol. Each object
// makes its requests through a transfer control of its own, so checks that run inside each other
// never share one.
class clsTickeronderzoek {
  public:
    void setTicker(const QString& symbol) { ticker_ = symbol; }
    // The run served: while its stop flag is set, go() does nothing. None: never stopped.
    void setRun(const data::RunState* run) { run_ = run; }
    QString ticker() const { return ticker_; }

    // Sets changed() and newticker(); returns at once while the stop flag is set.
    void go();
    // Sends go()'s page request now, so that several checks' pages travel at once; go() takes
    // the answer up. Nothing while the stop flag is set.
    void goAhead();
    bool changed() const { return changed_; }
    QString newticker() const { return newticker_; }

    // True when the first date was read into the three date members.
    [[nodiscard]] bool examine();
    int startDatumDay = 0;
    int startDatumMonth = 0;  // 1 to 12
    int startDatumYear = 0;

  private:
    QString fetchPage(const QString& url);
    [[nodiscard]] bool examineOwnServer();
    [[nodiscard]] bool examineQuoteService();
    [[nodiscard]] bool readStartDate(const QString& page);

    QString ticker_;
    const data::RunState* run_ = nullptr;
    bool changed_ = false;
    QString newticker_;
    platform::TransferControl inet_;
};

// What a quote page says of a replaced symbol: the new symbol, or nullopt when the page names
// none (or names something that is not a symbol).
std::optional<QString> replacedSymbol(const QString& page);

// The start-date form of a history page (month counted from 0 on the page), checked to be a real
// date no later than today; nullopt when the form is missing or unreadable.
std::optional<QDate> historyStartDate(const QString& page, const QDate& today);

// The own server's first-date answer: exactly eight digits forming a date no later than today.
std::optional<QDate> ownServerStartDate(const QString& answer, const QDate& today);

// True for a text that can stand as a symbol: at most 30 characters of letters, digits and
// ". ^ = - _ &". Symbols read from pages go on to file names and the database only when so.
bool isPlausibleSymbol(const QString& text);

}  // namespace quotes
