#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTest>
#include <memory>

#include "menufixture.h"
#include "menus/caption.h"
#include "menus/engine.h"
#include "menus/words.h"

namespace {

using menus::clsMyMenu;

QAction* addCaptioned(QMenu* menu, const QString& caption) {
    QAction* a = menu->addAction(menus::parseMenuCaption(caption, 21).text);
    a->setProperty(menus::kCaptionProperty, caption);
    return a;
}

void setCaption(QAction* a, const QString& caption) {
    a->setProperty(menus::kCaptionProperty, caption);
    a->setText(menus::parseMenuCaption(caption, 21).text);
}

class Engine : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        window = std::make_unique<QMainWindow>();
        window->menuBar()->setNativeMenuBar(false);
        file = window->menuBar()->addMenu("&File");
        exportItem = addCaptioned(file, "{img:18}&Export Symbols");
        format = addCaptioned(file, "{img:12}&Amibroker");
        file->addSeparator();
        hidden = addCaptioned(file, "{img:2}A caption far wider than any other of this popup");
        hidden->setVisible(false);
        exitItem = addCaptioned(file, "&Exit");
        tools = window->menuBar()->addMenu("&Tools");
        titled = addCaptioned(tools, "-Options");
        sub = tools->addMenu("&Update Market");
        sub->menuAction()->setProperty(menus::kCaptionProperty, "&Update Market");
        addCaptioned(sub, "Amsterdam");
        window->resize(400, 300);
        window->show();
    }
    void TearDown() override {
        menus::detachMenus(window.get());
        window.reset();
        MenuTest::TearDown();
    }
    clsMyMenu* store() const { return menus::menuStore(window.get()); }
    // The record of an item, selected in the store.
    clsMyMenu& item(QAction* action, QMenu* popup) {
        EXPECT_TRUE(store()->SetMenuID(action, popup, false)) << action->text().toStdString();
        return *store();
    }
    static int itemHeight() { return qMax(metrics().height(), 10) + 6; }

    std::unique_ptr<QMainWindow> window;
    QMenu* file = nullptr;
    QMenu* tools = nullptr;
    QMenu* sub = nullptr;
    QAction* exportItem = nullptr;
    QAction* format = nullptr;
    QAction* hidden = nullptr;
    QAction* exitItem = nullptr;
    QAction* titled = nullptr;
};

TEST_F(Engine, AttachTwiceActsOnceAndDetachGivesTheMenusBack) {
    QStyle* own = file->style();
    menus::attachMenus(window.get(), TestImages());
    clsMyMenu* first = store();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(menus::engineRunning());
    EXPECT_EQ(first->TotalIcons(), 21);
    EXPECT_EQ(first->MainMenuID, window->menuBar());
    EXPECT_EQ(first->ParentForm, window.get());
    menus::attachMenus(window.get(), TestImages(3));
    EXPECT_EQ(store(), first);
    EXPECT_EQ(store()->TotalIcons(), 21);
    // Every popup of the bar, submenus and popups added later too, has the engine's style,
    // one of its own; the application's style object is never the proxy's base.
    for (QMenu* m : {file, tools, sub}) {
        EXPECT_NE(m->style(), own);
        EXPECT_NE(m->style(), QApplication::style());
    }
    EXPECT_NE(file->style(), tools->style());
    QMenu* late = window->menuBar()->addMenu("&Late");
    QMenu* lateSub = late->addMenu("Deeper");
    EXPECT_EQ(menus::windowOfPopup(late), window.get());
    EXPECT_EQ(menus::windowOfPopup(lateSub), window.get());

    menus::prepareMenuPopup(tools);
    EXPECT_TRUE(titled->isSeparator());
    EXPECT_TRUE(menus::menuFontsCreated());

    menus::detachMenus(window.get());
    EXPECT_EQ(store(), nullptr);
    EXPECT_FALSE(menus::engineRunning());
    EXPECT_FALSE(menus::menuFontsCreated());
    for (QMenu* m : {file, tools, sub, late}) EXPECT_EQ(m->style(), QApplication::style());
    EXPECT_FALSE(titled->isSeparator());
    EXPECT_EQ(menus::windowOfPopup(file), nullptr);
    menus::detachMenus(window.get());  // nothing the second time
    EXPECT_FALSE(menus::engineRunning());

    // Attached again, the engine works as on its first start.
    menus::attachMenus(window.get(), TestImages());
    menus::prepareMenuPopup(file);
    ASSERT_TRUE(store()->SetMenuID(exportItem, file, false));
    EXPECT_EQ(store()->Icon(), 18);
}

TEST_F(Engine, AWindowNeverAttachedIsLeftAlone) {
    menus::attachMenus(window.get(), TestImages());
    QMainWindow other;
    menus::detachMenus(&other);
    EXPECT_NE(store(), nullptr);
    EXPECT_NE(file->style(), QApplication::style());
}

