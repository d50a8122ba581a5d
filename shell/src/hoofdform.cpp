/*
 * The main window: an MDI area for the program's sub-windows, a menu bar built from a table, and a
 * toolbar, each item and button mapped to a Command. runCommand checks a command against
 * MenuStates and execute carries it out, mostly by handing an OpenRequest to an opener registered
 * with setWindowOpener. updateMenus recomputes every enabled state from the registered openers and
 * the visible downloader windows, whenever a sub-window is added, shown, hidden, closed or
 * destroyed. startUp runs numbered steps through the error dialog and arms a single-shot timer
 * whose continueStartup ends the splash and shows the getting-started window. closeEvent asks
 * every window first, closes only when none refuses, and then cancels what is left of the
 * start-up.
 */
#include "shell/hoofdform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <exception>

#include "data/closequery.h"
#include "data/compact.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/settings.h"
#include "data/settingssignals.h"
#include "data/shellroutines.h"
#include "data/webdownload.h"
#include "export/metalibwindow.h"
#include "menus/caption.h"
#include "menus/engine.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/shell.h"
#include "shell/frmsplash.h"
#include "shell/frmtip.h"
#include "shell/images.h"
#include "shell/toolwindow.h"

namespace shell {

namespace {

// The one topic both F1 and Help > Contents open.
constexpr int kHelpTopic = 10;
// The error number a step reports when it failed in a way the program did not foresee.
constexpr int kUnexpectedError = 5;

// Runs a step and turns anything it throws into the failure the error dialog shows.
platform::Status guarded(const std::function<void()>& step) {
    // No exception leaves this function: a std::exception becomes its what() text, converted from
    // the local 8-bit encoding, and any other throw gets a fixed text.
    try {
        step();
        return {};
    } catch (const std::exception& e) {
        return platform::Status::error(kUnexpectedError, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return platform::Status::error(kUnexpectedError, QStringLiteral("unexpected failure"));
    }
}

// The menu bar as designed: a top-level menu, its items, separators ("-") and two submenus.
enum class Row { Menu, Item, Separator, SubMenu, EndSubMenu, ExportItems, MarketItems };
// One row of kMenuBar; which fields matter depends on kind, and command is read only for Item
// rows.
struct MenuRow {
    Row kind;
    const char* name = "";  // a menu's or separator's; an item is named by its command
    const char* caption = "";
    bool visible = true;
    Command command = Command::Exit;  // an item's
};
// Top-level menus are visible unless the row says otherwise.
constexpr MenuRow menu(const char* name, const char* caption, bool visible = true) {
    return {Row::Menu, name, caption, visible};
}
constexpr MenuRow subMenu(const char* name, const char* caption) {
    return {Row::SubMenu, name, caption};
}
// Items leave name empty: addItem names each one by commandName, so the Command is what identifies
// it.
constexpr MenuRow item(Command command, const char* caption, bool visible = true) {
    return {Row::Item, "", caption, visible, command};
}
// Separators carry names so that later code can show or hide them by name, as startUp does with
// "mnuDelDownload".
constexpr MenuRow separator(const char* name, bool visible = true) {
    return {Row::Separator, name, "-", visible};
}

// createMenus reads the rows in order: a Menu row starts a top-level menu that takes the following
// rows; SubMenu to EndSubMenu nests rows inside it; ExportItems and MarketItems expand into
// kFormatItems and kMarketItems. A SubMenu row must come after a Menu row, since it is added to
// the current top-level menu.
const MenuRow kMenuBar[] = {
    menu("menufile", "&File"),
    item(Command::ExportSymbols, "{img:18}&Export Symbols"),
    item(Command::ImportSymbols, "{img:19}&Import Symbols"),
    separator("zom4"),
    item(Command::Exit, "&Exit"),
    menu("mnuView", "&View"),
    item(Command::SmallIcons, "&Small Icons"),
    item(Command::LargeIcons, "&Large Icons"),
    separator("mnuiioollpp"),
    item(Command::GettingStarted, "&Getting started window"),
    menu("mnuTools", "&Tools"),
    item(Command::EasyConfiguration, "{img:20}&Easy Configuration"),
    item(Command::Preferences, "{img:21}&General Preferences"),
    separator("zz1"),
    item(Command::CompactDatabase, "{img:16}&Compact/Repair Database"),
    separator("zz88"),
    item(Command::SearchSymbol, "{img:2}&Search Symbol"),
    separator("ww23", false),
    item(Command::SynchroniseMarkets, "S&ynchronize symbols of markets on line with local database",
         false),
    subMenu("mnuS", "&Update Market"),
    {Row::MarketItems},
    {Row::EndSubMenu},
    menu("menudownload", "&Download"),
    item(Command::CurrentQuotes, "{img:5}Download &Current Quotes"),
    item(Command::HistoricalQuotes, "{img:6}Download &Historical Quotes"),
    separator("zom99"),
    item(Command::ResumeDownload, "&Resume from last Download"),
    separator("mnuDelDownload"),
    item(Command::ScheduleDownloads, "{img:7}&Schedule Downloads"),
    separator("onzin", false),
    item(Command::ForexTickData, "&Forex tickdata", false),
    menu("mnuPortfolio", "&Portfolio"),
    item(Command::ListManagement, "{img:1}&List management"),
    item(Command::ListNames, "List &names"),
    separator("menuYY"),
    item(Command::ViewComponents, "{img:4}&View components of index"),
    menu("menuexportformat", "&Export format"),
    {Row::ExportItems},
    menu("mnuFundamental", "&Fundamental", false),
    item(Command::FundamentalResearch, "&Research"),
    item(Command::FundamentalNews, "&News"),
    item(Command::FundamentalOptions, "&Options"),
    menu("menuhelp", "&Help"),
    item(Command::HelpContents, "{img:11}&Contents"),
    separator("zom2", false),
    item(Command::Community, "&Community", false),
    item(Command::TechnicalSupport, "{img:10}&Technical Support"),
    separator("zom"),
    subMenu("menuhelpweb", "&Mirandex on the Web"),
    item(Command::HomePage, "{img:14}&Mirandex online"),
    {Row::EndSubMenu},
    separator("zom3"),
    item(Command::CheckProgramUpdate, "{img:8}!&Check for Mirandex Update"),
    item(Command::CheckHelpFilesUpdate, "!Check for &Help files Update"),
    separator("zom44"),
    item(Command::About, "{img:15}&About Mirandex..."),
};

// The Export format items in menu order with their format codes.
struct FormatItem {
    // Only the first character of code is used, as the format handed to the export-location
    // window.
    Command command;
    const char* code;
};
const FormatItem kFormatItems[] = {
    {Command::FormatAmiBroker, "A"},   {Command::FormatMetaStock, "M"},
    {Command::FormatStockGuru, "S"},   {Command::FormatPrn, "P"},
    {Command::FormatAscii, "C"},       {Command::FormatKbf, "K"},
    {Command::FormatExcel, "E"},       {Command::FormatVision, "V"},
    {Command::FormatVikingen, "I"},    {Command::FormatEasyCharts, "G"},
    {Command::FormatAdvancedGet, "D"},
};

// The Update Market items: caption and the market handed to the window.
struct MarketItem {
    // The caption and the market differ only for the last entry: "ASX Australia" is shown, "ASX"
    // is handed over.
    Command command;
    const char* caption;
    const char* market;
};
const MarketItem kMarketItems[] = {
    {Command::UpdateAmsterdam, "Amsterdam", "Amsterdam"},
    {Command::UpdateAthens, "Athens", "Athens"},
    {Command::UpdateBrussels, "Brussels", "Brussels"},
    {Command::UpdateHelsinki, "Helsinki", "Helsinki"},
    {Command::UpdateLisbon, "Lisbon", "Lisbon"},
    {Command::UpdateParis, "Paris", "Paris"},
    {Command::UpdateStockholm, "Stockholm", "Stockholm"},
    {Command::UpdateAustralia, "ASX Australia", "ASX"},
};

// Toolbar buttons: tooltip and image by position; 5, 9 and 12 are separators.
struct ToolbarButton {
    // Rows must keep positions 1 to 13 in order, since setToolbarCaptions finds a tooltip as
    // kToolbar[position - 1]; an image of 0 marks a separator.
    int position;
    const char* tooltip;
    int image;
};
const ToolbarButton kToolbar[] = {
    {1, "List Management", 1},
    {2, "Search Symbol", 2},
    {3, "Export Format", 3},
    {4, "View Components of Index", 4},
    {5, "", 0},
    {6, "Current Downloader", 5},
    {7, "Historical Downloader", 6},
    {8, "Scheduler", 7},
    {9, "", 0},
    {10, "Update", 8},
    {11, "Support", 10},
    {12, "", 0},
    {13, "Help", 11},
};

// Each sub-window carries its Window kind as an int under this property name.
const char* const kWindowKindProperty = "velkaronWindow";

// A caption's text as an action shows it: without its image tag and shortcut text.
QString displayText(const QString& caption) {
    return menus::parseMenuCaption(caption, kImageCount).text;
}

// The menu images the owner-drawn menus take: `imlNormal`, as icons.
class MenuImages : public menus::ImageSource {
  public:
    // Every image index counts as an icon and is drawn at 16 by 16 pixels.
    int count() const override { return kImageCount; }
    QPixmap picture(int n) const override { return imlNormal(n).pixmap(16, 16); }
    menus::PictureKind kind(int) const override { return menus::PictureKind::Icon; }
};

// A request with nothing to hand over but the window.
OpenRequest request(Window window) {
    // Every other request field keeps its default.
    OpenRequest r;
    r.window = window;
    return r;
}

}  // namespace

// ---- construction ------------------------------------------------------------------------------

Hoofdform::Hoofdform(QWidget* parent) : QMainWindow(parent) {
    // The settings signal is connected before startUp loads the settings, so the first load
    // already shows its formats.
    setObjectName(QStringLiteral("Hoofdform"));
    setWindowTitle(QStringLiteral("Velkaron"));
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    // The empty area is painted in the palette's button colour.
    mdiArea_->setBackground(palette().brush(QPalette::Button));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    // Activating the getting-started sub-window also activates the tip inside it.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (sub && sub == tipWindow_)
            if (frmTip* tip = gettingStarted()) tip->activate();
    });

