/*
 * Checks the shell's decision functions against fixed tables: the texts and addresses each edition
 * gets, the leading image tag in stored menu captions, the toolbar mode chosen from the width in
 * twips, which downloader resumes after a gap, label texts from the web, web-address checks,
 * closing, window placement and which menu and toolbar entries are enabled. Each test builds its
 * input directly, with settings written through data::saveSetting, and compares the results.
 */
#include "data/globals.h"
#include "data/hosts.h"
#include "data/settings.h"
#include "data/shellroutines.h"
#include "menus/caption.h"
#include "shell/images.h"
#include "shell/shelllogic.h"
#include "testenv.h"

using shell::ResumeTarget;
using shell::Window;

namespace {

class ShellLogic : public TestEnv {};

TEST_F(ShellLogic, EditionsNameTheProductAndTheirHelpCaptions) {
    // Between editions only the title, icon number and help captions change; the {img:N} tags and
    // the ! marker stay the same in both.
    const shell::EditionTexts vk = shell::editionTexts(data::kEditionVelkaron);
    EXPECT_EQ(vk.appTitle, "Velkaron");
    EXPECT_EQ(vk.windowCaption, "Velkaron");
    EXPECT_EQ(vk.windowIcon, 1);
    EXPECT_EQ(vk.menuhelpweb, "&Velkaron on the Web");
    EXPECT_EQ(vk.menuvelkaronhomepage, "{img:14}&Velkaron Home Page");
    EXPECT_EQ(vk.menucheck, "{img:8}!&Check for Velkaron Update");
    EXPECT_EQ(vk.menuhelpabout, "{img:15}&About Velkaron...");

    const shell::EditionTexts mx = shell::editionTexts(data::kEditionMirandex);
    EXPECT_EQ(mx.appTitle, "Mirandex");
    EXPECT_EQ(mx.windowCaption, "Velkaron");  // the caption keeps its design text
    EXPECT_EQ(mx.windowIcon, 2);
    EXPECT_EQ(mx.menuhelpweb, "&Mirandex on the Web");
    EXPECT_EQ(mx.menuvelkaronhomepage, "{img:14}&Mirandex online");
    EXPECT_EQ(mx.menucheck, "{img:8}!&Check for Mirandex Update");
    EXPECT_EQ(mx.menuhelpabout, "{img:15}&About Mirandex...");
}

// The maker's sites, which serve the updates and help files, are reached over https unless their
// setting names a scheme; the other hosts keep http.
TEST_F(ShellLogic, EditionAddressesComeFromTheHostSettings) {
    data::saveSetting("host.product", "product.test");
    data::saveSetting("host.second", "second.test");
    data::saveSetting("host.maker", "maker.test");
    EXPECT_EQ(shell::editionHomeUrl(4), "https://product.test");
    EXPECT_EQ(shell::editionHomeUrl(0), "https://second.test");
    EXPECT_EQ(shell::supportPageUrl(), "https://maker.test/cgi-bin/support/pdesk.cgi");
    EXPECT_EQ(shell::metastockPageUrl(4), "https://product.test/pages/english/metastock.htm");
    EXPECT_EQ(shell::metastockPageUrl(0), "https://second.test/mirandex/faq.htm#2");
    EXPECT_EQ(shell::advancedGetPageUrl(4), "https://product.test/pages/english/aget.htm");
    EXPECT_EQ(shell::advancedGetPageUrl(0), "https://second.test/mirandex/aget.htm");

    // A setting that already carries a scheme and ends in a slash keeps its own http scheme, and
    // the joined path gets one slash, not two.
    data::saveSetting("host.maker", "http://127.0.0.1:8080/");
    EXPECT_EQ(shell::supportPageUrl(), "http://127.0.0.1:8080/cgi-bin/support/pdesk.cgi");
    data::saveSetting("host.forum", "forum.test");
    EXPECT_EQ(data::baseUrlOf(data::Host::Forum), "http://forum.test");
}

TEST_F(ShellLogic, MenuCaptionMarkUp) {
    struct Case {
        const char* stored;
        int image;
        const char* text;
    } cases[] = {
        {"{img:18}&Export Symbols", 18, "&Export Symbols"},
        {"{img:8}!&Check for Velkaron Update", 8, "!&Check for Velkaron Update"},
        {"!Check for &Help files Update", 0, "!Check for &Help files Update"},
        {"&Exit", 0, "&Exit"},
        {"x{img:3}", 0, "x{img:3}"},  // only a leading tag counts
        // A tag without a number is removed and gives no image (the owner-drawn menus' rule).
        {"{img:}Plain", 0, "Plain"},
    };
    for (const Case& c : cases) {
        // Each case checks the image number taken from a leading {img:N} tag (0 when there is
        // none) and the text left after the tag is cut off, with & and ! kept.
        const menus::ParsedCaption parsed = menus::parseMenuCaption(c.stored, shell::kImageCount);
        EXPECT_EQ(parsed.icon, c.image) << c.stored;
        EXPECT_EQ(parsed.text, c.text) << c.stored;
    }
}

TEST_F(ShellLogic, ToolbarModeByWidthAndSetting) {
    // Twips are 1440 per inch: 800 px at 96 dpi is 800 * 1440 / 96 = 12000, at 120 dpi 9600; 1000
    // twips at 96 dpi is 66.7 px, which comes out as 67.
    EXPECT_EQ(shell::pixelsToTwips(800, 96), 12000);
    EXPECT_EQ(shell::pixelsToTwips(800, 120), 9600);
    EXPECT_EQ(shell::twipsToPixels(1000, 96), 67);
    struct Case {
        int pixels;
        bool setting;
        std::optional<QString> mode;
    } cases[] = {
        {799, true, "s"},  {800, true, "s"},           {801, true, "l"},
        {799, false, "s"}, {800, false, std::nullopt}, {801, false, std::nullopt},
    };
    // At 96 dpi, 800 px lands exactly on 12000 twips. With the setting on, the mode is "s" up to
    // and including 12000 and "l" above; with it off, only a narrower width gives "s" and 800 px
    // or more gives no mode (nullopt).
    for (const Case& c : cases)
        EXPECT_EQ(shell::toolbarModeForWidth(shell::pixelsToTwips(c.pixels, 96), c.setting), c.mode)
            << c.pixels << " " << c.setting;

    // An empty stored mode falls back to "l" or "s" by the setting; a stored "s" wins over the
    // setting.
    EXPECT_EQ(shell::resolveToolbarMode("", true), "l");
    EXPECT_EQ(shell::resolveToolbarMode("", false), "s");
    EXPECT_EQ(shell::resolveToolbarMode("s", true), "s");

    // Only the exact text "False" turns the setting off; unset and unrecognised values read as on.
    EXPECT_TRUE(shell::toolbarSettingOn());  // default "True"
    data::saveSetting("toolbar", "False");
    EXPECT_FALSE(shell::toolbarSettingOn());
    data::saveSetting("toolbar", "nonsense");
    EXPECT_TRUE(shell::toolbarSettingOn());
}

TEST_F(ShellLogic, ResumeByTheAgeOfTheLastDownload) {
    const QDate monday(2031, 3, 10), wednesday(2031, 3, 12);
    ASSERT_EQ(monday.dayOfWeek(), 1);
    struct Case {
        const char* datum;
        QDate today;
        ResumeTarget target;
        bool resume;
    } cases[] = {
        {"03/07/2031", monday, ResumeTarget::CurrentDownloader, false},     // Friday: age 3
        {"03/06/2031", monday, ResumeTarget::HistoryDownloader, true},      // Thursday: age 4
        {"03/10/2031", wednesday, ResumeTarget::HistoryDownloader, true},   // age 2
        {"03/11/2031", wednesday, ResumeTarget::CurrentDownloader, false},  // age 1
        {"03/12/2031", wednesday, ResumeTarget::CurrentDownloader, false},  // age 0
        {"03/20/2031", wednesday, ResumeTarget::CurrentDownloader, false},  // in the future
        {"01/01/1900", wednesday, ResumeTarget::HistoryDownloader, true},   // never downloaded
        {"not a date", wednesday, ResumeTarget::HistoryDownloader, false},
    };
    // Ages of 2 or more go to the history downloader with resume on, except the three-day gap from
    // a Friday to a Monday, which stays on the current downloader like ages 0 and 1 and future
    // dates; unreadable text goes to history without resuming.
    for (const Case& c : cases) {
        const shell::ResumeDecision d = shell::decideResume(c.datum, c.today);
        EXPECT_EQ(d.target, c.target) << c.datum;
        EXPECT_EQ(d.resumeFromDate, c.resume) << c.datum;
    }
}

TEST_F(ShellLogic, LabelTextsAreKeptOnlyWhenTheyBeginWithAt) {
    // A text is taken only when its first character is @, and every @ in it is then removed, so a
    // lone @ gives an empty text; anything else, even with a leading space, gives nullopt.
    EXPECT_EQ(shell::acceptLabelText("@How to set up @MetaStock"), "How to set up MetaStock");
    EXPECT_EQ(shell::acceptLabelText("@"), "");
    EXPECT_EQ(shell::acceptLabelText(""), std::nullopt);
    EXPECT_EQ(shell::acceptLabelText("<html>proxy error @</html>"), std::nullopt);
    EXPECT_EQ(shell::acceptLabelText(" @late"), std::nullopt);
}

// Only http and https count, in any letter case, and a scheme needs something after it.
TEST_F(ShellLogic, OnlyWebAddressesCountAsWebAddresses) {
    EXPECT_TRUE(shell::isWebAddress("http://www.example.com/page.htm"));
    EXPECT_TRUE(shell::isWebAddress("HTTPS://example.com"));
    EXPECT_FALSE(shell::isWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(shell::isWebAddress("/usr/bin/xterm"));
    EXPECT_FALSE(shell::isWebAddress("javascript:alert(1)"));
    EXPECT_FALSE(shell::isWebAddress("http://"));
    EXPECT_FALSE(shell::isWebAddress(""));
}

TEST_F(ShellLogic, CloseGoesAheadOnlyWhenNoWindowRefused) {
    // The first argument flags a refusal and the second counts refusing windows; either one stops
    // the close.
    EXPECT_TRUE(shell::closeGoesAhead(false, 0));
    EXPECT_FALSE(shell::closeGoesAhead(true, 1));   // a downloader refused with its message
    EXPECT_FALSE(shell::closeGoesAhead(false, 1));  // the import window refused silently
    EXPECT_FALSE(shell::closeGoesAhead(true, 0));
}

TEST_F(ShellLogic, GettingStartedWindowPlacement) {
    // The left is (1000 - 522) / 2 = 239 and the top 20 + 40 + 67 = 127, the 67 matching 1000
    // twips at 96 dpi; in the second case (400 - 523) / 2 = -61.5 comes out as -61, and 0 + 30 +
    // 67 = 97.
    EXPECT_EQ(shell::centerChildPosition(1000, 522, 20, 40, 96), QPoint(239, 127));
    // A parent narrower than the window: a negative left, not corrected.
    EXPECT_EQ(shell::centerChildPosition(400, 523, 0, 30, 96), QPoint(-61, 97));
}

TEST_F(ShellLogic, EachCommandHasItsOwnItemName) {
    using shell::Command;
    // Each command is turned into its item name and back, so two commands sharing a name fail
    // here.
    for (const Command command : shell::allCommands())
        EXPECT_EQ(shell::commandNamed(shell::commandName(command)), command)
            << shell::commandName(command).toStdString();
    EXPECT_EQ(shell::commandName(Command::FormatEasyCharts), "menuADV");
    EXPECT_EQ(shell::commandName(Command::ScheduleDownloads), "Daily");
    EXPECT_EQ(shell::windowOfCommand(Command::ScheduleDownloads), Window::Scheduler);
    // Menus, submenus and separators run nothing.
    for (const char* name : {"menufile", "mnuS", "zom4", ""})
        EXPECT_FALSE(shell::commandNamed(name).has_value()) << name;
}

TEST_F(ShellLogic, EntriesOfMissingWindowsAreDisabled) {
    // A default MenuInput has no available window, so only the entries needing none stay enabled.
    const shell::MenuStates none{shell::MenuInput{}};
    for (const char* enabled : {"menuexit", "mnuSmallIcons", "mnuLargeIcons", "mnuGetstart",
                                "menuCompact", "menuhelpcontents", "menuhelpsupport",
                                "menuvelkaronhomepage", "menuhelpabout", "menuhelpfaq"})
        EXPECT_TRUE(none.enabled(enabled)) << enabled;
    for (const char* disabled :
         {"menuExport",  "menuImport",    "mnuEasy",  "menuOptions",       "menuTickersearch",
          "mnuSync",     "mnuS",          "mnuParis", "menudownloadnow",   "menuhistory",
          "mnuResume",   "Daily",         "mnuForex", "menustocklistopen", "menuNames",
          "menuView",    "menumetastock", "menuGet",  "mnuResearch",       "menucheck",
          "mnuHelpfiles"})
        EXPECT_FALSE(none.enabled(disabled)) << disabled;
    // Toolbar: Exp.Format, Support and Help work; the others wait for their windows.
    for (int position = 1; position <= 13; ++position)
        EXPECT_EQ(none.toolbarEnabled(position), position == 3 || position == 5 || position == 9 ||
                                                     position == 11 || position == 12 ||
                                                     position == 13)
            << position;

    // Making ExportLocation and Preferences available enables their entries, menuamibroker among
    // them, while those of still missing windows stay disabled.
    shell::MenuInput in;
    in.available = {Window::ExportLocation, Window::Preferences};
    const shell::MenuStates some(in);
    EXPECT_TRUE(some.enabled("menuamibroker"));
    EXPECT_TRUE(some.enabled("menuOptions"));
    EXPECT_FALSE(some.enabled("menuhistory"));
}

TEST_F(ShellLogic, TheDownloadersExcludeEachOtherAndResume) {
    struct Case {
        bool currentOpen, historyOpen;
        bool history, current, daily, resume;
        bool button6, button7, button8;
    } cases[] = {
        {false, false, true, true, true, true, true, true, true},
        {true, false, false, true, true, false, true, false, true},
        {false, true, true, false, false, false, false, true, false},
    };
    // All three windows are available and only the open flags vary: an open current downloader
    // disables history, resume and button 7; an open history downloader disables the current
    // downloader, Daily, resume and buttons 6 and 8.
    for (const Case& c : cases) {
        shell::MenuInput in;
        in.available = {Window::CurrentDownloader, Window::HistoryDownloader, Window::Scheduler};
        in.currentDownloaderOpen = c.currentOpen;
        in.historyDownloaderOpen = c.historyOpen;
        const shell::MenuStates s(in);
        EXPECT_EQ(s.enabled("menuhistory"), c.history);
        EXPECT_EQ(s.enabled("menudownloadnow"), c.current);
        EXPECT_EQ(s.enabled("Daily"), c.daily);
        EXPECT_EQ(s.enabled("mnuResume"), c.resume);
        EXPECT_EQ(s.toolbarEnabled(6), c.button6);
        EXPECT_EQ(s.toolbarEnabled(7), c.button7);
        EXPECT_EQ(s.toolbarEnabled(8), c.button8);
    }
    shell::MenuInput onlyCurrent;
    onlyCurrent.available = {Window::CurrentDownloader};
    // Resume also needs the history downloader to be available, so with only the current one it
    // stays disabled.
    EXPECT_FALSE(shell::MenuStates(onlyCurrent).enabled("mnuResume"));
}

}  // namespace
