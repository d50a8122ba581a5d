#include "wizard/easyconfig.h"

#include <QDialog>
#include <QMdiSubWindow>
#include <QPointer>
#include <cstdlib>

#include "data/globals.h"
#include "data/hosts.h"
#include "data/settings.h"
#include "download/autodownload.h"
#include "history/history.h"
#include "platform/dialogs.h"
#include "platform/screen.h"
#include "shell/hoofdform.h"
#include "shell/images.h"
#include "wizard/packagepage.h"
#include "wizard/wizardpages.h"

namespace wizard {

namespace {

const QString kLocationPath = QStringLiteral("/mark/location.txt");

class ProcessExit : public FatalExit {
  public:
    // No window receives its closing events and nothing further is saved.
    void endProgram() override { std::_Exit(EXIT_FAILURE); }
};

// A built-in page: made for this showing, restoring its answers from the state.
template <class Form>
PageShow builtIn() {
    return [](WizardState& state, QWidget* owner) {
        Form page(state);
        runPage(page, owner);
    };
}

// The package download page, shown without an owner; its Next hands over to the main window's
// historical downloader.
PageShow packagePage(QWidget* mainWindow) {
    QPointer<shell::Hoofdform> hoofdform = qobject_cast<shell::Hoofdform*>(mainWindow);
    return [hoofdform](WizardState& state, QWidget*) {
        HistoryOpener opener;
        if (hoofdform)
            opener = [hoofdform]() -> history::History* {
                return hoofdform ? openHistoryForHandOver(*hoofdform) : nullptr;
            };
        Form9 page(state, std::move(opener));
        runPage(page, nullptr);
    };
}

PageShow builtInPage(Page page, QWidget* mainWindow) {
    switch (page) {
        case Page::Introduction:
            return builtIn<Form1>();
        case Page::Markets:
            return builtIn<Form2>();
        case Page::ExportFolder:
            return builtIn<Form3>();
        case Page::Formats:
            return builtIn<Form4>();
        case Page::MetastockVersion:
            return builtIn<Form5>();
        case Page::ListSetup:
            return builtIn<Form6>();
        case Page::Summary:
            return builtIn<Form7>();
        case Page::SkipDownload:
            return builtIn<Form8>();
        case Page::PackageDownload:
            return packagePage(mainWindow);
    }
    return {};
}

// Shows page `page` of the run: Form1 to Form8 owned by the main window, Form9 by none.
void show(Page page, WizardState& state, QWidget* mainWindow, const WizardPages& pages) {
    PageShow shown = pages.pages[size_t(page)];
    if (!shown) shown = builtInPage(page, mainWindow);
    if (!shown) return;
    shown(state, page == Page::PackageDownload ? nullptr : mainWindow);
}

// What follows a page's close in the sequence.
enum class Next { Stop, Fatal, Back, On };

Next afterPage(WizardState& state, bool checkFatal) {
    if (checkFatal && state.wizardFatal) return Next::Fatal;
    if (state.wizardCancelled) return Next::Stop;
    if (state.wizardBack) {
        state.wizardBack = false;
        return Next::Back;
    }
    return Next::On;
}

}  // namespace

platform::Seam<FatalExit>& fatalExitSeam() {
    return platform::services().seam<FatalExit>(
        []() -> std::unique_ptr<FatalExit> { return std::make_unique<ProcessExit>(); });
}

void runPage(QDialog& page, QWidget* owner) {
    if (owner) page.setParent(owner, page.windowFlags());
    shell::setEditionWindowIcon(page);
    page.setWindowModality(Qt::ApplicationModal);
    platform::centreOnScreen(&page);
    page.exec();
}

bool runWizardPages(WizardState& state, QWidget* mainWindow, const WizardPages& pages) {
    state.packageBaseUrl = data::hostUrl(data::Host::MakerSite, kLocationPath);
    state.packageMirrorUrl = data::hostUrl(data::Host::OwnQuoteServer, kLocationPath);

    // Steps 2 to 6 of the sequence: the question pages, with Back to the page before.
    Page page = Page::Introduction;
    while (page != Page::ListSetup) {
        show(page, state, mainWindow, pages);
        switch (afterPage(state, page == Page::MetastockVersion)) {
            case Next::Fatal:
                return true;
            case Next::Stop:
                return false;
            case Next::Back:
                // Back on the markets page shows the introduction again; elsewhere the page
                // before (the formats page is before the MetaStock version page).
                page = Page(int(page) - 1);
                break;
            case Next::On:
                if (page == Page::Formats && !state.wizardMetastockChosen)
                    page = Page::ListSetup;
                else
                    page = Page(int(page) + 1);
                break;
        }
    }

    show(Page::ListSetup, state, mainWindow, pages);
    if (state.wizardFatal) return true;
    if (state.wizardCancelled) return false;
    show(Page::Summary, state, mainWindow, pages);
    show(Page::SkipDownload, state, mainWindow, pages);
    if (state.wizardCancelled) return false;
    show(Page::PackageDownload, state, mainWindow, pages);
    return false;
}

void startEasyConfiguration(QWidget* mainWindow, const WizardPages& pages) {
    // The run's state, fresh: nothing of an earlier run's answers or flags goes on.
    WizardState state;
    state.wizardDataFolder = defaultDataFolder(data::g().appTitle);

    data::g().easyConfigRunning = true;
    const bool fatal = runWizardPages(state, mainWindow, pages);
    if (fatal) fatalExitSeam().get().endProgram();

    // Clean-up, whichever way the pages ended: the formats, folders and lists the run wrote
    // take effect in the whole program.
    data::g().easyConfigRunning = false;
    data::openDatabaseAndLoadSettings();
}

std::optional<QString> runningDownload(shell::Hoofdform& hoofdform) {
    for (QMdiSubWindow* sub : hoofdform.childWindows(shell::Window::CurrentDownloader)) {
        auto* w = qobject_cast<download::Autodownload*>(sub->widget());
        if (!w) continue;
        if (w->scheduleRunning())
            return QStringLiteral("the scheduler of the Current Data Downloader");
        if (w->busy()) return QStringLiteral("the Current Data Downloader");
    }
    for (QMdiSubWindow* sub : hoofdform.childWindows(shell::Window::HistoryDownloader)) {
        auto* w = qobject_cast<history::History*>(sub->widget());
        if (w && (w->busy() || w->handingOver()))
            return QStringLiteral("the Historical Data Downloader");
    }
    return std::nullopt;
}

void openEasyConfiguration(shell::Hoofdform& hoofdform) {
    if (const std::optional<QString> running = runningDownload(hoofdform)) {
        platform::msgBox(QStringLiteral("Easy Configuration cannot start while ") + *running +
                             QStringLiteral(" is running. Please stop it or wait until it has "
                                            "finished."),
                         platform::Buttons::Ok, platform::Icon::Information,
                         QStringLiteral("Easy Configuration"));
        return;
    }
    startEasyConfiguration(&hoofdform);
}

}  // namespace wizard
