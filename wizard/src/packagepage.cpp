/*
 * Runs the wizard page that downloads each chosen market's package, imports it, and hands over to
 * the historical downloader. Form9 starts PackagePageWork once, from a zero timer after the page
 * first shows. The work tries each market on the main site and then on the mirror. While downloads
 * failed and none succeeded, it offers a retry; it then imports what arrived and builds either a
 * list of failed markets with reasons or a closing text with the date from date.txt. The page is
 * the work's host, so its labels and bar show progress, and after a cancel they hold "Task
 * Aborted".
 */
#include "wizard/packagepage.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <climits>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/settings.h"
#include "data/webdownload.h"
#include "history/history.h"
#include "history/historyrules.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "shell/hoofdform.h"
#include "wizard/listsetup.h"

namespace wizard {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kEasyConfiguration = QStringLiteral("Easy Configuration");
// Its text gives the package date. It is fetched from the main site and then, when that reply is
// empty, from the mirror.
const QString kDateFile = QStringLiteral("date.txt");

QString packageUrl(const QString& folderUrl, const WizardMarket& m) {
    return packageFileUrl(folderUrl, QString::fromLatin1(m.code) + QStringLiteral(".exe"));
}

// The markets that have a package, in flag order (flags 5, 8 and 16 have none).
bool hasPackage(const WizardMarket& m) { return m.code[0] != '\0'; }

// A label shows CR LF as one line break.
QString shownLines(QString text) { return text.remove(QLatin1Char('\r')); }

}  // namespace

// ---- the work ----

std::optional<QDate> acceptPackageDate(const QString& reply, const QDate& today) {
    // Only a reply of exactly ten characters in yyyy/MM/dd form is tried. A reply with one
    // trailing line break has eleven characters and is refused.
    if (reply.size() != 10) return std::nullopt;
    const QDate date = QDate::fromString(reply, QStringLiteral("yyyy/MM/dd"));
    // A day to come cannot be in a package; the historical download would start after today.
    if (!date.isValid() || date > today) return std::nullopt;
    return date;
}

// With no date, only the two paragraphs about daily quotes remain. The date is shown in the
// locale's short format. Each paragraph ends in CR LF pairs, which shownLines strips for the
// label.
QString closingText(const std::optional<QDate>& packageDate) {
    QString text;
    if (packageDate) {
        const QString date = QLocale().toString(*packageDate, QLocale::ShortFormat);
        text += QStringLiteral("All data until ") + date + QStringLiteral(" has been downloaded") +
                kCrLf;
        text +=
            QStringLiteral("All data from ") + date +
            QStringLiteral(" until now will be downloaded now with the historical downloader.") +
            kCrLf + kCrLf;
    }
    text += QStringLiteral(
                "After this step you only need to download current quotes every day "
                "about 30 minutes after markets are closed.") +
            kCrLf + kCrLf;
    text += QStringLiteral(
                "Downloading of these current quotes goes very quickly, hundreds of "
                "quotes are downloaded and saved at once.") +
            kCrLf + kCrLf;
    return text;
}

QString listFailedReason() { return QStringLiteral("list not loaded"); }

// Every failure other than NotOnServer, Failed and None included, reads as "download failed".
QString downloadFailedReason(DownloadFailure failure) {
    return failure == DownloadFailure::NotOnServer ? QStringLiteral("not on the server")
                                                   : QStringLiteral("download failed");
}

// An empty reason means the market counts as imported in decideFinalDisplay and gets no line in
// the failed list.
QString importFailedReason(const MarketOutcome& outcome) {
    switch (outcome.kind) {
        case MarketOutcome::ImportedWhole:
            return QString();
        case MarketOutcome::Cancelled:
            return QStringLiteral("cancelled");
        case MarketOutcome::MetaStockNotRead:
            return QStringLiteral("MetaStock folders not read");
        case MarketOutcome::NoQuoteFiles:
            return QStringLiteral("no quotes in the package");
        case MarketOutcome::Refused:
            return QStringLiteral("unsafe package refused");
        case MarketOutcome::Damaged:
            return QStringLiteral("damaged package");
        case MarketOutcome::DiskFull:
            return QStringLiteral("disk full");
        case MarketOutcome::NotWritten:
            return QStringLiteral("export failed, see the log");
    }
    return QString();
}

