#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "data/globals.h"
#include "testenv.h"
#include "testfiles.h"

// Export folders of their own in the temporary tree, every per-symbol and bulk format's
// folder setting pointing at one of them.
class ExportEnv : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        data::Globals& g = data::g();
        g.appTitle = QStringLiteral("Velkaron");
        g.prnOpenInterest = QStringLiteral("0");
        g.prnExtension = QStringLiteral("PRN");
        g.amiGroupId = QStringLiteral("1");
        g.amiMarketId = QStringLiteral("3");
        struct {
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
            const QString path = dir_.filePath(QString::fromLatin1(f.name));
            QDir().mkpath(path);
            g.*f.folder = path + QLatin1Char('/');
        }
    }

    QString folder(const char* name) const {
        return dir_.filePath(QString::fromLatin1(name)) + QLatin1Char('/');
    }
    static QByteArray bytes(const QString& path) { return fileBytes(path); }
    static void put(const QString& path, const QByteArray& content) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    // The files of a folder, sorted.
    QStringList filesIn(const char* name) const {
        return QDir(folder(name)).entryList(QDir::Files, QDir::Name);
    }
};
