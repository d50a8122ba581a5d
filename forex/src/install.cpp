#include "forex/install.h"

#include "forex/frmforex.h"
#include "shell/hoofdform.h"

namespace forex {

void installWindows(shell::Hoofdform& hoofdform) {
    hoofdform.setWindowOpener(shell::Window::Forex, [&hoofdform](const shell::OpenRequest&) {
        (void)showForex(hoofdform);
    });
}

}  // namespace forex
