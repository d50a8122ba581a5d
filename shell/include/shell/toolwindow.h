#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "data/closequery.h"

class QMdiSubWindow;

namespace shell {

// F1 pressed anywhere in `window` runs `show`: the filter sees the keys before the window's
// controls do, so F1 works whichever control has the focus. It lives as long as the window.
void showHelpOnF1(QWidget* window, std::function<void()> show);

// The base of the main window's MDI tool windows: F1 opens the window's help topic, "close"
// closes the sub-window that holds it, and a busy window refuses to close (which also stops
// the main window's close).
class ToolWindow : public QWidget, public data::CloseQuery {
    Q_OBJECT
  public:
    explicit ToolWindow(QWidget* parent = nullptr);

    // Asked by the main window before it closes any window: a refusal is told as a close's is.
    bool refusesToClose() override;

    // Opens the window's help topic with the window as owner (its help button and F1).
    void showHelp();
    // Closes the MDI sub-window around the window, or the window when it stands alone.
    void closeWindow();
    // The MDI sub-window that holds the window, if any.
    QMdiSubWindow* subWindow() const;

  protected:
    // The help topic F1 and showHelp open now; none leaves F1 to the main window.
    virtual std::optional<qint32> helpTopic() const { return std::nullopt; }
    // Whether a close is refused now: a run under way keeps its window.
    virtual bool refusesClose() const { return false; }
    // Tells the user why the close was refused; the default says nothing.
    virtual void tellCloseRefused() {}
    // The close goes ahead: what the window stores or lets go of as it closes.
    virtual void windowClosing() {}
    // The message of a refused close: the focus comes back to the window first.
    void tellBusy(const QString& text);

    void closeEvent(QCloseEvent* event) override;
};

}  // namespace shell
