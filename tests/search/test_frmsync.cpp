#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "browsertestenv.h"
#include "data/clsdata.h"
#include "data/globals.h"
#include "search/frmsync.h"
#include "search/install.h"
#include "shell/hoofdform.h"

using search::frmSync;
using search::SyncState;
using search::SyncVerdict;

namespace {

// ---- the plain rules ----------------------------------------------------------------------------

TEST(SyncRules, MarketTableVerdictsAndButtons) {
    struct MarketCase {
        const char* market;
        const char* suffix;  // nullptr: no row
        const char* entry;
    };
    for (const MarketCase& c :
         {MarketCase{"Amsterdam", ".AS", "Amsterdam"}, MarketCase{"Athens", ".GR", "Athens"},
          MarketCase{"Helsinki", ".FI", "Helsinki"}, MarketCase{"ASX", ".AX", "ASX Australia"},
          MarketCase{"asx", nullptr, nullptr}, MarketCase{"ASX Australia", nullptr, nullptr},
          MarketCase{"", nullptr, nullptr}}) {
        SCOPED_TRACE(c.market);
        const search::SyncMarket* row = search::syncMarketOf(QString::fromLatin1(c.market));
        ASSERT_EQ(row != nullptr, c.suffix != nullptr);
        if (!row) continue;
        EXPECT_STREQ(row->suffix, c.suffix);
        EXPECT_STREQ(row->entry, c.entry);
    }

    struct VerdictCase {
        bool whole;
        QStringList symbols;
        SyncVerdict verdict;
    };
    for (const VerdictCase& c : {VerdictCase{true, {"BHP.AX", ""}, SyncVerdict::Replace},
                                 VerdictCase{true, {"bhp.ax"}, SyncVerdict::Replace},
                                 VerdictCase{false, {"BHP.AX"}, SyncVerdict::NoAnswer},
                                 VerdictCase{true, {}, SyncVerdict::NoSymbols},
                                 VerdictCase{true, {"ASML.AS", "AX"}, SyncVerdict::NoSymbols}}) {
        SCOPED_TRACE(c.symbols.join(',').toStdString());
        EXPECT_EQ(search::judgeAnswer(c.whole, c.symbols, ".AX"), c.verdict);
    }

    struct StateCase {
        SyncState state;
        bool update, cancel;
        const char* caption;
    };
    for (const StateCase& c : {StateCase{SyncState::Ready, true, true, "&Cancel"},
                               StateCase{SyncState::Updating, false, false, "&Cancel"},
                               StateCase{SyncState::Done, false, true, "&Done"},
                               StateCase{SyncState::Failed, false, true, "&Cancel"}}) {
        const search::SyncButtons b = search::syncButtons(c.state);
        EXPECT_EQ(b.update, c.update);
        EXPECT_EQ(b.cancel, c.cancel);
        EXPECT_STREQ(b.cancelCaption, c.caption);
    }
}

// Before a market's symbols are replaced the plan is counted; a short answer that would take
// more than half of them, or any listed one, is asked about.
TEST(SyncRules, APlanCountsWhatGoesAndAsksWhenMuchOrAListedSymbolWouldGo) {
    struct Case {
        QStringList stored, listed, answer;
        int removed, added, listedRemoved;
        bool ask;
    };
    const Case cases[] = {
        {{"A.AX", "B.AX", "C.AX", "D.AX"}, {}, {"A.AX"}, 3, 0, 0, true},
        {{"A.AX", "B.AX", "C.AX", "D.AX"}, {}, {"A.AX", "B.AX", "E.AX"}, 2, 1, 0, false},
        {{"A.AX", "B.AX", "C.AX"}, {"C.AX"}, {"A.AX", "B.AX"}, 1, 0, 1, true},
        {{"A.AX", "B.AX"}, {"a.ax"}, {"A.AX", "B.AX", "N.AX"}, 0, 1, 0, false},  // kept
        {{"bhp.ax", "IBM", "ASML.AS"}, {"IBM"}, {"BHP.AX", "X.AS"}, 0, 0, 0, false},
        {{}, {}, {"N.AX"}, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.join(',').toStdString() + " <- " + c.answer.join(',').toStdString());
        const search::SyncPlan p = search::planReplacement(c.stored, c.listed, c.answer, ".AX");
        EXPECT_EQ(p.removed, c.removed);
        EXPECT_EQ(p.added, c.added);
        EXPECT_EQ(p.listedRemoved, c.listedRemoved);
        EXPECT_EQ(p.ask, c.ask);
    }
    search::SyncPlan p{4, 3, 1, 2, true};
    EXPECT_EQ(search::planText("ASX", p),
              "3 of the 4 symbols of ASX will be removed (2 of them on your lists) and 1 added.");
    p.listedRemoved = 0;
    EXPECT_EQ(search::planText("ASX", p), "3 of the 4 symbols of ASX will be removed and 1 added.");
}

// ---- the window against the local server
// ---------------------------------------------------------

const QString kNameSearch = QStringLiteral("/own/x7715b/namesearch.asp");

class FrmSyncTest : public BrowserTestEnv {
  protected:
    void SetUp() override {
        BrowserTestEnv::SetUp();
        data::g().appTitle = QStringLiteral("Velkaron");
        hoofdform.emplace();
        search::installWindows(*hoofdform);
    }
    void TearDown() override {
        hoofdform.reset();
        BrowserTestEnv::TearDown();
    }

