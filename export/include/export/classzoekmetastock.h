#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "data/runstate.h"
#include "platform/database.h"
#include "platform/metalib.h"

// The MetaStock symbol lookup: in which MetaStock folders the quotes of one symbol go. It reads
// the folder table `metastock`, corrects the security name MetaStock holds when the download
// brings a fuller one, and creates the security of a symbol that no folder holds: in the
// placement folder while that has room, else in the folder the user picks in the folder prompt.
namespace xport {

class MetaStockRun;

class classzoekmetastock {
  public:
    // `state`: the run served, whose stop flag, placement folder and folder prompt the lookup
    // uses. With a MetaStock context, the lookup uses the run's connection and writers; without
    // one it opens its own connection now (a failure goes to the shared error dialog) and opens
    // and closes each folder it changes.
    explicit classzoekmetastock(data::RunState& state, MetaStockRun* run = nullptr);
    ~classzoekmetastock();
    classzoekmetastock(const classzoekmetastock&) = delete;
    classzoekmetastock& operator=(const classzoekmetastock&) = delete;

    void ticker(const QString& value) { ticker_ = value.trimmed(); }
    void tickername(const QString& value) { tickername_ = value.trimmed(); }

    // The lookup and placement; fills gevonden (never emptied: one go per object).
    void go();
    // The folders found or used by go, each a path.
    const QStringList& gevonden() const { return gevonden_; }
    // The folder table could not be read (logged): the symbol's folders are not known.
    bool tableUnread() const { return tableUnread_; }
    // For a history: the records that a security go places in the placement folder starts
    // with, asked for only then, so that it is created with them in one go.
    using RecordSource = std::function<const std::vector<platform::metalib::Record>*()>;
    void firstRecords(RecordSource source) { firstRecords_ = std::move(source); }
    // The folder whose new security go created with those records; empty when it did not.
    const QString& recordsPlacedIn() const { return recordsPlacedIn_; }

    // Gives the security strOud the symbol strNieuw in the first folder that holds it; every
    // failure is ignored. The folder table follows the new symbol.
    void changeticker(const QString& strOud, const QString& strNieuw);
    // The smallest last stored date of `ticker` over its folders, as 8 digits; empty when no
    // folder holds records of it.
    QString goDate();

  private:
    platform::Database& db();
    [[nodiscard]] bool lookUp();       // the table rows; true when the symbol must be placed
    [[nodiscard]] bool placeSymbol();  // a symbol no folder holds; false when it was not placed
    [[nodiscard]] bool roomCheck();    // false when the user aborted
    [[nodiscard]] bool autoPlace(const QString& folder);
    [[nodiscard]] bool storedSecurity(const QString& folder, QString* symbol, QString* name);
    [[nodiscard]] bool correctName(const QString& folder,
                                   const QString& storedName);  // false: aborted
    void rememberPlacement(const QString& folder);

    data::RunState& state_;
    MetaStockRun* run_ = nullptr;
    platform::Database ownDb_;
    QString ticker_, tickername_;
    QStringList gevonden_;
    // The security autoPlace created: its folder, its symbol as stored and its data file.
    QString placedFolder_, placedSymbol_, placedMap_;
    RecordSource firstRecords_;
    QString recordsPlacedIn_;
    bool tableUnread_ = false;
};

// The fixed symbol a name correction passes through.
inline constexpr char kTemporarySymbol[] = "l1l1l1l1";

}  // namespace xport
