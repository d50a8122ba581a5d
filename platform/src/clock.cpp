#include "platform/clock.h"

#include <ctime>

namespace platform {

QDate Clock::today() const {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&t, &local)) return now().date();
    return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

namespace {
std::unique_ptr<Clock>& current() {
    static std::unique_ptr<Clock> c = std::make_unique<Clock>();
    return c;
}
}  // namespace

const Clock& clock() { return *current(); }

std::unique_ptr<Clock> setClock(std::unique_ptr<Clock> c) {
    std::unique_ptr<Clock> old = std::move(current());
    current() = c ? std::move(c) : std::make_unique<Clock>();
    return old;
}

}  // namespace platform
