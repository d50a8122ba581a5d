#include "data/dates.h"

#include "platform/clock.h"

namespace data {

int expandTwoDigitYear(int yy) { return expandTwoDigitYear(yy, platform::today().year()); }

int expandTwoDigitYear(int yy, int currentYear) {
    if (yy < 0 || yy > 99) return yy;
    const int century = currentYear - currentYear % 100;
    return yy <= currentYear % 100 + 1 ? century + yy : century - 100 + yy;
}

}  // namespace data
