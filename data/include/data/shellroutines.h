#pragma once

#include <QString>
#include <functional>

class QWidget;

// Shared routines around the file system, the help, the desktop shell and the dial-up
// connection.
namespace data {

// True when the file exists; any failure of the test reads as False.
bool fileExistsSafe(const QString& path);

// The folder picker owned by the window, opened at the folder the window shows
// (platform::folderPickerStart); "" when cancelled.
QString browseFolder(QWidget* owner, const QString& title, const QString& shownFolder = QString());

// Deletes the folder with everything in it (read-only and hidden files too) and leaves behind
// what it cannot delete. Refuses, deleting nothing, a file-system root, the home folder, the
// program, root and temporary folders and any folder holding one of them, and a path reached
// through a symbolic link; links inside the tree are removed, never followed. Always True.
bool deleteFolderTree(const QString& path);

// Shows the program's help window at the topic's page (the contents page for a topic without
// one), over the owner's window. `text` is not used.
void Showhelp(const QString& text, QWidget* owner, qint32 topic);

// Opens a web address in the browser, or a file with the program associated with it. When
// nothing could be started it says so, showing the address to be copied.
void shellOpen(const QString& target);
QString openFailedText(const QString& target);

// The hourglass, until setNormalCursor.
void setBusyCursor();
void setNormalCursor();

// Hangs up every active dial-up connection whose entry name equals `dialUpName` (both
// trimmed). Nothing happens when the connections cannot be listed.
void hangUpDialUp();

// True when any of the eleven export formats is switched on.
bool anyExportFormatSelected();
// The warning when no export format is on; the downloader windows pass how to empty their
// status panels first.
void warnNoExportFormatCurrent(const std::function<void()>& clearStatusPanels = {});
void warnNoExportFormatHistory(const std::function<void()>& clearStatusPanels = {});

}  // namespace data
