/*
 * Tests the frmOptions window and the helpers in shell::options that map stored values to list
 * entries and back. The OptionsWindow fixture stores known values before each window opens.
 * Opening a window snaps the stored values to the nearest list entries and writes the snapped
 * values back. Each control writes its setting at once, except the region, which is applied on
 * close. Closing stores the database row and the settings file and reports a failed store. The
 * tests also cover the delay question, the Default button, help topic 40, and OK closing its MDI
 * sub-window.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "data/settings.h"
#include "data/shellroutines.h"
#include "platform/services.h"
#include "shell/cmdnews.h"
#include "shell/options.h"
#include "shell/optionsrules.h"
#include "test_location_env.h"

namespace {

namespace opt = shell::options;
using shell::frmOptions;

TEST(OptionsRules, StoredValuesSelectTheNearestEntry) {
    struct Case {
        int stored, index;
    };
    // The shown values fit timeout entries from 30 to 240 in steps of 5: 62 snaps to 60 at index 6
    // and 63 to 65 at index 7. 242 still snaps to 240, while 243 and 10 fall back to index 0.
    for (const Case c : {Case{30, 0}, {62, 6}, {63, 7}, {240, 42}, {242, 42}, {243, 0}, {10, 0}})
        EXPECT_EQ(opt::timeoutIndex(c.stored), c.index) << c.stored;
    EXPECT_EQ(opt::timeoutValue(6), 60);
    // Delay values snap to the nearest entry: 130 gives index 0 (125) and 10050 gives index 79
    // (10000). Unlike the timeout, 10100, 0 and 62 give -1 instead of falling back.
    for (const Case c : {Case{125, 0},
                         {130, 0},
                         {190, 1},
                         {10000, 79},
                         {10050, 79},
                         {10100, -1},
                         {0, -1},
                         {62, -1}})
        EXPECT_EQ(opt::delayIndex(c.stored), c.index) << c.stored;
    EXPECT_EQ(opt::delayValue(79), 10000);
    // Retries 1 to 5 map to indices 0 to 4; 0 and 6 give -1.
    for (const Case c : {Case{1, 0}, {5, 4}, {0, -1}, {6, -1}})
        EXPECT_EQ(opt::retriesIndex(c.stored), c.index) << c.stored;
    EXPECT_EQ(opt::timeoutEntries().size(), 43);
    EXPECT_EQ(opt::timeoutEntries().back(), "240");
    EXPECT_EQ(opt::delayEntries().size(), 80);
    EXPECT_EQ(opt::regionIndex("SG"), 2);
    EXPECT_EQ(opt::regionIndex("XX"), -1);
    // regionCode turns -1 into an empty code.
    EXPECT_EQ(opt::regionCode(3), "EU");
    EXPECT_EQ(opt::regionCode(-1), "");
    // The argument is the edition: edition 4 defaults to index 1 and edition 0 to index 0.
    EXPECT_EQ(opt::defaultRegionIndex(4), 1);
    EXPECT_EQ(opt::defaultRegionIndex(0), 0);
}

class OptionsWindow : public ShellEnv {
  protected:
    void SetUp() override {
        ShellEnv::SetUp();
        // Every window in these tests opens on the same known values.
        data::editSettings([&](data::Settings& s) {
            s.requestTimeout = 60;
            s.requestRetries = 2;
            s.requestDelayMs = 125;
            s.useRequestDelay = true;
            s.adjustSplits = 1;
            s.noCurrentInHistory = 1;
            s.quoteRegion = "US";
            s.carriedCounter = 1;
        });
    }
};

TEST_F(OptionsWindow, OpeningSnapsStoredValuesToTheirEntries) {
    const data::Settings& g = data::settings();
    data::editSettings([&](data::Settings& s) {
        // 62 snaps to "60" and 130 to "125", and opening writes the snapped values back to the
        // settings.
        s.requestTimeout = 62;
        s.requestDelayMs = 130;
        s.quoteRegion = "SG";
    });
    {
        frmOptions w;
        EXPECT_EQ(w.timeoutList()->currentText(), "60");
        EXPECT_EQ(g.requestTimeout, 60);
        EXPECT_EQ(w.delayList()->currentText(), "125");
        EXPECT_EQ(g.requestDelayMs, 125);
        EXPECT_EQ(w.regionList()->currentText(), "Asian Server");
        EXPECT_TRUE(w.delayBox()->isChecked());
        EXPECT_TRUE(w.delayList()->isVisibleTo(&w));
        grabWindow(&w, "options");
        w.close();
    }
    // An out-of-range timeout falls back to "30" and is stored. Retries of 9 and the region "XX"
    // have no entry, so their lists show -1 and their stored values stay.
    data::editSettings([&](data::Settings& s) {
        s.requestTimeout = 243;
        s.requestRetries = 9;
        s.quoteRegion = "XX";
    });
    frmOptions w;
    EXPECT_EQ(w.timeoutList()->currentText(), "30");
    EXPECT_EQ(g.requestTimeout, 30);
    EXPECT_EQ(w.retriesList()->currentIndex(), -1);
    EXPECT_EQ(g.requestRetries, 9);
    EXPECT_EQ(w.regionList()->currentIndex(), -1);
    w.close();
    // Closing with no region entry chosen leaves the unknown code stored as it was.
    EXPECT_EQ(data::getSetting("LandCode", ""), "XX");  // an unknown code stays
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(OptionsWindow, EveryControlAppliesItsRuleAtOnce) {
    const data::Settings& g = data::settings();
    frmOptions w;
    // Timeout index 3 gives 45, retries index 4 gives 5, and delay index 7 gives 1000; each is
    // written before the close.
    w.timeoutList()->setCurrentIndex(3);
    w.retriesList()->setCurrentIndex(4);
    w.delayList()->setCurrentIndex(7);
    w.logBox()->click();
    w.metastockNamesBox()->click();
    w.splitsBox()->click();
    w.noCurrentBox()->click();
    w.zeroVolumeBox()->click();
    EXPECT_EQ(g.requestTimeout, 45);
    EXPECT_EQ(g.requestRetries, 5);
    EXPECT_EQ(g.requestDelayMs, 1000);
    EXPECT_EQ(g.logToFile, 1);
    EXPECT_TRUE(g.keepMetastockNames);
    EXPECT_EQ(g.adjustSplits, 0);
    EXPECT_EQ(g.noCurrentInHistory, 0);
    EXPECT_TRUE(g.rejectZeroVolume);
    // The region waits for the close.
    w.regionList()->setCurrentIndex(3);
    EXPECT_EQ(g.quoteRegion, "US");
    w.close();
    EXPECT_EQ(g.quoteRegion, "EU");
    // The close also writes the database row counters.
    EXPECT_EQ(number("teller2"), 45);
    EXPECT_EQ(number("teller3"), 5);
    EXPECT_EQ(number("teller4"), 1);
    EXPECT_EQ(number("teller5"), 1);
    const std::vector<std::pair<const char*, const char*>> stored = {
        {"LandCode", "EU"}, {"Isdelay", "True"},           {"reject", "True"},       {"split", "0"},
        {"dcurrent", "0"},  {"Intervaldownload", " 1000"}, {"MetaNotChange", "True"}};
    for (const auto& [key, value] : stored) EXPECT_EQ(data::getSetting(key, "?"), value) << key;
}

TEST_F(OptionsWindow, TheDelayQuestionKeepsTheDelayOnNoAndSwitchesItOffOnYes) {
    const data::Settings& g = data::settings();
    frmOptions w;
    w.show();
    dialogs().answer(platform::Answer::No);
    // Unchecking the delay asks a Yes/No question with no icon.
    w.delayBox()->click();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::None);
    EXPECT_TRUE(dialogs().shown()[0].text.endsWith(QString(51, ' ') + "Are you sure?"));
    // No keeps the box checked, the list shown and the setting on.
    EXPECT_TRUE(w.delayBox()->isChecked());
    EXPECT_TRUE(w.delayList()->isVisible());
    EXPECT_TRUE(g.useRequestDelay);
    EXPECT_EQ(data::getSetting("Isdelay", ""), "True");

    dialogs().answer(platform::Answer::Yes);
    w.delayBox()->click();
    EXPECT_FALSE(w.delayBox()->isChecked());
    EXPECT_FALSE(w.delayList()->isVisible());
    EXPECT_FALSE(w.delayLabel()->isVisible());
    EXPECT_FALSE(g.useRequestDelay);
    // Yes hides the list and its label and stores "False" at once.
    EXPECT_EQ(data::getSetting("Isdelay", ""), "False");  // at once, before the close
    // Turning the delay back on asks nothing, so the count of shown dialogs stays at 2.
    w.delayBox()->click();                                // on again: no question
    EXPECT_EQ(dialogs().shown().size(), 2u);
    EXPECT_TRUE(g.useRequestDelay);
}

TEST_F(OptionsWindow, DefaultWithTheDelayOnAsksAndAppliesTheRest) {
    data::Globals& g = data::g();
    const data::Settings& s = data::settings();
    data::editSettings([&](data::Settings& v) {
        v.requestTimeout = 120;
        v.requestRetries = 4;
        v.requestDelayMs = 500;
        v.logToFile = 1;
        v.keepMetastockNames = true;
        v.adjustSplits = 0;
        v.noCurrentInHistory = 0;
        v.rejectZeroVolume = true;
    });
    frmOptions w;
    dialogs().answer(platform::Answer::No);
    // With the delay on, Default asks the delay question once; No keeps the delay and resets all
    // the other values below.
    w.defaultButton()->click();
    EXPECT_EQ(texts().size(), 1u);
    EXPECT_TRUE(w.delayBox()->isChecked());
    EXPECT_TRUE(s.useRequestDelay);
    EXPECT_EQ(s.requestTimeout, 30);
    EXPECT_EQ(w.timeoutList()->currentText(), "30");
    EXPECT_EQ(s.requestRetries, 2);
    EXPECT_EQ(s.requestDelayMs, 125);
    EXPECT_EQ(s.logToFile, 0);
    EXPECT_FALSE(s.keepMetastockNames);
    EXPECT_EQ(s.adjustSplits, 1);
    EXPECT_EQ(s.noCurrentInHistory, 1);
    EXPECT_FALSE(s.rejectZeroVolume);
    // The region list moves to the edition's default entry, but neither quoteRegion nor LandCode
    // changes before the close.
    EXPECT_EQ(w.regionList()->currentText(), "Australian Server");  // edition 4
    EXPECT_EQ(s.quoteRegion, "US");                                 // until the close
    EXPECT_EQ(data::getSetting("LandCode", "none"), "none");        // nothing stored yet

    // Edition 0 makes Default choose index 0, "US Server", and overrides the region chosen by
    // hand.
    g.edition = 0;
    frmOptions other;
    other.regionList()->setCurrentIndex(2);
    dialogs().answer(platform::Answer::Yes);
    other.defaultButton()->click();
    EXPECT_EQ(other.regionList()->currentText(), "US Server");
    // Yes to the question also switches the delay off.
    EXPECT_FALSE(s.useRequestDelay);
}

TEST_F(OptionsWindow, HelpOpensTopic40FromTheButtonAndF1) {
    frmOptions w;
    // The help button and F1 in a list both open topic 40.
    w.helpButton()->button()->click();
    pressKey(w.retriesList(), Qt::Key_F1);
    ASSERT_EQ(shell->helpOpened().size(), 2u);
    EXPECT_EQ(shell->helpOpened()[0].topic, 40);
    EXPECT_EQ(shell->helpOpened()[1].topic, 40);
}

TEST_F(OptionsWindow, OkStoresAndClosesItsSubWindow) {
    QMdiArea area;
    auto* w = new frmOptions;
    // The sub-window deletes itself on close, so the window must not be deleted by the test.
    QMdiSubWindow* sub = area.addSubWindow(w, frmOptions::subWindowFlags());
    sub->setAttribute(Qt::WA_DeleteOnClose);
    area.show();
    sub->show();
    // The picture is taken only when the grab directory variable is set.
    if (!qEnvironmentVariable("VELKARON_GRAB_DIR").isEmpty()) {
        area.resize(700, 560);
        grabWindow(&area, "options-mdi");
    }
    w->regionList()->setCurrentIndex(1);
    // OK stores region index 1 as "AU" and closes the sub-window, which leaves the area with none.
    w->okButton()->click();
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(data::settings().quoteRegion, "AU");
    EXPECT_EQ(data::getSetting("LandCode", ""), "AU");
}

TEST_F(OptionsWindow, AStoreThatFailsIsReported) {
    // A settings file below a plain file can never be written.
    QFile plain(dir_.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Held in an optional so that the redirected settings file path can be ended halfway through
    // the test.
    std::optional<platform::Scoped<QString>> unwritable;
    // The settings file is moved below a plain file, so it can never be written.
    unwritable.emplace(platform::services().settingsFile, dir_.filePath("plain/settings.ini"));
    frmOptions w;
    // The failed file store gives one critical message, yet the database row is still written.
    w.close();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(texts()[0].startsWith("The preferences could not be stored:"));
    EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::Critical);
    EXPECT_EQ(number("teller2"), 60);  // the database row still took its part

    // The database row that cannot be written is reported too.
    dialogs().clear();
    // The settings file path is restored first, so this second close fails only on the dropped
    // settings table.
    unwritable.reset();
    ASSERT_TRUE(db.exec("DROP TABLE globaal").ok());
    frmOptions again;
    again.close();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(texts()[0].startsWith("The preferences could not be stored:"));
}

}  // namespace
