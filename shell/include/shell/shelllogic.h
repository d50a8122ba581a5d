#pragma once

#include <QDate>
#include <QPoint>
#include <QString>
#include <optional>
#include <set>
#include <vector>

// The decisions of the main window and its small windows, kept apart from the widgets so that
// a test can ask them without a window: edition names, toolbar caption mode, Resume, the label
// texts from the web, the close decision and which menu entries are enabled.
namespace shell {

// ---- edition and captions ----------------------------------------------------------------------

// What the edition changes in the windows of the shell.
struct EditionTexts {
    QString appTitle;       // message-box title: "Velkaron" (edition 4) or "Mirandex"
    QString windowCaption;  // the main window's caption: "Velkaron" in both editions
    int windowIcon = 1;     // image of the window-icon list: 1 for edition 4, 2 for edition 0
    // The four Help captions, with the menu mark-up.
    QString menuhelpweb, menuvelkaronhomepage, menucheck, menuhelpabout;
};
EditionTexts editionTexts(int edition);

// The edition's home page: the product's web site in edition 4, else the maker's second site.
QString editionHomeUrl(int edition);
// The support page on the maker's web site.
QString supportPageUrl();
// The messages of a version check that read no version.
QString updateCheckFailedText(const QString& why);
QString helpCheckFailedText(const QString& why);
// The getting-started window's built-in instruction pages.
QString metastockPageUrl(int edition);
QString advancedGetPageUrl(int edition);

// ---- toolbar caption mode ----------------------------------------------------------------------

inline constexpr int kToolbarWidthTwips = 12000;

// Pixels to twips at the screen's logical dpi (15 twips a pixel at 96 dpi).
int pixelsToTwips(int pixels, double logicalDpi);
int twipsToPixels(int twips, double logicalDpi);

// The empty mode becomes "l" when the setting "toolbar" reads True, else "s"; any other mode
// stays.
QString resolveToolbarMode(const QString& mode, bool toolbarSetting);
// The mode a resize passes, by the window's width; nullopt: the captions stay as they are.
std::optional<QString> toolbarModeForWidth(int widthTwips, bool toolbarSetting);
// The setting "toolbar" as a Boolean ("True" when it holds nothing readable).
bool toolbarSettingOn();
// The caption of a toolbar position in caption mode; empty for separators.
QString toolbarCaption(int position);

// ---- Resume from last Download -----------------------------------------------------------------

enum class ResumeTarget { CurrentDownloader, HistoryDownloader };
struct ResumeDecision {
    ResumeTarget target = ResumeTarget::HistoryDownloader;
    bool resumeFromDate = false;  // History.resumeDownload
};
// By the age in calendar days of the stored date "datum": at most 1 (3 on a Monday) opens the
// current downloader, older the historical downloader from that date. An unreadable date opens
// the historical downloader without resuming.
ResumeDecision decideResume(const QString& datum, const QDate& today);
// The stored text that means "never downloaded".
inline constexpr char kNoDownloadDate[] = "01/01/1900";

// ---- label texts from the web ------------------------------------------------------------------

// An answer that begins with "@" is kept with every "@" removed; anything else (an error page,
// an empty answer) leaves the setting as it is (nullopt).
std::optional<QString> acceptLabelText(const QString& answer);
// Only an http or https address with a host may be opened from a text that came from the web.
bool isWebAddress(const QString& text);

// ---- close protocol ----------------------------------------------------------------------------

// The program closes only when every window agreed: a refusal cancels it whether or not the
// refusing window set `closeRefused`.
bool closeGoesAhead(bool closeRefused, int windowsRefused);

// ---- getting-started window placement ----------------------------------------------------------

// Horizontally centred in the parent (whole-number halving of the rounded difference, so a
// narrow parent gives a negative left), 1000 twips below the bottom of the toolbar; pixels.
QPoint centerChildPosition(int parentWidth, int childWidth, int toolbarTop, int toolbarHeight,
                           double logicalDpi);

// ---- which entries are enabled -----------------------------------------------------------------

// The windows the menu commands open. A window counts as available once the program has an
// opener for it (see Hoofdform::setWindowOpener); until then its commands are disabled.
enum class Window {
    None,
    ExportLocation,
    Preferences,
    ProgramUpdate,
    HelpFilesUpdate,
    CurrentDownloader,
    HistoryDownloader,
    ListWindow,
    ImportWindow,
    ExportWindow,
    ListNames,
    Search,
    UpdateMarket,
    Synchroniser,
    Wizard,
    Forex,
    // The download scheduler of the current-data downloader: Schedule Downloads stays disabled
    // until the program has it (its window is the current-data downloader in scheduler mode).
    Scheduler,
};

// What the enabled states depend on.
struct MenuInput {
    std::set<Window> available;  // windows the program can open
    bool currentDownloaderOpen = false;
    bool historyDownloaderOpen = false;
};

// Every command of the menus and the toolbar: a menu item and a toolbar button find their
// handler through it, so an item without a handler cannot be built.
enum class Command {
    ExportSymbols,
    ImportSymbols,
    Exit,
    SmallIcons,
    LargeIcons,
    GettingStarted,
    EasyConfiguration,
    Preferences,
    CompactDatabase,
    SearchSymbol,
    SynchroniseMarkets,
    UpdateAmsterdam,
    UpdateAthens,
    UpdateBrussels,
    UpdateHelsinki,
    UpdateLisbon,
    UpdateParis,
    UpdateStockholm,
    UpdateAustralia,
    CurrentQuotes,
    HistoricalQuotes,
    ResumeDownload,
    ScheduleDownloads,
    ForexTickData,
    ListManagement,
    ListNames,
    ViewComponents,
    FormatAmiBroker,
    FormatMetaStock,
    FormatStockGuru,
    FormatPrn,
    FormatAscii,
    FormatKbf,
    FormatExcel,
    FormatVision,
    FormatVikingen,
    FormatEasyCharts,
    FormatAdvancedGet,
    FundamentalResearch,
    FundamentalNews,
    FundamentalOptions,
    HelpContents,
    Community,
    TechnicalSupport,
    HomePage,
    CheckProgramUpdate,
    CheckHelpFilesUpdate,
    About,  // the last: the command table is checked against it
};
// Every command, in menu order.
const std::vector<Command>& allCommands();
// The name of the command's menu item ("menuExport").
QString commandName(Command command);
// The command of a menu item's name; nullopt for menus, separators and unknown names.
std::optional<Command> commandNamed(const QString& name);
// The window the command opens; Window::None for commands that need no other window.
Window windowOfCommand(Command command);
// The command of a toolbar position (none for separators and the Exp.Format button).
std::optional<Command> toolbarCommand(int position);

// Enabled states of the commands, the menus (by name) and the toolbar buttons (by position).
class MenuStates {
  public:
    explicit MenuStates(MenuInput input) : in_(std::move(input)) {}
    bool enabled(Command command) const;
    // A menu item, a menu or a submenu by its name.
    bool enabled(const QString& name) const;
    bool toolbarEnabled(int position) const;

  private:
    MenuInput in_;
};

}  // namespace shell
