#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace platform {

// The desktop's services for opening things: web addresses in the browser, files with the
// program associated with them, the program's help at a topic, and the dial-up connections that
// the program may hang up after a download. One service, replaceable in tests.
class ShellService {
  public:
    virtual ~ShellService() = default;
    // Opens a web address in the browser. False when the desktop refused.
    [[nodiscard]] virtual bool openUrl(const QString& url) = 0;
    // Opens a file with its associated program. False when the desktop refused.
    [[nodiscard]] virtual bool openFile(const QString& path) = 0;
    // Shows the program's help at a numeric topic, over the owner's window (may be null).
    [[nodiscard]] virtual bool openHelp(qint32 topic, QWidget* owner) = 0;
    // The entry names of the active dial-up connections; nullopt when they cannot be listed.
    virtual std::optional<std::vector<QString>> dialUpConnections() = 0;
    virtual void hangUp(const QString& entryName) = 0;
};

class HelpWindow;

// QDesktopServices, and the program's help window (platform/helpwindow.h). There is no dial-up
// service to ask here, so it reports no connection.
class QtShellService : public ShellService {
  public:
    [[nodiscard]] bool openUrl(const QString& url) override;
    [[nodiscard]] bool openFile(const QString& path) override;
    [[nodiscard]] bool openHelp(qint32 topic, QWidget* owner) override;
    std::optional<std::vector<QString>> dialUpConnections() override;
    void hangUp(const QString& entryName) override;

    // The help window open now; null when none is.
    HelpWindow* helpWindow() const;

  private:
    QPointer<HelpWindow> helpWindow_;
};

// Records what it was asked to open and hang up; the dial-up connections are scripted.
class RecordingShell : public ShellService {
  public:
    struct HelpOpened {
        qint32 topic = 0;
        QWidget* owner = nullptr;
    };
    [[nodiscard]] bool openUrl(const QString& url) override;
    [[nodiscard]] bool openFile(const QString& path) override;
    [[nodiscard]] bool openHelp(qint32 topic, QWidget* owner) override;
    std::optional<std::vector<QString>> dialUpConnections() override { return connections_; }
    void hangUp(const QString& entryName) override { hungUp_.push_back(entryName); }

    // Opens of addresses and files answer false from now on, as a desktop without a browser.
    void refuseOpens(bool refuse) { refuse_ = refuse; }
    void setDialUpConnections(std::optional<std::vector<QString>> c) {
        connections_ = std::move(c);
    }

    const std::vector<QString>& urlsOpened() const { return urls_; }
    const std::vector<QString>& filesOpened() const { return files_; }
    const std::vector<HelpOpened>& helpOpened() const { return help_; }
    const std::vector<QString>& hungUp() const { return hungUp_; }

  private:
    std::vector<QString> urls_, files_, hungUp_;
    std::vector<HelpOpened> help_;
    std::optional<std::vector<QString>> connections_ = std::vector<QString>{};
    bool refuse_ = false;
};

// The process's shell service: QtShellService unless another is in place (Services::shell;
// tests put a RecordingShell there).
ShellService& shell();

}  // namespace platform
