/*
 * Builds and drives a tool window that downloads historical quotes for one chosen list or several
 * selected lists over a date range, and writes them to the export formats the settings select. The
 * window's controls feed a WindowRunHost adapter, through which each HistoricalRun pass reads
 * dates and options and reports status, progress and symbols whose quotes were not written.
 * startRun loops over passes: a first pass, an automatic retry when symbols failed, and further
 * passes the report dialog asks for. Only after the loop does it decide whether to store the
 * "datum" setting and hand over to the current-quotes downloader. showHistory calls initWindow
 * after construction; initWindow creates the database object and sets the dates and list captions.
 */
#include "history/history.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QVBoxLayout>
#include <utility>

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/settings.h"
#include "data/shellroutines.h"
#include "data/webdownload.h"
#include "download/autodownload.h"
#include "download/dialogs.h"
#include "download/install.h"
#include "export/bulkfiles.h"
#include "export/excel.h"
#include "export/metastockrun.h"
#include "export/msdatabaseload.h"
#include "history/historyreportform.h"
#include "history/historyrules.h"
#include "history/historyrun.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "quotes/loader.h"
#include "shell/cmdnews.h"
#include "shell/hoofdform.h"
#include "shell/images.h"

namespace history {

namespace {

constexpr int kHelpTopic = 80;
// Request interval initWindow uses when the settings give zero or a negative delay.
constexpr int kDefaultDelayMs = 125;

// Adds a sunken-framed label to the bar with the given stretch factor; the label has the bar as
// parent, so the bar owns it.
QLabel* sunkenPanel(QStatusBar* bar, int stretch) {
    auto* panel = new QLabel(bar);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(panel, stretch);
    return panel;
}

// Formats in the default QLocale's short format, the form the last-download label shows.
QString shortDate(const QDate& date) { return QLocale().toString(date, QLocale::ShortFormat); }

}  // namespace

// What a run reads and sets of the window, through the window's own controls: ticking a box
// runs its handler, as a click does.
class WindowRunHost : public RunHost {
  public:
    // Holds only a reference to the window; the window owns this host through runHost_, so the
    // host never outlives it.
    explicit WindowRunHost(History& w) : w_(w) {}
    void setStatus1(int panel, const QString& text) override { w_.setStatus1(panel, text); }
    void setStatus2(int panel, const QString& text) override { w_.setStatus2(panel, text); }
    bool allData() const override { return w_.allDataBox()->isChecked(); }
    QDate startDate() const override { return w_.startDate()->date(); }
    QDate endDate() const override { return w_.endDate()->date(); }
    quotes::loader* loader() override { return w_.loader1(); }
    xport::ewriter* excel() override { return w_.ewriter1(); }
    // Sets the flag startRun reads after its passes to decide the hand-over to the current quotes.
    void setDownloadCurrent() override { w_.downloadCurrent = true; }
    bool oneList() const override { return w_.oneListOption()->isChecked(); }
    int listIndex() const override { return w_.listBox()->currentIndex(); }
    void setAllData(bool ticked) override { w_.allDataBox()->setChecked(ticked); }
    bool examine() const override { return w_.examineBox()->isChecked(); }
    void setExamine(bool ticked) override { w_.examineBox()->setChecked(ticked); }
    // Refuses an invalid date or one outside the picker's range and returns false, so the run can
    // fall back; a date that changes the picker fires startDateChanged, which moves the end
    // picker's minimum.
    bool setStartDate(const QDate& date) override {
        QDateEdit* picker = w_.startDate();
        if (!date.isValid() || date < picker->minimumDate() || date > picker->maximumDate())
            return false;
        picker->setDate(date);
        return true;
    }
    // Same range check as setStartDate, but silent: a date out of range leaves the picker as it
    // was.
    void setEndDate(const QDate& date) override {
        QDateEdit* picker = w_.endDate();
        if (date.isValid() && date >= picker->minimumDate() && date <= picker->maximumDate())
            picker->setDate(date);
    }
    QDate startMaximum() const override { return w_.startDate()->maximumDate(); }
    void setStartMaximum(const QDate& date) override { w_.startDate()->setMaximumDate(date); }
    void setStartDateFromString(const QString& text) override { w_.setStartDateFromString(text); }
    // The maximum goes in before the value, because QProgressBar ignores a value outside its
    // current range.
    void setProgress(int value, int maximum) override {
        w_.progressBar()->setMaximum(maximum);
        w_.progressBar()->setValue(value);
    }
    data::clsData* database() override { return w_.database(); }
    // Both return addresses of the window's own members, valid for the window's lifetime.
    platform::TransferControl* inet() override { return &w_.inet1(); }
    quotes::PacingTimer* pacing() override { return &w_.timer1(); }
    // One reason per symbol: QHash::insert replaces an earlier reason for the same symbol.
    // startRun clears the hash at each Go, and the report shows it.
    void bookNotWritten(const QString& symbol, const QString& reason) override {
        w_.notWritten_.insert(symbol, reason);
    }

