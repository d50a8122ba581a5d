#pragma once

#include <QString>

#include "shell/toolwindow.h"

class QComboBox;
class QLabel;
class QTimer;
class QWebEngineView;

namespace shell {
class Hoofdform;
}

namespace search {

// `frmBrowser`: the web window that shows a symbol's information pages inside the program. It
// offers no address entry, buttons or menu: the openers navigate it. While a page loads the
// caption reads "Working...", then the page's title.
class frmBrowser : public shell::ToolWindow {
    Q_OBJECT
  public:
    explicit frmBrowser(QWidget* parent = nullptr);
    ~frmBrowser() override;

    // `startingaddress` (write only): shows the address; an empty one is only stored.
    void setStartingaddress(const QString& address);
    const QString& startingaddress() const { return startingaddress_; }

    QWebEngineView* webBrowser1() const { return webBrowser1_; }
    QTimer* busyTimer() const { return busyTimer_; }
    QWidget* addressStrip() const { return addressStrip_; }
    QComboBox* addressBox() const { return addressBox_; }
    QLabel* addressLabel() const { return addressLabel_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void windowClosing() override;

  private:
    void createControls();
    void fitBrowser();
    void timer1Tick();

    QString startingaddress_;
    bool loading_ = false;
    QWebEngineView* webBrowser1_ = nullptr;
    QTimer* busyTimer_ = nullptr;
    QWidget* addressStrip_ = nullptr;
    QLabel* addressLabel_ = nullptr;
    QComboBox* addressBox_ = nullptr;
};

// Prepares the web engine before its first use: Chromium refuses to start its sandbox as root,
// so a program run as root switches the sandbox off (with a log line), and without a screen it
// renders without the GPU. Returns whether the sandbox was switched off.
bool prepareWebEngine();

// The one web window of the main window: the open one, else a new one (placed and shown);
// then it navigates to the address.
frmBrowser* openWebWindow(shell::Hoofdform& hoofdform, const QString& address);

}  // namespace search
