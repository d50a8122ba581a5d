#pragma once

#include <QElapsedTimer>

namespace platform {

// Lets the message loop run, so that a long step keeps windows painted and Stop buttons
// answering. Harmless without an application.
void yieldEvents();

// Yields as yieldEvents does, but at most once in its interval: for loops whose steps take
// microseconds, where a yield per step costs more than the step itself, while windows and Stop
// buttons still answer within a few milliseconds. The first call yields.
class YieldPacer {
  public:
    explicit YieldPacer(int intervalMs = 2) : intervalMs_(intervalMs) {}
    void yield();

  private:
    int intervalMs_;
    QElapsedTimer last_;  // since the last yield; invalid before the first
};

// Shows the busy cursor for its lifetime (when there is a GUI application).
class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    bool active_ = false;
};

}  // namespace platform
