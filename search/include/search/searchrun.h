#pragma once

#include <QString>
#include <memory>

#include "search/browserlogic.h"

namespace data {
class clsData;
}

// One internet search of the Search Symbol window, apart from the window: the back end asked,
// every hit checked against the database (which corrects a stored symbol's name, market and
// type), the checked hits listed and the captions and paging worked out.
namespace search {

class SearchyahooClass;

// A checked hit as the result list shows it.
struct SearchRow {
    QString symbol;
    QString name;  // upper case
    QString market;
    QString type;
    QString inDatabase;   // the "In DataBase" column
    qint32 marketId = 0;  // the market the row is added to; 0: none known
};

// What one search asks.
struct SearchRequest {
    QString text;  // the name or symbol typed; not read for components
    int market = kMarketUsa;
    bool exactSymbol = false;
    QString index;         // the components of this index; empty: a user search
    qint32 pageStart = 1;  // components: the first one wanted
    QString typeWord = QString::fromLatin1(kTypes[kTypeStocks].word);
};

enum class SearchEnd {
    Stopped,     // stop() came during the run: nothing more is shown
    NoMatch,     // the source had no hits (or sent nothing)
    NotChecked,  // the search-result tables could not be emptied: the hits are not listed
    NoneListed,  // hits came, but none was listed
    Listed,
};

struct SearchResult {
    SearchEnd end = SearchEnd::Stopped;
    QString caption;  // the result list's caption; none for Stopped and NotChecked
    Paging paging;
    // A user search's hits hold a symbol the database lacks (or came from a lookup page that
    // counts its results): Add All may run.
    bool newSymbol = false;
};

// What the run shows and asks of the window that drives it.
class SearchHost {
  public:
    virtual ~SearchHost() = default;
    // The result list's caption while the hits are checked.
    virtual void setCaption(const QString& caption) = 0;
    // A checked hit, listed below the others.
    virtual void addRow(const SearchRow& row) = 0;
    // The rows listed, those of an earlier search kept in the list included.
    virtual int rowCount() const = 0;
    // Between two hits: events run, and the window may stop the run.
    virtual void yield() = 0;
};

class SearchRun {
  public:
    // Opens the database object the hits are checked with (a failure goes to the shared error
    // dialog, and the hits are then listed as not stored).
    explicit SearchRun(SearchHost& host);
    ~SearchRun();
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // Runs one search; the busy pointer the back end shows is restored before it returns,
    // except after a stop.
    SearchResult run(const SearchRequest& request);
    // Ends the run under way: a page fetch ends at once, the check at the next hit.
    void stop();

    // The back end keeps the paging of the last search and its hit counts.
    SearchyahooClass& backEnd() { return *back_; }
    // The database object of the check, for the window's own look-ups.
    data::clsData& database() { return *check_; }

  private:
    void listHits(const SearchRequest& request, bool ownName, int* listed, bool* newSymbol);

    SearchHost& host_;
    std::unique_ptr<SearchyahooClass> back_;
    std::unique_ptr<data::clsData> check_;
    // The second hit of a components search's first page: the source repeats page 1 for a page
    // beyond the last.
    QString firstHitOfFirstPage_;
    bool stopped_ = false;
};

}  // namespace search
