#pragma once

#include <QDir>
#include <QString>

#include "data/globals.h"

// The export folder named `name` below root, as the folder settings hold it (ending in "/").
inline QString exportFolderIn(const QDir& root, const char* name) {
    return root.filePath(QString::fromLatin1(name)) + QLatin1Char('/');
}

// Every per-symbol and bulk format's folder setting points at a folder of its own below root,
// and the writers' options take the values the tests expect.
inline void useExportFolders(const QDir& root) {
    data::Globals& g = data::g();
    g.appTitle = QStringLiteral("Velkaron");
    g.prnOpenInterest = QStringLiteral("0");
    g.prnExtension = QStringLiteral("PRN");
    g.amiGroupId = QStringLiteral("1");
    g.amiMarketId = QStringLiteral("3");
    const struct {
        QString data::Globals::*folder;
        const char* name;
    } folders[] = {
        {&data::Globals::folderStockguru, "stockguru"},
        {&data::Globals::folderAscii, "ascii"},
        {&data::Globals::folderAdvancedGet, "get"},
        {&data::Globals::folderKbf, "kbf"},
        {&data::Globals::folderVision, "vision"},
        {&data::Globals::folderVikingen, "vikingen"},
        {&data::Globals::folderPrn, "prn"},
        {&data::Globals::folderEasyCharts, "ezy"},
        {&data::Globals::folderExcel, "excel"},
    };
    for (const auto& f : folders) {
        const QString path = exportFolderIn(root, f.name);
        QDir().mkpath(path);
        g.*f.folder = path;
    }
}
