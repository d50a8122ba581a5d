#pragma once

#include <QChar>
#include <QDialog>
#include <QString>

#include "export/folderprompt.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeView;

// The "Export Location" dialog: one export format's switch, folder and options, and in mode "T"
// the MetaStock folder prompt for one new symbol.
namespace shell {

class cmdNews;
class ExportMenu;

// Opens the dialog modally for a format code of the Export format menu (A, M, S, P, C, K, E, V,
// I, G, D) and returns when it has closed. "&OK" marks the format's item in `menu`. Returns the
// index of the item whose caption "&OK" rewrote (the main window shows that caption again), or
// -1 when the dialog was cancelled.
int showLocation(QWidget* parent, QChar code, ExportMenu* menu);

// The dialog in mode "T" as the MetaStock writer's folder prompt: it shows the dialog over the
// active window and returns when it has closed.
class LocationPrompt : public xport::FolderPrompt {
  public:
    void askFolder(data::RunState& run) override;
};

// Puts LocationPrompt in the folder prompt's seam (xport::folderPromptSeam) for the life of the
// program; the main window calls it once at start-up. Tests use platform::Scoped instead.
void installFolderPrompt();

class location : public QDialog {
    Q_OBJECT
  public:
    // Makes the dialog for the code and runs its load (messages of the switch checks included).
    // `menu`: the main window's Export format menu that "&OK" marks; none in mode "T".
    // `run`: in mode "T", the run whose new symbol is placed; its answers and stop flag.
    explicit location(QChar code, QWidget* parent = nullptr, ExportMenu* menu = nullptr,
                      data::RunState* run = nullptr);

    QChar code() const { return code_; }
    // The folder list's path, as "&OK" takes it.
    const QString& folderPath() const { return folderPath_; }
    // Points the folder list at a folder (the drive list follows).
    void setFolderPath(const QString& path);
    // The dialog's outer height in twips that the layout asked for last.
    int layoutHeightTwips() const { return heightTwips_; }

    // Controls, for the main window's tests and ours.
    QRadioButton* yesOption() const { return yesOption_; }
    QRadioButton* noOption() const { return noOption_; }
    QCheckBox* longNamesBox() const { return longNamesBox_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* newButton() const { return newButton_; }
    cmdNews* helpButton() const { return helpButton_; }
    QComboBox* driveList() const { return driveList_; }
    QTreeView* folderList() const { return folderList_; }
    QComboBox* amiGroupList() const { return amiGroupList_; }
    QComboBox* amiMarketList() const { return amiMarketList_; }
    QComboBox* extensionList() const { return extensionList_; }
    QRadioButton* openInterestYes() const { return openInterestYes_; }
    QRadioButton* openInterestNo() const { return openInterestNo_; }
    QRadioButton* limitOption(int limit) const;  // 255, 2000, 6000 or 999999
    QGroupBox* frame(int n) const;               // 1..5
    QLabel* formatLabel() const { return formatLabel_; }
    QLabel* folderLabel() const { return folderLabel_; }

    // The buttons' actions.
    void okClicked();
    void cancelClicked();
    void newClicked();
    void showExportHelp();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void reject() override;

  private:
    // Selects the chosen folder in the folder list and scrolls it into view.
    void showFolder();
    void buildControls();
    void load();
    void arrangeFrames();
    void switchYes(bool on);
    void limitChosen(int limit, bool on);
    void driveChosen(int index);
    void fillDrives();

    QChar code_;
    ExportMenu* menu_ = nullptr;
    data::RunState ownRun_;  // mode "T" without a run: answers nobody reads
    data::RunState* run_ = nullptr;
    QString folderPath_;
    int heightTwips_ = 0;
    bool closing_ = false;  // a button ends the dialog
    // The folder list follows the chosen folder while the model still reads the levels above it.
    bool revealing_ = false, lastLevelIn_ = false, showingFolder_ = false;

    QCheckBox* longNamesBox_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    cmdNews* helpButton_ = nullptr;
    QGroupBox* switchFrame_ = nullptr;
    QLabel* formatLabel_ = nullptr;
    QRadioButton* yesOption_ = nullptr;
    QRadioButton* noOption_ = nullptr;
    QGroupBox* folderFrame_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QComboBox* driveList_ = nullptr;
    QTreeView* folderList_ = nullptr;
    QFileSystemModel* model_ = nullptr;
    QGroupBox* limitFrame_ = nullptr;
    QRadioButton* limit255Option_ = nullptr;
    QRadioButton* limit2000Option_ = nullptr;
    QRadioButton* limit6000Option_ = nullptr;
    QRadioButton* unlimitedOption_ = nullptr;
    QGroupBox* prnFrame_ = nullptr;
    QRadioButton* openInterestYes_ = nullptr;
    QRadioButton* openInterestNo_ = nullptr;
    QComboBox* extensionList_ = nullptr;
    QGroupBox* amiFrame_ = nullptr;
    QComboBox* amiGroupList_ = nullptr;
    QComboBox* amiMarketList_ = nullptr;
};

}  // namespace shell
