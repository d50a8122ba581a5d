/*
 * Shows a modal dialog that asks for a new folder name under a given parent folder and creates
 * that folder. okClicked checks the name with isUsableFolderName through folderStatus, creates the
 * folder with a metaWriter, records the path in created_ and accepts. folderTakesFiles tests
 * whether a path can take files by opening a temporary file in the nearest existing folder;
 * storeExportSettings uses the same test for the chosen export folder.
 */
#include "shell/maakfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>

#include "data/globals.h"
#include "platform/dialogs.h"
#include "platform/metalib.h"
#include "shell/images.h"
#include "shell/shelllogic.h"

namespace shell {

namespace {

void critical(const QString& text) {
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::Critical, data::g().appTitle);
}

}  // namespace

// Refuses an empty name, "." and "..", control characters up to 0x1F, DEL, and the separator and
// wildcard characters listed below. For example, "a:b" and "x*" are refused.
bool isUsableFolderName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    static const QString kRefused = QStringLiteral("/\\:*?\"<>|");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || kRefused.contains(c)) return false;
    return true;
}

// cleanPath drops a doubled separator: parent "/data/" with name "New" gives "/data/New".
QString newFolderPath(const QString& parent, const QString& name) {
    return QDir::cleanPath(parent + QLatin1Char('/') + name);
}

FolderStatus folderStatus(const QString& parent, const QString& name) {
    if (!isUsableFolderName(name)) return FolderStatus::Unusable;
    const QString path = newFolderPath(parent, name);
    const QFileInfo info(path);
    if (!info.exists()) return FolderStatus::Creatable;
    if (!info.isDir()) return FolderStatus::Unusable;  // a file holds the name
    // An existing folder that cannot take files counts as Unusable, not Exists.
    return folderTakesFiles(path) ? FolderStatus::Exists : FolderStatus::Unusable;
}

// Returns false when no ancestor exists, or when the nearest existing path is a file.
bool folderTakesFiles(const QString& path) {
    // A folder still to be made is judged by the nearest folder that exists, where it would be
    // made.
    QString existing = QDir::cleanPath(path);
    while (!QFileInfo::exists(existing)) {
        const QString up = QFileInfo(existing).path();
        // path() of a top-level path returns the path itself, which ends the walk. For example,
        // "/x/new/sub" climbs to "/x/new", then "/x", and stops there if "/x" exists.
        if (up == existing) return false;
        existing = up;
    }
    if (!QFileInfo(existing).isDir()) return false;
    // The probe file is created only when open() succeeds and is removed when the probe goes out
    // of scope, because auto-remove is on by default.
    QTemporaryFile probe(existing + QStringLiteral("/probe-XXXXXX.tst"));
    return probe.open();
}

// The title shows the parent folder. The width is the larger of the layout's need and 4035 twips
// at the screen's vertical dpi.
Maakfolder::Maakfolder(const QString& parentFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      parentFolder_(parentFolder) {
    setWindowTitle(parentFolder);
    setModal(true);
    setEditionWindowIcon(*this);
    okButton_ = new QPushButton(QStringLiteral("&OK"), this);
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), this);
    nameLabel_ = new QLabel(QStringLiteral("Enter Foldername to create:"), this);
    nameLabel_->setObjectName(QStringLiteral("Label1"));
    nameLabel_->setAlignment(Qt::AlignCenter);
    nameBox_ = new QLineEdit(this);
    nameBox_->setObjectName(QStringLiteral("Text1"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(okButton_, 0, 0);
    layout->setColumnStretch(1, 1);
    layout->addWidget(cancelButton_, 0, 2);
    layout->addWidget(nameLabel_, 1, 0, 1, 3);
    layout->addWidget(nameBox_, 2, 0, 1, 3);
    nameBox_->setFocus();  // the user opened this to type a name; OK comes first in the tab order
    const int dpi = logicalDpiY();
    resize(std::max(sizeHint().width(), twipsToPixels(4035, dpi)), sizeHint().height());
    connect(okButton_, &QPushButton::clicked, this, &Maakfolder::okClicked);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

// Each error shows a message and returns with the dialog still open; created_ is set only after a
// successful create.
void Maakfolder::okClicked() {
    const QString name = nameBox_->text();
    if (name.isEmpty()) {
        critical(QStringLiteral("Please enter a foldername"));
        return;
    }
    switch (folderStatus(parentFolder_, name)) {
        case FolderStatus::Exists:
            critical(QStringLiteral("This folder allready exists"));
            return;
        case FolderStatus::Unusable:
            critical(QStringLiteral("Illegal characters in name, please change it"));
            return;
        case FolderStatus::Creatable:
            break;
    }
    const QString path = newFolderPath(parentFolder_, name);
    platform::metalib::metaWriter writer;
    const platform::Status st = writer.createFolder(path);
    // The result is also checked for a directory that really exists. The writer's description is
    // appended only when its status reports a failure.
    if (!st.ok() || !QFileInfo(path).isDir()) {
        critical(QStringLiteral("Unable to create the folder ") + QDir::toNativeSeparators(path) +
                 (st.ok() ? QString() : QStringLiteral("\r\n") + st.description()));
        return;
    }
    created_ = path;
    accept();
}

}  // namespace shell
