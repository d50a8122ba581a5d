#pragma once

#include <memory>

#include "export/metastockrun.h"
#include "metastock/metasteps.h"
#include "platform/metalib.h"

namespace xport::detail {

// The writer of one folder for one change: the run's, which stays open across quotes, or one
// of the caller's own, opened now and closed when the change is over.
class FolderWriter {
  public:
    FolderWriter(MetaStockRun* run, platform::metalib::metaWriter* own = nullptr)
        : run_(run), own_(own) {}
    ~FolderWriter() { close(); }
    FolderWriter(const FolderWriter&) = delete;
    FolderWriter& operator=(const FolderWriter&) = delete;

    platform::Status open(const QString& folder) {
        if (run_) {
            writer_ = nullptr;
            return run_->writer(folder, &writer_);
        }
        if (!own_) {
            mine_ = std::make_unique<platform::metalib::metaWriter>();
            own_ = mine_.get();
        }
        writer_ = own_;
        return openForWriting(*own_, folder);
    }
    bool isOpen() const { return writer_ != nullptr; }
    platform::metalib::metaWriter* operator->() const { return writer_; }
    // An own writer closes its folder; the run's keeps it.
    void close() {
        if (!run_ && writer_) (void)writer_->closeFolder();  // cannot fail
        writer_ = nullptr;
    }

  private:
    MetaStockRun* run_;
    platform::metalib::metaWriter* own_;
    std::unique_ptr<platform::metalib::metaWriter> mine_;
    platform::metalib::metaWriter* writer_ = nullptr;
};

// A call on a writer that may not be open: 1603 as the library answers without a folder.
template <typename Call>
platform::Status onWriter(const FolderWriter& w, Call&& call) {
    if (!w.isOpen())
        return platform::Status::error(platform::metalib::kNothingCurrent,
                                       QStringLiteral("No MetaStock folder is open"));
    return call();
}

// One change on the writer, under the writers' error rule.
template <typename Call>
StepResult writerStep(const FolderWriter& w, Call&& call) {
    return metaStep(ErrorRule::Writer, [&] { return onWriter(w, call); });
}

// Selects the security; the index dates the selection mended go to the log.
inline platform::Status selectLogged(const FolderWriter& w, const QString& symbol) {
    const platform::Status st = w->selectSecurity(symbol);
    if (w.isOpen()) logRepairs(*w.operator->());
    return st;
}

// A change of one security: the run's writer serves every quote, so the security is chosen
// again before each change.
template <typename Call>
StepResult securityStep(const FolderWriter& w, const QString& symbol, Call&& call) {
    return writerStep(w, [&] {
        if (platform::Status st = selectLogged(w, symbol); !st.ok()) return st;
        return call();
    });
}

}  // namespace xport::detail
