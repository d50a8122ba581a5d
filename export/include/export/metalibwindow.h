#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QStatusBar;

// The MetaStock library download window `metalib` (the class MetaLibWindow, named apart from
// the library's own namespace platform::metalib). The library is part of this program, so the
// start-up check finds it usable and never opens this window; it stays for the day the check
// says otherwise. It downloads the library files as soon as it opens, reports the outcome and
// closes. Downloaded files are never loaded, started or registered: the copy that the window
// would have registered is only named in the program log.
namespace xport {

// The copy the window would register after a download: the system folder's when it is usable,
// else the program folder's, else none (empty).
QString metaLibCopyToRegister();

class MetaLibWindow : public QDialog {
    Q_OBJECT
  public:
    explicit MetaLibWindow(QWidget* parent = nullptr);
    // Shows the window modally (the start-up check's download window); returns when it closed.
    static void showModal(QWidget* parent = nullptr);

    // The Yes action: download, report, choose the copy; then the window closes.
    void yesAction();
    // The copy chosen by the last Yes action (empty: none).
    const QString& chosenCopy() const { return chosen_; }

    QPushButton* yesButton() const { return yesButton_; }
    QPushButton* noButton() const { return noButton_; }
    QStatusBar* statusBar() const { return statusBar_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* noticeLabel_ = nullptr;
    QLabel* questionLabel_ = nullptr;
    QPushButton* yesButton_ = nullptr;
    QPushButton* noButton_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QString chosen_;
    bool started_ = false;
};

}  // namespace xport
