#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

#include "browsertestenv.h"
#include "data/globals.h"
#include "lists/marketform.h"
#include "lists/searchlinks.h"
#include "menus/clsmymenu.h"
#include "menus/engine.h"
#include "search/install.h"
#include "search/searchyahooclass.h"
#include "shell/cmdnews.h"
#include "shell/hoofdform.h"

using search::browser;
using search::Page;

namespace {

const QString kNote = QStringLiteral(". Right click on a symbol to add it to a list");
const QString kLookup = QStringLiteral("/look/lookup/stocks");
const QString kQuotes = QStringLiteral("/us/d/quotes.csv");

class BrowserTest : public BrowserTestEnv {
  protected:
    void SetUp() override {
        BrowserTestEnv::SetUp();
        data::g().appTitle = QStringLiteral("Velkaron");
        // The CSV query answers for every symbol it may be asked.
        server.route(kQuotes, TestHttpResponse::text("\"IBM\",\"INTL BUSINESS\",\"NYQ\"\r\n"
                                                     "\"NEWCO\",\"NEWCO INC\",\"NMS\"\r\n"
                                                     "\"NEWCO2\",\"NEWCO TWO\",\"NMS\"\r\n"
                                                     "\"VOD.L\",\"VODAFONE\",\"LSE\"\r\n"));
    }
    // Page 1 of a US name search: a stored symbol with another name and market, and new ones.
    void serveUsPages() {
        server.routeHandler(kLookup, [](const TestHttpRequest& r) {
            if (r.query.contains(QStringLiteral("b=20")))
                return TestHttpResponse::html(
                    lookupPage(pageRow("NEWCO2", "Newco Two"), "21 - 40 of 57"));
            return TestHttpResponse::html(
                lookupPage(pageRow("IBM", "International Business Machines") +
                               pageRow("NEWCO", "Newco Inc") + pageRow("NONAME", ""),
                           "1 - 20 of 57"));
        });
    }
    QStringList pageOffsets() {
        QStringList out;
        for (const QString& t : targets())
            if (t.startsWith(kLookup)) out << queryValue(t, QStringLiteral("b"));
        return out;
    }
    void serveNoMatchEverywhere() {
        server.route(kLookup,
                     TestHttpResponse::html("<p>Your search for x returned no matches.</p>"));
    }
    QStringList searchedTexts() {
        QStringList out;
        for (const QString& t : targets())
            if (t.startsWith(kLookup)) out << queryValue(t, QStringLiteral("s"));
        return out;
    }
    std::vector<std::pair<Page, QString>> opened;
    search::PageOpener recorder() {
        return [this](Page p, const QString& s) { opened.emplace_back(p, s); };
    }
};

// ---- the Search command and the run -------------------------------------------------------------

TEST_F(BrowserTest, SearchCommandRefusesAnEmptyTextOnTheLookupMarkets) {
    browser w;
    for (const int market : {search::kMarketUsa, search::kMarketOtherWorld}) {
        dialogs().clear();
        w.marketCombo()->setCurrentIndex(market);
        search(w, QString());
        ASSERT_EQ(dialogs().shown().size(), 1u);
        EXPECT_EQ(dialogs().shown()[0].text, "Please enter Name or Symbol");
        EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
    }
    // ETFs go ahead: the back end has nothing to search.
    dialogs().clear();
    w.typeCombo()->setCurrentIndex(search::kTypeEtf);
    search(w, QString());
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_EQ(w.resultsCaption(), " Returned No Results");
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(BrowserTest, UsNameSearchChecksEveryHitAndPages) {
    store("IBM", "OLD NAME", "Unknown", "Stock");
    serveUsPages();
    browser w;
    bool busyDuringRun = false, inputsWaited = false;
    // While the page is fetched, the window waits: a second Search does nothing.
    server.routeHandler(kLookup, [&](const TestHttpRequest& r) {
        busyDuringRun = w.busy();
        inputsWaited = !w.searchButton()->isEnabled() && !w.marketCombo()->isEnabled() &&
                       !w.nextButton()->isEnabled() && !w.searchText()->isEnabled();
        w.startSearch();
        if (r.query.contains(QStringLiteral("b=20")))
            return TestHttpResponse::html(
                lookupPage(pageRow("NEWCO2", "Newco Two"), "21 - 40 of 57"));
        return TestHttpResponse::html(lookupPage(
            pageRow("IBM", "International Business Machines") + pageRow("NEWCO", "Newco Inc"),
            "1 - 20 of 57"));
    });
    search(w, "ibm");
    EXPECT_TRUE(busyDuringRun);
    EXPECT_TRUE(inputsWaited);
    EXPECT_EQ(pageOffsets(), QStringList{"0"});
    EXPECT_EQ(table(w), (QStringList{"IBM|INTERNATIONAL BUSINESS MACHINES|NYSE|Stock|"
                                     "Yes(Name corrected)(Market corrected)",
                                     "NEWCO|NEWCO INC|NasdaqNM|Stock|No"}));
    EXPECT_EQ(w.resultsCaption(), "Showing 1 - 20 from 57 Results" + kNote);
    EXPECT_EQ(w.internetResultsCaption(), w.resultsCaption());
    EXPECT_TRUE(w.nextButton()->isEnabled());
    EXPECT_FALSE(w.previousButton()->isEnabled());
    EXPECT_TRUE(w.addAllButton()->isEnabled());
    EXPECT_TRUE(w.addSelectedButton()->isEnabled());
    EXPECT_TRUE(w.resultList()->topLevelItem(0)->isSelected());
    EXPECT_EQ(w.resultList()->topLevelItem(1)->data(0, Qt::UserRole).toString(),
              QString::number(marketId("NasdaqNM")));
    // The check corrected the stored symbol.
    EXPECT_EQ(query("SELECT naamyahoo, marktid, typeyahoo FROM fondsen WHERE codeyahoo = 'IBM'"),
              QStringList{"INTERNATIONAL BUSINESS MACHINES|" + QString::number(marketId("NYSE")) +
                          "|Stock"});

    w.nextButton()->click();
    EXPECT_EQ(pageOffsets(), (QStringList{"0", "20"}));
    EXPECT_EQ(table(w), QStringList{"NEWCO2|NEWCO TWO|NasdaqNM|Stock|No"});
    EXPECT_EQ(w.resultsCaption(), "Showing 21 - 40 from 57 Results" + kNote);
    EXPECT_TRUE(w.previousButton()->isEnabled());
    w.previousButton()->click();
    EXPECT_EQ(pageOffsets(), (QStringList{"0", "20", "0"}));
    EXPECT_EQ(w.backEnd().firstticker(), 0);
}

TEST_F(BrowserTest, OwnServerNameSearchShowsStocksAndKeepsStoredTypes) {
    store("AI.PA", "OLD", "Paris", "ETF");
    server.route(QStringLiteral("/own/x7715b/namesearch.asp"),
                 TestHttpResponse::text("\"AI.PA\",\"AIR LIQUIDE\",\"PAR\"\r\n"
                                        "\"AF.PA\",\"AIR FRANCE\",\"PAR\"\r\n"));
    browser w;
    w.typeCombo()->setCurrentIndex(search::kTypeEtf);
    w.marketCombo()->setCurrentIndex(6);  // Paris
    EXPECT_EQ(w.typeCombo()->currentIndex(), 0);
    search(w, "air");
    EXPECT_EQ(targets(), QStringList{"/own/x7715b/namesearch.asp?s=air&m=.PA"});
    const QStringList rows = table(w);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith("AI.PA|AIR LIQUIDE|Paris|Stock|Yes(Name corrected)"))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith("AF.PA|AIR FRANCE|Paris|Stock|No"));
    EXPECT_EQ(w.resultsCaption(), "Showing 2 results " + kNote);
    EXPECT_FALSE(w.nextButton()->isEnabled());
    EXPECT_FALSE(w.previousButton()->isEnabled());
    // The source gave no type: the stored one stays.
    EXPECT_EQ(query("SELECT naamyahoo, typeyahoo FROM fondsen WHERE codeyahoo = 'AI.PA'"),
              QStringList{"AIR LIQUIDE|ETF"});
}

