#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "data/globals.h"
#include "data/settings.h"
#include "namedcontrol.h"
#include "platform/events.h"
#include "platform/shell.h"
#include "wizard/packagepage.h"
#include "wizardtest.h"

using namespace wizard;

namespace {

// The real pages in a run, driven from the event loop; the list set-up and package download
// pages are scripted: the first enters two folders as created, both record that they were shown.
class WizardPages : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        installDatabase();
        exit_.emplace(fatalExitSeam(), &fatalCalls);
        mainWindow.resize(800, 600);
        mainWindow.show();
    }
    void TearDown() override {
        exit_.reset();
        TestEnv::TearDown();
    }

    // Runs a wizard with the driver's steps; returns the pages met (with "Form6" and "Form9"
    // for the scripted ones).
    QStringList run() {
        wizard::WizardPages pages;
        pages[Page::ListSetup] = [this](WizardState& s, QWidget*) {
            driver.pagesMet << "Form6";
            s.wizardFoldersCreated << s.wizardDataFolder + "/Metastock"
                                   << s.wizardDataFolder + "/Metastock/Dow Jones Industrial";
        };
        pages[Page::PackageDownload] = [this](WizardState&, QWidget*) {
            driver.pagesMet << "Form9";
        };
        driver.start();
        startEasyConfiguration(&mainWindow, pages);
        return driver.pagesMet;
    }

    PageDriver driver;
    QWidget mainWindow;
    int fatalCalls = 0;

  private:
    std::optional<platform::Scoped<RecordedExit>> exit_;
};

const QString kNotice = QStringLiteral(
    "  Wizard will not setup the markets.\r\n  To restart the wizard please go to\r\n Menu > "
    "Tools > Easy Configuration");

