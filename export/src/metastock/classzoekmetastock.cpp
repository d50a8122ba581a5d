#include "export/classzoekmetastock.h"

#include <optional>

#include "data/errorlog.h"
#include "data/foldertable.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "export/folderprompt.h"
#include "export/metastockrun.h"
#include "metastock/folderwriter.h"
#include "metastock/metasteps.h"
#include "platform/dialogs.h"

namespace xport {

namespace ml = platform::metalib;
using detail::ErrorRule;
using detail::FolderWriter;
using detail::metaStep;
using detail::onWriter;
using detail::StepResult;

namespace {

const QString kTemporary = QString::fromLatin1(kTemporarySymbol);

template <typename Call>
StepResult lookupStep(Call&& call) {
    return metaStep(ErrorRule::Lookup, std::forward<Call>(call));
}

// The reader opened on a folder with the symbol current, when it holds it.
[[nodiscard]] bool openOn(ml::metaReader& reader, const QString& folder, const QString& symbol) {
    return reader.openFolder(folder).ok() && reader.findSymbol(symbol).ok();
}

// True when the stored name is the one a rename would write. Asked for every quote of a
// stored security: compared in place, without making the name.
bool holdsName(const QString& stored, const QString& name) {
    const QStringView written = QStringView(name).trimmed().left(ml::kMaxNameLength);
    if (stored.size() != written.size()) return false;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const QChar c = written[i].unicode() < 0x20 ? QChar(u' ') : written[i];
        if (stored[i] != c) return false;
    }
    return true;
}

}  // namespace

classzoekmetastock::classzoekmetastock(data::RunState& state, MetaStockRun* run)
    : state_(state), run_(run) {
    // Ignore and Abort both leave the lookup without a connection: its queries then fail into
    // their own handling.
    if (!run_) (void)data::runStep([&] { return data::openProgramDatabase(ownDb_); });
}

classzoekmetastock::~classzoekmetastock() = default;

platform::Database& classzoekmetastock::db() { return run_ ? run_->database() : ownDb_; }

void classzoekmetastock::go() {
    if (state_.stopDownload) return;
    if (run_) run_->nextQuote();
    detail::yieldEvents(run_);
    if (detail::logging())
        data::writeLog(QStringLiteral("Searching in Metastock database :") + ticker_);
    if (!lookUp()) return;
    // Not placed: the symbol waits for a later quote; placeSymbol has logged or asked why.
    (void)placeSymbol();
}

// The folders of the table rows. False when the symbol was found (or the user
// aborted): placement is then not needed.
bool classzoekmetastock::lookUp() {
    const data::Settings& s = data::settings();
    std::vector<MetaStockRun::Row> rows;
    if (lookupStep([&] {
            platform::Status st;
            rows = run_ ? run_->rowsOf(ticker_, &st) : folderTableRows(db(), ticker_, &st);
            tableUnread_ = !st.ok();
            return st;
        }) == StepResult::Abort)
        return false;
    QString last;
    for (const MetaStockRun::Row& row : rows) {
        if (detail::logging()) data::writeLog(QStringLiteral("Found in ") + row.map);
        const QString folder = folderOfMap(row.map);
        state_.chosenSymbolFolder = folder;
        last = folder;
        QString symbol, stored;
        if (!storedSecurity(folder, &symbol, &stored)) return false;
        if (symbol == ticker_) {
            // A name the folder holds already as it stands needs no renames (asked first: it
            // settles nearly every quote without the upper-cased copies).
            const bool fuller = !tickername_.isEmpty() && !s.keepMetastockNames &&
                                !holdsName(stored, tickername_) &&
                                tickername_.toUpper().contains(stored.toUpper());
            if (fuller && !correctName(folder, stored)) return false;
        }
        gevonden_.append(folder);
    }
    if (last.isEmpty()) return true;  // not found: place it
    state_.chosenSymbolFolder = last;
    state_.askStartFolder = last;
    return false;
}

// The symbol and name of the folder's security of the ticker, as the folder holds them; the
// symbol stays empty when the folder has none. False when the user aborted.
bool classzoekmetastock::storedSecurity(const QString& folder, QString* symbol, QString* name) {
    symbol->clear();
    name->clear();
    FolderWriter w(run_);
    if (run_ && w.open(folder).ok()) {
        // The run holds the folder: its writer has the index at hand. A folder it cannot take
        // is read below, as always, and asked about when it is written.
        const StepResult found = lookupStep([&] {
            const platform::Status st = selectLogged(w, ticker_);
            // Not held is no error here, as for the reader.
            return st.number() == ml::kSecurityNotFound
                       ? platform::Status::error(ml::kNothingCurrent, st.description())
                       : st;
        });
        if (found == StepResult::Abort) return false;
        if (found == StepResult::Done) {
            *symbol = w->securitySymbol();
            *name = w->securityName();
        }
        return true;
    }
    ml::metaReader reader;
    if (lookupStep([&] { return reader.openFolder(folder); }) == StepResult::Abort ||
        lookupStep([&] { return reader.nextSecurity(); }) == StepResult::Abort ||
        lookupStep([&] { return reader.findSymbol(ticker_); }) == StepResult::Abort)
        return false;
    *symbol = reader.securitySymbol();
    *name = reader.securityName();
    return true;
}

