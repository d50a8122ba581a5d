#pragma once

#include <QDialog>
#include <QHash>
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
    // The reasons of the symbols the run downloaded but could not write (symbol -> reason):
    // their rows among the quotes not downloaded get a column "Reason".
    void showReasons(const QHash<QString, QString>& reasons);

    QTreeWidget* downloadedList() const { return downloadedList_; }
    QTreeWidget* notDownloadedList() const { return notDownloadedList_; }
    QTreeWidget* timedOutList() const { return timedOutList_; }
    QLabel* downloadedLabel() const { return downloadedLabel_; }
    QLabel* notDownloadedLabel() const { return notDownloadedLabel_; }
    QLabel* timedOutLabel() const { return timedOutLabel_; }
    QPushButton* requestButton() const { return requestButton_; }
    shell::cmdNews* helpButton() const { return helpButton_; }

  private:
    void buildControls();
    void loadReport();

    bool requested_ = false;

    QTreeWidget* downloadedList_ = nullptr;
    QTreeWidget* notDownloadedList_ = nullptr;
    QTreeWidget* timedOutList_ = nullptr;
    QLabel* downloadedLabel_ = nullptr;
    QLabel* notDownloadedLabel_ = nullptr;
    QLabel* timedOutLabel_ = nullptr;
    QPushButton* requestButton_ = nullptr;
    shell::cmdNews* helpButton_ = nullptr;
};

}  // namespace history
