/*
 * Shows message boxes, text prompts, and folder and file pickers through whichever dialog service
 * is installed in the program's services. QtDialogService opens real Qt dialogs over the active
 * window. ScriptedDialogs shows nothing: it records each request and replies from queued answers,
 * falling back to a default when a queue runs dry. The free functions msgBox and askNoByDefault go
 * through the installed service. askNoByDefault builds its own box only when that service is the
 * Qt one. folderPickerStart picks the folder a folder picker opens in.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

#include "platform/question.h"
#include "platform/services.h"

namespace platform {

namespace {

// Gives the answer of a set's first button, which ScriptedDialogs::message returns when no answer
// is queued; for example YesNoCancel gives Yes and AbortRetryIgnore gives Abort.
Answer firstButton(Buttons b) {
    switch (b) {
        case Buttons::Ok:
        case Buttons::OkCancel:
            return Answer::Ok;
        case Buttons::AbortRetryIgnore:
            return Answer::Abort;
        case Buttons::YesNoCancel:
        case Buttons::YesNo:
            return Answer::Yes;
        case Buttons::RetryCancel:
            return Answer::Retry;
    }
    // Reached only for a value outside the listed enumerators.
    return Answer::Ok;
}

// The window manager writes the title in its own, often bold, font beside the window's icon and
// buttons; a box sized for its text alone shows a long title cut short ("Easy co...uration").
// The box is made wide enough for the whole title and the title bar's icon and three buttons.
void makeRoomForTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 5 * bar;
    // The spacer takes a new row spanning every column. For example, a title 200 px wide with a 20
    // px title bar asks for 200 + 5 * 20 = 300 px.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

// Every helper here reaches the dialogs through this call, so installing another service redirects
// all of them at once.
DialogService& dialogs() { return services().dialogs.get(); }

Answer msgBox(const QString& text, Buttons buttons, Icon icon, const QString& title) {
    return dialogs().message(ShownMessage{text, title, buttons, icon});
}

Answer askNoByDefault(const QString& text, const QString& title) {
    const ShownMessage msg{text, title, Buttons::YesNo, Icon::Question};
    // Any other service, such as the scripted one, gets an ordinary YesNo question, so the No
    // default exists only in the real box.
    if (!dynamic_cast<QtDialogService*>(&dialogs())) return dialogs().message(msg);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    // Enter picks No and Escape gives No, so only a deliberate click or key choice on Yes answers
    // Yes.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    makeRoomForTitle(box);
    // Every result but Yes, closing the box included, counts as No.
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

// Maps the portable icon and button set onto Qt's, runs the box modally, then maps the pressed
// button back to an Answer.
Answer QtDialogService::message(const ShownMessage& msg) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (msg.icon) {
        case Icon::Critical:
            icon = QMessageBox::Critical;
            break;
        case Icon::Question:
            icon = QMessageBox::Question;
            break;
        case Icon::Exclamation:
            icon = QMessageBox::Warning;
            break;
        case Icon::Information:
            icon = QMessageBox::Information;
            break;
        case Icon::None:
            break;
    }
    // Every Buttons enumerator assigns a set below, so the box never opens without buttons.
    QMessageBox::StandardButtons buttons;
    switch (msg.buttons) {
        case Buttons::Ok:
            buttons = QMessageBox::Ok;
            break;
        case Buttons::OkCancel:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case Buttons::AbortRetryIgnore:
            buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
            break;
        case Buttons::YesNoCancel:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case Buttons::YesNo:
            buttons = QMessageBox::Yes | QMessageBox::No;
            break;
        case Buttons::RetryCancel:
            buttons = QMessageBox::Retry | QMessageBox::Cancel;
            break;
    }
    QMessageBox box(icon, msg.title, msg.text, buttons, QApplication::activeWindow());
    // A path or an address in a message can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    makeRoomForTitle(box);
    switch (box.exec()) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Abort:
            return Answer::Abort;
        case QMessageBox::Retry:
            return Answer::Retry;
        case QMessageBox::Ignore:
            return Answer::Ignore;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        // A result that is none of these buttons falls through to the close-box answer below.
        default:
            break;
    }
    // The close box answers like Cancel where there is one.
    switch (msg.buttons) {
        // A set without Cancel answers with its own closest choice: No for YesNo, Abort for
        // AbortRetryIgnore, Ok for Ok alone.
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::AbortRetryIgnore:
            return Answer::Abort;
        case Buttons::Ok:
            return Answer::Ok;
        default:
            return Answer::Cancel;
    }
}

// Returns nullopt only when the dialog is cancelled; an accepted empty field returns an empty
// string, which callers can tell apart from a cancel.
std::optional<QString> QtDialogService::prompt(const QString& text, const QString& title,
                                               const QString& defaultText) {
    bool ok = false;
    QString v = QInputDialog::getText(QApplication::activeWindow(), title, text, QLineEdit::Normal,
                                      defaultText, &ok);
    if (!ok) return std::nullopt;
    return v;
}

// Opens in the nearest existing folder to startFolder; the result is empty when the user cancels.
QString QtDialogService::pickFolder(const QString& title, const QString& startFolder) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title,
                                             folderPickerStart(startFolder));
}

// Walks up from an absolute path to its nearest existing folder. For example,
// "/home/a/gone/deeper", where only "/home/a" exists, gives "/home/a". A blank or relative text,
// or a path with no existing ancestor, gives the home folder.
QString folderPickerStart(const QString& shownFolder) {
    // A relative text would be read from wherever the program happened to be started.
    if (!shownFolder.trimmed().isEmpty() && QDir::isAbsolutePath(shownFolder)) {
        // Cleaning drops a trailing separator and "..", so each path() call below strips exactly
        // one real level.
        QString folder = QDir::cleanPath(shownFolder);
        for (;;) {
            if (QFileInfo(folder).isDir()) return folder;
            const QString parent = QFileInfo(folder).path();
            // A root is its own parent, so the walk stops there instead of looping forever.
            if (parent == folder) break;
            folder = parent;
        }
    }
    return QDir::homePath();
}

// The base service has no file picker; an empty string means nothing was chosen.
QString DialogService::openFile(const QString&, const QString&) { return {}; }

QString DialogService::saveFile(const QString&, const QString&, const QString&) { return {}; }

QString QtDialogService::openFile(const QString& title, const QString& filter) {
    QFileDialog dialog(QApplication::activeWindow(), title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // An empty string stands for both a cancel and an empty selection; otherwise only the first
    // chosen file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString QtDialogService::saveFile(const QString& title, const QString& filter,
                                  const QString& defaultSuffix) {
    QFileDialog dialog(QApplication::activeWindow(), title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // The dialog does not ask before an existing file is chosen; any overwrite question is the
    // caller's.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

// openFile and saveFile share one queue of scripted file answers, taken in call order; an empty
// queue answers like a cancelled picker.
QString ScriptedDialogs::takeFile() {
    if (files_.empty()) return {};
    QString f = files_.front();
    files_.pop_front();
    return f;
}

QString ScriptedDialogs::openFile(const QString& title, const QString& filter) {
    // The record's flag is false for an open and true for a save; an open has no suffix.
    filePicks_.push_back({false, title, filter, QString()});
    return takeFile();
}

QString ScriptedDialogs::saveFile(const QString& title, const QString& filter,
                                  const QString& defaultSuffix) {
    filePicks_.push_back({true, title, filter, defaultSuffix});
    return takeFile();
}

// Title and start folder go into two lists, one entry each per call, so the same index in both
// describes the same call.
QString ScriptedDialogs::pickFolder(const QString& title, const QString& startFolder) {
    folderTitles_.push_back(title);
    folderStarts_.push_back(startFolder);
    if (folders_.empty()) return {};
    QString f = folders_.front();
    folders_.pop_front();
    return f;
}

// Each message is recorded, whether or not an answer is queued for it.
Answer ScriptedDialogs::message(const ShownMessage& msg) {
    shown_.push_back(msg);
    if (answers_.empty()) return firstButton(msg.buttons);
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

// Queued replies are optionals, so a script can cancel one prompt with an empty entry and still
// answer later prompts; no queued reply at all also cancels.
std::optional<QString> ScriptedDialogs::prompt(const QString& text, const QString&,
                                               const QString&) {
    promptTexts_.push_back(text);
    if (prompts_.empty()) return std::nullopt;
    // Taken apart into a flag and a text: GCC 12 warns falsely that a copied
    // std::optional<QString> may be uninitialised here.
    const bool answered = prompts_.front().has_value();
    const QString answer = answered ? *prompts_.front() : QString();
    prompts_.pop_front();
    if (!answered) return std::nullopt;
    return answer;
}

}  // namespace platform
