/*
 * Hands out the process's clock from the shared services; today() takes the calendar date from the
 * system's local time, or from now() when that conversion fails.
 */
#include "platform/clock.h"

#include <ctime>

#include "platform/services.h"

namespace platform {

QDate Clock::today() const {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&t, &local)) return now().date();
    return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

const Clock& clock() { return services().clock.get(); }

}  // namespace platform
