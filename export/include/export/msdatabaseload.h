#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

#include "data/runstate.h"
#include "platform/database.h"
#include "platform/events.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

// The MetaStock folder table `metastock`: which folder holds each security. It is rebuilt
// before every run that writes MetaStock data by walking every folder under `folderMetastock`,
// inside the modal window `MSDatabaseload`.
namespace xport {

// The rebuild itself, without a window: the window shows its progress through the callbacks.
class FolderTableRebuild {
  public:
    struct Progress {
        std::function<void(int)> folderMaximum, folderValue, securityMaximum, securityValue;
        std::function<void(const QString&)> folderShown;
    };
    // `run`: the run the table is rebuilt for; its stop flag ends the rebuild.
    explicit FolderTableRebuild(const data::RunState& run, Progress progress = {});
    // Lets the message loop run (the window's Cancel comes through it); tests replace it.
    void setYield(std::function<void()> yield) { yield_ = std::move(yield); }

    // Empties the table and fills it from the folders; stops when the run's `stopDownload` is
    // set.
    void run();
    // The folders listed by the last run, the root first.
    const QStringList& folders() const { return folders_; }

  private:
    void scanFolders(const QString& path);
    void readFolder(const QString& path, platform::Database& db);
    void yield() const;

    const data::RunState& run_;
    Progress progress_;
    std::function<void()> yield_;
    // The yields between securities, a few microseconds apart, are paced.
    mutable platform::YieldPacer pacer_;
    QStringList folders_;
};

// The window: "Please Wait", a Cancel button (Esc too), a bar of the open folder's securities,
// a bar of the folders and a status bar with the folder being read. Showing it runs the whole
// rebuild; it closes itself when done or cancelled. Cancel sets the stop flag of the run it
// rebuilds for, which also stops that run.
class MSDatabaseload : public QDialog {
    Q_OBJECT
  public:
    explicit MSDatabaseload(data::RunState& run, QWidget* parent = nullptr);
    // Shows the window modally; returns when the rebuild is over.
    static void showModal(data::RunState& run, QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return cancelButton_; }
    QProgressBar* folderBar() const { return folderBar_; }
    QProgressBar* securityBar() const { return securityBar_; }
    QStatusBar* statusBar() const { return statusBar_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  public slots:
    void reject() override;  // Esc: the Cancel button

  private:
    void rebuild();
    void cancel();

    data::RunState& run_;
    QLabel* waitLabel_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QProgressBar* securityBar_ = nullptr;
    QProgressBar* folderBar_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace xport
