#pragma once

#include <QDialog>

#include "shell/programupdate.h"

class QLabel;
class QStatusBar;

// The window `versieform` ("Updating..."): shows the step and the bytes received while the
// program update runs. It has no buttons and cannot be closed by the user.
namespace shell {

class versieform : public QDialog {
    Q_OBJECT
  public:
    explicit versieform(QWidget* parent = nullptr);

    // Shows the window and runs the update (the window's load); the window is closed when this
    // returns.
    ProgramUpdate::Outcome runUpdate(const ProgramUpdateHooks& hooks = {});

    QLabel* stepLabel() const { return stepLabel_; }
    QLabel* statusPanel(int number) const { return number == 1 ? panel1_ : panel2_; }

  public slots:
    void reject() override;  // Escape does not end the update

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QLabel* stepLabel_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* panel1_ = nullptr;
    QLabel* panel2_ = nullptr;
    bool running_ = false;
};

// Shows `versieform` modally and runs the update. Returns when no setup was started, or after
// the program's end was asked for.
ProgramUpdate::Outcome runProgramUpdate(QWidget* parent, const ProgramUpdateHooks& hooks = {});

// Puts the update in place as data::programUpdateSeam()'s opener, which data::checkNewVersion
// calls. The main
// window calls it once at start, with its close protocol as closeAllWindows.
void installProgramUpdate(QWidget* parent, ProgramUpdateHooks hooks = {});

}  // namespace shell
