#include "lists/importexport.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalBlocker>

#include "data/globals.h"
#include "lists/frmexport.h"
#include "lists/frmimport.h"
#include "shell/hoofdform.h"
#include "shell/options.h"
#include "shell/shelllogic.h"

namespace lists {

QStringList listChoiceEntries() {
    QStringList entries;
    for (int n = 1; n <= data::kListCount; ++n)
        entries << QStringLiteral("List %1: ").arg(n) +
                       data::settings().listNames[static_cast<size_t>(n)];
    return entries;
}

void fillListChoice(QComboBox* combo) {
    // Room for a list name of some length, whatever the names: a long one shows in full in the
    // open drop-down.
    combo->setMinimumContentsLength(24);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    {
        const QSignalBlocker quiet(combo);
        combo->addItems(listChoiceEntries());
        const int current = data::settings().currentList;
        combo->setCurrentIndex(current >= 1 && current <= data::kListCount ? current - 1 : 0);
    }
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [](int i) {
        if (i >= 0)
            data::editSettings(
                [&](data::Settings& s) { s.currentList = static_cast<short>(i + 1); });
    });
}

namespace {

// One window of each kind: a second command brings the open one to the front.
template <class W>
void openChild(shell::Hoofdform& main, shell::Window kind) {
    const auto open = main.childWindows(kind);
    if (!open.empty()) {
        main.mdiArea()->setActiveSubWindow(open.front());
        return;
    }
    QMdiSubWindow* sub = main.addChildWindow(new W, kind);
    // A fixed frame without minimise and maximise buttons, like the other tool windows.
    sub->setWindowFlags(shell::frmOptions::subWindowFlags());
    sub->move(0, shell::twipsToPixels(-15, main.logicalDpiY()));
    sub->show();
}

}  // namespace

void installImportExportWindows(shell::Hoofdform& hoofdform) {
    hoofdform.setWindowOpener(shell::Window::ImportWindow, [&hoofdform](const shell::OpenRequest&) {
        openChild<frmImport>(hoofdform, shell::Window::ImportWindow);
    });
    hoofdform.setWindowOpener(shell::Window::ExportWindow, [&hoofdform](const shell::OpenRequest&) {
        openChild<frmExport>(hoofdform, shell::Window::ExportWindow);
    });
}

}  // namespace lists
