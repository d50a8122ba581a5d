#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/http.h"
#include "platform/status.h"
#include "shell/exportmenu.h"
#include "shell/frmsplash.h"
#include "shell/shelllogic.h"

class QMdiArea;
class QMdiSubWindow;
class QTimer;
class QToolBar;

// `Hoofdform`: the main window. An MDI area holds the program's tool windows; the menu bar and
// the toolbar open them. Its start-up sequence shows the splash, fetches the label texts and
// loads the settings; its close asks every other window first.
namespace shell {

class frmTip;

// What a command hands to the window it opens.
struct OpenRequest {
    Window window = Window::None;
    QString market;               // Update Market: frmSync.market
    bool schedulerMode = false;   // current downloader: scheduler (else current quotes)
    bool resumeDownload = false;  // historical downloader: History.resumeDownload
    bool viewComponents = false;  // list window: listViewMode
    qint32 helpVersion = 0;       // help-file update: helpfiles.versieH
    QChar exportFormat;           // export-location dialog: the format's code
};
// Opens a window for a command: shows it (as a sub-window through addChildWindow, or modally)
// and brings it to the front.
using WindowOpener = std::function<void(const OpenRequest&)>;

struct StartupOptions {
    // Timer1: the start-up continuation runs this long after the splash was started.
    int continuationDelayMs = 3000;
    // Asked before each numbered step of the start-up sequence (3 to 17); an error fails the
    // step as a failing statement would.
    std::function<platform::Status(int step)> beforeStep;
};

class Hoofdform : public QMainWindow {
    Q_OBJECT
  public:
    explicit Hoofdform(QWidget* parent = nullptr);
    ~Hoofdform() override;

    // The start-up sequence (the window's load); returns when the settings are loaded and the
    // window is shown.
    void startUp(const StartupOptions& options = {});
    bool startupContinued() const { return startupContinued_; }
    // True once a close of this window went through: nothing of the start-up runs after it.
    bool hasClosed() const { return closed_; }
    QTimer* timer1() const { return timer1_; }
    // The splash while it is open as the start-up's splash.
    frmSplash* splash() const { return splash_; }

    // ---- sub-windows ----
    QMdiArea* mdiArea() const { return mdiArea_; }
    // Shows a widget as a sub-window of the main window; `kind` names the window for the menu
    // states (the downloaders exclude each other) and for the list-window steps.
    QMdiSubWindow* addChildWindow(QWidget* widget, Window kind = Window::None);
    std::vector<QMdiSubWindow*> childWindows(Window kind) const;
    // The close protocol: every other window is asked to close, those that agree close; true
    // when every one closed.
    bool closeAllWindows();
    // Makes a window available to its commands (their entries are disabled until then).
    void setWindowOpener(Window window, WindowOpener opener);

    // ---- commands the getting-started window calls ----
    void menustocklistopen_Click();
    void menuhistory_Click();
    void menudownloadnow_Click();
    void mnuEasy_Click();
    QMenu* menuexportformat() const { return menuexportformat_; }
    QToolBar* toolbar2() const { return toolbar2_; }

    // ---- menus and toolbar ----
    // A menu item or top-level menu by its name.
    QAction* action(const QString& name) const;
    QMenu* menu(const QString& name) const;
    // The caption as stored, with its mark-up.
    QString storedCaption(const QString& name) const;
    // The command a menu item runs; none for menus and separators.
    std::optional<Command> commandOf(const QAction* item) const;
    // Runs a command, when it is enabled.
    void runCommand(Command command);
    // Toolbar positions 1 to 13.
    QAction* toolbarAction(int position) const;
    void Toolbar2_ButtonClick(int position);
    // `setToolbarCaptions`: an empty mode becomes the setting's; the mode applied is written back.
    void setToolbarCaptions(QString& mode);
    // The rule of a resize to this width in pixels.
    void toolbarForWidth(int widthPixels);
    // Makes a tool window's right-click menu a hidden top-level menu of this window, so that the
    // owner-drawn menus serve it as they serve the menu bar's.
    void addHiddenMenu(QMenu* menu);
    // The enabled states, worked out in one place.
    void updateMenus();
    MenuStates menuStates() const;
    // The Export format menu's captions and marks, which the export-location dialog changes.
    ExportMenu& exportMenu() { return exportMenu_; }
    // The Export format captions follow exportMenu().
    void refreshExportCaptions();

    // The getting-started window: opened (or brought to the front when open) unless "scherm"
    // says no.
    void showGettingStarted();
    frmTip* gettingStarted() const;

  signals:
    // The window closed for good; the program ends with it.
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void createMenus();
    void createToolBar();
    QAction* addItem(QMenu* menu, Command command, const QString& caption);
    // The handler of every command.
    void execute(Command command);
    void setCaption(const QString& name, const QString& caption);
    void applyEdition();
    void continueStartup();  // Timer1
    void fetchLabel(const QString& path, const QString& key);
    bool open(const OpenRequest& request);
    void maximise();
    void childDestroyed(QObject* object);

    // Command handlers.
    void compactDatabase();
    void resumeLastDownload();
    void checkProgramUpdate();
    void checkHelpFilesUpdate();
    void showAbout();
    void openExportFormat(Command format);
    // The formats as the settings now hold them: the Export format marks and the
    // getting-started window's format links.
    void showExportFormats();
    void openUpdateMarket(Command market);
    void openListWindow(bool viewComponents);
    void setToolbarSetting(const QString& value);

    QMdiArea* mdiArea_ = nullptr;
    QToolBar* toolbar2_ = nullptr;
    QMenu* menuexportformat_ = nullptr;
    QTimer* timer1_ = nullptr;
    QPointer<frmSplash> splash_;
    // The getting-started window's sub-window; cleared when it is destroyed.
    QMdiSubWindow* tipWindow_ = nullptr;
    QObject* tipKey_ = nullptr;
    bool startupContinued_ = false;
    // Set while the close protocol asks the other windows, and once the close went through.
    bool closing_ = false;
    bool closed_ = false;
    // The start-up's requests (the label texts): cancelled when the window closes, so that the
    // program does not wait on a web site that never answers.
    platform::HttpCancel startupRequests_;
    QString toolbarMode_;

    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    ExportMenu exportMenu_;
    QHash<QString, QString> captions_;
    QHash<const QAction*, Command> commands_;
    std::map<int, QAction*> toolbarActions_;
    std::map<Window, WindowOpener> openers_;
    // The sub-windows added through addChildWindow, until each is destroyed.
    struct Child {
        QMdiSubWindow* window;
        QObject* key;  // the same object, for the comparison while it is destroyed
        Window kind;
    };
    std::vector<Child> children_;
};

}  // namespace shell