TEST_F(BrowserTest, OtherWorldMarketsDropTheOwnServersHits) {
    server.route(kLookup, TestHttpResponse::html(lookupPage(pageRow("ASML.AS", "Asml") +
                                                                pageRow("CLK41.NYM", "Crude") +
                                                                pageRow("VOD.L", "Vodafone"),
                                                            "21 - 40 of 90")));
    browser w;
    w.marketCombo()->setCurrentIndex(search::kMarketOtherWorld);
    search(w, "a");
    EXPECT_EQ(queryValue(targets().value(0), "m"), "ALL");
    EXPECT_EQ(table(w), QStringList{"VOD.L|VODAFONE|London|Stock|No"});
    EXPECT_EQ(w.resultsCaption(), "Showing 21 - 40" + kNote);
}

TEST_F(BrowserTest, ExactSymbolShowsTheStoredType) {
    store("IBM", "INTL BUSINESS MACHINES", "NYSE", "ETF");
    server.routeHandler(kQuotes, [](const TestHttpRequest& r) {
        return TestHttpResponse::text(r.query.contains("ibm") ? "\"IBM\",\"INTL BUSINESS\",\"NYQ\""
                                                              : "\"XYZ\",\"XYZ CORP\",\"NYQ\"");
    });
    browser w;
    w.exactBox()->setChecked(true);
    search(w, "ibm");
    EXPECT_EQ(table(w), QStringList{"IBM|INTL BUSINESS|NYSE|ETF|Yes"});
    EXPECT_EQ(w.resultsCaption(), "Showing 1 - 1 from 1 Results" + kNote);
    EXPECT_FALSE(w.nextButton()->isEnabled());
    EXPECT_FALSE(w.previousButton()->isEnabled());
    search(w, "xyz");
    EXPECT_EQ(table(w), QStringList{"XYZ|XYZ CORP|NYSE||No"});
    EXPECT_EQ(query("SELECT typeyahoo FROM fondsen WHERE codeyahoo = 'IBM'"), QStringList{"ETF"});
}

