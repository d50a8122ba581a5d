/*
 * Checks that a bulk file's number is still open on the expected path, and clears stale
 * write-aside files from each folder before the first write there, once per RunState.
 */
#include "data/runstate.h"

#include "platform/textfile.h"

namespace data {

bool OpenBulkFile::isOpenAs(const QString& expected) const {
    return number != 0 && platform::OpenFiles::isOpen(number) &&
           platform::OpenFiles::pathOf(number) == expected;
}

void RunState::beforeWriteInto(const QString& path) {
    // Keeps the trailing slash: "a/b.txt" gives "a/"; a path without '/' gives an empty folder, so
    // nothing is cleared.
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (folder.isEmpty() || foldersWritten.contains(folder)) return;
    foldersWritten.insert(folder);
    platform::removeStaleWriteAsideFiles(folder);
}

}  // namespace data
