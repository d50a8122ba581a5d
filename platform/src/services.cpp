/*
 * Sets up the process-wide Services by giving dialogs, clock and shell lambdas that make the Qt
 * dialog service, a clock and the Qt shell service; services() returns one shared instance.
 */
#include "platform/services.h"

#include "services_private.h"

namespace platform {

Services::Services()
    : dialogs(
          []() -> std::unique_ptr<DialogService> { return std::make_unique<QtDialogService>(); }),
      clock([]() { return std::make_unique<Clock>(); }),
      shell([]() -> std::unique_ptr<ShellService> { return std::make_unique<QtShellService>(); }),
      d_(std::make_unique<Private>()) {}

// Defined here, where Private is a complete type, so the unique_ptr can destroy it.
Services::~Services() = default;

Services& services() {
    // Built on the first call; C++ makes that first construction thread-safe.
    static Services s;
    return s;
}

}  // namespace platform