    // Stores a symbol on the given lists.
    void storeListed(const QString& symbol, const QString& market, std::initializer_list<int> on) {
        store(symbol, symbol + QStringLiteral(" NAME"), market, "Stock");
        for (int n : on)
            exec(QStringLiteral("UPDATE fondsen SET %1 = -1 WHERE codeyahoo = ?")
                     .arg(data::listColumn(n)),
                 {symbol});
    }
    // Every stored symbol with the lists it is on, in symbol order: "SYM:3,5".
    QStringList symbolsAndLists() {
        QString lists;
        for (int n = 1; n <= data::kListCount; ++n)
            lists += QStringLiteral(", %1").arg(data::listColumn(n));
        QStringList out;
        for (const platform::DbRow& r :
             db.query(QStringLiteral("SELECT codeyahoo") + lists +
                      QStringLiteral(" FROM fondsen ORDER BY codeyahoo COLLATE BINARY"))) {
            QStringList on;
            for (int n = 1; n <= data::kListCount; ++n)
                if (r.integer(n) != 0) on << QString::number(n);
            out << r.text(0) + QLatin1Char(':') + on.join(QLatin1Char(','));
        }
        return out;
    }
    std::vector<QMdiSubWindow*> searchWindows() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            platform::yieldEvents();
        }
        std::vector<QMdiSubWindow*> open;
        for (QMdiSubWindow* sub : hoofdform->childWindows(shell::Window::Search))
            if (!sub->isHidden()) open.push_back(sub);
        return open;
    }
    QStringList nameSearches() {
        QStringList out;
        for (const QString& t : targets())
            if (t.startsWith(kNameSearch)) out << t;
        return out;
    }

    std::optional<shell::Hoofdform> hoofdform;
};

TEST_F(FrmSyncTest, UpdateReplacesTheMarketsSymbolsOnNoList) {
    storeListed("GONE.AX", "ASX", {3});
    storeListed("low.ax", "ASX", {1});
    storeListed("BHP.AX", "ASX", {5, 16});  // comes back with the reload
    storeListed("ASML.AS", "Amsterdam", {2});
    storeListed("IBM", "NYSE", {1});
    server.route(kNameSearch, TestHttpResponse::text("\"BHP.AX\",\"BHP GROUP\",\"ASX\"\r\n"
                                                     "\"NEW.AX\",\"NEW CO\",\"ASX\"\r\n"));
    frmSync w(*hoofdform);
    w.setMarket("ASX");
    w.show();
    EXPECT_EQ(w.windowTitle(), "Update Market");
    EXPECT_EQ(w.heading()->text(), "ASX");
    grabWindow(&w, "frmsync");
    dialogs().answer(platform::Answer::Yes);  // two listed symbols go
    w.updateButton()->click();

    EXPECT_EQ(nameSearches(), QStringList{kNameSearch + "?s=&m=.AX"});
    EXPECT_EQ(symbolsAndLists(), (QStringList{"ASML.AS:2", "BHP.AX:", "IBM:1", "NEW.AX:"}));
    EXPECT_EQ(query("SELECT naamyahoo FROM fondsen WHERE codeyahoo = 'NEW.AX'"),
              QStringList{"NEW CO"});
    EXPECT_EQ(messages(), (QStringList{"2 of the 3 symbols of ASX will be removed (2 of them on "
                                       "your lists) and 1 added.\r\nReplace the symbols of ASX?",
                                       "2 Symbols added to Database"}));
    EXPECT_EQ(w.state(), SyncState::Done);
    EXPECT_FALSE(w.updateButton()->isEnabled());
    EXPECT_TRUE(w.cancelButton()->isEnabled());
    EXPECT_EQ(w.cancelButton()->text(), "&Done");

    // The search window did the search with its inputs hidden.
    search::browser* b = w.searchWindow();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->marketCombo()->currentText(), "ASX Australia");
    EXPECT_TRUE(b->inputFrame()->isHidden());
    EXPECT_TRUE(b->sourceFrame()->isHidden());
    EXPECT_TRUE(b->typeCombo()->isHidden());
    EXPECT_EQ(BrowserTestEnv::table(*b),
              (QStringList{"BHP.AX|BHP GROUP|ASX|Stock|Yes", "NEW.AX|NEW CO|ASX|Stock|Yes"}));

    // "&Done" closes at once, and the search window goes with the dialog.
    w.cancelButton()->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dialogs().shown().size(), 2u);
    EXPECT_TRUE(searchWindows().empty());
}

