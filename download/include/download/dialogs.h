#pragma once

class QWidget;

// The modal dialogs the downloaders open.
namespace download {

// `reportform`: the "Current Download Report" of the last current-quote run.
void showReport(QWidget* owner);

// `frmListDownload`: "Select Lists to download"; true when the user chose "&Ok" (the choices
// are then stored in the listDownloadFlags setting and the settings "DList"n).
bool showListDownload(QWidget* owner);

}  // namespace download
