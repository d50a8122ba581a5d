#pragma once

#include "lists/exportrules.h"
#include "shell/toolwindow.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace shell {
class cmdNews;
}

// The "Export List" window: writes the symbols of one list to a text file with the columns the
// user picks, in the order picked. An MDI child of the main window; it refuses to close while an
// export runs.
namespace lists {

class frmExport : public shell::ToolWindow {
    Q_OBJECT
  public:
    explicit frmExport(QWidget* parent = nullptr);

    // The four column buttons and the double clicks.
    void moveColumns(ColumnMove move);
    // "&Export": picks a file and writes the list into it.
    void exportClicked();
    bool busy() const { return busy_; }

    // The boxes as the window shows them.
    ColumnBoxes columns() const;

    QComboBox* listChoice() const { return listChoice_; }
    QListWidget* availableBox() const { return availableBox_; }
    QListWidget* chosenBox() const { return chosenBox_; }
    QPushButton* addButton() const { return addButton_; }
    QPushButton* removeButton() const { return removeButton_; }
    QPushButton* addAllButton() const { return addAllButton_; }
    QPushButton* removeAllButton() const { return removeAllButton_; }
    QPushButton* exportButton() const { return exportButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLabel* statusPanel() const { return statusPanel_; }
    shell::cmdNews* helpButton() const { return helpButton_; }

  protected:
    std::optional<qint32> helpTopic() const override;
    // While a run goes on the window stays, and so does the main window that asked.
    bool refusesClose() const override { return busy_; }

  private:
    void buildControls();
    void showColumns(const ColumnBoxes& boxes);
    void setIdle(bool idle);

    bool busy_ = false;
    QComboBox* listChoice_ = nullptr;
    QListWidget* availableBox_ = nullptr;
    QListWidget* chosenBox_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* addAllButton_ = nullptr;
    QPushButton* removeAllButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    shell::cmdNews* helpButton_ = nullptr;
};

}  // namespace lists
