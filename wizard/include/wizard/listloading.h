#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "wizard/wizardstate.h"

namespace lists {
class clslijst;
}
namespace platform::metalib {
class metaReader;
}

// What the list set-up page builds on disk and in the symbol table: the export folders, each
// chosen market's list and, with MetaStock chosen, the list's MetaStock folders with one daily
// security per symbol.
namespace wizard {

// The list set-up page's labels and its yields, as the loading uses them.
class ListLoadHost {
  public:
    virtual ~ListLoadHost() = default;
    virtual void setTask(const QString& text);    // Label3
    virtual void setDetail(const QString& text);  // Label4
    // Lets the message loop run once.
    virtual void yield();
};

// `createExportFolders`: makes the main folder (with its missing parents) and the sub-folder of
// every chosen format, and switches the use flags to exactly the chosen formats. A folder enters
// `wizardFoldersCreated` only when it exists afterwards; those that could not be made are
// returned, for the page to name.
QStringList createExportFolders(WizardState& state);

// The lines of a market list: split at CR LF, or at LF when the text holds no CR LF.
QStringList splitListLines(const QString& text);
// One symbol line: the first field the symbol as it stands, the second its name.
struct ListEntry {
    int line = 0;  // index among the pieces of the split
    QString symbol;
    QString name;
};
// The symbol lines of a list: lines with at least two fields and a symbol.
std::vector<ListEntry> listEntries(const QString& text);

// The MetaStock folder limit of the chosen version (the highest choice wins); none when no
// version was chosen.
std::optional<int> chosenFolderLimit(const WizardState& state);
// The wizard's MetaStock root, the main folder's "Metastock", and a list's folder in it.
QString wizardMetastockRoot(const WizardState& state);
QString listMetastockFolder(const WizardState& state, const QString& folderName);

// `wholeListFolder`: the list folder with a separator at its end.
QString wholeListFolder(const QString& listFolder);
// `nextMetastockFolder`: the first letter folder of the symbol's letter ("A0", "A1", ...; "00"
// for a symbol that does not begin with a letter) that holds fewer than `limit` securities,
// created when missing (and then entered into `wizardFoldersCreated`). None when a folder
// cannot be made or read: the symbol then gets no security.
std::optional<QString> nextMetastockFolder(const QString& listFolder, const QString& symbol,
                                           int limit, platform::metalib::metaReader& reader,
                                           WizardState& state);

// `loadListPackage`: empties list N, adds every symbol of the text to the symbol table and to
// the list, writes "metaversion" for a chosen MetaStock version and, with MetaStock chosen,
// rebuilds the list's MetaStock folder (only ever one below the wizard's MetaStock root) with
// one daily security per symbol.
void loadListPackage(lists::clslijst& list, WizardState& state, ListLoadHost& host,
                     const QString& text, int listNumber, const QString& folderName,
                     const QString& marketId);

}  // namespace wizard
