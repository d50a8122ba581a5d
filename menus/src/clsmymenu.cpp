/*
 * Keeps one window's menu records: an item record for each popup and action pair, and a panel
 * record for each popup. Both kinds are numbered from 1 in the order they were made and are
 * reached through maps keyed by that pair or popup. SetMenuID selects the current item and panel.
 * The accessors then read or write that selection, answering zero or failing when nothing is
 * selected. Panel data moves in and out as a PanelArray of slots. Fonts of text side bars live in
 * a handle-keyed map, which PurgeObsoleteMenus prunes for the popups it drops.
 */
#include "menus/clsmymenu.h"

#include <QAction>
#include <QMenu>
#include <limits>

namespace menus {

namespace {

bool fits16(qint32 value) {
    return value >= std::numeric_limits<qint16>::min() &&
           value <= std::numeric_limits<qint16>::max();
}

}  // namespace

clsMyMenu::~clsMyMenu() {
    // The fonts of text side bars go with the store; pictures belong to whoever supplied them.
    fonts_.clear();
    childSystemMenus_.clear();
    images_.clear();
    MainMenuID = nullptr;
    OldWinProc = false;
    items_.clear();
}

// ---- images ------------------------------------------------------------------------------------

void clsMyMenu::SetImageViewer(const ImageSource& source) {
    images_.clear();
    const int n = source.count();
    // Images are numbered 1 to count and stored from index 0, replacing any earlier ones;
    // hasImages_ is set even when count is 0.
    for (int i = 1; i <= n; ++i) images_.push_back({source.picture(i), source.kind(i)});
    hasImages_ = true;
}

IconData clsMyMenu::GetIconData(qint32 iconIndex) const {
    IconData data;
    // Until SetImageViewer runs, neither a picture nor a mark is given.
    if (!hasImages_) return data;
    if (iconIndex >= 1 && iconIndex <= TotalIcons())
        data.picture = images_[static_cast<size_t>(iconIndex - 1)];
    // The mark comes from the current item, not from iconIndex; Y wins when both status bits are
    // set.
    if (const Item* it = item()) {
        if (it->status & kStatusMarkY)
            data.mark = 1;
        else if (it->status & kStatusMarkN)
            data.mark = 2;
    }
    return data;
}

// ---- current item ------------------------------------------------------------------------------

clsMyMenu::Item* clsMyMenu::item() {
    // currentItem_ counts from 1; 0 or a number past the end means no item is selected.
    if (currentItem_ < 1 || currentItem_ > static_cast<int>(items_.size())) return nullptr;
    return &items_[static_cast<size_t>(currentItem_ - 1)];
}

const clsMyMenu::Item* clsMyMenu::item() const {
    if (currentItem_ < 1 || currentItem_ > static_cast<int>(items_.size())) return nullptr;
    return &items_[static_cast<size_t>(currentItem_ - 1)];
}

const clsMyMenu::Panel* clsMyMenu::panel() const {
    if (currentPanel_ < 1 || currentPanel_ > static_cast<int>(panels_.size())) return nullptr;
    return &panels_[static_cast<size_t>(currentPanel_ - 1)];
}

qint32 clsMyMenu::Icon() const { return item() ? item()->icon : 0; }
bool clsMyMenu::setIcon(qint32 value) {
    if (!item()) return false;
    item()->icon = value;
    return true;
}
qint32 clsMyMenu::ItemHeight() const { return item() ? item()->height : 0; }
bool clsMyMenu::setItemHeight(qint32 value) {
    // Height and hot-key position are 16-bit fields: values outside -32768 to 32767 are refused,
    // not truncated. Each setter answers false and changes nothing when no item is selected.
    if (!item() || !fits16(value)) return false;
    item()->height = static_cast<qint16>(value);
    return true;
}
qint32 clsMyMenu::ItemWidth() const { return item() ? item()->width : 0; }
bool clsMyMenu::setItemWidth(qint32 value) {
    if (!item()) return false;
    item()->width = value;
    return true;
}
qint32 clsMyMenu::HotKeyPos() const { return item() ? item()->hotKeyPos : 0; }
bool clsMyMenu::setHotKeyPos(qint32 value) {
    if (!item() || !fits16(value)) return false;
    item()->hotKeyPos = static_cast<qint16>(value);
    return true;
}
qint32 clsMyMenu::Status() const { return item() ? item()->status : 0; }
bool clsMyMenu::setStatus(qint32 value) {
    // Status is stored in 8 bits, so only 0 to 255 is accepted.
    if (!item() || value < 0 || value > 255) return false;
    item()->status = static_cast<quint8>(value);
    return true;
}
QString clsMyMenu::Caption() const { return item() ? item()->caption : QString(); }
bool clsMyMenu::setCaption(const QString& value) {
    if (!item()) return false;
    item()->caption = value;
    return true;
}
QString clsMyMenu::OriginalCaption() const { return item() ? item()->originalCaption : QString(); }
bool clsMyMenu::setOriginalCaption(const QString& value) {
    if (!item()) return false;
    item()->originalCaption = value;
    return true;
}
QAction* clsMyMenu::currentAction() const { return item() ? item()->action : nullptr; }

// ---- current panel -----------------------------------------------------------------------------

bool clsMyMenu::SideBarIsText() const { return panel() && (panel()->flags & kSideBarText); }
qint32 clsMyMenu::SideBarItem() const { return panel() ? panel()->handle : 0; }
qint32 clsMyMenu::SideBarWidth() const { return panel() ? panel()->sideBarWidth : 0; }
qint32 clsMyMenu::PanelWidth() const { return panel() ? panel()->width : 0; }
qint32 clsMyMenu::PanelHeight() const { return panel() ? panel()->height : 0; }
qint32 clsMyMenu::HotKeyEdge() const { return panel() ? panel()->hotKeyEdge : 0; }

// ---- records -----------------------------------------------------------------------------------

bool clsMyMenu::SetMenuID(QAction* action, QMenu* popup, bool bAlwaysCreate) {
    bool result = false;
    // Example on an empty store: (A, x, true) makes item 1 and panel 1 and answers true. (A, x,
    // false) then selects item 1 and answers true. (A, x, true) again selects it but answers
    // false.
    const auto found = itemKeys_.find({popup, action});
    if (found != itemKeys_.end()) {
        currentItem_ = found->second;
        result = !bAlwaysCreate;
    } else if (bAlwaysCreate) {
        Item it;
        it.popup = popup;
        it.action = action;
        items_.push_back(it);
        currentItem_ = static_cast<int>(items_.size());
        itemKeys_[{popup, action}] = currentItem_;
        // A popup gets its panel with its first item. panelPopupExists later tests alive to tell
        // whether the popup still exists.
        if (!panelKeys_.count(popup)) {
            Panel p;
            p.popup = popup;
            p.alive = popup;
            panels_.push_back(p);
            panelKeys_[popup] = static_cast<int>(panels_.size());
        }
        result = true;
    }
    // The popup's panel is selected even when no item was found or made.
    if (const auto p = panelKeys_.find(popup); p != panelKeys_.end()) currentPanel_ = p->second;
    return result;
}

void clsMyMenu::UpdatePanelID(const PanelArray& vData, const QString& sText, bool bPartial,
                              const MenuPicture& picture) {
    // Writes go to the panel that the last SetMenuID selected; with none selected, nothing is
    // stored.
    if (currentPanel_ < 1 || currentPanel_ > static_cast<int>(panels_.size())) return;
    Panel& p = panels_[static_cast<size_t>(currentPanel_ - 1)];
    p.width = vData[0];
    p.height = vData[1];
    p.hotKeyEdge = vData[2];
    p.iconColumn = vData[3];
    // A partial update sets only slots 0 to 3 and keeps the side-bar slots; slot 8 is never
    // stored.
    if (bPartial) return;
    p.sideBarWidth = vData[4];
    p.placement = vData[5];
    p.background = vData[6];
    p.sizeOrColour = vData[7];
    p.sideBarCaption = sText;
    // Flags that do not fit their field are skipped as the failing assignment they are.
    if (vData[9] >= 0 && vData[9] <= 255) p.flags = static_cast<quint8>(vData[9]);
    p.handle = vData[10];
    p.picture = picture;
}

void clsMyMenu::GetPanelInformation(PanelArray& vData, QString& sText, MenuPicture* picture) const {
    // Reads the panel of the current item's popup, not currentPanel_. With no item selected, or no
    // panel for that popup, every slot stays 0.
    vData.fill(0);
    const Item* it = item();
    if (!it) return;
    const auto found = panelKeys_.find(it->popup);
    if (found == panelKeys_.end()) return;
    const Panel& p = panels_[static_cast<size_t>(found->second - 1)];
    // Slot 0 answers 16 more than the stored width, so a width written by UpdatePanelID comes back
    // 16 larger.
    vData[0] = p.width + 16;
    vData[1] = p.height;
    vData[2] = p.hotKeyEdge;
    vData[3] = p.iconColumn;
    vData[4] = p.sideBarWidth;
    vData[5] = p.placement;
    vData[6] = p.background;
    vData[7] = p.sizeOrColour;
    vData[9] = p.flags;
    vData[10] = p.handle;
    sText = p.sideBarCaption;
    if (picture) *picture = p.picture;
}

QMenu* clsMyMenu::GetPanelID(qint32 number) const {
    if (number < 1 || number > PanelIDcount()) return nullptr;
    return panels_[static_cast<size_t>(number - 1)].popup;
}

bool clsMyMenu::panelPopupExists(qint32 number) const {
    if (number < 1 || number > PanelIDcount()) return false;
    return !panels_[static_cast<size_t>(number - 1)].alive.isNull();
}

bool clsMyMenu::GetSetMDIchildSysMenu(const QMenu* menu, bool bSet) {
    // Setting always answers false; only the query reports whether the menu was marked.
    if (bSet) {
        childSystemMenus_.insert(menu);
        return false;
    }
    return childSystemMenus_.count(menu) > 0;
}

void clsMyMenu::PurgeObsoleteMenus(const QMenu* popup) {
    // Every item of the popup goes, and so does its panel. For a text side bar the handle slot is
    // the font handle, so its font is dropped too.
    std::erase_if(items_, [popup](const Item& it) { return it.popup == popup; });
    std::erase_if(panels_, [this, popup](const Panel& p) {
        if (p.popup != popup) return false;
        if (p.flags & kSideBarText) deleteFont(p.handle);
        return true;
    });
    // Erasing shifts later records down, so both key maps are rebuilt from the new order.
    rebuildKeys();
    childSystemMenus_.erase(popup);
    // The numbers moved: the caller selects again before it reads a record.
    currentItem_ = 0;
    currentPanel_ = 0;
}

void clsMyMenu::rebuildKeys() {
    itemKeys_.clear();
    for (size_t i = 0; i < items_.size(); ++i)
        itemKeys_[{items_[i].popup, items_[i].action}] = static_cast<int>(i + 1);
    panelKeys_.clear();
    for (size_t i = 0; i < panels_.size(); ++i)
        panelKeys_[panels_[i].popup] = static_cast<int>(i + 1);
}

// ---- side-bar fonts ----------------------------------------------------------------------------

qint32 clsMyMenu::createFont(const QFont& font) {
    // Handles only grow and are never reused, so a deleted font's handle cannot reach a later
    // font.
    const qint32 handle = nextFont_++;
    fonts_.emplace(handle, font);
    return handle;
}

void clsMyMenu::deleteFont(qint32 handle) { fonts_.erase(handle); }

const QFont* clsMyMenu::font(qint32 handle) const {
    const auto it = fonts_.find(handle);
    return it == fonts_.end() ? nullptr : &it->second;
}

}  // namespace menus
