#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <memory>
#include <set>

#include "menufixture.h"
#include "menus/caption.h"
#include "menus/drawing.h"
#include "menus/sidebar.h"

namespace {

using namespace menus;

const QColor kMenu(212, 208, 200);
const QColor kMenuText(0, 0, 0);
const QColor kHighlight(10, 36, 106);
const QColor kHighlightText(255, 255, 254);
const QColor kGray(128, 128, 128);
const QColor kLight3D(230, 230, 230);
const QColor kButtonHighlight(255, 255, 255);
const QColor kButtonShadow(64, 64, 64);
const QColor kDarkShadow(10, 10, 10);

QPalette fixedPalette() {
    QPalette p;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, kMenu);
        p.setColor(g, QPalette::WindowText, g == QPalette::Disabled ? kGray : kMenuText);
        p.setColor(g, QPalette::Highlight, kHighlight);
        p.setColor(g, QPalette::HighlightedText, kHighlightText);
        p.setColor(g, QPalette::Midlight, kLight3D);
        p.setColor(g, QPalette::Light, kButtonHighlight);
        p.setColor(g, QPalette::Dark, kButtonShadow);
        p.setColor(g, QPalette::Shadow, kDarkShadow);
    }
    return p;
}

// A canvas in the menu colour with the primitives drawing on it.
class Canvas : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        setMenuPalette(fixedPalette());
        image = QImage(40, 30, QImage::Format_RGB32);
        image.fill(kMenu);
        painter = std::make_unique<QPainter>(&image);
        setMenuDC(painter.get());
    }
    void TearDown() override {
        setMenuDC(nullptr);
        painter.reset();
        MenuTest::TearDown();
    }
    QColor at(int x, int y) const { return image.pixelColor(x, y); }
    // The pixels that are no longer the menu colour.
    std::set<std::pair<int, int>> painted(const QColor& colour) const {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour) out.insert({x, y});
        return out;
    }

    QImage image;
    std::unique_ptr<QPainter> painter;
};

TEST_F(Canvas, RectanglesAndLinesLeaveOutTheirFarEdges) {
    painter->setPen(createSolidPen(1, Qt::red));
    painter->setBrush(Qt::blue);
    drawRectangle(2, 3, 6, 7);
    for (int x = 2; x <= 5; ++x) {
        EXPECT_EQ(at(x, 3), QColor(Qt::red));
        EXPECT_EQ(at(x, 6), QColor(Qt::red));
        EXPECT_EQ(at(x, 7), kMenu);
    }
    EXPECT_EQ(at(3, 4), QColor(Qt::blue));
    EXPECT_EQ(at(4, 5), QColor(Qt::blue));
    EXPECT_EQ(at(6, 4), kMenu);
    EXPECT_EQ(at(5, 4), QColor(Qt::red));

    painter->setPen(createSolidPen(1, Qt::green));
    drawLineTo({10, 20}, {15, 20});
    drawLineTo({20, 25}, {20, 21});
    EXPECT_EQ(painted(Qt::green), (std::set<std::pair<int, int>>{{10, 20},
                                                                 {11, 20},
                                                                 {12, 20},
                                                                 {13, 20},
                                                                 {14, 20},
                                                                 {20, 25},
                                                                 {20, 24},
                                                                 {20, 23},
                                                                 {20, 22}}));
    // Without a painter nothing is drawn.
    setMenuDC(nullptr);
    drawRectangle(0, 0, 40, 30);
    EXPECT_EQ(at(0, 0), kMenu);
}

TEST_F(Canvas, FramesTheirLinesTwoPixelsInside) {
    drawEdge3D(0, 10, 20, 12, true, false);
    std::set<std::pair<int, int>> light{{2, 12}, {2, 11}};
    for (int x = 2; x <= 17; ++x) light.insert({x, 10});
    std::set<std::pair<int, int>> shadow{{18, 10}, {18, 11}};
    for (int x = 3; x <= 18; ++x) shadow.insert({x, 12});
    EXPECT_EQ(painted(kButtonHighlight), light);
    EXPECT_EQ(painted(kButtonShadow), shadow);
    // Sunken swaps the colours; not drawn puts the menu colour back.
    drawEdge3D(0, 10, 20, 12, true, true);
    EXPECT_EQ(painted(kButtonShadow), light);
    drawEdge3D(0, 10, 20, 12, false, true);
    EXPECT_TRUE(painted(kButtonShadow).empty());
    EXPECT_TRUE(painted(kButtonHighlight).empty());
}

