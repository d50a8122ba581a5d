/*
 * Serves owner-drawn menus on Qt windows. `attachMenus` gives each window a `clsMyMenu` store,
 * then hooks its menu bar and every popup reachable from it: each popup gets a `MenuStyle`, an
 * event filter, and `aboutToShow`/`destroyed` connections. `detachMenus` undoes all of this and,
 * after the last window, drops the loop state and the fonts. Before a popup shows,
 * `prepareMenuPopup` measures its visible actions into the store of the window's `ParentForm` and
 * records the panel totals. A menu loop runs from a popup opening while none is active until a
 * watched popup hides as the last active one; each popup is prepared once per loop. All state
 * lives in the single function-local `Engine`.
 */
#include "menus/engine.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "menus/caption.h"
#include "menus/menufonts.h"
#include "menus/sidebar.h"
#include "menus/words.h"
#include "menustyle.h"

namespace menus {

namespace {

// What the engine keeps on a popup it serves.
struct Hook {
    // The window the popup was hooked for; `windowOfPopup` returns it and `setSubclass` unhooks
    // every popup that carries it.
    QWidget* window = nullptr;
    // Owned here, so the style lives exactly as long as the hook; `unhookMenu` resets the popup's
    // style before the hook and its style are erased.
    std::unique_ptr<MenuStyle> style;
    // The popup's own `separatorsCollapsible` value before hooking, restored by `unhookMenu`.
    bool collapsible = true;
};

// Watches the popups and menu bars the engine serves.
class EngineObject : public QObject {
  public:
    // Handles Home/End presses on hooked popups, hooks submenus added later and ends the menu loop
    // on hide; only Home and End are ever consumed.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The engine's process-wide state, from the first attach to the last detach.
struct Engine {
    // Set on the first attach and cleared once `menuForms` becomes empty again.
    bool running = false;  // `menuForms` exists
    // One store per attached window, keyed by the window's address.
    std::map<const QWidget*, std::unique_ptr<clsMyMenu>> menuForms;
    // The popup last prepared or painted; cleared when it is destroyed or the last window
    // detaches.
    QMenu* currentPopupMenu = nullptr;
    // Engaged only during a menu loop; holds the popups already prepared in it, so
    // `prepareMenuPopup` skips them.
    std::optional<std::set<const QMenu*>> preparedPopups;
    // A `QPointer`, so a deleted form reads as null. Set by `detachMenus` for an MDI child and
    // consumed by the next `purgeObsoletePanels`.
    QPointer<QWidget> purgeFormKey;
    // Filled by `adjustForWindowsVersion` and subtracted from a panel's width when any caption
    // holds a tab.
    int tabWidthAdjust = 0;
    std::map<const QMenu*, Hook> hooks;
    // Actions the engine made separators (a "-" title, an empty text, a side bar).
    std::map<const QAction*, QPointer<QAction>> madeSeparators;
    // The `subWindowActivated` connection of each attached MDI child, broken when the child is
    // unhooked.
    std::map<const QWidget*, QMetaObject::Connection> mdiConnections;
    MenuPaintState paintState;
    EngineObject object;
};

Engine& engine() {
    static Engine e;
    return e;
}

void hookMenu(QMenu* menu, QWidget* window);

// Recursion ends because `hookMenu` returns at once for a popup that is already hooked, so a menu
// reachable twice is hooked once.
void hookSubMenus(QMenu* menu, QWidget* window) {
    for (QAction* action : menu->actions())
        if (QMenu* sub = action->menu()) hookMenu(sub, window);
}

void menuDestroyed(QObject* object) {
    Engine& e = engine();
    // Only addresses are compared: the popup is half destroyed by now and is no QMenu any more,
    // so the address it was served under is found among the hooks.
    const QMenu* menu = nullptr;
    for (const auto& [hooked, hook] : e.hooks)
        if (static_cast<const QObject*>(hooked) == object) menu = hooked;
    if (!menu) return;
    // Every store drops its records of this popup, not only the store of its window.
    for (auto& [window, store] : e.menuForms) store->PurgeObsoleteMenus(menu);
    if (e.preparedPopups) e.preparedPopups->erase(menu);
    if (e.currentPopupMenu == menu) e.currentPopupMenu = nullptr;
    e.hooks.erase(menu);
    // The popup's actions may be gone with it; entries whose `QPointer` has gone null are dropped.
    std::erase_if(e.madeSeparators, [](const auto& made) { return made.second.isNull(); });
}

void hookMenu(QMenu* menu, QWidget* window) {
    Engine& e = engine();
    // A popup already hooked keeps its first window; a second hook is ignored.
    if (e.hooks.count(menu)) return;
    Hook& hook = e.hooks[menu];
    hook.window = window;
    hook.style = std::make_unique<MenuStyle>(menu);
    hook.collapsible = menu->separatorsCollapsible();
    // Every item keeps its place, as the panel's height counts them.
    menu->setSeparatorsCollapsible(false);
    // `setStyle` does not take ownership, so the hook keeps the style alive.
    menu->setStyle(hook.style.get());
    menu->installEventFilter(&e.object);
    QObject::connect(menu, &QMenu::aboutToShow, &e.object, [menu] { popupAboutToShow(menu); });
    // Both connections are removed together by the wildcard disconnect in `unhookMenu`.
    QObject::connect(menu, &QObject::destroyed, &e.object, menuDestroyed);
    hookSubMenus(menu, window);
}

void unhookMenu(QMenu* menu, Hook& hook) {
    Engine& e = engine();
    // Disconnects every connection from this popup to the engine object, both `aboutToShow` and
    // `destroyed`.
    QObject::disconnect(menu, nullptr, &e.object, nullptr);
    menu->removeEventFilter(&e.object);
    // Back to the application style before the hook, and with it the style, is erased.
    menu->setStyle(nullptr);
    menu->setSeparatorsCollapsible(hook.collapsible);
    for (QAction* action : menu->actions()) {
        const auto made = e.madeSeparators.find(action);
        if (made == e.madeSeparators.end()) continue;
        // Only separators still alive are turned back; the entry is erased either way.
        if (made->second) made->second->setSeparator(false);
        e.madeSeparators.erase(made);
    }
}

// A `QMainWindow`'s menu widget if it is a `QMenuBar`, otherwise the first direct child menu bar;
// the result can be null.
QMenuBar* menuBarOf(QWidget* window) {
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return qobject_cast<QMenuBar*>(main->menuWidget());
    return window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
}

// `setSubclass`: the engine's hooks go on (or come off) the window's popups.
void setSubclass(QWidget* window, bool install) {
    Engine& e = engine();
    clsMyMenu* store = menuStore(window);
    if (!store) return;
    // `OldWinProc` marks the hooks as installed, so a repeated install or uninstall does nothing.
    if (install && !store->OldWinProc) {
        if (QMenuBar* bar = store->MainMenuID) {
            bar->installEventFilter(&e.object);
            for (QAction* action : bar->actions())
                if (QMenu* menu = action->menu()) hookMenu(menu, window);
        }
        // Only a window inside a `QMdiSubWindow` that belongs to an area listens for its
        // activation.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
            sub && sub->mdiArea()) {
            // The `QPointer` keeps the lambda from touching the child after it is destroyed.
            QPointer<QWidget> child = window;
            e.mdiConnections[window] =
                QObject::connect(sub->mdiArea(), &QMdiArea::subWindowActivated, &e.object,
                                 [child, sub](QMdiSubWindow* activated) {
                                     if (child && activated == sub) mdiChildActivated(child);
                                 });
        }
        store->OldWinProc = true;
    } else if (!install && store->OldWinProc) {
        if (QMenuBar* bar = store->MainMenuID) bar->removeEventFilter(&e.object);
        // Removes every hook made for this window, including submenus and popups hooked later,
        // erasing while iterating.
        for (auto it = e.hooks.begin(); it != e.hooks.end();) {
            if (it->second.window != window) {
                ++it;
                continue;
            }
            // Hook keys are const; the popup itself must be changed to restore its style.
            unhookMenu(const_cast<QMenu*>(it->first), it->second);
            it = e.hooks.erase(it);
        }
        if (const auto c = e.mdiConnections.find(window); c != e.mdiConnections.end()) {
            QObject::disconnect(c->second);
            e.mdiConnections.erase(c);
        }
        store->OldWinProc = false;
    }
}

// Home and End select the popup's first and last item, as they do in the system's menus. The
// popup's own arrow keys walk there, so the selection skips what they skip and no submenu opens.
bool selectFirstOrLast(QMenu* menu, const QKeyEvent& key) {
    // With any modifier held, the key is left to the popup.
    if (key.modifiers() != Qt::NoModifier) return false;
    if (key.key() != Qt::Key_Home && key.key() != Qt::Key_End) return false;
    const Qt::Key step = key.key() == Qt::Key_Home ? Qt::Key_Down : Qt::Key_Up;
    // From no selection one step reaches the first (or last) item the arrow keys stop at.
    menu->setActiveAction(nullptr);
    QKeyEvent press(QEvent::KeyPress, step, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &press);
    // The original Home or End press is consumed.
    return true;
}

bool EngineObject::eventFilter(QObject* watched, QEvent* event) {
    Engine& e = engine();
    if (event->type() == QEvent::KeyPress) {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (menu && e.hooks.count(menu))
            return selectFirstOrLast(menu, *static_cast<QKeyEvent*>(event));
        return false;
    }
    if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged) {
        // Popups added later are served too.
        QAction* action = static_cast<QActionEvent*>(event)->action();
        QWidget* window = nullptr;
        // A watched popup gives its hook's window; any other watched object is a menu bar, matched
        // against each store's `MainMenuID`.
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            const auto hook = e.hooks.find(menu);
            if (hook != e.hooks.end()) window = hook->second.window;
        } else {
            for (const auto& [w, store] : e.menuForms)
                if (store->MainMenuID == watched) window = const_cast<QWidget*>(w);
        }
        // `ActionChanged` also covers a submenu set on an existing action; `hookMenu` then hooks
        // that submenu's own submenus too.
        if (window && action && action->menu()) hookMenu(action->menu(), window);
    } else if (event->type() == QEvent::Hide) {
        auto* menu = qobject_cast<QMenu*>(watched);
        const QWidget* active = QApplication::activePopupWidget();
        // Closing a submenu while its parent stays active does not end the loop; it ends only when
        // the hiding popup is the active one or none is active.
        if (menu && (!active || active == menu)) menuLoopEnds();
    }
    return false;
}

}  // namespace

