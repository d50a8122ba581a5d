#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "platform/metalib.h"
#include "platform/status.h"

// The Forex feed's side of MetaStock: the window's writer and reader, the folder check that
// makes every listed symbol a security, and the writing of one intraday bar.
namespace forex {

// Presses the refresh button of a symbol's chart in a running MetaStock. On Windows it found
// MetaStock's chart window and pressed its toolbar from outside; Linux runs no MetaStock and
// offers no service to press another program's toolbar, so the program's form does nothing.
class ChartToolbar {
  public:
    virtual ~ChartToolbar() = default;
    virtual void clickMetastockToolbar(const QString& symbol) = 0;
};
class NoChartToolbar : public ChartToolbar {
  public:
    void clickMetastockToolbar(const QString& /*symbol*/) override {}
};

// How a folder check ended.
enum class FolderCheck {
    Done,       // every symbol the folder can take is a security of it
    Cancelled,  // the user cancelled the in-use question
    Failed      // another failure, told in a message
};

class ForexExport {
  public:
    // A note for the status bar.
    using StatusText = std::function<void(const QString&)>;
    explicit ForexExport(StatusText status, std::unique_ptr<ChartToolbar> toolbar =
                                                std::make_unique<NoChartToolbar>());

    platform::metalib::metaWriter& writer() { return writer_; }
    platform::metalib::metaReader& reader() { return reader_; }

    // Makes every symbol a security of the folder (intraday, named by its first 44
    // characters) and shows "Exporting to Metastock..." when it ran to its end. MetaStock
    // holding the folder asks Retry/Cancel at the step in hand; symbols the folder cannot take
    // are named in one message at the end.
    FolderCheck checkMetastockFolder(const QString& folder, const QStringList& symbols);

    // Writes one bar into the symbol's security and commits it; after a committed bar of
    // EURUSD or GBPUSD presses the chart's toolbar. A bar the library refuses (no security of
    // the symbol, a record it cannot store) is written nowhere else: it is logged once per
    // symbol and error and shown in the status bar. The caller has opened the folder and
    // selected the security (`selected` is how that went).
    platform::Status writeBar(const QString& symbol, const platform::Status& selected,
                              const platform::metalib::Record& bar);
    // A tick that gives no bar for a reason worth telling (a time that is no date and time).
    void refuse(const QString& symbol, const platform::Status& why);
    // A pair with a price but no high or low yet writes nothing: told in the log and the status
    // bar once per pair and connection.
    void waitsForHighLow(const QString& symbol);
    // A new connection: each pair still waiting is told again.
    void newConnection();

  private:
    // One library call of the folder check, repeated while the user answers Retry to the
    // in-use question.
    platform::Status step(const QString& symbol, const std::function<platform::Status()>& call);

    StatusText status_;
    std::unique_ptr<ChartToolbar> toolbar_;
    platform::metalib::metaWriter writer_;
    platform::metalib::metaReader reader_;
    std::set<std::pair<QString, int>> told_;  // symbol and error already logged
    std::set<QString> waiting_;               // pairs told to wait for high and low
};

// The title of the window's messages that carry the program's own title.
QString applicationTitle();

// The error a time text that is no date and time is refused with.
inline constexpr int kNotADateAndTime = 13;  // "Type mismatch"

}  // namespace forex
