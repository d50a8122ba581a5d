#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/status.h"

class QLabel;
class QPushButton;
class QStatusBar;

// The help-file update: fetches the help list and every help file it names from the product's
// web site into the folder "help" of the program folder, then records the help version that
// "help.txt" announces.
namespace shell {

// The help list's file names: the text is split at each CR LF, every other CR and LF is removed
// from a line and blanks are trimmed; a line of 2 characters or fewer names no file.
QStringList helpListNames(const QString& listText);
// True for one plain file name: not empty, no "/", "\", ":" or "..", no control character.
// Anything else could reach outside the help folder.
bool isPlainFileName(const QString& name);
// The version "help.txt" announces: its leading number rounded (halves to even); 0 without one.
qint32 helpVersionOf(const QString& helpText);
// "Download file " + name + " failed".
QString downloadFailedText(const QString& name);

// The folder "help" of the program folder, without a trailing separator.
QString helpFolder();

// The update behind "&Yes", without the window.
class HelpFilesUpdate {
  public:
    enum class Outcome {
        Updated,  // every listed file fetched and saved; the version recorded
        Failed,   // a file was not fetched or not saved; nothing further fetched
        Aborted,  // the error dialog's Abort ended the update
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString failedName;  // Failed: the name the message gives
        qint32 version = 0;  // Updated: the version now recorded
    };

    // Told the path of each file before it is fetched (the status bar shows it).
    std::function<void(const QString& path)> onDownloading;

    Result run();

    // Fetches the url and puts the body in place of the file at the path. Fails, writing
    // nothing, on a failed transfer, an HTTP error status or an empty body; a failed save keeps
    // the old file.
    platform::Status downloadFile(const QString& url, const QString& path);

  private:
    // Makes the help folder unless it already holds the help list.
    void ensureHelpFolder();
};

// The dialog `helpfiles`: "New help files are available." with "&Yes" and "&No".
class helpfiles : public QDialog {
    Q_OBJECT
  public:
    explicit helpfiles(QWidget* parent = nullptr);

    // The help version: the opener sets it to 0, a completed update to the new version.
    qint32 versieH = 0;

    // "&Yes": runs the update; a completed update closes the dialog, a failure reports the file
    // and gives the buttons back.
    void updateHelpFiles();

    QPushButton* yesButton() const { return yesButton_; }
    QPushButton* noButton() const { return noButton_; }
    QLabel* statusPanel(int number) const { return number == 1 ? panel1_ : panel2_; }

  private:
    void reportDownloadFailure(const QString& name);

    QLabel* noticeLabel_ = nullptr;
    QLabel* questionLabel_ = nullptr;
    QPushButton* yesButton_ = nullptr;
    QPushButton* noButton_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* panel1_ = nullptr;
    QLabel* panel2_ = nullptr;
};

// Help > Check for Help files Update, once a newer version is announced: shows `helpfiles`
// modally with `versieH` 0. Returns QDialog::Accepted when the help files were updated.
int showHelpFilesUpdate(QWidget* parent);

}  // namespace shell
