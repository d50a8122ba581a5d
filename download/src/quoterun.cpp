#include "download/quoterun.h"

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/settings.h"
#include "data/shellroutines.h"
#include "data/webdownload.h"
#include "download/dialogs.h"
#include "export/amibroker.h"
#include "export/bulkfiles.h"
#include "export/excel.h"
#include "export/metastockrun.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "quotes/loader.h"

namespace download {

QuoteRun::QuoteRun(QuoteRunHost& host) : host_(host) {
    (void)addElement();  // element 0 stays for the run object's lifetime
}

QuoteRun::~QuoteRun() = default;

QuoteRun::Outcome QuoteRun::go(bool schedulerMode) {
    if (running_) return Outcome::Refused;
    data::Globals& g = data::g();
    const data::Settings& prefs = data::settings();
    const bool currentMode = !schedulerMode;
    // Offered before the run shows itself busy: an accepted update closes every window, the
    // downloader too, and a busy window would refuse.
    data::checkNewVersionOnce();
    if (g.programEnding) return Outcome::Refused;  // the update's setup runs; the program ends
    host_.setPanel(1, QStringLiteral("Loading symbol information"));
    host_.setPanel(2, QStringLiteral("Please wait..."));
    host_.setPanel(1, QStringLiteral("Collecting symbols"));
    host_.setPanel(2, QString());
    pacing_.setInterval(prefs.requestDelayMs);
    pacing_.disable();             // the first request of the run does not wait
    runState_ = data::RunState();  // nothing of an earlier run reaches this one

    data::clearLog();
    if (currentMode) data::checkExportFolders();
    if (!data::anyExportFormatSelected()) {
        data::warnNoExportFormatCurrent([this] {
            host_.setPanel(1, QString());
            host_.setPanel(2, QString());
        });
        runState_.stopDownload = true;
        return Outcome::Refused;
    }
    data::closeAllFiles();
    runState_.autoPlaceNewSymbols = true;
    runState_.askStartFolder = prefs.folderMetastock;

    running_ = true;
    schedulerMode_ = schedulerMode;
    rowsCollected_ = 0;
    state_ = std::make_unique<CurrentRun>();
    host_.lockControls();
    {
        data::clsData& bookkeeping = state_->bookkeeping();
        BookingScope booking(bookkeeping.db);
        // An aborted clearing ends the run as a stop does: nothing is fetched on stale tables.
        if (currentMode && !(bookkeeping.leegvervallen(false, false) &&
                             bookkeeping.leegnewtickers() && bookkeeping.leegnietgelukt()))
            runState_.stopDownload = true;
        if (!state_->rememberEarlierNotFound(bookkeeping)) runState_.stopDownload = true;
    }
    host_.setBusyPointer(true);

    if (!runState_.stopDownload) {
        collectSymbols(Pass::OwnServer);
        collectSymbols(Pass::Regional);
    }
    for (Pass pass : {Pass::Again, Pass::Again2}) {
        if (runState_.stopDownload) break;
        host_.setProgress(0);
        {
            // What the passes before booked goes in first, in one transaction with the clearing.
            data::clsData& bookkeeping = state_->bookkeeping();
            BookingScope booking(bookkeeping.db);
            // An Abort drops the bookings left, as it ended a batch's handling.
            (void)state_->storeBookings(bookkeeping);
            if (!bookkeeping.leegvervallen(true, true)) break;
        }
        collectSymbols(pass);
    }

    state_->symbolReader.close();  // the passes are over
    xport::closeBulkFiles(runState_, xport::BulkFamily::CurrentQuotes);
    // The MetaStock folders go back to other programs.
    state_->metaStock.reset();
    {
        data::clsData& bookkeeping = state_->bookkeeping();
        (void)state_->reconcileReport(bookkeeping);
    }
    if (!runState_.stopDownload) finishExports();
    // Resume starts from this date: only a run that went through and brought quotes sets it.
    if (!runState_.stopDownload && state_->wroteAny())
        data::saveSetting(QStringLiteral("datum"), data::settingDateText(platform::today()));
    host_.setPanel(1, QString());
    host_.setPanel(2, QString());
    host_.setBusyPointer(false);
    state_.reset();
    running_ = false;
    // Without a word a Go on an empty list looks like a Go that did not take.
    if (currentMode && !runState_.stopDownload && rowsCollected_ == 0)
        platform::msgBox(QStringLiteral("No symbols to download"), platform::Buttons::Ok,
                         platform::Icon::None, g.appTitle);
    return Outcome::Ended;
}

void QuoteRun::finishExports() {
    const data::Settings& g = data::settings();
    if (g.useAmibroker) {
        host_.setPanel(2, QStringLiteral("Exporting to Amibroker..."));
        xport::amiBrokerImport();
        host_.setPanel(2, QString());
    }
    if (g.usePrn) {
        host_.setPanel(2, QStringLiteral("Exporting to PRN..."));
        xport::saveBulkExportFile(runState_, false, false);
        host_.setPanel(2, QString());
    }
    if (g.useEasyCharts) {
        host_.setPanel(2, QStringLiteral("Exporting to PRN..."));
        xport::saveBulkExportFile(runState_, false, true);
        host_.setPanel(2, QString());
    }
}

void QuoteRun::stop() { runState_.stopDownload = true; }

}  // namespace download
