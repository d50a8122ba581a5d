#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "menufixture.h"
#include "menus/clsmymenu.h"

namespace {

using menus::clsMyMenu;
using menus::PanelArray;

class Store : public ::testing::Test {
  protected:
    QMenu popupA;
    QMenu popupB;
    QAction* one = popupA.addAction("One");
    QAction* two = popupA.addAction("Two");
    clsMyMenu store;
};

TEST_F(Store, SetMenuIdSelectsOrCreatesItemsAndPanels) {
    // Created now: true; the same call again: false, the same record.
    EXPECT_TRUE(store.SetMenuID(one, &popupA, true));
    ASSERT_TRUE(store.setCaption("first"));
    EXPECT_FALSE(store.SetMenuID(one, &popupA, true));
    EXPECT_EQ(store.Caption(), "first");
    EXPECT_EQ(store.MenuIDcount(), 1);
    EXPECT_EQ(store.PanelIDcount(), 1);

    // A popup's later items find its panel; the same action in another popup is another item.
    EXPECT_TRUE(store.SetMenuID(two, &popupA, true));
    EXPECT_TRUE(store.SetMenuID(one, &popupB, true));
    EXPECT_EQ(store.MenuIDcount(), 3);
    EXPECT_EQ(store.PanelIDcount(), 2);
    EXPECT_EQ(store.Caption(), "");

    // Without creating: found answers true; missing answers false, keeps the current item and
    // selects the popup's panel.
    EXPECT_TRUE(store.SetMenuID(one, &popupA, false));
    EXPECT_EQ(store.Caption(), "first");
    store.UpdatePanelID(PanelArray{100, 40, 60, 23, 0, 0, 0, 0, 0, 0, 0}, "", true);
    ASSERT_TRUE(store.SetMenuID(one, &popupB, false));
    EXPECT_FALSE(store.SetMenuID(two, &popupB, false));
    EXPECT_EQ(store.currentAction(), one);  // still popup B's item "one"
    EXPECT_EQ(store.PanelWidth(), 0);       // but popup B's panel
    QMenu unknown;
    EXPECT_FALSE(store.SetMenuID(one, &unknown, false));
}

TEST_F(Store, PanelUpdatesAndReadBack) {
    ASSERT_TRUE(store.SetMenuID(one, &popupA, true));
    const PanelArray whole{150, 44, 80, 23, 32, 0x00050009, 0xC0C0C0, 0x00C8000D, 77, 10, 3};
    store.UpdatePanelID(whole, "side", false);
    PanelArray read{};
    QString text;
    store.GetPanelInformation(read, text);
    const PanelArray expected{166, 44, 80, 23, 32, 0x00050009, 0xC0C0C0, 0x00C8000D, 0, 10, 3};
    EXPECT_EQ(read, expected);  // width + 16, slot 8 never stored
    EXPECT_EQ(text, "side");
    EXPECT_EQ(store.SideBarItem(), 3);
    EXPECT_EQ(store.SideBarWidth(), 32);
    EXPECT_FALSE(store.SideBarIsText());

    // A partial update writes width, height, shortcut edge and icon column only.
    store.UpdatePanelID(PanelArray{1, 2, 3, 5, 9, 9, 9, 9, 9, 4, 9}, "other", true);
    store.GetPanelInformation(read, text);
    const PanelArray partial{17, 2, 3, 5, 32, 0x00050009, 0xC0C0C0, 0x00C8000D, 0, 10, 3};
    EXPECT_EQ(read, partial);
    EXPECT_EQ(text, "side");
    EXPECT_EQ(store.HotKeyEdge(), 3);
    EXPECT_EQ(store.PanelHeight(), 2);
}

TEST_F(Store, FieldsRefuseValuesTheyCannotHold) {
    // No current item: every let fails.
    EXPECT_FALSE(store.setStatus(2));
    EXPECT_FALSE(store.setCaption("x"));
    ASSERT_TRUE(store.SetMenuID(one, &popupA, true));
    ASSERT_TRUE(store.setStatus(6));
    EXPECT_FALSE(store.setStatus(256));
    EXPECT_FALSE(store.setStatus(-1));
    EXPECT_EQ(store.Status(), 6);
    ASSERT_TRUE(store.setItemHeight(32767));
    EXPECT_FALSE(store.setItemHeight(32768));
    EXPECT_EQ(store.ItemHeight(), 32767);
    EXPECT_TRUE(store.setHotKeyPos(-32768));
    EXPECT_FALSE(store.setHotKeyPos(40000));
    EXPECT_EQ(store.HotKeyPos(), -32768);
}

TEST_F(Store, IconDataAndMarks) {
    ASSERT_TRUE(store.SetMenuID(one, &popupA, true));
    ASSERT_TRUE(store.setStatus(menus::kStatusMarkY | menus::kStatusMarkN));
    // No images attached: nothing.
    EXPECT_TRUE(store.GetIconData(1).picture.isNull());
    EXPECT_EQ(store.GetIconData(1).mark, 0);
    EXPECT_EQ(store.TotalIcons(), 0);

    store.SetImageViewer(TestImages(3));
    EXPECT_EQ(store.TotalIcons(), 3);
    const menus::IconData data = store.GetIconData(2);
    EXPECT_EQ(data.picture.kind, menus::PictureKind::Icon);
    EXPECT_EQ(data.picture.pixmap.toImage().pixelColor(0, 0), QColor(20, 0, 0));
    EXPECT_EQ(data.mark, 1);  // Y wins over N here
    ASSERT_TRUE(store.setStatus(menus::kStatusMarkN));
    EXPECT_EQ(store.GetIconData(2).mark, 2);
    EXPECT_TRUE(store.GetIconData(4).picture.isNull());
}

TEST_F(Store, ChildSystemMenusAndPurges) {
    QMenu sys;
    EXPECT_FALSE(store.GetSetMDIchildSysMenu(&sys, false));
    EXPECT_FALSE(store.GetSetMDIchildSysMenu(&sys, true));
    EXPECT_FALSE(store.GetSetMDIchildSysMenu(&sys, true));
    EXPECT_TRUE(store.GetSetMDIchildSysMenu(&sys, false));

    ASSERT_TRUE(store.SetMenuID(one, &popupA, true));
    ASSERT_TRUE(store.setCaption("a1"));
    ASSERT_TRUE(store.SetMenuID(one, &popupB, true));
    ASSERT_TRUE(store.setCaption("b1"));
    const qint32 font = store.createFont(QFont("DejaVu Sans"));
    store.UpdatePanelID(PanelArray{0, 0, 0, 0, 32, 0, 0, 0, 0, menus::kSideBarText, font}, "B",
                        false);
    ASSERT_TRUE(store.SetMenuID(two, &popupA, true));
    ASSERT_TRUE(store.setCaption("a2"));
    EXPECT_EQ(store.fontCount(), 1);

    // Popup B's records go, with its side-bar font; A's stay and are found again.
    store.PurgeObsoleteMenus(&popupB);
    EXPECT_EQ(store.MenuIDcount(), 2);
    EXPECT_EQ(store.PanelIDcount(), 1);
    EXPECT_EQ(store.fontCount(), 0);
    EXPECT_EQ(store.GetPanelID(1), &popupA);
    EXPECT_EQ(store.GetPanelID(2), nullptr);
    EXPECT_FALSE(store.SetMenuID(one, &popupB, false));
    ASSERT_TRUE(store.SetMenuID(two, &popupA, false));
    EXPECT_EQ(store.Caption(), "a2");

    store.PurgeObsoleteMenus(&sys);
    EXPECT_FALSE(store.GetSetMDIchildSysMenu(&sys, false));
    // A purge that drops every record drops them.
    store.PurgeObsoleteMenus(&popupA);
    EXPECT_EQ(store.MenuIDcount(), 0);
    EXPECT_EQ(store.PanelIDcount(), 0);
}

}  // namespace
