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

constexpr int kHelpTopic = 40;
constexpr int kWidthTwips = 5925;
constexpr int kHeightTwips = 5595;

const QString kDelayQuestion = QStringLiteral(
    "   If you don't use this delay and you have a fast internet-connection then\r\n"
    "it is possible that the server thinks you are attacking him and disconnects you.\r\n"
    "                                                   Are you sure?");

short tick(bool on) { return on ? 1 : 0; }

}  // namespace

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

frmOptions::~frmOptions() {
    // A window destroyed without a close (the main window's shutdown) still stores.
    if (!closed_) saveOptions();
}

void frmOptions::buildControls() {
    command1_ = new QPushButton(QStringLiteral("&Ok"), this);
    command2_ = new QPushButton(QStringLiteral("&Default"), this);
    cmdhelp_ = new cmdNews(this);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(command2_);
    top->addWidget(command1_);
    top->addWidget(cmdhelp_);

    auto* general = new QGroupBox(QStringLiteral("General"), this);
    combo1_ = new QComboBox(general);
    combo2_ = new QComboBox(general);
    check4_ = new QCheckBox(QStringLiteral("Adjust quotes for dividends and splits"), general);
    check1_ = new QCheckBox(QStringLiteral("Write download-actions to log file"), general);
    check2_ = new QCheckBox(
        QStringLiteral("Do not change the name in the metastock database during downloading"),
        general);
    check5_ = new QCheckBox(
        QStringLiteral("Do not download current quotes during historical download"), general);
    check6_ = new QCheckBox(
        QStringLiteral("Reject quotes with no volume (except for currencies and indices)"),
        general);

    auto* delay = new QGroupBox(QStringLiteral("Delay"), general);
    check3_ = new QCheckBox(QStringLiteral("Use delay between Download requests"), delay);
    delayLabel_ = new QLabel(QStringLiteral("Delay in Milliseconds"), delay);
    combo3_ = new QComboBox(delay);
    auto* d = new QGridLayout(delay);
    d->addWidget(check3_, 0, 0, 1, 2);
    d->addWidget(delayLabel_, 1, 0);
    d->addWidget(combo3_, 1, 1);
    d->setColumnStretch(0, 1);

    auto* server = new QGroupBox(QStringLiteral("Server"), general);
    combo4_ = new QComboBox(server);
    combo4_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* s = new QHBoxLayout(server);
    s->addWidget(new QLabel(QStringLiteral("Download current quotes from:"), server), 1);
    s->addWidget(combo4_);

    auto* g = new QGridLayout(general);
    g->addWidget(new QLabel(QStringLiteral("Time-out in seconds per request:"), general), 0, 0);
    g->addWidget(combo1_, 0, 1);
    g->addWidget(
        new QLabel(QStringLiteral("Number of retries for every request to the server:"), general),
        1, 0);
    g->addWidget(combo2_, 1, 1);
    int row = 2;
    for (QCheckBox* box : {check4_, check1_, check2_, check5_, check6_})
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
    connect(combo1_, &QComboBox::currentIndexChanged, this, [](int i) {
        if (i < 0) return;
        editSettings(
            [&](Settings& c) { c.requestTimeout = static_cast<short>(options::timeoutValue(i)); });
    });
    connect(combo2_, &QComboBox::currentIndexChanged, this, [](int i) {
        if (i < 0) return;
        editSettings(
            [&](Settings& c) { c.requestRetries = static_cast<short>(options::retriesValue(i)); });
    });
    connect(combo3_, &QComboBox::currentIndexChanged, this, [](int i) {
        if (i >= 0) editSettings([&](Settings& c) { c.requestDelayMs = options::delayValue(i); });
    });
    connect(check4_, &QCheckBox::toggled, this,
            [](bool on) { editSettings([&](Settings& c) { c.adjustSplits = tick(on); }); });
    connect(check1_, &QCheckBox::toggled, this,
            [](bool on) { editSettings([&](Settings& c) { c.logToFile = tick(on); }); });
    connect(check2_, &QCheckBox::toggled, this,
            [](bool on) { editSettings([&](Settings& c) { c.keepMetastockNames = on; }); });
    connect(check5_, &QCheckBox::toggled, this,
            [](bool on) { editSettings([&](Settings& c) { c.noCurrentInHistory = tick(on); }); });
    connect(check6_, &QCheckBox::toggled, this,
            [](bool on) { editSettings([&](Settings& c) { c.rejectZeroVolume = on; }); });
    connect(check3_, &QCheckBox::toggled, this, &frmOptions::delayToggled);
    connect(command1_, &QPushButton::clicked, this, &frmOptions::okClicked);
    connect(command2_, &QPushButton::clicked, this, &frmOptions::defaultClicked);
    connect(cmdhelp_, &cmdNews::Click, this, &frmOptions::showHelp);
}