// ---- attachment ------------------------------------------------------------------------------

void attachMenus(QWidget* window, const ImageSource& images) {
    if (!window) return;
    Engine& e = engine();
    // A window that is already attached is left as it is.
    if (e.menuForms.count(window)) return;
    e.running = true;
    auto store = std::make_unique<clsMyMenu>();
    store->SetImageViewer(images);
    store->MainMenuID = menuBarOf(window);
    store->ParentForm = window;
    e.menuForms.emplace(window, std::move(store));
    // Purges the panels of a frame left by an earlier detach before this window's popups are
    // hooked.
    purgeObsoletePanels();
    setSubclass(window, true);
}

void detachMenus(QWidget* window) {
    Engine& e = engine();
    if (!e.running) return;
    const auto found = e.menuForms.find(window);
    if (found == e.menuForms.end()) return;
    setSubclass(window, false);
    // An MDI child marked by `mdiChildActivated` measured into its frame's store, so the frame is
    // remembered and its obsolete panels are purged on the next attach.
    if (found->second->ChildStatus == 1) e.purgeFormKey = found->second->ParentForm;
    e.menuForms.erase(found);
    // The last window has gone: the loop, the current popup, the fonts and the drawing target are
    // all cleared.
    if (e.menuForms.empty()) {
        e.running = false;
        e.preparedPopups.reset();
        e.currentPopupMenu = nullptr;
        releaseMenuFonts();
        setMenuDC(nullptr);
    }
}

