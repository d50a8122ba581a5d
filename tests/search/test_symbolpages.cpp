#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTreeWidget>
#include <optional>

#include "browsertestenv.h"
#include "data/hosts.h"
#include "data/settings.h"
#include "lists/marketform.h"
#include "lists/searchlinks.h"
#include "platform/events.h"
#include "search/browser.h"
#include "search/install.h"
#include "search/symbolpages.h"
#include "shell/hoofdform.h"

namespace {

using search::Page;

// Records the addresses the openers would show in the web window.
class RecordingViewer : public search::PageViewer {
  public:
    std::vector<QString> shown;
    void show(shell::Hoofdform&, const QString& address) override { shown.push_back(address); }
};

// Each page site on a path prefix of its own, so an address shows which site it went to.
class SymbolPages : public BrowserTestEnv {
  protected:
    // Scheme and host that shown() cuts from every recorded address; it matches only while a host
    // setting has no scheme of its own.
    static constexpr const char* kBase = "http://127.0.0.1:9";
    void SetUp() override {
        BrowserTestEnv::SetUp();
        // A distinct prefix per host, so each expected address shows which host a page went to.
        for (const auto& [host, prefix] :
             std::vector<std::pair<data::Host, const char*>>{{data::Host::QuotePages, "/main"},
                                                             {data::Host::BusinessUK, "/ukbiz"},
                                                             {data::Host::FinanceUK, "/ukfin"},
                                                             {data::Host::BusinessAU, "/aubiz"},
                                                             {data::Host::BusinessAUUS, "/auus"},
                                                             {data::Host::OwnQuoteServer, "/own"}})
            setHost(host, QStringLiteral("127.0.0.1:9") + QString::fromLatin1(prefix));
        // Released in TearDown before the base environment is torn down, the reverse of SetUp.
        viewer_.emplace(search::pageViewerSeam());
    }
    void TearDown() override {
        viewer_.reset();
        BrowserTestEnv::TearDown();
    }
    static void setHost(data::Host host, const QString& value) {
        // Writes the value under the key hostSetting gives for that host.
        data::saveSetting(QString::fromLatin1(data::hostSetting(host).key), value);
    }
    // The addresses shown, without the scheme and host.
    std::vector<QString> shown() {
        // Clears what it returns, so each check sees only the pages opened since the last one.
        std::vector<QString> out;
        for (const QString& a : (*viewer_)->shown) out.push_back(a.mid(qstrlen(kBase)));
        (*viewer_)->shown.clear();
        return out;
    }
    std::optional<platform::Scoped<RecordingViewer>> viewer_;
};

// US symbols and indices use the main host for all four pages. A .de or .l symbol gets its profile
// on the UK business host under a first-letter directory and news and research on the UK finance
// host. The own-server suffixes get all but options from the own server, and .hk takes research
// from the AU-US host. Options always go to the main host. Case is kept, and reserved characters,
// slashes and blanks are percent-encoded.
TEST_F(SymbolPages, AddressOfEachPageByKindOfSymbol) {
    struct Case {
        const char* symbol;
        const char* profile;
        const char* news;
        const char* research;
        const char* options;
    } cases[] = {
        {"ibm", "/main/q/pr?s=ibm", "/main/q/h?s=ibm", "/main/q/ae?s=ibm", "/main/q/op?s=ibm"},
        {"^gspc", "/main/q/pr?s=%5Egspc", "/main/q/h?s=%5Egspc", "/main/q/ae?s=%5Egspc",
         "/main/q/op?s=%5Egspc"},
        {"bmw.de", "/ukbiz/p/b/bmw.de.html", "/ukfin/q?d=t&p=&q=n&s=bmw.de&m=ST",
         "/ukfin/q/ae?s=bmw.de", "/main/q/op?s=bmw.de"},
        {"vod.l", "/ukbiz/p/v/vod.l.html", "/ukfin/q?d=t&p=&q=n&s=vod.l&m=ST",
         "/ukfin/q/ae?s=vod.l", "/main/q/op?s=vod.l"},
        // Own-server symbols, though European, Australian, futures or an index.
        {"asml.as", "/own/x7715b/profile.asp?s=asml.as", "/own/x7715b/news.asp?s=asml.as",
         "/own/x7715b/research.asp?s=asml.as", "/main/q/op?s=asml.as"},
        {"bhp.ax", "/own/x7715b/profile.asp?s=bhp.ax", "/own/x7715b/news.asp?s=bhp.ax",
         "/own/x7715b/research.asp?s=bhp.ax", "/main/q/op?s=bhp.ax"},
        {"c.cbt", "/own/x7715b/profile.asp?s=c.cbt", "/own/x7715b/news.asp?s=c.cbt",
         "/own/x7715b/research.asp?s=c.cbt", "/main/q/op?s=c.cbt"},
        {"omxs30.st", "/own/x7715b/profile.asp?s=omxs30.st", "/own/x7715b/news.asp?s=omxs30.st",
         "/own/x7715b/research.asp?s=omxs30.st", "/main/q/op?s=omxs30.st"},
        {"0005.hk", "/main/q/pr?s=0005.hk", "/main/q/h?s=0005.hk", "/auus/z/a/0/0005.hk.html",
         "/main/q/op?s=0005.hk"},
        {"xyz.to", "/main/q/pr?s=xyz.to", "/main/q/h?s=xyz.to", "/main/q/ae?s=xyz.to",
         "/main/q/op?s=xyz.to"},
        // Ends in "AX" without being ".AX": the AU profile, upper-cased without ".AX".
        {"bhp.axax", "/aubiz/financenews/profile_detail.html?ticker=BHPAX", "/main/q/h?s=bhp.axax",
         "/auus/z/a/b/bhp.axax.html", "/main/q/op?s=bhp.axax"},
        // Reserved characters stay inside their query value or path segment.
        {"at&t", "/main/q/pr?s=at%26t", "/main/q/h?s=at%26t", "/main/q/ae?s=at%26t",
         "/main/q/op?s=at%26t"},
        {"a#b?c=d", "/main/q/pr?s=a%23b%3Fc%3Dd", "/main/q/h?s=a%23b%3Fc%3Dd",
         "/main/q/ae?s=a%23b%3Fc%3Dd", "/main/q/op?s=a%23b%3Fc%3Dd"},
        {"b/../w.de", "/ukbiz/p/b/b%2F..%2Fw.de.html", "/ukfin/q?d=t&p=&q=n&s=b%2F..%2Fw.de&m=ST",
         "/ukfin/q/ae?s=b%2F..%2Fw.de", "/main/q/op?s=b%2F..%2Fw.de"},
        {"&x.hk", "/main/q/pr?s=%26x.hk", "/main/q/h?s=%26x.hk", "/auus/z/a/%26/%26x.hk.html",
         "/main/q/op?s=%26x.hk"},
        // Blanks as the untrimmed views hand them over.
        {"ge ", "/main/q/pr?s=ge%20", "/main/q/h?s=ge%20", "/main/q/ae?s=ge%20",
         "/main/q/op?s=ge%20"},
        {" bmw.de", "/ukbiz/p/%20/%20bmw.de.html", "/ukfin/q?d=t&p=&q=n&s=%20bmw.de&m=ST",
         "/ukfin/q/ae?s=%20bmw.de", "/main/q/op?s=%20bmw.de"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const QString s = QString::fromLatin1(c.symbol);
        const QString base = QString::fromLatin1(kBase);
        EXPECT_EQ(search::pageAddress(Page::Profile, s), base + c.profile);
        EXPECT_EQ(search::pageAddress(Page::News, s), base + c.news);
        EXPECT_EQ(search::pageAddress(Page::Research, s), base + c.research);
        EXPECT_EQ(search::pageAddress(Page::Options, s), base + c.options);
        // Every profile address built here passes the web address check.
        EXPECT_TRUE(search::isWebAddress(search::pageAddress(Page::Profile, s)));
    }
    // No symbol: no address for any page.
    for (const char* blank : {"", "   "})
        for (Page p : {Page::Profile, Page::News, Page::Research, Page::Options})
            EXPECT_TRUE(search::pageAddress(p, QString::fromLatin1(blank)).isEmpty());
}

TEST_F(SymbolPages, OnlyWebAddressesWithAHostOpen) {
    struct Case {
        const char* address;
        bool web;
    } cases[] = {
        {"http://127.0.0.1:9/q", true},
        {"https://finance.example/q?s=a", true},
        {"HTTP://finance.example/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://finance.example/x", false},
        {"http://", false},
        {"", false},
        {"http://a b.example/q", false},
    };
    // Only http and https in any case, with a host and no blank in it, count as web addresses.
    for (const Case& c : cases)
        EXPECT_EQ(search::isWebAddress(QString::fromLatin1(c.address)), c.web) << c.address;

    shell::Hoofdform h;
    search::openSymbolPage(h, Page::News, "ibm");
    EXPECT_EQ(shown(), std::vector<QString>{"/main/q/h?s=ibm"});
    // A site whose setting is empty or makes no web address opens nothing.
    setHost(data::Host::QuotePages, "");
    search::openSymbolPage(h, Page::News, "ibm");
    setHost(data::Host::QuotePages, "javascript:alert(1)//");
    search::openSymbolPage(h, Page::News, "ibm");
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(logText().contains("host.quotepages")) << logText().toStdString();
    // A secure address set by the user is kept.
    setHost(data::Host::QuotePages, "https://127.0.0.1:9/main");
    search::openSymbolPage(h, Page::Options, "ibm");
    // Read from the viewer directly, as shown() would cut a kBase length from an https address.
    EXPECT_EQ((*viewer_)->shown, std::vector<QString>{"https://127.0.0.1:9/main/q/op?s=ibm"});
}

TEST_F(SymbolPages, SearchWindowHandsProfileUntrimmedAndTheOthersTrimmed) {
    shell::Hoofdform h;
    search::installWindows(h);
    // Opens the search window through its menu action; the browser widget is taken from that
    // window.
    h.action("menuTickersearch")->trigger();
    auto* w =
        qobject_cast<search::browser*>(h.childWindows(shell::Window::Search).front()->widget());
    ASSERT_NE(w, nullptr);
    QTreeWidget* list = w->resultList();
    // Three rows: a symbol with blanks around it, one with a reserved character and one of blanks
    // only.
    for (const char* s : {" BMW.DE ", "AT&T", "   "})
        new QTreeWidgetItem(list, QStringList{QString::fromLatin1(s), "n", "m", "Stock", "Yes"});

    // No selected row: nothing opens.
    w->sProfile();
    w->sResearch();
    w->sNews();
    w->sOptions();
    EXPECT_TRUE(shown().empty());

    const auto openAll = [w] {
        w->sProfile();
        w->sResearch();
        w->sNews();
        w->sOptions();
    };
    select(*w, {0});
    openAll();
    // The openers are called in profile, research, news, options order: profile keeps the blanks,
    // encoded, while the other three trim them, and all are lower-cased.
    EXPECT_EQ(shown(),
              (std::vector<QString>{"/main/q/pr?s=%20bmw.de%20", "/ukfin/q/ae?s=bmw.de",
                                    "/ukfin/q?d=t&p=&q=n&s=bmw.de&m=ST", "/main/q/op?s=bmw.de"}));
    // The buttons and the popup items reach the same openers.
    select(*w, {1});
    // The row click enables the options button, which the assertion requires before clicking it.
    w->rowClicked();
    ASSERT_TRUE(w->optionsButton()->isEnabled());
    w->optionsButton()->click();
    // A right click at a point in the list opens the popup, whose profile item reaches the same
    // opener.
    ASSERT_TRUE(w->openPopupMenu(Qt::RightButton, QPoint(10, 10)));
    w->popupItem("popProfile")->trigger();
    w->popupMenu()->hide();
    EXPECT_EQ(shown(), (std::vector<QString>{"/main/q/op?s=at%26t", "/main/q/pr?s=at%26t"}));
    // A blank symbol opens nothing, Profile included.
    select(*w, {2});
    openAll();
    // A blank-only symbol opens nothing, though profile otherwise keeps blanks.
    EXPECT_TRUE(shown().empty());
}

TEST_F(SymbolPages, ListWindowMarketViewTrimsAndListViewKeepsBlanks) {
    // The stored symbol has blanks on both sides and is put on list 2, the current list.
    store(" GE ", "Blanks", "AMEX", "Equity");
    exec(QStringLiteral("UPDATE fondsen SET list2 = 1 WHERE codeyahoo = ' GE '"));
    data::editSettings([&](data::Settings& s) { s.currentList = 2; });
    shell::Hoofdform h;
    search::installWindows(h);
    ASSERT_TRUE(lists::searchLinks().pagesAvailable());
    lists::marketform f(false);
    // Picks the AMEX entry by the start of its text.
    const int amex = f.marketCombo()->findText(QStringLiteral("AMEX"), Qt::MatchStartsWith);
    ASSERT_GE(amex, 0);
    f.chooseMarket(amex);
    f.chooseList(1);
    const auto openAll = [&f] {
        f.sProfile();
        f.sNews();
        f.sResearch();
        f.sOptions();
    };
    // Nothing selected in either view: nothing opens.
    f.lastSel = true;
    openAll();
    f.lastSel = false;
    openAll();
    EXPECT_TRUE(shown().empty());

    ASSERT_EQ(f.marketView()->topLevelItemCount(), 1);
    ASSERT_EQ(f.listView()->topLevelItemCount(), 1);
    f.marketView()->topLevelItem(0)->setSelected(true);
    f.listView()->topLevelItem(0)->setSelected(true);
    f.lastSel = true;
    openAll();
    // The market view trims the blanks and lower-cases the symbol.
    EXPECT_EQ(shown(), (std::vector<QString>{"/main/q/pr?s=ge", "/main/q/h?s=ge", "/main/q/ae?s=ge",
                                             "/main/q/op?s=ge"}));
    f.lastSel = false;
    openAll();
    // The list view keeps the blanks, percent-encoded, for every page.
    EXPECT_EQ(shown(), (std::vector<QString>{"/main/q/pr?s=%20ge%20", "/main/q/h?s=%20ge%20",
                                             "/main/q/ae?s=%20ge%20", "/main/q/op?s=%20ge%20"}));
}

}  // namespace
