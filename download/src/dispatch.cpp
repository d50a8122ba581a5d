// The ready handler of the loader elements: what a finished batch changes in the symbol table,
// the bookkeeping tables and the export files.

#include <QHash>
#include <QSet>
#include <memory>
#include <vector>

#include "data/clsdata.h"
#include "data/errorlog.h"
#include "data/symbols.h"
#include "download/quoterun.h"
#include "download/writing.h"
#include "export/excel.h"
#include "platform/events.h"
#include "quotes/loader.h"
#include "quotes/tickeronderzoek.h"

namespace download {

namespace {

// Symbols of these markets are never found under another symbol: no check, booked as failed.
bool isUncheckedMarket(const QString& symbol) {
    const QString end = symbol.right(3).toUpper();
    return end == QLatin1String(".KL") || end == QLatin1String(".KA");
}

// The names handed over with the batch, by requested symbol (without case).
QHash<QString, QString> storedNames(const quotes::QuoteBatch& batch) {
    QHash<QString, QString> names;
    for (int k = 0; k < quotes::kBatchSlots; ++k) {
        const QString& symbol = batch.symbols[static_cast<size_t>(k)];
        if (!symbol.isEmpty()) names.insert(symbol.toUpper(), batch.names[static_cast<size_t>(k)]);
    }
    return names;
}

}  // namespace

void QuoteRun::dispatchQuotes(int index) {
    quotes::loader* element = loaders_[static_cast<size_t>(index)].get();
    const data::Settings& prefs = data::settings();
    // Every way out frees the element.
    struct Free {
        quotes::loader* l;
        ~Free() { l->klaar = true; }
    } freeOnExit{element};
    if (runState_.stopDownload || !state_) return;

    quotes::QuoteBatch batch = element->batch();
    const bool pass3 = element->blAgain();
    const bool pass4 = element->blAgain2();

    // Names: a stored name that does not hold the service's name takes it.
    const QHash<QString, QString> names = storedNames(batch);
    for (const quotes::QuoteRow& row : batch.rows) {
        if (row.symbol.isEmpty()) continue;
        const QString stored = names.value(row.symbol.toUpper());
        if (stored.isEmpty()) {
            state_->bookName(row.symbol, row.name);
            continue;
        }
        // Mostly the stored name holds the service's name as it is, and then in capitals too:
        // the capitals are made only when it does not.
        if (stored == row.name || stored.contains(row.name)) continue;
        if (!stored.toUpper().contains(row.name.toUpper())) state_->bookName(row.symbol, row.name);
    }
    // A requested alias goes back to the symbol of the symbol table.
    auto& flags = elementAliasFlags_[static_cast<size_t>(index)];
    for (int k = 0; k < quotes::kBatchSlots; ++k) {
        if (!flags[static_cast<size_t>(k)]) continue;
        flags[static_cast<size_t>(k)] = false;
        const QString& requested = batch.symbols[static_cast<size_t>(k)];
        for (quotes::QuoteRow& row : batch.rows)
            if (!row.symbol.isEmpty() && row.symbol == requested)
                row.symbol = data::symbolAlias(row.symbol);
    }

    if (!element->DownloadOk()) {
        data::writeLog(QStringLiteral("Download failed"));
        for (const QString& symbol : batch.symbols) {
            if (symbol.isEmpty()) continue;
            state_->bookFailed(symbol);
            state_->noteFailed(symbol);
        }
        return;
    }

    if (!element->foundall()) {
        data::writeLog(QStringLiteral("Some quotes were not found"));
        QStringList refetch;
        if (!batch.notfound.isEmpty() && pass4) {
            // Every check's page is asked for at once; the checks then read them in turn.
            std::vector<std::unique_ptr<quotes::clsTickeronderzoek>> checkers;
            for (const QString& symbol : batch.notfound) {
                auto checker = std::make_unique<quotes::clsTickeronderzoek>();
                checker->setRun(&runState_);
                checker->setTicker(symbol);
                if (!symbol.isEmpty() && !isUncheckedMarket(symbol)) checker->goAhead();
                checkers.push_back(std::move(checker));
            }
            for (qsizetype i = 0; i < batch.notfound.size(); ++i) {
                const QString& symbol = batch.notfound[i];
                if (symbol.isEmpty() || isUncheckedMarket(symbol)) continue;
                host_.setPanel(1, QStringLiteral("Checking symbol"));
                host_.setPanel(2, symbol);
                platform::yieldEvents();
                if (runState_.stopDownload) return;
                quotes::clsTickeronderzoek& checker = *checkers[static_cast<size_t>(i)];
                checker.go();
                if (checker.changed()) {
                    const QString newSymbol = checker.newticker();
                    data::writeLog(symbol + QStringLiteral(" changed to ") + newSymbol);
                    data::clsData bookkeeping;
                    if (!bookkeeping.changeticker(symbol, newSymbol))
                        data::writeLog(QStringLiteral("symbol table not changed for ") + symbol);
                    renameExportFiles(symbol, newSymbol, runState_, state_->metaStock.get());
                    state_->noteRenamed(symbol, newSymbol);
                    refetch << newSymbol;
                } else {
                    state_->bookNotFound(symbol, QString(), false);
                }
            }
        }
        if (!refetch.isEmpty()) {
            const int againIndex = addElement();
            quotes::loader& again = *loaders_[static_cast<size_t>(againIndex)];
            (void)again.setTickers(refetch);  // at most the batch's 120 symbols
            again.klaar = false;
            startElement(againIndex);
            platform::yieldEvents();
        }
        for (qsizetype i = 0; i < batch.notfound.size(); ++i) {
            const QString& symbol = batch.notfound[i];
            if (symbol.isEmpty()) continue;
            if (isUncheckedMarket(symbol)) {
                state_->bookFailed(symbol);
                continue;
            }
            state_->noteNotFound(symbol);
            state_->bookNotFound(symbol, batch.notfoundName.value(i), pass3);
        }
        for (const QString& symbol : batch.SymbolsVerworpen) {
            if (symbol.isEmpty()) continue;
            state_->noteRejected(symbol);
            if (pass4)
                state_->bookRejected(symbol);
            else
                state_->bookNotFound(symbol, QString(), false);
        }
    }

    WriteContext context;
    context.status = [this](const QString& text) { host_.setPanel(2, text); };
    context.symbolsQueued = symbolsQueued_;
    if (prefs.useExcel && static_cast<size_t>(index) < ewriters_.size())
        context.excel = ewriters_[static_cast<size_t>(index)].get();
    context.files = state_->files;
    context.metaStock = state_->metaStock.get();
    context.formatsLeftOut = &state_->formatsLeftOut;
    QSet<QString> notWritten;
    context.notWritten = [&](const QString& symbol) { notWritten.insert(symbol); };
    context.run = &runState_;
    if (!writeCurrentQuotes(batch.rows, context)) return;
    for (const quotes::QuoteRow& row : batch.rows) {
        if (row.symbol.isEmpty() || row.date == 0) continue;
        if (notWritten.contains(row.symbol)) {
            // A format could not take it: not downloaded, as the report lists it.
            state_->noteFailed(row.symbol);
            state_->bookFailed(row.symbol);
        } else {
            state_->noteWritten(row.symbol);
        }
    }
}

}  // namespace download