HandOverStart handOverStart(const data::Settings& settings) {
    return history::canExamineFiles(settings) ? HandOverStart::ExamineFiles
                                              : HandOverStart::LastDownloadDate;
}

PackagePageWork::PackagePageWork(WizardState& state, PackagePageHost& host, PackageFolder& folder)
    : state_(state), host_(host), folder_(folder) {}

// Ends as Cancelled when a pass stops on a cancel or the import is cancelled, and as Closed when
// the retry question is declined. Otherwise it builds the final display and returns Finished.
PackageWorkEnd PackagePageWork::run() {
    host_.setTask(QStringLiteral("Downloading data..."));
    // "I will setup my lists later": nothing to download, wait for or export.
    if (!state_.wizardMarkets[kLaterFlag]) {
        host_.bringToFront();
        host_.yield();
        // Each pass downloads every selected market again, including markets that succeeded in an
        // earlier pass.
        for (;;) {
            if (!downloadPass()) {
                state_.wizardCancelled = true;
                return PackageWorkEnd::Cancelled;
            }
            // failures_ and success_ add up over all passes. A single success ends the loop even
            // when other markets failed; those markets then show in the failed list.
            if (failures_ == 0 || success_) break;
            const platform::Answer a = platform::msgBox(
                QStringLiteral("Unable to connect to the internet"), platform::Buttons::RetryCancel,
                platform::Icon::Critical, QStringLiteral("Warning"));
            if (a != platform::Answer::Retry) {
                state_.wizardCancelled = true;
                return PackageWorkEnd::Closed;
            }
            // A retry clears the cancelled state set by the pass or the question before
            // downloading again.
            state_.wizardCancelled = false;
        }
        // The wait begins: the last download's count and its caption go, as "Extracting..."
        // comes.
        host_.setCaptionText(QString());
        host_.setCountText(QString());
        PackageImport import(host_, folder_);
        // ophouden is checked as well, so a cancel that came after the last package still ends the
        // run as cancelled.
        if (!import.importPackages(downloadedPackages(state_, folder_)) || host_.ophouden()) {
            state_.wizardCancelled = true;
            return PackageWorkEnd::Cancelled;
        }
    }
    decideFinalDisplay();
    return PackageWorkEnd::Finished;
}

// Returns false only when ophouden is set after a market's turn. Each result moves the market
// between downloaded_ and notDownloaded_, so the latest pass decides its entry.
bool PackagePageWork::downloadPass() {
    host_.yield();
    for (const WizardMarket& m : kWizardMarkets) {
        if (!hasPackage(m)) continue;
        const auto flag = size_t(m.flag);
        // Markets whose list failed are not downloaded at all; decideFinalDisplay gives them the
        // list reason.
        if (state_.wizardMarkets[flag] && !state_.wizardListFailed[flag]) {
            DownloadFailure failure = DownloadFailure::None;
            if (downloadMarket(m, &failure)) {
                success_ = true;
                state_.wizardPackageFailed[flag] = false;
                downloaded_.insert(m.flag);
                notDownloaded_.erase(m.flag);
                // Never started: the package waits in the private folder for the import, which
                // reads it as data.
            } else {
                state_.wizardPackageFailed[flag] = true;
                downloaded_.erase(m.flag);
                notDownloaded_[m.flag] = failure;
                ++failures_;
            }
        }
        host_.bringToFront();
        host_.yield();
        if (host_.ophouden()) return false;
    }
    return true;
}

