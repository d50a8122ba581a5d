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

    QComboBox* timeoutList() const { return timeoutList_; }
    QComboBox* retriesList() const { return retriesList_; }
    QComboBox* delayList() const { return delayList_; }
    QComboBox* regionList() const { return regionList_; }
    QLabel* delayLabel() const { return delayLabel_; }
    QCheckBox* logBox() const { return logBox_; }
    QCheckBox* metastockNamesBox() const { return metastockNamesBox_; }
    QCheckBox* delayBox() const { return delayBox_; }
    QCheckBox* splitsBox() const { return splitsBox_; }
    QCheckBox* noCurrentBox() const { return noCurrentBox_; }
    QCheckBox* zeroVolumeBox() const { return zeroVolumeBox_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* defaultButton() const { return defaultButton_; }
    cmdNews* helpButton() const { return helpButton_; }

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
    QPushButton* okButton_ = nullptr;
    QPushButton* defaultButton_ = nullptr;
    cmdNews* helpButton_ = nullptr;
    QComboBox* timeoutList_ = nullptr;
    QComboBox* retriesList_ = nullptr;
    QComboBox* delayList_ = nullptr;
    QComboBox* regionList_ = nullptr;
    QLabel* delayLabel_ = nullptr;
    QCheckBox* logBox_ = nullptr;
    QCheckBox* metastockNamesBox_ = nullptr;
    QCheckBox* delayBox_ = nullptr;
    QCheckBox* splitsBox_ = nullptr;
    QCheckBox* noCurrentBox_ = nullptr;
    QCheckBox* zeroVolumeBox_ = nullptr;
};

}  // namespace shell
