#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "platform/http.h"
#include "quotes/requests.h"
#include "shell/toolwindow.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace data {
class clsData;
}
namespace quotes {
class loader;
}
namespace xport {
class ewriter;
}
namespace shell {
class cmdNews;
class Hoofdform;
}  // namespace shell

namespace history {

class RunHost;
class HistoricalRun;

// `History`: the "Historical Data Downloader", an MDI child of the main window. The user picks
// one list or the ticked lists, a date range, all data or the examine mode; the window holds
// what a run uses (the database object, the transfer control, the current-quote loader, the
// Excel writer and the pacing timer), locks itself during a run and refuses to close while one
// is under way.
class History : public shell::ToolWindow {
    Q_OBJECT
  public:
    explicit History(QWidget* parent = nullptr);
    ~History() override;

    // The flags a command hands over before initWindow.
    bool resumeDownload = false;   // start from the last current download; read once, cleared
    bool downloadCurrent = false;  // MetaStock data was written: hand over to current quotes
    QString visionFile, vikingenFile;

    // The window's load: limits, dates, lists, the last current download.
    void initWindow();
    // The window was activated: the list box follows the current list.
    void Form_Activate();
    // The lists and the last current download as now stored, for a window that was open while
    // they changed (the Easy Configuration hand-over): the list captions, the ticked lists'
    // label and "datum" with its frame.
    void takeStoredListsAndDate();

    // Go: checks, the run's files, the lock, the symbol loop, one automatic retry of the
    // failures, the report of a retry (and a run it requests), "datum" and, after MetaStock
    // history, the hand-over to the current quotes and the window's close.
    void startRun();
    // Go for the Easy Configuration's package page: the run's MetaStock securities that hold
    // records take the rows after their last one, so the charts have no gap after the packages.
    void startWizardHandOverRun();
    // "&Stop Downloading!".
    void stopRun();
    // "Set as starting date".
    void setStartToLastDownload();
    // "Select lists": the download-choice dialog, then the selected-lists label.
    void selectLists();
    // "View &Report": the report; a request for the missing quotes starts Go.
    void showReport();

    // The examine mode sets the starting date from a yyyymmdd text; a date that fails ticks
    // "Download all data available" instead.
    void setStartDateFromString(const QString& text);

    void lockDownloadUi();
    void unlockDownloadUi();
    // A run is under way while panel 2 or 3 of status bar 1 holds text.
    bool busy() const;
    // The report asked for the missing quotes: the next Go fetches only those.
    bool retryRequested() const { return retryRequested_; }

    // The hand-over after MetaStock history: runs the current quotes on this window's choice
    // (true: "Download List:", false: the ticked lists) and returns when that run is over.
    using CurrentQuoteRun = std::function<void(bool oneList)>;
    void setCurrentQuoteRun(CurrentQuoteRun run) { currentQuoteRun_ = std::move(run); }
    // From the hand-over's message until the current-quote run has returned: no run starts
    // and the window does not close.
    bool handingOver() const { return handingOver_; }

    QDate lastCurrentDownload() const { return lastCurrentDownload_.value_or(QDate(1900, 1, 1)); }

    // Status panels, numbered from 1. Every text set in status bar 1 is also signalled.
    void setStatus1(int panel, const QString& text);
    QString status1(int panel) const;
    void setStatus2(int panel, const QString& text);
    QString status2(int panel) const;

    // What the run uses.
    data::clsData* database() const { return database_.get(); }
    platform::TransferControl& inet1() { return inet1_; }
    quotes::loader* loader1() const { return loader1_; }
    xport::ewriter* ewriter1() const { return ewriter1_; }
    quotes::PacingTimer& timer1() { return timer1_; }
    QDateEdit* stDatum() const { return stDatum_; }
    // The window as a historical run sees it: its controls, status bars and run objects.
    RunHost& runHost() { return *runHost_; }

