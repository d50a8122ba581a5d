#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "data/runstate.h"
#include "export/bulkfiles.h"
#include "quotes/quotereply.h"

namespace xport {
class ewriter;
class MetaStockRun;
}  // namespace xport

// Writing the found quotes of one current-quote batch into every switched-on export format, and
// carrying a changed symbol's export data over to its new symbol.
namespace download {

// The quote rows of one batch as the dispatch snapshot holds them: found quotes from slot 0 on,
// empty symbols behind them.
using QuoteRows = std::array<quotes::QuoteRow, quotes::kBatchSlots>;

// What the writing of one batch needs of its run and window.
struct WriteContext {
    // Status panel 2 of the downloader window.
    std::function<void(const QString&)> status;
    // The symbols handed to loaders so far in this pass (the once-per-block status texts).
    qint64 symbolsQueued = 0;
    // The batch's Excel writer element; null while the Excel export is off.
    xport::ewriter* excel = nullptr;
    // This run's Vision 2000 and Vikingen files.
    xport::RunFiles files;
    // The run's MetaStock context (one per run); null writes without one.
    xport::MetaStockRun* metaStock = nullptr;
    // The per-symbol formats the run goes on without after their files failed. While set, a
    // format whose file fails is asked about once (stop the run, or go on without it) instead
    // of a message per file; null: each failure is shown.
    QStringList* formatsLeftOut = nullptr;
    // Told each symbol of the batch that a per-symbol format could not take.
    std::function<void(const QString&)> notWritten;
    // The run's state: its stop flag, bulk files and MetaStock placement. Required.
    data::RunState* run = nullptr;
};

// Writes the rows into every export format that is switched on, block by block. Zero prices are
// replaced in `rows` by the bulk block (later blocks see that). False when the user chose Abort
// in the error dialog: every open file is then closed and the blocks after it did not run.
[[nodiscard]] bool writeCurrentQuotes(QuoteRows& rows, const WriteContext& context);

// Carries the export data of a changed symbol over to the new symbol: the MetaStock security
// (when MetaStock is on) and the per-symbol files of the switched-on formats, found under the
// names the writers give them. When the new symbol has a file already, the old file's days are
// merged into it by date (the new file's line wins a shared day); the old file goes only once
// the new one holds its days. Files named after the security's name keep their name. Failures
// are skipped without a message (the log says why).
void renameExportFiles(const QString& strOud, const QString& strNieuw, data::RunState& run,
                       xport::MetaStockRun* metaStock = nullptr);

}  // namespace download