// Two renames through a fixed temporary symbol give the security its new name. Both happen on
// one open folder, and a failed second rename puts the first back, so that no security is
// ever left under the temporary symbol.
bool classzoekmetastock::correctName(const QString& folder, const QString& storedName) {
    FolderWriter w(run_);
    const auto onW = [&](auto&& call) { return lookupStep([&] { return onWriter(w, call); }); };
    StepResult r = lookupStep([&] { return w.open(folder); });
    if (r != StepResult::Done) return r != StepResult::Abort;
    r = onW([&] { return w->renameSecurity(ticker_, tickername_, kTemporary); });
    if (r != StepResult::Done) return r != StepResult::Abort;  // nothing changed
    bool aborted = onW([&] { return w->commit(); }) == StepResult::Abort;
    if (!aborted) aborted = onW([&] { return w->selectSecurity(kTemporary); }) == StepResult::Abort;
    data::writeLog(QStringLiteral("Name changed into : ") + tickername_);
    if (aborted || onW([&] { return w->renameSecurity(kTemporary, tickername_, ticker_); }) !=
                       StepResult::Done) {
        const platform::Status back = w->renameSecurity(kTemporary, storedName, ticker_);
        data::writeLog(back.ok() ? QStringLiteral("Name not changed: ") + ticker_
                                 : QStringLiteral("Security left as ") + kTemporary +
                                       QStringLiteral(" in ") + folder + QStringLiteral(": ") +
                                       back.description());
        return !aborted;
    }
    onW([&] { return w->commit(); });
    data::writeLog(QStringLiteral("Name corrected"));
    return true;
}

// A symbol that no folder holds: created in the placement folder, or where the user says.
bool classzoekmetastock::placeSymbol() {
    data::Globals& g = data::g();
    if (g.easyConfigRunning) return false;
    data::writeLog(QStringLiteral("Not found"));
    if (state_.autoPlaceNewSymbols && !roomCheck()) return false;
    state_.askName = tickername_.isEmpty() ? ticker_ : tickername_;
    state_.askSymbol = ticker_;
    QString chosen;
    if (state_.autoPlaceNewSymbols) {
        chosen = state_.askStartFolder;
        state_.chosenSymbolFolder = chosen;
        if (!autoPlace(chosen)) return false;
    } else {
        data::writeLog(QStringLiteral("Asking folder for ") + ticker_ + QLatin1Char(' ') +
                       tickername_);
        state_.chosenSymbolFolder.clear();
        if (!showFolderPrompt(state_)) {
            // A lookup inside the open prompt's message loop: the symbol waits for a later quote.
            data::writeLog(QStringLiteral("Folder prompt busy, not placed: ") + ticker_);
            return false;
        }
        chosen = state_.chosenSymbolFolder;
        state_.autoPlaceNewSymbols = true;
    }
    if (chosen.isEmpty()) return false;
    if (tickername_.isEmpty()) tickername_ = ticker_;
    gevonden_.append(chosen);
    state_.askStartFolder = chosen;
    rememberPlacement(chosen);
    return true;
}

// A full placement folder turns automatic placement off. False when the user aborted.
bool classzoekmetastock::roomCheck() {
    data::Globals& g = data::g();
    const data::Settings& s = data::settings();
    const QString folder = state_.askStartFolder;
    int count = 0;
    ml::metaReader reader;
    FolderWriter w(run_);
    if (run_ && !folder.isEmpty() && w.open(folder).ok()) {
        // The run holds the folder: its writer knows the count without reading the index.
        count = w->securityCount();
    } else {
        if (!reader.isMetaFolder(folder)) return true;
        if (lookupStep([&] { return reader.openFolder(folder); }) == StepResult::Abort)
            return false;
        count = reader.securityCount();
    }
    if (count >= s.metastockFolderLimit) {
        platform::msgBox(QStringLiteral("The folder: ") + folder + QStringLiteral("\r\n") +
                             QStringLiteral("Reached the maximum of ") +
                             QString::number(s.metastockFolderLimit) + QStringLiteral(" Symbols") +
                             QStringLiteral("\r\n") +
                             QStringLiteral("    Please select a new folder"),
                         platform::Buttons::Ok, platform::Icon::Critical, g.appTitle);
        state_.autoPlaceNewSymbols = false;
    }
    (void)reader.closeFolder();  // cannot fail
    return true;
}