  private:
    History& w_;
};

// The loader and writer have the window as parent, so Qt deletes them with it. Mouse tracking lets
// mouseMoveEvent fire without a pressed button, which keeps the wait cursor during a run.
History::History(QWidget* parent) : ToolWindow(parent) {
    setWindowTitle(QStringLiteral("Historical Data Downloader"));
    setWindowIcon(shell::imlNormal(6));
    loader1_ = new quotes::loader(this);
    ewriter1_ = new xport::ewriter(this);
    runHost_ = std::make_unique<WindowRunHost>(*this);
    buildControls();
    setMouseTracking(true);
}

History::~History() = default;

// Builds the widgets top to bottom: buttons, list choice, the two boxes, the date frame, the
// last-download frame, the progress bar and two status bars. It then fixes the window's size and
// connects the handlers.
void History::buildControls() {
    goButton_ = new QPushButton(QStringLiteral("&Go!"), this);
    goButton_->setObjectName(QStringLiteral("Command1"));
    stopButton_ = new QPushButton(QStringLiteral("&Stop Downloading!"), this);
    stopButton_->setObjectName(QStringLiteral("commandstoppen"));
    // Hidden until setLocked(true) shows it for the length of a run.
    stopButton_->setVisible(false);
    // An arrow over Stop while the rest of the window shows the wait cursor.
    stopButton_->setCursor(Qt::ArrowCursor);
    reportButton_ = new QPushButton(QStringLiteral("View &Report"), this);
    reportButton_->setObjectName(QStringLiteral("rapportknop"));
    helpButton_ = new shell::cmdNews(this);
    helpButton_->setObjectName(QStringLiteral("cmdhelp"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(goButton_);
    buttons->addWidget(stopButton_);
    buttons->addWidget(reportButton_);
    buttons->addStretch();
    buttons->addWidget(helpButton_);

    oneListOption_ = new QRadioButton(QStringLiteral("Download List:"), this);
    oneListOption_->setObjectName(QStringLiteral("Option1"));
    // One list is the default mode; both radio buttons share this parent, so Qt's auto-exclusivity
    // keeps just one ticked.
    oneListOption_->setChecked(true);
    listBox_ = new QComboBox(this);
    listBox_->setObjectName(QStringLiteral("Combo3"));
    listsOption_ = new QRadioButton(QStringLiteral("Download Lists: "), this);
    listsOption_->setObjectName(QStringLiteral("Option2"));
    listsLabel_ = new QLabel(this);
    listsLabel_->setObjectName(QStringLiteral("Label4"));
    QFont bold = listsLabel_->font();
    bold.setBold(true);
    listsLabel_->setFont(bold);
    selectListsButton_ = new QPushButton(QStringLiteral("Select lists"), this);
    selectListsButton_->setObjectName(QStringLiteral("Command3"));
    auto* lists = new QGridLayout;
    lists->addWidget(oneListOption_, 0, 0);
    lists->addWidget(listBox_, 0, 1, 1, 2);
    lists->addWidget(listsOption_, 1, 0);
    lists->addWidget(listsLabel_, 1, 1);
    lists->addWidget(selectListsButton_, 1, 2);
    lists->setColumnStretch(1, 1);

    examineBox_ = new QCheckBox(
        QStringLiteral("Examine existing data files and download from last date until today."),
        this);
    examineBox_->setObjectName(QStringLiteral("Check2"));
    allDataBox_ = new QCheckBox(QStringLiteral("Download all data available"), this);
    allDataBox_->setObjectName(QStringLiteral("Check1"));

    dateFrame_ = new QGroupBox(QStringLiteral("Specify date"), this);
    dateFrame_->setObjectName(QStringLiteral("Frame2"));
    startDate_ = new QDateEdit(dateFrame_);
    startDate_->setObjectName(QStringLiteral("startdatum"));
    endDate_ = new QDateEdit(dateFrame_);
    endDate_->setObjectName(QStringLiteral("einddatum"));
    for (QDateEdit* picker : {startDate_, endDate_}) picker->setCalendarPopup(true);
    auto* dates = new QGridLayout(dateFrame_);
    dates->addWidget(new QLabel(QStringLiteral("Starting Date:"), dateFrame_), 0, 0);
    dates->addWidget(startDate_, 0, 1);
    dates->addWidget(new QLabel(QStringLiteral("Ending Date:"), dateFrame_), 1, 0);
    dates->addWidget(endDate_, 1, 1);
    // Column 2 takes the spare width, so the labels and pickers keep their natural size on the
    // left.
    dates->setColumnStretch(2, 1);

    lastDownloadFrame_ = new QGroupBox(this);
    lastDownloadFrame_->setObjectName(QStringLiteral("Frame3"));
    lastDownloadLabel_ = new QLabel(lastDownloadFrame_);
    lastDownloadLabel_->setObjectName(QStringLiteral("lbldatum"));
    setStartButton_ = new QPushButton(QStringLiteral("Set as starting date"), lastDownloadFrame_);
    setStartButton_->setObjectName(QStringLiteral("Command4"));
    auto* last = new QHBoxLayout(lastDownloadFrame_);
    last->addWidget(new QLabel(QStringLiteral("Last current download:"), lastDownloadFrame_));
    last->addWidget(lastDownloadLabel_);
    last->addStretch();
    last->addWidget(setStartButton_);

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar_->setTextVisible(false);
    rangeBar_ = new QStatusBar(this);
    rangeBar_->setObjectName(QStringLiteral("StatusBar2"));
    rangeBar_->setSizeGripEnabled(false);
    // Range bar: each of status2_'s panels gets equal stretch; setStatus2 numbers them from 1.
    for (size_t i = 0; i < status2_.size(); ++i) status2_[i] = sunkenPanel(rangeBar_, 1);
    stepBar_ = new QStatusBar(this);
    stepBar_->setObjectName(QStringLiteral("StatusBar1"));
    stepBar_->setSizeGripEnabled(false);
    // Step bar: the first panel gets stretch 1 and the others 3. Panels 2 and 3 carry the step
    // text and the wait message that busy() reads.
    for (size_t i = 0; i < status1_.size(); ++i) status1_[i] = sunkenPanel(stepBar_, i ? 3 : 1);

    // Scratch for the per-symbol download; never shown.
    stDatum_ = new QDateEdit(this);
    stDatum_->setVisible(false);

    auto* column = new QVBoxLayout(this);
    column->addLayout(buttons);
    column->addLayout(lists);
    column->addWidget(examineBox_);
    column->addWidget(allDataBox_);
    column->addWidget(dateFrame_);
    column->addWidget(lastDownloadFrame_);
    column->addStretch();
    column->addWidget(progressBar_);
    column->addWidget(rangeBar_);
    column->addWidget(stepBar_);
    // The width is at least 560 pixels, and the fixed size keeps the window from being resized.
    setFixedSize(sizeHint().expandedTo(QSize(560, 0)));

    connect(goButton_, &QPushButton::clicked, this, &History::startRun);
    connect(setStartButton_, &QPushButton::clicked, this, &History::setStartToLastDownload);
    connect(stopButton_, &QPushButton::clicked, this, &History::stopRun);
    connect(selectListsButton_, &QPushButton::clicked, this, &History::selectLists);
    connect(reportButton_, &QPushButton::clicked, this, &History::showReport);
    connect(helpButton_, &shell::cmdNews::Click, this, &History::showHelp);
    // Changed by code too: the examine box unticks "all data", which enables the pickers.
    connect(allDataBox_, &QCheckBox::toggled, this, &History::toggleAllData);
    // toggleExamineFiles may untick this box when examining is refused, and that runs it again
    // with false.
    connect(examineBox_, &QCheckBox::toggled, this, &History::toggleExamineFiles);
    // Keeps the end picker from going before the start and remembers the start in the globals for
    // the next opening.
    connect(startDate_, &QDateEdit::dateChanged, this, &History::startDateChanged);
}

// Readies the window: a fresh database object, the request interval, the pickers' ranges and
// dates, the list captions and the last-download frame.
void History::initWindow() {
    data::Globals& g = data::g();
    const data::Settings& s = data::settings();
    downloadCurrent = false;
    database_ = std::make_unique<data::clsData>();
    timer1_.setInterval(s.requestDelayMs > 0 ? s.requestDelayMs : kDefaultDelayMs);

    // Parses the stored text into the optional date that showStoredLastDownload and
    // toggleExamineFiles test to decide the frame's visibility.
    lastCurrentDownload_ = history::lastCurrentDownload(
        data::getSetting(QStringLiteral("datum"), QStringLiteral("01/01/1900")));
    const QDate today = platform::today();
    const DateChoice dates =
        openingDates(today, g.defaultHistoryDate, lastCurrentDownload_, resumeDownload);
    // Read once: a later opening in the same run starts from the remembered date.
    resumeDownload = false;
    // The maxima are set first, so the dates set next are bounded by this opening's limits rather
    // than by earlier ones.
    startDate_->setMaximumDate(dates.startMaximum);
    endDate_->setMaximumDate(dates.endMaximum);
    endDate_->setDate(dates.end);
    startDate_->setDate(dates.start);
    // Called directly because setDate emits dateChanged only when the date differs. This sets the
    // end minimum and the global default even when the start is unchanged.
    startDateChanged(startDate_->date());

    // Cleared so a repeated call does not append the captions twice; entry n-1 stands for list n,
    // as Form_Activate and chooseList assume.
    listBox_->clear();
    for (int n = 1; n <= data::kListCount; ++n)
        listBox_->addItem(listEntryCaption(n, s.listNames[static_cast<size_t>(n)]));
    // Connected after the items are added, so filling the box does not write list 1 back to the
    // settings; UniqueConnection stops a repeated call from connecting twice.
    connect(listBox_, &QComboBox::currentIndexChanged, this, &History::chooseList,
            Qt::UniqueConnection);
    // Selects the stored list; when that moves the index, chooseList runs and saves it again.
    Form_Activate();
    listsLabel_->setText(selectedListsLabel(s.listDownloadFlags));

    lastDownloadFrame_->setVisible(dates.showLastDownload);
    lastDownloadLabel_->setText(shortDate(lastCurrentDownload()));
}

// Rereads "datum" and refreshes the frame by the same rule toggleExamineFiles applies: shown only
// with a stored date and while examining is off.
void History::showStoredLastDownload() {
    lastCurrentDownload_ = history::lastCurrentDownload(
        data::getSetting(QStringLiteral("datum"), QStringLiteral("01/01/1900")));
    lastDownloadFrame_->setVisible(!examineBox_->isChecked() && lastCurrentDownload_.has_value());
    lastDownloadLabel_->setText(shortDate(lastCurrentDownload()));
}

// Refreshes the captions, the selected-lists label and the last-download date from the stored
// settings.
void History::takeStoredListsAndDate() {
    const data::Settings& s = data::settings();
    {
        // Captions only: the current list stays as chosen.
        const QSignalBlocker quiet(listBox_);
        // The bound on count() skips entries the box does not have, for instance before initWindow
        // has filled it.
        for (int n = 1; n <= data::kListCount && n <= listBox_->count(); ++n)
            listBox_->setItemText(n - 1, listEntryCaption(n, s.listNames[static_cast<size_t>(n)]));
    }
    listsLabel_->setText(selectedListsLabel(s.listDownloadFlags));
    showStoredLastDownload();
}

// Selects entry list-1 for the stored current list, so list 3 gives index 2. A stored value
// outside 1..kListCount, such as 0, falls back to the first entry. showHistory runs this at each
// activation of the sub-window.
void History::Form_Activate() {
    const int list = data::settings().currentList;
    listBox_->setCurrentIndex(list >= 1 && list <= data::kListCount ? list - 1 : 0);
}

// Index -1 arrives when the box is cleared and is ignored, so the setting keeps its list;
// otherwise index 0 is stored as list 1.
void History::chooseList(int index) {
    if (index < 0) return;
    data::editSettings([&](data::Settings& s) { s.currentList = static_cast<short>(index + 1); });
    data::saveCurrentList();
}

void History::toggleAllData(bool ticked) {
    startDate_->setEnabled(!ticked);
    endDate_->setEnabled(!ticked);
}

void History::toggleExamineFiles(bool ticked) {
    // When canExamineFiles refuses, the box is unticked again. The nested call with false restores
    // the date controls before this return.
    if (ticked && !canExamineFiles(data::settings())) {
        platform::msgBox(examineRefusedText(), platform::Buttons::Ok, platform::Icon::Critical,
                         data::g().appTitle);
        examineBox_->setChecked(false);
        return;
    }
    dateFrame_->setVisible(!ticked);
    // Without a stored download the frame would only offer 1900 as a starting date.
    lastDownloadFrame_->setVisible(!ticked && lastCurrentDownload_.has_value());
    allDataBox_->setVisible(!ticked);
    // Examining downloads from each file's last date until today, so "all data" is turned off and
    // the end date is pinned to today.
    if (ticked) {
        allDataBox_->setChecked(false);
        endDate_->setDate(platform::today());
    }
}

// QDateEdit moves an end date earlier than the new minimum up to it. The global default is what
// initWindow passes to openingDates at the next opening.
void History::startDateChanged(const QDate& date) {
    endDate_->setMinimumDate(date);
    data::g().defaultHistoryDate = date;
}

// Runs one Go. It checks that lists and an export format are chosen, then loops over passes until
// neither an automatic retry nor the report asks for more. At the end it may store today as
// "datum" and hand over to the current quotes. Example: a plain Go with failures runs a pass with
// requested false and then a retry pass, so it ends as a run. If the report then asks for the
// missing quotes, the loop goes round with requested true.
void History::startRun() {
    // The current quotes that follow a run are still coming in over the same files and flags.
    if (handingOver_) return;
    data::Globals& g = data::g();
    const data::Settings& prefs = data::settings();
    // Offered before the run shows itself busy: an accepted update closes every window, this one
    // too, and a busy window would refuse.
    data::checkNewVersionOnce();
    if (g.programEnding) return;  // the update's setup runs; the program ends
    platform::yieldEvents();
    // Text in panels 2 and 3 makes busy() true, so closing is refused from here until both are
    // cleared.
    setStatus1(2, QStringLiteral("Retrieving symbol information"));
    setStatus1(3, QStringLiteral("Please wait..."));
    setStatus1(2, QStringLiteral("Collecting symbols..."));
    setStatus1(3, QString());
    // In several-lists mode an empty label means no list is chosen. Go stops and clears the
    // panels, so busy() turns false again.
    if (listsOption_->isChecked() && listsLabel_->text().trimmed().isEmpty()) {
        activateWindow();
        platform::msgBox(QStringLiteral("First select one or more lists"), platform::Buttons::Ok,
                         platform::Icon::None, g.appTitle);
        setStatus1(2, QString());
        setStatus1(3, QString());
        return;
    }
    timer1_.setInterval(prefs.requestDelayMs);
    timer1_.disable();
    data::closeAllFiles();
    if (!data::anyExportFormatSelected()) {
        data::warnNoExportFormatHistory([this] {
            setStatus1(3, QString());
            setStatus1(2, QString());
        });
        return;
    }

    // The automatic retry, the report and a run it requests are passes of this one Go, so
    // "datum" and the hand-over are decided once, at the end.
    bool storeDatum = false, endsAsRun = false;
    // Reasons and left-out formats gather over every pass of this Go, so the report after a retry
    // still shows the first pass's reasons.
    notWritten_.clear();
    formatsLeftOut_.clear();
    for (;;) {
        // The next Go is the one the window shows, not a retry of this one, whatever happens.
        const bool requested = std::exchange(retryRequested_, false);
        const PassOutcome pass = runPass(requested, false);
        // An aborted pass has already unlocked the window; Go ends with nothing stored and no
        // hand-over.
        if (pass.aborted) return;
        if (!pass.found) {
            // Nothing ran: an earlier run's failures are not retried, nothing is stored.
            activateWindow();
            platform::msgBox(QStringLiteral("No symbols to download"), platform::Buttons::Ok,
                             platform::Icon::None, g.appTitle);
            break;
        }
        bool retried = false;
        // A pass counts toward storing "datum" only when it was not stopped and downloaded a
        // range; a stopped retry cancels that.
        bool qualifies = !pass.stopped && pass.downloaded;
        // Unticking the box runs toggleExamineFiles(false), which shows the date controls again
        // before the retry pass.
        if (hasFailedSymbols() && !pass.stopped) {
            examineBox_->setChecked(false);
            const PassOutcome retry = runPass(true, true);
            if (retry.aborted) return;
            retried = true;
            qualifies = qualifies && !retry.stopped;
        }
        // A plain run, or a requested one that needed its own retry, ends as a download: it may
        // store "datum" and hand over; a stopped one hands over what MetaStock got all the same.
        if (!requested || retried) {
            endsAsRun = true;
            if (qualifies) storeDatum = true;
        }
        if (requested || retried) {
            // The report opens only while symbols still failed and no current-quote hand-over is
            // due. Its button sets retryRequested_, which the next turn of the loop reads as a
            // requested pass.
            if (hasFailedSymbols() && !downloadCurrent) {
                historyreportform report(this);
                report.showReasons(notWritten_);
                report.exec();
                retryRequested_ = report.missingQuotesRequested();
            }
            if (retryRequested_) continue;  // the report asked for the missing quotes
        }
        break;
    }
    // A run whose quotes did not all reach their files is no completed download.
    if (storeDatum && notWritten_.isEmpty() && endDate_->date() == platform::today()) {
        // In the settings' date form, as the current quotes store it: Resume and this window
        // read it back, whatever the system's date format.
        data::saveSetting(QStringLiteral("datum"), data::settingDateText(platform::today()));
        // The date this window read when it opened is older now: "Set as starting date" would
        // fetch again what this run has just written.
        showStoredLastDownload();
    }
    // A Go that only passed through the report, a requested pass without its own retry, does not
    // hand over.
    if (endsAsRun && downloadCurrent) handOverToCurrentQuotes();
}

// Runs the current quotes in the same list mode and then closes this window. When showHistory has
// set no callback, the window just unlocks and closes.
void History::handOverToCurrentQuotes() {
    // Locked without Stop until the current quotes are in: a run started here, or this window's
    // Stop (which would stop that run without its warning), would act on the same files and
    // stop flag.
    handingOver_ = true;
    setLocked(true);
    stopButton_->setVisible(false);
    platform::msgBox(
        QStringLiteral("The current quotes must be downloaded now to set the dates correct"),
        platform::Buttons::Ok, platform::Icon::Information, data::g().appTitle);
    if (currentQuoteRun_) currentQuoteRun_(oneListOption_->isChecked());
    handingOver_ = false;
    setLocked(false);
    closeWindow();
}

// Marks this Go as a wizard hand-over for runPass. The scope guard clears the flag on every return
// from startRun, the early ones included.
void History::startWizardHandOverRun() {
    wizardHandOver_ = true;
    const auto done = qScopeGuard([this] { wizardHandOver_ = false; });
    startRun();
}

// Runs one pass: it opens the temp files, makes the Vision and Vikingen files the settings ask
// for, reads the MetaStock folder table, then lets a fresh HistoricalRun download. It returns
// aborted, found, stopped and downloaded for startRun's loop. Every return path calls
// unlockDownloadUi.
History::PassOutcome History::runPass(bool retry, bool autoRetry) {
    const data::Settings& prefs = data::settings();
    PassOutcome out;
    // The pass's run and its state: fresh, so nothing of an earlier pass reaches this one.
    HistoricalRun run(*runHost_);
    data::RunState& state = run.state();
    state.retryMissingQuotes = retry;
    state.autoRetryRunning = autoRetry;
    state.wizardHandOver = wizardHandOver_;
    // run_ lets stopRun reach this pass while it runs. The guard declared next is destroyed before
    // run, so run_ never points at a dead object.
    run_ = &run;
    ewriter1_->setRun(&state);
    const auto forget = qScopeGuard([this] {
        run_ = nullptr;
        ewriter1_->setRun(nullptr);
        loader1_->setRun(nullptr);
    });
    data::clearLog();
    state.autoPlaceNewSymbols = true;
    state.askStartFolder = prefs.folderMetastock;
    data::checkExportFolders();
    data::writeLog(QStringLiteral("Opening tempfiles"));
    if (!xport::startBulkFiles(state, xport::BulkWriter::History)) {
        out.aborted = true;
        unlockDownloadUi();
        return out;
    }
    data::writeLog(QStringLiteral("closing tempfiles"));
    // Without its file (no folder, no free name, Abort on a failing step) the run would write
    // that format nowhere: Go ends as after an Abort.
    const auto noFile = [&](bool used, QString& file, QString (*makeFile)(data::RunState&, bool)) {
        file = used ? makeFile(state, true) : QString();
        return used && file.isEmpty();
    };
    if (noFile(prefs.useVision, visionFile, &xport::newVisionFile) ||
        noFile(prefs.useVikingen, vikingenFile, &xport::newVikingenFile)) {
        out.aborted = true;
        unlockDownloadUi();
        return out;
    }
    setCursor(Qt::WaitCursor);
    data::writeLog(QStringLiteral("Starting to read Metastock database"));
    bool folderTableRead = true;
    if (prefs.useMetastock) {
        xport::MSDatabaseload::showModal(state, this);
        // Cancel left the folder table partly read: writing against it would add second
        // copies of securities.
        folderTableRead = !state.stopDownload;
    }
    data::writeLog(QStringLiteral("End reading Metastock database"));
    lockDownloadUi();
    // The download starts unstopped; a cancelled folder read is already kept in folderTableRead.
    state.stopDownload = false;
    // found defaults to true, so a pass whose folder read was cancelled does not lead to "No
    // symbols to download".
    out.found = true;
    if (folderTableRead) {
        std::optional<xport::MetaStockRun> metaStock;
        // The MetaStock writer lives only for this block, and the run holds its address only
        // inside it.
        if (prefs.useMetastock) metaStock.emplace();
        run.visionFile = visionFile;
        run.vikingenFile = vikingenFile;
        run.formatsLeftOut = &formatsLeftOut_;
        run.metaStock = metaStock ? &*metaStock : nullptr;
        out.found = run.runHistoricalDownload();
        out.stopped = state.stopDownload;
        // The last symbol's rows are still going into the workbook.
        while (prefs.useExcel && ewriter1_->Busy()) platform::yieldEvents();
    } else {
        // A cancelled folder read counts as stopped, so it neither stores "datum" nor gets the
        // automatic retry.
        out.stopped = true;
    }
    out.downloaded = hasDownloadedRange();
    setStatus1(3, QString());
    unlockDownloadUi();
    reportButton_->setVisible(true);
    progressBar_->setValue(0);
    unsetCursor();
    return out;
}

// Asks the running pass, if any, to stop. The pass ends on its own and clears the panels through
// unlockDownloadUi.
void History::stopRun() {
    setStatus1(2, QStringLiteral("Disconnecting..."));
    setStatus1(3, QStringLiteral("Please Wait..."));
    unsetCursor();
    if (run_) run_->stop();
}

// Sets the start only when startFromLastDownload returns a date for the stored download, the end
// date and the picker's range.
void History::setStartToLastDownload() {
    if (auto from = startFromLastDownload(lastCurrentDownload_, endDate_->date(),
                                          startDate_->minimumDate(), startDate_->maximumDate()))
        startDate_->setDate(*from);
}

void History::selectLists() {
    // Cancel leaves the flags as they were; the label shows them either way.
    (void)download::showListDownload(this);
    listsLabel_->setText(selectedListsLabel(data::settings().listDownloadFlags));
}

// The scope closes and destroys the dialog before a requested Go starts; retryRequested_ then
// makes that Go's first pass a retry.
void History::showReport() {
    {
        historyreportform report(this);
        report.showReasons(notWritten_);
        report.exec();
        retryRequested_ = report.missingQuotesRequested();
    }
    if (retryRequested_) startRun();
}

std::optional<qint32> History::helpTopic() const { return kHelpTopic; }

// Takes a yyyymmdd text from the run. An unreadable date, or one outside the picker's range, falls
// back to ticking "Download all data available".
void History::setStartDateFromString(const QString& text) {
    const std::optional<QDate> date = dateOfYyyymmdd(text);
    if (date && *date >= startDate_->minimumDate() && *date <= startDate_->maximumDate()) {
        startDate_->setDate(*date);
        return;
    }
    allDataBox_->setChecked(true);
}

// Enables or disables every control a user could change mid-run; Stop is shown only while the
// window is locked.
void History::setLocked(bool locked) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             goButton_, selectListsButton_, setStartButton_, oneListOption_, listsOption_, listBox_,
             reportButton_, examineBox_, allDataBox_})
        w->setEnabled(!locked);
    // After a run the pickers follow "Download all data available" again.
    startDate_->setEnabled(!locked && !allDataBox_->isChecked());
    endDate_->setEnabled(!locked && !allDataBox_->isChecked());
    stopButton_->setVisible(locked);
}

