#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "data/runstate.h"
#include "download/currentrun.h"
#include "quotes/quotereply.h"
#include "quotes/requests.h"

namespace quotes {
class loader;
}
namespace xport {
class ewriter;
}

// The current-quote run without its window: Go! reads the chosen lists in four passes, hands
// batches of at most 120 symbols to a pool of quote loaders, books what they did not find and
// writes what they found into every switched-on format. The downloader window and the scheduler
// drive it; what it shows goes through its host.
namespace download {

// What the run shows and reads of the window that drives it.
class QuoteRunHost {
  public:
    virtual ~QuoteRunHost() = default;
    // Status panels 1 and 2.
    virtual QString panel(int n) const = 0;
    virtual void setPanel(int n, const QString& text) = 0;
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgress(int value) = 0;
    // Which lists a pass reads; asked at the start of each pass (the run sets the mode).
    virtual ListChoice listChoice() const = 0;
    // The run has begun: Go! and the choices are locked until it ends.
    virtual void lockControls() = 0;
    // The busy pointer while the passes run.
    virtual void setBusyPointer(bool busy) = 0;
    // MetaStock is on: its folder table is rebuilt (a modal progress window) before the run;
    // its Cancel sets the run's stop flag.
    virtual void rebuildMetaStock(data::RunState& run) = 0;
    // A batch was handed to a loader element (pass 1 to 4, element index, its symbols).
    virtual void batchStarted(int pass, int element, const QStringList& symbols) = 0;
};

class QuoteRun {
  public:
    // Element 0 of the loader pool is made here and stays for the run object's lifetime.
    explicit QuoteRun(QuoteRunHost& host);
    ~QuoteRun();
    QuoteRun(const QuoteRun&) = delete;
    QuoteRun& operator=(const QuoteRun&) = delete;

    enum class Outcome {
        Refused,  // nothing ran: a run is under way, no export format, or the program ends
        Ended,    // the run went to its end or was stopped
    };

    // One whole run; returns when it has ended. In scheduler mode it leaves the bookkeeping
    // tables and the export-folder check to the scheduler.
    Outcome go(bool schedulerMode);
    // Stop: the batches still out are dropped and no later pass starts.
    void stop();
    bool running() const { return running_; }
    // The state of the run under way, or of the last one until the next Go! makes it afresh:
    // its stop flag, bulk files, Excel numbering and MetaStock placement. The scheduler reads
    // its stop flag.
    data::RunState& runState() { return runState_; }

    // The pacing timer the loaders share.
    quotes::PacingTimer& pacing() { return pacing_; }
    // The loader elements loaded now (element 0 always).
    int loaderCount() const { return static_cast<int>(loaders_.size()); }
    // The Vision 2000 and Vikingen files of the last run that made them.
    const QString& visionFile() const { return visionFile_; }
    const QString& vikingenFile() const { return vikingenFile_; }

  private:
    void collectSymbols(Pass pass);
    [[nodiscard]] bool createRunFiles();
    int addElement();
    void unloadElements();
    void waitForPool();
    // Starts element `index` on the batch it was given.
    void startElement(int index);
    // A batch's answer is in: the ready handler runs for the batches in the order they were
    // handed over, whatever order their answers come in, so the files' lines do not depend on
    // the network's timing.
    void batchReady(int index);
    // The ready handler of element `index`.
    void dispatchQuotes(int index);
    void finishExports();

    QuoteRunHost& host_;
    data::RunState runState_;
    bool running_ = false;
    bool schedulerMode_ = false;
    std::unique_ptr<CurrentRun> state_;
    std::vector<std::unique_ptr<quotes::loader>> loaders_;
    std::vector<std::unique_ptr<xport::ewriter>> ewriters_;
    // Per slot of the batch being collected: an alias was requested in place of the stored
    // symbol. Handed over with the batch to its element.
    std::array<bool, quotes::kBatchSlots + 1> aliasFlags_{};
    // The alias marks of each element's batch: a later batch is often handed over before an
    // earlier one is handled, so the marks cannot be shared.
    std::vector<std::array<bool, quotes::kBatchSlots + 1>> elementAliasFlags_;
    std::deque<int> handoverOrder_;  // the elements started and not yet handled, in order
    std::vector<char> answered_;     // per element: its batch waits for its turn
    bool dispatching_ = false;
    qint64 symbolsQueued_ = 0;
    qint64 rowsCollected_ = 0;  // rows the passes of this run read from the lists
    QString visionFile_, vikingenFile_;
    quotes::PacingTimer pacing_{1000};
};

}  // namespace download
