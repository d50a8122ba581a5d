#pragma once

namespace platform {

// Lets the message loop run, so that a long step keeps windows painted and Stop buttons
// answering. Harmless without an application.
void yieldEvents();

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
