// The symbol collector and the loader pool of the current-data downloader: one pass reads its
// symbols, cuts them into batches of at most 120 and runs them through loader elements.

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/programdb.h"
#include "data/symbols.h"
#include "download/quoterun.h"
#include "export/excel.h"
#include "export/metastockrun.h"
#include "export/msdatabaseload.h"
#include "platform/database.h"
#include "platform/events.h"
#include "platform/http.h"
#include "quotes/loader.h"

namespace download {

namespace {

// The rows of the pass, read under the error dialog (Retry reads again).
[[nodiscard]] bool readRows(platform::Database& db, data::CollectorPass pass,
                            const ListChoice& choice, std::vector<data::RunSymbol>* out) {
    return data::runStep([&] { return data::clsData::readCollectorRows(db, pass, choice, out); });
}

}  // namespace

int QuoteRun::addElement() {
    const int index = static_cast<int>(loaders_.size());
    auto element = std::make_unique<quotes::loader>();
    element->setPacingTimer(&pacing_);
    element->setRun(&runState_);
    QObject::connect(element.get(), &quotes::loader::ready, element.get(),
                     [this, index] { batchReady(index); });
    loaders_.push_back(std::move(element));
    elementAliasFlags_.emplace_back();
    answered_.push_back(0);
    // Element 0 of the Excel writers is always there; the others follow the loaders while Excel
    // is on, each writing to the run's workbook.
    if (index == 0 || (data::settings().useExcel && static_cast<int>(ewriters_.size()) == index)) {
        auto writer = std::make_unique<xport::ewriter>();
        writer->setRun(&runState_);
        if (index > 0) writer->filename(ewriters_[static_cast<size_t>(index - 1)]->filename());
        ewriters_.push_back(std::move(writer));
    }
    return index;
}

void QuoteRun::startElement(int index) {
    handoverOrder_.push_back(index);
    loaders_[static_cast<size_t>(index)]->go();
}

void QuoteRun::batchReady(int index) {
    answered_[static_cast<size_t>(index)] = 1;
    // A handler that yields may see later answers come in: they wait for it to return.
    if (dispatching_) return;
    dispatching_ = true;
    while (!handoverOrder_.empty() && answered_[static_cast<size_t>(handoverOrder_.front())]) {
        const int next = handoverOrder_.front();
        handoverOrder_.pop_front();
        answered_[static_cast<size_t>(next)] = 0;
        dispatchQuotes(next);
    }
    dispatching_ = false;
}

void QuoteRun::unloadElements() {
    while (loaders_.size() > 1) loaders_.pop_back();
    elementAliasFlags_.resize(loaders_.size());
    answered_.resize(loaders_.size());
    while (ewriters_.size() > 1) ewriters_.pop_back();
}

void QuoteRun::waitForPool() {
    const bool excel = data::settings().useExcel;
    // The last batch has often been handled by the time the collector gets here: the pool is
    // looked at before each wait, so that a pass does not end with a wait for nothing.
    for (bool first = true;; first = false) {
        if (!first) platform::waitEvents(5);
        bool loadersIdle = true, writersIdle = true;
        for (const auto& l : loaders_)
            if (l->Busy()) loadersIdle = false;
        if (!handoverOrder_.empty()) loadersIdle = false;  // a batch waits for its turn
        if (excel)
            for (const auto& w : ewriters_)
                if (w->Busy()) writersIdle = false;
        if (!host_.panel(1).isEmpty() && loadersIdle) host_.setPanel(1, QString());
        if (loadersIdle && writersIdle) return;
    }
}

bool QuoteRun::createRunFiles() {
    const data::Settings& s = data::settings();
    if (s.useVision) state_->files.vision = visionFile_ = xport::newVisionFile(runState_, false);
    if (s.useVikingen)
        state_->files.vikingen = vikingenFile_ = xport::newVikingenFile(runState_, false);
    if (s.useExcel) {
        const QString workbook = xport::newExcelFile(runState_, false);
        // The user gave up on the workbook: the run goes on as a stopped one.
        if (workbook.isEmpty()) runState_.stopDownload = true;
        ewriters_.front()->filename(workbook);
    }
    if (s.useMetastock) {
        host_.rebuildMetaStock(runState_);
        // Made after the rebuild, which empties the folder table the run reads.
        state_->metaStock = std::make_unique<xport::MetaStockRun>();
    }
    return true;
}

void QuoteRun::collectSymbols(Pass pass) {
    const bool firstPass = pass == Pass::OwnServer;
    if (firstPass && !createRunFiles()) return;
    qint64 total = 0;
    int batchCount = 0;
    host_.setPanel(1, QStringLiteral("Collecting Symbols...."));
    if (firstPass) {
        data::writeLog(QStringLiteral("Creating tempfiles"));
        if (!xport::startBulkFiles(runState_, xport::BulkWriter::CurrentQuotes)) return;
        data::writeLog(QStringLiteral("Finished creating tempfiles"));
    }

    ListChoice choice = host_.listChoice();
    choice.schedulerMode = schedulerMode_;
    data::writeLog(QStringLiteral("Collecting symbols"));
    std::vector<data::RunSymbol> rows;
    if (!readRows(state_->symbolReader, pass, choice, &rows)) return;
    data::writeLog(QStringLiteral("Finished collecting symbols"));
    rowsCollected_ += static_cast<qint64>(rows.size());
    if (rows.empty()) return;

    host_.setPanel(1, QStringLiteral("Setting up connection...."));
    const qint64 rowCount = static_cast<qint64>(rows.size());
    host_.setProgressMaximum(static_cast<int>(rowCount));
    host_.setProgress(1);
    QStringList symbols(quotes::kBatchSlots), names(quotes::kBatchSlots);
    for (qint64 position = 0; position < rowCount; ++position) {
        // A row takes microseconds: the message loop and the progress bar get every 16th row
        // (and the last), which no one can tell from every row, at a fraction of the cost.
        if (position % 16 == 0 || position + 1 == rowCount) {
            platform::yieldEvents();
            host_.setProgress(static_cast<int>(position + 1));
        }
        // Rows already placed in an unfinished batch are never requested.
        if (runState_.stopDownload) break;
        const data::RunSymbol& row = rows[static_cast<size_t>(position)];
        symbols[batchCount] = data::symbolAlias2(row.symbol);
        names[batchCount] = row.name;
        if (symbols[batchCount] != row.symbol) aliasFlags_[static_cast<size_t>(batchCount)] = true;
        ++batchCount;
        if (batchCount + total != rowCount && batchCount != quotes::kBatchSlots) continue;

        total += batchCount;
        symbolsQueued_ = total;
        host_.setPanel(1, QStringLiteral("Downloading %1 quotes....").arg(total));
        platform::yieldEvents();
        int element = 0;
        if (total > quotes::kBatchSlots) {
            element = -1;
            for (int i = 1; i < loaderCount() && element < 0; ++i)
                if (loaders_[static_cast<size_t>(i)]->klaar) element = i;
            if (element < 0) element = addElement();
        }
        quotes::loader& l = *loaders_[static_cast<size_t>(element)];
        l.ownDatabase = pass == Pass::OwnServer;
        l.setBlAgain(pass == Pass::Again);
        l.setBlAgain2(pass == Pass::Again2);
        (void)l.setTickers(symbols);  // never more than 120 slots
        l.setYahoonames(names);
        elementAliasFlags_[static_cast<size_t>(element)] = aliasFlags_;
        aliasFlags_.fill(false);
        l.klaar = false;
        host_.batchStarted(static_cast<int>(pass), element, symbols.mid(0, batchCount));
        startElement(element);
        platform::yieldEvents();
        std::fill(symbols.begin(), symbols.end(), QString());
        std::fill(names.begin(), names.end(), QString());
        batchCount = 0;
    }
    waitForPool();
    host_.setPanel(2, QString());
    unloadElements();
}

}  // namespace download
