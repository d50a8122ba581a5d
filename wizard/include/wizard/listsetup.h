#pragma once

#include <QString>
#include <optional>

#include "wizard/listloading.h"
#include "wizard/wizardstate.h"

// The list set-up page's work: where the maker keeps the market files, each chosen market's
// list, the list settings and, at the end, the chosen formats.
namespace wizard {

// What the work needs of its page besides the labels: to come to the top after each market.
class ListSetupHost : public ListLoadHost {
  public:
    virtual void raise();
};

// The location file's answer as the folder it names: none for a blank answer, one longer than
// 25 characters as received, or anything but one plain folder name (letters, digits, "-", "_"
// and ".", not "." or "..") once trimmed. The answer goes into every later address of the
// wizard, so it may name a folder and nothing else.
std::optional<QString> acceptLocation(const QString& reply);
// The base address of the list files and packages on a server: its root and the folder.
QString packageFolderUrl(const QString& serverBase, const QString& folder);
// The address of a file in a package folder ("/udj.txt").
QString packageFileUrl(const QString& folderUrl, const QString& fileName);
// A list file's text is accepted when it is not empty and holds no "<HTML>" in any case.
bool acceptListText(const QString& text);

enum class ListSetupEnd {
    Done,       // lists, settings and formats stored: Next waits
    Cancelled,  // the user cancelled the connection prompt: the page closes
    Fatal,      // the list object could not be made: the page closes, the program ends
};
// The page's whole work, through its host.
ListSetupEnd runListSetup(WizardState& state, ListSetupHost& host);

}  // namespace wizard
