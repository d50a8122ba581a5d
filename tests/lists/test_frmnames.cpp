#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "../download/dialogfixture.h"
#include "data/globals.h"
#include "data/settings.h"
#include "lists/frmnames.h"
#include "lists/install.h"
#include "platform/events.h"
#include "shell/cmdnews.h"
#include "shell/hoofdform.h"

namespace {

using lists::frmNames;

class ListNames : public DownloadDialogEnv {
  protected:
    void SetUp() override {
        DownloadDialogEnv::SetUp();
        data::editSettings([&](data::Settings& s) {
            s.listNames[1] = "Dutch stocks";
            s.listNames[7] = "Funds  ";
        });
        main = std::make_unique<shell::Hoofdform>();
        lists::installWindows(*main);
        main->show();
    }
    void TearDown() override {
        main.reset();
        DownloadDialogEnv::TearDown();
    }

    frmNames* shown() const {
        const auto open = main->childWindows(shell::Window::ListNames);
        return open.empty() ? nullptr : qobject_cast<frmNames*>(open.front()->widget());
    }
    frmNames* openFromMenu() {
        main->runCommand(shell::Command::ListNames);
        return shown();
    }

    std::unique_ptr<shell::Hoofdform> main;
};

TEST_F(ListNames, OpensFromTheMenuWithTheNamesAsStored) {
    EXPECT_TRUE(main->action("menuNames")->isEnabled());
    frmNames* w = openFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "List Names");
    EXPECT_EQ(main->childWindows(shell::Window::ListNames).front()->pos(), QPoint(0, 0));
    EXPECT_EQ(w->nameBox(1)->text(), "Dutch stocks");
    EXPECT_EQ(w->nameBox(7)->text(), "Funds  ");
    EXPECT_EQ(w->nameBox(16)->text(), "");
    const QList<QLabel*> labels = w->findChildren<QLabel*>();
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text().startsWith("List "); }),
              16);
    EXPECT_TRUE(w->okButton()->isDefault());
    grabWindow(main.get(), "frmnames");

    // The menu again brings the same window to the front.
    EXPECT_EQ(openFromMenu(), w);
    EXPECT_EQ(main->childWindows(shell::Window::ListNames).size(), 1u);
}

TEST_F(ListNames, OkStoresEveryBoxExactlyAsTyped) {
    frmNames* w = openFromMenu();
    w->nameBox(1)->setText("");
    w->nameBox(2)->setText("  Spaced out  ");
    w->nameBox(16)->setText("Last");
    // Renamed elsewhere while the window was open: Ok writes its own boxes back.
    data::editSettings([&](data::Settings& s) { s.listNames[3] = "Renamed meanwhile"; });
    w->okButton()->click();
    platform::yieldEvents();

    EXPECT_EQ(shown(), nullptr);
    const data::Settings& g = data::settings();
    EXPECT_EQ(g.listNames[1], "");
    EXPECT_EQ(g.listNames[2], "  Spaced out  ");
    EXPECT_EQ(g.listNames[3], "");
    EXPECT_EQ(g.listNames[7], "Funds  ");
    EXPECT_EQ(g.listNames[16], "Last");
    // Stored as "list"n, read at start as "List"n.
    EXPECT_EQ(data::getSetting("List1", "unset"), "");
    EXPECT_EQ(data::getSetting("List2", "unset"), "  Spaced out  ");
    EXPECT_EQ(data::getSetting("List7", "unset"), "Funds  ");
    EXPECT_EQ(data::getSetting("List16", "unset"), "Last");
}

TEST_F(ListNames, CancelEscAndTheCloseBoxStoreNothing) {
    for (const char* how : {"cancel", "esc", "close box"}) {
        frmNames* w = openFromMenu();
        ASSERT_NE(w, nullptr) << how;
        w->nameBox(1)->setText("Changed");
        if (std::string(how) == "cancel")
            w->cancelButton()->click();
        else if (std::string(how) == "esc")
            pressKey(w->nameBox(1), Qt::Key_Escape);
        else
            main->childWindows(shell::Window::ListNames).front()->close();
        platform::yieldEvents();
        EXPECT_EQ(shown(), nullptr) << how;
        EXPECT_EQ(data::settings().listNames[1], "Dutch stocks") << how;
        EXPECT_EQ(data::getSetting("list1", "unset"), "unset") << how;
    }
}

TEST_F(ListNames, EnterInANameBoxIsOk) {
    frmNames* w = openFromMenu();
    w->nameBox(5)->setText("Typed");
    pressKey(w->nameBox(5), Qt::Key_Return);
    platform::yieldEvents();
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(data::getSetting("list5", "unset"), "Typed");
}

TEST_F(ListNames, HelpOpensTopic110FromTheButtonAndF1) {
    frmNames* w = openFromMenu();
    w->helpButton()->button()->click();
    pressKey(w->nameBox(3), Qt::Key_F1);
    EXPECT_EQ(helpTopics(), (std::vector<qint32>{110, 110}));
}

}  // namespace
