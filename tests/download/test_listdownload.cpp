/*
 * Tests the list-download dialog against the settings it reads and writes. SetUp seeds list names
 * and download flags. Each test builds a frmListDownload, drives its check boxes and buttons, and
 * reads the settings store back. OK stores a flag for every list, while Cancel and the close box
 * leave the flags and the stored keys as they were. showListDownload runs the dialog modally, so a
 * zero-delay timer finds the active modal widget and clicks a button before the call returns.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>

#include "data/globals.h"
#include "data/settings.h"
#include "dialogfixture.h"
#include "download/dialogs.h"
#include "download/frmlistdownload.h"
#include "shell/cmdnews.h"

namespace {

using download::frmListDownload;

class ListDownload : public DownloadDialogEnv {
  protected:
    // The padded name checks that the box text is trimmed, and the empty name checks the bare
    // label. Ticking list 2 and list 16, the highest, lets the first test's loop see a ticked box
    // at the end of the range.
    void SetUp() override {
        DownloadDialogEnv::SetUp();
        data::editSettings([&](data::Settings& s) {
            s.listNames[1] = "  Dutch stocks  ";
            s.listNames[2] = "";
            s.listNames[16] = "Last";
            s.listDownloadFlags[2] = true;
            s.listDownloadFlags[16] = true;
        });
    }

    // Element 0 is dropped because lists are numbered from 1, so two snapshots compare only list
    // entries.
    std::vector<bool> flags() const {
        const auto& f = data::settings().listDownloadFlags;
        return std::vector<bool>(f.begin() + 1, f.end());
    }
};

TEST_F(ListDownload, BoxesShowTrimmedNamesAndTheStoredChoice) {
    frmListDownload w;
    EXPECT_EQ(w.windowTitle(), "Select Lists to download");
    EXPECT_EQ(w.listBox(1)->text(), "1 - Dutch stocks");
    // An empty name still keeps the "n - " prefix with its trailing space.
    EXPECT_EQ(w.listBox(2)->text(), "2 - ");
    EXPECT_EQ(w.listBox(16)->text(), "16 - Last");
    for (int n = 1; n <= data::kListCount; ++n)
        EXPECT_EQ(w.listBox(n)->isChecked(), n == 2 || n == 16) << n;
    EXPECT_TRUE(w.okButton()->isDefault());
    grabWindow(&w, "frmlistdownload");
}

TEST_F(ListDownload, OkStoresEveryListsChoice) {
    struct Case {
        std::vector<int> ticked;
    };
    // The second round ticks nothing, so OK must write False for lists that were ticked before,
    // not only True for the ticked ones.
    for (const Case& c : {Case{{1, 16}}, Case{{}}}) {
        frmListDownload w;
        for (int n = 1; n <= data::kListCount; ++n)
            w.listBox(n)->setChecked(std::find(c.ticked.begin(), c.ticked.end(), n) !=
                                     c.ticked.end());
        w.okButton()->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        for (int n = 1; n <= data::kListCount; ++n) {
            const bool on = std::find(c.ticked.begin(), c.ticked.end(), n) != c.ticked.end();
            EXPECT_EQ(data::settings().listDownloadFlags[static_cast<size_t>(n)], on) << n;
            // Read back under another letter case: the keys are not case-sensitive.
            EXPECT_EQ(data::getSetting(QStringLiteral("dlist%1").arg(n), "unset"),
                      on ? "True" : "False")
                << n;
        }
    }
}

TEST_F(ListDownload, CancelAndTheCloseBoxChangeNothing) {
    const std::vector<bool> before = flags();
    // Both ways out must reject the dialog and leave the flags exactly as SetUp stored them.
    for (const bool closeBox : {false, true}) {
        frmListDownload w;
        w.show();
        w.listBox(1)->setChecked(true);
        w.listBox(2)->setChecked(false);
        if (closeBox)
            w.close();
        else
            w.cancelButton()->click();
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_EQ(flags(), before);
        // DList1 was never written, so reading it returns the fallback; this shows a rejected
        // dialog saves no key at all.
        EXPECT_EQ(data::getSetting("DList1", "unset"), "unset");
    }
}

TEST_F(ListDownload, HelpOpensTopic170FromTheButtonAndF1) {
    frmListDownload w;
    w.helpButton()->button()->click();
    // F1 on a check box reaches the dialog's help as well, so both routes record the same topic.
    pressKey(w.listBox(5), Qt::Key_F1);
    EXPECT_EQ(helpTopics(), (std::vector<qint32>{170, 170}));
}

TEST_F(ListDownload, ShowListDownloadTellsOkFromCancel) {
    for (const bool ok : {true, false}) {
        // showListDownload blocks in its modal loop, so this timer fires inside that loop, ticks
        // list 7 and clicks OK in the first round or Cancel in the second. List 7 must still read
        // true after the cancelled round.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<frmListDownload*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            w->listBox(7)->setChecked(true);
            (ok ? w->okButton() : w->cancelButton())->click();
        });
        EXPECT_EQ(download::showListDownload(nullptr), ok);
        EXPECT_EQ(data::settings().listDownloadFlags[7], true) << ok;  // stored by the first round
    }
}

}  // namespace