// A whole run: each page shows its texts and the earlier answers, the summary the run's
// choices.
TEST_F(WizardPages, AWholeRun) {
    data::editSettings([](data::Settings& s) { s.useMetastock = true; });
    dialogs().answerFolder("/data/quotes");
    driver.grab = true;
    driver
        .on<Form1>([&](Form1& p) {
            EXPECT_EQ(p.windowTitle(), "Easy Configuration");
            EXPECT_EQ(p.parentWidget(), &mainWindow);
            EXPECT_TRUE(p.isModal());
            EXPECT_FALSE(p.windowIcon().isNull());  // edition 4
            EXPECT_EQ(p.titleLabel()->text(), "Introduction");
            EXPECT_EQ(namedControl<QLabel>(p, "Label2")->text(),
                      "In this section you will be asked questions to configure");
            EXPECT_EQ(namedControl<QLabel>(p, "Label4")->text(),
                      "Velkaron in accordance with your preferences.");
            EXPECT_EQ(p.hintLabel()->text(), "Click Next to start the configuration.");
            // A fresh installation: no warning, but its Cancel button stays.
            EXPECT_FALSE(p.warningPanel()->isVisible());
            EXPECT_TRUE(p.cancelWizardButton()->isVisible());
            EXPECT_EQ(p.cancelWizardButton()->text(), "CANCEL Easy Confuguration");
            EXPECT_EQ(p.backButton(), nullptr);
            EXPECT_EQ(p.nextButton()->text(), "&Next >");
            EXPECT_EQ(p.cancelButton()->text(), "Cancel");
            p.nextButton()->click();
        })
        .on<Form2>([](Form2& p) {
            EXPECT_EQ(p.titleLabel()->text(), "Choose Market");
            EXPECT_EQ(p.hintLabel()->text(), "Click Next to continue.");
            EXPECT_EQ(p.marketBox(2)->text(), "S&&P 500");  // shown as "S&P 500"
            EXPECT_FALSE(p.marketBox(4)->isVisible());
            EXPECT_FALSE(p.marketBox(7)->isVisible());
            EXPECT_EQ(p.backButton()->text(), "< &Back");
            p.marketBox(0)->click();
            p.marketBox(12)->click();
            p.nextButton()->click();
        })
        .on<Form3>([](Form3& p) {
            EXPECT_EQ(p.titleLabel()->text(), "Choose Location for Export Folder");
            EXPECT_EQ(namedControl<QLabel>(p, "Label2")->text(),
                      "This is the main folder for exported data (quotes).Velkaron will "
                      "automaticly add subfolders inside the main folder as needed.");
            EXPECT_EQ(p.folderText()->text(), defaultDataFolder("Velkaron"));
            EXPECT_TRUE(p.folderText()->isReadOnly());
            p.browseButton()->click();
            EXPECT_EQ(p.folderText()->text(), "/data/quotes");
            p.nextButton()->click();
        })
        .on<Form4>([](Form4& p) {
            EXPECT_EQ(p.titleLabel()->text(), "Choose Export Format");
            EXPECT_FALSE(p.formatBox(3)->isVisible());
            p.formatBox(2)->click();  // Metastock
            p.formatBox(1)->click();  // KBF
            p.nextButton()->click();
        })
        .on<Form5>([](Form5& p) {
            EXPECT_EQ(p.titleLabel()->text(), "Choose Software");
            EXPECT_TRUE(p.versionOption(1)->isChecked());  // the first showing offers 5.x/6.x
            p.versionOption(3)->click();
            p.nextButton()->click();
        })
        .on<Form7>([](Form7& p) {
            EXPECT_EQ(p.headingLabel()->text(),
                      "Velkaron has successfully configured your settings as follows:");
            EXPECT_EQ(items(p.marketList()),
                      (QStringList{"Dow Jones Industrial", "London FTSE 100 & 250"}));
            EXPECT_EQ(p.folderText()->text(), "/data/quotes");
            EXPECT_EQ(items(p.folderList()),
                      (QStringList{"/data/quotes/Metastock",
                                   "/data/quotes/Metastock/Dow Jones Industrial"}));
            EXPECT_EQ(items(p.formatList()), (QStringList{"Hermes KBF", "Metastock"}));
            EXPECT_EQ(p.metastockText()->text(), "Metastock .x or higher");
            EXPECT_EQ(p.cancelButton(), nullptr);
            EXPECT_EQ(p.backButton(), nullptr);
            EXPECT_EQ(p.nextButton()->text(), "&Next");
            p.nextButton()->click();
        })
        .on<Form8>([&](Form8& p) {
            EXPECT_EQ(p.titleLabel()->text(),
                      "Velkaron will download all the historical data of the chosen markets.");
            EXPECT_EQ(p.skipBox()->text(), "Skip downloading the data");
            EXPECT_EQ(p.cancelButton()->text(), "&Cancel");
            EXPECT_EQ(p.parentWidget(), &mainWindow);
            p.nextButton()->click();
        });
    EXPECT_EQ(run(), (QStringList{"Form1", "Form2", "Form3", "Form4", "Form5", "Form6", "Form7",
                                  "Form8", "Form9"}));
    EXPECT_EQ(dialogs().folderTitles(), std::vector<QString>{"Choose folder for exported data"});
    // The picker opens where the folder shown is.
    EXPECT_EQ(dialogs().folderStarts(), std::vector<QString>{defaultDataFolder("Velkaron")});
    EXPECT_TRUE(dialogs().shown().empty());
}

// Once General Preferences were saved the introduction warns; its "CANCEL Easy Confuguration"
// ends the wizard as Cancel does.
TEST_F(WizardPages, IntroductionWarnsOfAnEarlierSetUp) {
    data::saveSetting("IntervalDownload", "125");
    driver.on<Form1>([](Form1& p) {
        EXPECT_TRUE(p.warningPanel()->isVisible());
        EXPECT_EQ(namedControl<QLabel>(p, "Label5")->text(), "WARNING");
        EXPECT_EQ(namedControl<QLabel>(p, "Label6")->text(),
                  "Velkaron has found a previous installation and configuration.\nEasy "
                  "Configuration will replace all previous settings. If you want to keep your "
                  "settings\nplease click on Cancel.");
        grabWindow(&p, "wizard-Form1-warning");
        p.cancelWizardButton()->click();
    });
    EXPECT_EQ(run(), QStringList{"Form1"});
}

