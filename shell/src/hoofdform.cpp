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

#include "data/compact.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/settings.h"
#include "data/shellroutines.h"
#include "data/webdownload.h"
#include "export/metalibwindow.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/shell.h"
#include "shell/frmsplash.h"
#include "shell/frmtip.h"
#include "shell/images.h"

namespace shell {

namespace {

constexpr int kHelpTopic = 10;
// The error number a step reports when it failed in a way the program did not foresee.
constexpr int kUnexpectedError = 5;

// Runs a step and turns anything it throws into the failure the error dialog shows.
platform::Status guarded(const std::function<void()>& step) {
    try {
        step();
        return {};
    } catch (const std::exception& e) {
        return platform::Status::error(kUnexpectedError, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return platform::Status::error(kUnexpectedError, QStringLiteral("unexpected failure"));
    }
}

// The menu bar as designed: a top-level menu, its items, separators ("-") and one submenu.
enum class Row { Menu, Item, Separator, SubMenu, EndSubMenu, ExportItems, MarketItems };
struct MenuRow {
    Row kind;
    const char* name;
    const char* caption;
    bool visible = true;
};

const MenuRow kMenuBar[] = {
    {Row::Menu, "menufile", "&File"},
    {Row::Item, "menuExport", "{img:18}&Export Symbols"},
    {Row::Item, "menuImport", "{img:19}&Import Symbols"},
    {Row::Separator, "zom4", "-"},
    {Row::Item, "menuexit", "&Exit"},
    {Row::Menu, "mnuView", "&View"},
    {Row::Item, "mnuSmallIcons", "&Small Icons"},
    {Row::Item, "mnuLargeIcons", "&Large Icons"},
    {Row::Separator, "mnuiioollpp", "-"},
    {Row::Item, "mnuGetstart", "&Getting started window"},
    {Row::Menu, "mnuTools", "&Tools"},
    {Row::Item, "mnuEasy", "{img:20}&Easy Configuration"},
    {Row::Item, "menuOptions", "{img:21}&General Preferences"},
    {Row::Separator, "zz1", "-"},
    {Row::Item, "menuCompact", "{img:16}&Compact/Repair Database"},
    {Row::Separator, "zz88", "-"},
    {Row::Item, "menuTickersearch", "{img:2}&Search Symbol"},
    {Row::Separator, "ww23", "-", false},
    {Row::Item, "mnuSync", "S&ynchronize symbols of markets on line with local database", false},
    {Row::SubMenu, "mnuS", "&Update Market"},
    {Row::MarketItems, "", ""},
    {Row::EndSubMenu, "", ""},
    {Row::Menu, "menudownload", "&Download"},
    {Row::Item, "menudownloadnow", "{img:5}Download &Current Quotes"},
    {Row::Item, "menuhistory", "{img:6}Download &Historical Quotes"},
    {Row::Separator, "zom99", "-"},
    {Row::Item, "mnuResume", "&Resume from last Download"},
    {Row::Separator, "mnuDelDownload", "-"},
    {Row::Item, "Daily", "{img:7}&Schedule Downloads"},
    {Row::Separator, "onzin", "-", false},
    {Row::Item, "mnuForex", "&Forex tickdata", false},
    {Row::Menu, "mnuPortfolio", "&Portfolio"},
    {Row::Item, "menustocklistopen", "{img:1}&List management"},
    {Row::Item, "menuNames", "List &names"},
    {Row::Separator, "menuYY", "-"},
    {Row::Item, "menuView", "{img:4}&View components of index"},
    {Row::Menu, "menuexportformat", "&Export format"},
    {Row::ExportItems, "", ""},
    {Row::Menu, "mnuFundamental", "&Fundamental", false},
    {Row::Item, "mnuResearch", "&Research"},
    {Row::Item, "mnuNews", "&News"},
    {Row::Item, "mnuOptions", "&Options"},
    {Row::Menu, "menuhelp", "&Help"},
    {Row::Item, "menuhelpcontents", "{img:11}&Contents"},
    {Row::Separator, "zom2", "-", false},
    {Row::Item, "menuhelpfaq", "&Community", false},
    {Row::Item, "menuhelpsupport", "{img:10}&Technical Support"},
    {Row::Separator, "zom", "-"},
    {Row::SubMenu, "menuhelpweb", "&Mirandex on the Web"},
    {Row::Item, "menuvelkaronhomepage", "{img:14}&Mirandex online"},
    {Row::EndSubMenu, "", ""},
    {Row::Separator, "zom3", "-"},
    {Row::Item, "menucheck", "{img:8}!&Check for Mirandex Update"},
    {Row::Item, "mnuHelpfiles", "!Check for &Help files Update"},
    {Row::Separator, "zom44", "-"},
    {Row::Item, "menuhelpabout", "{img:15}&About Mirandex..."},
};

// The Export format items in menu order with their format codes.
struct FormatItem {
    const char* name;
    const char* code;
};
const FormatItem kFormatItems[] = {
    {"menuamibroker", "A"}, {"menumetastock", "M"}, {"menustockguru", "S"}, {"MenuPRN", "P"},
    {"menuascii", "C"},     {"menukbf", "K"},       {"menuexcel", "E"},     {"menuVision", "V"},
    {"menuVikingen", "I"},  {"menuADV", "G"},       {"menuGet", "D"},
};

// The Update Market items: caption and the market handed to the window.
struct MarketItem {
    const char* name;
    const char* caption;
    const char* market;
};
const MarketItem kMarketItems[] = {
    {"mnuAmsterdam", "Amsterdam", "Amsterdam"}, {"mnuAthens", "Athens", "Athens"},
    {"mnuBrussels", "Brussels", "Brussels"},    {"mnuHelsinki", "Helsinki", "Helsinki"},
    {"mnuLisbon", "Lisbon", "Lisbon"},          {"mnuParis", "Paris", "Paris"},
    {"mnuStockholm", "Stockholm", "Stockholm"}, {"mnuAustralia", "ASX Australia", "ASX"},
};

// Toolbar buttons: tooltip and image by position; 5, 9 and 12 are separators.
struct ToolbarButton {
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

const char* const kWindowKindProperty = "velkaronWindow";

// A request with nothing to hand over but the window.
OpenRequest request(Window window) {
    OpenRequest r;
    r.window = window;
    return r;
}

}  // namespace

// ---- construction ------------------------------------------------------------------------------

Hoofdform::Hoofdform(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Hoofdform"));
    setWindowTitle(QStringLiteral("Velkaron"));
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    mdiArea_->setBackground(palette().brush(QPalette::Button));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (sub && sub == tipWindow_)
            if (frmTip* tip = gettingStarted()) tip->activate();
    });

