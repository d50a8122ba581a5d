#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWebEngineView>
#include <functional>

#include "data/globals.h"
#include "data/hosts.h"
#include "data/settings.h"
#include "platform/events.h"
#include "search/frmbrowser.h"
#include "search/symbolpages.h"
#include "searchtestenv.h"
#include "shell/hoofdform.h"
#include "shell/shelllogic.h"

namespace {

using search::frmBrowser;

class WebWindow : public SearchTestEnv {
  protected:
    // Runs the event loop until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()>& done, int ms = 60000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) platform::yieldEvents();
        return done();
    }
    static std::vector<frmBrowser*> webWindows(shell::Hoofdform& h) {
        std::vector<frmBrowser*> out;
        for (QMdiSubWindow* sub : h.mdiArea()->subWindowList())
            if (auto* w = qobject_cast<frmBrowser*>(sub->widget()); w && !sub->isHidden())
                out.push_back(w);
        return out;
    }
};

// One real web view, offscreen, against the local server: the caption shows "Working..." while
// a page loads, then its title; a second page opens in the same window.
TEST_F(WebWindow, ShowsEachPageInTheOneWindowWithItsTitleAsCaption) {
    server.route("/main/q/pr",
                 TestHttpResponse::html("<html><head><title>IBM Profile</title></head>"
                                        "<body><p>International Business Machines</p></body>"
                                        "</html>"));
    TestHttpResponse slow = TestHttpResponse::html(
        "<html><head><title>IBM News</title></head><body><p>News</p></body></html>");
    slow.delayMs = 300;
    server.route("/main/q/h", slow);
    data::saveSetting(QString::fromLatin1(data::hostSetting(data::Host::QuotePages).key),
                      server.hostPort() + "/main");

    data::g().edition = data::kEditionVelkaron;  // the web window takes the product icon
    shell::Hoofdform h;
    h.resize(1400, 900);
    h.show();
    search::openSymbolPage(h, search::Page::Profile, "ibm");
    ASSERT_EQ(webWindows(h).size(), 1u);
    frmBrowser* w = webWindows(h).front();
    EXPECT_EQ(w->startingaddress(), server.url("/main/q/pr?s=ibm"));
    EXPECT_TRUE(w->testAttribute(Qt::WA_SetWindowIcon));
    EXPECT_TRUE(waitFor([w] { return w->windowTitle() == "Working..."; }, 2000));
    ASSERT_TRUE(waitFor([w] { return w->windowTitle() == "IBM Profile"; }))
        << w->windowTitle().toStdString();
    EXPECT_FALSE(w->busyTimer()->isActive());
    EXPECT_EQ(w->webBrowser1()->url().toString(), server.url("/main/q/pr?s=ibm"));

    // Placed as loaded: at the top left, 15360 x 8490 twips.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    const double dpi = h.logicalDpiY();
    EXPECT_EQ(sub->pos(), QPoint(0, shell::twipsToPixels(-15, dpi)));
    EXPECT_EQ(sub->size(),
              QSize(shell::twipsToPixels(15360, dpi), shell::twipsToPixels(8490, dpi)));
    // The browser keeps a 100-twip margin right and below, also after a resize.
    const int margin = shell::twipsToPixels(100, dpi);
    EXPECT_EQ(w->webBrowser1()->size(), w->size() - QSize(margin, margin));
    sub->resize(700, 500);
    EXPECT_EQ(w->webBrowser1()->size(), w->size() - QSize(margin, margin));
    // The address strip is there, hidden, with the address in its box.
    EXPECT_TRUE(w->addressStrip()->isHidden());
    EXPECT_EQ(w->addressLabel()->text(), "&Address:");
    EXPECT_EQ(w->addressBox()->currentText(), server.url("/main/q/pr?s=ibm"));
    grabWindow(&h, "frmbrowser");

    // The next opener navigates the same window.
    search::openSymbolPage(h, search::Page::News, "ibm");
    EXPECT_EQ(webWindows(h), std::vector<frmBrowser*>{w});
    EXPECT_TRUE(waitFor([w] { return w->windowTitle() == "Working..."; }, 2000));
    ASSERT_TRUE(waitFor([w] { return w->windowTitle() == "IBM News"; }))
        << w->windowTitle().toStdString();
    EXPECT_EQ(w->addressBox()->count(), 2);

    // Run as root, the program switched the sandbox off and said so.
    if (runsAsRoot()) {
        EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), "1");
        EXPECT_TRUE(search::prepareWebEngine());
        EXPECT_TRUE(logText().contains("without chromium's sandbox")) << logText().toStdString();
    }
    sub->close();
    EXPECT_FALSE(w->busyTimer()->isActive());
}

}  // namespace