    // One way for every change of the formats to reach the marks and the links: the settings
    // load (at start and after each Easy Configuration run) and a stored switch alike.
    connect(&data::settingsSignals(), &data::SettingsSignals::exportFormatsChanged, this,
            &Hoofdform::showExportFormats);

    // The interval is set later by startUp, from its options.
    timer1_ = new QTimer(this);
    timer1_->setSingleShot(true);
    timer1_->setTimerType(Qt::PreciseTimer);  // never before its time
    connect(timer1_, &QTimer::timeout, this, &Hoofdform::continueStartup);

    // The menus stay Qt menus on every desktop: the owner-drawn menus serve them.
    menuBar()->setNativeMenuBar(false);
    // The menus come before the toolbar, which needs menuexportformat_ for button 3's pop-up.
    createMenus();
    createToolBar();
    // The first states are worked out before any opener is registered.
    updateMenus();
    resize(1000, 700);
    // F1 in the main window, and in a window inside it that has no page of its own, opens the
    // main window's page. Made before the windows it will hold, this filter comes after theirs:
    // a window with its own page keeps its F1.
    showHelpOnF1(this, [this] { data::Showhelp(QString(), this, kHelpTopic); });
}

// The MDI area deletes the sub-windows after this body has run; without the disconnect their
// destroyed signals would reach childDestroyed on a window already half torn down.
Hoofdform::~Hoofdform() {
    menus::detachMenus(this);  // nothing when the close detached already
    // The sub-windows go with the area; their bookkeeping must not call back into this window.
    for (const Child& child : children_) {
        disconnect(child.window, nullptr, this, nullptr);
        child.window->removeEventFilter(this);
    }
}