TEST_F(BrowserTest, ComponentsListThePagesOfAnIndex) {
    QByteArray file = "\"^FTSE\",\"FTSE 100\",\"FSI\"\r\n";
    for (int i = 1; i <= 20; ++i) {
        const QByteArray n = QByteArray::number(i);
        file += "\"C" + n + ".L\",\"COMPANY " + n + "\",\"LSE\"\r\n";
    }
    server.route(QStringLiteral("/maker/update/ftse.csv"), TestHttpResponse::text(file));
    store("C1.L", "COMPANY 1", "Paris", "ETF");
    browser w(search::SearchView::Components);
    EXPECT_TRUE(w.inputFrame()->isHidden());
    EXPECT_TRUE(w.sourceFrame()->isHidden());
    w.setTag("^FTSE");
    w.internetsearch(false);
    EXPECT_EQ(w.windowTitle(), "^FTSE - Components");
    QStringList rows = table(w);
    ASSERT_EQ(rows.size(), 20);
    EXPECT_EQ(rows[0], "C1.L|COMPANY 1|London||Yes");  // corrected, without saying so
    EXPECT_EQ(rows[1], "C2.L|COMPANY 2|London||No");
    EXPECT_EQ(query("SELECT marktid, typeyahoo FROM fondsen WHERE codeyahoo = 'C1.L'"),
              QStringList{QString::number(marketId("London")) + "|ETF"});
    EXPECT_EQ(w.resultsCaption(), "Showing 1 - 20" + kNote);
    EXPECT_TRUE(w.nextButton()->isEnabled());
    EXPECT_FALSE(w.previousButton()->isEnabled());
    EXPECT_TRUE(w.addAllButton()->isEnabled());

    // The file has no second page: the repeated page lists nothing.
    w.nextButton()->click();
    EXPECT_EQ(w.pageStart(), 21);
    EXPECT_TRUE(table(w).isEmpty());
    EXPECT_EQ(w.resultsCaption(), "Showing 21 - 20" + kNote);
    EXPECT_FALSE(w.nextButton()->isEnabled());
    EXPECT_TRUE(w.previousButton()->isEnabled());
    w.previousButton()->click();
    EXPECT_EQ(w.pageStart(), 1);
    EXPECT_EQ(table(w).size(), 20);
    w.previousButton()->setEnabled(true);
    w.showPreviousPage();  // at page 1 it shows page 1 again
    EXPECT_EQ(w.pageStart(), 1);

    w.close();
    EXPECT_TRUE(w.tag().isEmpty());
}

TEST_F(BrowserTest, PageFiveHundredAndOneOfGspcListsNothing) {
    server.route(
        QStringLiteral("/maker/update/gspc.csv"),
        TestHttpResponse::text("\"A\",\"AGILENT\",\"NYQ\"\r\n\"B\",\"B CORP\",\"NYQ\"\r\n"));
    browser w(search::SearchView::Components);
    w.setTag("^GSPC");
    w.setPageStart(501);
    w.internetsearch(false);
    EXPECT_TRUE(table(w).isEmpty());
    EXPECT_EQ(w.resultsCaption(), "Showing 501 - 500" + kNote);
    EXPECT_FALSE(w.nextButton()->isEnabled());
    EXPECT_TRUE(w.previousButton()->isEnabled());
}

