#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "wizard/packagedownload.h"
#include "wizard/packageimport.h"
#include "wizard/wizardpages.h"
#include "wizard/wizardstate.h"

class QProgressBar;

namespace data {
struct Settings;
}
namespace history {
class History;
}
namespace shell {
class Hoofdform;
}

// The wizard's last page, "Historical download": each chosen market's package downloaded into
// the run's private folder, its quotes imported into every chosen format, the package date
// stored, and Next hands over to the historical downloader.
namespace wizard {

// ---- the page's work, without the window ----

// What the page's work needs of its page: the bar and labels of a download, the task labels of
// the import, the Cancel flag (`Ophouden`) for both, and to come to the front.
class PackagePageHost : public DownloadHost, public PackageHost {
  public:
    // One yield serves the downloads and the import alike.
    void yield() override = 0;
    bool cancelRequested() const override { return ophouden(); }
};

// How the page's work ended.
enum class PackageWorkEnd {
    Finished,   // the final display is due
    Cancelled,  // a cancel test ended it: the page stays in the aborted state
    Closed,     // Cancel in the connection prompt: the page closes
};

// What the final display shows.
struct PackageFinalDisplay {
    // "<name> (<reason>)" as shown; empty when every chosen market came in whole.
    QStringList failedMarkets;
    std::optional<QDate> packageDate;  // the date file's date, when one was read and accepted
    QString closingText;               // empty when a market failed
};

// The date file's reply as the packages' last date: exactly 10 characters "YYYY/MM/DD" naming a
// real day that is not after today; anything else is no date.
std::optional<QDate> acceptPackageDate(const QString& reply, const QDate& today);
// The closing text, lines ending in CR LF; without a date its two sentences naming the date are
// left out.
QString closingText(const std::optional<QDate>& packageDate);

// Why a chosen market was not imported, in a few words after its name in the final display:
// its list was not loaded, its package did not arrive, or what became of the package that did.
QString listFailedReason();
QString downloadFailedReason(DownloadFailure failure);
QString importFailedReason(const MarketOutcome& outcome);

// How the hand-over starts the historical downloader from the package date: by examining the
// existing files when a format that can be examined is on, else from the stored "datum".
enum class HandOverStart { ExamineFiles, LastDownloadDate };
HandOverStart handOverStart(const data::Settings& settings);

// The page's whole work (download passes, the retry prompt, the import, the final display's
// facts and the package date), through its host.
class PackagePageWork {
  public:
    PackagePageWork(WizardState& state, PackagePageHost& host, PackageFolder& folder);
    [[nodiscard]] PackageWorkEnd run();
    const PackageFinalDisplay& display() const { return display_; }

  private:
    bool downloadPass();  // false: Cancel ended it
    bool downloadMarket(const WizardMarket& market, DownloadFailure* failure);
    void decideFinalDisplay();

    WizardState& state_;
    PackagePageHost& host_;
    PackageFolder& folder_;
    // Kept over every pass of one load.
    int failures_ = 0;
    bool success_ = false;
    std::set<int> downloaded_;  // flags whose package arrived in the last pass that tried them
    std::map<int, DownloadFailure> notDownloaded_;  // and why the others' did not
    PackageFinalDisplay display_;
};

// ---- the hand-over ----

// Opens the historical downloader for the hand-over; null when there is none to open.
using HistoryOpener = std::function<history::History*()>;
// The main window's historical downloader: opened afresh, or, when it was open already, made to
// take the lists and the "datum" the wizard stored.
history::History* openHistoryForHandOver(shell::Hoofdform& hoofdform);

// ---- Form9 ----

// Form9: "Historical download". Its work starts once it is shown and runs through the event
// loop; Cancel asks first and puts the page in the aborted state; Next is enabled only once the
// work has stopped, and hands over to the historical downloader unless the page was aborted.
class Form9 : public WizardPage, private PackagePageHost {
    Q_OBJECT
  public:
    explicit Form9(WizardState& state, HistoryOpener openHistory = {}, QWidget* parent = nullptr);
    ~Form9() override;

    QLabel* headingLabel() const { return titleLabel(); }     // Label1
    QLabel* currentLabel() const { return current_; }         // Label2
    QLabel* taskLabel() const { return task_; }               // Label3
    QLabel* detailLabel() const { return detail_; }           // Label4
    QLabel* bytesLabel() const { return bytes_; }             // Label5
    QLabel* countLabel() const { return count_; }             // Label6
    QProgressBar* progressBar() const { return bar_; }        // ProgressBar1
    QLabel* failedHeading() const { return failedHeading_; }  // Label7
    QLabel* resultLabel() const { return result_; }           // Label8

    bool working() const { return working_; }
    bool aborted() const { return aborted_; }
    // The run's private package folder; empty once the page has closed.
    QString packageFolder() const;

    void cancelClicked() override;
    void nextClicked() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    void work();
    void showFinal(const PackageFinalDisplay& display);
    void showAborted();
    void handOver();

    // PackagePageHost
    void setBarVisible(bool visible) override;
    void setBarMaximum(qint64 maximum) override;
    void setBarValue(qint64 value) override;
    void setCountText(const QString& text) override;
    void setCaptionText(const QString& text) override;
    void bringToFront() override;
    void yield() override;
    bool ophouden() const override { return ophouden_; }
    void setTask(const QString& text) override;
    void setDetail(const QString& text) override;

    HistoryOpener openHistory_;
    std::unique_ptr<PackageFolder> folder_;
    QLabel* current_ = nullptr;
    QLabel* task_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* bytes_ = nullptr;
    QLabel* count_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* failedHeading_ = nullptr;
    QLabel* result_ = nullptr;
    qint64 barMaximum_ = 100;
    bool ophouden_ = false;
    bool aborted_ = false;
    bool working_ = false;
    bool started_ = false;
    bool closeAfterWork_ = false;
};

}  // namespace wizard