// No market ticked: the close is refused with "Please choose a market", for Back too; the Back
// stays pending, so that the later Next returns to the introduction, where the earlier ticks are
// shown again.
TEST_F(WizardPages, MarketsNeedAChoiceAndARefusedBackActsLater) {
    driver.next()
        .on<Form2>([](Form2& p) { p.nextButton()->click(); })
        .on<Form2>([](Form2& p) { p.backButton()->click(); })
        .on<Form2>([](Form2& p) {
            EXPECT_TRUE(p.isVisible());
            p.marketBox(9)->click();
            p.nextButton()->click();
        })
        .on<Form1>([](Form1& p) { p.nextButton()->click(); })
        .on<Form2>([](Form2& p) {
            for (int i = 0; i < kMarketFlags; ++i)
                EXPECT_EQ(p.marketBox(i)->isChecked(), i == 9) << i;
            p.cancelButton()->click();
        });
    EXPECT_EQ(run(), (QStringList{"Form1", "Form2", "Form1", "Form2"}));
    ASSERT_EQ(dialogs().shown().size(), 2u);
    for (const platform::ShownMessage& m : dialogs().shown()) {
        EXPECT_EQ(m.text, "Please choose a market");
        EXPECT_EQ(m.title, "Easy configuration");
        EXPECT_EQ(m.icon, platform::Icon::Information);
        EXPECT_EQ(m.buttons, platform::Buttons::Ok);
    }
}

// "I will setup my lists later" clears every market box, also one ticked after it; Next or Back
// then shows the three-line notice and ends the wizard.
TEST_F(WizardPages, SetUpListsLaterEndsTheWizard) {
    for (bool back : {false, true}) {
        SCOPED_TRACE(back ? "Back" : "Next");
        dialogs().clear();
        PageDriver local;
        local.next().on<Form2>([back](Form2& p) {
            p.marketBox(0)->click();
            p.marketBox(5)->click();
            p.marketBox(15)->click();
            for (int i = 0; i < 15; ++i) EXPECT_FALSE(p.marketBox(i)->isChecked()) << i;
            p.marketBox(3)->click();
            EXPECT_FALSE(p.marketBox(3)->isChecked());
            EXPECT_TRUE(p.marketBox(15)->isChecked());
            (back ? p.backButton() : p.nextButton())->click();
        });
        local.start();
        startEasyConfiguration(&mainWindow);
        EXPECT_EQ(local.pagesMet, (QStringList{"Form1", "Form2"}));
        ASSERT_EQ(dialogs().shown().size(), 1u);
        EXPECT_EQ(dialogs().shown()[0].text, kNotice);
        EXPECT_EQ(dialogs().shown()[0].title, "Easy configuration");
        EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::Information);
    }
}

// The markets page stores nothing on Cancel; the other pages store on every close.
TEST_F(WizardPages, MarketsStoreNothingOnCancel) {
    WizardState state;
    state.wizardMarkets[2] = true;
    {
        Form2 p(state);
        p.show();
        p.marketBox(1)->click();
        p.marketBox(0)->click();
        p.cancelButton()->click();
        EXPECT_FALSE(p.isVisible());
    }
    EXPECT_TRUE(state.wizardCancelled);
    EXPECT_TRUE(state.wizardMarkets[2]);
    EXPECT_FALSE(state.wizardMarkets[1]);

    WizardState formats;
    {
        Form4 p(formats);
        p.show();
        p.formatBox(8)->click();
        p.cancelButton()->click();
    }
    EXPECT_TRUE(formats.wizardFormats[9]);
    EXPECT_TRUE(formats.wizardCancelled);
}

