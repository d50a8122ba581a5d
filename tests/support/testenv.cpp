#include "testenv.h"

#include <unistd.h>

#include <QDir>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "platform/folders.h"
#include "platform/settingsstore.h"

void TestEnv::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    QDir d(dir_.path());
    d.mkpath(QStringLiteral("program"));
    d.mkpath(QStringLiteral("temp"));
    d.mkpath(QStringLiteral("home"));
    platform::Folders::setProgramFolder(dir_.filePath(QStringLiteral("program")));
    platform::Folders::setTempFolder(dir_.filePath(QStringLiteral("temp")));
    platform::Folders::setRootFolder(dir_.filePath(QStringLiteral("home")));
    platform::SettingsStore::setFile(dir_.filePath(QStringLiteral("settings.ini")));
    auto dialogs = std::make_unique<platform::ScriptedDialogs>();
    dialogs_ = dialogs.get();
    platform::setDialogService(std::move(dialogs));
    auto clock =
        std::make_unique<platform::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 30, 0)));
    clock_ = clock.get();
    platform::setClock(std::move(clock));
    data::closeAllFiles();
    data::resetGlobals();
}

void TestEnv::TearDown() {
    data::closeAllFiles();
    platform::setDialogService(nullptr);
    platform::setClock(nullptr);
    platform::Folders::setProgramFolder(QString());
    platform::Folders::setTempFolder(QString());
    platform::Folders::setRootFolder(QString());
    data::resetGlobals();
}

void TestEnv::installDatabase(int edition) {
    data::g().edition = edition;
    data::g().appTitle =
        edition == data::kEditionVelkaron ? QStringLiteral("Velkaron") : QStringLiteral("Mirandex");
    ASSERT_TRUE(data::createInstalledDatabase(data::databasePath()).ok());
}

QString TestEnv::programFolder() const { return platform::Folders::programFolder(); }

QString TestEnv::path(const QString& name) const { return platform::Folders::programFile(name); }

bool runsAsRoot() { return ::geteuid() == 0; }