// Removes the old archive first, so downloadedPackages cannot pick up a stale file when this
// attempt fails or the folder is invalid.
bool PackagePageWork::downloadMarket(const WizardMarket& m, DownloadFailure* failure) {
    const QString code = QString::fromLatin1(m.code);
    const QString target = folder_.packageFile(code);
    QFile::remove(target);
    host_.setDetail(labelText(QString::fromUtf8(m.packageText)));
    *failure = DownloadFailure::Failed;
    if (!folder_.isValid()) {
        data::writeLog(QStringLiteral("package download: no private folder for ") + code);
        return false;
    }
    DownloadFailure site = DownloadFailure::None;
    if (downloadFileWithProgress(packageUrl(state_.packageBaseUrl, m), target, host_, {}, &site))
        return true;
    // A cancel during the first attempt is no reason to ask the mirror.
    if (host_.ophouden()) return false;
    DownloadFailure mirror = DownloadFailure::None;
    if (downloadFileWithProgress(packageUrl(state_.packageMirrorUrl, m), target, host_, {},
                                 &mirror))
        return true;
    // Missing only when neither server has it; otherwise a server may have it next time.
    if (site == DownloadFailure::NotOnServer && mirror == DownloadFailure::NotOnServer)
        *failure = DownloadFailure::NotOnServer;
    return false;
}

// Gives each packaged market at most one reason, in this order: list failed, then download failed,
// then import outcome. A market that was neither marked failed nor downloaded gets no line.
void PackagePageWork::decideFinalDisplay() {
    display_ = {};
    for (const WizardMarket& m : kWizardMarkets) {
        if (!hasPackage(m)) continue;
        const auto flag = size_t(m.flag);
        QString reason;
        if (state_.wizardListFailed[flag]) {
            reason = listFailedReason();
        } else if (state_.wizardPackageFailed[flag]) {
            const auto why = notDownloaded_.find(m.flag);
            // A failed market with no recorded failure reads as a plain download failure.
            reason = downloadFailedReason(why == notDownloaded_.end() ? DownloadFailure::Failed
                                                                      : why->second);
        } else if (downloaded_.count(m.flag) > 0) {
            // A package that arrived counts only once all its quotes reached every chosen format.
            const MarketOutcome* outcome = folder_.outcome(m.flag);
            // A downloaded market with no recorded outcome reads as "not imported", for example
            // when no MarketOutcome was set for it.
            reason = outcome ? importFailedReason(*outcome) : QStringLiteral("not imported");
        }
        if (!reason.isEmpty())
            display_.failedMarkets << labelText(QString::fromUtf8(m.failedName)) +
                                          QStringLiteral(" (") + reason + QLatin1Char(')');
    }
    // The date file is fetched only when every market succeeded; otherwise the page shows only the
    // failed list.
    if (!display_.failedMarkets.isEmpty()) return;

    QString reply = data::httpGetText(packageFileUrl(state_.packageBaseUrl, kDateFile));
    if (reply.isEmpty())
        reply = data::httpGetText(packageFileUrl(state_.packageMirrorUrl, kDateFile));
    // When no date is accepted, the closing text has no date lines and "datum" is left as it was.
    display_.packageDate = acceptPackageDate(reply, platform::today());
    if (display_.packageDate) {
        state_.packageDate = *display_.packageDate;
        // The historical downloader goes on from here.
        data::saveSetting(QStringLiteral("datum"), data::settingDateText(*display_.packageDate));
    } else if (!reply.isEmpty()) {
        // Only the first 40 characters of a refused reply reach the log.
        data::writeLog(QStringLiteral("package date not accepted: ") + reply.left(40));
    }
    display_.closingText = closingText(display_.packageDate);
}

// ---- the hand-over ----

history::History* openHistoryForHandOver(shell::Hoofdform& hoofdform) {
    // Checked before showHistory, because that call may open the window itself.
    const bool wasOpen = !hoofdform.childWindows(shell::Window::HistoryDownloader).empty();
    history::History* window = history::showHistory(hoofdform, false);
    // A window opened before the wizard read the lists and "datum" as they were then.
    if (wasOpen && window) window->takeStoredListsAndDate();
    return window;
}

// ---- Form9 ----

namespace {

PageLook packagePageLook() {
    PageLook look;
    look.bandPicture = false;
    look.backButton = false;
    look.nextCaption = "&Next";
    look.cancelCaption = "&Cancel";
    return look;
}

constexpr int kTextLeft = 2400;
constexpr int kTextWidth = 4185;

}  // namespace

