#include "platform/clock.h"

namespace platform {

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
