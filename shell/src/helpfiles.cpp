/*
 * Downloads the help files named in a list on the product site into the program's help folder,
 * then records the help version they carry. HelpFilesUpdate::run saves the list into the folder,
 * downloads each name it holds, reads the leading number of help.txt and stores it in the
 * settings, stopping at the first failure with the name that failed. The helpfiles dialog asks
 * whether to update and runs the update on Yes, its status bar showing each file as it is fetched
 * through the onDownloading callback. The dialog closes accepted only after a complete update;
 * showHelpFilesUpdate builds it and runs it modally.
 */
#include "shell/helpfiles.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/hosts.h"
#include "data/numbers.h"
#include "data/settings.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/http.h"
#include "platform/labels.h"
#include "platform/metalib.h"
#include "platform/textfile.h"

namespace shell {

namespace {

const QString kListPath = QStringLiteral("/onlinehelp/mirlist.txt");
const QString kFilePathPrefix = QStringLiteral("/onlinehelp/");
// The list is saved under this spelling, while ensureHelpFolder compares lower-cased names with
// kListName, so a list already present in any letter case counts as present.
const QString kListFile = QStringLiteral("List.txt");
// The name the failure message gives the list, whatever its saved spelling.
const QString kListName = QStringLiteral("list.txt");
// Read only after every listed file has been fetched, so a help.txt named in the list is the new
// one when its version is taken.
const QString kVersionFile = QStringLiteral("help.txt");

// Help files are documents, never near this size; a longer answer is no help file.
constexpr qint64 kMaxHelpFileBytes = 64 * 1024 * 1024;

// Trims blanks only, as the list's lines are written: a tab stays and fails the name check.
QString trimBlanks(const QString& text) {
    // Two indexes close in from both ends, so "  a.hlp " (8 characters) gives first 2 and last 7,
    // and mid(2, 5) is "a.hlp"; an all-blank line meets in the middle and gives an empty string.
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

// The label is created as a child of the given parent, which then owns and deletes it.
QLabel* sunkenPanel(QWidget* parent) {
    auto* panel = new QLabel(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return panel;
}

}  // namespace

// Turns the downloaded list text into the file names to fetch, in the order the list gives them;
// duplicates are kept.
QStringList helpListNames(const QString& listText) {
    QStringList names;
    // Lines end in CRLF; a lone LF or CR left inside a line is removed rather than starting a new
    // line.
    for (QString line : listText.split(QStringLiteral("\r\n"))) {
        line.remove(QLatin1Char('\n'));
        line.remove(QLatin1Char('\r'));
        line = trimBlanks(line);
        // Blank lines and names of one or two characters are dropped: "x.h" is kept, "ab" is not.
        if (line.size() > 2) names << line;
    }
    return names;
}

// A name passes only if joining it to the help folder stays a file directly inside that folder: no
// "..", no slash, backslash or colon, and no control character.
bool isPlainFileName(const QString& name) {
    if (name.isEmpty() || name.contains(QStringLiteral(".."))) return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')) return false;
        if (c.category() == QChar::Other_Control) return false;
    }
    return true;
}

// The version is whatever data::leadingWholeNumber takes from the start of help.txt's text.
qint32 helpVersionOf(const QString& helpText) { return data::leadingWholeNumber(helpText); }

// For the list this gives "Download file list.txt failed".
QString downloadFailedText(const QString& name) {
    return QStringLiteral("Download file ") + name + QStringLiteral(" failed");
}

QString helpFolder() { return platform::Folders::programFile(QStringLiteral("help")); }

void HelpFilesUpdate::ensureHelpFolder() {
    // A folder already holding the list, hidden or not, is taken as set up; a missing folder lists
    // no entries, so it is created.
    const QDir folder(helpFolder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        if (name.toLower() == kListName) return;
    platform::metalib::metaWriter writer;
    // The creation is asked for with a trailing separator on the folder path.
    const platform::Status st = writer.createFolder(helpFolder() + QLatin1Char('/'));
    // The save of the list then fails and names it; the log says why.
    if (!st.ok()) data::writeLog(QStringLiteral("help folder not made: ") + st.description());
}

platform::Status HelpFilesUpdate::downloadFile(const QString& url, const QString& path) {
    // The callback runs before the request, so the status bar names the file while it is being
    // fetched.
    if (onDownloading) onDownloading(path);
    // Lets the dialog repaint the new status text before the transfer holds the thread.
    platform::yieldEvents();
    // An empty URL fails without any request being made.
    if (url.isEmpty())
        return platform::Status::error(platform::kTransferInvalidUrl, QStringLiteral("no host"));
    platform::HttpGetOptions options;
    options.maxBytes = kMaxHelpFileBytes;
    QByteArray body;
    const platform::Status got = platform::httpGetBytes(url, &body, options);
    if (!got.ok()) return got;
    // An empty answer counts as a failure, so an existing file is never replaced by an empty one.
    if (body.isEmpty())
        return platform::Status::error(platform::kTransferFailed, QStringLiteral("empty answer"));
    platform::yieldEvents();
    // The file on disk is replaced only after the whole answer has arrived and passed both checks.
    return platform::replaceFile(path, body);
}

// Steps run in a fixed order, and each failure ends the run: the list is downloaded, read, each
// name downloaded, then help.txt read for the version that goes to the settings.
HelpFilesUpdate::Result HelpFilesUpdate::run() {
    // Every failure is logged with its reason and returns Failed with the name to report and
    // version 0.
    const auto failed = [](const QString& name, const platform::Status& why) {
        data::writeLog(QStringLiteral("help file ") + name + QStringLiteral(" not updated: ") +
                       why.description());
        return Result{Outcome::Failed, name, 0};
    };
    const QDir folder(helpFolder());
    // Runs before the list is saved, so the folder exists for the first replaceFile.
    ensureHelpFolder();

    const QString listPath = folder.filePath(kListFile);
    const platform::Status list =
        downloadFile(data::hostUrl(data::Host::ProductSite, kListPath), listPath);
    // A failed list download ends the run before any help file is requested.
    if (!list.ok()) return failed(kListName, list);

    QString listText;
    // A failed read goes through runStep; when it returns false the run stops as Aborted, with no
    // name to report.
    if (!data::runStep([&] { return platform::readTextFile(listPath, &listText); }))
        return {Outcome::Aborted, {}, 0};

    // Files fetched before a failing name stay replaced on disk; only the version is left
    // unchanged.
    for (const QString& name : helpListNames(listText)) {
        // A name with a path part ends the whole run before anything is requested for it.
        if (!isPlainFileName(name))
            return failed(name, platform::Status::error(platform::err::kBadFileName,
                                                        QStringLiteral("not a plain file name")));
        // The name is percent-encoded, so "my file.txt" is requested as "my%20file.txt" under
        // kFilePathPrefix.
        const QString url =
            data::hostUrl(data::Host::ProductSite,
                          kFilePathPrefix + QString::fromLatin1(QUrl::toPercentEncoding(name)));
        const platform::Status file = downloadFile(url, folder.filePath(name));
        if (!file.ok()) return failed(name, file);
    }

    QString helpText;
    // help.txt is read from the folder whether or not the list named it.
    if (!data::runStep(
            [&] { return platform::readTextFile(folder.filePath(kVersionFile), &helpText); }))
        return {Outcome::Aborted, {}, 0};
    const qint32 version = helpVersionOf(helpText);
    // The version goes both into the in-memory settings and into the saved "helpversion" setting.
    data::editSettings([&](data::Settings& s) { s.helpVersion = version; });
    data::saveSetting(QStringLiteral("helpversion"), QString::number(version));
    return {Outcome::Updated, {}, version};
}

// The window flags leave a title bar with a close button; the object names stay fixed strings that
// code elsewhere may look the widgets up by.
helpfiles::helpfiles(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(data::g().appTitle + QStringLiteral(" system message"));
    setModal(true);
    noticeLabel_ =
        platform::boldCentredLabel(QStringLiteral("New help files are available."), this);
    noticeLabel_->setObjectName(QStringLiteral("Label1"));
    questionLabel_ =
        platform::boldCentredLabel(QStringLiteral("Download New help files now?"), this);
    questionLabel_->setObjectName(QStringLiteral("Label2"));
    yesButton_ = new QPushButton(QStringLiteral("&Yes"), this);
    yesButton_->setObjectName(QStringLiteral("Command1"));
    noButton_ = new QPushButton(QStringLiteral("&No"), this);
    noButton_->setObjectName(QStringLiteral("Command2"));
    // With auto-default off, pressing Enter does not click whichever of Yes or No has focus.
    yesButton_->setAutoDefault(false);
    noButton_->setAutoDefault(false);
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    panel1_ = sunkenPanel(statusBar_);
    panel2_ = sunkenPanel(statusBar_);
    // The first panel is sized for "Downloading" plus 8 pixels, so its text is not cut off.
    panel1_->setMinimumWidth(
        panel1_->fontMetrics().horizontalAdvance(QStringLiteral("Downloading")) + 8);
    statusBar_->addWidget(panel1_);
    // The second panel takes the stretch, so the full path being fetched gets the remaining width.
    statusBar_->addWidget(panel2_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yesButton_);
    buttons->addWidget(noButton_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(noticeLabel_);
    layout->addWidget(questionLabel_);
    layout->addLayout(buttons);
    layout->addWidget(statusBar_);
    resize(358, 100);  // 5370 x 1500 twips

    // Yes starts the update inside the dialog; No rejects it, so exec returns Rejected.
    connect(yesButton_, &QPushButton::clicked, this, &helpfiles::updateHelpFiles);
    connect(noButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void helpfiles::updateHelpFiles() {
    // Both buttons stay disabled while run yields events, so no second update can start from a
    // click meanwhile.
    yesButton_->setEnabled(false);
    noButton_->setEnabled(false);
    HelpFilesUpdate update;
    update.onDownloading = [this](const QString& path) {
        panel1_->setText(QStringLiteral("Downloading"));
        panel2_->setText(QDir::toNativeSeparators(path));
    };
    // The update runs on this thread; only the events yielded inside downloadFile keep the dialog
    // responsive.
    const HelpFilesUpdate::Result result = update.run();
    switch (result.outcome) {
        case HelpFilesUpdate::Outcome::Updated:
            // versieH holds the new version only after a complete update.
            versieH = result.version;
            platform::msgBox(QStringLiteral("Helpfiles are updated"), platform::Buttons::Ok,
                             platform::Icon::None, data::g().appTitle);
            // Accepting ends exec with Accepted, the only way this dialog reports success.
            accept();
            break;
        case HelpFilesUpdate::Outcome::Failed:
            // After a failure the buttons come back, so the user can try again or decline.
            reportDownloadFailure(result.failedName);
            break;
        case HelpFilesUpdate::Outcome::Aborted:
            // The buttons stay disabled; the title bar still closes the dialog.
            break;
    }
}

void helpfiles::reportDownloadFailure(const QString& name) {
    platform::msgBox(downloadFailedText(name), platform::Buttons::Ok, platform::Icon::None,
                     data::g().appTitle);
    // Re-enabling is the second half of the disabling done in updateHelpFiles.
    yesButton_->setEnabled(true);
    noButton_->setEnabled(true);
}

int showHelpFilesUpdate(QWidget* parent) {
    helpfiles dialog(parent);
    // versieH starts at 0, and only a complete update changes it.
    dialog.versieH = 0;
    return dialog.exec();
}

}  // namespace shell
