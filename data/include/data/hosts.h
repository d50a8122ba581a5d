#pragma once

#include <QString>

// Every server the program talks to is a setting with a default, so that a user (or a test)
// can point it elsewhere. Keys live in the settings store like every other preference.
namespace data {

enum class Host {
    OwnQuoteServer,  // the maker's quote server ("/x7715b/..." paths)
    SupportSite,     // the maker's support host
    ProductSite,     // the product's web site (help file download, edition 4)
    SecondSite,      // the maker's second web site (help file download, edition 0)
    MakerSite,       // the maker's web site (program version file)
    QuotesUS,        // the quote service's default current-quote CSV endpoint
    QuotesUK,        // its UK endpoint (older UK site; region "EU")
    QuotesAU,        // its Australian endpoint
    QuotesSG,        // its Singapore endpoint
    QuotesHK,        // its Hong Kong endpoint (second endpoint pass)
    QuotesIT,        // its Italian endpoint (third endpoint pass)
    QuotePages,      // the quote service's page host ("/q?s=", "/q/hp?s=")
    QuotePagesSG,    // its Singapore page host
    GoogleFinance,   // the Google Finance quote page host ("/finance?q=")
    QuoteHistory,    // the quote service's historical CSV endpoint ("/table.csv?s=")
    Forum,           // the users' web forum (Help > Community)
    SymbolLookup,    // the quote service's symbol lookup pages ("/lookup/...")
    BusinessUK,      // the quote service's UK business-news site (European profiles)
    FinanceUK,       // its UK finance site (European news and research)
    BusinessAU,      // its Australian business-news site (Australian profiles)
    BusinessAUUS,    // its further Australian business-news site (Asia-Pacific research)
};

struct HostSetting {
    Host host;
    const char* key;           // settings key
    const char* defaultValue;  // host name or address, optionally with ":port"
    // The maker's own sites, which serve the program's updates and help files: reached over
    // https unless the setting names its scheme.
    bool secure = false;
};

// The host for a server; empty when the setting holds no value.
QString hostOf(Host host);
// The host as an address without a trailing "/": as it is when it names "http://" or
// "https://", otherwise "https://" + host for the maker's sites and "http://" + host for the
// others. Empty when the host has no value.
QString baseUrlOf(Host host);
// baseUrlOf(host) + path. Empty when the host has no value: the log then names the setting
// that is missing, and the caller sends nothing (the request counts as failed).
QString hostUrl(Host host, const QString& pathAndQuery);
const HostSetting& hostSetting(Host host);

// A symbol or other text as one value of a query: every reserved character ("&", "#", "+", "%",
// "=", "/", a blank) percent-encoded, so that it can neither end its value nor add a parameter.
// "^" is kept as it is: the request layer asks "^AEX" under another name by its text, and the
// HTTP layer encodes it on the wire.
QString queryValue(const QString& text);

}  // namespace data
