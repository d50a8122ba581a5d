#pragma once

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace menus {

// One popup's panel as preparation, side bar and painter pass it around: eleven 32-bit slots
// (0 width, 1 height, 2 shortcut edge, 3 icon column, 4 side-bar width, 5 placement,
// 6 background, 7 size or text colour, 8 working value, 9 side-bar flags, 10 side-bar handle).
using PanelArray = std::array<qint32, 11>;

// Side-bar flags of slot 9.
inline constexpr qint32 kSideBarPicture = 2;
inline constexpr qint32 kSideBarText = 4;
inline constexpr qint32 kSideBarBitmap = 8;
inline constexpr qint32 kSideBarIcon = 16;
inline constexpr qint32 kSideBarGradient = 32;

// Item status bits.
inline constexpr int kStatusSeparator = 2;
inline constexpr int kStatusMarkY = 4;
inline constexpr int kStatusMarkN = 8;
inline constexpr int kStatusSideBar = 16;

// How a picture is drawn: a bitmap with a transparent colour (its top-left pixel unless told
// otherwise), or an icon whose alpha is its mask.
enum class PictureKind { None = 0, Bitmap = 1, Icon = 3 };
struct MenuPicture {
    QPixmap pixmap;
    PictureKind kind = PictureKind::None;
    bool isNull() const { return kind == PictureKind::None || pixmap.isNull(); }
};

// Where the engine takes a window's menu images from: images 1 to count().
class ImageSource {
  public:
    virtual ~ImageSource() = default;
    virtual int count() const = 0;
    virtual QPixmap picture(int n) const = 0;
    virtual PictureKind kind(int n) const = 0;
};

// An item's image as the painter draws it: the picture, its kind and the transparency mark
// (0 none, 1 for "|Y}", 2 for "|N}").
struct IconData {
    MenuPicture picture;
    int mark = 0;
};

// `clsMyMenu`: the store of one window the menu engine serves. It keeps a record per prepared
// menu item (keyed by its popup and action) and per popup (a panel), and works on a current item
// and a current panel that `SetMenuID` selects.
class clsMyMenu {
  public:
    clsMyMenu() = default;
    ~clsMyMenu();
    clsMyMenu(const clsMyMenu&) = delete;
    clsMyMenu& operator=(const clsMyMenu&) = delete;

    // ---- public values ----
    QMenuBar* MainMenuID = nullptr;
    // The engine's hooks are on the window's menus.
    bool OldWinProc = false;
    int ChildStatus = 0;
    // The window whose store holds the records of this window's menus (the form key).
    QWidget* ParentForm = nullptr;

    // ---- the images ----
    void SetImageViewer(const ImageSource& source);
    bool hasImageViewer() const { return hasImages_; }
    qint32 TotalIcons() const { return static_cast<qint32>(images_.size()); }
    IconData GetIconData(qint32 iconIndex) const;

    // ---- the current item; a let answers false and changes nothing without a current item
    // or with a value its field cannot hold ----
    qint32 Icon() const;
    [[nodiscard]] bool setIcon(qint32 value);
    qint32 ItemHeight() const;
    [[nodiscard]] bool setItemHeight(qint32 value);  // 16 bits
    qint32 ItemWidth() const;
    [[nodiscard]] bool setItemWidth(qint32 value);
    qint32 HotKeyPos() const;
    [[nodiscard]] bool setHotKeyPos(qint32 value);  // 16 bits
    qint32 Status() const;
    [[nodiscard]] bool setStatus(qint32 value);  // 0 to 255
    QString Caption() const;
    [[nodiscard]] bool setCaption(const QString& value);
    QString OriginalCaption() const;
    [[nodiscard]] bool setOriginalCaption(const QString& value);
    QAction* currentAction() const;

    // ---- the current panel ----
    bool SideBarIsText() const;
    qint32 SideBarItem() const;
    qint32 SideBarWidth() const;
    qint32 PanelWidth() const;
    qint32 PanelHeight() const;
    qint32 HotKeyEdge() const;
    qint32 PanelIDcount() const { return static_cast<qint32>(panels_.size()); }
    qint32 MenuIDcount() const { return static_cast<qint32>(items_.size()); }

    // Selects the item of `action` in `popup` and the popup's panel. Found: true, or false when
    // bAlwaysCreate asks. Not found: created (true) with bAlwaysCreate, else false with the
    // current item unchanged. The popup's panel is selected whenever the popup is known.
    bool SetMenuID(QAction* action, QMenu* popup, bool bAlwaysCreate);
    // Writes slots 0 to 3 into the current panel, and unless bPartial the side bar too (with its
    // text and picture).
    void UpdatePanelID(const PanelArray& vData, const QString& sText, bool bPartial,
                       const MenuPicture& picture = {});
    // The panel of the current item's popup: slot 0 is the stored width + 16, slot 8 is 0.
    void GetPanelInformation(PanelArray& vData, QString& sText,
                             MenuPicture* picture = nullptr) const;
    // The popup of panel record `number` (1-based); null when there is none.
    QMenu* GetPanelID(qint32 number) const;
    // Whether the popup of panel record `number` still exists.
    bool panelPopupExists(qint32 number) const;
    // bSet: registers an MDI child's system menu (answers false); else whether it is registered.
    bool GetSetMDIchildSysMenu(const QMenu* menu, bool bSet);
    // Drops the item and panel records of one popup.
    void PurgeObsoleteMenus(const QMenu* popup);

    // ---- the fonts of text side bars, which the store owns ----
    qint32 createFont(const QFont& font);
    void deleteFont(qint32 handle);
    const QFont* font(qint32 handle) const;
    int fontCount() const { return static_cast<int>(fonts_.size()); }

  private:
    struct Item {
        qint16 height = 0;
        qint32 width = 0;
        qint32 icon = 0;
        qint16 hotKeyPos = 0;
        quint8 status = 0;
        QString caption;
        QString originalCaption;
        QMenu* popup = nullptr;
        QAction* action = nullptr;
    };
    struct Panel {
        qint32 height = 0;
        qint32 width = 0;
        qint32 hotKeyEdge = 0;
        qint32 sideBarWidth = 0;
        qint32 placement = 0;
        qint32 iconColumn = 0;
        quint8 flags = 0;
        QString sideBarCaption;
        qint32 sizeOrColour = 0;
        qint32 background = 0;
        qint32 handle = 0;
        MenuPicture picture;
        QMenu* popup = nullptr;
        QPointer<QMenu> alive;
    };
    Item* item();
    const Item* item() const;
    const Panel* panel() const;
    void rebuildKeys();

    std::vector<MenuPicture> images_;
    bool hasImages_ = false;
    std::vector<Item> items_;
    std::map<std::pair<const QMenu*, const QAction*>, int> itemKeys_;
    int currentItem_ = 0;  // 1-based; 0 none
    std::vector<Panel> panels_;
    std::map<const QMenu*, int> panelKeys_;
    int currentPanel_ = 0;
    std::set<const QMenu*> childSystemMenus_;
    std::map<qint32, QFont> fonts_;
    qint32 nextFont_ = 1;
};

}  // namespace menus
