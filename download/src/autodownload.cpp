#include "download/autodownload.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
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
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/helpkey.h"
#include "quotes/loader.h"
#include "shell/cmdnews.h"
#include "shell/images.h"
#include "shell/shelllogic.h"

namespace download {

namespace {

constexpr int kHelpCurrent = 70;
constexpr int kHelpScheduler = 90;

// The design's sizes per mode, in twips.
constexpr int kCurrentWidth = 6660, kCurrentHeight = 4140;
constexpr int kSchedulerWidth = 9390, kSchedulerHeight = 8655;
// Where the schedule page lies within its frame, in twips.
constexpr int kPageInsetLeft = 120, kPageInsetTop = 150, kPageInsetRight = 150,
              kPageInsetBottom = 120;

void message(const QString& text) {
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::None, data::g().appTitle);
}

QString tickText(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

Autodownload::Autodownload(bool schedulerMode, QWidget* parent) : QWidget(parent) {
    Option5Value = !schedulerMode;
    Option6Value = schedulerMode;
    setWindowTitle(QStringLiteral("Current Data Downloader"));
    setMouseTracking(true);  // the busy pointer follows the mouse
    buildControls();
    (void)addElement();  // element 0 stays for the window's lifetime
    initWindow();
}

Autodownload::~Autodownload() { qApp->removeEventFilter(this); }

Qt::WindowFlags Autodownload::subWindowFlags() {
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

void Autodownload::buildControls() {
    command1_ = new QPushButton(QStringLiteral("&Go!"), this);
    command4_ = new QPushButton(QStringLiteral("&Go!"), this);
    commandstoppen_ = new QPushButton(QStringLiteral("&Stop Downloading!"), this);
    rapportknop_ = new QPushButton(QStringLiteral("View &Report"), this);
    cmdHelp_ = new shell::cmdNews(this);
    // Stop can be aimed at while the rest of the window shows the hourglass.
    commandstoppen_->setCursor(Qt::ArrowCursor);
    commandstoppen_->hide();
    command4_->hide();
    auto* top = new QHBoxLayout;
    top->addWidget(command1_);
    top->addWidget(command4_);
    top->addWidget(commandstoppen_);
    top->addWidget(rapportknop_);
    top->addStretch();
    top->addWidget(cmdHelp_);

    frameCurrent_ = new QGroupBox(this);
    auto* frame1 = new QGroupBox(frameCurrent_);
    option3_ = new QRadioButton(QStringLiteral("Download List:"), frame1);
    combo3_ = new QComboBox(frame1);
    combo3_->setMinimumWidth(shell::twipsToPixels(4095, logicalDpiX()));
    option4_ = new QRadioButton(QStringLiteral("Download Lists:"), frame1);
    label1_ = new QLabel(frame1);
    QFont bold = label1_->font();
    bold.setBold(true);
    label1_->setFont(bold);
    command3_ = new QPushButton(QStringLiteral("Select lists"), frame1);
    auto* f1 = new QGridLayout(frame1);
    f1->addWidget(option3_, 0, 0);
    f1->addWidget(combo3_, 0, 1, 1, 2);
    f1->addWidget(option4_, 1, 0);
    f1->addWidget(label1_, 1, 1);
    f1->addWidget(command3_, 1, 2);
    f1->setColumnStretch(1, 1);
    auto* frame4 = new QGroupBox(frameCurrent_);
    check3_ = new QCheckBox(QStringLiteral("&Disconnect after downloading"), frame4);
    auto* f4 = new QVBoxLayout(frame4);
    f4->addWidget(check3_);
    auto* fc = new QVBoxLayout(frameCurrent_);
    fc->addWidget(frame1);
    fc->addWidget(frame4);
    fc->addStretch();

    // The schedule page lies over its frame, not inside it: the run's lock disables the frame,
    // and the schedule stays editable while the scheduler runs.
    frameSchedule_ = new QGroupBox(this);
    schedulePage_ = new SchedulePage(this);
    auto* scheduleArea = new QGridLayout;
    scheduleArea->addWidget(frameSchedule_, 0, 0);
    auto* inset = new QVBoxLayout;
    const int dpiX = logicalDpiX(), dpiY = logicalDpiY();
    inset->setContentsMargins(
        shell::twipsToPixels(kPageInsetLeft, dpiX), shell::twipsToPixels(kPageInsetTop, dpiY),
        shell::twipsToPixels(kPageInsetRight, dpiX), shell::twipsToPixels(kPageInsetBottom, dpiY));
    inset->addWidget(schedulePage_);
    scheduleArea->addLayout(inset, 0, 0);
    // As designed: the current-quotes page, until the load lays out the mode.
    frameSchedule_->hide();
    schedulePage_->hide();

    progressBar1_ = new QProgressBar(this);
    progressBar1_->setTextVisible(false);
    progressBar1_->setMaximumHeight(fontMetrics().height());
    progressBar1_->setValue(0);
    statusBar1_ = new QStatusBar(this);
    statusBar1_->setSizeGripEnabled(false);
    for (size_t i = 0; i < panels_.size(); ++i) {
        panels_[i] = new QLabel(statusBar1_);
        panels_[i]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        panels_[i]->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 12);
        statusBar1_->addWidget(panels_[i], i == 0 ? 2 : 1);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(frameCurrent_, 1);
    layout->addLayout(scheduleArea, 1);
    layout->addWidget(progressBar1_);
    layout->addWidget(statusBar1_);
    layout->setContentsMargins(4, 4, 4, 0);

    connect(command1_, &QPushButton::clicked, this, &Autodownload::Command1_Click);
    connect(commandstoppen_, &QPushButton::clicked, this, &Autodownload::stopRun);
    connect(rapportknop_, &QPushButton::clicked, this, &Autodownload::showReport);
    connect(command3_, &QPushButton::clicked, this, &Autodownload::selectLists);
    connect(combo3_, &QComboBox::activated, this, &Autodownload::chooseList);
    connect(cmdHelp_, &shell::cmdNews::Click, this, &Autodownload::showHelp);
    connect(command4_, &QPushButton::clicked, this, &Autodownload::startScheduler);

    SchedulerHooks hooks;
    hooks.runList = [this](int list) {
        scheduledRunList = static_cast<short>(list);
        Command1_Click();
    };
    hooks.stopRun = [this] { stopRun(); };
    hooks.setStatus = [this](const QString& text) { setPanel(3, text); };
    hooks.lockGo = [this] { lockScheduler(); };
    hooks.resetProgress = [this] { progressBar1_->setValue(0); };
    scheduler_ =
        std::make_unique<Scheduler>(schedulePage_->schedule(), std::move(hooks), runState_);
    // F1 wherever the focus is in this window.
    qApp->installEventFilter(this);
}

// ---- load, activation, close -------------------------------------------------------------------

void Autodownload::initWindow() {
    data::Globals& g = data::g();
    forced = false;
    combo3_->clear();
    for (int n = 1; n <= data::kListCount; ++n)
        combo3_->addItem(QStringLiteral("list %1 - %2").arg(n).arg(g.listNames[n].trimmed()));
    label1_->setText(tickedListsText(g.listDownloadFlags));
    (g.multipleLists ? option4_ : option3_)->setChecked(true);
    activate();
    // The schedule rows, the page's option boxes and the first next downloads. A setting that
    // is no number is reported; Ignore leaves its box clear, Abort skips the rest of the reads.
    bool disconnect = false;
    if (schedulePage_->load() && data::runStep([&] {
            return readOptionBox(QStringLiteral("disconnectnormal"), &disconnect);
        }))
        check3_->setChecked(disconnect);
    // Laid out for its mode also after an Abort: the other mode's page and Go! would start a
    // run that neither the lists nor the scheduler asked for.
    layoutMode();
}

void Autodownload::layoutMode() {
    const bool current = Option5Value;
    setWindowIcon(shell::imlNormal(current ? 5 : 7));
    frameCurrent_->setVisible(current);
    frameSchedule_->setVisible(!current);
    schedulePage_->setVisible(!current);
    command1_->setVisible(current);
    command4_->setVisible(!current);
    const int dpiX = logicalDpiX(), dpiY = logicalDpiY();
    const int w = shell::twipsToPixels(current ? kCurrentWidth : kSchedulerWidth, dpiX);
    const int h = shell::twipsToPixels(current ? kCurrentHeight : kSchedulerHeight, dpiY);
    // The design's size, but never smaller than the controls need; the frame is fixed.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize need = layout()->totalMinimumSize();
    setFixedSize(std::max(w, need.width()), std::max(h, need.height()));
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->adjustSize();
}

void Autodownload::setMode(bool schedulerMode) {
    if (busy()) return;
    Option5Value = !schedulerMode;
    Option6Value = schedulerMode;
    layoutMode();
}

void Autodownload::activate() {
    const int index = data::g().currentList - 1;
    if (index >= 0 && index < combo3_->count()) {
        combo3_->setCurrentIndex(index);
        chooseList(index);
    }
}

void Autodownload::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    activate();
}

void Autodownload::closeEvent(QCloseEvent* event) {
    data::Globals& g = data::g();
    bool refused = false;
    if (scheduleRunning()) {
        setFocus();
        message(QStringLiteral("Please first stop the scheduler"));
        refused = true;
    }
    // A stopped run clears its panels before its last batches are in: it counts until it ended.
    if (!panel(1).isEmpty() || !panel(2).isEmpty() || running_) {
        setFocus();
        message(QStringLiteral("Please first stop downloading"));
        refused = true;
    }
    if (refused) {
        g.closeRefused = true;
        event->ignore();
        return;
    }
    saveChoices();
    event->accept();
}

void Autodownload::saveChoices() {
    data::Globals& g = data::g();
    g.multipleLists = option4_->isChecked();
    data::saveSetting(QStringLiteral("Multiplelists"),
                      g.multipleLists ? QStringLiteral("True") : QStringLiteral("False"));
    data::saveSetting(QStringLiteral("disconnectnormal"), tickText(check3_));
    // The schedule rows and the page's three option boxes.
    schedulePage_->save();
}

bool Autodownload::eventFilter(QObject* watched, QEvent* event) {
    if (platform::isHelpKeyFor(this, watched, event)) {
        showHelp();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Autodownload::mouseMoveEvent(QMouseEvent* event) {
    const bool busyPointer =
        (Option5Value && !command1_->isEnabled()) || (!Option5Value && !command4_->isEnabled());
    if (busyPointer)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void Autodownload::showHelp() {
    data::Showhelp(QString(), this, Option6Value ? kHelpScheduler : kHelpCurrent);
}

QString Autodownload::panel(int n) const {
    if (n < 1 || n > 3) return {};
    return panels_[static_cast<size_t>(n - 1)]->text();
}

void Autodownload::setPanel(int n, const QString& text) {
    if (n >= 1 && n <= 3) panels_[static_cast<size_t>(n - 1)]->setText(text);
}

QCheckBox* Autodownload::intervalBox() const { return schedulePage_->useIntervalBox(); }
QCheckBox* Autodownload::disconnectEachBox() const { return schedulePage_->disconnectBox(); }
QCheckBox* Autodownload::weekdaysBox() const { return schedulePage_->weekdaysBox(); }

// ---- the small commands ------------------------------------------------------------------------

void Autodownload::chooseList(int index) {
    if (index < 0) return;
    data::g().currentList = static_cast<short>(index + 1);
    data::saveCurrentList();
}

void Autodownload::selectLists() {
    (void)showListDownload(this);
    label1_->setText(tickedListsText(data::g().listDownloadFlags));
}

void Autodownload::showReport() { download::showReport(this); }

// ---- the scheduler -----------------------------------------------------------------------------

void Autodownload::startScheduler() {
    // A start the user aborted has already put the window back to idle through Stop.
    (void)scheduler_->startScheduler();
}

void Autodownload::lockScheduler() {
    command4_->setEnabled(false);
    commandstoppen_->show();
    rapportknop_->hide();
    setCursor(Qt::WaitCursor);
}

// ---- the lock ----------------------------------------------------------------------------------

void Autodownload::lockDownloadUi() {
    command1_->setEnabled(false);
    command3_->hide();
    command4_->setEnabled(false);
    rapportknop_->hide();
    combo3_->setEnabled(false);
    check3_->setEnabled(false);
    label1_->setEnabled(false);
    commandstoppen_->show();
    frameSchedule_->setEnabled(false);
    option3_->setEnabled(false);
    option4_->setEnabled(false);
}

void Autodownload::unlockDownloadUi() {
    data::closeAllFiles();
    command1_->setEnabled(true);
    command3_->show();
    rapportknop_->show();
    command4_->setEnabled(true);
    combo3_->setEnabled(true);
    check3_->setEnabled(true);
    label1_->setEnabled(true);
    commandstoppen_->hide();
    progressBar1_->setValue(0);
    setPanel(1, QString());
    setPanel(2, QString());
    option3_->setEnabled(true);
    option4_->setEnabled(true);
    frameSchedule_->setEnabled(true);
    unsetCursor();
    data::setNormalCursor();
    runState_.stopDownload = true;
}

// ---- the run -----------------------------------------------------------------------------------

void Autodownload::Command1_Click() {
    // The lock keeps a second Go! out; a caller from outside is kept out here.
    if (running_) return;
    data::Globals& g = data::g();
    const bool currentMode = Option5Value;
    setPanel(1, QStringLiteral("Loading symbol information"));
    setPanel(2, QStringLiteral("Please wait..."));
    setPanel(1, QStringLiteral("Collecting symbols"));
    setPanel(2, QString());
    timer2_.setInterval(g.requestDelayMs);
    timer2_.disable();  // the first request of the run does not wait
    runState_ = data::RunState();  // nothing of an earlier run reaches this one

    if (currentMode && option4_->isChecked() && label1_->text().trimmed().isEmpty()) {
        setFocus();
        message(QStringLiteral("First select one or more lists"));
        runState_.stopDownload = false;
        unlockDownloadUi();
        return;
    }
    data::clearLog();
    if (currentMode) data::checkExportFolders();
    if (!data::anyExportFormatSelected()) {
        data::warnNoExportFormatCurrent([this] {
            setPanel(1, QString());
            setPanel(2, QString());
        });
        runState_.stopDownload = true;
        return;
    }
    data::closeAllFiles();
    data::checkNewVersionOnce();
    if (g.programEnding) return;  // the update's setup runs; the program ends
    runState_.autoPlaceNewSymbols = true;
    runState_.askStartFolder = g.folderMetastock;

    running_ = true;
    run_ = std::make_unique<CurrentRun>();
    lockDownloadUi();
    {
        data::clsData& bookkeeping = run_->bookkeeping();
        BookingScope booking(bookkeeping.db);
        // An aborted clearing ends the run as a stop does: nothing is fetched on stale tables.
        if (currentMode && !(bookkeeping.leegvervallen(false, false) &&
                             bookkeeping.leegnewtickers() && bookkeeping.leegnietgelukt()))
            runState_.stopDownload = true;
        if (!run_->rememberEarlierNotFound(bookkeeping)) runState_.stopDownload = true;
    }
    setCursor(Qt::WaitCursor);

    if (!runState_.stopDownload) {
        collectSymbols(Pass::OwnServer);
        collectSymbols(Pass::Regional);
    }
    for (Pass pass : {Pass::Again, Pass::Again2}) {
        if (runState_.stopDownload) break;
        progressBar1_->setValue(0);
        {
            // What the passes before booked goes in first, in one transaction with the clearing.
            data::clsData& bookkeeping = run_->bookkeeping();
            BookingScope booking(bookkeeping.db);
            // An Abort drops the bookings left, as it ended a batch's handling.
            (void)run_->storeBookings(bookkeeping);
            if (!bookkeeping.leegvervallen(true, true)) break;
        }
        collectSymbols(pass);
    }

    run_->symbolReader.close();  // the passes are over
    xport::closeBulkFiles(runState_, xport::BulkFamily::CurrentQuotes);
    // The MetaStock folders go back to other programs.
    run_->metaStock.reset();
    {
        data::clsData& bookkeeping = run_->bookkeeping();
        (void)run_->reconcileReport(bookkeeping);
    }
    if (!runState_.stopDownload) {
        if (g.useAmibroker) {
            setPanel(2, QStringLiteral("Exporting to Amibroker..."));
            xport::amiBrokerImport();
            setPanel(2, QString());
        }
        if (g.usePrn) {
            setPanel(2, QStringLiteral("Exporting to PRN..."));
            xport::saveBulkExportFile(runState_, false, false);
            setPanel(2, QString());
        }
        if (g.useEasyCharts) {
            setPanel(2, QStringLiteral("Exporting to PRN..."));
            xport::saveBulkExportFile(runState_, false, true);
            setPanel(2, QString());
        }
    }
    // Resume starts from this date: only a run that went through and brought quotes sets it.
    if (!runState_.stopDownload && run_->wroteAny())
        data::saveSetting(QStringLiteral("datum"), data::settingDateText(platform::today()));
    setPanel(1, QString());
    setPanel(2, QString());
    unsetCursor();
    run_.reset();
    running_ = false;

    if (currentMode) {
        runState_.stopDownload = false;
        unlockDownloadUi();
    } else {
        setCursor(Qt::WaitCursor);  // the scheduler keeps waiting
        if (!scheduleRunning()) {
            command4_->setEnabled(true);
            commandstoppen_->hide();
            rapportknop_->show();
            setPanel(3, QString());
            unsetCursor();
            data::setNormalCursor();
        }
    }
    if (check3_->isChecked() && currentMode) data::hangUpDialUp();
}

void Autodownload::stopRun() {
    data::Globals& g = data::g();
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
    scheduler_->halt();
    setPanel(1, QStringLiteral("Disconnecting..."));
    setPanel(2, QStringLiteral("Please Wait..."));
    command4_->setEnabled(true);
    commandstoppen_->hide();
    rapportknop_->show();
    setPanel(3, QString());
    unsetCursor();
    data::setNormalCursor();
    frameSchedule_->setEnabled(true);
    runState_.stopDownload = true;
    setPanel(1, QString());
    setPanel(2, QString());
}

}  // namespace download