// The check boxes in the order the Tab key visits them (the focus chain), by designer name.
std::string tabbedBoxes(QWidget& page) {
    page.show();
    QStringList names;
    QWidget* w = &page;
    do {
        w = w->nextInFocusChain();
        if (qobject_cast<QCheckBox*>(w) && w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
            names << w->objectName();
    } while (w != &page);
    return names.join(QLatin1Char(' ')).toStdString();
}

// Tab walks the boxes as they stand on the page: down the left column, then down the right.
TEST_F(WizardPages, TabGoesDownTheColumnsOfBoxes) {
    WizardState state;
    Form2 markets(state);
    EXPECT_EQ(tabbedBoxes(markets),
              "Check1(0) Check1(2) Check1(5) Check1(6) Check1(9) Check1(10) "
              "Check1(14) Check1(8) Check1(11) Check1(1) Check1(3) "
              "Check1(12) Check1(13) Check1(15)");
    Form4 formats(state);
    EXPECT_EQ(tabbedBoxes(formats),
              "Check1(0) Check1(2) Check1(4) Check1(6) Check1(8) Check1(1) "
              "Check1(5) Check1(7) Check1(9) Check1(10)");
}

// The export folder: a picked drive root is refused at every close with "Please choose a
// folder"; a Cancel pressed meanwhile ends the wizard once a longer folder closes the page. A
// cancelled picker changes nothing.
TEST_F(WizardPages, FolderRules) {
    dialogs().answerFolder("");
    dialogs().answerFolder("/");
    dialogs().answerFolder("/srv/x");
    driver.next()
        .on<Form2>([](Form2& p) {
            p.marketBox(0)->click();
            p.nextButton()->click();
        })
        .on<Form3>([](Form3& p) {
            p.browseButton()->click();  // cancelled
            EXPECT_EQ(p.folderText()->text(), defaultDataFolder("Velkaron"));
            p.browseButton()->click();
            EXPECT_EQ(p.folderText()->text(), "/");
            p.nextButton()->click();
        })
        .on<Form3>([](Form3& p) { p.cancelButton()->click(); })
        .on<Form3>([](Form3& p) { p.backButton()->click(); })
        .on<Form3>([](Form3& p) {
            p.browseButton()->click();
            p.nextButton()->click();
        });
    EXPECT_EQ(run(), (QStringList{"Form1", "Form2", "Form3"}));
    ASSERT_EQ(dialogs().shown().size(), 3u);
    for (const platform::ShownMessage& m : dialogs().shown()) {
        EXPECT_EQ(m.text, "Please choose a folder");
        EXPECT_EQ(m.title, "Easy Configuration");
        EXPECT_EQ(m.icon, platform::Icon::Critical);
    }
}

// Formats and version: MetaStock ticked leads to the version page, Back from there shows the
// stored boxes, and the version choice survives going back and forth; unticked, the version
// page is skipped and the summary shows no MetaStock type.
TEST_F(WizardPages, FormatsAndVersionBackAndForth) {
    data::editSettings([](data::Settings& s) { s.useMetastock = false; });
    driver.next()
        .on<Form2>([](Form2& p) {
            p.marketBox(1)->click();
            p.nextButton()->click();
        })
        .next()
        .on<Form4>([](Form4& p) {
            p.formatBox(2)->click();
            p.formatBox(10)->click();
            p.nextButton()->click();
        })
        .on<Form5>([](Form5& p) {
            p.versionOption(0)->click();
            p.backButton()->click();
        })
        .on<Form4>([](Form4& p) {
            EXPECT_TRUE(p.formatBox(2)->isChecked());
            EXPECT_TRUE(p.formatBox(10)->isChecked());
            p.nextButton()->click();
        })
        .on<Form5>([](Form5& p) {
            EXPECT_TRUE(p.versionOption(0)->isChecked());
            EXPECT_FALSE(p.versionOption(1)->isChecked());
            p.backButton()->click();
        })
        .on<Form4>([](Form4& p) {
            p.formatBox(2)->click();  // MetaStock off: the version page is skipped
            p.nextButton()->click();
        })
        .on<Form7>([](Form7& p) {
            EXPECT_EQ(items(p.formatList()), QStringList{"EasyCharts"});
            EXPECT_EQ(p.metastockText()->text(), "");
            EXPECT_EQ(items(p.marketList()), QStringList{"International Indices"});
            p.nextButton()->click();
        })
        .on<Form8>([](Form8& p) {
            p.skipBox()->click();
            p.nextButton()->click();  // ends the wizard like "&Cancel"
        });
    EXPECT_EQ(run(), (QStringList{"Form1", "Form2", "Form3", "Form4", "Form5", "Form4", "Form5",
                                  "Form4", "Form6", "Form7", "Form8"}));
}

// No format chosen is accepted: the summary's format list and MetaStock type stay empty;
// "&Cancel" on the skip-download page ends the wizard without the download page.
TEST_F(WizardPages, NoFormatIsAccepted) {
    data::editSettings([](data::Settings& s) { s.useMetastock = true; });
    driver.next()
        .on<Form2>([](Form2& p) {
            p.marketBox(14)->click();
            p.nextButton()->click();
        })
        .next()
        .next()
        .on<Form7>([](Form7& p) {
            EXPECT_EQ(p.formatList()->count(), 0);
            EXPECT_EQ(p.metastockText()->text(), "");
            p.nextButton()->click();
        })
        .cancel();
    EXPECT_EQ(run(), (QStringList{"Form1", "Form2", "Form3", "Form4", "Form6", "Form7", "Form8"}));
}

// The pages take the edition's window icon in edition 4 and keep their own in the other, and
// name the product of the edition.
TEST_F(WizardPages, EditionIconAndName) {
    for (int edition : {data::kEditionVelkaron, data::kEditionMirandex}) {
        data::g().edition = edition;
        data::g().appTitle = edition == data::kEditionVelkaron ? "Velkaron" : "Mirandex";
        bool icon = false;
        QString line;
        PageDriver local;
        local.on<Form1>([&](Form1& p) {
            icon = !p.windowIcon().isNull();
            line = namedControl<QLabel>(p, "Label4")->text();
            p.cancelButton()->click();
        });
        local.start();
        startEasyConfiguration(&mainWindow);
        EXPECT_EQ(icon, edition == data::kEditionVelkaron);
        EXPECT_EQ(line, data::g().appTitle + " in accordance with your preferences.");
    }
}

// Every page, the list set-up and package download pages too, asks the window manager for a
// title bar only, at a fixed size: no minimise, maximise or close box, no system menu.
void expectTitleOnly(const WizardPage& page) {
    const Qt::WindowFlags flags = page.windowFlags();
    const char* name = page.metaObject()->className();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << name;
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint)) << name;
    for (Qt::WindowType hint :
         {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
          Qt::WindowCloseButtonHint, Qt::WindowContextHelpButtonHint})
        EXPECT_FALSE(flags.testFlag(hint)) << name << " " << std::hex << int(hint);
    EXPECT_EQ(page.minimumSize(), page.maximumSize()) << name;
}