TEST_F(Engine, APopupIsMeasuredAndQtLaysItOutAtThoseSizes) {
    menus::attachMenus(window.get(), TestImages());
    menus::prepareMenuPopup(file);
    const int h = itemHeight();
    EXPECT_EQ(item(exportItem, file).ItemHeight(), h);
    EXPECT_EQ(store()->Caption(), "&Export Symbols");
    EXPECT_EQ(store()->OriginalCaption(), "{img:18}&Export Symbols");
    EXPECT_EQ(store()->Icon(), 18);
    EXPECT_EQ(store()->ItemWidth(), menus::makeLong(textWidth("&Export Symbols"), 0));
    EXPECT_EQ(item(format, file).Icon(), 12);
    EXPECT_EQ(item(exitItem, file).Icon(), 0);
    // The hidden item was passed over: it neither widens the popup nor has a record.
    EXPECT_FALSE(store()->SetMenuID(hidden, file, false));
    const int widest = qMax(textWidth("&Export Symbols"), textWidth("&Amibroker"));
    const int panelWidth = widest + 12 + 23;
    EXPECT_EQ(store()->PanelWidth(), panelWidth);
    EXPECT_EQ(store()->HotKeyEdge(), widest + 12);
    EXPECT_EQ(store()->PanelHeight(), 3 * h + 5);
    menus::PanelArray panel{};
    QString text;
    store()->GetPanelInformation(panel, text);
    EXPECT_EQ(panel[3], 23);
    EXPECT_EQ(panel[4], 0);
    EXPECT_EQ(panel[10], 0);

    // Opened for real: one preparation in the loop, and the items at the engine's sizes.
    file->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
    EXPECT_TRUE(menus::menuLoopRunning());
    EXPECT_TRUE(menus::preparedInThisLoop(file));
    EXPECT_EQ(menus::currentPopupMenu(), file);
    // Every item is the panel's width and the room the system adds for a submenu's arrow.
    EXPECT_EQ(file->actionGeometry(exportItem).size(),
              QSize(panelWidth + menus::kCheckMarkRoom, h));
    EXPECT_EQ(file->actionGeometry(exitItem).size(), QSize(panelWidth + menus::kCheckMarkRoom, h));
    EXPECT_EQ(file->actionGeometry(file->actions().at(2)).height(), 5);
    EXPECT_TRUE(file->actionGeometry(hidden).isEmpty());
    // Frame and margins come from the style: the items fill the panel.
    const int frame = file->style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, file);
    const int hMargin = file->style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, file);
    EXPECT_EQ(file->sizeHint().width(), panelWidth + menus::kCheckMarkRoom + 2 * (frame + hMargin));

    // A submenu opens inside the same loop; the loop ends when the last popup hides.
    tools->popup(window->mapToGlobal(QPoint(100, 10)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools->isVisible(); }));
    EXPECT_TRUE(menus::menuLoopRunning());
    tools->hide();
    file->hide();
    QApplication::processEvents();
    EXPECT_FALSE(menus::menuLoopRunning());
}

// Home and End select the first and the last item the arrow keys stop at, without opening a
// submenu; with a modifier they are left to the popup.
TEST_F(Engine, HomeAndEndSelectTheFirstAndLastItem) {
    menus::attachMenus(window.get(), TestImages());
    file->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
    file->setActiveAction(format);
    QTest::keyClick(file, Qt::Key_End);
    EXPECT_EQ(file->activeAction(), exitItem);
    QTest::keyClick(file, Qt::Key_Home);
    EXPECT_EQ(file->activeAction(), exportItem);
    QTest::keyClick(file, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(file->activeAction(), exportItem);
    file->hide();

    tools->popup(window->mapToGlobal(QPoint(100, 10)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools->isVisible(); }));
    QTest::keyClick(tools, Qt::Key_Home);
    EXPECT_EQ(tools->activeAction(), sub->menuAction());  // the title is no item
    QTest::keyClick(tools, Qt::Key_End);
    EXPECT_EQ(tools->activeAction(), sub->menuAction());
    QApplication::processEvents();
    EXPECT_FALSE(sub->isVisible());
    tools->hide();
}

TEST_F(Engine, SeparatorsTitlesAndSideBarItems) {
    QAction* side = tools->addAction("{SIDEBAR:TEXT|CAPTION:Hi}");
    QAction* empty = tools->addAction(QString());
    menus::attachMenus(window.get(), TestImages());
    menus::prepareMenuPopup(tools);
    // "-Options": a titled separator measured in the title font.
    QFont title = testMenuFont();
    title.setFamily("Tahoma");
    title.setPixelSize(10);
    EXPECT_TRUE(titled->isSeparator());
    EXPECT_EQ(item(titled, tools).Status(), menus::kStatusSeparator);
    EXPECT_EQ(store()->Caption(), "Options");
    EXPECT_EQ(store()->ItemHeight(), QFontMetrics(title).height() + 6);
    EXPECT_EQ(menus::loWord(store()->ItemWidth()),
              QFontMetrics(title).size(Qt::TextShowMnemonic, "Options  ").width());
    EXPECT_TRUE(empty->isSeparator());
    EXPECT_EQ(item(empty, tools).ItemHeight(), 5);
    EXPECT_TRUE(side->isSeparator());
    EXPECT_EQ(item(side, tools).Status(), menus::kStatusSideBar);
    EXPECT_EQ(store()->ItemHeight(), 0);
    // The submenu's item is an ordinary item.
    EXPECT_FALSE(sub->menuAction()->isSeparator());
    EXPECT_EQ(item(sub->menuAction(), tools).Caption(), "&Update Market");

    // A caption that no longer makes a separator gives the action back its kind.
    setCaption(titled, "&Options");
    menus::prepareMenuPopup(tools);
    EXPECT_FALSE(titled->isSeparator());
    EXPECT_EQ(item(titled, tools).Status(), 0);

    menus::detachMenus(window.get());
    EXPECT_FALSE(side->isSeparator());
    EXPECT_FALSE(empty->isSeparator());
}

