#include "download/install.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "download/autodownload.h"
#include "shell/hoofdform.h"

namespace download {

Autodownload* openDownloader(shell::Hoofdform& hoofdform, bool schedulerMode) {
    const std::vector<QMdiSubWindow*> open =
        hoofdform.childWindows(shell::Window::CurrentDownloader);
    if (!open.empty()) {
        // One downloader at a time: the open one takes the mode, when it is idle.
        QMdiSubWindow* sub = open.front();
        auto* w = qobject_cast<Autodownload*>(sub->widget());
        if (w != nullptr) w->setMode(schedulerMode);
        hoofdform.mdiArea()->setActiveSubWindow(sub);
        return w;
    }
    auto* w = new Autodownload(schedulerMode);
    QMdiSubWindow* sub = hoofdform.addChildWindow(w, shell::Window::CurrentDownloader);
    sub->setWindowFlags(Autodownload::subWindowFlags());
    sub->move(0, 0);
    sub->show();
    hoofdform.mdiArea()->setActiveSubWindow(sub);
    // Each activation shows the current list again (another window may have changed it).
    QObject::connect(hoofdform.mdiArea(), &QMdiArea::subWindowActivated, w,
                     [w, sub](QMdiSubWindow* active) {
                         if (active == sub) w->activate();
                     });
    return w;
}

void installWindows(shell::Hoofdform& hoofdform) {
    hoofdform.setWindowOpener(shell::Window::CurrentDownloader,
                              [&hoofdform](const shell::OpenRequest& request) {
                                  openDownloader(hoofdform, request.schedulerMode);
                              });
    // The scheduler lives in the same window, on its schedule page.
    hoofdform.setWindowOpener(shell::Window::Scheduler, [&hoofdform](const shell::OpenRequest&) {
        openDownloader(hoofdform, true);
    });
}

}  // namespace download
