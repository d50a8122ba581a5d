#pragma once

#include <QByteArray>

// A Google Finance quote page as the scraper reads it: the last price after class="pr, the day's
// range, open and volume in the snapshot table, the name in a script variable, and either the
// real-time marker (after the page's first 100 characters) or the closing date.
inline QByteArray googlePage(const QByteArray& dateBlock, const QByteArray& volume = "123.45M",
                             const QByteArray& name = "Dow Jones Industrial Average") {
    return "<html><head><title>Dow Jones Industrial Average - Google Finance</title>\n"
           "<script>var _companyName = '" +
           name +
           "';</script></head><body>\n"
           "<div id=price-panel><span class=\"pr\">\n<span id=\"ref_983582_l\">17,123.45</span>"
           "</span></div>\n" +
           dateBlock +
           "\n"
           "<table class=\"snap-data\">\n"
           "<tr><td class=\"key\" data-snapfield=\"range\">Range</td><td class=\"val\">"
           "16,900.12 - 17,200.34\n</td></tr>\n"
           "<tr><td class=\"key\" data-snapfield=\"open\">Open</td><td class=\"val\">17,000.00\n"
           "</td></tr>\n"
           "<tr><td class=\"key\" data-snapfield=\"vol_and_avg\">Vol.</td><td class=\"val\">" +
           volume + "\n</td></tr>\n</table></body></html>\n";
}

inline QByteArray realTimeBlock() { return "<div>Real-time:<span> 4:00PM EDT</span></div>"; }
inline QByteArray closeBlock(const QByteArray& day) {
    return "<span class=nwp>\n" + day + " - Close</span>";
}
