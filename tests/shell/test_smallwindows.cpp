/*
 * Drives the shell's small windows through real widgets: the splash and About dialog, the help
 * button, the getting-started window inside the main window's MDI area, its links and the drawn
 * menu images. Key, enter and mouse events are sent straight to widgets, and zero- or short-delay
 * timers act inside modal exec loops and popups. What a click would open (pages, files, help
 * topics) is checked through the shell_ fixture's recorded lists, and screenshots are taken with
 * grab.
 */
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include "shell/cmdnews.h"
#include "shell/frmsplash.h"
#include "shell/frmtip.h"
#include "shell/hoofdform.h"
#include "shell/images.h"
#include "shell/linklabel.h"
#include "shellfixture.h"

using shell::frmSplash;
using shell::frmTip;
using shell::Hoofdform;

namespace {

class SmallWindows : public ShellTest {
  protected:
    // The event goes straight to the given widget rather than through keyboard focus, so each test
    // decides which widget receives the key.
    static void pressKey(QWidget* w, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
    // An enter event at (1,1), sent directly, starts a link's hover colour without moving the real
    // pointer.
    static void hover(QWidget* w) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(w, &enter);
    }
    // A move with no buttons pressed, used on the frame around the links to end any hover.
    static void moveOver(QWidget* w) {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }

    // The supported systems the splash and About name; no label names Windows.
    static QString systems(const QWidget& splash) {
        for (const QLabel* l : splash.findChildren<QLabel*>())
            if (l->text().contains("Windows")) return l->text();
        const auto* label7 = splash.findChild<QLabel*>("Label7");
        return label7 ? label7->text() : QString();
    }

    // The main window with the getting-started window open in it.
    frmTip* openTip(Hoofdform& w) {
        // The main window is sized, shown and its pending events run before the window opens, so
        // centring uses settled geometry.
        w.resize(1000, 700);
        w.show();
        platform::yieldEvents();
        w.showGettingStarted();
        return w.gettingStarted();
    }
};

TEST_F(SmallWindows, SplashShowsVersionPicturesAndLinksByEdition) {
    data::saveSetting("host.product", "www.product.test");
    data::saveSetting("host.second", "second.test");
    data::saveSetting("host.maker", "maker.test");
    // Both editions show the same version and the product host as the site link's text; only the
    // pictures swap.
    for (int edition : {data::kEditionVelkaron, data::kEditionMirandex}) {
        data::g().edition = edition;
        frmSplash s;
        s.show();
        EXPECT_EQ(s.lblVersion()->text(), "Version 6.3.5");
        EXPECT_EQ(s.siteLink()->text(), "www.product.test");  // the product site in both editions
        EXPECT_EQ(s.supportLink()->text(), "Click here to acces the support pages");
        const bool vk = edition == data::kEditionVelkaron;
        EXPECT_EQ(s.imgLogo()->isVisible(), !vk);
        EXPECT_EQ(s.imgVK()->isVisible(), vk);
        EXPECT_EQ(s.lblVelkaron()->isVisible(), vk);
        EXPECT_EQ(systems(s), "Linux, with Qt 6");
        grab(&s, vk ? "splash-velkaron" : "splash-mirandex");
    }
    // From here on the opened addresses are recorded; in the second edition the site link opens
    // the second host although its text names the product host.
    recordShell();
    data::g().edition = data::kEditionMirandex;
    frmSplash s;
    click(s.siteLink());
    click(s.supportLink());
    click(s.whatsNewLink());
    EXPECT_EQ(
        shell_->urlsOpened(),
        (std::vector<QString>{"https://second.test", "https://maker.test/cgi-bin/support/pdesk.cgi",
                              "https://second.test/new.htm"}));
}

TEST_F(SmallWindows, SplashF1OpensHelpAndCloseCloses) {
    frmSplash s;
    // The zero-delay timer runs once exec has started the dialog's loop: F1 opens help topic 10,
    // then the click closes the dialog and exec returns.
    QTimer::singleShot(0, [&] {
        pressKey(s.closeButton(), Qt::Key_F1);  // the window sees it before its button
        click(s.closeButton());
    });
    s.exec();
    ASSERT_EQ(shell_->helpOpened().size(), 1u);
    EXPECT_EQ(shell_->helpOpened()[0].topic, 10);
    EXPECT_FALSE(s.isVisible());
}

TEST_F(SmallWindows, AboutIsTheSplashWindowShownModally) {
    Hoofdform w;
    QString shownVersion, shownSystems;
    // The triggered action blocks in the modal About dialog, so the timer finds it as the active
    // modal widget, copies its texts out and closes it before trigger returns.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<frmSplash*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        shownVersion = about->lblVersion()->text();
        shownSystems = systems(*about);
        grab(about, "about");
        about->closeButton()->click();
    });
    w.action("menuhelpabout")->trigger();
    EXPECT_EQ(shownVersion, "Version 6.3.5");
    EXPECT_EQ(shownSystems, "Linux, with Qt 6");
}

