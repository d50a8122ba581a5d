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
    QRadioButton* yesOption() const { return option1_; }
    QRadioButton* noOption() const { return option2_; }
    QCheckBox* longNamesBox() const { return check1_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* newButton() const { return command1_; }
    cmdNews* helpButton() const { return cmdhelp_; }
    QComboBox* driveList() const { return drive1_; }
    QTreeView* folderList() const { return dir1_; }
    QComboBox* amiGroupList() const { return combo1_; }
    QComboBox* amiMarketList() const { return combo3_; }
    QComboBox* extensionList() const { return combo2_; }
    QRadioButton* openInterestYes() const { return option8_; }
    QRadioButton* openInterestNo() const { return option7_; }
    QRadioButton* limitOption(int limit) const;  // 255, 2000, 6000 or 999999
    QGroupBox* frame(int n) const;               // 1..5
    QLabel* label1() const { return label1_; }
    QLabel* label2() const { return label2_; }

    // The buttons' actions.
    void okClicked();
    void cancelClicked();
    void newClicked();
    void showExportHelp();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void reject() override;

  private:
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

    QCheckBox* check1_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    cmdNews* cmdhelp_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    QLabel* label1_ = nullptr;
    QRadioButton* option1_ = nullptr;
    QRadioButton* option2_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    QLabel* label2_ = nullptr;
    QPushButton* command1_ = nullptr;
    QComboBox* drive1_ = nullptr;
    QTreeView* dir1_ = nullptr;
    QFileSystemModel* model_ = nullptr;
    QGroupBox* frame3_ = nullptr;
    QRadioButton* option6_ = nullptr;
    QRadioButton* option3_ = nullptr;
    QRadioButton* option4_ = nullptr;
    QRadioButton* option5_ = nullptr;
    QGroupBox* frame4_ = nullptr;
    QRadioButton* option8_ = nullptr;
    QRadioButton* option7_ = nullptr;
    QComboBox* combo2_ = nullptr;
    QGroupBox* frame5_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QComboBox* combo3_ = nullptr;
};

}  // namespace shell
