#pragma once

#include <QWidget>

#include "data/closequery.h"
#include "lists/exportrules.h"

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

class frmExport : public QWidget, public data::CloseQuery {
    Q_OBJECT
  public:
    explicit frmExport(QWidget* parent = nullptr);

    // The four column buttons and the double clicks.
    void moveColumns(ColumnMove move);
    // "&Export": picks a file and writes the list into it.
    void exportClicked();
    // Help topic 20, also on F1.
    void showHelp();
    bool busy() const { return busy_; }

    // The boxes as the window shows them.
    ColumnBoxes columns() const;

    QComboBox* listChoice() const { return combo1_; }
    QListWidget* availableBox() const { return list1_; }
    QListWidget* chosenBox() const { return list2_; }
    QPushButton* addButton() const { return cmdAdd_; }
    QPushButton* removeButton() const { return cmdRemove_; }
    QPushButton* addAllButton() const { return cmdAddAll_; }
    QPushButton* removeAllButton() const { return cmdRemoveAll_; }
    QPushButton* exportButton() const { return cmdExport_; }
    QPushButton* cancelButton() const { return cmdCancel_; }
    QLabel* statusPanel() const { return panel_; }
    shell::cmdNews* helpButton() const { return cmdhelp_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  public:
    // Asked by the main window before it closes any window: refused while a run goes on.
    bool refusesToClose() override;

  private:
    void buildControls();
    void showColumns(const ColumnBoxes& boxes);
    void setIdle(bool idle);
    void cancelClicked();

    bool busy_ = false;
    QComboBox* combo1_ = nullptr;
    QListWidget* list1_ = nullptr;
    QListWidget* list2_ = nullptr;
    QPushButton* cmdAdd_ = nullptr;
    QPushButton* cmdRemove_ = nullptr;
    QPushButton* cmdAddAll_ = nullptr;
    QPushButton* cmdRemoveAll_ = nullptr;
    QPushButton* cmdExport_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QLabel* panel_ = nullptr;
    shell::cmdNews* cmdhelp_ = nullptr;
};

}  // namespace lists
