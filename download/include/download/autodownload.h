#pragma once

#include <QTimer>
#include <QWidget>
#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "data/runstate.h"
#include "download/currentrun.h"
#include "download/scheduler.h"
#include "quotes/quotereply.h"
#include "quotes/requests.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace quotes {
class loader;
}
namespace xport {
class ewriter;
}
namespace shell {
class cmdNews;
}

// `Autodownload`, the "Current Data Downloader": the MDI child from which current quotes are
// downloaded, by hand (current-quotes mode) or by the scheduler (scheduler mode). A run reads the
// chosen lists in four passes, hands batches of at most 120 symbols to a pool of quote loaders,
// books what they did not find and writes what they found into every switched-on format.
namespace download {

class SchedulePage;

class Autodownload : public QWidget {
    Q_OBJECT
  public:
    // The opener sets the mode; the window then loads as that mode's window.
    explicit Autodownload(bool schedulerMode, QWidget* parent = nullptr);
    ~Autodownload() override;

    // A fixed frame with a close box, without minimise and maximise buttons.
    static Qt::WindowFlags subWindowFlags();

    // The mode: Option5Value current quotes, Option6Value scheduler.
    bool Option5Value = true;
    bool Option6Value = false;
    // The run was started by the historical downloader: Stop warns and asks.
    bool forced = false;
    // The list the scheduler is downloading (1 to 16).
    short scheduledRunList = 1;
    QString visionFile, vikingenFile;
    qint64 symbolsQueued = 0;
    // Per slot of the batch being collected: an alias was requested in place of the stored
    // symbol. Handed over with the batch to its element.
    std::array<bool, quotes::kBatchSlots + 1> aliasFlags{};

    // An opener asks for the other mode while the window is open. While a run or the scheduler
    // is under way nothing changes: the run in hand goes on with the lists it was started on.
    void setMode(bool schedulerMode);
    // A run or the scheduler is under way.
    bool busy() const { return running_ || scheduleRunning(); }
    // The scheduler runs: from its "&Go!" until Stop.
    bool scheduleRunning() const { return scheduler_->isRunning(); }
    // Activation: the list combo shows the current list again.
    void activate();

    // ---- the run ----
    // Go!: one whole run; returns when it has ended.
    void Command1_Click();
    void stopRun();
    void chooseList(int index);
    void selectLists();
    void showReport();
    void showHelp();
    // The scheduler's "&Go!".
    void startScheduler();

    // The pacing timer the loaders of a run share.
    quotes::PacingTimer& Timer2() { return timer2_; }

    // ---- controls, for the main window and tests ----
    QPushButton* goButton() const { return command1_; }
    QPushButton* schedulerGoButton() const { return command4_; }
    QPushButton* stopButton() const { return commandstoppen_; }
    QPushButton* reportButton() const { return rapportknop_; }
    QPushButton* selectListsButton() const { return command3_; }
    QRadioButton* singleListOption() const { return option3_; }
    QRadioButton* listsOption() const { return option4_; }
    QComboBox* listCombo() const { return combo3_; }
    QLabel* listsLabel() const { return label1_; }
    QCheckBox* disconnectBox() const { return check3_; }
    QCheckBox* intervalBox() const;
    QCheckBox* disconnectEachBox() const;
    QCheckBox* weekdaysBox() const;
    QGroupBox* currentPage() const { return frameCurrent_; }
    // The schedule page and the frame it lies over (the frame holds none of its controls).
    SchedulePage* schedulePage() const { return schedulePage_; }
    QGroupBox* scheduleFrame() const { return frameSchedule_; }
    // The scheduler, for tests that tick it by hand.
    Scheduler& scheduler() { return *scheduler_; }
    QProgressBar* progressBar() const { return progressBar1_; }
    // Status panels 1 to 3.
    QString panel(int n) const;
    void setPanel(int n, const QString& text);

    // The loader elements loaded now (element 0 always).
    int loaderCount() const { return static_cast<int>(loaders_.size()); }

  signals:
    // A batch was handed to a loader element (pass 1 to 4, element index, its symbols).
    void batchHandedOver(int pass, int element, const QStringList& symbols);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildControls();
    void initWindow();
    void layoutMode();
    void lockScheduler();
    void saveChoices();
    void lockDownloadUi();
    void unlockDownloadUi();

    // The collector and the pool.
    void collectSymbols(Pass pass);
    [[nodiscard]] bool createRunFiles();
    int addElement();
    void unloadElements();
    void waitForPool();
    // Starts element `index` on the batch it was given.
    void startElement(int index);
    // A batch's answer is in: the ready handler runs for the batches in the order they were
    // handed over, whatever order their answers come in, so the files' lines do not depend on
    // the network's timing.
    void batchReady(int index);
    // The ready handler of element `index`.
    void dispatchQuotes(int index);
    [[nodiscard]] bool bookNotFoundAndRejected(int index, const quotes::QuoteBatch& batch,
                                               bool pass4);

    bool running_ = false;
    std::unique_ptr<CurrentRun> run_;
    std::vector<std::unique_ptr<quotes::loader>> loaders_;
    std::vector<std::unique_ptr<xport::ewriter>> ewriters_;
    // The alias marks of each element's batch: a later batch is often handed over before an
    // earlier one is handled, so the marks cannot be shared.
    std::vector<std::array<bool, quotes::kBatchSlots + 1>> elementAliasFlags_;
    std::deque<int> handoverOrder_;  // the elements started and not yet handled, in order
    std::vector<char> answered_;     // per element: its batch waits for its turn
    bool dispatching_ = false;
    quotes::PacingTimer timer2_{1000};

    QPushButton* command1_ = nullptr;
    QPushButton* command4_ = nullptr;
    QPushButton* commandstoppen_ = nullptr;
    QPushButton* rapportknop_ = nullptr;
    shell::cmdNews* cmdHelp_ = nullptr;
    QGroupBox* frameCurrent_ = nullptr;
    QRadioButton* option3_ = nullptr;
    QRadioButton* option4_ = nullptr;
    QComboBox* combo3_ = nullptr;
    QLabel* label1_ = nullptr;
    QPushButton* command3_ = nullptr;
    QCheckBox* check3_ = nullptr;
    QGroupBox* frameSchedule_ = nullptr;
    SchedulePage* schedulePage_ = nullptr;
    // A member, so it goes before the child page whose schedule it reads.
    // The state of the run under way or last run: made afresh by each Go!, handed to the run's
    // loaders and writers; Stop sets its flag.
    data::RunState runState_;
    std::unique_ptr<Scheduler> scheduler_;
    QProgressBar* progressBar1_ = nullptr;
    QStatusBar* statusBar1_ = nullptr;
    std::array<QLabel*, 3> panels_{};
};

}  // namespace download
