/*
 * Registers the wizard window's opener on the main window, so every request to open it passes
 * through openEasyConfiguration and its running-download check.
 */
#include "wizard/install.h"

#include "shell/hoofdform.h"
#include "wizard/easyconfig.h"

namespace wizard {

void installWindows(shell::Hoofdform& hoofdform) { installEasyConfiguration(hoofdform); }

void installEasyConfiguration(shell::Hoofdform& hoofdform) {
    hoofdform.setWindowOpener(shell::Window::Wizard, [&hoofdform](const shell::OpenRequest&) {
        openEasyConfiguration(hoofdform);
    });
}

}  // namespace wizard
