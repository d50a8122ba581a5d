#pragma once

// How the MetaStock export answers a failing library call: each caller has its own rule, but
// all ask the same question when another program holds the folder.

#include <QString>

#include "data/errorlog.h"
#include "platform/metalib.h"
#include "platform/status.h"

namespace xport {
class MetaStockRun;
}

namespace xport::detail {

enum class ErrorRule {
    Lookup,  // 1603, 1607, 1657 skip; 1652 asks; others go to the shared error dialog
    Writer,  // 1652 asks; others skip
    Prompt,  // 1607 skips; 1652 asks; others go to the shared error dialog
};

enum class StepResult { Done, Skipped, Abort };

// "The Metastock Database is in use by another program, please close it": true for OK.
[[nodiscard]] bool askFolderInUse();

// What to do after the failure of one attempt: Retry, or a final answer.
enum class Decision { Retry, Skip, Abort };
Decision decide(ErrorRule rule, const platform::Status& error);

// Runs one library call under the rule until it succeeds or the answer ends it. Every failure
// is written to the program log by its description.
template <typename Step>
StepResult metaStep(ErrorRule rule, Step&& step) {
    for (;;) {
        const platform::Status st = step();
        if (st.ok()) return StepResult::Done;
        data::writeLog(st.description());
        switch (decide(rule, st)) {
            case Decision::Retry:
                continue;
            case Decision::Skip:
                return StepResult::Skipped;
            case Decision::Abort:
                return StepResult::Abort;
        }
    }
}

// Opens the folder for writing; what the writer repaired there after a change of an earlier
// writer stopped halfway goes to the program log, a line each.
platform::Status openForWriting(platform::metalib::metaWriter& writer, const QString& folder);
// The writer's repairs and mends so far into the program log.
void logRepairs(platform::metalib::metaWriter& writer);

// The log lines of the writers: numbers with a leading blank, a minus sign for negatives.
QString logNumber(double value);

// A yield of a writer or lookup: paced by the run when there is one, else at once.
void yieldEvents(MetaStockRun* run);

// Writes the program log only when logging is on, so that lines are not built for nothing.
bool logging();

}  // namespace xport::detail
