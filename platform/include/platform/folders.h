#pragma once

#include <QString>

namespace platform {

// Where the program keeps its files, and what the Windows folders named in settings, package
// folders and users' texts ("c:\", "c:\temp") mean here.
class Folders {
  public:
    // The folder holding the database, the Excel template, the bulk files of a run, the log and
    // the help files. VELKARON_HOME overrides it; otherwise the user's data folder. Created on
    // first use. Services::folders overrides it and the two below (tests set temporary folders).
    static QString programFolder();

    // The system's temporary folder.
    static QString tempFolder();

    // What "c:\" stands for here: the user's home folder, with a trailing separator.
    static QString rootFolder();

    // The wizard's package root ("c:\temp"): the temporary folder.
    static QString packageRoot() { return tempFolder(); }

    // A file of the program folder.
    static QString programFile(const QString& name);
};

// The path with a separator at the end, as the stored folder texts carry one.
QString withTrailingSeparator(const QString& path);

// Cuts a path at its last separator ("/" here, "\" in texts from old settings) and returns
// what precedes it, separator included.
QString folderOf(const QString& path);

// True when the file exists; changes nothing, raises nothing.
bool fileExists(const QString& path);

}  // namespace platform
