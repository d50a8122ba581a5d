#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/http.h"

// `SearchyahooClass`: the back end of the Search Symbol window. It asks the quote service's
// lookup pages by name or symbol, type and market, or hands the search to the name and market
// query (index components, the own quote server's searches, an exact symbol), and gives back
// parallel lists of symbols, types, names and markets with the page's hit counts.
namespace search {

class vraagyahoo;

// One row of a lookup page: the symbol of its quote link and the name in the cell after it
// (upper-cased, entities decoded).
struct LookupRow {
    QString symbol;
    QString name;
};

// The rows of a lookup page, in page order. The rows end at a symbol of 18 characters or more,
// a name cell of 75 or more, or a link without its name cell; a blank symbol is passed over and
// a symbol that does not look like one is dropped with a log line.
std::vector<LookupRow> readLookupRows(const QString& page);

// The hit counts of a lookup page (">Showing 1 - 20 of 1,234"); a value that is not a number
// reads as 0.
struct ShowingCounts {
    qint32 from = 0;
    qint32 to = 0;
    qint32 results = 0;
};
ShowingCounts readShowingCounts(const QString& page);

class SearchyahooClass {
  public:
    bool owndatabaseName = false;    // search names on the own quote server
    bool owndatabaseSymbol = false;  // search symbols on the own quote server
    QString m;                       // market suffix of the own server's name search (".AS")
    bool isAlfabet = false;          // a whole list: runs without a search text, never a page

    void setUS(bool on) { us_ = on; }
    // The type word: its first letter picks the lookup page; the word is each hit's type.
    void setGeefZoekNaar(const QString& type) { geefZoekNaar_ = type; }
    void setSearchstring(const QString& text) { searchstring_ = text; }
    // Exact symbol: the name and market query is asked for the search text itself.
    void setAlleensymbol(bool on) { alleensymbol_ = on; }
    void setGetcomponents(const QString& index) { getcomponents_ = index; }
    // The number of the first hit wanted from the lookup page; 0 means 1.
    void setFirstticker(qint32 n) { firstticker_ = n; }
    qint32 firstticker() const { return firstticker_; }
    // The offset of the first component wanted.
    void setVanafwaarzoeken(qint32 n) { vanafwaarzoeken_ = n; }

    // Runs the search and fills the results. Shows the busy pointer and leaves it on; the
    // caller restores it.
    void go();
    // Ends the wait of a lookup request under way with an empty page (the window closing). A
    // download's Stop belongs to that download and does not reach the search.
    void stop() { stopRequested_ = true; }

    bool NoMatch() const { return noMatch_; }
    // The last search's answer came whole from the name and market query (the own quote
    // server's searches, components, an exact symbol); false for a lookup-page search and for a
    // search that sent nothing. The market update replaces symbols only on such an answer.
    bool answerWhole() const { return answerWhole_; }
    qint32 Tickerfrom() const { return counts_.from; }
    qint32 Tickerto() const { return counts_.to; }
    qint32 results() const { return counts_.results; }
    const QStringList& yahooticker() const { return yahooticker_; }
    const QStringList& yahootype() const { return yahootype_; }
    const QStringList& yahooname() const { return yahooname_; }
    const QStringList& yahoomarket() const { return yahoomarket_; }

    // The lookup page's address for the present inputs ("" when its host has no value).
    QString lookupUrl() const;

  private:
    void takeQueryResults(const vraagyahoo& query);
    QString fetchLookupPage(const QString& url);
    void parseShowingCounts(const QString& page) { counts_ = readShowingCounts(page); }
    void parseLookupTable(const QString& page);
    bool stopRaised() const;

    bool us_ = false;
    QString geefZoekNaar_;
    QString searchstring_;
    bool alleensymbol_ = false;
    QString getcomponents_;
    qint32 firstticker_ = 0;
    qint32 vanafwaarzoeken_ = 0;

    bool noMatch_ = false;
    bool answerWhole_ = false;
    ShowingCounts counts_;
    QStringList yahooticker_, yahootype_, yahooname_, yahoomarket_;

    bool stopRequested_ = false;
    // The window's transfer control: one request of the search at a time.
    platform::TransferControl inet_;
};

}  // namespace search