// Lays out the range bar as "Downloading from", panel 2, "to", panel 4, leaving panels 2 and 4 for
// the run to fill.
void History::lockDownloadUi() {
    setLocked(true);
    setStatus1(3, QString());
    setStatus1(2, QString());
    setStatus2(1, QStringLiteral("Downloading from"));
    setStatus2(2, QString());
    setStatus2(3, QStringLiteral("to"));
    setStatus2(4, QString());
}

// Clearing panels 2 and 3 is what makes busy() false and lets the window close again.
void History::unlockDownloadUi() {
    data::closeAllFiles();
    setLocked(false);
    for (int panel : {3, 2}) setStatus1(panel, QString());
    for (int panel = 1; panel <= 4; ++panel) setStatus2(panel, QString());
    unsetCursor();
}

// Read off the step bar: text in panel 2 or 3 means a Go is under way, so every path that ends a
// Go must clear both.
bool History::busy() const { return !status1(2).isEmpty() || !status1(3).isEmpty(); }

// Panels count from 1. A number out of range sets no label but still emits status1Set, so
// listeners see every call.
void History::setStatus1(int panel, const QString& text) {
    if (panel >= 1 && panel <= static_cast<int>(status1_.size()))
        status1_[static_cast<size_t>(panel - 1)]->setText(text);
    emit status1Set(panel, text);
}

