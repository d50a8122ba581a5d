/*
 * Exercises the export-location dialog through GoogleTest cases built on ShellEnv, which opens the
 * program database and records the messages and help calls the code makes. Each test writes
 * settings first and only then builds `location` with a format letter, because the dialog reads
 * settings while it is being built and can refuse a format there: it shows a message and selects
 * the off option. The tests then check the layout height, which frames are visible and what the
 * lists hold, click buttons, and read back the stored settings or database columns. Any modal
 * window the code opens is answered by `whenModal`, which has to be queued before the call that
 * blocks.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include "data/settings.h"
#include "data/shellroutines.h"
#include "export/excel.h"
#include "platform/events.h"
#include "shell/cmdnews.h"
#include "shell/location.h"
#include "shell/locationrules.h"
#include "shell/maakfolder.h"
#include "test_location_env.h"

namespace {

using shell::location;

class LocationWindow : public ShellEnv {
  protected:
    // Passes the widget to grabWindow under the given name, so each screenshot can be told apart
    // by its test.
    static void shoot(QWidget& w, const QString& name) { grabWindow(&w, name); }
};

// Settings switch the format on but no template is installed yet, so building the dialog shows
// exactly one message, turns the switch off and hides frame 2.
TEST_F(LocationWindow, ExcelWithoutAUsableTemplateIsRefusedAtLoad) {
    data::editSettings([&](data::Settings& s) {
        s.useExcel = true;
        s.folderExcel = folder("excel");
    });
    location w('E');
    EXPECT_EQ(texts(), std::vector<QString>{"Unable to write Excel-format"});
    EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::None);
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
    EXPECT_TRUE(w.noOption()->isChecked());
    EXPECT_EQ(w.layoutHeightTwips(), 1700);
    EXPECT_FALSE(w.frame(2)->isVisibleTo(&w));
    EXPECT_EQ(w.windowTitle(), "Export to Excel-format");

    // With the template the switch stays on and the folder chooser opens at the folder.
    dialogs().clear();
    // The template has to exist before the second dialog is built, because the check runs during
    // construction. The earlier clear() makes sure the empty check sees only messages from this
    // construction.
    ASSERT_TRUE(xport::installExcelTemplate().ok());
    location again('E');
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_TRUE(again.yesOption()->isChecked());
    EXPECT_EQ(again.layoutHeightTwips(), 6895);
    EXPECT_EQ(again.folderPath(), QDir::cleanPath(data::settings().folderExcel));
    EXPECT_EQ(again.folderLabel()->text(), "Choose location of Excel-XLS files");
    shoot(again, "location-excel");
}

// Unlike the template refusal, which has no icon, this refusal uses the critical icon and two
// lines joined by CRLF.
TEST_F(LocationWindow, AmiBrokerNotInstalledIsRefusedAndTheIdListsShowTheDefaults) {
    data::editSettings([&](data::Settings& s) { s.useAmibroker = true; });
    location w('A');
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text,
              "Unable to write Amibroker-format\r\nAmibroker must be installed on this computer");
    EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::Critical);
    EXPECT_TRUE(w.noOption()->isChecked());
    EXPECT_EQ(w.layoutHeightTwips(), 2970);
    EXPECT_TRUE(w.frame(5)->isVisibleTo(&w));
    // The id lists are filled even though the format was refused at load.
    EXPECT_EQ(w.amiGroupList()->count(), 256);
    EXPECT_EQ(w.amiGroupList()->currentText(), "Group 1");
    EXPECT_EQ(w.amiMarketList()->currentText(), "Market 3");
    shoot(w, "location-amibroker");

    // "&OK" stores the chosen ids.
    w.amiGroupList()->setCurrentIndex(12);
    // OK stores the list index as text, so setCurrentIndex(12) gives "12". The untouched market
    // list stores its shown entry's index, "3".
    w.okButton()->click();
    EXPECT_EQ(data::getSetting("amigroup", ""), "12");
    EXPECT_EQ(data::getSetting("amimarket", ""), "3");
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

// A stored limit of 1000 matches no option. Construction therefore selects the 999999 option and
// writes it to "metaversion" straight away, before any button is pressed.
TEST_F(LocationWindow, TheSwitchChangesTheHeightAndTheLimitIsStoredAtOnce) {
    data::editSettings([&](data::Settings& s) { s.metastockFolderLimit = 1000; });
    location w('M');
    // Merely opening turns an unmatched limit into "Unlimited".
    EXPECT_TRUE(w.limitOption(999999)->isChecked());
    EXPECT_EQ(data::getSetting("metaversion", ""), "999999");
    EXPECT_EQ(w.layoutHeightTwips(), 1700);
    const int lowHeight = w.height();
    // Switching on grows the layout from 1700 to 8115 twips and makes frames 2 and 3 visible.
    w.yesOption()->click();
    EXPECT_EQ(w.layoutHeightTwips(), 8115);
    EXPECT_GT(w.height(), lowHeight);
    EXPECT_TRUE(w.frame(3)->isVisibleTo(&w));
    EXPECT_TRUE(w.frame(2)->isVisibleTo(&w));
    shoot(w, "location-metastock");
    // A limit click writes through to the settings at once. Cancel does not undo it, but
    // useMetastock stays false because only OK stores the switch.
    w.limitOption(255)->click();
    EXPECT_EQ(data::settings().metastockFolderLimit, 255);
    w.cancelButton()->click();  // the limit stays
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(data::getSetting("metaversion", ""), "255");
    EXPECT_FALSE(data::settings().useMetastock);
    // After Cancel the dialog still resizes in response to the switch.
    w.noOption()->click();
    EXPECT_EQ(w.layoutHeightTwips(), 1700);
}

// The stored extension "CSV" is shown as ".CSV". A value that is not in the list, "DAT", leaves
// the list with no selection (index -1). Open interest "0" checks No and "1" checks Yes.
TEST_F(LocationWindow, OneFilePrnShowsItsStoredOptions) {
    data::editSettings([&](data::Settings& s) {
        s.usePrn = true;
        s.folderPrn = folder("prn");
        s.prnExtension = "CSV";
        s.prnOpenInterest = "0";
    });
    location w('P');
    EXPECT_EQ(w.extensionList()->currentText(), ".CSV");
    EXPECT_TRUE(w.openInterestNo()->isChecked());
    EXPECT_FALSE(w.longNamesBox()->isVisibleTo(&w));
    EXPECT_TRUE(w.frame(4)->isVisibleTo(&w));
    shoot(w, "location-prn");
    data::editSettings([&](data::Settings& s) {
        s.prnExtension = "DAT";
        s.prnOpenInterest = "1";
    });
    location other('P');
    EXPECT_EQ(other.extensionList()->currentIndex(), -1);
    EXPECT_TRUE(other.openInterestYes()->isChecked());
}

// showLocation returns the menu index for the letter after OK and -1 after Cancel. The modal
// handler is queued first because showLocation blocks in the modal loop.
TEST_F(LocationWindow, TheMenuEntryStoresTheFormatAndNamesTheChangedItem) {
    // A reference to the live settings, so later reads see what OK stored.
    const data::Settings& s = data::settings();
    data::editSettings([&](data::Settings& v) { v.folderStockguru = folder("guru"); });
    const QString target = folder("guru/new");
    whenModal([&](QWidget* modal) {
        auto* w = qobject_cast<location*>(modal);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->longNamesBox()->isVisible());
        EXPECT_EQ(w->longNamesBox()->text(), "Export long names");
        w->yesOption()->click();
        w->longNamesBox()->setChecked(true);
        w->setFolderPath(target);
        w->okButton()->click();
    });
    shell::ExportMenu menu;
    const int changed = shell::showLocation(nullptr, 'S', &menu);
    ASSERT_EQ(changed, shell::exportMenuIndex('S'));
    EXPECT_EQ(menu.item(changed).caption, "{img:13}&Stockguru (PRN)");
    EXPECT_TRUE(s.useStockguru);
    EXPECT_TRUE(s.stockguruLongNames);
    EXPECT_EQ(s.folderStockguru, target);
    // OK also writes the folder to the stockguru column of the globaal row.
    EXPECT_EQ(column("stockguru"), target);

    // Cancel names no item and stores nothing.
    whenModal([](QWidget* modal) {
        auto* w = qobject_cast<location*>(modal);
        w->noOption()->click();
        w->cancelButton()->click();
    });
    // Cancel keeps the earlier stored switch on, even though the off option was clicked first.
    EXPECT_EQ(shell::showLocation(nullptr, 'S', &menu), -1);
    EXPECT_TRUE(s.useStockguru);
}

// Both the help button and F1 on the folder list must open topic 130, which gives two recorded
// calls.
TEST_F(LocationWindow, HelpOpensTopic130FromTheButtonAndF1) {
    location w('V');
    w.show();
    w.helpButton()->button()->click();
    w.folderList()->setFocus();
    pressKey(w.folderList(), Qt::Key_F1);
    ASSERT_EQ(shell->helpOpened().size(), 2u);
    EXPECT_EQ(shell->helpOpened()[0].topic, 130);
    EXPECT_EQ(shell->helpOpened()[1].topic, 130);
}

// The new-folder window is titled with the listed folder. Because folderVision ends in a
// separator, the name "Data" is simply appended to it to form the expected path.
TEST_F(LocationWindow, NewMakesAFolderBelowTheListedOneAndTheListMovesThere) {
    data::editSettings([&](data::Settings& s) {
        s.useVision = true;
        s.folderVision = folder("vision");
    });
    location w('V');
    whenModal([](QWidget* modal) {
        auto* m = qobject_cast<shell::Maakfolder*>(modal);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->windowTitle(), QDir::cleanPath(data::settings().folderVision));
        m->nameBox()->setText("Data");
        m->okButton()->click();
    });
    w.newButton()->click();
    EXPECT_EQ(w.folderPath(), QDir::cleanPath(data::settings().folderVision + "Data"));
    EXPECT_TRUE(QFileInfo(w.folderPath()).isDir());
}

// Reopened, the folder list shows the stored folder selected and in view once the levels above it
// have been read, however long that takes.
TEST_F(LocationWindow, TheStoredFolderIsSelectedAndShownOnceLoaded) {
    // Deep enough and with enough siblings that the folder is below the fold when unscrolled.
    QString parent = folder("deep/er/still");
    // Forty zero-padded siblings, sib00 to sib39, sort in order, so sib33 starts out below the
    // visible rows.
    for (int i = 0; i < 40; ++i)
        QDir().mkpath(parent + QStringLiteral("sib%1").arg(i, 2, 10, QChar('0')));
    data::editSettings([&](data::Settings& s) {
        s.usePrn = true;
        s.folderPrn = folder("deep/er/still/sib33");
    });
    const QString stored = QDir::cleanPath(data::settings().folderPrn);
    location w('P');
    w.show();
    auto* model = qobject_cast<QFileSystemModel*>(w.folderList()->model());
    ASSERT_NE(model, nullptr);
    bool loaded = false;
    // QFileSystemModel reads folders asynchronously, so the test waits for the parent's
    // directoryLoaded signal, for at most five seconds.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &w, [&](const QString& path) {
        if (QDir::cleanPath(path) == QDir::cleanPath(parent)) loaded = true;
    });
    QElapsedTimer t;
    t.start();
    while (!loaded && t.elapsed() < 5000) platform::yieldEvents();
    ASSERT_TRUE(loaded);
    // The extra yields let the view lay out the new rows before their rectangles are measured.
    for (int i = 0; i < 20; ++i) platform::yieldEvents();  // the view lays out the new rows
    QTreeView* tree = w.folderList();
    const QModelIndex current = tree->currentIndex();
    EXPECT_EQ(QDir::cleanPath(model->filePath(current)), stored);
    EXPECT_TRUE(tree->selectionModel()->isSelected(current));
    // The selected row lying inside the viewport shows that the tree scrolled to it.
    EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualRect(current)));
    shoot(w, "location-reopened");
}

// With no stored folder for 'K', the folder list starts at home. The drive list holds cleaned
// paths as item data. Qt emits activated only on user interaction, so the test emits it by hand
// after setCurrentIndex.
TEST_F(LocationWindow, TheDriveListPointsTheFolderListAtTheVolume) {
    location w('K');
    EXPECT_EQ(w.folderPath(), QDir::cleanPath(home));
    EXPECT_EQ(w.driveList()->currentData().toString(), QDir::cleanPath(home));
    const int root = w.driveList()->findData(QStringLiteral("/"));
    ASSERT_GE(root, 0);
    w.driveList()->setCurrentIndex(root);
    emit w.driveList()->activated(root);
    EXPECT_EQ(w.folderPath(), "/");
}

}  // namespace