bool engineRunning() { return engine().running; }

clsMyMenu* menuStore(const QWidget* window) {
    const auto& forms = engine().menuForms;
    const auto found = forms.find(window);
    return found == forms.end() ? nullptr : found->second.get();
}

QWidget* windowOfPopup(const QMenu* popup) {
    const auto& hooks = engine().hooks;
    const auto found = hooks.find(popup);
    return found == hooks.end() ? nullptr : found->second.window;
}

// ---- the dispatch ------------------------------------------------------------------------------

void popupAboutToShow(QMenu* popup) {
    // No active popup means this is the first popup of a loop; a submenu opens while its parent is
    // active, so the loop goes on.
    if (!QApplication::activePopupWidget()) menuLoopBegins();
    MenuPaintState& paint = menuPaintState();
    paint.popupOpening = true;
    paint.sideBarPending = true;
    paint.lastPanelMenu = nullptr;
    prepareMenuPopup(popup);
}

void menuLoopBegins() { engine().preparedPopups.emplace(); }
void menuLoopEnds() { engine().preparedPopups.reset(); }
bool menuLoopRunning() { return engine().preparedPopups.has_value(); }
// Always false outside a menu loop.
bool preparedInThisLoop(const QMenu* popup) {
    const auto& prepared = engine().preparedPopups;
    return prepared && prepared->count(popup);
}

