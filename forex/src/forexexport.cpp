/*
 * Carries the feed's writes into the security library. The folder check gives each listed symbol
 * an intraday security, and writeBar stores and commits one bar per call. Both paths report
 * through the status callback. A failed bar goes through refuse, which keeps the symbol and error
 * pairs already logged, so the log gets each pair once while the status bar shows every failure.
 * The waiting set works the same way for pairs that still lack a high or low, and newConnection
 * empties it. writeBar expects the caller to have opened the folder and selected the symbol's
 * security first.
 */
#include "forex/forexexport.h"

#include "data/errorlog.h"
#include "forex/forexrules.h"
#include "platform/dialogs.h"

namespace forex {

using platform::Status;
namespace ms = platform::metalib;

QString applicationTitle() { return QStringLiteral("Velkaron"); }

ForexExport::ForexExport(StatusText status, std::unique_ptr<ChartToolbar> toolbar)
    : status_(std::move(status)), toolbar_(std::move(toolbar)) {}

// Only the in-use error prompts. Retry runs the same call again, and any other answer hands that
// in-use status back, which run turns into Cancelled.
Status ForexExport::step(const QString& symbol, const std::function<Status()>& call) {
    for (;;) {
        Status st = call();
        if (st.number() != ms::kFolderInUse) return st;
        const platform::Answer a = platform::msgBox(
            QStringLiteral("Unable to create symbol ") + symbol +
                QStringLiteral("\r\nPlease close Metastock"),
            platform::Buttons::RetryCancel, platform::Icon::None, applicationTitle());
        if (a != platform::Answer::Retry) return st;
    }
}

FolderCheck ForexExport::checkMetastockFolder(const QString& folder, const QStringList& symbols) {
    QStringList cannotTake;
    // A failed step ends the check: Cancel of the in-use question quietly, any other failure
    // with the message naming the procedure.
    std::optional<FolderCheck> ended;
    // Returns true to go on: on success, or on an invalid-argument error, whose symbol joins the
    // end-of-check list. It returns false only after setting ended, so the callers' *ended holds a
    // value.
    const auto run = [&](const QString& symbol, const std::function<Status()>& call) {
        const Status st = step(symbol, call);
        if (st.ok()) return true;
        if (st.number() == ms::kInvalidArgument) {
            cannotTake << symbol;
            return true;
        }
        if (st.number() == ms::kFolderInUse) {
            status_(QString());
            ended = FolderCheck::Cancelled;
        } else {
            platform::msgBox(QStringLiteral("Error %1 (%2) in procedure checkMetastockFolder of "
                                            "Form frmForex")
                                 .arg(st.number())
                                 .arg(st.description()),
                             platform::Buttons::Ok, platform::Icon::None, applicationTitle());
            ended = FolderCheck::Failed;
        }
        return false;
    };
    const auto addSecurity = [&](const QString& s) {
        return run(s, [&] { return writer_.addSecurity(s, securityName(s), ms::kIntraday); });
    };

    // When the folder already is one, the reader and the writer open it once, before the loop;
    // otherwise each symbol opens them itself.
    if (reader_.isMetaFolder(folder)) {
        if (!run({}, [&] { return reader_.openFolder(folder); })) return *ended;
        (void)reader_.nextSecurity();  // an empty folder has no first security: nothing to do
        if (!run({}, [&] { return writer_.openFolder(folder); })) return *ended;
    }
    for (const QString& s : symbols) {
        // The library's index holds 14 characters: such a symbol is told at the end, and the
        // symbols after it still get their securities.
        if (s.size() > ms::kMaxSymbolLength) {
            cannotTake << s;
            continue;
        }
        if (reader_.isMetaFolder(folder)) {
            // Only symbols the reader does not find get a security, so running the check again
            // adds nothing twice.
            if (!reader_.hasSymbol(s) && !addSecurity(s)) return *ended;
            (void)reader_.closeSecurity();  // closing what may not be open
        } else {
            // In a folder that is not yet one, the writer opens it before adding and the reader
            // opens it after, once for each symbol.
            if (!run(s, [&] { return writer_.openFolder(folder); })) return *ended;
            if (!addSecurity(s)) return *ended;
            if (!run(s, [&] { return reader_.openFolder(folder); })) return *ended;
            (void)reader_.nextSecurity();  // only positions the reader
        }
    }
    (void)reader_.closeFolder();  // both close also when nothing is open
    (void)writer_.closeFolder();
    // Only a run that got through every symbol sets this note; the symbols that were too long or
    // refused are named after it, in one message.
    status_(QStringLiteral("Exporting to Metastock..."));
    if (!cannotTake.isEmpty())
        platform::msgBox(QStringLiteral("These symbols cannot be MetaStock symbols (at most %1 "
                                        "characters) and are not exported:\r\n")
                                 .arg(ms::kMaxSymbolLength) +
                             cannotTake.join(QStringLiteral("\r\n")),
                         platform::Buttons::Ok, platform::Icon::None, applicationTitle());
    return FolderCheck::Done;
}

void ForexExport::refuse(const QString& symbol, const Status& why) {
    const QString text =
        symbol +
        QStringLiteral(" not written: error %1 (%2)").arg(why.number()).arg(why.description());
    // insert().second is true only for the first time a symbol and error pair is seen, so a
    // repeating failure is logged once; the status bar is set on every call.
    if (told_.insert({symbol, why.number()}).second)
        data::writeLog(QStringLiteral("forex ") + text);
    status_(text);
}

void ForexExport::waitsForHighLow(const QString& symbol) {
    // A symbol already in the set returns at once, with neither log nor status, until
    // newConnection empties the set.
    if (!waiting_.insert(symbol).second) return;
    const QString note = symbol + QStringLiteral(
                                      " waits for its high and low: no bar is written "
                                      "until both have come");
    data::writeLog(QStringLiteral("forex ") + note);
    status_(note);
}

void ForexExport::newConnection() { waiting_.clear(); }

Status ForexExport::writeBar(const QString& symbol, const Status& selected, const ms::Record& bar) {
    // Without its security selected the library would still hold the one selected before,
    // and the bar would go into another symbol's data.
    if (!selected.ok()) {
        refuse(symbol, selected);
        return selected;
    }
    Status st = writer_.writeIntradayRecord(bar.date, bar.time, bar.open, bar.high, bar.low,
                                            bar.close, bar.volume, bar.openInterest);
    // Commit runs only after a good write. A failure of either call goes to refuse and is
    // returned, and the toolbar is not pressed.
    if (st.ok()) st = writer_.commit();
    if (!st.ok()) {
        refuse(symbol, st);
        return st;
    }
    if (clicksChart(symbol)) toolbar_->clickMetastockToolbar(symbol);
    return {};
}

}  // namespace forex
