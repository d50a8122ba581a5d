#pragma once

#include <QString>

#include "menus/clsmymenu.h"

class QMenu;
class QWidget;

// The owner-drawn menu engine: a window attaches its menu bar's popups with the images they may
// show; the engine then prepares each popup as it opens (captions read apart, items measured and
// stored) and answers the popups' item sizes and paints through a style of its own on each
// popup. Detaching gives the popups back as they were.
namespace menus {

// Registers the window (a second attach of the same window does nothing): its store takes the
// images, the window's menu bar popups (and those added later) get the engine's style.
void attachMenus(QWidget* window, const ImageSource& images);
// Gives the window's popups their own look back and drops its store; the last detach releases
// the engine and its fonts. A window not attached is left alone.
void detachMenus(QWidget* window);
// Whether any window is attached (the engine exists).
bool engineRunning();
// The store of an attached window; null for any other.
clsMyMenu* menuStore(const QWidget* window);
// The window whose store serves a popup; null for a popup the engine does not serve.
QWidget* windowOfPopup(const QMenu* popup);

// ---- what the popups' signals and events reach (the window procedure's dispatch) ----
// A popup is about to show: the painter's state is reset and the popup prepared.
void popupAboutToShow(QMenu* popup);
// The menu loop: begins when a popup opens while none is open, ends when the last one hides.
void menuLoopBegins();
void menuLoopEnds();
bool menuLoopRunning();
bool preparedInThisLoop(const QMenu* popup);
// An MDI child window was activated: its records go to the frame's store, and its system menu
// is left to the toolkit.
void mdiChildActivated(QWidget* child);

// Reads, measures and stores every visible item of a popup (once per menu loop).
void prepareMenuPopup(QMenu* popup);
// Drops the records of popups that no longer exist from the store marked by the release of an
// MDI child.
void purgeObsoletePanels();
// The popup last prepared or painted.
QMenu* currentPopupMenu();
void setCurrentPopupMenu(QMenu* popup);

// The application's open windows, from the last to the first: the index of the one that is
// `window`, or -1. isMDI becomes true when it is an MDI window (one whose centre is an MDI area)
// and is left as it was otherwise.
int findFormIndex(const QWidget* window, bool& isMDI);
// The open window at an index as findFormIndex counts them; null outside.
QWidget* formAt(int index);

// The adjustment a TAB in a caption makes to a popup's width (always 0 here: Linux has no
// Windows version), and the rule that sets it from a Windows version text
// (platform.major.minor), answering whether the text asks for the advanced graphics mode.
int tabWidthAdjust();
bool adjustForWindowsVersion(const QString& versionText, int& adjust);

// The caption an item is read from: the stored caption with its mark-up (the action's property
// "menuCaption") when it has one, else its text.
inline constexpr char kCaptionProperty[] = "menuCaption";
QString storedCaptionOf(const QAction* action);

// The room the system gives every owner-drawn item beyond the width its owner asks for: a check
// mark's width, in which a submenu's arrow is drawn.
inline constexpr int kCheckMarkRoom = 13;

// Whose state the painter keeps between the paints of one popup opening.
struct MenuPaintState {
    bool popupOpening = false;
    bool sideBarPending = false;
    const QMenu* lastPanelMenu = nullptr;
    int textLeft = 0;
    int sideBarEdge = 0;
    int iconColumn = 0;
};
MenuPaintState& menuPaintState();

}  // namespace menus
