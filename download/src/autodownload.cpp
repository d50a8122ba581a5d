/*
 * The downloader window of both modes: a current-quotes page (one list or the ticked lists,
 * disconnect box) and a schedule page, with Go!, Stop, report and help buttons, a progress bar and
 * three status panels. It is the host of its QuoteRun, so the run shows its progress and reads the
 * list choice through the panel, progress and listChoice methods below. A Scheduler built over the
 * schedule page's schedule and the run's state runs each due list through runScheduledList.
 * Option5Value and Option6Value hold the mode and layoutMode shows the matching page. Both Go! and
 * scheduled runs end in finishRun, and stopRun halts the scheduler and stops the run.
 */
#include "download/autodownload.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/settings.h"
#include "data/shellroutines.h"
#include "data/webdownload.h"
#include "download/dialogs.h"
#include "download/schedulepage.h"
#include "export/amibroker.h"
#include "export/excel.h"
#include "export/metastockrun.h"
#include "export/msdatabaseload.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "quotes/loader.h"
#include "shell/cmdnews.h"
#include "shell/images.h"
#include "shell/shelllogic.h"

namespace download {

namespace {

// Help topics per mode: helpTopic gives 90 while Option6Value (scheduler mode) is set, else 70.
constexpr int kHelpCurrent = 70;
constexpr int kHelpScheduler = 90;

// The design's sizes per mode, in twips.
constexpr int kCurrentWidth = 6660, kCurrentHeight = 4140;
// The design's sizes are a floor: layoutMode converts them with the logical dpi and keeps the
// larger of them and the layout's minimum size.
constexpr int kSchedulerWidth = 9390, kSchedulerHeight = 8655;
// Where the schedule page lies within its frame, in twips.
constexpr int kPageInsetLeft = 120, kPageInsetTop = 150, kPageInsetRight = 150,
              kPageInsetBottom = 120;

// An Ok box without an icon, titled with the program's title.
void message(const QString& text) {
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::None, data::g().appTitle);
}

// "1" or "0", the same numbers readOptionBox reads back (1 ticks the box).
QString tickText(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

// The two mode flags are always set as opposites, here and in setMode. initWindow runs after
// buildControls because it fills the list combo and loads the schedule page.
Autodownload::Autodownload(bool schedulerMode, QWidget* parent) : ToolWindow(parent) {
    Option5Value = !schedulerMode;
    Option6Value = schedulerMode;
    setWindowTitle(QStringLiteral("Current Data Downloader"));
    // With tracking on, mouseMoveEvent runs without a pressed button, so the pointer is set again
    // on every move over the window.
    setMouseTracking(true);  // the busy pointer follows the mouse
    // Before the controls: the scheduler reads the stop flag of the run's state.
    run_ = std::make_unique<QuoteRun>(static_cast<QuoteRunHost&>(*this));
    buildControls();
    initWindow();
}

Autodownload::~Autodownload() = default;

Qt::WindowFlags Autodownload::subWindowFlags() {
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

void Autodownload::buildControls() {
    goButton_ = new QPushButton(QStringLiteral("&Go!"), this);
    goButton_->setObjectName(QStringLiteral("Command1"));
    // The scheduler's own Go!. It stays hidden until layoutMode shows it in scheduler mode.
    schedulerGoButton_ = new QPushButton(QStringLiteral("&Go!"), this);
    schedulerGoButton_->setObjectName(QStringLiteral("Command4"));
    stopButton_ = new QPushButton(QStringLiteral("&Stop Downloading!"), this);
    stopButton_->setObjectName(QStringLiteral("commandstoppen"));
    reportButton_ = new QPushButton(QStringLiteral("View &Report"), this);
    reportButton_->setObjectName(QStringLiteral("rapportknop"));
    helpButton_ = new shell::cmdNews(this);
    helpButton_->setObjectName(QStringLiteral("cmdHelp"));
    // Stop can be aimed at while the rest of the window shows the hourglass.
    stopButton_->setCursor(Qt::ArrowCursor);
    stopButton_->hide();
    schedulerGoButton_->hide();
    auto* top = new QHBoxLayout;
    top->addWidget(goButton_);
    top->addWidget(schedulerGoButton_);
    top->addWidget(stopButton_);
    top->addWidget(reportButton_);
    top->addStretch();
    top->addWidget(helpButton_);

    currentPage_ = new QGroupBox(this);
    currentPage_->setObjectName(QStringLiteral("FrameCurrent"));
    auto* listsFrame = new QGroupBox(currentPage_);
    listsFrame->setObjectName(QStringLiteral("Frame1"));
    singleListOption_ = new QRadioButton(QStringLiteral("Download List:"), listsFrame);
    singleListOption_->setObjectName(QStringLiteral("Option3"));
    listCombo_ = new QComboBox(listsFrame);
    listCombo_->setObjectName(QStringLiteral("Combo3"));
    // 4095 twips, converted with the horizontal dpi.
    listCombo_->setMinimumWidth(shell::twipsToPixels(4095, logicalDpiX()));
    listsOption_ = new QRadioButton(QStringLiteral("Download Lists:"), listsFrame);
    listsOption_->setObjectName(QStringLiteral("Option4"));
    listsLabel_ = new QLabel(listsFrame);
    listsLabel_->setObjectName(QStringLiteral("Label1"));
    QFont bold = listsLabel_->font();
    bold.setBold(true);
    listsLabel_->setFont(bold);
    selectListsButton_ = new QPushButton(QStringLiteral("Select lists"), listsFrame);
    selectListsButton_->setObjectName(QStringLiteral("Command3"));
    auto* listsGrid = new QGridLayout(listsFrame);
    listsGrid->addWidget(singleListOption_, 0, 0);
    listsGrid->addWidget(listCombo_, 0, 1, 1, 2);
    listsGrid->addWidget(listsOption_, 1, 0);
    listsGrid->addWidget(listsLabel_, 1, 1);
    listsGrid->addWidget(selectListsButton_, 1, 2);
    // Only the label column grows, which keeps the combo's right edge and the Select lists button
    // at the right.
    listsGrid->setColumnStretch(1, 1);
    auto* disconnectFrame = new QGroupBox(currentPage_);
    disconnectFrame->setObjectName(QStringLiteral("Frame4"));
    disconnectBox_ =
        new QCheckBox(QStringLiteral("&Disconnect after downloading"), disconnectFrame);
    disconnectBox_->setObjectName(QStringLiteral("Check3"));
    auto* disconnectColumn = new QVBoxLayout(disconnectFrame);
    disconnectColumn->addWidget(disconnectBox_);
    auto* fc = new QVBoxLayout(currentPage_);
    fc->addWidget(listsFrame);
    fc->addWidget(disconnectFrame);
    fc->addStretch();

    // The schedule page lies over its frame, not inside it: the run's lock disables the frame,
    // and the schedule stays editable while the scheduler runs.
    scheduleFrame_ = new QGroupBox(this);
    scheduleFrame_->setObjectName(QStringLiteral("frameSchedule"));
    schedulePage_ = new SchedulePage(this);
    schedulePage_->setObjectName(QStringLiteral("Picture1"));
    // Cell 0,0 holds both the frame and the inset layout, so the page is drawn over the frame. The
    // margins put it inside the frame's border.
    auto* scheduleArea = new QGridLayout;
    scheduleArea->addWidget(scheduleFrame_, 0, 0);
    auto* inset = new QVBoxLayout;
    const int dpiX = logicalDpiX(), dpiY = logicalDpiY();
    inset->setContentsMargins(
        shell::twipsToPixels(kPageInsetLeft, dpiX), shell::twipsToPixels(kPageInsetTop, dpiY),
        shell::twipsToPixels(kPageInsetRight, dpiX), shell::twipsToPixels(kPageInsetBottom, dpiY));
    inset->addWidget(schedulePage_);
    scheduleArea->addLayout(inset, 0, 0);
    // As designed: the current-quotes page, until the load lays out the mode.
    scheduleFrame_->hide();
    schedulePage_->hide();

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar_->setTextVisible(false);
    // One line of text high.
    progressBar_->setMaximumHeight(fontMetrics().height());
    progressBar_->setValue(0);
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    // The first panel gets twice the stretch of the others. Each panel is at least twelve 'x'
    // wide.
    for (size_t i = 0; i < panels_.size(); ++i) {
        panels_[i] = new QLabel(statusBar_);
        panels_[i]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        panels_[i]->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 12);
        statusBar_->addWidget(panels_[i], i == 0 ? 2 : 1);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(currentPage_, 1);
    layout->addLayout(scheduleArea, 1);
    layout->addWidget(progressBar_);
    layout->addWidget(statusBar_);
    // No bottom margin, so the status bar sits on the window's lower edge.
    layout->setContentsMargins(4, 4, 4, 0);

    connect(goButton_, &QPushButton::clicked, this, &Autodownload::Command1_Click);
    connect(stopButton_, &QPushButton::clicked, this, &Autodownload::stopRun);
    connect(reportButton_, &QPushButton::clicked, this, &Autodownload::showReport);
    connect(selectListsButton_, &QPushButton::clicked, this, &Autodownload::selectLists);
    // activated fires only on the user's choice, not on setCurrentIndex, so activate calls
    // chooseList itself.
    connect(listCombo_, &QComboBox::activated, this, &Autodownload::chooseList);
    connect(helpButton_, &shell::cmdNews::Click, this, &Autodownload::showHelp);
    connect(schedulerGoButton_, &QPushButton::clicked, this, &Autodownload::startScheduler);

    // hangUp and yield stay empty. The scheduler then hangs up through data::hangUpDialUp and
    // yields by processing pending events.
    SchedulerHooks hooks;
    hooks.runList = [this](int list) { runScheduledList(list); };
    hooks.stopRun = [this] { stopRun(); };
    hooks.setStatus = [this](const QString& text) { setPanel(3, text); };
    hooks.lockGo = [this] { lockScheduler(); };
    hooks.resetProgress = [this] { progressBar_->setValue(0); };
    // Needs schedulePage_ and run_ to exist already. The scheduler keeps references to the page's
    // schedule and to the run's state.
    scheduler_ =
        std::make_unique<Scheduler>(schedulePage_->schedule(), std::move(hooks), run_->runState());
}

// ---- load, activation, close -------------------------------------------------------------------

void Autodownload::initWindow() {
    const data::Settings& prefs = data::settings();
    // Cleared here. stopRun asks its MetaStock warnings only while forced is set.
    forced = false;
    listCombo_->clear();
    // Item i is list i+1, so the combo index and the list number differ by one.
    for (int n = 1; n <= data::kListCount; ++n)
        listCombo_->addItem(
            QStringLiteral("list %1 - %2").arg(n).arg(prefs.listNames[n].trimmed()));
    listsLabel_->setText(tickedListsText(prefs.listDownloadFlags));
    (prefs.multipleLists ? listsOption_ : singleListOption_)->setChecked(true);
    // Selects the stored current list before the reads below.
    activate();
    // The schedule rows, the page's option boxes and the first next downloads. A setting that
    // is no number is reported; Ignore leaves its box clear, Abort skips the rest of the reads.
    bool disconnect = false;
    // The && skips the disconnect read when the schedule page's load returns false (Abort).
    // disconnectBox_ is set only when the read went through.
    if (schedulePage_->load() && data::runStep([&] {
            return readOptionBox(QStringLiteral("disconnectnormal"), &disconnect);
        }))
        disconnectBox_->setChecked(disconnect);
    // Laid out for its mode also after an Abort: the other mode's page and Go! would start a
    // run that neither the lists nor the scheduler asked for.
    layoutMode();
}

void Autodownload::layoutMode() {
    const bool current = Option5Value;
    // Image 5 of the normal image list for current quotes, 7 for the scheduler.
    setWindowIcon(shell::imlNormal(current ? 5 : 7));
    currentPage_->setVisible(current);
    scheduleFrame_->setVisible(!current);
    schedulePage_->setVisible(!current);
    goButton_->setVisible(current);
    schedulerGoButton_->setVisible(!current);
    const int dpiX = logicalDpiX(), dpiY = logicalDpiY();
    const int w = shell::twipsToPixels(current ? kCurrentWidth : kSchedulerWidth, dpiX);
    const int h = shell::twipsToPixels(current ? kCurrentHeight : kSchedulerHeight, dpiY);
    // The design's size, but never smaller than the controls need; the frame is fixed.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize need = layout()->totalMinimumSize();
    setFixedSize(std::max(w, need.width()), std::max(h, need.height()));
    // The MDI frame is resized to the new fixed size.
    if (QMdiSubWindow* sub = subWindow()) sub->adjustSize();
}

void Autodownload::setMode(bool schedulerMode) {
    // A busy window keeps its mode, so the pages cannot switch under a running download.
    if (busy()) return;
    Option5Value = !schedulerMode;
    Option6Value = schedulerMode;
    layoutMode();
}

void Autodownload::activate() {
    // currentList is 1-based. A 0 or a number beyond the combo leaves the selection as it is.
    const int index = data::settings().currentList - 1;
    if (index >= 0 && index < listCombo_->count()) {
        listCombo_->setCurrentIndex(index);
        // chooseList also stores the index back as the current list.
        chooseList(index);
    }
}

// Each time the window is shown, it selects the stored current list again, which another window
// may have changed.
void Autodownload::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    activate();
}

// A stopped run clears its panels before its last batches are in: it counts until it ended.
bool Autodownload::refusesClose() const {
    return scheduleRunning() || !panel(1).isEmpty() || !panel(2).isEmpty() || run_->running();
}

void Autodownload::tellCloseRefused() {
    // Both messages can appear when the scheduler runs and a download is under way.
    if (scheduleRunning()) tellBusy(QStringLiteral("Please first stop the scheduler"));
    if (!panel(1).isEmpty() || !panel(2).isEmpty() || run_->running())
        tellBusy(QStringLiteral("Please first stop downloading"));
}

void Autodownload::saveChoices() {
    const bool multiple = listsOption_->isChecked();
    data::editSettings([&](data::Settings& s) { s.multipleLists = multiple; });
    // Multiplelists is stored as "True"/"False", whereas the option boxes use "1"/"0".
    data::saveSetting(QStringLiteral("Multiplelists"),
                      multiple ? QStringLiteral("True") : QStringLiteral("False"));
    data::saveSetting(QStringLiteral("disconnectnormal"), tickText(disconnectBox_));
    // The schedule rows and the page's three option boxes.
    schedulePage_->save();
}

void Autodownload::mouseMoveEvent(QMouseEvent* event) {
    // The busy pointer follows whichever Go! belongs to the shown mode: it is disabled while that
    // mode runs.
    const bool busyPointer = (Option5Value && !goButton_->isEnabled()) ||
                             (!Option5Value && !schedulerGoButton_->isEnabled());
    if (busyPointer)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

std::optional<qint32> Autodownload::helpTopic() const {
    return Option6Value ? kHelpScheduler : kHelpCurrent;
}

QString Autodownload::panel(int n) const {
    // A panel number outside 1 to 3 reads as an empty text, and setPanel ignores it.
    if (n < 1 || n > 3) return {};
    return panels_[static_cast<size_t>(n - 1)]->text();
}

void Autodownload::setPanel(int n, const QString& text) {
    if (n >= 1 && n <= 3) panels_[static_cast<size_t>(n - 1)]->setText(text);
}

void Autodownload::chooseListMode(bool singleList) {
    (singleList ? singleListOption_ : listsOption_)->setChecked(true);
}

// ---- the small commands ------------------------------------------------------------------------

void Autodownload::chooseList(int index) {
    // -1 (no item) is ignored, so the setting keeps a valid list.
    if (index < 0) return;
    // Stored as the 1-based list number: index 2 saves list 3.
    data::editSettings([&](data::Settings& s) { s.currentList = static_cast<short>(index + 1); });
    data::saveCurrentList();
}

void Autodownload::selectLists() {
    (void)showListDownload(this);
    listsLabel_->setText(tickedListsText(data::settings().listDownloadFlags));
}

void Autodownload::showReport() { download::showReport(this); }

// ---- the scheduler -----------------------------------------------------------------------------

void Autodownload::startScheduler() {
    // A start the user aborted has already put the window back to idle through Stop.
    (void)scheduler_->startScheduler();
}

// The scheduler's lockGo hook. Stop undoes it through stopRun.
void Autodownload::lockScheduler() {
    schedulerGoButton_->setEnabled(false);
    stopButton_->show();
    reportButton_->hide();
    setCursor(Qt::WaitCursor);
}

// ---- the lock ----------------------------------------------------------------------------------

void Autodownload::lockDownloadUi() {
    goButton_->setEnabled(false);
    selectListsButton_->hide();
    schedulerGoButton_->setEnabled(false);
    reportButton_->hide();
    listCombo_->setEnabled(false);
    disconnectBox_->setEnabled(false);
    listsLabel_->setEnabled(false);
    stopButton_->show();
    scheduleFrame_->setEnabled(false);
    singleListOption_->setEnabled(false);
    listsOption_->setEnabled(false);
}

void Autodownload::unlockDownloadUi() {
    // Files the run left open are closed before the controls come back.
    data::closeAllFiles();
    goButton_->setEnabled(true);
    selectListsButton_->show();
    reportButton_->show();
    schedulerGoButton_->setEnabled(true);
    listCombo_->setEnabled(true);
    disconnectBox_->setEnabled(true);
    listsLabel_->setEnabled(true);
    stopButton_->hide();
    progressBar_->setValue(0);
    setPanel(1, QString());
    setPanel(2, QString());
    singleListOption_->setEnabled(true);
    listsOption_->setEnabled(true);
    scheduleFrame_->setEnabled(true);
    unsetCursor();
    data::setNormalCursor();
    // A true stop flag marks the window as idle for the scheduler and the run.
    run_->runState().stopDownload = true;  // idle
}

// ---- the run -----------------------------------------------------------------------------------

void Autodownload::Command1_Click() {
    // The lock keeps a second Go! out; a caller from outside is kept out here.
    if (run_->running()) return;
    const bool currentMode = Option5Value;
    // In lists mode the label lists the ticked lists. An empty label means none is ticked.
    if (currentMode && listsOption_->isChecked() && listsLabel_->text().trimmed().isEmpty()) {
        setFocus();
        message(QStringLiteral("First select one or more lists"));
        run_->runState().stopDownload = false;
        // Puts the controls back to idle without starting a run.
        unlockDownloadUi();
        return;
    }
    // go is asked in scheduler mode when the window shows the schedule page. A refused run leaves
    // the window untouched, since finishRun runs only for an ended one.
    if (run_->go(!currentMode) == QuoteRun::Outcome::Ended) finishRun(currentMode);
}

void Autodownload::runScheduledList(int list) {
    // Read back by listChoice as the scheduled list, so this run downloads only list `list`.
    scheduledRunList = static_cast<short>(list);
    if (run_->go(/*schedulerMode=*/true) == QuoteRun::Outcome::Ended) finishRun(false);
}

void Autodownload::finishRun(bool currentMode) {
    if (currentMode) {
        run_->runState().stopDownload = false;
        unlockDownloadUi();
    } else {
        // In scheduler mode the wait cursor stays while the scheduler waits for its next tick. If
        // the scheduler was stopped meanwhile, the idle controls come back here instead.
        setCursor(Qt::WaitCursor);  // the scheduler keeps waiting
        if (!scheduleRunning()) {
            schedulerGoButton_->setEnabled(true);
            stopButton_->hide();
            reportButton_->show();
            setPanel(3, QString());
            unsetCursor();
            data::setNormalCursor();
        }
    }
    // Only a current-quotes run hangs up here. Scheduled runs leave hanging up to the scheduler's
    // option.
    if (disconnectBox_->isChecked() && currentMode) data::hangUpDialUp();
}

// ---- what the run shows
// --------------------------------------------------------------------------

void Autodownload::setProgressMaximum(int maximum) { progressBar_->setMaximum(maximum); }

void Autodownload::setProgress(int value) { progressBar_->setValue(value); }

ListChoice Autodownload::listChoice() const {
    ListChoice choice;
    // Scheduler mode is read from the shown page, not from the run's own mode flag.
    choice.schedulerMode = !Option5Value;
    choice.singleList = singleListOption_->isChecked();
    // The combo's index turned back into the list number.
    choice.currentList = listCombo_->currentIndex() + 1;
    choice.scheduledList = scheduledRunList;
    choice.downloadFlags = data::settings().listDownloadFlags;
    return choice;
}

void Autodownload::setBusyPointer(bool busy) {
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// The modal rebuild window gets the run's state, so its Cancel can set the stop flag.
void Autodownload::rebuildMetaStock(data::RunState& run) {
    xport::MSDatabaseload::showModal(run, this);
}

void Autodownload::stopRun() {
    data::Globals& g = data::g();
    // While forced is set, a warning and a Yes/No question come first. Any answer but Yes leaves
    // the run going.
    if (forced) {
        platform::msgBox(
            QStringLiteral(
                "Please do not stop this download, it will corrupt the Metastock database."),
            platform::Buttons::Ok, platform::Icon::Critical, g.appTitle);
        if (platform::msgBox(QStringLiteral(" do you really want to stop downloading?"),
                             platform::Buttons::YesNo, platform::Icon::Question,
                             g.appTitle) != platform::Answer::Yes)
            return;
    }
    // Halted first, so no tick starts another list while the run is being stopped.
    scheduler_->halt();
    // These panels stay non-empty while run_->stop() works, which makes refusesClose keep the
    // window open.
    setPanel(1, QStringLiteral("Disconnecting..."));
    setPanel(2, QStringLiteral("Please Wait..."));
    schedulerGoButton_->setEnabled(true);
    stopButton_->hide();
    reportButton_->show();
    setPanel(3, QString());
    unsetCursor();
    data::setNormalCursor();
    scheduleFrame_->setEnabled(true);
    run_->stop();
    // Cleared only once stop has returned.
    setPanel(1, QString());
    setPanel(2, QString());
}

}  // namespace download