// Each item is registered by name in actions_ and by action in commands_, so a name or an action
// can both lead back to its command.
QAction* Hoofdform::addItem(QMenu* menu, Command command, const QString& caption) {
    QAction* act = menu->addAction(QString());
    const QString name = commandName(command);
    act->setObjectName(name);
    actions_.insert(name, act);
    commands_.insert(act, command);
    setCaption(name, caption);
    // Clicks go through runCommand, so the enabled check and the error dialog apply to every menu
    // item.
    connect(act, &QAction::triggered, this, [this, command] { runCommand(command); });
    return act;
}

// The full caption with its mark-up is stored even for names that have no action or menu yet.
void Hoofdform::setCaption(const QString& name, const QString& caption) {
    captions_.insert(name, caption);
    const menus::ParsedCaption parsed = menus::parseMenuCaption(caption, kImageCount);
    // The owner-drawn menus read the caption with its mark-up; the action shows its text and
    // image where they do not serve it.
    if (QAction* act = actions_.value(name)) {
        // Menu titles registered by createMenus sit in actions_ as their menu actions, so they
        // take this first branch too.
        act->setProperty(menus::kCaptionProperty, caption);
        act->setText(parsed.text);
        // An image index of 0 means no image, and the icon is cleared.
        act->setIcon(parsed.icon ? imlNormal(parsed.icon) : QIcon());
    } else if (QMenu* m = menus_.value(name)) {
        m->menuAction()->setProperty(menus::kCaptionProperty, caption);
        m->setTitle(parsed.text);
        m->setIcon(parsed.icon ? imlNormal(parsed.icon) : QIcon());
    }
}

void Hoofdform::execute(Command command) {
    // One case a command, and no default: a command without its handler does not build.
    switch (command) {
        case Command::ExportSymbols:
            open(request(Window::ExportWindow));
            break;
        case Command::ImportSymbols:
            open(request(Window::ImportWindow));
            break;
        case Command::Exit:
            close();
            break;
        case Command::SmallIcons:
            // The value is saved under "toolbar" before the mode is worked out again from it.
            setToolbarSetting(QStringLiteral("False"));
            break;
        case Command::LargeIcons:
            setToolbarSetting(QStringLiteral("True"));
            break;
        case Command::GettingStarted:
            // The stored "scherm" value is reset first; showGettingStarted closes the window
            // unseen when its load reports it unwanted.
            data::saveSetting(QStringLiteral("scherm"), QStringLiteral("0"));
            showGettingStarted();
            break;
        case Command::EasyConfiguration:
            mnuEasy_Click();
            break;
        case Command::Preferences:
            // The main window is maximised only when an opener for the window exists.
            if (open(request(Window::Preferences))) maximise();
            break;
        case Command::CompactDatabase:
            compactDatabase();
            break;
        case Command::SearchSymbol:
        // The three Fundamental items open the same Search window as Search Symbol.
        case Command::FundamentalResearch:
        case Command::FundamentalNews:
        case Command::FundamentalOptions:
            if (open(request(Window::Search))) maximise();
            break;
        case Command::SynchroniseMarkets:
            open(request(Window::Synchroniser));
            break;
        case Command::UpdateAmsterdam:
        case Command::UpdateAthens:
        case Command::UpdateBrussels:
        case Command::UpdateHelsinki:
        case Command::UpdateLisbon:
        case Command::UpdateParis:
        case Command::UpdateStockholm:
        case Command::UpdateAustralia:
            openUpdateMarket(command);
            break;
        case Command::CurrentQuotes:
            menudownloadnow_Click();
            break;
        case Command::HistoricalQuotes:
            menuhistory_Click();
            break;
        case Command::ResumeDownload:
            resumeLastDownload();
            break;
        // The main window is maximised even when no opener for the scheduler exists.
        case Command::ScheduleDownloads: {
            maximise();
            OpenRequest scheduler = request(Window::CurrentDownloader);
            scheduler.schedulerMode = true;
            open(scheduler);
            break;
        }
        case Command::ForexTickData:
            open(request(Window::Forex));
            break;
        case Command::ListManagement:
            menustocklistopen_Click();
            break;
        case Command::ListNames:
            if (open(request(Window::ListNames))) maximise();
            break;
        case Command::ViewComponents:
            openListWindow(true);
            break;
        case Command::FormatAmiBroker:
        case Command::FormatMetaStock:
        case Command::FormatStockGuru:
        case Command::FormatPrn:
        case Command::FormatAscii:
        case Command::FormatKbf:
        case Command::FormatExcel:
        case Command::FormatVision:
        case Command::FormatVikingen:
        case Command::FormatEasyCharts:
        case Command::FormatAdvancedGet:
            openExportFormat(command);
            break;
        case Command::HelpContents:
            data::Showhelp(QString(), this, kHelpTopic);
            break;
        case Command::Community: {
            // The forum opens in the browser; no command line is ever built from the address.
            const QString url = data::baseUrlOf(data::Host::Forum);
            if (!url.isEmpty()) data::shellOpen(url);
            break;
        }
        case Command::TechnicalSupport: {
            // An empty address opens nothing, and nothing is reported.
            const QString url = supportPageUrl();
            if (!url.isEmpty()) data::shellOpen(url);
            break;
        }
        case Command::HomePage: {
            const QString url = editionHomeUrl(data::g().edition);
            if (!url.isEmpty()) data::shellOpen(url);
            break;
        }
        case Command::CheckProgramUpdate:
            checkProgramUpdate();
            break;
        case Command::CheckHelpFilesUpdate:
            checkHelpFilesUpdate();
            break;
        case Command::About:
            showAbout();
            break;
    }
}

