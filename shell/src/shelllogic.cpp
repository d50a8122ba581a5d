/*
 * Helpers behind the main window: per-edition captions and web addresses, the toolbar caption mode
 * chosen from the window's width, what Resume opens, checks on label texts fetched from the web,
 * the close and placement arithmetic, and which menu entries and toolbar buttons are enabled. The
 * table kCommands ties each Command to its menu item name and to the window it opens. It is
 * indexed by the enumeration value, which a static_assert enforces, and commandName, commandNamed,
 * windowOfCommand and MenuStates all read it. MenuStates answers from its input in_. A command is
 * disabled when the window it opens is not available, or when a downloader it conflicts with is
 * open.
 */
#include "shell/shelllogic.h"

#include <QUrl>
#include <cmath>

#include "data/globals.h"
#include "data/hosts.h"
#include "data/settings.h"

namespace shell {

// ---- edition and captions ----------------------------------------------------------------------

EditionTexts editionTexts(int edition) {
    // windowCaption is the same for both editions. Every other text depends on the edition, and
    // any value other than kEditionVelkaron gets the Mirandex texts.
    EditionTexts t;
    t.windowCaption = QStringLiteral("Velkaron");
    if (edition == data::kEditionVelkaron) {
        t.appTitle = QStringLiteral("Velkaron");
        t.windowIcon = 1;
        t.menuhelpweb = QStringLiteral("&Velkaron on the Web");
        t.menuvelkaronhomepage = QStringLiteral("{img:14}&Velkaron Home Page");
        t.menucheck = QStringLiteral("{img:8}!&Check for Velkaron Update");
        t.menuhelpabout = QStringLiteral("{img:15}&About Velkaron...");
    } else {
        t.appTitle = QStringLiteral("Mirandex");
        t.windowIcon = 2;
        t.menuhelpweb = QStringLiteral("&Mirandex on the Web");
        t.menuvelkaronhomepage = QStringLiteral("{img:14}&Mirandex online");
        t.menucheck = QStringLiteral("{img:8}!&Check for Mirandex Update");
        t.menuhelpabout = QStringLiteral("{img:15}&About Mirandex...");
    }
    return t;
}

namespace {
// Velkaron maps to ProductSite and every other edition to SecondSite. metastockPageUrl and
// advancedGetPageUrl make the same choice inline.
data::Host editionSite(int edition) {
    return edition == data::kEditionVelkaron ? data::Host::ProductSite : data::Host::SecondSite;
}
}  // namespace

QString editionHomeUrl(int edition) { return data::baseUrlOf(editionSite(edition)); }

QString supportPageUrl() {
    return data::hostUrl(data::Host::MakerSite, QStringLiteral("/cgi-bin/support/pdesk.cgi"));
}

QString updateCheckFailedText(const QString& why) {
    // The \r\n breaks put the reason on a line of its own between the two fixed sentences.
    return QStringLiteral("The check for a new version failed:\r\n") + why +
           QStringLiteral("\r\nTry again later.");
}

QString helpCheckFailedText(const QString& why) {
    return QStringLiteral("The check for new help files failed:\r\n") + why +
           QStringLiteral("\r\nTry again later.");
}

QString metastockPageUrl(int edition) {
    return edition == data::kEditionVelkaron
               ? data::hostUrl(data::Host::ProductSite,
                               QStringLiteral("/pages/english/metastock.htm"))
               : data::hostUrl(data::Host::SecondSite, QStringLiteral("/mirandex/faq.htm#2"));
}

QString advancedGetPageUrl(int edition) {
    return edition == data::kEditionVelkaron
               ? data::hostUrl(data::Host::ProductSite, QStringLiteral("/pages/english/aget.htm"))
               : data::hostUrl(data::Host::SecondSite, QStringLiteral("/mirandex/aget.htm"));
}

// ---- toolbar caption mode ----------------------------------------------------------------------

int pixelsToTwips(int pixels, double logicalDpi) {
    // There are 1440 twips to an inch, and pixels divided by dpi gives inches. For example, 96 px
    // at 96 dpi gives 1440 twips, and 100 px at 120 dpi gives 1200. lround rounds halves away from
    // zero.
    return static_cast<int>(std::lround(pixels * 1440.0 / logicalDpi));
}

int twipsToPixels(int twips, double logicalDpi) {
    // This is the inverse of pixelsToTwips, and a round trip can drift by one after rounding. For
    // example, 1000 twips at 96 dpi is 66.67, which gives 67 px.
    return static_cast<int>(std::lround(twips * logicalDpi / 1440.0));
}

QString resolveToolbarMode(const QString& mode, bool toolbarSetting) {
    // An explicit mode wins. Only an empty mode falls back to the setting: "l" when it is on, "s"
    // when it is off.
    if (!mode.isEmpty()) return mode;
    return toolbarSetting ? QStringLiteral("l") : QStringLiteral("s");
}

std::optional<QString> toolbarModeForWidth(int widthTwips, bool toolbarSetting) {
    // With the setting on, the width decides both ways: strictly wider than kToolbarWidthTwips
    // gives "l", and equal or narrower gives "s". With it off, only a narrower width yields "s"
    // and anything else is nullopt, so this path never returns "l".
    if (toolbarSetting)
        return widthTwips > kToolbarWidthTwips ? QStringLiteral("l") : QStringLiteral("s");
    if (widthTwips < kToolbarWidthTwips) return QStringLiteral("s");
    return std::nullopt;
}

bool toolbarSettingOn() {
    // A missing setting reads as "True", and a value settingBool cannot parse also counts as on
    // through value_or(true).
    return data::settingBool(data::getSetting(QStringLiteral("toolbar"), QStringLiteral("True")))
        .value_or(true);
}

// Positions 5, 9 and 12, and any position outside the listed ones, get an empty caption. Position
// 3 has a caption but no command in kToolbarCommands.
QString toolbarCaption(int position) {
    switch (position) {
        case 1:
            return QStringLiteral("Lists");
        case 2:
            return QStringLiteral("Search");
        case 3:
            return QStringLiteral("Exp.Format");
        case 4:
            return QStringLiteral("Indices");
        case 6:
            return QStringLiteral("Cur.quotes");
        case 7:
            return QStringLiteral("Hist.quotes");
        case 8:
            return QStringLiteral("Scheduler");
        case 10:
            return QStringLiteral("Update");
        case 11:
            return QStringLiteral("Support");
        case 13:
            return QStringLiteral("Help");
        default:
            return {};
    }
}

// ---- Resume from last Download -----------------------------------------------------------------

ResumeDecision decideResume(const QString& datum, const QDate& today) {
    // The trimmed text is parsed as a stored date-time. If it is missing or its date is invalid,
    // the result is the history downloader with the flag false.
    const std::optional<QDateTime> stored = data::settingDateTime(datum.trimmed());
    if (!stored || !stored->date().isValid()) return {ResumeTarget::HistoryDownloader, false};
    const qint64 age = stored->date().daysTo(today);
    // On a Monday, three days are allowed, so a Friday download still resumes with the current
    // downloader: Friday to Monday is 3, which passes 3 <= 3. Thursday to Monday is 4, which gives
    // the history downloader with the flag true. A date after today gives a negative age, which
    // also passes.
    const qint64 allowed = today.dayOfWeek() == Qt::Monday ? 3 : 1;
    if (age <= allowed) return {ResumeTarget::CurrentDownloader, false};
    return {ResumeTarget::HistoryDownloader, true};
}

// ---- label texts from the web ------------------------------------------------------------------

std::optional<QString> acceptLabelText(const QString& answer) {
    // Only answers starting with '@' are accepted.
    if (!answer.startsWith(QLatin1Char('@'))) return std::nullopt;
    QString kept = answer;
    // remove strips every '@', not just the first, so "@a@b" gives "ab" and a bare "@" gives an
    // empty text.
    kept.remove(QLatin1Char('@'));
    return kept;
}

bool isWebAddress(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// ---- close protocol ----------------------------------------------------------------------------

bool closeGoesAhead(bool closeRefused, int windowsRefused) {
    // The close proceeds only if no window set the refusal flag and the count of refusing windows
    // is zero.
    return !closeRefused && windowsRefused == 0;
}

// ---- getting-started window placement ----------------------------------------------------------

QPoint centerChildPosition(int parentWidth, int childWidth, int toolbarTop, int toolbarHeight,
                           double logicalDpi) {
    // Integer division truncates, and a child wider than the parent gets a negative left. For
    // example, a parent of 800 and a child of 500 give 150.
    const int left = (parentWidth - childWidth) / 2;
    // The child is placed 1000 twips below the toolbar's bottom edge. At 96 dpi, with toolbarTop 0
    // and a height of 30, this is 30 + 67 = 97.
    const int top = toolbarTop + toolbarHeight + twipsToPixels(1000, logicalDpi);
    return {left, top};
}

// ---- which entries are enabled -----------------------------------------------------------------

namespace {

struct CommandRow {
    Command command;
    const char* name;  // the menu item's
    // Window::None means the command is not gated on any window's availability in
    // MenuStates::enabled.
    Window window;
};

// Every command with its menu item and the window it opens, in menu order: the order of the
// enumeration, so that a command's row is found by its number.
constexpr CommandRow kCommands[] = {
    {Command::ExportSymbols, "menuExport", Window::ExportWindow},
    {Command::ImportSymbols, "menuImport", Window::ImportWindow},
    {Command::Exit, "menuexit", Window::None},
    {Command::SmallIcons, "mnuSmallIcons", Window::None},
    {Command::LargeIcons, "mnuLargeIcons", Window::None},
    {Command::GettingStarted, "mnuGetstart", Window::None},
    {Command::EasyConfiguration, "mnuEasy", Window::Wizard},
    {Command::Preferences, "menuOptions", Window::Preferences},
    {Command::CompactDatabase, "menuCompact", Window::None},
    {Command::SearchSymbol, "menuTickersearch", Window::Search},
    {Command::SynchroniseMarkets, "mnuSync", Window::Synchroniser},
    {Command::UpdateAmsterdam, "mnuAmsterdam", Window::UpdateMarket},
    {Command::UpdateAthens, "mnuAthens", Window::UpdateMarket},
    {Command::UpdateBrussels, "mnuBrussels", Window::UpdateMarket},
    {Command::UpdateHelsinki, "mnuHelsinki", Window::UpdateMarket},
    {Command::UpdateLisbon, "mnuLisbon", Window::UpdateMarket},
    {Command::UpdateParis, "mnuParis", Window::UpdateMarket},
    {Command::UpdateStockholm, "mnuStockholm", Window::UpdateMarket},
    {Command::UpdateAustralia, "mnuAustralia", Window::UpdateMarket},
    {Command::CurrentQuotes, "menudownloadnow", Window::CurrentDownloader},
    {Command::HistoricalQuotes, "menuhistory", Window::HistoryDownloader},
    {Command::ResumeDownload, "mnuResume", Window::HistoryDownloader},
    {Command::ScheduleDownloads, "Daily", Window::Scheduler},
    {Command::ForexTickData, "mnuForex", Window::Forex},
    {Command::ListManagement, "menustocklistopen", Window::ListWindow},
    {Command::ListNames, "menuNames", Window::ListNames},
    {Command::ViewComponents, "menuView", Window::ListWindow},
    {Command::FormatAmiBroker, "menuamibroker", Window::ExportLocation},
    {Command::FormatMetaStock, "menumetastock", Window::ExportLocation},
    {Command::FormatStockGuru, "menustockguru", Window::ExportLocation},
    {Command::FormatPrn, "MenuPRN", Window::ExportLocation},
    {Command::FormatAscii, "menuascii", Window::ExportLocation},
    {Command::FormatKbf, "menukbf", Window::ExportLocation},
    {Command::FormatExcel, "menuexcel", Window::ExportLocation},
    {Command::FormatVision, "menuVision", Window::ExportLocation},
    {Command::FormatVikingen, "menuVikingen", Window::ExportLocation},
    {Command::FormatEasyCharts, "menuADV", Window::ExportLocation},
    {Command::FormatAdvancedGet, "menuGet", Window::ExportLocation},
    {Command::FundamentalResearch, "mnuResearch", Window::Search},
    {Command::FundamentalNews, "mnuNews", Window::Search},
    {Command::FundamentalOptions, "mnuOptions", Window::Search},
    {Command::HelpContents, "menuhelpcontents", Window::None},
    {Command::Community, "menuhelpfaq", Window::None},
    {Command::TechnicalSupport, "menuhelpsupport", Window::None},
    {Command::HomePage, "menuvelkaronhomepage", Window::None},
    {Command::CheckProgramUpdate, "menucheck", Window::ProgramUpdate},
    {Command::CheckHelpFilesUpdate, "mnuHelpfiles", Window::HelpFilesUpdate},
    {Command::About, "menuhelpabout", Window::None},
};

// The submenus that open a window: without it they are disabled.
const std::pair<const char*, Window> kSubMenus[] = {{"mnuS", Window::UpdateMarket}};

// Toolbar positions 1 to 13 and the commands they run (separators and Exp.Format: none).
const std::optional<Command> kToolbarCommands[] = {
    Command::ListManagement,
    Command::SearchSymbol,
    std::nullopt,
    Command::ViewComponents,
    std::nullopt,
    Command::CurrentQuotes,
    Command::HistoricalQuotes,
    Command::ScheduleDownloads,
    std::nullopt,
    Command::CheckProgramUpdate,
    Command::TechnicalSupport,
    std::nullopt,
    Command::HelpContents,
};

// Row i must hold command i, and the table must end at About, so About has to stay the last
// enumerator. Otherwise the build stops here instead of rowOf reading the wrong row.
constexpr bool everyCommandInItsPlace() {
    for (size_t i = 0; i < std::size(kCommands); ++i)
        if (static_cast<size_t>(kCommands[i].command) != i) return false;
    return std::size(kCommands) == static_cast<size_t>(Command::About) + 1;
}
static_assert(everyCommandInItsPlace(), "one row a command, in the order of the enumeration");

// Direct indexing relies on the static_assert above. The argument must be a declared enumerator.
const CommandRow& rowOf(Command command) { return kCommands[static_cast<size_t>(command)]; }

}  // namespace

const std::vector<Command>& allCommands() {
    // The list is built once on first use, in table order, which is also enumeration order.
    static const std::vector<Command> all = [] {
        std::vector<Command> out;
        for (const CommandRow& row : kCommands) out.push_back(row.command);
        return out;
    }();
    return all;
}

QString commandName(Command command) { return QString::fromLatin1(rowOf(command).name); }

// The search is linear with an exact, case-sensitive match, so "menuOptions" and "mnuOptions" name
// different commands.
std::optional<Command> commandNamed(const QString& name) {
    for (const CommandRow& row : kCommands)
        if (name == QLatin1String(row.name)) return row.command;
    return std::nullopt;
}

Window windowOfCommand(Command command) { return rowOf(command).window; }

std::optional<Command> toolbarCommand(int position) {
    // Positions outside 1 to 13 return nullopt, just like separators, and position p reads index p
    // - 1.
    if (position < 1 || position > 13) return std::nullopt;
    return kToolbarCommands[position - 1];
}

bool MenuStates::enabled(Command command) const {
    // Commands that open a window need that window in in_.available before any other rule applies.
    // Otherwise the command is disabled regardless of what is open.
    const Window needed = windowOfCommand(command);
    if (needed != Window::None && !in_.available.count(needed)) return false;
    switch (command) {
        // The two downloaders exclude each other.
        case Command::HistoricalQuotes:
            return !in_.currentDownloaderOpen;
        case Command::CurrentQuotes:
        case Command::ScheduleDownloads:
            return !in_.historyDownloaderOpen;
        // Resume opens either downloader, so it needs both and neither may be open: two runs
        // at once would write the same bulk files.
        case Command::ResumeDownload:
            // ResumeDownload's own window, HistoryDownloader, was checked above. This line adds
            // the current downloader's availability and requires both downloaders to be closed.
            return in_.available.count(Window::CurrentDownloader) && !in_.currentDownloaderOpen &&
                   !in_.historyDownloaderOpen;
        default:
            return true;
    }
}

bool MenuStates::enabled(const QString& name) const {
    // A command name follows the command rules, and a known submenu follows its window's
    // availability. Any other name, such as an item absent from both tables, stays enabled.
    if (const std::optional<Command> command = commandNamed(name)) return enabled(*command);
    for (const auto& [menu, window] : kSubMenus)
        if (name == QLatin1String(menu)) return in_.available.count(window) > 0;
    return true;
}

bool MenuStates::toolbarEnabled(int position) const {
    // Position 3 and every position without a command (separators, out-of-range values) count as
    // enabled. Only a mapped command can disable a button.
    if (position == 3) return true;
    const std::optional<Command> command = toolbarCommand(position);
    return !command || enabled(*command);
}

}  // namespace shell