// The folder is made once per page. The bar stays hidden until a download shows it, and Next stays
// disabled until showFinal or showAborted enables it.
Form9::Form9(WizardState& state, HistoryOpener openHistory, QWidget* parent)
    : WizardPage(state, QStringLiteral("Downloading........."), QString(), packagePageLook(),
                 parent),
      openHistory_(std::move(openHistory)),
      folder_(std::make_unique<PackageFolder>()) {
    setWindowTitle(QStringLiteral("Historical download"));
    band()->setObjectName(QStringLiteral("Frame3"));
    current_ =
        addLabel(QStringLiteral("Current task:"), kTextLeft, 1080, kTextWidth, 255, "Label2");
    task_ = addLabel(QString(), kTextLeft, 1440, kTextWidth, 255, "Label3");
    detail_ = addLabel(QString(), kTextLeft, 1800, kTextWidth, 495, "Label4");
    bytes_ = addLabel(QString::fromLatin1(kBytesCaption), kTextLeft, 2520, 1500, 255, "Label5");
    count_ = addLabel(QString(), kTextLeft + 1560, 2520, kTextWidth - 1560, 255, "Label6");
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    bar_->setTextVisible(false);
    place(bar_, kTextLeft, 2880, kTextWidth, 255);
    bar_->setVisible(false);
    failedHeading_ = addLabel(QString(), kTextLeft, 600, kTextWidth, 255, "Label7");
    failedHeading_->setVisible(false);
    result_ = addLabel(QString(), kTextLeft, 960, kTextWidth, 3600, "Label8");
    result_->setVisible(false);
    nextButton()->setEnabled(false);
}

Form9::~Form9() = default;

// Empty once done() has released the folder.
QString Form9::packageFolder() const { return folder_ ? folder_->path() : QString(); }

void Form9::showEvent(QShowEvent* event) {
    WizardPage::showEvent(event);
    // Later show events, such as after a hide, do not start the work again.
    if (started_) return;
    started_ = true;
    // The work runs once the page is on screen, from its own message loop.
    QTimer::singleShot(0, this, &Form9::work);
}

void Form9::work() {
    working_ = true;
    ophouden_ = false;
    // Cancelled is only the starting value; run() always sets end.
    PackageWorkEnd end = PackageWorkEnd::Cancelled;
    PackageFinalDisplay display;
    {
        // The work object lives only inside this block; its display is copied out before it is
        // destroyed.
        PackagePageWork w(state_, *this, *folder_);
        end = w.run();
        display = w.display();
    }
    // Cleared before showFinal and showAborted, so showAborted can enable Next.
    working_ = false;
    switch (end) {
        case PackageWorkEnd::Finished:
            showFinal(display);
            // A Cancel while the date file was read: the aborted state stands.
            if (aborted_) showAborted();
            break;
        case PackageWorkEnd::Cancelled:
            showAborted();
            break;
        case PackageWorkEnd::Closed:
            closeAfterWork_ = true;
            break;
    }
    // closeAfterWork_ may also have been set by done() while the work ran, in which case the page
    // closes now.
    if (closeAfterWork_) closePage();
}