TEST_F(SmallWindows, HelpButtonKeepsItsSizeAndRaisesOneClick) {
    QWidget host;
    // The button passes each click on as one Click signal, sits at the origin with a fixed size,
    // and is at least 555 twips wide yet narrower than the 300 px host.
    auto* help = new shell::cmdNews(&host);
    help->resize(300, 200);
    int clicks = 0;
    QObject::connect(help, &shell::cmdNews::Click, [&clicks] { ++clicks; });
    click(help->button());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(help->button()->text(), "&Help");
    EXPECT_EQ(help->button()->pos(), QPoint(0, 0));
    EXPECT_LT(help->button()->width(), 300);
    EXPECT_GE(help->button()->width(), shell::twipsToPixels(555, help->logicalDpiX()));
    EXPECT_EQ(help->button()->minimumSize(), help->button()->maximumSize());
    grab(help, "helpbutton");
}

TEST_F(SmallWindows, GettingStartedOpensCentredUnlessSwitchedOff) {
    data::g().edition = data::kEditionVelkaron;
    data::g().appTitle = "Velkaron";
    Hoofdform w;
    frmTip* tip = openTip(w);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->titleLabel()->text(), "Velkaron");
    EXPECT_TRUE(tip->imgVK()->isVisibleTo(tip));
    EXPECT_FALSE(tip->chkLoadTipsAtStartup()->isChecked());
    // The tip lives in an MDI sub-window, so that parent's position in main-window coordinates is
    // compared with centerChildPosition given the main width, the sub-window width and the second
    // toolbar's top and height.
    QWidget* sub = tip->parentWidget();
    const QPoint expected = shell::centerChildPosition(w.width(), sub->width(), w.toolbar2()->y(),
                                                       w.toolbar2()->height(), w.logicalDpiY());
    EXPECT_EQ(sub->mapTo(&w, QPoint(0, 0)), expected);
    grab(&w, "mainwindow-gettingstarted");
    grab(tip, "gettingstarted");

    // The box: ticked writes "1"; the next opening closes the window unseen.
    click(tip->chkLoadTipsAtStartup());
    // The setting is written at once; after OK, showGettingStarted opens nothing and the area
    // stays empty.
    EXPECT_EQ(data::getSetting("scherm", ""), "1");
    click(tip->cmdOK());
    platform::yieldEvents();
    EXPECT_EQ(w.gettingStarted(), nullptr);
    w.showGettingStarted();
    platform::yieldEvents();
    EXPECT_EQ(w.gettingStarted(), nullptr);
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());

    // View > Getting started window undoes the choice.
    w.action("mnuGetstart")->trigger();
    // The View entry writes "0" and opens the window; a second trigger reuses it, and Escape
    // closes it.
    EXPECT_EQ(data::getSetting("scherm", ""), "0");
    ASSERT_NE(w.gettingStarted(), nullptr);
    w.action("mnuGetstart")->trigger();  // the same window again
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
    pressKey(w.gettingStarted(), Qt::Key_Escape);
    platform::yieldEvents();
    EXPECT_EQ(w.gettingStarted(), nullptr);
}

TEST_F(SmallWindows, GettingStartedInTheMirandexEdition) {
    data::g().edition = data::kEditionMirandex;
    data::g().appTitle = "Mirandex";
    Hoofdform w;
    frmTip* tip = openTip(w);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->titleLabel()->text(), "Mirandex");
    // In this edition the edition picture is hidden and the title is drawn white.
    EXPECT_FALSE(tip->imgVK()->isVisibleTo(tip));
    EXPECT_EQ(tip->titleLabel()->palette().color(QPalette::Active, QPalette::WindowText),
              QColor(Qt::white));
}

TEST_F(SmallWindows, TheFirstResourceLinkAndItsAddressFromTheWeb) {
    data::g().edition = data::kEditionVelkaron;
    data::saveSetting("label10", "Set up MetaStock here");
    Hoofdform w;
    frmTip* tip = openTip(w);
    ASSERT_NE(tip, nullptr);
    // The label10 caption is used only once label10tag holds an address; activate() rereads both
    // settings.
    auto* link = tip->link("Label10");
    // No address: the caption stays and the built-in page opens.
    EXPECT_EQ(link->text(), "How to setup Metastock format");
    click(link);
    // An address: its caption, and the address opens (only http and https).
    data::saveSetting("label10tag", "https://pages.test/ms.htm");
    tip->activate();
    EXPECT_EQ(link->text(), "Set up MetaStock here");
    click(link);
    // Each of these fails isWebAddress, so the link falls back to the built-in page and nothing is
    // opened as a file.
    for (const char* unsafe : {"file:///etc/passwd", "/usr/bin/xterm", "cmd /c del"}) {
        data::saveSetting("label10tag", unsafe);
        tip->activate();
        click(link);
    }
    click(tip->link("Label12"));
    const QString product = "http://" + server_.hostPort();
    EXPECT_EQ(
        shell_->urlsOpened(),
        (std::vector<QString>{
            product + "/pages/english/metastock.htm", "https://pages.test/ms.htm",
            product + "/pages/english/metastock.htm", product + "/pages/english/metastock.htm",
            product + "/pages/english/metastock.htm", product + "/pages/english/aget.htm"}));
    EXPECT_TRUE(shell_->filesOpened().empty());

    // Label14 opens help at topic 10, not a web page.
    click(tip->link("Label14"));
    ASSERT_EQ(shell_->helpOpened().size(), 1u);
    EXPECT_EQ(shell_->helpOpened()[0].topic, 10);
}

