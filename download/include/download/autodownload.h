#pragma once

#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

#include "download/quoterun.h"
#include "download/scheduler.h"
#include "shell/toolwindow.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace shell {
class cmdNews;
}

// `Autodownload`, the "Current Data Downloader": the MDI child from which current quotes are
// downloaded, by hand (current-quotes mode) or by the scheduler (scheduler mode). The run itself
// is a QuoteRun; the window forwards Go! and Stop to it and shows what it reports.
namespace download {

class SchedulePage;

class Autodownload : public shell::ToolWindow, private QuoteRunHost {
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

    // An opener asks for the other mode while the window is open. While a run or the scheduler
    // is under way nothing changes: the run in hand goes on with the lists it was started on.
    void setMode(bool schedulerMode);
    // A run or the scheduler is under way.
    bool busy() const { return run_->running() || scheduleRunning(); }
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
    // The scheduler's "&Go!".
    void startScheduler();

    // The current-quote run the window and its scheduler drive.
    QuoteRun& quoteRun() { return *run_; }

    // The historical downloader's choice: "Download List:" or "Download Lists:".
    void chooseListMode(bool singleList);

    // The schedule page (it lies over its frame, which holds none of its controls).
    SchedulePage* schedulePage() const { return schedulePage_; }
    // The scheduler, for tests that tick it by hand.
    Scheduler& scheduler() { return *scheduler_; }
    // Status panels 1 to 3.
    QString panel(int n) const override;
    void setPanel(int n, const QString& text) override;

    // The loader elements loaded now (element 0 always).
    int loaderCount() const { return run_->loaderCount(); }

  signals:
    // A batch was handed to a loader element (pass 1 to 4, element index, its symbols).
    void batchHandedOver(int pass, int element, const QStringList& symbols);

  protected:
    std::optional<qint32> helpTopic() const override;
    bool refusesClose() const override;
    void tellCloseRefused() override;
    void windowClosing() override { saveChoices(); }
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

    // The scheduler's run of list n (1 to 16).
    void runScheduledList(int list);
    // After a run that went to its end (or was stopped): the controls of the mode back.
    void finishRun(bool currentMode);

    // ---- what the run shows ----
    void setProgressMaximum(int maximum) override;
    void setProgress(int value) override;
    ListChoice listChoice() const override;
    void lockControls() override { lockDownloadUi(); }
    void setBusyPointer(bool busy) override;
    void rebuildMetaStock(data::RunState& run) override;
    void batchStarted(int pass, int element, const QStringList& symbols) override {
        emit batchHandedOver(pass, element, symbols);
    }

    // Made before the controls' handlers can reach it and gone after them.
    std::unique_ptr<QuoteRun> run_;

    QPushButton* goButton_ = nullptr;
    QPushButton* schedulerGoButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* reportButton_ = nullptr;
    shell::cmdNews* helpButton_ = nullptr;
    QGroupBox* currentPage_ = nullptr;
    QRadioButton* singleListOption_ = nullptr;
    QRadioButton* listsOption_ = nullptr;
    QComboBox* listCombo_ = nullptr;
    QLabel* listsLabel_ = nullptr;
    QPushButton* selectListsButton_ = nullptr;
    QCheckBox* disconnectBox_ = nullptr;
    QGroupBox* scheduleFrame_ = nullptr;
    SchedulePage* schedulePage_ = nullptr;
    // A member, so it goes before the child page whose schedule it reads.
    std::unique_ptr<Scheduler> scheduler_;
    QProgressBar* progressBar_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    std::array<QLabel*, 3> panels_{};
};

}  // namespace download