void mdiChildActivated(QWidget* child) {
    clsMyMenu* store = menuStore(child);
    auto* sub = child ? qobject_cast<QMdiSubWindow*>(child->parentWidget()) : nullptr;
    if (!store || !sub || !sub->mdiArea()) return;
    // The frame becomes the child's `ParentForm`, so popups of the child are measured into the
    // frame's store.
    store->ParentForm = sub->mdiArea()->window();
    clsMyMenu* frame = menuStore(store->ParentForm);
    if (!frame) return;  // a frame without a store of its own: the child stays unmarked
    // The subwindow's system menu is registered with the frame's store.
    if (sub->systemMenu()) frame->GetSetMDIchildSysMenu(sub->systemMenu(), true);
    store->ChildStatus = 1;
}

QMenu* currentPopupMenu() { return engine().currentPopupMenu; }
void setCurrentPopupMenu(QMenu* popup) { engine().currentPopupMenu = popup; }
MenuPaintState& menuPaintState() { return engine().paintState; }

void purgeObsoletePanels() {
    Engine& e = engine();
    // Never set, or the remembered form has been deleted.
    if (!e.purgeFormKey) {
        e.purgeFormKey = nullptr;
        return;
    }
    if (clsMyMenu* store = menuStore(e.purgeFormKey)) {
        // Counts down from the last panel and checks `n` against the current count again, because
        // each purge can shrink the count.
        for (qint32 n = store->PanelIDcount(); n >= 1; --n)
            if (n <= store->PanelIDcount() && !store->panelPopupExists(n))
                store->PurgeObsoleteMenus(store->GetPanelID(n));
    }
    e.purgeFormKey = nullptr;
}

// ---- preparation -------------------------------------------------------------------------------

QString storedCaptionOf(const QAction* action) {
    // A caption stored under `kCaptionProperty` wins over the action's text.
    const QVariant stored = action->property(kCaptionProperty);
    return stored.isValid() ? stored.toString() : action->text();
}