// The empty mode lets resolveToolbarMode choose from the setting just saved.
void Hoofdform::setToolbarSetting(const QString& value) {
    data::saveSetting(QStringLiteral("toolbar"), value);
    QString mode;
    setToolbarCaptions(mode);
}

// top is the current top-level menu and current is where rows go; EndSubMenu returns current to
// top, so only one level of submenu nests.
void Hoofdform::createMenus() {
    QMenu* top = nullptr;
    QMenu* current = nullptr;
    for (const MenuRow& row : kMenuBar) {
        const QString name = QString::fromLatin1(row.name);
        const QString caption = QString::fromLatin1(row.caption);
        switch (row.kind) {
            case Row::Menu:
                // Top-level titles are set straight from the caption text, without setCaption, so
                // they get no icon.
                top = current = menuBar()->addMenu(QString());
                top->setObjectName(name);
                menus_.insert(name, top);
                actions_.insert(name, top->menuAction());
                captions_.insert(name, caption);
                top->setTitle(displayText(caption));
                top->menuAction()->setVisible(row.visible);
                // Remembered for toolbar button 3, which pops this menu up.
                if (name == QLatin1String("menuexportformat")) menuexportformat_ = top;
                break;
            case Row::SubMenu: {
                // A SubMenu before any Menu row would use a null top here.
                current = top->addMenu(QString());
                current->setObjectName(name);
                menus_.insert(name, current);
                actions_.insert(name, current->menuAction());
                setCaption(name, caption);
                current->menuAction()->setText(displayText(caption));
                break;
            }
            case Row::EndSubMenu:
                current = top;
                break;
            case Row::Separator: {
                QAction* sep = current->addSeparator();
                sep->setObjectName(name);
                sep->setVisible(row.visible);
                actions_.insert(name, sep);
                break;
            }
            case Row::Item:
                addItem(current, row.command, caption)->setVisible(row.visible);
                break;
            case Row::ExportItems:
                // Format captions come from exportMenu_, which words each item from the format's
                // current state.
                for (const FormatItem& item : kFormatItems)
                    addItem(current, item.command, exportMenu_.caption(commandName(item.command)));
                break;
            case Row::MarketItems:
                for (const MarketItem& item : kMarketItems)
                    addItem(current, item.command, QString::fromLatin1(item.caption));
                break;
        }
    }
}

// The menu's action is placed in the menu bar but hidden, so the menu never shows as a title
// there.
void Hoofdform::addHiddenMenu(QMenu* menu) {
    QAction* top = menu->menuAction();
    top->setVisible(false);
    menuBar()->addAction(top);
}

