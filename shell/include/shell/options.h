#pragma once

#include "shell/toolwindow.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The "General Preferences" window: how the download engines behave. The main window adds it
// as an MDI child, one at a time:
//     QMdiSubWindow* sub = mdiArea->addSubWindow(new frmOptions, frmOptions::subWindowFlags());
//     sub->setAttribute(Qt::WA_DeleteOnClose);
//     sub->move(0, 0);
//     sub->show();
// It stores its settings whenever it closes (its own "&Ok", the close box, the main window's
// shutdown).
namespace shell {

class cmdNews;

class frmOptions : public ToolWindow {
    Q_OBJECT
  public:
    explicit frmOptions(QWidget* parent = nullptr);
    ~frmOptions() override;

    // A fixed frame with a close box, without minimise and maximise buttons.
    static Qt::WindowFlags subWindowFlags();

    // "&Ok": stores, then closes the window (or its MDI sub-window), which stores again.
    void okClicked();
    // "&Default": the default of every control, applied through the controls' rules.
    void defaultClicked();
    // The store of every close; a failure is reported in a message.
    void saveOptions();

    QComboBox* timeoutList() const { return combo1_; }
    QComboBox* retriesList() const { return combo2_; }
    QComboBox* delayList() const { return combo3_; }
    QComboBox* regionList() const { return combo4_; }
    QLabel* delayLabel() const { return delayLabel_; }
    QCheckBox* logBox() const { return check1_; }
    QCheckBox* metastockNamesBox() const { return check2_; }
    QCheckBox* delayBox() const { return check3_; }
    QCheckBox* splitsBox() const { return check4_; }
    QCheckBox* noCurrentBox() const { return check5_; }
    QCheckBox* zeroVolumeBox() const { return check6_; }
    QPushButton* okButton() const { return command1_; }
    QPushButton* defaultButton() const { return command2_; }
    cmdNews* helpButton() const { return cmdhelp_; }

  protected:
    // Help topic 40, also on F1.
    std::optional<qint32> helpTopic() const override;
    void windowClosing() override;

  private:
    void buildControls();
    void open();
    void delayToggled(bool on);
    void showDelay(bool shown);

    bool closed_ = false;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    cmdNews* cmdhelp_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QComboBox* combo2_ = nullptr;
    QComboBox* combo3_ = nullptr;
    QComboBox* combo4_ = nullptr;
    QLabel* delayLabel_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QCheckBox* check3_ = nullptr;
    QCheckBox* check4_ = nullptr;
    QCheckBox* check5_ = nullptr;
    QCheckBox* check6_ = nullptr;
};

}  // namespace shell
