#pragma once

#include <QString>
#include <memory>

#include "data/runstate.h"
#include "platform/services.h"

// The folder prompt of the MetaStock placement: the export-location dialog in its mode "T",
// which asks in which folder one new symbol goes. The dialog belongs to the application shell;
// the MetaStock lookup reaches it through this service, which the shell installs.
namespace xport {

class FolderPrompt {
  public:
    virtual ~FolderPrompt() = default;
    // Shows the prompt modally for the run's `askSymbol` / `askName`, starting at its
    // `askStartFolder`. It creates the security in the folder the user picks and leaves that
    // folder in `chosenSymbolFolder`, or leaves `chosenSymbolFolder` empty when the user stopped
    // (and then sets the run's `stopDownload` when the user chose to stop the download).
    virtual void askFolder(data::RunState& run) = 0;

  private:
    friend bool showFolderPrompt(data::RunState& run);
    bool showing_ = false;  // a lookup inside the prompt's own message loop finds it showing
};

// The prompt in place in its seam (the shell puts its dialog there, tests a script, both with
// platform::Scoped). The default shows nothing and answers as a cancelled prompt: no folder.
FolderPrompt& folderPrompt();
platform::Seam<FolderPrompt>& folderPromptSeam();

// Shows the installed prompt, unless it is showing already (a lookup that runs inside its
// message loop): then nothing is shown and the answer is false.
[[nodiscard]] bool showFolderPrompt(data::RunState& run);

// What the dialog's buttons decide in this mode, for the dialog and for scripted prompts.
enum class PromptAnswer {
    Stays,   // the dialog stays open (a message told the user why)
    Closes,  // the dialog closes
};

// True when the folder is the MetaStock root `folderMetastock` or lies below it: both made
// absolute and clean, compared whole or up to a separator, so that "/data/ms-backup" is not
// inside "/data/ms".
bool isInMetaStockRoot(const QString& folder);

// OK with the chosen folder: refuses a folder outside `folderMetastock` and a folder that
// already holds `metastockFolderLimit` securities (which also turns automatic placement off);
// otherwise creates the run's security `askSymbol` (name: the first 44 characters of `askName`)
// in it, sets `chosenSymbolFolder` to the folder (with a separator at its end) and closes.
PromptAnswer promptAccept(data::RunState& run, const QString& folder);
// Cancel: asks "Do you want to stop downloading"; Yes sets the run's `stopDownload`, empties
// `chosenSymbolFolder` and closes; No stays.
PromptAnswer promptCancel(data::RunState& run);

}  // namespace xport
