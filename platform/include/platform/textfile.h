#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <span>

#include "platform/status.h"

class QFile;

namespace platform {

// The export files and the log are single-byte Windows-1252 text with CR LF after every line.
// Characters outside the code page become "?".
QByteArray toCp1252(const QString& text);
QString fromCp1252(const QByteArray& bytes);
// The same into *out, filling its room again when no other text shares it.
void fromCp1252(const QByteArray& bytes, QString* out);

// Appends each line followed by CR LF; creates the file when missing. Opens and closes it. A
// failed append takes the file back to its length before it (a file it made goes again), so a
// full disk never leaves part of a line.
Status appendLines(const QString& path, const QStringList& lines);
inline Status appendLine(const QString& path, const QString& line) {
    return appendLines(path, {line});
}

// Writes the whole file beside the old one and puts it in its place only when complete, so an
// interrupted write never leaves half a file. The write-aside files that writers killed on
// earlier writes of the same file left beside it go.
Status replaceFile(const QString& path, const QByteArray& bytes);
// The same for the text made of the pieces one after the other.
Status replaceFile(const QString& path, std::span<const QByteArrayView> pieces);
Status replaceFileLines(const QString& path, const QStringList& lines);
// Removes the write-aside files ("<name>.new<pid>-<attempt>") of the folder whose writers have
// ended: a rewrite killed before its rename leaves one, which appends to its file never remove.
// One of a process still running stays. A folder that cannot be read is left alone.
void removeStaleWriteAsideFiles(const QString& folder);

// Reads a whole Windows-1252 file.
Status readTextFile(const QString& path, QString* text);
// Splits at CR LF (a lone LF too); a last empty piece after the final line end is dropped.
QStringList splitLines(const QString& text);

// Maps a failed file operation to the run-time error the program reports.
Status fileError(const QFile& file, const QString& path);

// The files a run keeps open from its first line to its end (the bulk files), by number. The
// error dialog's Abort closes them all.
class OpenFiles {
  public:
    enum class Mode { Append, Output };
    // Opens the file and returns its number (> 0), or 0 with the error in *status.
    static int open(const QString& path, Mode mode, Status* status = nullptr);
    static Status writeLine(int number, const QString& line);
    static Status writeBytes(int number, const QByteArray& bytes);
    static Status close(int number);
    static void closeAll();
    static bool isOpen(int number);
    static QString pathOf(int number);
};

// Test hook: a full disk. After `writes` more writes of appendLines and replaceFile have gone
// through, the next one lands only its first `landed` bytes and fails with the disk-full error,
// as does every later one until clearDiskFull.
namespace textfaults {
void diskFullAfter(int writes, qsizetype landed = 0);
void clearDiskFull();
}  // namespace textfaults

}  // namespace platform
