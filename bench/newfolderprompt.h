#pragma once

#include <QDir>
#include <QString>

#include "data/globals.h"
#include "export/folderprompt.h"
#include "platform/metalib.h"
#include "require.h"

namespace bench {

// The folder prompt as the user answers it when a MetaStock folder is full: a new folder beside
// the full one, chosen with the dialog's OK.
class NewFolderPrompt : public xport::FolderPrompt {
  public:
    void askFolder(data::RunState& run) override {
        const QString root = data::settings().folderMetastock;
        QString folder;
        for (int n = 2;; ++n) {
            folder = QDir(root).filePath(QString::number(n));
            if (!QDir(folder).exists()) break;
        }
        require(platform::metalib::metaWriter().createFolder(folder), "creating a folder");
        xport::promptAccept(run, folder);
    }
};

}  // namespace bench