QString History::status1(int panel) const {
    if (panel < 1 || panel > static_cast<int>(status1_.size())) return {};
    return status1_[static_cast<size_t>(panel - 1)]->text();
}

// Same numbering as setStatus1, but no signal is emitted.
void History::setStatus2(int panel, const QString& text) {
    if (panel >= 1 && panel <= static_cast<int>(status2_.size()))
        status2_[static_cast<size_t>(panel - 1)]->setText(text);
}

QString History::status2(int panel) const {
    if (panel < 1 || panel > static_cast<int>(status2_.size())) return {};
    return status2_[static_cast<size_t>(panel - 1)]->text();
}

bool History::refusesClose() const { return busy() || handingOver_; }

void History::tellCloseRefused() { tellBusy(QStringLiteral("Please first stop downloading")); }

// The main window's current-quote entries come back as the window goes.
void History::windowClosing() { database_.reset(); }

// While panel 3 has text, each mouse move sets the wait cursor again, undoing any unsetCursor made
// while the run goes on.
void History::mouseMoveEvent(QMouseEvent* event) {
    if (!status1(3).isEmpty()) setCursor(Qt::WaitCursor);
    QWidget::mouseMoveEvent(event);
}

// Keeps one such window: an open one is activated and returned, and resumeDownload is then
// ignored. A new window gets its flag, the current-quote callback and initWindow before it becomes
// a sub-window. The callback keeps a reference to hoofdform, which must outlive the window.
History* showHistory(shell::Hoofdform& hoofdform, bool resumeDownload) {
    QMdiArea* area = hoofdform.mdiArea();
    // Returns at the first match; the loop only takes the first open window.
    for (QMdiSubWindow* open : hoofdform.childWindows(shell::Window::HistoryDownloader)) {
        area->setActiveSubWindow(open);
        return qobject_cast<History*>(open->widget());
    }
    auto* window = new History;
    window->resumeDownload = resumeDownload;
    window->setCurrentQuoteRun(
        [&hoofdform](bool oneList) { runCurrentQuotesAfterHistory(hoofdform, oneList); });
    window->initWindow();
    QMdiSubWindow* sub = hoofdform.addChildWindow(window, shell::Window::HistoryDownloader);
    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    sub->move(0, 0);
    // Each activation of this sub-window reselects the stored current list in the box.
    QObject::connect(area, &QMdiArea::subWindowActivated, window, [window, sub](QMdiSubWindow* s) {
        if (s == sub) window->Form_Activate();
    });
    sub->show();
    area->setActiveSubWindow(sub);
    return window;
}

// Opens the downloader and starts its current-quote run in the given list mode, with forced set
// for that run only.
void runCurrentQuotesAfterHistory(shell::Hoofdform& hoofdform, bool oneList) {
    // A QPointer, so a downloader deleted during Command1_Click reads as null afterwards.
    QPointer<download::Autodownload> w = download::openDownloader(hoofdform, false);
    // A busy downloader keeps its mode and its run; a second run beside it would share its files.
    if (w == nullptr || w->busy()) {
        data::writeLog(
            QStringLiteral("The current quotes could not start: the downloader is busy"));
        return;
    }
    w->chooseListMode(oneList);
    w->forced = true;
    w->Command1_Click();
    // The warning is this run's: a later run of the user's stops as any other.
    if (w != nullptr) w->forced = false;
}

}  // namespace history
