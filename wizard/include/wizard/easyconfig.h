#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "platform/services.h"
#include "wizard/wizardstate.h"

class QDialog;
class QWidget;

namespace shell {
class Hoofdform;
}

// The Easy Configuration wizard's controller: one run shows its pages in a fixed sequence,
// acting on the Back and Cancel flags they set, then cleans up and reloads the settings.
namespace wizard {

// The pages, numbered as their windows Form1 to Form9.
enum class Page {
    Introduction = 1,
    Markets = 2,
    ExportFolder = 3,
    Formats = 4,
    MetastockVersion = 5,
    ListSetup = 6,
    Summary = 7,
    SkipDownload = 8,
    PackageDownload = 9,
};

// Shows one page modally and returns when it has closed; the page reads and changes the run's
// state. `owner` is the main window (none for the package download page).
using PageShow = std::function<void(WizardState& state, QWidget* owner)>;

// The pages of a run by number; an empty entry is the built-in page.
struct WizardPages {
    std::array<PageShow, 10> pages{};  // index: the page number
    PageShow& operator[](Page page) { return pages[size_t(page)]; }
};

// The one page runner: shows a page modally with its owner and window icon and returns when it
// has closed.
void runPage(QDialog& page, QWidget* owner);

// `startEasyConfiguration`: runs a whole wizard with fresh state and returns when the last
// page has closed and the settings are reloaded; ends the program through the fatal hook when
// a page found that it cannot go on. `mainWindow` owns the pages Form1 to Form8.
void startEasyConfiguration(QWidget* mainWindow, const WizardPages& pages = {});

// `runWizardPages`: the page sequence; startEasyConfiguration calls it with `easyConfigRunning`
// set. Returns when the wizard stops; true when it stopped because `wizardFatal` was set.
bool runWizardPages(WizardState& state, QWidget* mainWindow, const WizardPages& pages = {});

// How the program ends at once when the wizard cannot go on: the default ends the process
// without closing any window; tests put one in place (platform::Scoped) that records the call
// and returns, and the run then stops as after Cancel.
class FatalExit {
  public:
    virtual ~FatalExit() = default;
    virtual void endProgram() = 0;
};
platform::Seam<FatalExit>& fatalExitSeam();

// The download whose window is under way, named for the user; nullopt when none runs. Both
// share the program folder's one-file exports and the stop flag with the wizard.
std::optional<QString> runningDownload(shell::Hoofdform& hoofdform);

// Tools > Easy Configuration and the getting-started link: refused with a message while a
// download runs (or the scheduler waits to start one), otherwise a whole wizard run.
void openEasyConfiguration(shell::Hoofdform& hoofdform);

}  // namespace wizard