// Without asking: the security goes into the placement folder.
bool classzoekmetastock::autoPlace(const QString& folder) {
    if (detail::logging())
        data::writeLog(QStringLiteral("Writing new symbol ") + folder + QLatin1Char(' ') +
                       state_.askSymbol + QLatin1Char(' ') + state_.askName);
    const QString symbol = state_.askSymbol, name = state_.askName.left(ml::kMaxNameLength);
    FolderWriter w(run_);
    const auto onW = [&](auto&& call) { return lookupStep([&] { return onWriter(w, call); }); };
    if (lookupStep([&] { return w.open(folder); }) == StepResult::Abort) return false;
    placedSymbol_.clear();
    placedMap_.clear();
    placedFolder_ = folder;
    StepResult r = StepResult::Skipped;
    // A history's security is created with its records where it can be. A failure leaves no
    // security behind, and the addition alone below meets it again and answers it as ever.
    if (w.isOpen() && firstRecords_) {
        const std::vector<ml::Record>* records = firstRecords_();
        if (records && !records->empty() &&
            w->addSecurity(symbol, name, ml::kDaily, *records).ok()) {
            r = StepResult::Done;
            recordsPlacedIn_ = folder;
        }
    }
    if (r != StepResult::Done) r = onW([&] { return w->addSecurity(symbol, name, ml::kDaily); });
    if (r == StepResult::Done) {
        placedSymbol_ = w->securitySymbol();
        placedMap_ = w->securityFile();
    }
    return r != StepResult::Abort;
}

// The folder table learns of the new security at once, so that the run does not create it a
// second time before the next rebuild.
void classzoekmetastock::rememberPlacement(const QString& folder) {
    QString symbol = placedSymbol_, map = placedMap_;
    if (map.isEmpty() || placedFolder_ != folder) {
        // Placed by the folder prompt, or not here: the folder says where the security is.
        ml::metaReader reader;
        if (!openOn(reader, folder, ticker_)) return;
        symbol = reader.securitySymbol();
        map = reader.securityFile();
    }
    if (run_) {
        run_->addRow(symbol, map);
        return;
    }
    if (const platform::Status st = insertFolderTableRow(db(), symbol, map); !st.ok())
        data::writeLog(QStringLiteral("metastock table: ") + st.description());
}

void classzoekmetastock::changeticker(const QString& strOud, const QString& strNieuw) {
    if (run_) run_->nextQuote();
    platform::Status st;
    const std::vector<MetaStockRun::Row> rows =
        run_ ? run_->rowsOf(strOud, &st) : folderTableRows(db(), strOud, &st);
    if (rows.empty()) return;
    const QString folder = folderOfMap(rows.front().map);
    ml::metaReader reader;
    // Without the security its name is unknown, and a rename would blank it.
    if (!openOn(reader, folder, strOud)) return;
    const QString name = reader.securityName(), map = reader.securityFile();
    (void)reader.closeFolder();  // cannot fail
    FolderWriter w(run_);
    if (!w.open(folder).ok()) return;
    if (st = w->renameSecurity(strOud, name, strNieuw); !st.ok()) {
        data::writeLog(QStringLiteral("changeticker: ") + st.description());
        return;
    }
    w.close();
    if (!run_) data::noteFolderTableChanged();
    st = run_ ? run_->renameRows(map, strNieuw.trimmed())
              : data::renameFolderRows(db(), map, strNieuw.trimmed());
    if (!st.ok()) data::writeLog(QStringLiteral("metastock table: ") + st.description());
}

QString classzoekmetastock::goDate() {
    platform::Status st;
    const std::vector<MetaStockRun::Row> rows =
        run_ ? run_->rowsOf(ticker_, &st) : folderTableRows(db(), ticker_, &st);
    if (!st.ok()) return QString();
    std::optional<qint32> smallest;
    for (const MetaStockRun::Row& row : rows) {
        ml::metaReader reader;
        if (!reader.openFolder(folderOfMap(row.map)).ok() || !reader.nextSecurity().ok() ||
            !reader.findSymbol(ticker_).ok())
            return QString();
        if (reader.securitySymbol() != ticker_) continue;
        if (!reader.loadRecords().ok()) return QString();
        const std::vector<qint32> dates = reader.getDates();
        if (!dates.empty() && (!smallest || dates.back() < *smallest)) smallest = dates.back();
    }
    if (!smallest || *smallest < 19000001) return QString();
    return QString::number(*smallest);
}

}  // namespace xport