void Hoofdform::createToolBar() {
    toolbar2_ = addToolBar(QStringLiteral("Toolbar2"));
    toolbar2_->setObjectName(QStringLiteral("Toolbar2"));
    toolbar2_->setMovable(false);
    toolbar2_->setIconSize(QSize(24, 24));
    for (const ToolbarButton& b : kToolbar) {
        QAction* act = nullptr;
        // Separators are recorded in toolbarActions_ too; updateMenus and setToolbarCaptions skip
        // them.
        if (b.image == 0) {
            act = toolbar2_->addSeparator();
        } else {
            act = toolbar2_->addAction(imlNormal(b.image), QString());
            act->setToolTip(QString::fromLatin1(b.tooltip));
            const int position = b.position;
            // The position is captured by value, so each button reports its own place to
            // Toolbar2_ButtonClick.
            connect(act, &QAction::triggered, this,
                    [this, position] { Toolbar2_ButtonClick(position); });
        }
        // Buttons and separators are named by position, e.g. "Toolbar2_3".
        act->setObjectName(QStringLiteral("Toolbar2_%1").arg(b.position));
        toolbarActions_[b.position] = act;
    }
    // Button 3 has the arrow: it pops up the Export format menu; its body does nothing.
    if (auto* button =
            qobject_cast<QToolButton*>(toolbar2_->widgetForAction(toolbarActions_.at(3)))) {
        // widgetForAction finds the button only once the action is on the toolbar, so this comes
        // after the loop.
        button->setMenu(menuexportformat_);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

// ---- menu states -------------------------------------------------------------------------------

QAction* Hoofdform::action(const QString& name) const { return actions_.value(name); }
QMenu* Hoofdform::menu(const QString& name) const { return menus_.value(name); }
QString Hoofdform::storedCaption(const QString& name) const { return captions_.value(name); }

// An unknown position gives nullptr rather than inserting an entry.
QAction* Hoofdform::toolbarAction(int position) const {
    const auto it = toolbarActions_.find(position);
    return it == toolbarActions_.end() ? nullptr : it->second;
}

// A window counts as available when it has an opener; a downloader counts as open only while its
// sub-window is visible, and closed windows are hidden before they are deleted.
MenuStates Hoofdform::menuStates() const {
    MenuInput in;
    for (const auto& opener : openers_) in.available.insert(opener.first);
    for (const Child& child : children_) {
        if (child.window->isHidden()) continue;
        if (child.kind == Window::CurrentDownloader) in.currentDownloaderOpen = true;
        if (child.kind == Window::HistoryDownloader) in.historyDownloaderOpen = true;
    }
    return MenuStates(std::move(in));
}

// Items with a command are judged by it, other named actions such as menu titles by their name.
void Hoofdform::updateMenus() {
    const MenuStates states = menuStates();
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
        // Separators have no state of their own.
        if (it.value()->isSeparator()) continue;
        const std::optional<Command> command = commandOf(it.value());
        it.value()->setEnabled(command ? states.enabled(*command) : states.enabled(it.key()));
    }
    for (const auto& [position, act] : toolbarActions_)
        if (!act->isSeparator()) act->setEnabled(states.toolbarEnabled(position));
    // The getting-started links follow the same states as the menus.
    if (frmTip* tip = gettingStarted()) tip->updateLinkStates(states);
}

// The order matters: switches first, then the captions read from them, then the marks in the
// getting-started window.
void Hoofdform::showExportFormats() {
    exportMenu_.showSwitches();
    refreshExportCaptions();
    if (frmTip* tip = gettingStarted()) tip->markChosenFormats();
}

// Each format item is looked up by the same commandName that addItem gave it.
void Hoofdform::refreshExportCaptions() {
    for (const FormatItem& item : kFormatItems) {
        const QString name = commandName(item.command);
        setCaption(name, exportMenu_.caption(name));
        // The items never carry a check mark.
        if (QAction* act = action(name)) act->setChecked(false);
    }
}

// An empty opener removes the window's entry; either way the states are recomputed, since
// availability changed.
void Hoofdform::setWindowOpener(Window window, WindowOpener opener) {
    if (opener)
        openers_[window] = std::move(opener);
    else
        openers_.erase(window);
    updateMenus();
}

std::optional<Command> Hoofdform::commandOf(const QAction* item) const {
    const auto it = commands_.constFind(item);
    if (it == commands_.cend()) return std::nullopt;
    return *it;
}

// The value runStep returns is dropped: whatever the choice, nothing else happens here.
void Hoofdform::runCommand(Command command) {
    // Asked of the states rather than the action: a hidden item counts as disabled in Qt.
    if (!menuStates().enabled(command)) return;
    // A failing command goes through the error dialog: Retry runs it again, Ignore and Abort
    // leave it.
    (void)data::runStep([&] { return guarded([&] { execute(command); }); });
}

// ---- toolbar -----------------------------------------------------------------------------------

void Hoofdform::Toolbar2_ButtonClick(int position) {
    // Positions without a command, separators among them, do nothing.
    const std::optional<Command> command = toolbarCommand(position);
    if (!command) return;
    if (!menuStates().toolbarEnabled(position)) return;
    // Button 11 runs its command outside the error dialog; a failure there is dropped by guarded.
    if (position == 11) {
        // The Support button ignores every failure.
        (void)guarded([&] { execute(*command); });
        return;
    }
    runCommand(*command);
}

// mode goes in and out: an empty mode is resolved from the toolbar setting, and the resolved one
// is handed back and kept in toolbarMode_.
void Hoofdform::setToolbarCaptions(QString& mode) {
    mode = resolveToolbarMode(mode, toolbarSettingOn());
    // "s" means icons only; any other mode puts captions under the icons.
    const bool captions = mode != QLatin1String("s");
    for (const auto& [position, act] : toolbarActions_) {
        if (act->isSeparator()) continue;
        act->setText(captions ? toolbarCaption(position) : QString());
        // Tooltips are set again on every call, whether or not captions show.
        act->setToolTip(QString::fromLatin1(kToolbar[position - 1].tooltip));
    }
    toolbar2_->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    toolbarMode_ = mode;
}

// Twips are 1/1440 inch, so at 96 dpi a 1000-pixel window is 15000 twips; a width that picks no
// mode leaves the toolbar as it is.
void Hoofdform::toolbarForWidth(int widthPixels) {
    const int twips = pixelsToTwips(widthPixels, logicalDpiX());
    std::optional<QString> mode = toolbarModeForWidth(twips, toolbarSettingOn());
    if (mode) setToolbarCaptions(*mode);
}

void Hoofdform::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Every resize may switch the toolbar between captions and icons only.
    toolbarForWidth(width());
}

