#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace platform {
class Database;
}
namespace shell {
class cmdNews;
}

// The "Historical Download Report": the outcome of the last historical run as table `history`
// holds it, with the offer to download the missing ranges again.
namespace history {

struct HistoryReportRow {
    QString symbol, start, end;  // the dates as the window shows them
};

// The report's three lists, each in the order the table returns its rows. A row whose flags say
// more than one thing is in each of their lists.
struct HistoryReport {
    std::vector<HistoryReportRow> downloaded;     // gelukt
    std::vector<HistoryReportRow> notDownloaded;  // nietgelukt
    std::vector<HistoryReportRow> timedOut;       // timeout
    // "Click to download the missing quotes" is offered only while ranges are missing.
    bool missingRanges() const { return !notDownloaded.empty() || !timedOut.empty(); }
};

// Reads the three lists. A failing query goes to the error dialog: Retry reads it again, Ignore
// leaves its list empty, Abort ends the reading (false) with the lists read so far.
[[nodiscard]] bool readHistoryReport(platform::Database& db, HistoryReport* report);

// `historyreportform`: shown modally. Only the request button asks for the missing quotes
// (missingQuotesRequested), and closes the window.
class historyreportform : public QDialog {
    Q_OBJECT
  public:
    explicit historyreportform(QWidget* parent = nullptr);

    void requestMissingQuotes();
    // The request button was pressed: the next run fetches only the missing ranges.
    bool missingQuotesRequested() const { return requested_; }
    void showHelp();

    QTreeWidget* downloadedList() const { return listView1_; }
    QTreeWidget* notDownloadedList() const { return listView2_; }
    QTreeWidget* timedOutList() const { return listView3_; }
    QLabel* downloadedLabel() const { return label2_; }
    QLabel* notDownloadedLabel() const { return label3_; }
    QLabel* timedOutLabel() const { return label4_; }
    QPushButton* requestButton() const { return command1_; }
    shell::cmdNews* helpButton() const { return cmdhelp_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void loadReport();

    bool requested_ = false;

    QTreeWidget* listView1_ = nullptr;
    QTreeWidget* listView2_ = nullptr;
    QTreeWidget* listView3_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* label4_ = nullptr;
    QPushButton* command1_ = nullptr;
    shell::cmdNews* cmdhelp_ = nullptr;
};

}  // namespace history
