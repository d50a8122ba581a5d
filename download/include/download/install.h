#pragma once

namespace shell {
class Hoofdform;
}

namespace download {

class Autodownload;

// Makes this library's windows available to the main window's commands.
void installWindows(shell::Hoofdform& hoofdform);

// Shows the current downloader in the asked mode and brings it to the front; an open one takes
// the mode when it is idle (a busy one keeps its own).
Autodownload* openDownloader(shell::Hoofdform& hoofdform, bool schedulerMode);

}  // namespace download