TEST_F(Canvas, TheCheckMarkIsItsFourteenPixels) {
    drawCheckMark(MenuRect{0, 4, 40, 20}, kMenuText, 3);
    const std::set<std::pair<int, int>> tick{{1, 4}, {2, 4}, {2, 5}, {3, 5}, {3, 6},
                                             {4, 6}, {4, 5}, {4, 4}, {5, 4}, {5, 3},
                                             {5, 2}, {6, 2}, {6, 1}, {7, 1}};
    std::set<std::pair<int, int>> expected;
    for (auto [x, y] : tick) expected.insert({9 + x, 10 + y});
    EXPECT_EQ(painted(kMenuText), expected);
}

TEST_F(Canvas, TextCentredAndItsAccessKey) {
    painter->setFont(testMenuFont());
    const int w = textWidth("Options");
    MenuRect r{0, 0, 220, 18};
    drawMenuText(0, 3, r, "Options", QString(), 0, kHighlight, true, 20);
    EXPECT_EQ(r.left, 20 + (220 - 20 - w) / 2);
    EXPECT_EQ(r.right, r.left + w);
    EXPECT_EQ(r.top, 3);
    MenuRect plain{0, 0, 40, 18};
    drawMenuText(5, 2, plain, "A", "B", 17, kHighlight, false, 0);
    EXPECT_EQ(plain.left, 22);

    // "&E" underlines the E; "&&" shows one "&".
    const auto render = [](const QString& text, int flags) {
        QImage img(120, 24, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(testMenuFont());
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, 120, 24), flags, text);
        return img;
    };
    const int base = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    QImage marked(120, 24, QImage::Format_RGB32);
    marked.fill(Qt::white);
    {
        QPainter p(&marked);
        p.setFont(testMenuFont());
        setMenuDC(&p);
        MenuRect m{0, 0, 120, 24};
        drawMenuText(0, 0, m, "&Export && more", QString(), 0, Qt::black, false, 0);
        setMenuDC(painter.get());
    }
    const QImage shown = render("Export & more", base);
    EXPECT_NE(marked, shown);
    const int eWidth = textWidth("E");
    for (int y = 0; y < 24; ++y)
        for (int x = eWidth + 1; x < 120; ++x)
            ASSERT_EQ(marked.pixel(x, y), shown.pixel(x, y)) << x << "," << y;
}

