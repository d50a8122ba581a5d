#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include "data/globals.h"
#include "data/hosts.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "require.h"

namespace bench {

// A whole-run benchmark's program in DIR: its program, temp and home folders, its settings file,
// scripted dialogs and a freshly installed database, for as long as this lives. Only the folders
// the benchmark writes are emptied first.
class ProgramFolder {
  public:
    explicit ProgramFolder(const QString& out)
        : out_(emptied(out)),
          program_(services().folders.program, out + QStringLiteral("/program")),
          temp_(services().folders.temp, out + QStringLiteral("/temp")),
          root_(services().folders.root, out + QStringLiteral("/home")),
          settings_(services().settingsFile, out + QStringLiteral("/settings.ini")),
          dialogs_(services().dialogs) {
        data::resetGlobals();
        data::Globals& g = data::g();
        g.edition = data::kEditionVelkaron;
        g.appTitle = QStringLiteral("Velkaron");
        require(data::createInstalledDatabase(data::databasePath()), "creating the database");
    }

    // The scripted dialogs, to see what a run showed.
    platform::ScriptedDialogs& dialogs() { return *dialogs_; }

  private:
    static platform::Services& services() { return platform::services(); }
    static QString emptied(const QString& out) {
        for (const char* sub : {"program", "temp", "home", "export", "plain"}) {
            QDir(out + u'/' + QLatin1String(sub)).removeRecursively();
            QDir().mkpath(out + u'/' + QLatin1String(sub));
        }
        QFile::remove(out + QStringLiteral("/settings.ini"));
        return out;
    }

    QString out_;
    platform::Scoped<QString> program_;
    platform::Scoped<QString> temp_;
    platform::Scoped<QString> root_;
    platform::Scoped<QString> settings_;
    platform::Scoped<platform::ScriptedDialogs> dialogs_;
};

// Every server host of the program at the local server. The scheme is named: the maker's sites
// are otherwise reached over https, which the plain local server never answers.
inline void pointHostsAt(const QString& hostPort) {
    for (int h = 0; h <= static_cast<int>(data::Host::SymbolLookup); ++h)
        data::saveSetting(QString::fromLatin1(data::hostSetting(static_cast<data::Host>(h)).key),
                          QStringLiteral("http://") + hostPort);
}

}  // namespace bench
