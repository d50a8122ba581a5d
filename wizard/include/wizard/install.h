#pragma once

namespace shell {
class Hoofdform;
}

namespace wizard {

// Makes this library's windows available to the main window's commands: Tools > Easy
// Configuration and the getting-started link.
void installWindows(shell::Hoofdform& hoofdform);

// Tools > Easy Configuration and the getting-started link start the wizard (enables both).
void installEasyConfiguration(shell::Hoofdform& hoofdform);

}  // namespace wizard
