/*
 * Shows the general preferences as a tool window whose controls apply each change at once to the
 * in-memory settings through editSettings. open fills the lists with signals blocked and then
 * selects the stored values, so the handlers write back each selected entry's value. The settings
 * are persisted by options::saveOptions, with the region list's index, on OK, on window close, or
 * on destruction without a close. The delay box asks for confirmation before turning off and saves
 * "Isdelay" separately.
 */
#include "shell/options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "data/globals.h"
#include "data/settings.h"
#include "data/shellroutines.h"
#include "platform/dialogs.h"
#include "shell/cmdnews.h"
#include "shell/images.h"
#include "shell/optionsrules.h"
#include "shell/shelllogic.h"

namespace shell {

namespace {

// Help topic number returned by helpTopic.
constexpr int kHelpTopic = 40;
// The design size in twips; buildControls never makes the window smaller than this.
constexpr int kWidthTwips = 5925;
constexpr int kHeightTwips = 5595;

const QString kDelayQuestion = QStringLiteral(
    "   If you don't use this delay and you have a fast internet-connection then\r\n"
    "it is possible that the server thinks you are attacking him and disconnects you.\r\n"
    "                                                   Are you sure?");

// Converts a tick to 1 or 0 for the short-typed settings.
short tick(bool on) { return on ? 1 : 0; }

}  // namespace

// open needs the controls, so buildControls must come first.
frmOptions::frmOptions(QWidget* parent) : ToolWindow(parent) {
    setWindowTitle(QStringLiteral("General Preferences"));
    setWindowIcon(imlNormal(21));  // the picture of its menu item
    buildControls();
    open();
}

Qt::WindowFlags frmOptions::subWindowFlags() {
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

// closed_ is set in windowClosing, so a window that was closed does not store a second time here.
frmOptions::~frmOptions() {
    // A window destroyed without a close (the main window's shutdown) still stores.
    if (!closed_) saveOptions();
}

void frmOptions::buildControls() {
    okButton_ = new QPushButton(QStringLiteral("&Ok"), this);
    okButton_->setObjectName(QStringLiteral("Command1"));
    defaultButton_ = new QPushButton(QStringLiteral("&Default"), this);
    defaultButton_->setObjectName(QStringLiteral("Command2"));
    helpButton_ = new cmdNews(this);
    helpButton_->setObjectName(QStringLiteral("cmdhelp"));
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(defaultButton_);
    top->addWidget(okButton_);
    top->addWidget(helpButton_);

    auto* general = new QGroupBox(QStringLiteral("General"), this);
    timeoutList_ = new QComboBox(general);
    timeoutList_->setObjectName(QStringLiteral("Combo1"));
    retriesList_ = new QComboBox(general);
    retriesList_->setObjectName(QStringLiteral("Combo2"));
    splitsBox_ = new QCheckBox(QStringLiteral("Adjust quotes for dividends and splits"), general);
    splitsBox_->setObjectName(QStringLiteral("Check4"));
    logBox_ = new QCheckBox(QStringLiteral("Write download-actions to log file"), general);
    logBox_->setObjectName(QStringLiteral("Check1"));
    metastockNamesBox_ = new QCheckBox(
        QStringLiteral("Do not change the name in the metastock database during downloading"),
        general);
    metastockNamesBox_->setObjectName(QStringLiteral("Check2"));
    noCurrentBox_ = new QCheckBox(
        QStringLiteral("Do not download current quotes during historical download"), general);
    noCurrentBox_->setObjectName(QStringLiteral("Check5"));
    zeroVolumeBox_ = new QCheckBox(
        QStringLiteral("Reject quotes with no volume (except for currencies and indices)"),
        general);
    zeroVolumeBox_->setObjectName(QStringLiteral("Check6"));

    auto* delay = new QGroupBox(QStringLiteral("Delay"), general);
    delayBox_ = new QCheckBox(QStringLiteral("Use delay between Download requests"), delay);
    delayBox_->setObjectName(QStringLiteral("Check3"));
    delayLabel_ = new QLabel(QStringLiteral("Delay in Milliseconds"), delay);
    delayList_ = new QComboBox(delay);
    delayList_->setObjectName(QStringLiteral("Combo3"));
    auto* d = new QGridLayout(delay);
    d->addWidget(delayBox_, 0, 0, 1, 2);
    d->addWidget(delayLabel_, 1, 0);
    d->addWidget(delayList_, 1, 1);
    d->setColumnStretch(0, 1);

    auto* server = new QGroupBox(QStringLiteral("Server"), general);
    regionList_ = new QComboBox(server);
    regionList_->setObjectName(QStringLiteral("Combo4"));
    regionList_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* s = new QHBoxLayout(server);
    s->addWidget(new QLabel(QStringLiteral("Download current quotes from:"), server), 1);
    s->addWidget(regionList_);

    auto* g = new QGridLayout(general);
    g->addWidget(new QLabel(QStringLiteral("Time-out in seconds per request:"), general), 0, 0);
    g->addWidget(timeoutList_, 0, 1);
    g->addWidget(
        new QLabel(QStringLiteral("Number of retries for every request to the server:"), general),
        1, 0);
    g->addWidget(retriesList_, 1, 1);
    int row = 2;
    // The boxes take rows 2 to 6, followed by the delay group at row 7 and the server group at row
    // 8.
    for (QCheckBox* box : {splitsBox_, logBox_, metastockNamesBox_, noCurrentBox_, zeroVolumeBox_})
        g->addWidget(box, row++, 0, 1, 2);
    g->addWidget(delay, row++, 0, 1, 2);
    g->addWidget(server, row++, 0, 1, 2);
    g->setColumnStretch(0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(general);
    layout->addStretch();
    const int dpi = logicalDpiY();
    // The design's size, but never smaller than the controls need; the frame is fixed.
    setFixedSize(std::max(sizeHint().width(), twipsToPixels(kWidthTwips, dpi)),
                 std::max(sizeHint().height(), twipsToPixels(kHeightTwips, dpi)));

    // Each choice applies at once, as it always did; OK stores them.
    using data::editSettings;
    using data::Settings;
    // Index -1 means no selection and changes nothing. The same guard is used by each list
    // handler.
    connect(timeoutList_, &QComboBox::currentIndexChanged, this, [](int i) {
        if (i < 0) return;
        editSettings(
            [&](Settings& c) { c.requestTimeout = static_cast<short>(options::timeoutValue(i)); });
    });
    connect(retriesList_, &QComboBox::currentIndexChanged, this, [](int i) {
        if (i < 0) return;
        editSettings(
            [&](Settings& c) { c.requestRetries = static_cast<short>(options::retriesValue(i)); });
    });
    connect(delayList_, &QComboBox::currentIndexChanged, this, [](int i) {
        if (i >= 0) editSettings([&](Settings& c) { c.requestDelayMs = options::delayValue(i); });
    });
    connect(splitsBox_, &QCheckBox::toggled, this,
            [](bool on) { editSettings([&](Settings& c) { c.adjustSplits = tick(on); }); });
    connect(logBox_, &QCheckBox::toggled, this,
            [](bool on) { editSettings([&](Settings& c) { c.logToFile = tick(on); }); });
    connect(metastockNamesBox_, &QCheckBox::toggled, this,
            [](bool on) { editSettings([&](Settings& c) { c.keepMetastockNames = on; }); });
    connect(noCurrentBox_, &QCheckBox::toggled, this,
            [](bool on) { editSettings([&](Settings& c) { c.noCurrentInHistory = tick(on); }); });
    connect(zeroVolumeBox_, &QCheckBox::toggled, this,
            [](bool on) { editSettings([&](Settings& c) { c.rejectZeroVolume = on; }); });
    // The delay box has its own handler because turning it off needs a confirmation and a separate
    // saved setting.
    connect(delayBox_, &QCheckBox::toggled, this, &frmOptions::delayToggled);
    connect(okButton_, &QPushButton::clicked, this, &frmOptions::okClicked);
    connect(defaultButton_, &QPushButton::clicked, this, &frmOptions::defaultClicked);
    connect(helpButton_, &cmdNews::Click, this, &frmOptions::showHelp);
}

void frmOptions::open() {
    const data::Settings& g = data::settings();
    // Filled without a selection: a list's first entry must not pass for a stored value.
    const auto fill = [](QComboBox* list, const QStringList& entries) {
        const QSignalBlocker quiet(list);
        list->addItems(entries);
        list->setCurrentIndex(-1);
    };
    fill(regionList_, options::regionEntries());
    // The region list has no handler, so its choice reaches the settings only through saveOptions.
    regionList_->setCurrentIndex(options::regionIndex(g.quoteRegion));
    fill(timeoutList_, options::timeoutEntries());
    fill(retriesList_, options::retriesEntries());
    fill(delayList_, options::delayEntries());
    // Selecting an entry applies its value: the nearest entry becomes the setting.
    timeoutList_->setCurrentIndex(options::timeoutIndex(g.requestTimeout));
    retriesList_->setCurrentIndex(options::retriesIndex(g.requestRetries));
    delayList_->setCurrentIndex(options::delayIndex(g.requestDelayMs));
    logBox_->setChecked(g.logToFile != 0);
    splitsBox_->setChecked(g.adjustSplits != 0);
    noCurrentBox_->setChecked(g.noCurrentInHistory != 0);
    metastockNamesBox_->setChecked(g.keepMetastockNames);
    // The box starts unticked, so only a stored true emits toggled, which runs delayToggled(true)
    // and saves "Isdelay". showDelay is called directly because a stored false emits nothing.
    delayBox_->setChecked(g.useRequestDelay);
    showDelay(g.useRequestDelay);
    zeroVolumeBox_->setChecked(g.rejectZeroVolume);
}

void frmOptions::showDelay(bool shown) {
    delayLabel_->setVisible(shown);
    delayList_->setVisible(shown);
}

// Answering No re-ticks the box. That emits toggled(true), so this handler runs again with on
// true, stores the delay as on and shows the list; hence the return.
void frmOptions::delayToggled(bool on) {
    if (!on && platform::msgBox(kDelayQuestion, platform::Buttons::YesNo, platform::Icon::None,
                                data::g().appTitle) == platform::Answer::No) {
        delayBox_->setChecked(true);  // the ticked rule runs again: the delay stays on
        return;
    }
    data::editSettings([&](data::Settings& s) { s.useRequestDelay = on; });
    data::saveSetting(QStringLiteral("Isdelay"),
                      on ? QStringLiteral("True") : QStringLiteral("False"));
    showDelay(on);
}

// Timeout and retries are set directly, because setCurrentIndex emits only when the index changes.
// Region and delay change only through their controls.
void frmOptions::defaultClicked() {
    const data::Globals& g = data::g();
    data::editSettings([](data::Settings& s) {
        s.requestTimeout = 30;
        s.requestRetries = 2;
    });
    timeoutList_->setCurrentIndex(options::timeoutIndex(30));
    retriesList_->setCurrentIndex(options::retriesIndex(2));
    logBox_->setChecked(false);
    metastockNamesBox_->setChecked(false);
    delayBox_->setChecked(false);  // asks when the delay was on
    splitsBox_->setChecked(true);
    noCurrentBox_->setChecked(true);
    zeroVolumeBox_->setChecked(false);
    // 125 ms is selected even when the delay box stays unticked; the list is then hidden but holds
    // that value.
    delayList_->setCurrentIndex(options::delayIndex(125));
    regionList_->setCurrentIndex(options::defaultRegionIndex(g.edition));
}

// A failed store is reported once in a message box; the window goes on either way.
void frmOptions::saveOptions() {
    const platform::Status st = options::saveOptions(regionList_->currentIndex());
    if (!st.ok())
        platform::msgBox(
            QStringLiteral("The preferences could not be stored:\r\n") + st.description(),
            platform::Buttons::Ok, platform::Icon::Critical, data::g().appTitle);
}

void frmOptions::okClicked() {
    saveOptions();
    closeWindow();
}

std::optional<qint32> frmOptions::helpTopic() const { return kHelpTopic; }

// closed_ keeps the destructor from storing a second time.
void frmOptions::windowClosing() {
    saveOptions();
    closed_ = true;
}

}  // namespace shell
