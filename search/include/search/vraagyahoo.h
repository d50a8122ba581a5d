#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class TransferControl;
}

// `vraagyahoo`: the name and market query of the symbol search. One request (the quote
// service's CSV query for given symbols, the components of an index, or the own quote server's
// name or symbol search) becomes three parallel lists: symbols, names and market names.
namespace search {

// The three lists a reply gives, one row for each line read.
struct QueryRows {
    QStringList yahooticker;
    QStringList yahooname;
    QStringList yahoomarket;
    // False when the reply held no line at all (nothing, or a page): the lists are empty then.
    bool linesRead = false;
};

// How a reply is read.
struct ReplyReading {
    bool getname = false;     // the second column is the name
    bool getmarket = false;   // the next column is the exchange
    bool components = false;  // an index's own line is left out
};

// The line parser shared by every source. Lines end in CR LF or LF; each counted line gives
// one row, possibly empty (the empty line after a final line end is skipped, but its row is
// already there, so the lists usually end with one empty row).
QueryRows parseQueryReply(const QString& reply, const ReplyReading& reading);

// The market a symbol's form tells ("Currency", "Indices", "Taiwan OTC", "Irish", "Swiss",
// "Amsterdam"); empty when it tells none.
QString marketOfSymbol(const QString& symbol);
// The market name for an exchange code of a reply ("NYQ" gives "NYSE"); other codes unchanged.
QString marketOfExchangeCode(const QString& code);

class vraagyahoo {
  public:
    // The query makes its requests through the search's transfer control.
    explicit vraagyahoo(platform::TransferControl& inet);

    bool owndatabaseName = false;    // ask the own quote server's name search
    bool owndatabaseSymbol = false;  // ask the own quote server's symbol search
    QString search;                  // the text of the own server's searches
    bool future = false;             // futures: the CSV query always goes to the main host
    QString m;                       // the market of the own server's name search (".AS")

    void setTickers(const QStringList& tickers) { tickers_ = tickers; }
    void setGetname(bool on) { reading_.getname = on; }
    void setGetmarket(bool on) { reading_.getmarket = on; }
    void setGetcomponents(const QString& index) { getcomponents_ = index; }
    void setVanafwaarzoeken(qint32 offset) { vanafwaarzoeken_ = offset; }

    // Fetches and reads the reply.
    void go();

    const QStringList& yahooticker() const { return rows_.yahooticker; }
    const QStringList& yahooname() const { return rows_.yahooname; }
    const QStringList& yahoomarket() const { return rows_.yahoomarket; }
    bool linesRead() const { return rows_.linesRead; }
    // The reply read came whole: answered without an error status, not cut off by the watchdog
    // and not short of the length it announced. An empty reply can be whole.
    bool answerWhole() const { return answerWhole_; }

    // The addresses of the request as the inputs stand ("" when a host has no value or the
    // source does not apply):
    // the CSV query or the quote service's component query (the second source of components);
    QString queryUrl() const;
    // the maker's components file of the index under "/update/";
    QString componentsFileUrl() const;
    // the own quote server's name or symbol search.
    QString ownServerUrl() const;

  private:
    QString runQuery();
    QString fetchUrl(const QString& url);

    platform::TransferControl& inet_;
    QStringList tickers_;
    ReplyReading reading_;
    QString getcomponents_;
    qint32 vanafwaarzoeken_ = 0;
    QueryRows rows_;
    bool answerWhole_ = false;
};

}  // namespace search
