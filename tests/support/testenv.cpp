/*
 * Gives each test its own program state, and puts it back afterwards. SetUp makes program, temp
 * and home folders inside a temporary directory. It then points the platform's folder,
 * settings-file, dialog, clock and program-update services at test values through scoped
 * replacements kept in optionals, and resets the globals. TearDown closes files, drops the
 * replacements and resets the globals again. The helpers install a database for an edition, read
 * the log and grab windows.
 */
#include "testenv.h"

#include <unistd.h>

#include <QDir>
#include <QWidget>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "platform/folders.h"
#include "platform/textfile.h"

// When the temporary directory is not valid, the assertion returns at once and no service is
// replaced.
void TestEnv::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    QDir d(dir_.path());
    d.mkpath(QStringLiteral("program"));
    d.mkpath(QStringLiteral("temp"));
    d.mkpath(QStringLiteral("home"));
    platform::Services& s = platform::services();
    programFolder_.emplace(s.folders.program, dir_.filePath(QStringLiteral("program")));
    tempFolder_.emplace(s.folders.temp, dir_.filePath(QStringLiteral("temp")));
    rootFolder_.emplace(s.folders.root, dir_.filePath(QStringLiteral("home")));
    settingsFile_.emplace(s.settingsFile, dir_.filePath(QStringLiteral("settings.ini")));
    dialogs_.emplace(s.dialogs);
    clock_.emplace(s.clock, fixedNow());
    // A start that put the update window in place leaves none for the next case.
    programUpdate_.emplace(data::programUpdateSeam(), platform::DefaultService{});
    // Files an earlier case left open are closed before the globals are cleared, so each case
    // starts with none.
    data::closeAllFiles();
    data::resetGlobals();
}

void TestEnv::TearDown() {
    // Files are closed while the test folders are still the services' folders.
    data::closeAllFiles();
    // In the reverse order of their making.
    programUpdate_.reset();
    clock_.reset();
    dialogs_.reset();
    settingsFile_.reset();
    rootFolder_.reset();
    tempFolder_.reset();
    programFolder_.reset();
    data::resetGlobals();
}

// A failing assertion here ends only this helper; the calling test goes on unless it checks
// HasFatalFailure.
void TestEnv::installDatabase(int edition) {
    data::g().edition = edition;
    data::g().appTitle =
        edition == data::kEditionVelkaron ? QStringLiteral("Velkaron") : QStringLiteral("Mirandex");
    ASSERT_TRUE(data::createInstalledDatabase(data::databasePath()).ok());
}

QString TestEnv::programFolder() const { return platform::Folders::programFolder(); }

QString TestEnv::path(const QString& name) const { return platform::Folders::programFile(name); }

QString TestEnv::logText() const {
    QString text;
    // A log that cannot be read, for example because nothing has written one yet, gives an empty
    // string.
    if (!platform::readTextFile(data::logFilePath(), &text).ok()) return {};
    return text;
}

bool runsAsRoot() { return ::geteuid() == 0; }

// The result of save is ignored, so a grab that cannot be written goes unnoticed.
void grabWindow(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("VELKARON_GRAB_DIR");
    if (!dir.isEmpty()) w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