TEST_F(SmallWindows, LinkColoursFollowTheMouseAndTheFormats) {
    // With one format on and the other off, the matching links rest in the chosen and the text
    // colour.
    data::editSettings([&](data::Settings& s) {
        s.useMetastock = true;
        s.useAdvancedGet = false;
    });
    Hoofdform w;
    frmTip* tip = openTip(w);
    ASSERT_NE(tip, nullptr);
    const QColor text = tip->buttonTextColour();
    EXPECT_EQ(tip->link("Label10")->colour(), frmTip::chosenColour());
    EXPECT_EQ(tip->link("Label12")->colour(), text);
    hover(tip->link("Label3"));
    EXPECT_EQ(tip->link("Label3")->colour(), frmTip::hoverColour());
    hover(tip->link("Label2"));  // waits for its window: no hover
    EXPECT_EQ(tip->link("Label2")->colour(), text);
    hover(tip->link("Label10"));
    EXPECT_EQ(tip->link("Label10")->colour(), frmTip::hoverColour());
    // Moving over Frame1 ends every hover, so each link returns to its resting colour.
    moveOver(tip->findChild<QWidget*>("Frame1"));
    EXPECT_EQ(tip->link("Label3")->colour(), text);
    EXPECT_EQ(tip->link("Label10")->colour(), frmTip::chosenColour());
    EXPECT_EQ(tip->link("Label12")->colour(), text);
}

TEST_F(SmallWindows, ExportFormatLinkPopsUpTheFormatsAndRecolours) {
    Hoofdform w;
    QChar code;
    // The opener records the request's format code and turns the format setting on.
    w.setWindowOpener(shell::Window::ExportLocation, [&code](const shell::OpenRequest& r) {
        code = r.exportFormat;
        data::editSettings([](data::Settings& s) { s.useMetastock = true; });
    });
    frmTip* tip = openTip(w);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->link("Label10")->colour(), tip->buttonTextColour());
    // The 50 ms timer fires while the popup from Label3 is open: it checks the popup, closes it
    // and triggers the entry, which sends code 'M'; Label10 is then recoloured from the changed
    // setting.
    QTimer::singleShot(50, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_EQ(popup, w.menuexportformat());
        w.menuexportformat()->close();
        w.action("menumetastock")->trigger();
    });
    click(tip->link("Label3"));
    EXPECT_EQ(code, QChar('M'));
    EXPECT_EQ(tip->link("Label10")->colour(), frmTip::chosenColour());
}

TEST_F(SmallWindows, StepLinksFollowTheirCommands) {
    Hoofdform w;
    frmTip* tip = openTip(w);
    ASSERT_NE(tip, nullptr);
    // Without openers for their windows Label2 and Label4 start disabled; registering openers
    // enables them, and the clicks reach the openers in link order.
    EXPECT_FALSE(tip->link("Label2")->isEnabled());
    EXPECT_FALSE(tip->link("Label4")->isEnabled());
    EXPECT_TRUE(tip->link("Label3")->isEnabled());
    std::vector<shell::Window> opened;
    for (shell::Window window : {shell::Window::ListWindow, shell::Window::HistoryDownloader,
                                 shell::Window::CurrentDownloader, shell::Window::Wizard})
        w.setWindowOpener(window,
                          [&opened](const shell::OpenRequest& r) { opened.push_back(r.window); });
    for (const char* name : {"Label2", "Label4", "Label5", "Label13"}) {
        EXPECT_TRUE(tip->link(name)->isEnabled()) << name;
        click(tip->link(name));
    }
    EXPECT_EQ(opened, (std::vector<shell::Window>{
                          shell::Window::ListWindow, shell::Window::HistoryDownloader,
                          shell::Window::CurrentDownloader, shell::Window::Wizard}));
}

TEST_F(SmallWindows, AllMenuImagesAreDrawn) {
    // Each image from 1 to kImageCount must be 16 by 16 with at least one pixel of nonzero alpha,
    // and imlNormal must return a non-null image for it.
    for (int i = 1; i <= shell::kImageCount; ++i) {
        const QImage image = shell::drawnImage(i).toImage();
        ASSERT_EQ(image.size(), QSize(16, 16)) << i;
        bool painted = false;
        for (int y = 0; y < 16 && !painted; ++y)
            for (int x = 0; x < 16 && !painted; ++x) painted = qAlpha(image.pixel(x, y)) != 0;
        EXPECT_TRUE(painted) << i;
        EXPECT_FALSE(shell::imlNormal(i).isNull()) << i;
    }
    EXPECT_TRUE(shell::imlNormal(0).isNull());
    EXPECT_TRUE(shell::imlNormal(22).isNull());
}

}  // namespace