bool Hoofdform::eventFilter(QObject* watched, QEvent* event) {
    if (qobject_cast<QMdiSubWindow*>(watched)) {
        // Only sub-windows are watched; every event goes on to the base class unchanged.
        if (event->type() == QEvent::Hide || event->type() == QEvent::Show) updateMenus();
        // A close may still be refused: the states are worked out once it is decided.
        if (event->type() == QEvent::Close)
            QMetaObject::invokeMethod(this, &Hoofdform::updateMenus, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool Hoofdform::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // Activation works the mode out afresh from the setting, so a change saved while another
        // window was active shows here.
        QString mode;
        setToolbarCaptions(mode);
    }
    return QMainWindow::event(event);
}

// ---- start-up ----------------------------------------------------------------------------------

void Hoofdform::applyEdition() {
    const EditionTexts texts = editionTexts(data::g().edition);
    setWindowIcon(editionWindowIcon(texts.windowIcon));
    // The edition's title is what the message boxes elsewhere show in their title bar.
    data::g().appTitle = texts.appTitle;
    setWindowTitle(texts.windowCaption);
    setCaption(QStringLiteral("menuhelpweb"), texts.menuhelpweb);
    action(QStringLiteral("menuhelpweb"))->setText(displayText(texts.menuhelpweb));
    setCaption(QStringLiteral("menuvelkaronhomepage"), texts.menuvelkaronhomepage);
    setCaption(QStringLiteral("menucheck"), texts.menucheck);
    setCaption(QStringLiteral("menuhelpabout"), texts.menuhelpabout);
}

// Steps run in number order; each one runs only while none has aborted and the window is not
// closed, so an abort skips everything after it.
void Hoofdform::startUp(const StartupOptions& options) {
    // Step 1: the alias tables start empty.
    data::g().symbolAliases2.clear();
    data::g().symbolAliases.clear();
    // Set before the timer is started in step 10.
    timer1_->setInterval(options.continuationDelayMs);

    // Step 2: from here on a failing step goes through the error dialog; Abort ends the
    // sequence, and the window is shown all the same.
    bool aborted = false;
    // options.beforeStep, when set, can fail a numbered step before its body runs; that failure
    // goes through the same dialog.
    const auto step = [&](int number, const std::function<void()>& body) {
        // A step may yield; a window closed meanwhile is never worked on or shown again.
        if (aborted || closed_) return false;
        aborted = !data::runStep([&] {
            if (options.beforeStep) {
                const platform::Status st = options.beforeStep(number);
                if (!st.ok()) return st;
            }
            return guarded(body);
        });
        return !aborted;
    };

    step(3, [this] {
        QString mode;
        setToolbarCaptions(mode);
    });
    // The owner-drawn menus are attached only once the toolbar step has gone through and the
    // window is still open.
    if (!aborted && !closed_) menus::attachMenus(this, MenuImages());
    // Step 4: the menu images come from the captions' mark-up (setCaption).
    step(4, [this] { refreshExportCaptions(); });
    // Step 7 later sets appTitle again from the edition's texts.
    step(5, [] { data::g().appTitle = QStringLiteral("Mirandex"); });
    step(6, [this] {
        action(QStringLiteral("onzin"))->setVisible(true);
        action(QStringLiteral("mnuForex"))->setVisible(true);
    });
    step(7, [this] { applyEdition(); });
    step(8, [this] {
        // An unusable library has had its download window; the start goes on either way.
        (void)data::ensureMetaLibRegistered([this] { xport::MetaLibWindow::showModal(this); });
    });
    // The default history date is yesterday.
    step(9, [] { data::g().defaultHistoryDate = platform::today().addDays(-1); });
    // The timer is armed before the splash opens, so its continuation ends the splash after
    // continuationDelayMs.
    step(10, [this] { timer1_->start(); });
    step(11, [this] {
        // splash_ points at this local only while exec runs, so continueStartup and closeEvent can
        // reject it.
        frmSplash splash(this);
        splash_ = &splash;
        // The continuation may already have run while an earlier step yielded.
        if (!startupContinued_) splash.exec();
        // Cleared before the splash goes out of scope.
        splash_ = nullptr;
    });
    // Steps 12 and 13 fetch short texts from the maker site into the settings.
    step(12, [this] {
        fetchLabel(QStringLiteral("/labels/vk/label10.txt"), QStringLiteral("label10"));
    });
    step(13, [this] {
        fetchLabel(QStringLiteral("/labels/vk/label10tag.txt"), QStringLiteral("label10tag"));
    });
    step(14, [] { platform::yieldEvents(); });
    // The load shows the formats it loaded (showExportFormats).
    step(15, [] { data::openDatabaseAndLoadSettings(); });
    // The window is shown maximised only after the database and settings are loaded.
    step(16, [this] { showMaximized(); });
    step(17, [this] {
        // No stored download date, or the marker value itself, means nothing was ever downloaded,
        // and the resume items are hidden.
        const bool never =
            data::getSetting(QStringLiteral("datum"), QString::fromLatin1(kNoDownloadDate)) ==
            QLatin1String(kNoDownloadDate);
        if (never) {
            action(QStringLiteral("mnuResume"))->setVisible(false);
            action(QStringLiteral("mnuDelDownload"))->setVisible(false);
        }
    });
    // A window closed during a step gets no further showing or state update.
    if (closed_) return;
    // After an abort the window is still shown.
    if (aborted) showMaximized();
    updateMenus();
}

void Hoofdform::fetchLabel(const QString& path, const QString& key) {
    // An empty URL skips the request.
    const QString url = data::hostUrl(data::Host::MakerSite, path);
    if (url.isEmpty()) return;
    // The request is tracked in startupRequests_, so closeEvent can cancel it.
    const QString answer = data::httpGetText(url, {}, &startupRequests_);
    // The request yields, so the window may have closed while it waited.
    if (closed_) return;
    // Only text that acceptLabelText returns is saved; any other answer leaves the setting as it
    // was.
    if (const std::optional<QString> text = acceptLabelText(answer)) data::saveSetting(key, *text);
}

// Runs at most once: the flag is set before any work.
void Hoofdform::continueStartup() {
    if (startupContinued_ || closed_) return;
    // closing_ is true only while closeAllWindows asks the windows.
    if (closing_) {
        // The close may still be refused: the continuation waits for its next turn.
        timer1_->start();
        return;
    }
    // Step 11 reads this flag, so a splash not yet opened is never opened.
    startupContinued_ = true;
    // From here on a failing step is skipped.
    timer1_->stop();
    // Rejecting the splash ends its exec inside step 11.
    if (splash_) splash_->reject();
    (void)guarded([this] { showMaximized(); });
    // The getting-started window is not shown once showing the window has closed it.
    if (!closed_) (void)guarded([this] { showGettingStarted(); });
}

// ---- sub-windows and the close protocol --------------------------------------------------------

QMdiSubWindow* Hoofdform::addChildWindow(QWidget* widget, Window kind) {
    // Sub-windows delete themselves on close; each is recorded with its kind, and with the address
    // childDestroyed will match.
    QMdiSubWindow* sub = mdiArea_->addSubWindow(widget);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setProperty(kWindowKindProperty, static_cast<int>(kind));
    // The window and the key start as the same pointer; only the key is compared once destruction
    // has begun.
    children_.push_back({sub, sub, kind});
    connect(sub, &QObject::destroyed, this, &Hoofdform::childDestroyed);
    // A closed window is hidden at once and deleted later: its commands come back at once.
    sub->installEventFilter(this);
    // A new window may disable its own command at once.
    updateMenus();
    return sub;
}

void Hoofdform::childDestroyed(QObject* object) {
    // Only the QObject address is compared: the sub-window is half destroyed by now.
    std::erase_if(children_, [object](const Child& child) { return child.key == object; });
    // When the getting-started window goes, both of its pointers are cleared.
    if (tipKey_ == object) {
        tipWindow_ = nullptr;
        tipKey_ = nullptr;
    }
    updateMenus();
}

// Hidden windows are left out, so a closed window awaiting deletion is not returned.
std::vector<QMdiSubWindow*> Hoofdform::childWindows(Window kind) const {
    std::vector<QMdiSubWindow*> out;
    for (const Child& child : children_)
        if (!child.window->isHidden() && child.kind == kind) out.push_back(child.window);
    return out;
}

// Two passes: every window is asked first, and only if none refuses is each one closed; the global
// closeRefused flag reports a refusal to callers.
bool Hoofdform::closeAllWindows() {
    data::g().closeRefused = false;
    int refused = 0;
    // QPointer is used because closing one window can delete others before their turn.
    std::vector<QPointer<QWidget>> others;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        others.emplace_back(sub);
    // Visible top-level windows other than this one are asked too; pop-ups, tooltips and the
    // desktop are left out.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible()) continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
        others.emplace_back(w);
    }
    // Every window that can be asked is asked before any closes: a refusal closes none.
    for (const QPointer<QWidget>& w : others) {
        // A window already deleted is skipped.
        QWidget* inner = w ? w.data() : nullptr;
        // For a sub-window it is the widget inside that may answer the close query.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(inner)) inner = sub->widget();
        if (auto* query = dynamic_cast<data::CloseQuery*>(inner); query && query->refusesToClose())
            ++refused;
    }
    if (refused > 0) {
        data::g().closeRefused = true;
        return false;
    }
    // A window may still refuse here, through its own close handling; closeGoesAhead weighs those
    // refusals with the global flag.
    for (const QPointer<QWidget>& w : others)
        if (w && !w->close()) ++refused;
    return closeGoesAhead(data::g().closeRefused, refused);
}

