#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QTextDocument>
#include <set>

#include "data/shellroutines.h"
#include "platform/events.h"
#include "platform/helpwindow.h"
#include "shell/options.h"
#include "test_location_env.h"

namespace {

// Every help topic a window of the program passes: the constants named k...Help... = number in
// the sources of the program's folders.
std::set<qint32> topicsInSources() {
    std::set<qint32> topics;
    const QRegularExpression constant(QStringLiteral(R"(\bk\w*Help\w*\s*=\s*(\d+)\s*;)"));
    for (const char* folder : {"app", "data", "download", "history", "lists", "search", "shell",
                               "wizard", "forex", "menus"}) {
        QDirIterator it(QStringLiteral(VELKARON_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (const auto& m : constant.globalMatch(text)) topics.insert(m.captured(1).toInt());
        }
    }
    return topics;
}

// The real help window in place of the recording shell.
class HelpTest : public ShellEnv {
  protected:
    void SetUp() override {
        ShellEnv::SetUp();
        qt_.emplace(platform::services().shell, platform::DefaultService{});
    }
    void TearDown() override {
        if (platform::HelpWindow* w = help()) w->close();
        platform::yieldEvents();
        qt_.reset();
        ShellEnv::TearDown();
    }
    platform::HelpWindow* help() const {
        return static_cast<platform::QtShellService&>(**qt_).helpWindow();
    }
    QString heading() const {
        return help() ? help()->browser()->document()->metaInformation(QTextDocument::DocumentTitle)
                      : QString();
    }

    std::optional<platform::Scoped<platform::ShellService>> qt_;
};

TEST(HelpPages, EveryTopicAWindowPassesHasItsOwnPageAndOthersTheContents) {
    const std::set<qint32> topics = topicsInSources();
    // The scan finds the windows' topics (a broken scan would pass everything).
    for (qint32 known : {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 170, 180})
        EXPECT_TRUE(topics.count(known)) << known;
    for (qint32 topic : topics) {
        const QString page = platform::helpPageFor(topic);
        EXPECT_EQ(page, QStringLiteral(":/help/topic%1.html").arg(topic));
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << topic;
        const QString html = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(html.contains("<title>")) << topic;
        EXPECT_TRUE(html.contains("href=\"contents.html\"")) << topic;
        // The contents page links every topic.
        QFile contents(platform::helpContentsPage());
        ASSERT_TRUE(contents.open(QIODevice::ReadOnly));
        EXPECT_TRUE(contents.readAll().contains(
            QStringLiteral("href=\"topic%1.html\"").arg(topic).toUtf8()))
            << topic;
    }
    for (qint32 unknown : {0, 1, 15, 9999, -10})
        EXPECT_EQ(platform::helpPageFor(unknown), ":/help/contents.html") << unknown;
}

// Each link of a page leads to a page that exists.
TEST(HelpPages, LinksLeadToPagesThatExist) {
    const QRegularExpression link(QStringLiteral(R"re(href="([^"#:]+)")re"));
    QDirIterator it(QStringLiteral(":/help"));
    int pages = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ++pages;
        for (const auto& m : link.globalMatch(QString::fromUtf8(f.readAll())))
            EXPECT_TRUE(QFile::exists(":/help/" + m.captured(1)))
                << f.fileName().toStdString() << " -> " << m.captured(1).toStdString();
    }
    EXPECT_GE(pages, 16);
}

TEST_F(HelpTest, ShowhelpOpensOneWindowAtTheTopicWithoutHelpFileAndFollowsLinks) {
    QWidget owner;
    owner.show();
    data::Showhelp({}, &owner, 80);
    ASSERT_NE(help(), nullptr);
    EXPECT_TRUE(help()->isVisible());
    EXPECT_EQ(help()->currentPage(), ":/help/topic80.html");
    EXPECT_EQ(heading(), "Historical Data Downloader");
    EXPECT_TRUE(help()->windowTitle().endsWith(" Help - Historical Data Downloader"));
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_TRUE(shell->urlsOpened().empty());  // (the recorder behind it saw nothing)

    // An unknown topic: the contents, in the same window.
    platform::HelpWindow* first = help();
    data::Showhelp({}, &owner, 4242);
    EXPECT_EQ(help(), first);
    EXPECT_EQ(help()->currentPage(), ":/help/contents.html");

    // A link to another topic (resolved against the page, as a click does), then Back and
    // Contents.
    QTextBrowser* browser = help()->browser();
    browser->setSource(browser->source().resolved(QUrl("topic130.html")));
    EXPECT_EQ(help()->currentPage(), ":/help/topic130.html");
    EXPECT_EQ(heading(), "Export location");
    help()->findChild<QPushButton*>("backButton")->click();
    EXPECT_EQ(help()->currentPage(), ":/help/contents.html");
    data::Showhelp({}, &owner, 10);
    help()->findChild<QPushButton*>("contentsButton")->click();
    EXPECT_EQ(help()->currentPage(), ":/help/contents.html");
    grabWindow(help(), "help-contents");
}

// F1 in a window opens its page in the help window, over that window.
TEST_F(HelpTest, F1InAWindowOpensItsPage) {
    shell::frmOptions w;
    w.show();
    platform::yieldEvents();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    ASSERT_NE(help(), nullptr);
    EXPECT_EQ(help()->currentPage(), ":/help/topic40.html");
    EXPECT_EQ(heading(), "General Preferences");
    EXPECT_EQ(help()->parentWidget(), w.window());
    grabWindow(help(), "help-topic40");
}

// A new help window stands centred over the window that asked (not in the screen's corner, over
// the main window's title bar), and whole on the screen; moved by the user, it stays where it is
// for the next topic.
TEST_F(HelpTest, TheHelpWindowOpensCentredOverTheWindowThatAsked) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(QRect(screen.topLeft() + QPoint(screen.width() / 8, screen.height() / 8),
                            screen.size() * 3 / 4));
    auto* control = new QLineEdit(&owner);
    owner.show();
    platform::yieldEvents();
    data::Showhelp({}, control, 80);
    ASSERT_NE(help(), nullptr);
    platform::yieldEvents();
    const QPoint off = help()->frameGeometry().center() - owner.frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();

    help()->move(screen.topLeft() + QPoint(5, 5));
    data::Showhelp({}, control, 10);
    EXPECT_EQ(help()->pos(), screen.topLeft() + QPoint(5, 5));

    // Asked from a window in the screen's lower right corner: the help moves there, whole on
    // the screen.
    QWidget corner;
    corner.setGeometry(QRect(screen.bottomRight() - QPoint(200, 150), QSize(400, 300)));
    corner.show();
    platform::yieldEvents();
    data::Showhelp({}, &corner, 80);
    ASSERT_NE(help(), nullptr);
    EXPECT_EQ(help()->parentWidget(), &corner);
    platform::yieldEvents();
    EXPECT_TRUE(screen.contains(help()->frameGeometry()))
        << help()->frameGeometry().x() << "," << help()->frameGeometry().y();
}

}  // namespace