TEST_F(Engine, PreparedOncePerLoopAndAgainAfterACaptionChange) {
    menus::attachMenus(window.get(), TestImages());
    menus::menuLoopBegins();
    menus::prepareMenuPopup(file);
    const qint32 width = item(exportItem, file).PanelWidth();
    const qint32 records = store()->MenuIDcount();
    // The settings load switches a format on: within the loop nothing is prepared again.
    setCaption(format, "{img:13}&Amibroker");
    menus::prepareMenuPopup(file);
    EXPECT_EQ(item(format, file).Icon(), 12);
    menus::menuLoopEnds();

    // The next opening re-measures that item alone; the others are summed from their records.
    menus::prepareMenuPopup(file);
    EXPECT_EQ(item(format, file).Icon(), 13);
    EXPECT_EQ(store()->OriginalCaption(), "{img:13}&Amibroker");
    EXPECT_EQ(store()->MenuIDcount(), records);
    EXPECT_EQ(store()->PanelWidth(), width);

    // A wider caption widens the popup; a shortcut goes to its own column.
    setCaption(exitItem, "E&xit the program\tCtrl+Q");
    menus::prepareMenuPopup(file);
    const int text = textWidth("E&xit the program");
    const int key = textWidth("Ctrl+Q");
    EXPECT_EQ(item(exitItem, file).Caption(), "E&xit the program Ctrl+Q");
    EXPECT_EQ(store()->HotKeyPos(), QString("E&xit the program").size() + 1);
    EXPECT_EQ(store()->ItemWidth(), menus::makeLong(text, key));
    EXPECT_EQ(store()->PanelWidth(), text + 12 + key + 23);
    EXPECT_EQ(store()->HotKeyEdge(), text + 12);
    // Measured again without a shortcut, the item has none.
    setCaption(exitItem, "&Exit");
    menus::prepareMenuPopup(file);
    EXPECT_EQ(item(exitItem, file).HotKeyPos(), 0);
    EXPECT_EQ(store()->PanelWidth(), width);
}

TEST_F(Engine, RecordsGoWithTheirPopup) {
    menus::attachMenus(window.get(), TestImages());
    menus::prepareMenuPopup(file);
    menus::prepareMenuPopup(sub);
    EXPECT_EQ(store()->PanelIDcount(), 2);
    delete sub;
    EXPECT_EQ(store()->PanelIDcount(), 1);
    EXPECT_EQ(store()->GetPanelID(1), file);
    EXPECT_EQ(store()->MenuIDcount(), 4);
    // A popup made later at any address starts without records.
    QMenu* again = tools->addMenu("Again");
    addCaptioned(again, "Lisbon");
    menus::prepareMenuPopup(again);
    EXPECT_EQ(store()->PanelIDcount(), 2);
    EXPECT_TRUE(item(again->actions().at(0), again).Caption() == "Lisbon");
}

TEST_F(Engine, OpenWindowsAndTheMdiChildPath) {
    bool isMDI = false;
    QMainWindow frame;
    auto* area = new QMdiArea;
    frame.setCentralWidget(area);
    const int at = menus::findFormIndex(&frame, isMDI);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(isMDI);
    EXPECT_EQ(menus::formAt(at), &frame);
    isMDI = true;
    EXPECT_GE(menus::findFormIndex(window.get(), isMDI), 0);
    EXPECT_TRUE(isMDI);  // left as the caller set it
    isMDI = false;
    EXPECT_GE(menus::findFormIndex(window.get(), isMDI), 0);
    EXPECT_FALSE(isMDI);
    EXPECT_EQ(menus::findFormIndex(file, isMDI), -1);

    // A child registers; its activation hands its records to the frame and marks its
    // system menu as the toolkit's.
    menus::attachMenus(&frame, TestImages());
    auto* child = new QWidget;
    QMdiSubWindow* subWindow = area->addSubWindow(child);
    frame.show();
    menus::attachMenus(child, TestImages());
    subWindow->show();
    area->setActiveSubWindow(subWindow);
    menus::mdiChildActivated(child);
    EXPECT_EQ(menus::menuStore(child)->ParentForm, &frame);
    EXPECT_EQ(menus::menuStore(child)->ChildStatus, 1);
    EXPECT_TRUE(menus::menuStore(&frame)->GetSetMDIchildSysMenu(subWindow->systemMenu(), false));
    menus::detachMenus(child);
    menus::detachMenus(&frame);
}

}  // namespace