void Hoofdform::closeEvent(QCloseEvent* event) {
    // Once closed, any later close is accepted at once.
    if (closed_) return event->accept();
    // Marks the close as under way while the windows are asked, so continueStartup waits.
    closing_ = true;
    const bool agreed = closeAllWindows();
    closing_ = false;
    if (!agreed) {
        event->ignore();
        return;
    }
    // The start-up may still be under way (its splash open, its continuation due): it ends
    // here, and what is left of it never runs.
    closed_ = true;
    // The pending start-up requests end, and fetchLabel sees closed_.
    startupRequests_.cancel();
    timer1_->stop();
    if (splash_) splash_->reject();
    // Unload: the alias tables go, and the menus are no longer owner-drawn.
    data::g().symbolAliases2.clear();
    data::g().symbolAliases.clear();
    // The destructor's detach then has nothing left to do.
    menus::detachMenus(this);
    event->accept();
    emit closed();
}

// ---- commands ----------------------------------------------------------------------------------

bool Hoofdform::open(const OpenRequest& request) {
    // Returns false when no opener is registered; the opener runs at once, and the states are
    // recomputed after it.
    const auto it = openers_.find(request.window);
    if (it == openers_.end()) return false;
    it->second(request);
    updateMenus();
    return true;
}

// Adds maximised to the window's state and keeps every other state flag.
void Hoofdform::maximise() { setWindowState(windowState() | Qt::WindowMaximized); }

void Hoofdform::menustocklistopen_Click() { openListWindow(false); }

// View components is enabled or not with List management, as both open the list window.
void Hoofdform::openListWindow(bool viewComponents) {
    if (!menuStates().enabled(Command::ListManagement)) return;
    // At most one list window: the other mode's window closes first.
    for (QMdiSubWindow* sub : childWindows(Window::ListWindow)) sub->close();
    // Every list window is closed first, so the two modes never show side by side.
    OpenRequest list = request(Window::ListWindow);
    list.viewComponents = viewComponents;
    if (open(list)) maximise();
}

void Hoofdform::menuhistory_Click() {
    if (!menuStates().enabled(Command::HistoricalQuotes)) return;
    // The main window is maximised before the downloader opens.
    maximise();
    open(request(Window::HistoryDownloader));
}