// ---- the local search ---------------------------------------------------------------------------

TEST_F(BrowserTest, LocalSearchFindsWhatWasTyped) {
    store("BRK-B", "BERKSHIRE HATHAWAY B", "NYSE", "Stock");
    store("EURUSD=X", "EURO/US DOLLAR", "Currency", "Currency");
    store("ING.AS", "ING GROEP", "Amsterdam", "Stock");
    store("KING", "KING DIGITAL", "AMEX", platform::kNull);
    store("PCT", "100% FUND", "AMEX", "Fund");
    store("HUN", "100X FUND", "AMEX", "Fund");
    browser w;
    w.localOption()->click();
    EXPECT_FALSE(w.marketCombo()->isVisibleTo(&w));
    search(w, "ing");
    EXPECT_EQ(table(w),
              (QStringList{"KING|KING DIGITAL|AMEX||", "ING.AS|ING GROEP|Amsterdam|Stock|"}));
    EXPECT_EQ(w.resultsCaption(), "Showing 1 - 2 of 2" + kNote);
    EXPECT_EQ(w.localResultsCaption(), w.resultsCaption());
    EXPECT_TRUE(w.resultList()->isColumnHidden(4));
    EXPECT_FALSE(w.addAllButton()->isEnabled());
    EXPECT_EQ(query("SELECT typeyahoo FROM fondsen WHERE codeyahoo = 'KING'"), QStringList{""});
    EXPECT_FALSE(w.popupItem("menuBrowseraddselected")->isVisible());

    struct Case {
        bool exact;
        const char* text;
        QStringList symbols;
    } cases[] = {
        {false, "100%", {"PCT"}},   {false, "b?rk*hath", {"BRK-B"}},  {false, "o'neil", {}},
        {true, "brk-b", {"BRK-B"}}, {true, "eurusd=x", {"EURUSD=X"}}, {true, "ing*", {}},
    };
    for (const Case& c : cases) {
        w.exactBox()->setChecked(c.exact);
        search(w, c.text);
        QStringList symbols;
        for (const QString& row : table(w)) symbols << row.section('|', 0, 0);
        EXPECT_EQ(symbols, c.symbols) << c.text;
        if (c.symbols.isEmpty()) {
            EXPECT_EQ(w.resultsCaption(), QString::fromLatin1(c.text) + " Returned No Results");
        }
    }
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(BrowserTest, LocalQueryThatFailsSaysSoAndTheWindowStaysUsable) {
    store("ING.AS", "ING GROEP", "Amsterdam", "Stock");
    browser w;
    w.localOption()->click();
    exec("ALTER TABLE fondsen RENAME TO fondsen_away");
    search(w, "ing");
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().shown()[0].text.startsWith("The local database could not be searched: "));
    EXPECT_TRUE(table(w).isEmpty());
    exec("ALTER TABLE fondsen_away RENAME TO fondsen");
    search(w, "ing");
    EXPECT_EQ(table(w).size(), 1);
    EXPECT_TRUE(w.searchButton()->isEnabled());
}

// ---- adding -------------------------------------------------------------------------------------