void Form9::showFinal(const PackageFinalDisplay& display) {
    unsetCursor();
    nextButton()->setEnabled(true);
    cancelButton()->setEnabled(true);
    titleLabel()->setText(QStringLiteral("Next"));
    // The progress labels are emptied so that only the result text is left on the page.
    for (QLabel* l : {current_, task_, detail_, bytes_, count_}) l->setText(QString());
    if (!display.failedMarkets.isEmpty()) {
        failedHeading_->setText(QStringLiteral("These markets could not be downloaded:"));
        failedHeading_->setVisible(true);
        // Each failed market goes on its own line, joined with LF only.
        result_->setText(display.failedMarkets.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        result_->setVisible(true);
    } else {
        result_->setText(shownLines(display.closingText));
        result_->setVisible(true);
    }
    bringToFront();
    yield();
}

void Form9::showAborted() {
    // Next waits for the work: closing the page must not leave a download or an export running.
    nextButton()->setEnabled(!working_);
    // Cancel stays disabled, because cancelClicked ignores any click after the first abort.
    cancelButton()->setEnabled(false);
    count_->setText(QString());
    bytes_->setText(QString());
    detail_->setText(QString());
    bar_->setVisible(false);
    task_->setText(QStringLiteral("Task Aborted"));
}

// Nothing happens unless the user confirms. The flags are set before yielding, so events handled
// during the yield already see the cancel, and "Task Aborted" then replaces the task text.
void Form9::cancelClicked() {
    if (aborted_) return;
    if (platform::msgBox(QStringLiteral("Are you sure"), platform::Buttons::YesNo,
                         platform::Icon::Question, kEasyConfiguration) != platform::Answer::Yes)
        return;
    ophouden_ = true;
    state_.wizardCancelled = true;
    platform::yieldEvents();
    aborted_ = true;
    showAborted();
}

// Ignored while the work runs. After an abort, the page closes without a hand-over.
void Form9::nextClicked() {
    if (working_) return;
    if (!aborted_) handOver();
    closePage();
}

void Form9::handOver() {
    // The QPointer becomes null if the history window is deleted, which the check after the run
    // relies on.
    QPointer<history::History> window = openHistory_ ? openHistory_() : nullptr;
    if (!window) return;
    window->listsOption()->setChecked(true);
    if (handOverStart(data::settings()) == HandOverStart::ExamineFiles) {
        window->examineBox()->setChecked(true);
    } else {
        // An examine box left ticked from before would not start from the package date.
        window->examineBox()->setChecked(false);
        window->setStartToLastDownload();
    }
    // The page is hidden before the run, so the history window is the one in front while it works.
    hide();
    window->startWizardHandOverRun();
    // Go may have closed the window (after a MetaStock history it hands over to the current
    // quotes and closes): only a window still there comes to the front.
    if (window && window->isVisible()) {
        if (QMdiSubWindow* sub = window->subWindow()) {
            if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
            sub->raise();
        }
        window->window()->raise();
    }
}

// While working, the close is only remembered; work() calls closePage once run() returns.
void Form9::done(int result) {
    if (working_) {
        // Closed only once the work has stopped.
        closeAfterWork_ = true;
        return;
    }
    // The run's packages and quote files go with the page.
    folder_.reset();
    WizardPage::done(result);
}

// ---- the page as the work's host ----

void Form9::setBarVisible(bool visible) { bar_->setVisible(visible); }

// barMaximum_ keeps the full 64-bit value, while the bar gets it clamped to INT_MAX; a maximum of
// 3000000000 sets the bar's maximum to 2147483647.
void Form9::setBarMaximum(qint64 maximum) {
    barMaximum_ = maximum;
    bar_->setMaximum(int(qMin<qint64>(maximum, INT_MAX)));
}

void Form9::setBarValue(qint64 value) {
    // Values above the last maximum are ignored, so the bar keeps its last value; values the int
    // range cannot hold are clamped.
    if (value <= barMaximum_) bar_->setValue(int(qMin<qint64>(value, INT_MAX)));
}

void Form9::setCountText(const QString& text) {
    // After an abort, only clearing is let through, so a download still reading cannot write its
    // count over the aborted page.
    if (!aborted_ || text.isEmpty()) count_->setText(text);
}

void Form9::setCaptionText(const QString& text) {
    if (!aborted_ || text.isEmpty()) bytes_->setText(text);
}

void Form9::bringToFront() {
    // Already in front: nothing to do (asked after every read of a download).
    if (!isActiveWindow()) raise();
}

void Form9::yield() { platform::yieldEvents(); }

void Form9::setTask(const QString& text) {
    // "Task Aborted" stays until the page closes.
    if (!aborted_) task_->setText(text);
}

void Form9::setDetail(const QString& text) {
    if (!aborted_) detail_->setText(text);
}

}  // namespace wizard
