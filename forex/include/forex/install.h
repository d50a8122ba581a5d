#pragma once

namespace shell {
class Hoofdform;
}

namespace forex {

// Makes the Forex window available to the main window's "&Forex tickdata".
void installWindows(shell::Hoofdform& hoofdform);

}  // namespace forex
