#include "lists/listwindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "lists/listpopups.h"
#include "lists/marketform.h"
#include "shell/hoofdform.h"

namespace lists {

void installListWindows(shell::Hoofdform& hoofdform) {
    ListPopups* popups = listPopups(&hoofdform);
    hoofdform.addHiddenMenu(popups->popmenu1());
    hoofdform.addHiddenMenu(popups->popmenu2());
    hoofdform.setWindowOpener(
        shell::Window::ListWindow, [&hoofdform, popups](const shell::OpenRequest& request) {
            auto* form = new marketform(request.viewComponents, popups);
            QMdiSubWindow* sub = hoofdform.addChildWindow(form, shell::Window::ListWindow);
            sub->setWindowFlags(marketform::subWindowFlags());
            sub->setWindowIcon(form->windowIcon());
            popups->setListWindow(form);
            QObject::connect(hoofdform.mdiArea(), &QMdiArea::subWindowActivated, form,
                             [form, sub](QMdiSubWindow* active) {
                                 if (active == sub) form->windowActivated();
                             });
            sub->move(0, 0);
            sub->show();
            hoofdform.mdiArea()->setActiveSubWindow(sub);
        });
}

}  // namespace lists
