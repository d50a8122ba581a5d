#include "wizard/install.h"

#include "shell/hoofdform.h"
#include "wizard/easyconfig.h"

namespace wizard {

void installWindows(shell::Hoofdform& hoofdform) {
    // The package download page is not part of the wizard yet.
    (void)hoofdform;
}

void installEasyConfiguration(shell::Hoofdform& hoofdform) {
    hoofdform.setWindowOpener(shell::Window::Wizard, [&hoofdform](const shell::OpenRequest&) {
        openEasyConfiguration(hoofdform);
    });
}

}  // namespace wizard
