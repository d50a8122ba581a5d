#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>

#include "platform/status.h"

class QLabel;
class QPushButton;

namespace shell {
class Hoofdform;
}

namespace search {

class browser;

// ---- the plain rules of the update ------------------------------------------------------------

// The exchanges the own quote server serves: the market the main window hands over, the suffix
// of its symbols and the entry of the search window's market choice.
struct SyncMarket {
    const char* market;
    const char* suffix;
    const char* entry;
};
inline constexpr std::array<SyncMarket, 8> kSyncMarkets{{
    {"Amsterdam", ".AS", "Amsterdam"},
    {"Brussels", ".BR", "Brussels"},
    {"Lisbon", ".LS", "Lisbon"},
    {"Paris", ".PA", "Paris"},
    {"Stockholm", ".ST", "Stockholm"},
    {"ASX", ".AX", "ASX Australia"},
    {"Athens", ".GR", "Athens"},
    {"Helsinki", ".FI", "Helsinki"},
}};
// The row of a market (compared with letter case); nullptr for any other value.
const SyncMarket* syncMarketOf(const QString& market);

// Whether a symbol belongs to the market of a suffix, as the database compares: any letter case.
bool hasSuffix(const QString& symbol, const QString& suffix);

// What the search brought, and whether it may replace the market's symbols.
enum class SyncVerdict {
    Replace,    // a whole answer with at least one symbol of the market
    NoAnswer,   // failed, cut off or not a whole answer: nothing to go by
    NoSymbols,  // whole, but empty, a page or only other markets' symbols
};
SyncVerdict judgeAnswer(bool whole, const QStringList& symbols, const QString& suffix);

// What replacing a market's stored symbols with those of an answer would do. Symbols compare
// without letter case.
struct SyncPlan {
    int stored = 0;         // the market's symbols now
    int removed = 0;        // stored symbols the answer lacks: they go, with their lists
    int added = 0;          // the answer's symbols not stored yet
    int listedRemoved = 0;  // of the removed, those on a list
    // Asked, with No as the default, when more than half of the stored symbols or any listed
    // one would go: a short answer must not empty a market without a word.
    bool ask = false;
};
SyncPlan planReplacement(const QStringList& stored, const QStringList& listed,
                         const QStringList& answer, const QString& suffix);
// "<removed> of the <stored> symbols of <market> will be removed (<n> of them on your lists) and
// <added> added."
QString planText(const QString& market, const SyncPlan& plan);

// The states of the window and its buttons in each.
enum class SyncState { Ready, Updating, Done, Failed };
struct SyncButtons {
    bool update = false;
    bool cancel = false;
    const char* cancelCaption = "&Cancel";
};
SyncButtons syncButtons(SyncState state);

// "Error n (description) in procedure <procedure> of Form frmSync".
QString procedureErrorMessage(const platform::Status& error, const QString& procedure);

// ---- the window
// ----------------------------------------------------------------------------------

// `frmSync`: "Update Market". Replaces the symbols of one exchange with those the own quote
// server lists for it, fetched through the Search Symbol window. The old symbols go only when
// the server's answer came whole and holds symbols of the market; the delete and the adds are
// one transaction, so any failure keeps every old symbol and its lists.
class frmSync : public QDialog {
    Q_OBJECT
  public:
    explicit frmSync(shell::Hoofdform& hoofdform);
    ~frmSync() override;

    // The exchange to update; the heading shows it.
    void setMarket(const QString& market);
    const QString& market() const { return market_; }
    SyncState state() const { return state_; }

    // "&Update Market now".
    void startUpdate();
    // "&Cancel" / "&Done".
    void cancel();

    QPushButton* updateButton() const { return updateButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLabel* heading() const { return heading_; }
    // The search window the update drives (null before the update, or once it has gone).
    browser* searchWindow() const { return searchWindow_; }

    // Every way of closing ends here: the Search Symbol window goes with the dialog. Refused
    // while the update runs.
    void done(int result) override;
    // Esc and the window manager's close ask as "&Cancel" does.
    void reject() override;

  private:
    void buildControls();
    void setState(SyncState state);
    // The update's steps; the state it ends in.
    SyncState updateMarket();
    // In one transaction: deletes the market's rows and stores the search window's rows.
    platform::Status replaceSymbols(browser& window, const QString& suffix, int* added);

    QPointer<shell::Hoofdform> hoofdform_;
    QPointer<browser> searchWindow_;
    QString market_;
    SyncState state_ = SyncState::Ready;

    QLabel* panelNote_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* note1_ = nullptr;
    QLabel* note2_ = nullptr;
    QPushButton* updateButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace search
