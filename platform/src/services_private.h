#pragma once

#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSettings>
#include <map>
#include <memory>

#include "metalib/fileio.h"
#include "metalib/index.h"
#include "platform/services.h"

namespace platform {

struct Services::Private {
    // The settings store's file, open while it is the file in use: building a QSettings for
    // each read costs a file check, and the downloads read their server settings on every
    // request.
    std::unique_ptr<QSettings> settings;
    QString settingsOpenedFor;
    bool settingsDroppedAtExit = false;
    QString standardSettingsFile;   // found once: the lookup costs more than a read
    QString standardProgramFolder;  // found and made once
    // The files a run keeps open, by number (OpenFiles).
    std::map<int, std::unique_ptr<QFile>> openFiles;
    // The HTTP layer's one manager, owned by the application so that it goes before the
    // application does.
    QPointer<QNetworkAccessManager> network;
    // What this process knows of MetaStock folders, and the simulated crash of the tests.
    metalib::detail::FolderViews metastockFolders;
    metalib::detail::Interruption interruption;
};

}  // namespace platform
