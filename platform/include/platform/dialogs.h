#pragma once

#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace platform {

enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Answer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// What a message box showed, for tests and for the log.
struct ShownMessage {
    QString text;
    QString title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
};

// Every message box and prompt of the program goes through the one service, so that tests
// script the answers and nothing ever blocks on a modal window.
class DialogService {
  public:
    virtual ~DialogService() = default;
    virtual Answer message(const ShownMessage& msg) = 0;
    // A text prompt; nullopt when cancelled.
    virtual std::optional<QString> prompt(const QString& text, const QString& title,
                                          const QString& defaultText) = 0;
    // The folder picker (file-system folders only), opened at `startFolder` as
    // folderPickerStart() reads it; "" when cancelled.
    virtual QString pickFolder(const QString& title, const QString& startFolder) = 0;
    // The file pickers. `filter` is in Qt's form ("Text Files (*.txt);;ASCII Files (*.asc)").
    // openFile offers existing files only; saveFile offers names in existing folders, adds
    // `defaultSuffix` to a name typed without one and does not ask before replacing a file.
    // Both give "" when cancelled; a service without pickers cancels.
    virtual QString openFile(const QString& title, const QString& filter);
    virtual QString saveFile(const QString& title, const QString& filter,
                             const QString& defaultSuffix);
};

// Qt message boxes, parented to the active window.
class QtDialogService : public DialogService {
  public:
    Answer message(const ShownMessage& msg) override;
    std::optional<QString> prompt(const QString& text, const QString& title,
                                  const QString& defaultText) override;
    QString pickFolder(const QString& title, const QString& startFolder) override;
    QString openFile(const QString& title, const QString& filter) override;
    QString saveFile(const QString& title, const QString& filter,
                     const QString& defaultSuffix) override;
};

// Where the folder picker opens for the folder a field shows: that folder, or its nearest
// existing parent, or the home folder when the text is empty, relative or has no existing
// parent. Never the process's working folder.
QString folderPickerStart(const QString& shownFolder);

// What a file picker was asked.
struct FilePick {
    bool save = false;
    QString title;
    QString filter;
    QString defaultSuffix;
};

// Answers from a script, recording what was shown. When the script runs dry it answers the
// first button (Ok, Abort, Yes, Retry) and cancels prompts.
class ScriptedDialogs : public DialogService {
  public:
    void answer(Answer a) { answers_.push_back(a); }
    void answerPrompt(std::optional<QString> text) { prompts_.push_back(std::move(text)); }
    Answer message(const ShownMessage& msg) override;
    std::optional<QString> prompt(const QString& text, const QString& title,
                                  const QString& defaultText) override;
    // The folder picker answers from its own queue; dry, it cancels ("").
    void answerFolder(QString folder) { folders_.push_back(std::move(folder)); }
    QString pickFolder(const QString& title, const QString& startFolder) override;
    const std::vector<QString>& folderTitles() const { return folderTitles_; }
    // The start folders the callers passed, as passed.
    const std::vector<QString>& folderStarts() const { return folderStarts_; }
    // Both file pickers answer from one queue of their own; dry, they cancel ("").
    void answerFile(QString path) { files_.push_back(std::move(path)); }
    QString openFile(const QString& title, const QString& filter) override;
    QString saveFile(const QString& title, const QString& filter,
                     const QString& defaultSuffix) override;
    const std::vector<FilePick>& filePicks() const { return filePicks_; }

    const std::vector<ShownMessage>& shown() const { return shown_; }
    const std::vector<QString>& promptsShown() const { return promptTexts_; }
    void clear() {
        shown_.clear();
        promptTexts_.clear();
    }
    size_t pendingAnswers() const { return answers_.size(); }

  private:
    QString takeFile();

    std::deque<Answer> answers_;
    std::deque<std::optional<QString>> prompts_;
    std::vector<ShownMessage> shown_;
    std::vector<QString> promptTexts_;
    std::deque<QString> folders_;
    std::vector<QString> folderTitles_;
    std::vector<QString> folderStarts_;
    std::deque<QString> files_;
    std::vector<FilePick> filePicks_;
};

// The process's dialog service: Qt message boxes unless another is in place (Services::dialogs;
// tests put ScriptedDialogs there).
DialogService& dialogs();

// Shorthand for the common message box.
Answer msgBox(const QString& text, Buttons buttons, Icon icon, const QString& title);

}  // namespace platform
