#include "data/runstate.h"

#include "platform/textfile.h"

namespace data {

bool OpenBulkFile::isOpenAs(const QString& expected) const {
    return number != 0 && platform::OpenFiles::isOpen(number) &&
           platform::OpenFiles::pathOf(number) == expected;
}

}  // namespace data
