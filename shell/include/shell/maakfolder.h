#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The new-folder dialog `Maakfolder`: one new folder below the folder the export-location
// dialog shows.
namespace shell {

// What a name typed for a new folder gives below its parent.
enum class FolderStatus {
    Exists = 1,    // the folder exists and a file can be made in it
    Unusable = 2,  // the name cannot be a folder name, or the folder takes no files
    Creatable = 3  // the folder does not exist yet
};

// A new folder's name is one path component: no "/", "\", ":", "*", "?", """, "<", ">", "|" or
// control character, and neither "." nor "..".
bool isUsableFolderName(const QString& name);
// The new folder's path: the parent, a separator and the name, cleaned.
QString newFolderPath(const QString& parent, const QString& name);
// The probe: the name's rules, then whether the folder exists and takes a file. The test file
// gets a fresh name and only that file is removed, so no file of the user's is touched.
FolderStatus folderStatus(const QString& parent, const QString& name);
// The probe's second half for a folder already chosen: a file can be made in it, or, while it
// does not exist, in the nearest folder above it that does.
bool folderTakesFiles(const QString& path);

class Maakfolder : public QDialog {
    Q_OBJECT
  public:
    // The caption is the parent folder.
    explicit Maakfolder(const QString& parentFolder, QWidget* parent = nullptr);

    // "&OK": checks the name, creates the folder and closes; a refusal keeps the dialog open.
    void okClicked();
    // The folder made by the last successful "&OK".
    const QString& createdPath() const { return created_; }

    QLineEdit* nameBox() const { return nameBox_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

  private:
    QString parentFolder_;
    QString created_;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLineEdit* nameBox_ = nullptr;
};

}  // namespace shell
