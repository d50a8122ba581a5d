#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// A market package read as data: a zip or 7z archive of per-symbol quote files ("*.asc"), also
// in its self-extracting form (a program stub before the archive, which the reader passes
// over). Nothing of a package is ever run or made executable.
namespace wizard {

// The bounds of one package, in one place. A symbol's whole daily history is a few hundred
// kilobytes and a market some thousand symbols: these leave ample room and stop archives
// made to fill the disk or the memory (zip bombs).
struct PackageLimits {
    qint64 maxFileBytes = qint64(64) << 20;  // one entry, as declared and as read
    qint64 maxTotalBytes = qint64(4) << 30;  // every entry together
    int maxEntries = 100000;                 // entries of the archive, folders included
};

// What became of a package's extraction.
enum class ExtractOutcome {
    Extracted,  // every top-level quote file is in the folder
    Refused,    // an entry broke a safety rule or a bound: nothing of the package is kept
    Damaged,    // not a readable zip or 7z archive, or cut short: nothing kept
    DiskFull,   // the disk took no more: nothing kept
    Failed,     // another write failure: nothing kept
    Cancelled,  // the user cancelled between two entries: nothing kept
};

struct ExtractResult {
    ExtractOutcome outcome = ExtractOutcome::Extracted;
    QString why;    // for the log and the page; empty when extracted
    int files = 0;  // quote files written
    bool ok() const { return outcome == ExtractOutcome::Extracted; }
};

// Extracts the package's quote files into `folder` (which must exist): only regular entries at
// the archive's top level whose name ends in ".asc" (any letter case), each under its plain file
// name; other entries are passed over. An absolute name, a ".." step, a link, a device or other
// special entry, an entry or a total above its bound, or more entries than the bound refuse the
// whole package. Whenever the result is not Extracted the files written into `folder` are
// removed again. `betweenEntries` runs before each entry (the page yields there) and ends the
// work with Cancelled when it answers false.
ExtractResult extractPackage(const QString& archive, const QString& folder,
                             const PackageLimits& limits = {},
                             const std::function<bool()>& betweenEntries = {});

}  // namespace wizard