TEST_F(BrowserTest, AddAllAndAddSelectedStoreTheNewRows) {
    store("IBM", "OLD NAME", "Unknown", "Stock");
    serveUsPages();
    browser w;
    search(w, "ibm");
    ASSERT_EQ(table(w).size(), 3);
    // "Database" with a stored row and a new one selected stores the new one.
    select(w, {0, 1});
    w.popupItem("menuBrowseraddselected")->trigger();
    EXPECT_EQ(messages(), QStringList{"1 Symbols added to Database"});
    EXPECT_EQ(query("SELECT marktid, naamyahoo, typeyahoo FROM fondsen WHERE codeyahoo = 'NEWCO'"),
              QStringList{QString::number(marketId("NasdaqNM")) + "|NEWCO INC|Stock"});
    EXPECT_TRUE(table(w)[1].endsWith("|Yes"));

    // Add All: the nameless hit is refused and stays "No".
    dialogs().clear();
    w.addAllButton()->click();
    EXPECT_EQ(messages(), QStringList{"0 Symbols added to Database"});
    EXPECT_TRUE(table(w)[2].endsWith("|No"));

    // With the inputs shown, a disabled Add All does nothing.
    dialogs().clear();
    w.disableResultButtons();
    w.addAllToDatabase();
    w.addSelectedToDatabase();
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(BrowserTest, ListItemAddsToDatabaseAndListAndRefreshesListWindows) {
    serveUsPages();
    // An open list window showing list 3 shows the added symbols at once.
    lists::marketform listWindow(false);
    listWindow.chooseList(2);
    ASSERT_EQ(listWindow.listColumn(), "list3");
    const int shownBefore = listWindow.listView()->topLevelItemCount();
    browser w;
    search(w, "ibm");
    select(w, {0, 1});
    w.popupItem("menuList3")->trigger();
    EXPECT_EQ(messages(), QStringList{"2 Symbols added to Database\r\n2 Symbols added to list 3"});
    EXPECT_EQ(query("SELECT codeyahoo FROM fondsen WHERE list3 <> 0 ORDER BY codeyahoo"),
              (QStringList{"IBM", "NEWCO"}));
    EXPECT_EQ(listWindow.listView()->topLevelItemCount(), shownBefore + 2);

    // A selected hit the database would not take is named, not counted.
    dialogs().clear();
    select(w, {1, 2});
    w.addSelectedToList(5);
    EXPECT_EQ(messages(), QStringList{"1 Symbols added to list 5\r\n"
                                      "Not in the database, so not added: NONAME"});

    // After a local search the add stops at its guard; only the list line remains.
    dialogs().clear();
    w.localOption()->click();
    search(w, "newco");
    select(w, {0});
    w.addSelectedToList(16);
    EXPECT_EQ(messages(), QStringList{"1 Symbols added to list 16"});
    EXPECT_EQ(query("SELECT codeyahoo FROM fondsen WHERE list16 <> 0"), QStringList{"NEWCO"});
}

TEST_F(BrowserTest, SearchAllEndsWhenNextBringsNoLaterPage) {
    // A source that always offers a next page and always answers with page 1.
    server.route(kLookup,
                 TestHttpResponse::html(lookupPage(
                     pageRow("A1", "Alpha one") + pageRow("A2", "Alpha two"), "1 - 20 of 1,000")));
    browser w;
    key(w.searchText(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_FALSE(w.searchAllButton()->isHidden());
    w.searchText()->setPlainText("a");
    w.searchAllButton()->click();
    EXPECT_EQ(pageOffsets(), (QStringList{"0", "20"}));
    EXPECT_TRUE(dialogs().shown().empty());  // Add All is quiet in bulk
    EXPECT_EQ(query("SELECT codeyahoo FROM fondsen WHERE codeyahoo LIKE 'A_' ORDER BY 1"),
              (QStringList{"A1", "A2"}));

    // A refused search ends it with its message shown once.
    server.clearRequests();
    w.searchText()->setPlainText(QString());
    w.searchAllPages();
    EXPECT_EQ(messages(), QStringList{"Please enter Name or Symbol"});
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(BrowserTest, SearchAllEndsWhenTheWindowCloses) {
    // Every page is a later one, without end; the third request closes the window.
    browser w;
    int pages = 0;
    server.routeHandler(kLookup, [&](const TestHttpRequest& r) {
        if (++pages == 3) w.close();
        const QByteArray from = QByteArray::number(queryValue(r.query, "b").toInt() + 1);
        return TestHttpResponse::html(
            lookupPage(pageRow("S" + from, "Some name"), from + " - " + from + " of 100,000"));
    });
    w.searchText()->setPlainText("s");
    w.searchAllPages();
    EXPECT_EQ(pages, 3);
    EXPECT_FALSE(w.busy());
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(BrowserTest, AToZAndAaToZzSearchEveryLetterFromTheTypedPair) {
    serveNoMatchEverywhere();
    browser w;
    w.searchEachLetter();
    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c) letters << QString(QLatin1Char(c));
    EXPECT_EQ(searchedTexts(), letters);

    server.clearRequests();
    w.searchText()->setPlainText("yx");
    w.searchEachLetterPair();
    QStringList pairs{"YX", "YY", "YZ"};
    for (const QString& c : letters) pairs << "Z" + c;
    EXPECT_EQ(searchedTexts(), pairs);
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(BrowserTest, CheckList12SearchesEachSymbolOfTheList) {
    exec("INSERT INTO fondsen (marktid, codeyahoo, naamyahoo, list12) VALUES (1, 'IBM', 'X', -1)");
    server.route(kLookup,
                 TestHttpResponse::html(lookupPage(pageRow("IBM2", "Ibm two"), "1 - 1 of 1")));
    browser w;
    w.searchList12();
    EXPECT_EQ(pageOffsets(), QStringList{"0"});
    EXPECT_EQ(queryValue(targets().value(0), "s"), "IBM");
    EXPECT_TRUE(dialogs().shown().empty());  // Add All is quiet in bulk
    EXPECT_EQ(query("SELECT naamyahoo FROM fondsen WHERE codeyahoo = 'IBM2'"),
              QStringList{"IBM TWO"});
}

// ---- closing ------------------------------------------------------------------------------------

TEST_F(BrowserTest, ADatabaseThatWillNotOpenIsReportedAndTheWindowStillSearches) {
    ASSERT_TRUE(QFile::remove(path("velkaron.vkr")));
    serveNoMatchEverywhere();
    browser w;
    ASSERT_FALSE(dialogs().shown().empty());
    EXPECT_EQ(dialogs().shown().back().buttons, platform::Buttons::AbortRetryIgnore);
    dialogs().clear();
    search(w, "ibm");
    EXPECT_EQ(searchedTexts(), QStringList{"ibm"});
    EXPECT_EQ(w.resultsCaption(), "ibm Returned No Results");
    w.localOption()->click();
    search(w, "ibm");
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().shown()[0].text.startsWith("The local database could not be searched"));
}

TEST_F(BrowserTest, ClosingDuringASearchEndsItAndTheWindowGoes) {
    shell::Hoofdform h;
    search::installWindows(h);
    h.action("menuTickersearch")->trigger();
    ASSERT_EQ(h.childWindows(shell::Window::Search).size(), 1u);
    QMdiSubWindow* sub = h.childWindows(shell::Window::Search).front();
    QPointer<browser> w = qobject_cast<browser*>(sub->widget());
    ASSERT_TRUE(w);
    ASSERT_TRUE(h.toolbarAction(2)->isEnabled());
    h.Toolbar2_ButtonClick(2);  // the same window again
    EXPECT_EQ(h.childWindows(shell::Window::Search).size(), 1u);

    TestHttpResponse late =
        TestHttpResponse::html(lookupPage(pageRow("A1", "Alpha"), "1 - 1 of 1"));
    late.delayMs = 3000;
    server.route(kLookup, late);
    QTimer::singleShot(100, sub, [sub] { sub->close(); });
    QElapsedTimer t;
    t.start();
    search(*w, "a");
    EXPECT_LT(t.elapsed(), 2500);
    for (int i = 0; i < 5 && w; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::yieldEvents();
    }
    EXPECT_FALSE(w);
    EXPECT_TRUE(h.childWindows(shell::Window::Search).empty());
}

TEST_F(BrowserTest, ComponentsViewReplacesTheOpenWindowAndClosingClearsIt) {
    server.route(QStringLiteral("/maker/update/aex.csv"),
                 TestHttpResponse::text("\"ASML.AS\",\"ASML\",\"AMS\"\r\n"));
    shell::Hoofdform h;
    search::installWindows(h);
    h.action("menuTickersearch")->trigger();
    QPointer<QMdiSubWindow> first = h.childWindows(shell::Window::Search).front();
    // The list window's View Components comes here through the links the installer put in place.
    ASSERT_TRUE(lists::searchLinks().componentsAvailable());
    EXPECT_TRUE(lists::searchLinks().pagesAvailable());
    lists::searchLinks().showComponents("^AEX");
    platform::yieldEvents();
    EXPECT_TRUE(!first || first->isHidden());
    ASSERT_EQ(h.childWindows(shell::Window::Search).size(), 1u);
    browser* c = qobject_cast<browser*>(h.childWindows(shell::Window::Search).front()->widget());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->inputFrame()->isHidden());
    EXPECT_EQ(table(*c), QStringList{"ASML.AS|ASML|Amsterdam||No"});
    h.childWindows(shell::Window::Search).front()->close();
    platform::yieldEvents();
    h.action("menuTickersearch")->trigger();
    browser* again =
        qobject_cast<browser*>(h.childWindows(shell::Window::Search).front()->widget());
    EXPECT_FALSE(again->inputFrame()->isHidden());
    EXPECT_FALSE(again->sourceFrame()->isHidden());
}

// ---- the window's controls ----------------------------------------------------------------------

class BrowserRows : public BrowserTest {
  protected:
    void SetUp() override {
        BrowserTest::SetUp();
        store("IBM", "IBM CO", "A1", "Stock");
        store("BMW.DE", "BMW CO", "A2", "Stock");
        store("0005.HK", "HSBC CO", "A3", "Stock");
        store("^GSPC", "S&P CO", "A4", "Index");
        store("XYZ.TO", "XYZ CO", "A5", "Stock");
    }
    // Five rows from the local database, ordered by market name.
    void fill(browser& w) {
        w.localOption()->click();
        search(w, "co");
        ASSERT_EQ(table(w).size(), 5);
    }
};

TEST_F(BrowserRows, RowClickEnablesThePageButtonsByRegion) {
    browser w;
    w.setPageOpener(recorder());
    fill(w);
    struct Case {
        int row;
        bool profile, research, news, options;
    } cases[] = {
        {0, true, true, true, true}, {1, true, true, true, false},    {2, false, true, true, false},
        {3, true, true, true, true}, {4, false, false, false, false},
    };
    for (const Case& c : cases) {
        select(w, {c.row});
        w.rowClicked();
        SCOPED_TRACE(table(w)[c.row].toStdString());
        EXPECT_EQ(w.profileButton()->isEnabled(), c.profile);
        EXPECT_EQ(w.researchButton()->isEnabled(), c.research);
        EXPECT_EQ(w.newsButton()->isEnabled(), c.news);
        EXPECT_EQ(w.optionsButton()->isEnabled(), c.options);
    }
    select(w, {0, 1});
    w.rowClicked();
    EXPECT_FALSE(w.researchButton()->isEnabled());

    // A real click on a row, then the button opens the page of its symbol.
    w.show();
    QTreeWidget* list = w.resultList();
    const QPoint at = list->visualItemRect(list->topLevelItem(1)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &release);
    ASSERT_TRUE(w.newsButton()->isEnabled());
    w.newsButton()->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_pair(Page::News, QStringLiteral("bmw.de")));

    // Without page openers the buttons stay off.
    browser plain;
    fill(plain);
    select(plain, {0});
    plain.rowClicked();
    EXPECT_FALSE(plain.profileButton()->isEnabled());
}

// The menu images of a main window that has none to give.
class NoImages : public menus::ImageSource {
  public:
    int count() const override { return 0; }
    QPixmap picture(int) const override { return {}; }
    menus::PictureKind kind(int) const override { return menus::PictureKind::None; }
};

// The right-click menu is a hidden menu of the main window while the window is open: the main
// window's owner-drawn menus prepare and paint it as they do the menu bar's.
TEST_F(BrowserRows, TheRightClickMenuIsTheMainWindowsOwnerDrawnMenu) {
    shell::Hoofdform h;
    search::installWindows(h);
    menus::attachMenus(&h, NoImages());
    h.show();
    h.action("menuTickersearch")->trigger();
    QPointer<QMdiSubWindow> sub = h.childWindows(shell::Window::Search).front();
    browser* w = qobject_cast<browser*>(sub->widget());
    ASSERT_NE(w, nullptr);
    QPointer<QMenu> popup = w->popupMenu();
    EXPECT_EQ(menus::windowOfPopup(popup), &h);
    EXPECT_EQ(menus::windowOfPopup(w->addSubmenu()), &h);
    EXPECT_NE(popup->style(), QApplication::style());
    EXPECT_FALSE(popup->menuAction()->isVisible());

    fill(*w);
    select(*w, {0});
    ASSERT_TRUE(w->openPopupMenu(Qt::RightButton, h.mapToGlobal(QPoint(40, 40))));
    ASSERT_TRUE(popup->isVisible());
    menus::clsMyMenu* store = menus::menuStore(&h);
    ASSERT_NE(store, nullptr);
    QAction* add = w->addSubmenu()->menuAction();
    ASSERT_TRUE(store->SetMenuID(add, popup, false));
    EXPECT_EQ(store->Caption(), "Add ibm to");
    EXPECT_EQ(popup->actionGeometry(add).width(), store->PanelWidth() + menus::kCheckMarkRoom);
    grabWindow(popup, "browser-popmenu4");
    popup->hide();

    // The window takes its menu along when it goes.
    const qsizetype topMenus = h.menuBar()->actions().size();
    sub->close();
    for (int i = 0; i < 5 && popup; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::yieldEvents();
    }
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(h.menuBar()->actions().size(), topMenus - 1);
}

TEST_F(BrowserRows, PopupMenuCaptionAndWebItems) {
    browser w;
    w.setPageOpener(recorder());
    const auto visible = [&w](const char* name) { return w.popupItem(name)->isVisible(); };
    EXPECT_FALSE(w.openPopupMenu(Qt::RightButton, QPoint()));  // empty list
    fill(w);
    select(w, {0});
    EXPECT_FALSE(w.openPopupMenu(Qt::LeftButton, QPoint()));
    struct Case {
        std::initializer_list<int> rows;
        const char* caption;
        bool pages, options;
    } cases[] = {
        {{0}, "Add ibm to", true, true},
        {{1}, "Add bmw.de to", true, false},
        {{2}, "Add 0005.hk to", false, false},
        {{0, 1}, "Add Selected to", false, false},
    };
    for (const Case& c : cases) {
        select(w, c.rows);
        ASSERT_TRUE(w.openPopupMenu(Qt::RightButton, QPoint(10, 10)));
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(w.addSubmenu()->title(), c.caption);
        for (const char* name : {"popProfile", "popResearch", "popNews", "popSep1"})
            EXPECT_EQ(visible(name), c.pages) << name;
        EXPECT_EQ(visible("popOptions"), c.options);
        EXPECT_TRUE(visible("menu4Help"));
        EXPECT_EQ(w.popupItem("menuList16")->text(), "List 16");
        w.popupMenu()->hide();
    }
    select(w, {1});
    ASSERT_TRUE(w.openPopupMenu(Qt::RightButton, QPoint(10, 10)));
    w.popupItem("popResearch")->trigger();
    w.popupMenu()->hide();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::make_pair(Page::Research, QStringLiteral("bmw.de")));
    w.popupItem("menu4Help")->trigger();
    ASSERT_EQ(shell->helpOpened().size(), 1u);
    EXPECT_EQ(shell->helpOpened()[0].topic, 10);
}

TEST_F(BrowserRows, KeysAndHeaderClicks) {
    browser w;
    fill(w);
    select(w, {2});
    key(w.resultList(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.resultList()->selectedItems().size(), 1);
    key(w.resultList(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.resultList()->selectedItems().size(), 5);

    key(w.searchText(), Qt::Key_F1);
    w.helpButton()->button()->click();
    ASSERT_EQ(shell->helpOpened().size(), 2u);
    EXPECT_EQ(shell->helpOpened()[1].topic, 60);

    const auto column = [&w](int c) {
        QStringList out;
        for (const QString& row : table(w)) out << row.section('|', c, c);
        return out;
    };
    w.resultList()->header()->sectionClicked(1);
    EXPECT_EQ(column(1), (QStringList{"BMW CO", "HSBC CO", "IBM CO", "S&P CO", "XYZ CO"}));
    w.resultList()->header()->sectionClicked(1);
    EXPECT_EQ(column(1), (QStringList{"XYZ CO", "S&P CO", "IBM CO", "HSBC CO", "BMW CO"}));
    w.resultList()->header()->sectionClicked(0);
    EXPECT_EQ(column(0), (QStringList{"0005.HK", "BMW.DE", "IBM", "XYZ.TO", "^GSPC"}));

    // Enter: nothing on an empty text; a search otherwise, the line break gone.
    w.searchText()->clear();
    w.resultList()->clear();
    key(w.searchText(), Qt::Key_Return);
    EXPECT_TRUE(table(w).isEmpty());
    w.searchText()->setPlainText("bmw\n");
    key(w.searchText(), Qt::Key_Return);
    EXPECT_EQ(w.searchText()->toPlainText(), "bmw");
    EXPECT_EQ(table(w).size(), 1);
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(BrowserRows, ChoicesInterlockAndEachPlaceKeepsItsCaption) {
    browser w;
    EXPECT_EQ(w.marketCombo()->count(), 10);
    EXPECT_EQ(w.typeCombo()->count(), 6);
    w.marketCombo()->setCurrentIndex(6);
    w.typeCombo()->setCurrentIndex(2);  // Indices
    EXPECT_EQ(w.marketCombo()->currentIndex(), 0);
    w.marketCombo()->setCurrentIndex(6);  // Paris
    EXPECT_EQ(w.typeCombo()->currentIndex(), 0);

    fill(w);
    const QString local = w.resultsCaption();
    EXPECT_EQ(local, "Showing 1 - 5 of 5" + kNote);
    w.internetOption()->click();
    EXPECT_EQ(w.resultsCaption(), "Results");
    EXPECT_EQ(table(w).size(), 5);  // the rows stay until the next search
    EXPECT_FALSE(w.addSelectedButton()->isEnabled());
    w.localOption()->click();
    EXPECT_EQ(w.resultsCaption(), local);

    w.internetOption()->click();
    w.setPageOpener(recorder());
    select(w, {0});
    w.rowClicked();
    w.show();
    grabWindow(&w, "browser");
}

}  // namespace