// A whole answer that names one symbol of a market of four would empty it: the user is asked,
// No is the answer that keeps it, and nothing changes.
TEST_F(FrmSyncTest, AShortAnswerIsAskedAboutAndNoKeepsTheMarket) {
    for (const char* symbol : {"A.AX", "B.AX", "C.AX", "D.AX"}) storeListed(symbol, "ASX", {});
    storeListed("IBM", "NYSE", {1});
    const QStringList before = symbolsAndLists();
    server.route(kNameSearch, TestHttpResponse::text("\"A.AX\",\"A CO\",\"ASX\"\r\n"));
    frmSync w(*hoofdform);
    w.setMarket("ASX");
    w.show();
    dialogs().answer(platform::Answer::No);
    w.updateButton()->click();
    EXPECT_EQ(messages(), QStringList{"3 of the 4 symbols of ASX will be removed and 0 added.\r\n"
                                      "Replace the symbols of ASX?"});
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(symbolsAndLists(), before);
    EXPECT_EQ(w.state(), SyncState::Failed);

    // An answer that keeps most of the market and no listed symbol goes ahead unasked; the
    // dialog shows what it did.
    dialogs().clear();
    server.route(kNameSearch, TestHttpResponse::text("\"A.AX\",\"A CO\",\"ASX\"\r\n"
                                                     "\"B.AX\",\"B CO\",\"ASX\"\r\n"
                                                     "\"C.AX\",\"C CO\",\"ASX\"\r\n"));
    frmSync again(*hoofdform);
    again.setMarket("ASX");
    again.show();
    again.updateButton()->click();
    EXPECT_EQ(messages(), QStringList{"3 Symbols added to Database"});
    EXPECT_EQ(symbolsAndLists(), (QStringList{"A.AX:", "B.AX:", "C.AX:", "IBM:1"}));
    EXPECT_EQ(again.state(), SyncState::Done);
}

