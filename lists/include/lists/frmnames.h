#pragma once

#include <QString>
#include <array>

#include "data/globals.h"
#include "shell/toolwindow.h"

class QLineEdit;
class QPushButton;

namespace shell {
class cmdNews;
class Hoofdform;
}  // namespace shell

namespace lists {

// `frmNames`: "List Names", an MDI child that edits the names of the sixteen lists. Built from
// the listNames setting each time it opens; "&Ok" stores every box exactly as typed in the settings
// "list"n and in the listNames setting, "&Cancel" and the close box store nothing.
class frmNames : public shell::ToolWindow {
    Q_OBJECT
  public:
    explicit frmNames(QWidget* parent = nullptr);

    void okClicked();
    void cancelClicked();

    QLineEdit* nameBox(int list) const { return boxes_.at(static_cast<size_t>(list)); }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    shell::cmdNews* helpButton() const { return helpButton_; }

  protected:
    std::optional<qint32> helpTopic() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::array<QLineEdit*, data::kListCount + 1> boxes_{};  // 1..16
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    shell::cmdNews* helpButton_ = nullptr;
};

// Makes Portfolio > List names open the window (or bring the open one to the front).
void installNamesWindow(shell::Hoofdform& hoofdform);

}  // namespace lists
