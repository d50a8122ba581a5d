#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "data/globals.h"
#include "exportfolders.h"
#include "testenv.h"
#include "testfiles.h"

// Export folders of their own in the temporary tree, every per-symbol and bulk format's
// folder setting pointing at one of them.
class ExportEnv : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        useExportFolders(QDir(dir_.path()));
    }

    QString folder(const char* name) const { return exportFolderIn(QDir(dir_.path()), name); }
    static QByteArray bytes(const QString& path) { return fileBytes(path); }
    static void put(const QString& path, const QByteArray& content) {
        ASSERT_TRUE(putFile(path, content));
    }
    // The files of a folder, sorted.
    QStringList filesIn(const char* name) const {
        return QDir(folder(name)).entryList(QDir::Files, QDir::Name);
    }
};
