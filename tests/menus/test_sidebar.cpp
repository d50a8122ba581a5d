/*
 * Tests how side-bar mark-up in a menu caption becomes a strip beside a popup's items.
 * readSideBarMarkUp turns a "{SIDEBAR:...}" caption into a record of options, and placePicture
 * fits a picture into the strip. The SideBar fixture attaches the menu engine to a main window
 * whose central widget is an MDI area, and registers the popup's first action with the window's
 * store. Its prepare helper hands a panel array to prepareSideBar and returns what was written
 * back: widths, kind flags, colours, a font or picture number and the rewritten caption.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "menufixture.h"
#include "menus/caption.h"
#include "menus/sidebar.h"
#include "menus/words.h"

namespace {

using menus::PanelArray;

// A missing or rejected option leaves its default: width 32, Arial, size 12, the menu colour, text
// colour 0 and no gradient. FSIZE of 2, big or 99999, WIDTH 99999999999, BCOLOR nonesuch and
// FCOLOR -5 all show this, while FSIZE 30 comes back as 24. WIDTH 40.5 gives 40 and " 4 1.5" gives
// 42. BCOLOR BACK keeps the menu colour for a TEXT source but gives the picture-corner marker for
// a numbered one, as -2 does there.
TEST(SideBarMarkUp, OptionsReadInAnyOrderAndCase) {
    struct Case {
        const char* caption;
        qint32 width;
        const char* faceName;
        int size;
        qint32 background;
        qint32 textColour;
        bool gradient;
    } cases[] = {
        {"{SIDEBAR:TEXT|CAPTION:Velkaron}", 32, "Arial", 12, menus::kColourMenu, 0, false},
        {"{sidebar:TEXT|caption:Velkaron", 32, "Arial", 12, menus::kColourMenu, 0, false},
        {"{SIDEBAR:TEXT|FSIZE:2}", 32, "Arial", 12, menus::kColourMenu, 0, false},
        {"{SIDEBAR:TEXT|FSIZE:30}", 32, "Arial", 24, menus::kColourMenu, 0, false},
        {"{SIDEBAR:TEXT|FSIZE:big}", 32, "Arial", 12, menus::kColourMenu, 0, false},
        {"{SIDEBAR:TEXT|FSIZE:99999}", 32, "Arial", 12, menus::kColourMenu, 0, false},
        {"{SIDEBAR:TEXT|italic|Font:verdana|BOLD}", 32, "VERDANA Bold Italic", 12,
         menus::kColourMenu, 0, false},
        {"{SIDEBAR:TEXT|WIDTH:40.5}", 40, "Arial", 12, menus::kColourMenu, 0, false},
        {"{SIDEBAR:TEXT|WIDTH: 4 1.5}", 42, "Arial", 12, menus::kColourMenu, 0, false},
        {"{SIDEBAR:TEXT|WIDTH:99999999999}", 32, "Arial", 12, menus::kColourMenu, 0, false},
        {"{SIDEBAR:TEXT|BCOLOR:255|FCOLOR:-5|GRADIENT}", 32, "Arial", 12, 255, 0, true},
        {"{SIDEBAR:TEXT|BCOLOR:nonesuch}", 32, "Arial", 12, menus::kColourMenu, 0, false},
        {"{SIDEBAR:TEXT|BCOLOR:BACK}", 32, "Arial", 12, menus::kColourMenu, 0, false},
        {"{SIDEBAR:7|BCOLOR:back}", 32, "Arial", 12, menus::kColourPictureCorner, 0, false},
        {"{SIDEBAR:7|BCOLOR:-2|FCOLOR:65280}", 32, "Arial", 12, menus::kColourPictureCorner, 65280,
         false},
    };
    for (const Case& c : cases) {
        const menus::SideBarMarkUp m = menus::readSideBarMarkUp(c.caption);
        EXPECT_EQ(m.width, c.width) << c.caption;
        EXPECT_EQ(m.faceName, c.faceName) << c.caption;
        EXPECT_EQ(m.startSize, c.size) << c.caption;
        EXPECT_EQ(m.background, c.background) << c.caption;
        EXPECT_EQ(m.textColour, c.textColour) << c.caption;
        EXPECT_EQ(m.gradient, c.gradient) << c.caption;
    }
    // The key may be in any case, but the value keeps its own letters.
    const menus::SideBarMarkUp m = menus::readSideBarMarkUp("{SIDEBAR:TEXT|Caption:My Menu}");
    EXPECT_EQ(m.source, "TEXT");
    EXPECT_EQ(m.caption, "My Menu");
    // Bold and italic are in the record's name; the font itself is made bold and italic.
    const menus::SideBarMarkUp styled =
        menus::readSideBarMarkUp("{SIDEBAR:TEXT|FONT:dejavu sans|BOLD|ITALIC|UNDERLINE}");
    // The pixel size is points times dpi over 72: 12 at 96 gives 16, 12 at 120 gives 20, and 4 at
    // 96 gives 5.33, which comes out as 5.
    const QFont font = menus::sideBarFont(styled, 12, 96);
    EXPECT_EQ(font.family(), "DEJAVU SANS");
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(menus::sideBarFont(styled, 12, 120).pixelSize(), 20);
    EXPECT_EQ(menus::sideBarFont(styled, 4, 96).pixelSize(), 5);  // 5.33
    // The source is returned as written, not upper-cased.
    EXPECT_EQ(menus::readSideBarMarkUp("{SIDEBAR:text}").source, "text");
}

// Values are cut from the mark-up where their keys stand in it, whatever letters come before.
TEST(SideBarMarkUp, LettersWhoseCaseChangesTheirLengthKeepTheValues) {
    // Upper-casing ß gives SS, ﬁ gives FI and İ changes length when lower-cased. The caption is
    // still cut whole and the keys after it still read, so values are taken at their places in the
    // text as written. The family shows the upper-cased form: straße becomes STRASSE.
    struct Case {
        const char* caption;
        const char* text;
        qint32 width;
        const char* family;
        qint32 background;
        qint32 textColour;
    } cases[] = {
        {"{SIDEBAR:TEXT|CAPTION:Velkaron|FCOLOR:255}", "Velkaron", 32, "Arial", menus::kColourMenu,
         255},
        {"{SIDEBAR:TEXT|CAPTION:Gro\u00dfe|FCOLOR:255}", "Gro\u00dfe", 32, "Arial",
         menus::kColourMenu, 255},
        {"{SIDEBAR:TEXT|CAPTION:\u00df\u00df\u00df|WIDTH:40|BCOLOR:65280}", "\u00df\u00df\u00df",
         40, "Arial", 65280, 0},
        {"{SIDEBAR:TEXT|CAPTION:\ufb01nance|BCOLOR:255}", "\ufb01nance", 32, "Arial", 255, 0},
        {"{SIDEBAR:TEXT|CAPTION:\u0130zmir|FCOLOR:16777215|WIDTH:24}", "\u0130zmir", 24, "Arial",
         menus::kColourMenu, 16777215},
        {"{SIDEBAR:TEXT|CAPTION:Caf\u00e9 \u00c9t\u00e9|FCOLOR:7}", "Caf\u00e9 \u00c9t\u00e9", 32,
         "Arial", menus::kColourMenu, 7},
        {"{SIDEBAR:TEXT|FONT:stra\u00dfe|CAPTION:Ma\u00dfe|WIDTH:36}", "Ma\u00dfe", 36, "STRASSE",
         menus::kColourMenu, 0},
    };
    for (const Case& c : cases) {
        const menus::SideBarMarkUp m = menus::readSideBarMarkUp(QString::fromUtf8(c.caption));
        EXPECT_EQ(m.source, "TEXT") << c.caption;
        EXPECT_EQ(m.caption, QString::fromUtf8(c.text)) << c.caption;
        EXPECT_EQ(m.width, c.width) << c.caption;
        EXPECT_EQ(m.family, QString::fromUtf8(c.family)) << c.caption;
        EXPECT_EQ(m.background, c.background) << c.caption;
        EXPECT_EQ(m.textColour, c.textColour) << c.caption;
    }
}

// Each expected record is width, height, x and y. For 20 by 300 in a 32 strip and a 200 panel, the
// tighter side is the height, with a factor of 2/3. The width is 13, and x is (32 - 13) / 2 = 9. A
// 16 by 16 picture keeps its size, and y = (100 - 16) / 2 = 42. For 64 by 10, halving gives 32 by
// 5, and y = 47.
TEST(SideBarMarkUp, PicturesScaleIntoTheStripAndAreCentred) {
    struct Case {
        int w, h, strip, panel;
        menus::PicturePlacement expected;
    } cases[] = {
        {20, 300, 32, 200, {13, 200, 9, 0}}, {16, 16, 32, 100, {16, 16, 8, 42}},
        {64, 10, 32, 100, {32, 5, 0, 47}},  // the width is the tighter side
        {40, 200, 32, 100, {20, 100, 6, 0}}, {33, 33, 32, 100, {32, 32, 0, 34}},
    };
    for (const Case& c : cases) {
        const menus::PicturePlacement p = menus::placePicture(c.w, c.h, c.strip, c.panel);
        EXPECT_EQ(p.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(p.height, c.expected.height) << c.w << "x" << c.h;
        EXPECT_EQ(p.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(p.y, c.expected.y) << c.w << "x" << c.h;
    }
}

class SideBar : public MenuTest {
  protected:
    // The MDI area becomes the window's central widget, so tests can add child windows to it. If
    // the store does not accept the popup's first action, every test stops here.
    void SetUp() override {
        MenuTest::SetUp();
        window.setCentralWidget(area);
        popup = window.menuBar()->addMenu("&Tools");
        first = popup->addAction("One");
        menus::attachMenus(&window, TestImages());
        ASSERT_TRUE(store()->SetMenuID(first, popup, true));
    }
    // The engine is detached while the window still exists. Pictures 7 to 9 are unregistered so a
    // registration made by one test is not seen by the next.
    void TearDown() override {
        menus::detachMenus(&window);
        for (int n : {7, 8, 9}) menus::unregisterPicture(n);
        MenuTest::TearDown();
    }
    menus::clsMyMenu* store() { return menus::menuStore(&window); }
    // A panel of columns 100 wide and `height` high, as preparation hands it over.
    PanelArray prepare(const QString& markUp, int height, QString* caption = nullptr,
                       menus::MenuPicture* picture = nullptr) {
        // Entry 0 is the popup's width, which a strip widens (100 becomes 132), and entry 1 is the
        // panel's height. The other entries are the starting values the tests compare against.
        PanelArray panel{100, height, 60, 23, 0, 0, 0, 0, 0, 17, 0};
        // prepareSideBar rewrites the text in place: to the caption alone for text, and to empty
        // for a picture.
        QString text = markUp;
        menus::MenuPicture shown;
        menus::prepareSideBar(&window, text, panel, shown);
        if (caption) *caption = text;
        if (picture) *picture = shown;
        return panel;
    }

    // The area is created here and handed to the window by setCentralWidget in SetUp.
    QMainWindow window;
    QMdiArea* area = new QMdiArea;
    QMenu* popup = nullptr;
    QAction* first = nullptr;
};

TEST_F(SideBar, TextFitsAtTheLargestSizeThatFits) {
    menus::SideBarMarkUp m = menus::readSideBarMarkUp("{SIDEBAR:TEXT|CAPTION:Velkaron Pro}");
    // The panel is just high enough for the caption at 9 points, not at 10.
    const QSize at9 = menus::measureMenuText(menus::sideBarFont(m, 9, 96), "Velkaron Pro", false);
    // The caption runs along the strip, so its width is set against the panel's height. Passing
    // the width at 9 points as that height admits 9 but not 10.
    const QSize at10 = menus::measureMenuText(menus::sideBarFont(m, 10, 96), "Velkaron Pro", false);
    ASSERT_LT(at9.width(), at10.width());
    QString caption;
    PanelArray p = prepare("{SIDEBAR:TEXT|CAPTION:Velkaron Pro}", at9.width(), &caption);
    // Entry 4 is the strip width and entry 9 the kind. Entry 6 is the background, entry 7 the text
    // colour, and entry 5 packs the caption's height and width. Entry 10 names the stored font,
    // which is 12 pixels because 9 points at 96 dpi is 9 × 96 / 72.
    EXPECT_EQ(p[4], 32);
    EXPECT_EQ(p[9], menus::kSideBarText);
    EXPECT_EQ(p[0], 132);
    EXPECT_EQ(p[6], menus::colourValue(menus::menuColour()));
    EXPECT_EQ(p[7], 0);
    EXPECT_EQ(p[5], menus::makeLong(at9.height(), at9.width()));
    EXPECT_EQ(p[8], at9.width());
    EXPECT_EQ(caption, "Velkaron Pro");
    ASSERT_NE(store()->font(p[10]), nullptr);
    EXPECT_EQ(store()->font(p[10])->pixelSize(), 12);  // 9 points at 96 dpi
    EXPECT_EQ(store()->fontCount(), 1);

    // Prepared again (stored first), the earlier font goes and the width counts once.
    store()->UpdatePanelID(p, caption, false);
    // This copy starts with the strip already counted (132 wide, strip 32). Preparing it again
    // must not add another 32, and must drop the font stored for the earlier panel. GRADIENT is
    // added into the kind flags, and FCOLOR 255 goes to entry 7.
    PanelArray again{p[0], at9.width(), 60, 23, 32, 0, 0, 0, 0, 17, 0};
    QString text = "{SIDEBAR:TEXT|CAPTION:Velkaron Pro|GRADIENT|FCOLOR:255}";
    menus::MenuPicture none;
    menus::prepareSideBar(&window, text, again, none);
    EXPECT_EQ(again[0], 132);
    EXPECT_EQ(again[9], menus::kSideBarText | menus::kSideBarGradient);
    EXPECT_EQ(again[7], 255);
    EXPECT_EQ(store()->fontCount(), 1);
    EXPECT_EQ(store()->font(p[10]), nullptr);
}

TEST_F(SideBar, NoSideBarWhereNothingFitsOrNoPictureIsKnown) {
    // Wider than the panel is high, even at 4 points: the popup is as wide as its items.
    for (const char* markUp : {"{SIDEBAR:TEXT|CAPTION:A caption far too long to fit}",
                               "{SIDEBAR:TEXT|CAPTION:x|WIDTH:0}", "{SIDEBAR:12345}", "{SIDEBAR:0}",
                               "{SIDEBAR:missingControl}", "{SIDEBAR:99999999999}"}) {
        // Each case is a caption too long even at 4 points for a panel 20 high, a width of 0, an
        // unregistered number, an unknown control or an overflowing number. Each leaves no strip
        // and no font, with the width unchanged at 100.
        const PanelArray p = prepare(markUp, 20);
        EXPECT_EQ(p[10], 0) << markUp;
        EXPECT_EQ(p[4], 0) << markUp;
        EXPECT_EQ(p[0], 100) << markUp;
    }
    EXPECT_EQ(store()->fontCount(), 0);
    // A picture with no room to scale into: a strip of width 0 or less, a panel of height 0.
    QPixmap bar(20, 300);
    // The picture is known but has no room: a strip of width 0 or less, or a panel of height 0.
    bar.fill(Qt::blue);
    menus::registerPicture(7, {bar, menus::PictureKind::Bitmap});
    EXPECT_EQ(prepare("{SIDEBAR:7|WIDTH:0}", 200)[10], 0);
    EXPECT_EQ(prepare("{SIDEBAR:7|WIDTH:-3}", 200)[10], 0);
    EXPECT_EQ(prepare("{SIDEBAR:7}", 0)[10], 0);
}

TEST_F(SideBar, RegisteredPicturesByNumber) {
    QPixmap bar(20, 300);
    bar.fill(QColor(0, 0, 200));
    menus::registerPicture(7, {bar, menus::PictureKind::Bitmap});
    QPixmap icon(32, 32);
    icon.fill(Qt::transparent);
    menus::registerPicture(8, {icon, menus::PictureKind::Icon});

    // The caption starts non-empty to show that a picture side bar clears it.
    QString caption = "x";
    menus::MenuPicture shown;
    PanelArray p = prepare("{SIDEBAR:7}", 200, &caption, &shown);
    // Entry 10 holds the picture's number, and entry 7 its placed size 13 by 200, as placePicture
    // gives for 20 by 300. Entry 5 holds its place 9, 0, and the popup grows by the default 32.
    EXPECT_EQ(p[10], 7);
    EXPECT_EQ(p[9], menus::kSideBarBitmap | menus::kSideBarPicture);
    EXPECT_EQ(p[7], menus::makeLong(13, 200));
    EXPECT_EQ(p[5], menus::makeLong(9, 0));
    EXPECT_EQ(p[0], 132);
    EXPECT_EQ(caption, "");
    // The shown pixmap has the registered one's cache key.
    EXPECT_EQ(shown.pixmap.cacheKey(), bar.cacheKey());
    // The corner's colour, and gradients only for text.
    p = prepare("{SIDEBAR:7|BCOLOR:BACK|GRADIENT}", 200);
    // BACK takes the picture's corner colour: blue 200 lands at 200 << 16 in this colour value.
    // The flags stay those of a bitmap picture, so GRADIENT adds nothing.
    EXPECT_EQ(p[6], 200 << 16);
    EXPECT_EQ(p[9], 10);

    // An icon counts as large as its hot spot: 16 by 16.
    p = prepare("{SIDEBAR:8|WIDTH:40}", 100);
    // The 32 by 32 icon counts as 16 by 16. In a 40 strip, x = (40 - 16) / 2 = 12 and y = (100 -
    // 16) / 2 = 42, and the width becomes 100 + 40.
    EXPECT_EQ(p[9], menus::kSideBarIcon | menus::kSideBarPicture);
    EXPECT_EQ(p[7], menus::makeLong(16, 16));
    EXPECT_EQ(p[5], menus::makeLong(12, 42));
    EXPECT_EQ(p[0], 140);
}

// "logo(2)" finds the label named logo_2, while logo(3) matches nothing. The labels belong to the
// area or the child, so they go with the window.
TEST_F(SideBar, AControlsPictureOnTheActiveChildOrTheWindowItself) {
    QPixmap own(16, 16);
    own.fill(Qt::red);
    auto* ownLabel = new QLabel(area);
    ownLabel->setObjectName("logo_2");
    ownLabel->setPixmap(own);
    window.show();
    menus::MenuPicture shown;
    PanelArray p = prepare("{SIDEBAR:logo(2)}", 100, nullptr, &shown);
    EXPECT_NE(p[10], 0);
    EXPECT_EQ(shown.pixmap.toImage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(p[7], menus::makeLong(16, 16));
    EXPECT_EQ(prepare("{SIDEBAR:logo(3)}", 100)[10], 0);

    // With an active child only the child's controls count.
    auto* child = new QWidget;
    // Once a child is active, the window's own label is no longer found until the child has a
    // label of that name.
    QMdiSubWindow* sub = area->addSubWindow(child);
    sub->show();
    area->setActiveSubWindow(sub);
    EXPECT_EQ(prepare("{SIDEBAR:logo(2)}", 100)[10], 0);
    QPixmap theirs(16, 16);
    theirs.fill(Qt::green);
    auto* childLabel = new QLabel(child);
    childLabel->setObjectName("logo_2");
    childLabel->setPixmap(theirs);
    p = prepare("{SIDEBAR:logo(2)}", 100, nullptr, &shown);
    EXPECT_NE(p[10], 0);
    EXPECT_EQ(shown.pixmap.toImage().pixelColor(0, 0), QColor(Qt::green));
}

// The separator before the first item carries the mark-up. prepareMenuPopup sizes the panel from
// the widest item plus 12 and 5 plus the 24 strip, and stores the caption for GetPanelInformation.
TEST_F(SideBar, APopupWithASideBarIsPreparedWithIt) {
    QAction* side = popup->insertSeparator(first);
    side->setProperty(menus::kCaptionProperty, "{SIDEBAR:TEXT|CAPTION:Hi|WIDTH:24}");
    popup->addAction("Two");
    menus::prepareMenuPopup(popup);
    const int widest = qMax(textWidth("One"), textWidth("Two"));
    ASSERT_TRUE(store()->SetMenuID(first, popup, false));
    EXPECT_EQ(store()->PanelWidth(), widest + 12 + 5 + 24);
    EXPECT_EQ(store()->SideBarWidth(), 24);
    EXPECT_TRUE(store()->SideBarIsText());
    PanelArray panel{};
    QString text;
    store()->GetPanelInformation(panel, text);
    EXPECT_EQ(text, "Hi");
    // Opened again after an item changed: the strip is counted once and made again.
    popup->actions().last()->setText("Two and more");
    menus::prepareMenuPopup(popup);
    ASSERT_TRUE(store()->SetMenuID(first, popup, false));
    EXPECT_EQ(store()->PanelWidth(), textWidth("Two and more") + 12 + 5 + 24);
    EXPECT_EQ(store()->fontCount(), 1);
}

}  // namespace
