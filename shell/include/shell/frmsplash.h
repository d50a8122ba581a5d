#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// `frmSplash`: the splash window of the start-up and the About window, one window in both roles:
// the version, the edition's pictures and three links.
namespace shell {

class LinkLabel;

class frmSplash : public QDialog {
    Q_OBJECT
  public:
    explicit frmSplash(QWidget* parent = nullptr);

    // Click on Label3 (the edition's web site), Label4 (support), Label5 (what's new).
    void openSite();
    void openSupport();
    void openWhatsNew();

    QLabel* lblVersion() const { return lblVersion_; }
    QLabel* imgLogo() const { return imgLogo_; }
    QLabel* imgVK() const { return imgVK_; }
    QLabel* lblVelkaron() const { return lblVelkaron_; }
    LinkLabel* siteLink() const { return siteLink_; }
    LinkLabel* supportLink() const { return supportLink_; }
    LinkLabel* whatsNewLink() const { return whatsNewLink_; }
    QPushButton* closeButton() const { return closeButton_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void load();

    QLabel* lblVersion_ = nullptr;
    QLabel* imgLogo_ = nullptr;
    QLabel* imgVK_ = nullptr;
    QLabel* lblVelkaron_ = nullptr;
    LinkLabel* siteLink_ = nullptr;
    LinkLabel* supportLink_ = nullptr;
    LinkLabel* whatsNewLink_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

}  // namespace shell
