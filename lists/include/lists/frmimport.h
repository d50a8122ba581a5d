#pragma once

#include "shell/toolwindow.h"

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace shell {
class cmdNews;
}

// The "Import File" window: reads symbols from a small text file into a preview and stores
// them into one of the sixteen lists. An MDI child of the main window; it refuses to close while
// an import runs.
namespace lists {

class frmImport : public shell::ToolWindow {
    Q_OBJECT
  public:
    explicit frmImport(QWidget* parent = nullptr);

    // "&Browse": picks a file and builds the preview.
    void browseClicked();
    // "&Import": stores the preview into the chosen list.
    void importClicked();
    bool busy() const { return busy_; }

    QComboBox* listChoice() const { return listChoice_; }
    QListWidget* preview() const { return preview_; }
    QPushButton* browseButton() const { return browseButton_; }
    QPushButton* importButton() const { return importButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QLabel* statusPanel() const { return statusPanel_; }
    shell::cmdNews* helpButton() const { return helpButton_; }

  protected:
    std::optional<qint32> helpTopic() const override;
    // While a run goes on the window stays, and so does the main window that asked.
    bool refusesClose() const override { return busy_; }

  private:
    void buildControls();
    void open();
    void showPreview(const QStringList& entries);
    void setIdle(bool idle);

    bool busy_ = false;
    qsizetype refused_ = 0;  // lines of the previewed file refused for unprintable characters
    QComboBox* listChoice_ = nullptr;
    QListWidget* preview_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    shell::cmdNews* helpButton_ = nullptr;
};

}  // namespace lists