void Hoofdform::menudownloadnow_Click() {
    if (!menuStates().enabled(Command::CurrentQuotes)) return;
    maximise();
    open(request(Window::CurrentDownloader));
}

void Hoofdform::mnuEasy_Click() {
    if (!menuStates().enabled(Command::EasyConfiguration)) return;
    open(request(Window::Wizard));
}

void Hoofdform::resumeLastDownload() {
    // The decision is made from the stored last download date and today's date.
    const ResumeDecision decision = decideResume(
        data::getSetting(QStringLiteral("datum"), QString::fromLatin1(kNoDownloadDate)),
        platform::today());
    if (decision.target == ResumeTarget::CurrentDownloader) {
        open(request(Window::CurrentDownloader));
        return;
    }
    OpenRequest history = request(Window::HistoryDownloader);
    // Only the history downloader gets a date to resume from.
    history.resumeDownload = decision.resumeFromDate;
    open(history);
}

void Hoofdform::openUpdateMarket(Command market) {
    for (const MarketItem& item : kMarketItems) {
        // A command not in kMarketItems opens nothing.
        if (item.command != market) continue;
        OpenRequest update = request(Window::UpdateMarket);
        update.market = QString::fromLatin1(item.market);
        open(update);
    }
}

void Hoofdform::openExportFormat(Command format) {
    OpenRequest location = request(Window::ExportLocation);
    // A command not in kFormatItems leaves the format at its default.
    for (const FormatItem& item : kFormatItems)
        if (item.command == format) location.exportFormat = QChar::fromLatin1(item.code[0]);
    // A format the dialog switched shows through showExportFormats.
    open(location);
}

void Hoofdform::compactDatabase() {
    // Compacting replaces the database file: while a window refused to close (a busy download
    // writing to the database), it does not start.
    if (!closeAllWindows()) {
        data::writeLog(QStringLiteral("compact not started: a window refused to close"));
        return;
    }
    // The window deletes itself when closed and leaves the main window usable.
    auto* compact = new data::CompactWindow(this);
    compact->setAttribute(Qt::WA_DeleteOnClose);
    compact->setWindowModality(Qt::NonModal);
    compact->show();
}

void Hoofdform::checkProgramUpdate() {
    const data::UpdateCheck check = data::checkNewVersion();
    // Accepted, Declined and CannotUpdate show nothing here.
    switch (check.result) {
        case data::UpdateCheck::Result::NothingNewer:
            platform::msgBox(QStringLiteral("No Updates available yet"), platform::Buttons::Ok,
                             platform::Icon::Information, data::g().appTitle);
            break;
        case data::UpdateCheck::Result::Failed:
            platform::msgBox(updateCheckFailedText(check.why), platform::Buttons::Ok,
                             platform::Icon::Exclamation, data::g().appTitle);
            break;
        case data::UpdateCheck::Result::Accepted:
        case data::UpdateCheck::Result::Declined:
        case data::UpdateCheck::Result::CannotUpdate:
            break;  // the user has had the word
    }
}

void Hoofdform::checkHelpFilesUpdate() {
    const data::HelpVersionCheck check = data::checkHelpVersion();
    // A failed check has priority over any version it reports.
    if (check.failed) {
        platform::msgBox(helpCheckFailedText(check.why), platform::Buttons::Ok,
                         platform::Icon::Exclamation, data::g().appTitle);
    } else if (check.newer != 0) {
        // Any nonzero newer version opens the update dialog; zero means nothing newer.
        OpenRequest helpfiles = request(Window::HelpFilesUpdate);
        helpfiles.helpVersion = 0;  // helpfiles.versieH
        open(helpfiles);
    } else {
        platform::msgBox(QStringLiteral("There are no newer helpfiles available"),
                         platform::Buttons::Ok, platform::Icon::Information, data::g().appTitle);
    }
}

// The splash window serves as the About box, run modally.
void Hoofdform::showAbout() {
    frmSplash about(this);
    about.exec();
}

// ---- getting-started window --------------------------------------------------------------------

frmTip* Hoofdform::gettingStarted() const {
    // Null when there is no getting-started window or its widget is not an frmTip.
    return tipWindow_ ? qobject_cast<frmTip*>(tipWindow_->widget()) : nullptr;
}

void Hoofdform::showGettingStarted() {
    // A second request brings the existing window forward instead of adding another.
    if (frmTip* open = gettingStarted()) {
        mdiArea_->setActiveSubWindow(tipWindow_);
        open->activate();
        return;
    }
    auto* tip = new frmTip(this);
    QMdiSubWindow* sub = addChildWindow(tip);
    // The window has no frame of its own inside the area.
    sub->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    tipWindow_ = sub;
    // tipKey_ outlives tipWindow_'s usefulness: childDestroyed matches it after the sub-window is
    // half destroyed.
    tipKey_ = sub;
    // The QPointer shows whether the tip survived its own load.
    const QPointer<frmTip> alive(tip);
    const bool wanted = tip->load();
    // Loading yields: the main window may have closed meanwhile, taking the tip with it.
    if (!alive || closed_) {
        // The sub-window is closed only if the tip still exists.
        if (alive) sub->close();
        return;
    }
    if (!wanted) {
        // "scherm" says no: the window goes before it is ever seen.
        tipWindow_ = nullptr;
        tipKey_ = nullptr;
        sub->close();
        return;
    }
    // The links get their states before the window is first shown.
    tip->updateLinkStates(menuStates());
    sub->show();
    mdiArea_->setActiveSubWindow(sub);
    tip->activate();
}

}  // namespace shell