    timer1_ = new QTimer(this);
    timer1_->setSingleShot(true);
    timer1_->setTimerType(Qt::PreciseTimer);  // never before its time
    connect(timer1_, &QTimer::timeout, this, &Hoofdform::continueStartup);

    createActions();
    createMenus();
    createToolBar();
    updateMenus();
    resize(1000, 700);
}

Hoofdform::~Hoofdform() {
    // The sub-windows go with the area; their bookkeeping must not call back into this window.
    for (const Child& child : children_) {
        disconnect(child.window, nullptr, this, nullptr);
        child.window->removeEventFilter(this);
    }
}

QAction* Hoofdform::addItem(QMenu* menu, const QString& name, const QString& caption) {
    QAction* act = menu->addAction(QString());
    act->setObjectName(name);
    actions_.insert(name, act);
    setCaption(name, caption);
    connect(act, &QAction::triggered, this, [this, name] { runCommand(name); });
    return act;
}

void Hoofdform::setCaption(const QString& name, const QString& caption) {
    captions_.insert(name, caption);
    const MenuCaption parsed = parseMenuCaption(caption);
    if (QAction* act = actions_.value(name)) {
        act->setText(parsed.text);
        act->setIcon(parsed.image ? imlNormal(parsed.image) : QIcon());
    } else if (QMenu* m = menus_.value(name)) {
        m->setTitle(parsed.text);
        m->setIcon(parsed.image ? imlNormal(parsed.image) : QIcon());
    }
}

void Hoofdform::createActions() {
    // The handlers by item name; the toolbar runs the same ones.
    handlers_.insert(QStringLiteral("menuExport"), [this] { open(request(Window::ExportWindow)); });
    handlers_.insert(QStringLiteral("menuImport"), [this] { open(request(Window::ImportWindow)); });
    handlers_.insert(QStringLiteral("menuexit"), [this] { close(); });
    handlers_.insert(QStringLiteral("mnuSmallIcons"), [this] {
        data::saveSetting(QStringLiteral("toolbar"), QStringLiteral("False"));
        QString mode;
        setToolbarCaptions(mode);
    });
    handlers_.insert(QStringLiteral("mnuLargeIcons"), [this] {
        data::saveSetting(QStringLiteral("toolbar"), QStringLiteral("True"));
        QString mode;
        setToolbarCaptions(mode);
    });
    handlers_.insert(QStringLiteral("mnuGetstart"), [this] {
        data::saveSetting(QStringLiteral("scherm"), QStringLiteral("0"));
        showGettingStarted();
    });
    handlers_.insert(QStringLiteral("mnuEasy"), [this] { mnuEasy_Click(); });
    handlers_.insert(QStringLiteral("menuOptions"), [this] {
        if (open(request(Window::Preferences))) maximise();
    });
    handlers_.insert(QStringLiteral("menuCompact"), [this] { menuCompact_Click(); });
    const auto search = [this] {
        if (open(request(Window::Search))) maximise();
    };
    for (const char* name : {"menuTickersearch", "mnuResearch", "mnuNews", "mnuOptions"})
        handlers_.insert(QString::fromLatin1(name), search);
    handlers_.insert(QStringLiteral("mnuSync"), [this] { open(request(Window::Synchroniser)); });
    for (const MarketItem& item : kMarketItems) {
        const QString market = QString::fromLatin1(item.market);
        handlers_.insert(QString::fromLatin1(item.name), [this, market] {
            OpenRequest update = request(Window::UpdateMarket);
            update.market = market;
            open(update);
        });
    }
    handlers_.insert(QStringLiteral("menudownloadnow"), [this] { menudownloadnow_Click(); });
    handlers_.insert(QStringLiteral("menuhistory"), [this] { menuhistory_Click(); });
    handlers_.insert(QStringLiteral("mnuResume"), [this] { mnuResume_Click(); });
    handlers_.insert(QStringLiteral("Daily"), [this] {
        maximise();
        OpenRequest scheduler = request(Window::CurrentDownloader);
        scheduler.schedulerMode = true;
        open(scheduler);
    });
    handlers_.insert(QStringLiteral("mnuForex"), [this] { open(request(Window::Forex)); });
    handlers_.insert(QStringLiteral("menustocklistopen"), [this] { menustocklistopen_Click(); });
    handlers_.insert(QStringLiteral("menuNames"), [this] {
        if (open(request(Window::ListNames))) maximise();
    });
    handlers_.insert(QStringLiteral("menuView"), [this] { openListWindow(true); });
    for (const FormatItem& item : kFormatItems) {
        const QString code = QString::fromLatin1(item.code);
        handlers_.insert(QString::fromLatin1(item.name), [this, code] { openExportFormat(code); });
    }
    handlers_.insert(QStringLiteral("menuhelpcontents"),
                     [this] { data::Showhelp(QString(), this, kHelpTopic); });
    handlers_.insert(QStringLiteral("menuhelpfaq"), [] {
        // The forum opens in the browser; no command line is ever built from the address.
        const QString url = data::baseUrlOf(data::Host::Forum);
        if (!url.isEmpty()) platform::shell().openUrl(url);
    });
    handlers_.insert(QStringLiteral("menuhelpsupport"), [] {
        const QString url = supportPageUrl();
        if (!url.isEmpty()) data::shellOpen(url);
    });
    handlers_.insert(QStringLiteral("menuvelkaronhomepage"), [] {
        const QString url = editionHomeUrl(data::g().edition);
        if (!url.isEmpty()) data::shellOpen(url);
    });
    handlers_.insert(QStringLiteral("menucheck"), [this] { menucheck_Click(); });
    handlers_.insert(QStringLiteral("mnuHelpfiles"), [this] { mnuHelpfiles_Click(); });
    handlers_.insert(QStringLiteral("menuhelpabout"), [this] { menuhelpabout_Click(); });
}

void Hoofdform::createMenus() {
    QMenu* top = nullptr;
    QMenu* current = nullptr;
    for (const MenuRow& row : kMenuBar) {
        const QString name = QString::fromLatin1(row.name);
        const QString caption = QString::fromLatin1(row.caption);
        switch (row.kind) {
            case Row::Menu:
                top = current = menuBar()->addMenu(QString());
                top->setObjectName(name);
                menus_.insert(name, top);
                actions_.insert(name, top->menuAction());
                captions_.insert(name, caption);
                top->setTitle(parseMenuCaption(caption).text);
                top->menuAction()->setVisible(row.visible);
                if (name == QLatin1String("menuexportformat")) menuexportformat_ = top;
                break;
            case Row::SubMenu: {
                current = top->addMenu(QString());
                current->setObjectName(name);
                menus_.insert(name, current);
                actions_.insert(name, current->menuAction());
                setCaption(name, caption);
                current->menuAction()->setText(parseMenuCaption(caption).text);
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
                addItem(current, name, caption)->setVisible(row.visible);
                break;
            case Row::ExportItems:
                for (const FormatItem& item : kFormatItems) {
                    const QString itemName = QString::fromLatin1(item.name);
                    addItem(current, itemName, exportMenu_.caption(itemName));
                }
                break;
            case Row::MarketItems:
                for (const MarketItem& item : kMarketItems)
                    addItem(current, QString::fromLatin1(item.name),
                            QString::fromLatin1(item.caption));
                break;
        }
    }
}

void Hoofdform::createToolBar() {
    toolbar2_ = addToolBar(QStringLiteral("Toolbar2"));
    toolbar2_->setObjectName(QStringLiteral("Toolbar2"));
    toolbar2_->setMovable(false);
    toolbar2_->setIconSize(QSize(24, 24));
    for (const ToolbarButton& b : kToolbar) {
        QAction* act = nullptr;
        if (b.image == 0) {
            act = toolbar2_->addSeparator();
        } else {
            act = toolbar2_->addAction(imlNormal(b.image), QString());
            act->setToolTip(QString::fromLatin1(b.tooltip));
            const int position = b.position;
            connect(act, &QAction::triggered, this,
                    [this, position] { Toolbar2_ButtonClick(position); });
        }
        act->setObjectName(QStringLiteral("Toolbar2_%1").arg(b.position));
        toolbarActions_[b.position] = act;
    }
    // Button 3 has the arrow: it pops up the Export format menu; its body does nothing.
    if (auto* button =
            qobject_cast<QToolButton*>(toolbar2_->widgetForAction(toolbarActions_.at(3)))) {
        button->setMenu(menuexportformat_);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

// ---- menu states -------------------------------------------------------------------------------

QAction* Hoofdform::action(const QString& name) const { return actions_.value(name); }
QMenu* Hoofdform::menu(const QString& name) const { return menus_.value(name); }
QString Hoofdform::storedCaption(const QString& name) const { return captions_.value(name); }

QAction* Hoofdform::toolbarAction(int position) const {
    const auto it = toolbarActions_.find(position);
    return it == toolbarActions_.end() ? nullptr : it->second;
}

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

void Hoofdform::updateMenus() {
    const MenuStates states = menuStates();
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it)
        if (!it.value()->isSeparator()) it.value()->setEnabled(states.enabled(it.key()));
    for (const auto& [position, act] : toolbarActions_)
        if (!act->isSeparator()) act->setEnabled(states.toolbarEnabled(position));
    if (frmTip* tip = gettingStarted()) tip->updateLinkStates(states);
}

void Hoofdform::refreshExportCaptions() {
    for (const FormatItem& item : kFormatItems) {
        const QString name = QString::fromLatin1(item.name);
        setCaption(name, exportMenu_.caption(name));
        // The items never carry a check mark.
        if (QAction* act = action(name)) act->setChecked(false);
    }
}

void Hoofdform::setWindowOpener(Window window, WindowOpener opener) {
    if (opener)
        openers_[window] = std::move(opener);
    else
        openers_.erase(window);
    updateMenus();
}

void Hoofdform::runCommand(const QString& name) {
    // Asked of the states rather than the action: a hidden item counts as disabled in Qt.
    if (!menuStates().enabled(name)) return;
    const auto handler = handlers_.value(name);
    if (!handler) return;
    // A failing command goes through the error dialog: Retry runs it again, Ignore and Abort
    // leave it.
    (void)data::runStep([&] { return guarded(handler); });
}

// ---- toolbar -----------------------------------------------------------------------------------

void Hoofdform::Toolbar2_ButtonClick(int position) {
    const QString command = toolbarCommand(position);
    if (command.isEmpty()) return;
    if (!menuStates().toolbarEnabled(position)) return;
    if (position == 11) {
        // The Support button ignores every failure.
        (void)guarded(handlers_.value(command));
        return;
    }
    runCommand(command);
}

void Hoofdform::setToolbarCaptions(QString& mode) {
    mode = resolveToolbarMode(mode, toolbarSettingOn());
    const bool captions = mode != QLatin1String("s");
    for (const auto& [position, act] : toolbarActions_) {
        if (act->isSeparator()) continue;
        act->setText(captions ? toolbarCaption(position) : QString());
        act->setToolTip(QString::fromLatin1(kToolbar[position - 1].tooltip));
    }
    toolbar2_->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    toolbarMode_ = mode;
}

void Hoofdform::toolbarForWidth(int widthPixels) {
    const int twips = pixelsToTwips(widthPixels, logicalDpiX());
    std::optional<QString> mode = toolbarModeForWidth(twips, toolbarSettingOn());
    if (mode) setToolbarCaptions(*mode);
}

void Hoofdform::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    toolbarForWidth(width());
}

bool Hoofdform::eventFilter(QObject* watched, QEvent* event) {
    if (qobject_cast<QMdiSubWindow*>(watched)) {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Show) updateMenus();
        // A close may still be refused: the states are worked out once it is decided.
        if (event->type() == QEvent::Close)
            QMetaObject::invokeMethod(this, &Hoofdform::updateMenus, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool Hoofdform::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        QString mode;
        setToolbarCaptions(mode);
    }
    return QMainWindow::event(event);
}

// ---- start-up ----------------------------------------------------------------------------------

void Hoofdform::applyEdition() {
    const EditionTexts texts = editionTexts(data::g().edition);
    setWindowIcon(editionWindowIcon(texts.windowIcon));
    data::g().appTitle = texts.appTitle;
    setWindowTitle(texts.windowCaption);
    setCaption(QStringLiteral("menuhelpweb"), texts.menuhelpweb);
    action(QStringLiteral("menuhelpweb"))->setText(parseMenuCaption(texts.menuhelpweb).text);
    setCaption(QStringLiteral("menuvelkaronhomepage"), texts.menuvelkaronhomepage);
    setCaption(QStringLiteral("menucheck"), texts.menucheck);
    setCaption(QStringLiteral("menuhelpabout"), texts.menuhelpabout);
}

void Hoofdform::startUp(const StartupOptions& options) {
    // Step 1: the alias tables start empty.
    data::g().symbolAliases2.clear();
    data::g().symbolAliases.clear();
    timer1_->setInterval(options.continuationDelayMs);

    // Step 2: from here on a failing step goes through the error dialog; Abort ends the
    // sequence, and the window is shown all the same.
    bool aborted = false;
    const auto step = [&](int number, const std::function<void()>& body) {
        if (aborted) return false;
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
    // Step 4: the menu images come from the captions' mark-up (setCaption).
    step(4, [this] { refreshExportCaptions(); });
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
    step(9, [] { data::g().defaultHistoryDate = platform::today().addDays(-1); });
    step(10, [this] { timer1_->start(); });
    step(11, [this] {
        frmSplash splash(this);
        splash_ = &splash;
        // The continuation may already have run while an earlier step yielded.
        if (!startupContinued_) splash.exec();
        splash_ = nullptr;
    });
    step(12, [this] {
        fetchLabel(QStringLiteral("/labels/vk/label10.txt"), QStringLiteral("label10"));
    });
    step(13, [this] {
        fetchLabel(QStringLiteral("/labels/vk/label10tag.txt"), QStringLiteral("label10tag"));
    });
    step(14, [] { platform::yieldEvents(); });
    step(15, [this] {
        data::openDatabaseAndLoadSettings();
        exportMenu_.markSwitchedOn();
        refreshExportCaptions();
    });
    step(16, [this] { showMaximized(); });
    step(17, [this] {
        const bool never =
            data::getSetting(QStringLiteral("datum"), QString::fromLatin1(kNoDownloadDate)) ==
            QLatin1String(kNoDownloadDate);
        if (never) {
            action(QStringLiteral("mnuResume"))->setVisible(false);
            action(QStringLiteral("mnuDelDownload"))->setVisible(false);
        }
    });
    if (aborted) showMaximized();
    updateMenus();
}

void Hoofdform::fetchLabel(const QString& path, const QString& key) {
    const QString url = data::hostUrl(data::Host::MakerSite, path);
    if (url.isEmpty()) return;
    if (const std::optional<QString> text = acceptLabelText(data::httpGetText(url)))
        data::saveSetting(key, *text);
}

void Hoofdform::continueStartup() {
    if (startupContinued_) return;
    startupContinued_ = true;
    // From here on a failing step is skipped.
    timer1_->stop();
    if (splash_) splash_->reject();
    (void)guarded([this] { showMaximized(); });
    (void)guarded([this] { showGettingStarted(); });
}

// ---- sub-windows and the close protocol --------------------------------------------------------

QMdiSubWindow* Hoofdform::addChildWindow(QWidget* widget, Window kind) {
    QMdiSubWindow* sub = mdiArea_->addSubWindow(widget);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setProperty(kWindowKindProperty, static_cast<int>(kind));
    children_.push_back({sub, sub, kind});
    connect(sub, &QObject::destroyed, this, &Hoofdform::childDestroyed);
    // A closed window is hidden at once and deleted later: its commands come back at once.
    sub->installEventFilter(this);
    updateMenus();
    return sub;
}

void Hoofdform::childDestroyed(QObject* object) {
    // Only the QObject address is compared: the sub-window is half destroyed by now.
    std::erase_if(children_, [object](const Child& child) { return child.key == object; });
    if (tipKey_ == object) {
        tipWindow_ = nullptr;
        tipKey_ = nullptr;
    }
    updateMenus();
}

std::vector<QMdiSubWindow*> Hoofdform::childWindows(Window kind) const {
    std::vector<QMdiSubWindow*> out;
    for (const Child& child : children_)
        if (!child.window->isHidden() && child.kind == kind) out.push_back(child.window);
    return out;
}

bool Hoofdform::closeAllWindows() {
    data::g().closeRefused = false;
    int refused = 0;
    std::vector<QPointer<QWidget>> others;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        others.emplace_back(sub);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible()) continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
        others.emplace_back(w);
    }
    for (const QPointer<QWidget>& w : others)
        if (w && !w->close()) ++refused;
    return closeGoesAhead(data::g().closeRefused, refused);
}

void Hoofdform::closeEvent(QCloseEvent* event) {
    if (!closeAllWindows()) {
        event->ignore();
        return;
    }
    // Unload: the alias tables go.
    data::g().symbolAliases2.clear();
    data::g().symbolAliases.clear();
    event->accept();
}

// ---- commands ----------------------------------------------------------------------------------

bool Hoofdform::open(const OpenRequest& request) {
    const auto it = openers_.find(request.window);
    if (it == openers_.end()) return false;
    it->second(request);
    updateMenus();
    return true;
}

void Hoofdform::maximise() { setWindowState(windowState() | Qt::WindowMaximized); }

void Hoofdform::menustocklistopen_Click() { openListWindow(false); }

void Hoofdform::openListWindow(bool viewComponents) {
    if (!menuStates().enabled(QStringLiteral("menustocklistopen"))) return;
    // At most one list window: the other mode's window closes first.
    for (QMdiSubWindow* sub : childWindows(Window::ListWindow)) sub->close();
    OpenRequest list = request(Window::ListWindow);
    list.viewComponents = viewComponents;
    if (open(list)) maximise();
}

void Hoofdform::menuhistory_Click() {
    if (!menuStates().enabled(QStringLiteral("menuhistory"))) return;
    maximise();
    open(request(Window::HistoryDownloader));
}

void Hoofdform::menudownloadnow_Click() {
    if (!menuStates().enabled(QStringLiteral("menudownloadnow"))) return;
    maximise();
    open(request(Window::CurrentDownloader));
}

void Hoofdform::mnuEasy_Click() {
    if (!menuStates().enabled(QStringLiteral("mnuEasy"))) return;
    open(request(Window::Wizard));
}

void Hoofdform::mnuResume_Click() {
    const ResumeDecision decision = decideResume(
        data::getSetting(QStringLiteral("datum"), QString::fromLatin1(kNoDownloadDate)),
        platform::today());
    if (decision.target == ResumeTarget::CurrentDownloader) {
        open(request(Window::CurrentDownloader));
        return;
    }
    OpenRequest history = request(Window::HistoryDownloader);
    history.resumeDownload = decision.resumeFromDate;
    open(history);
}

void Hoofdform::openExportFormat(const QString& code) {
    OpenRequest location = request(Window::ExportLocation);
    location.exportFormat = code.at(0);
    open(location);
    refreshExportCaptions();
    if (frmTip* tip = gettingStarted()) tip->markChosenFormats();
}

void Hoofdform::menuCompact_Click() {
    // Compacting replaces the database file: while a window refused to close (a busy download
    // writing to the database), it does not start.
    if (!closeAllWindows()) {
        data::writeLog(QStringLiteral("compact not started: a window refused to close"));
        return;
    }
    auto* compact = new data::CompactWindow(this);
    compact->setAttribute(Qt::WA_DeleteOnClose);
    compact->setWindowModality(Qt::NonModal);
    compact->show();
}

void Hoofdform::menucheck_Click() {
    if (!data::checkNewVersion())
        platform::msgBox(QStringLiteral("No Updates available yet"), platform::Buttons::Ok,
                         platform::Icon::Information, data::g().appTitle);
}

void Hoofdform::mnuHelpfiles_Click() {
    if (data::checkHelpVersion() != 0) {
        OpenRequest helpfiles = request(Window::HelpFilesUpdate);
        helpfiles.helpVersion = 0;  // helpfiles.versieH
        open(helpfiles);
    } else {
        platform::msgBox(QStringLiteral("There are no newer helpfiles available"),
                         platform::Buttons::Ok, platform::Icon::Information, data::g().appTitle);
    }
}

void Hoofdform::menuhelpabout_Click() {
    frmSplash about(this);
    about.exec();
}

// ---- getting-started window --------------------------------------------------------------------

frmTip* Hoofdform::gettingStarted() const {
    return tipWindow_ ? qobject_cast<frmTip*>(tipWindow_->widget()) : nullptr;
}

void Hoofdform::showGettingStarted() {
    if (frmTip* open = gettingStarted()) {
        mdiArea_->setActiveSubWindow(tipWindow_);
        open->activate();
        return;
    }
    auto* tip = new frmTip(this);
    QMdiSubWindow* sub = addChildWindow(tip);
    sub->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    tipWindow_ = sub;
    tipKey_ = sub;
    if (!tip->load()) {
        // "scherm" says no: the window goes before it is ever seen.
        tipWindow_ = nullptr;
        tipKey_ = nullptr;
        sub->close();
        return;
    }
    tip->updateLinkStates(menuStates());
    sub->show();
    mdiArea_->setActiveSubWindow(sub);
    tip->activate();
}

}  // namespace shell