void prepareMenuPopup(QMenu* popup) {
    Engine& e = engine();
    QWidget* windowKey = windowOfPopup(popup);
    clsMyMenu* own = menuStore(windowKey);
    // System menus of MDI children and popups already prepared in this loop are not measured
    // again.
    if (own && own->GetSetMDIchildSysMenu(popup, false)) return;
    if (preparedInThisLoop(popup)) return;
    if (!own) return;
    QWidget* formKey = own->ParentForm;
    // Measurements go into the `ParentForm`'s store, which for an MDI child is the frame's.
    clsMyMenu* store = menuStore(formKey);
    if (!store) return;
    e.currentPopupMenu = popup;
    // With no drawing target, `selectMenuFont` only hands back fonts.
    setMenuDC(nullptr);  // measured with the fonts' metrics, not painted
    (void)adjustForWindowsVersion(QString(), e.tabWidthAdjust);

    // Slots: 0 widest text and later the total width, 1 summed height, 2 text column, 3 icon
    // column, 4 side-bar width, 9 widest shortcut, 10 the last item's packed width.
    PanelArray panel{};
    bool anyImage = false;
    bool anyTab = false;
    QString sideBarCaption;
    QAction* sideBarAction = nullptr;
    QAction* lastAction = nullptr;
    for (QAction* action : popup->actions()) {
        // A hidden item takes no room in its popup.
        if (!action->isVisible()) continue;
        lastAction = action;
        // Selects the action's record in the store; true when the record was just created.
        const bool created = store->SetMenuID(action, popup, true);
        QString text = storedCaptionOf(action);
        // An empty caption falls back to the one stored in the selected record.
        if (text.isEmpty()) text = store->OriginalCaption();
        if (isSideBarCaption(text)) sideBarCaption = text;
        if (text.contains(QLatin1Char('\t'))) anyTab = true;

        // `ItemWidth` packs the text width in the low word and the shortcut width in the high
        // word.
        if (!created && text == store->OriginalCaption()) {
            // Unchanged since its last preparation: summed from its record.
            panel[1] += store->ItemHeight();
            panel[10] = store->ItemWidth();
            panel[0] = qMax(panel[0], qint32(loWord(panel[10])));
            panel[9] = qMax(panel[9], qint32(hiWord(panel[10])));
            panel[4] = store->SideBarWidth();
            if (store->Icon() != 0) anyImage = true;
            continue;
        }

        // The side bar goes to the first newly measured item from the side-bar caption on.
        if (!sideBarCaption.isEmpty() && !sideBarAction) sideBarAction = action;
        (void)store->setOriginalCaption(text);
        (void)store->setStatus(0);
        // Separators the engine made itself are judged by their text below, not by `isSeparator`.
        const bool madeByEngine = e.madeSeparators.count(action) > 0;
        bool separator = false;
        // The side-bar item takes no height or width and draws as a separator.
        if (isSideBarCaption(text)) {
            (void)store->setStatus(kStatusSideBar);
            (void)store->setItemHeight(0);
            (void)store->setItemWidth(0);
            (void)store->setIcon(0);
            separator = true;
        } else {
            int state = 0;
            int icon = 0;
            QString shortcut;
            parseMenuCaption(formKey, text, state, shortcut, icon);
            // An item is a separator when its text is empty, starts with '-', or is a separator
            // the engine did not make.
            separator = text.isEmpty() || text.startsWith(QLatin1Char('-')) ||
                        (action->isSeparator() && !madeByEngine);
            const bool titled = separator && !text.isEmpty();
            if (separator) icon = 0;
            if (titled) {
                // A titled separator drops its first character and carries its shortcut after two
                // blanks; for example "-Tools" with shortcut "F2" gives "Tools  F2". No hot-key
                // column is left.
                text = text.mid(1) + QStringLiteral("  ") + shortcut;
                shortcut.clear();
            }
            (void)store->setCaption(trimBlanks(text + QLatin1Char(' ') + shortcut));
            (void)store->setIcon(icon);
            (void)store->setStatus(state * 4 | (separator ? kStatusSeparator : 0));
            if (icon != 0) anyImage = true;

            // Index -1 picks the title font, 0 the menu font.
            const QFont font = selectMenuFont(true, nullptr, titled ? -1 : 0);
            const QSize size = measureMenuText(font, text);
            panel[0] = qMax(panel[0], qint32(size.width()));
            panel[10] = size.width();
            // A titled separator is its text height + 6, a plain separator 5, and any other item
            // at least 10 + 6; a 15-pixel text gives 21, an 8-pixel text 16.
            const int height = titled      ? size.height() + 6
                               : separator ? 5
                                           : qMax(size.height(), 10) + 6;
            (void)store->setItemHeight(height);
            panel[1] += height;
            // The hot-key position is 1-based and points at the blank that joins text and shortcut
            // in the stored caption.
            if (!shortcut.isEmpty()) {
                (void)store->setHotKeyPos(static_cast<qint32>(text.size()) + 1);
                const int s = measureMenuText(font, trimBlanks(shortcut)).width();
                panel[9] = qMax(panel[9], qint32(s));
                (void)store->setItemWidth(
                    makeLong(static_cast<qint16>(size.width()), static_cast<qint16>(s)));
            } else {
                (void)store->setHotKeyPos(0);
                (void)store->setItemWidth(makeLong(static_cast<qint16>(size.width()), 0));
            }
        }
        // Items that draw as separators become separators while the engine serves them.
        if (separator && !action->isSeparator()) {
            // Recorded so that `unhookMenu` can turn it back.
            action->setSeparator(true);
            e.madeSeparators[action] = action;
        } else if (!separator && madeByEngine) {
            // The item no longer draws as a separator, so the engine's change is undone.
            e.madeSeparators.erase(action);
            action->setSeparator(false);
        }
    }

    if (lastAction) {
        MenuPicture picture;
        // A stored side bar is made again on the last item when the summed height differs from the
        // recorded panel height.
        if (!sideBarAction && store->SideBarItem() != 0 && panel[1] != store->PanelHeight())
            sideBarAction = lastAction;  // the side bar is made again for the new height
        // The icon column is 23 wide when any item has an image, otherwise 5.
        panel[3] = anyImage ? 23 : 5;
        panel[2] = panel[0] + 12;
        // For example, text 100, shortcut 40, an image, no side bar and no tab give a text column
        // of 112 and a total width of 112 + 40 + 23 = 175.
        panel[0] = panel[2] + panel[9] + panel[3] + panel[4] + (anyTab ? -1 : 0) * e.tabWidthAdjust;
        if (sideBarAction) {
            (void)store->SetMenuID(sideBarAction, popup, false);
            prepareSideBar(formKey, sideBarCaption, panel, picture);
        }
        // The third argument is true when no item carries the side bar.
        store->UpdatePanelID(panel, sideBarCaption, sideBarAction == nullptr, picture);
    }
    // Popups are recorded as prepared only inside a menu loop.
    if (e.preparedPopups) e.preparedPopups->insert(popup);
    // Qt lays the items out after this; the sizes it asks for may have changed.
    if (!popup->isVisible()) {
        QEvent changed(QEvent::StyleChange);
        QCoreApplication::sendEvent(popup, &changed);
    }
}