void frmOptions::open() {
    const data::Settings& g = data::settings();
    // Filled without a selection: a list's first entry must not pass for a stored value.
    const auto fill = [](QComboBox* list, const QStringList& entries) {
        const QSignalBlocker quiet(list);
        list->addItems(entries);
        list->setCurrentIndex(-1);
    };
    fill(combo4_, options::regionEntries());
    combo4_->setCurrentIndex(options::regionIndex(g.quoteRegion));
    fill(combo1_, options::timeoutEntries());
    fill(combo2_, options::retriesEntries());
    fill(combo3_, options::delayEntries());
    // Selecting an entry applies its value: the nearest entry becomes the setting.
    combo1_->setCurrentIndex(options::timeoutIndex(g.requestTimeout));
    combo2_->setCurrentIndex(options::retriesIndex(g.requestRetries));
    combo3_->setCurrentIndex(options::delayIndex(g.requestDelayMs));
    check1_->setChecked(g.logToFile != 0);
    check4_->setChecked(g.adjustSplits != 0);
    check5_->setChecked(g.noCurrentInHistory != 0);
    check2_->setChecked(g.keepMetastockNames);
    check3_->setChecked(g.useRequestDelay);
    showDelay(g.useRequestDelay);
    check6_->setChecked(g.rejectZeroVolume);
}

void frmOptions::showDelay(bool shown) {
    delayLabel_->setVisible(shown);
    combo3_->setVisible(shown);
}

void frmOptions::delayToggled(bool on) {
    if (!on && platform::msgBox(kDelayQuestion, platform::Buttons::YesNo, platform::Icon::None,
                                data::g().appTitle) == platform::Answer::No) {
        check3_->setChecked(true);  // the ticked rule runs again: the delay stays on
        return;
    }
    data::editSettings([&](data::Settings& s) { s.useRequestDelay = on; });
    data::saveSetting(QStringLiteral("Isdelay"),
                      on ? QStringLiteral("True") : QStringLiteral("False"));
    showDelay(on);
}

void frmOptions::defaultClicked() {
    const data::Globals& g = data::g();
    data::editSettings([](data::Settings& s) {
        s.requestTimeout = 30;
        s.requestRetries = 2;
    });
    combo1_->setCurrentIndex(options::timeoutIndex(30));
    combo2_->setCurrentIndex(options::retriesIndex(2));
    check1_->setChecked(false);
    check2_->setChecked(false);
    check3_->setChecked(false);  // asks when the delay was on
    check4_->setChecked(true);
    check5_->setChecked(true);
    check6_->setChecked(false);
    combo3_->setCurrentIndex(options::delayIndex(125));
    combo4_->setCurrentIndex(options::defaultRegionIndex(g.edition));
}

void frmOptions::saveOptions() {
    const platform::Status st = options::saveOptions(combo4_->currentIndex());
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

void frmOptions::windowClosing() {
    saveOptions();
    closed_ = true;
}

}  // namespace shell