TEST_F(FrmSyncTest, AnAnswerThatCannotReplaceChangesNothingAndSaysSo) {
    storeListed("AI.PA", "Paris", {1, 4});
    storeListed("og.pa", "Paris", {2});
    storeListed("BHP.AX", "ASX", {3});
    const QStringList before = symbolsAndLists();

    TestHttpResponse dropped;
    dropped.dropConnection = true;
    TestHttpResponse cut = TestHttpResponse::text(
        "\"AI.PA\",\"AIR LIQUIDE\",\"PAR\"\r\n"
        "\"AF.PA\",\"AIR FRANCE\",\"PAR\"\r\n");
    cut.truncateAt = 40;  // the first line whole, the second cut off
    struct Case {
        const char* name;
        TestHttpResponse answer;
        const char* message;
    };
    const QString kept = QStringLiteral("The existing symbols of Paris are kept.");
    const QString noSymbols = QStringLiteral("The server sent no symbols of Paris. ") + kept;
    const QString noAnswer =
        QStringLiteral("The symbols of Paris could not be downloaded from the server. ") + kept;
    const Case cases[] = {
        {"failed", dropped, "noAnswer"},
        {"cut off", cut, "noAnswer"},
        {"error status", TestHttpResponse::text("\"AI.PA\",\"AIR LIQUIDE\",\"PAR\"", 500),
         "noAnswer"},
        {"empty", TestHttpResponse::text(""), "noSymbols"},
        {"html page", TestHttpResponse::html("<html><body>Service unavailable</body></html>"),
         "noSymbols"},
        {"other markets only", TestHttpResponse::text("\"BHP.AX\",\"BHP GROUP\",\"ASX\"\r\n"),
         "noSymbols"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(kNameSearch, c.answer);
        dialogs().clear();
        frmSync w(*hoofdform);
        w.setMarket("Paris");
        w.show();
        w.updateButton()->click();
        EXPECT_EQ(symbolsAndLists(), before);
        EXPECT_EQ(messages(),
                  QStringList{QLatin1String(c.message) == QLatin1String("noAnswer") ? noAnswer
                                                                                    : noSymbols});
        EXPECT_EQ(w.state(), SyncState::Failed);
        EXPECT_FALSE(w.updateButton()->isEnabled());
        EXPECT_TRUE(w.cancelButton()->isEnabled());
        EXPECT_EQ(w.cancelButton()->text(), "&Cancel");
    }
}

TEST_F(FrmSyncTest, AStepThatFailsInTheDatabaseUndoesTheDelete) {
    storeListed("AI.PA", "Paris", {1});
    storeListed("OLD.PA", "Paris", {7});
    const QStringList before = symbolsAndLists();
    server.route(kNameSearch, TestHttpResponse::text("\"AI.PA\",\"AIR LIQUIDE\",\"PAR\"\r\n"
                                                     "\"BAD.PA\",\"BAD CO\",\"PAR\"\r\n"));
    struct Case {
        const char* name;
        const char* trigger;
        const char* description;
    };
    const Case cases[] = {
        {"an add", "BEFORE INSERT ON fondsen WHEN NEW.codeyahoo = 'BAD.PA'",
         "not every symbol could be stored"},
        {"the delete", "BEFORE DELETE ON fondsen", "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
        exec(QStringLiteral("CREATE TRIGGER refuse ") + QLatin1String(c.trigger) +
             QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        dialogs().clear();
        dialogs().answer(platform::Answer::Yes);  // OLD.PA, on a list, goes
        frmSync w(*hoofdform);
        w.setMarket("Paris");
        w.show();
        w.updateButton()->click();
        EXPECT_EQ(symbolsAndLists(), before);
        ASSERT_EQ(messages().size(), 2);
        EXPECT_TRUE(messages()[1].startsWith("Error 3146 ("));
        EXPECT_TRUE(messages()[1].contains(QLatin1String(c.description)));
        EXPECT_TRUE(
            messages()[1].contains(") in procedure updateMarket of Form frmSync\r\n"
                                   "The existing symbols of Paris are kept."));
        EXPECT_EQ(w.state(), SyncState::Failed);
        // The search window still shows the rows as the database has them.
        EXPECT_TRUE(BrowserTestEnv::table(*w.searchWindow())[1].endsWith("|No"));
    }
}

TEST_F(FrmSyncTest, AnOpenSearchWindowsEarlierInputsAreReset) {
    hoofdform->action("menuTickersearch")->trigger();
    ASSERT_EQ(searchWindows().size(), 1u);
    auto* b = qobject_cast<search::browser*>(searchWindows().front()->widget());
    b->marketCombo()->setCurrentIndex(6);  // Paris
    b->searchText()->setPlainText("air");
    b->exactBox()->setChecked(true);
    b->setTag("^AEX");
    b->setPageStart(21);
    server.route(kNameSearch, TestHttpResponse::text("\"ASML.AS\",\"ASML HOLDING\",\"AMS\"\r\n"));

    frmSync w(*hoofdform);
    w.setMarket("Amsterdam");
    w.show();
    w.updateButton()->click();
    EXPECT_EQ(w.searchWindow(), b);  // the open window, not a second one
    EXPECT_EQ(targets(), QStringList{kNameSearch + "?s=&m=.AS"});
    EXPECT_EQ(b->searchText()->toPlainText(), "");
    EXPECT_FALSE(b->exactBox()->isChecked());
    EXPECT_EQ(b->tag(), "");
    EXPECT_EQ(b->typeCombo()->currentIndex(), search::kTypeStocks);
    EXPECT_EQ(w.state(), SyncState::Done);
    EXPECT_EQ(symbolsAndLists(), QStringList{"ASML.AS:"});
}

TEST_F(FrmSyncTest, CancelAsksAndClosesWithTheSearchWindow) {
    hoofdform->action("menuTickersearch")->trigger();
    ASSERT_EQ(searchWindows().size(), 1u);
    frmSync w(*hoofdform);
    w.setMarket("Lisbon");
    w.show();

    dialogs().answer(platform::Answer::No);
    w.cancelButton()->click();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text, "Do you really want to cancel this operation");
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.state(), SyncState::Ready);
    EXPECT_TRUE(w.updateButton()->isEnabled());
    EXPECT_EQ(searchWindows().size(), 1u);

    // Esc asks the same question; Yes closes, and the search window goes too.
    dialogs().answer(platform::Answer::Yes);
    BrowserTestEnv::key(&w, Qt::Key_Escape);
    EXPECT_EQ(dialogs().shown().size(), 2u);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_TRUE(searchWindows().empty());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(FrmSyncTest, TheToolsItemsOpenTheDialogModallyOnTheirMarket) {
    QAction* item = hoofdform->action("mnuAustralia");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    QString heading;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<frmSync*>(QApplication::activeModalWidget());
        if (!w) return;
        modal = w->isModal();
        heading = w->heading()->text();
        dialogs().answer(platform::Answer::Yes);
        w->cancelButton()->click();
    });
    item->trigger();
    EXPECT_TRUE(modal);
    EXPECT_EQ(heading, "ASX");
}

}  // namespace
