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
    data::Settings s = data::settings();
    g.appTitle = QStringLiteral("Velkaron");
    s.prnOpenInterest = QStringLiteral("0");
    s.prnExtension = QStringLiteral("PRN");
    s.amiGroupId = QStringLiteral("1");
    s.amiMarketId = QStringLiteral("3");
    const struct {
        QString data::Settings::*folder;
        const char* name;
    } folders[] = {
        {&data::Settings::folderStockguru, "stockguru"},
        {&data::Settings::folderAscii, "ascii"},
        {&data::Settings::folderAdvancedGet, "get"},
        {&data::Settings::folderKbf, "kbf"},
        {&data::Settings::folderVision, "vision"},
        {&data::Settings::folderVikingen, "vikingen"},
        {&data::Settings::folderPrn, "prn"},
        {&data::Settings::folderEasyCharts, "ezy"},
        {&data::Settings::folderExcel, "excel"},
    };
    for (const auto& f : folders) {
        const QString path = exportFolderIn(root, f.name);
        QDir().mkpath(path);
        s.*f.folder = path;
    }
    data::storeSettings(s);
}