TEST_F(Canvas, IconsTransparentBitmapsAndTheEmbossedLook) {
    // A bitmap whose corner colour is left out.
    QImage bitmap(4, 4, QImage::Format_RGB32);
    bitmap.fill(Qt::magenta);
    bitmap.setPixelColor(1, 1, Qt::black);
    qint32 transparent = -1;
    drawTransparentBitmap(bitmap, 10, 10, 4, 4, 0, 0, transparent);
    EXPECT_EQ(transparent, colourValue(Qt::magenta));
    EXPECT_EQ(painted(QColor(Qt::black)), (std::set<std::pair<int, int>>{{11, 11}}));
    EXPECT_TRUE(painted(QColor(Qt::magenta)).empty());

    // Mode 2 draws a bitmap opaque; an icon keeps its alpha in every mode.
    drawMenuIcon({QPixmap::fromImage(bitmap), PictureKind::Bitmap}, MenuRect{20, 0, 0, 0}, false,
                 true, 2, 0, 0, 4, 4, -1);
    EXPECT_EQ(at(20, 0), QColor(Qt::magenta));
    QImage icon(8, 8, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    icon.setPixelColor(2, 2, Qt::black);
    drawMenuIcon({QPixmap::fromImage(icon), PictureKind::Icon}, MenuRect{30, 0, 0, 0}, false, true,
                 2, 0, 0, 4, 4, -1);  // scaled to 4 by 4
    EXPECT_EQ(at(30, 0), kMenu);
    EXPECT_EQ(at(31, 1), QColor(Qt::black));

    // Disabled: the highlight one pixel right and down, then the shadow in place, each kept
    // where the work image is white.
    drawMenuIcon({QPixmap::fromImage(icon), PictureKind::Icon}, MenuRect{0, 20, 0, 0}, true, true,
                 0, 0, 0, 8, 8, -1);
    EXPECT_EQ(painted(kButtonShadow), (std::set<std::pair<int, int>>{{2, 22}}));
    EXPECT_EQ(painted(kButtonHighlight), (std::set<std::pair<int, int>>{{3, 23}}));

    // The raster operation bit by bit.
    QImage target(1, 1, QImage::Format_RGB32);
    target.fill(QColor(0x12, 0x34, 0x56));
    QImage work(1, 1, QImage::Format_RGB32);
    work.fill(QColor(0xF0, 0x0F, 0xFF));
    rasterPSDPxax(target, {0, 0}, work, QColor(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(target.pixel(0, 0) & 0xFFFFFF, qRgb(0x1B, 0xC4, 0x56) & 0xFFFFFF);
}

TEST(SideBarGradient, RowsDarkenByTheRowFormula) {
    const QImage strip = sideBarGradient(colourValue(QColor(200, 200, 200)), 3, 64, kMenu);
    const auto row = [&](int y) { return strip.pixelColor(2, y); };
    for (int y = 0; y <= 15; ++y) EXPECT_EQ(row(y), QColor(200, 200, 200)) << y;
    EXPECT_EQ(row(16), QColor(199, 199, 199));
    EXPECT_EQ(row(46), QColor(169, 169, 169));
    EXPECT_EQ(row(47), QColor(167, 167, 167));
    EXPECT_EQ(row(62), QColor(137, 137, 137));
    EXPECT_EQ(row(63), kMenu);
    // Each channel on its own, clamped at 0; one row only: nothing drawn.
    const QImage red = sideBarGradient(colourValue(QColor(255, 0, 0)), 1, 10, kMenu);
    EXPECT_EQ(red.pixelColor(0, 1), QColor(255, 0, 0));
    EXPECT_EQ(red.pixelColor(0, 2), QColor(254, 0, 0));
    EXPECT_EQ(red.pixelColor(0, 8), QColor(246, 0, 0));
    EXPECT_EQ(red.pixelColor(0, 9), kMenu);
    EXPECT_EQ(sideBarGradient(colourValue(QColor(9, 9, 9)), 2, 1, kMenu).pixelColor(0, 0), kMenu);
}

// A window whose popups the engine paints, rendered offscreen at one pixel a pixel.
class Painted : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        window = std::make_unique<QMainWindow>();
        window->menuBar()->setNativeMenuBar(false);
        file = window->menuBar()->addMenu("&File");
        withIcon = add(file, "{img:3}&Export Symbols");
        plainSep = file->addSeparator();
        disabled = add(file, "{img:4}&Import Symbols");
        disabled->setEnabled(false);
        titled = add(file, "-Options");
        sub = file->addMenu("&Update Market");
        add(sub, "Amsterdam");
        view = window->menuBar()->addMenu("&View");
        checkedItem = add(view, "&Small Icons");
        checkedItem->setCheckable(true);
        checkedItem->setChecked(true);
        add(view, "&Large Icons");
        for (QMenu* m : {file, view, sub}) m->setPalette(fixedPalette());
        window->resize(500, 400);
        window->show();
        menus::attachMenus(window.get(), TestImages());
    }
    void TearDown() override {
        menus::detachMenus(window.get());
        window.reset();
        MenuTest::TearDown();
    }
    static QAction* add(QMenu* menu, const QString& caption) {
        QAction* a = menu->addAction(menus::parseMenuCaption(caption, 21).text);
        a->setProperty(menus::kCaptionProperty, caption);
        return a;
    }
    // Opens a popup and renders it whole, or only a region of it.
    QImage open(QMenu* menu, const QRegion& region = {}) {
        menu->popup(window->mapToGlobal(QPoint(20, 20)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
        return render(menu, region);
    }
    static QImage render(QMenu* menu, const QRegion& region = {}) {
        QImage img(menu->size(), QImage::Format_RGB32);
        img.setDevicePixelRatio(1);
        img.fill(Qt::magenta);
        // A region is rendered at its own place.
        menu->render(&img, region.boundingRect().topLeft(), region);
        return img;
    }

    std::unique_ptr<QMainWindow> window;
    QMenu* file = nullptr;
    QMenu* view = nullptr;
    QMenu* sub = nullptr;
    QAction* withIcon = nullptr;
    QAction* plainSep = nullptr;
    QAction* disabled = nullptr;
    QAction* titled = nullptr;
    QAction* checkedItem = nullptr;
};

TEST_F(Painted, ItemsWithIconsSelectedAndNot) {
    file->popup(window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
    file->setActiveAction(withIcon);
    const QImage img = render(file);
    const QRect r = file->actionGeometry(withIcon);
    const auto px = [&](int x, int y) { return img.pixelColor(r.left() + x, r.top() + y); };
    // iconColumn 28, sideBarEdge 0, textLeft 28: the fill starts at 26.
    EXPECT_EQ(px(26, 1), kHighlight);
    EXPECT_EQ(px(r.width() - 1, r.height() - 1), kHighlight);
    EXPECT_EQ(px(25, 1), kMenu);
    // The icon (image 3, its colour 30,0,0) covers 4 to 19, centred in the height.
    const int iconTop = (r.height() - 16) / 2;
    EXPECT_EQ(px(4, iconTop), QColor(30, 0, 0));
    EXPECT_EQ(px(19, iconTop + 15), QColor(30, 0, 0));
    EXPECT_EQ(px(20, iconTop), kMenu);
    // The raised frame: lines at 2 and 21, top and bottom at 0 and h - 1.
    EXPECT_EQ(px(2, 5), kButtonHighlight);
    EXPECT_EQ(px(21, 5), kButtonShadow);
    EXPECT_EQ(px(10, 0), kButtonHighlight);
    EXPECT_EQ(px(10, r.height() - 1), kButtonShadow);
    // The caption in the highlight text colour from 28 on, its top 3 below the item's.
    bool text = false;
    for (int x = 28; x < 28 + textWidth("&Export Symbols"); ++x)
        for (int y = 3; y < r.height(); ++y) text |= px(x, y) == kHighlightText;
    EXPECT_TRUE(text);
    for (int y = 0; y < r.height(); ++y) EXPECT_NE(px(27, y), kHighlightText);
}

// Every popup stands out from the window under it by the system's raised border, two lines on
// each side, the items inside it.
TEST_F(Painted, PopupsHaveTheRaisedBorder) {
    for (QMenu* menu : {file, view}) {
        const QImage img = open(menu);
        const int w = img.width(), h = img.height();
        const int midX = w / 2, midY = h / 2;
        EXPECT_EQ(img.pixelColor(0, midY), kLight3D);
        EXPECT_EQ(img.pixelColor(midX, 0), kLight3D);
        EXPECT_EQ(img.pixelColor(1, midY), kButtonHighlight);
        EXPECT_EQ(img.pixelColor(midX, 1), kButtonHighlight);
        EXPECT_EQ(img.pixelColor(w - 1, midY), kDarkShadow);
        EXPECT_EQ(img.pixelColor(midX, h - 1), kDarkShadow);
        EXPECT_EQ(img.pixelColor(w - 2, midY), kButtonShadow);
        EXPECT_EQ(img.pixelColor(midX, h - 2), kButtonShadow);
        for (QAction* a : menu->actions()) {
            const QRect r = menu->actionGeometry(a);
            EXPECT_GE(r.left(), 2);
            EXPECT_GE(r.top(), 2);
            EXPECT_LE(r.right(), w - 3);
            EXPECT_LE(r.bottom(), h - 3);
        }
        menu->hide();
    }
}

TEST_F(Painted, DisabledSeparatorsAndSubmenus) {
    const QImage img = open(file);
    // The disabled item: engraved text (grey one pixel up and left), embossed icon, no frame.
    const QRect d = file->actionGeometry(disabled);
    bool grey = false;
    for (int x = 27; x < d.width(); ++x)
        for (int y = 2; y < d.height(); ++y)
            grey |= img.pixelColor(d.left() + x, d.top() + y) == kGray;
    EXPECT_TRUE(grey);
    EXPECT_EQ(img.pixelColor(d.left() + 2, d.top() + 5), kMenu);
    EXPECT_EQ(img.pixelColor(d.left() + 4, d.top() + (d.height() - 16) / 2), kButtonShadow);

    // The plain separator: a ridge, highlight at 2 and shadow at h - 2, from 2 to right - 6.
    const QRect s = file->actionGeometry(plainSep);
    ASSERT_EQ(s.height(), 5);
    EXPECT_EQ(img.pixelColor(s.left() + 2, s.top() + 2), kButtonHighlight);
    EXPECT_EQ(img.pixelColor(s.left() + 10, s.top() + 2), kButtonHighlight);
    EXPECT_EQ(img.pixelColor(s.left() + 10, s.top() + 3), kButtonShadow);
    EXPECT_EQ(img.pixelColor(s.right() - 5, s.top() + 3), kButtonShadow);
    EXPECT_EQ(img.pixelColor(s.right() - 4, s.top() + 2), kMenu);
    EXPECT_EQ(img.pixelColor(s.left() + 1, s.top() + 2), kMenu);

    // The titled separator: the title in the highlight colour, centred, ridges at h / 2.
    const QRect t = file->actionGeometry(titled);
    int first = -1;
    int last = -1;
    const int midY = t.height() / 2;
    for (int x = 0; x < t.width(); ++x)
        for (int y = 0; y < t.height(); ++y)
            if (y != midY && y != midY + 1 && img.pixelColor(t.left() + x, t.top() + y) != kMenu) {
                if (first < 0 || x < first) first = x;
                last = qMax(last, x);
            }
    ASSERT_GE(first, 0);
    EXPECT_LE(std::abs((first + last) / 2 - t.width() / 2), 3);
    EXPECT_EQ(img.pixelColor(t.left() + 8, t.top() + t.height() / 2), kButtonHighlight);
    EXPECT_EQ(img.pixelColor(t.left() + 8, t.top() + t.height() / 2 + 1), kButtonShadow);

    // A repaint of one item after the popup opened paints it whole, the separators with it.
    const QImage whole = render(file);
    const QImage part = render(file, QRegion(s.united(t)));
    for (int y = s.top(); y <= t.bottom(); ++y)
        for (int x = s.left(); x <= s.right(); ++x)
            ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
    // The submenu item has the base style's arrow near its right edge.
    const QRect m = file->actionGeometry(sub->menuAction());
    bool arrow = false;
    for (int x = m.width() - 14; x < m.width(); ++x)
        for (int y = 0; y < m.height(); ++y)
            arrow |= img.pixelColor(m.left() + x, m.top() + y) != kMenu;
    EXPECT_TRUE(arrow);
}

// Texts drawn alone, as an item without icons draws them, on a canvas wider than any item.
QImage textsAlone(int height, const QString& caption, const QString& shortcut, int hotKeyEdge) {
    QImage img(600, height, QImage::Format_RGB32);
    img.fill(kMenu);
    QPainter p(&img);
    QPainter* saved = menuDC();
    setMenuDC(&p);
    setMenuPalette(fixedPalette());
    selectMenuFont(true, &p, 0);
    MenuRect rect{0, 0, img.width(), height};
    drawMenuText(10, 3, rect, caption, shortcut, hotKeyEdge, kMenuText, false, 0);
    p.end();
    setMenuDC(saved);
    return img;
}

// The columns in which an image holds anything but the menu colour.
std::set<int> inkColumns(const QImage& img, const QRect& area) {
    std::set<int> out;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixelColor(x, y) != kMenu) out.insert(x - area.left());
    return out;
}

// Every item has a check mark's width beyond the panel, as the system gives an owner-drawn
// item: the widest shortcut is drawn whole, and the arrow of the widest item, a submenu, stands
// clear of its caption.
TEST_F(Painted, TheWidestShortcutAndASubmenusArrowHaveTheirRoom) {
    QMenu* edit = window->menuBar()->addMenu("&Edit");
    QAction* save = add(edit, "&Save as Ctrl+Shift+S");
    QAction* open = add(edit, "&Open");
    QMenu* go = window->menuBar()->addMenu("&Go");
    add(go, "&Back");
    QMenu* recent = go->addMenu("&Recent documents and folders");
    recent->menuAction()->setProperty(kCaptionProperty, "&Recent documents and folders");
    add(recent, "One");
    for (QMenu* m : {edit, go, recent}) m->setPalette(fixedPalette());
    clsMyMenu* store = menuStore(window.get());

    // The shortcut item is its texts, whole, with room to spare.
    const QImage img = this->open(edit);
    ASSERT_TRUE(store->SetMenuID(save, edit, false));
    const int hotKeyEdge = store->HotKeyEdge();
    for (QAction* a : {save, open})
        EXPECT_EQ(edit->actionGeometry(a).width(), store->PanelWidth() + kCheckMarkRoom);
    const QRect s = edit->actionGeometry(save);
    const QImage texts = textsAlone(s.height(), "&Save as ", " Ctrl+Shift+S", hotKeyEdge);
    const std::set<int> ink = inkColumns(texts, QRect(0, 0, texts.width(), s.height()));
    ASSERT_FALSE(ink.empty());
    EXPECT_LT(*ink.rbegin(), s.width() - 1);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            ASSERT_EQ(img.pixelColor(s.left() + x, s.top() + y), texts.pixelColor(x, y))
                << x << "," << y;
    edit->hide();

    // The submenu item is its caption and, right of it and inside the item, the arrow.
    const QImage shown = this->open(go);
    const QRect m = go->actionGeometry(recent->menuAction());
    ASSERT_TRUE(store->SetMenuID(recent->menuAction(), go, false));
    EXPECT_EQ(m.width(), store->PanelWidth() + kCheckMarkRoom);
    const QImage caption = textsAlone(m.height(), "&Recent documents and folders", QString(), 0);
    const int captionEnd = *inkColumns(caption, QRect(0, 0, caption.width(), m.height())).rbegin();
    std::set<int> arrow;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            if (shown.pixelColor(m.left() + x, m.top() + y) != caption.pixelColor(x, y))
                arrow.insert(x);
    ASSERT_FALSE(arrow.empty());
    EXPECT_GT(*arrow.begin(), captionEnd + 1);
    EXPECT_LT(*arrow.rbegin(), m.width() - 1);
    const QByteArray shot = qgetenv("VELKARON_MENU_SCREENSHOT");
    if (!shot.isEmpty()) {
        img.save(QString::fromLocal8Bit(shot) + ".shortcut.png");
        shown.save(QString::fromLocal8Bit(shot) + ".arrow.png");
    }
}

TEST_F(Painted, ACheckedItemWithoutIcons) {
    const QImage img = open(view);
    const QRect r = view->actionGeometry(checkedItem);
    const auto px = [&](int x, int y) { return img.pixelColor(r.left() + x, r.top() + y); };
    // textLeft 10: the check box filled 0 to 4 (a light box with a sunken frame at 0 and 5 over
    // it), the mark at 7 to 13.
    EXPECT_EQ(px(1, 3), kLight3D);
    EXPECT_EQ(px(0, 3), kButtonShadow);  // the sunken frame's left line, at sideBarEdge - 2 + 2
    EXPECT_EQ(px(5, 3), kButtonHighlight);
    EXPECT_EQ(px(6 + 1, 6 + 4), kMenuText);
    EXPECT_EQ(px(6 + 7, 6 + 1), kMenuText);
}

TEST_F(Painted, ASideBarStripWithItsText) {
    QAction* side = view->insertSeparator(checkedItem);
    side->setProperty(menus::kCaptionProperty,
                      "{SIDEBAR:TEXT|CAPTION:Velkaron|BCOLOR:255|FCOLOR:16777215|WIDTH:24}");
    const QImage img = open(view);
    const QRect first = view->actionGeometry(checkedItem);
    // The strip from the items' left edge, 24 wide and as high as the panel, in its colour.
    EXPECT_EQ(img.pixelColor(first.left() + 1, first.top() + 1), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(first.left() + 23, first.top() + first.height()), QColor(255, 0, 0));
    bool white = false;  // the caption's pixels, white on red
    for (int x = 0; x < 24; ++x)
        for (int y = 0; y < 2 * first.height(); ++y)
            white |= img.pixelColor(first.left() + x, first.top() + y).green() > 100;
    EXPECT_TRUE(white);
    // The items start after it: the check box at sideBarEdge 27.
    EXPECT_EQ(img.pixelColor(first.left() + 28, first.top() + 3), kLight3D);
    const QByteArray shot = qgetenv("VELKARON_MENU_SCREENSHOT");
    if (!shot.isEmpty()) {
        img.save(QString::fromLocal8Bit(shot) + ".side.png");
        view->close();
        file->popup(window->mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
        file->setActiveAction(withIcon);
        render(file).save(QString::fromLocal8Bit(shot));
    }
}

}  // namespace
