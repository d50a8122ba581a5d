#pragma once

#include "platform/dialogs.h"

namespace platform {

// A Yes/No question whose safe answer is No: Enter and the close box answer No. Goes through
// the process's dialog service like every message box (a script answers it as it answers
// others).
Answer askNoByDefault(const QString& text, const QString& title);

}  // namespace platform