// ---- windows and versions ----------------------------------------------------------------------

namespace {

// Top-level widgets other than popups, tool tips and the desktop, in `topLevelWidgets` order. The
// list is rebuilt on each call, so an index holds only while the set of windows is unchanged.
std::vector<QWidget*> openForms() {
    std::vector<QWidget*> forms;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
        forms.push_back(w);
    }
    return forms;
}

bool isMdiForm(const QWidget* w) {
    const auto* main = qobject_cast<const QMainWindow*>(w);
    // A main window whose central widget is a `QMdiArea`.
    return main && qobject_cast<QMdiArea*>(main->centralWidget());
}

}  // namespace

int findFormIndex(const QWidget* window, bool& isMDI) {
    const std::vector<QWidget*> forms = openForms();
    // Searches from the end. `isMDI` is only ever set to true, so the caller must initialise it.
    for (int i = static_cast<int>(forms.size()) - 1; i >= 0; --i) {
        if (forms[static_cast<size_t>(i)] != window) continue;
        if (isMdiForm(window)) isMDI = true;
        return i;
    }
    return -1;
}

QWidget* formAt(int index) {
    const std::vector<QWidget*> forms = openForms();
    // An index out of range gives null.
    if (index < 0 || index >= static_cast<int>(forms.size())) return nullptr;
    return forms[static_cast<size_t>(index)];
}

int tabWidthAdjust() { return engine().tabWidthAdjust; }

bool adjustForWindowsVersion(const QString& versionText, int& adjust) {
    // Windows version text to its effect; the first row that matches the whole text counts.
    enum class Effect { Adjust32, Adjust0, AdvancedGraphics, Nothing };
    struct Row {
        const char* text;
        Effect effect;
    };
    static constexpr Row kVersions[] = {
        {"1.4.10", Effect::Adjust32}, {"2.5.0", Effect::Adjust0},
        {"2.4.0", Effect::Adjust0},   {"2.3.51", Effect::AdvancedGraphics},
        {"1.4.0", Effect::Nothing},   {"2.5.1", Effect::Adjust0},
    };
    // Rows that set `adjust` return false; the `AdvancedGraphics` row returns true and leaves
    // `adjust` alone; text that matches no row changes nothing and returns false.
    for (const Row& row : kVersions) {
        if (versionText != QLatin1String(row.text)) continue;
        switch (row.effect) {
            case Effect::Adjust32:
                adjust = 32;
                return false;
            case Effect::Adjust0:
                adjust = 0;
                return false;
            case Effect::AdvancedGraphics:
                return true;
            case Effect::Nothing:
                return false;
        }
    }
    return false;
}

}  // namespace menus
