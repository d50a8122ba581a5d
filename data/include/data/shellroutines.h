#pragma once

#include <QString>
#include <functional>

class QWidget;

// Shared routines around the file system, the help file, the desktop shell and the dial-up
// connection.
namespace data {

// True when the file exists; any failure of the test reads as False.
bool fileExistsSafe(const QString& path);

// The folder picker owned by the window; "" when cancelled.
QString browseFolder(QWidget* owner, const QString& title);

// Deletes the folder with everything in it (read-only and hidden files too) and leaves behind
// what it cannot delete. Refuses, deleting nothing, a file-system root, the home folder, the
// program, root and temporary folders and any folder holding one of them, and a path reached
// through a symbolic link; links inside the tree are removed, never followed. Always True.
bool deleteFolderTree(const QString& path);

// The help file "help.chm" of the program folder.
QString helpFilePath();
// Where the browser downloads the help file: "/help.chm" on the product's web site in edition
// 4, on the maker's second web site otherwise.
QString helpDownloadUrl();

// Opens the help file at the topic. When the file is missing it runs the program update
// (g().showProgramUpdate) and, when the file is still missing, says so; then opens the help
// file's download address in the browser. `text` is not used.
void Showhelp(const QString& text, QWidget* owner, qint32 topic);
void openHelpTopic(qint32 topic, QWidget* owner);

// Opens a web address or file with the program associated with it; failures pass silently.
void shellOpen(const QString& target);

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
