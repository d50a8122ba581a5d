#pragma once

namespace shell {
class Hoofdform;
}

namespace wizard {

// Makes this library's windows available to the main window's commands. The wizard joins the
// menu once its package download page is part of it: until then Tools > Easy Configuration and
// the getting-started link stay disabled, so that no user meets half a wizard.
void installWindows(shell::Hoofdform& hoofdform);

// Tools > Easy Configuration and the getting-started link start the wizard (enables both).
void installEasyConfiguration(shell::Hoofdform& hoofdform);

}  // namespace wizard
