#pragma once

#include <QDialog>
#include <QString>
#include <array>

#include "data/globals.h"

class QCheckBox;
class QPushButton;

namespace shell {
class cmdNews;
}

namespace download {

// The caption of list n's box: the number, " - " and the list's name without its outer blanks.
QString listDownloadCaption(int list, const QString& name);

// `frmListDownload`: "Select Lists to download", the lists the downloaders fetch in "Download
// Lists" mode. Built from the listDownloadFlags and listNames settings each time it opens; "&Ok"
// stores the ticks in the flags and the settings "DList"n, "&Cancel" and the close box store
// nothing.
class frmListDownload : public QDialog {
    Q_OBJECT
  public:
    explicit frmListDownload(QWidget* parent = nullptr);

    // "&Ok": stores the sixteen choices, then closes.
    void okClicked();
    // Help topic 170, also on F1.
    void showHelp();

    QCheckBox* listBox(int list) const { return boxes_.at(static_cast<size_t>(list)); }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    shell::cmdNews* helpButton() const { return helpButton_; }

  private:
    std::array<QCheckBox*, data::kListCount + 1> boxes_{};  // 1..16
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    shell::cmdNews* helpButton_ = nullptr;
};

}  // namespace download