TEST_F(WizardPages, PagesAskForATitleBarOnlyAtAFixedSize) {
    for (int i = 0; i < 5; ++i)
        driver.then([](WizardPage& p) {
            expectTitleOnly(p);
            if (auto* markets = qobject_cast<Form2*>(&p)) markets->marketBox(0)->click();
            if (auto* formats = qobject_cast<Form4*>(&p)) formats->formatBox(2)->click();
            p.nextButton()->click();
        });
    for (int i = 0; i < 2; ++i)
        driver.then([](WizardPage& p) {
            expectTitleOnly(p);
            p.nextButton()->click();
        });
    EXPECT_EQ(run(), (QStringList{"Form1", "Form2", "Form3", "Form4", "Form5", "Form6", "Form7",
                                  "Form8", "Form9"}));
    WizardState state;
    expectTitleOnly(Form6(state));
    expectTitleOnly(Form9(state));
}

// What the window manager does anyway: a page it minimises (openbox offers that whatever the
// hints say, and minimises the page with the main window behind it) comes back at once; a close
// it sends is refused and leaves the page usable. F1 on any control of a page opens the wizard's
// help page over the page.
TEST_F(WizardPages, AMinimisedPageComesBackAClosedOneStaysAndF1OpensTheHelp) {
    platform::Scoped<platform::RecordingShell> shell{platform::services().shell};
    driver
        .on<Form1>([](Form1& p) {
            p.setWindowState(p.windowState() | Qt::WindowMinimized);
            EXPECT_TRUE(p.isMinimized());
        })
        .on<Form1>([](Form1& p) {
            EXPECT_FALSE(p.isMinimized());
            EXPECT_TRUE(p.isVisible());
            EXPECT_FALSE(p.close());
            platform::yieldEvents();
            EXPECT_TRUE(p.isVisible());
            p.nextButton()->click();
        })
        .on<Form2>([&](Form2& p) {
            for (QWidget* w : {static_cast<QWidget*>(p.marketBox(3)),
                               static_cast<QWidget*>(p.nextButton()), static_cast<QWidget*>(&p)}) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
                QCoreApplication::sendEvent(w, &press);
            }
            ASSERT_EQ(shell->helpOpened().size(), 3u);
            for (const auto& opened : shell->helpOpened()) {
                EXPECT_EQ(opened.topic, 150);
                EXPECT_EQ(opened.owner, &p);
            }
            p.cancelButton()->click();
        });
    EXPECT_EQ(run(), (QStringList{"Form1", "Form2"}));
    EXPECT_EQ(fatalCalls, 0);
}

}  // namespace