    // The controls.
    QPushButton* goButton() const { return goButton_; }
    QPushButton* stopButton() const { return stopButton_; }
    QPushButton* reportButton() const { return reportButton_; }
    shell::cmdNews* helpButton() const { return helpButton_; }
    QRadioButton* oneListOption() const { return oneListOption_; }
    QComboBox* listBox() const { return listBox_; }
    QRadioButton* listsOption() const { return listsOption_; }
    QLabel* listsLabel() const { return listsLabel_; }
    QPushButton* selectListsButton() const { return selectListsButton_; }
    QCheckBox* examineBox() const { return examineBox_; }
    QCheckBox* allDataBox() const { return allDataBox_; }
    QGroupBox* dateFrame() const { return dateFrame_; }
    QDateEdit* startDate() const { return startDate_; }
    QDateEdit* endDate() const { return endDate_; }
    QGroupBox* lastDownloadFrame() const { return lastDownloadFrame_; }
    QLabel* lastDownloadLabel() const { return lastDownloadLabel_; }
    QPushButton* setStartButton() const { return setStartButton_; }
    QProgressBar* progressBar() const { return progressBar_; }

  signals:
    // A text was set in status bar 1: the steps of a run show there, so observers (the
    // historical run's benchmark) can follow them.
    void status1Set(int panel, const QString& text);

  protected:
    std::optional<qint32> helpTopic() const override;
    bool refusesClose() const override;
    void tellCloseRefused() override;
    void windowClosing() override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void buildControls();
    void toggleAllData(bool ticked);
    void toggleExamineFiles(bool ticked);
    void chooseList(int index);
    void startDateChanged(const QDate& date);
    void setLocked(bool locked);
    // One pass of Go from the files on: false when the user aborted a failing step.
    struct PassOutcome {
        bool aborted = false, found = false, stopped = false, downloaded = false;
    };
    // `retry`: only the failed ranges (`autoRetry`: as the one automatic retry).
    PassOutcome runPass(bool retry, bool autoRetry);
    void handOverToCurrentQuotes();
    // "datum" as now stored, in the frame "Last current download:" and for "Set as starting
    // date".
    void showStoredLastDownload();

    std::unique_ptr<data::clsData> database_;
    platform::TransferControl inet1_;
    quotes::PacingTimer timer1_;
    quotes::loader* loader1_ = nullptr;
    xport::ewriter* ewriter1_ = nullptr;
    std::optional<QDate> lastCurrentDownload_;
    std::unique_ptr<RunHost> runHost_;
    CurrentQuoteRun currentQuoteRun_;
    // What this Go's passes downloaded but could not write (symbol -> reason), and the formats
    // the user chose to go on without; the report shows the reasons.
    QHash<QString, QString> notWritten_;
    QStringList formatsLeftOut_;
    friend class WindowRunHost;
    bool handingOver_ = false;
    bool wizardHandOver_ = false;  // Go runs for the Easy Configuration's package page
    // The report asked for the missing quotes: the next pass fetches only those.
    bool retryRequested_ = false;
    HistoricalRun* run_ = nullptr;  // the pass under way, which Stop stops

    QPushButton* goButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* reportButton_ = nullptr;
    shell::cmdNews* helpButton_ = nullptr;
    QRadioButton* oneListOption_ = nullptr;
    QComboBox* listBox_ = nullptr;
    QRadioButton* listsOption_ = nullptr;
    QLabel* listsLabel_ = nullptr;
    QPushButton* selectListsButton_ = nullptr;
    QCheckBox* examineBox_ = nullptr;
    QCheckBox* allDataBox_ = nullptr;
    QGroupBox* dateFrame_ = nullptr;
    QDateEdit* startDate_ = nullptr;
    QDateEdit* endDate_ = nullptr;
    QGroupBox* lastDownloadFrame_ = nullptr;
    QLabel* lastDownloadLabel_ = nullptr;
    QPushButton* setStartButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QStatusBar* rangeBar_ = nullptr;
    QStatusBar* stepBar_ = nullptr;
    std::array<QLabel*, 4> status2_{};
    std::array<QLabel*, 3> status1_{};
    QDateEdit* stDatum_ = nullptr;
};

// Shows the historical downloader as a sub-window of the main window, or brings the open one to
// the front (which leaves its dates as they are and ignores `resumeDownload`).
History* showHistory(shell::Hoofdform& hoofdform, bool resumeDownload);

// The current quotes after a MetaStock history run: the current downloader in current-quotes
// mode on the given choice of lists, its Stop warning that stopping corrupts the MetaStock data,
// its Go run to the end.
void runCurrentQuotesAfterHistory(shell::Hoofdform& hoofdform, bool oneList);

}  // namespace history
