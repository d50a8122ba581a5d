#include "lists/listpopups.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "data/globals.h"
#include "data/shellroutines.h"
#include "lists/marketform.h"

namespace lists {

ListPopups::ListPopups(QWidget* owner) : QObject(owner), owner_(owner) {
    setObjectName(QStringLiteral("listPopups"));
    buildMarketMenu();
    buildListMenu();
}

QAction* ListPopups::addItem(QMenu* menu, const QString& name, const QString& caption,
                             bool visible) {
    QAction* act = menu->addAction(caption);
    act->setObjectName(name);
    act->setVisible(visible);
    items_.insert(name, act);
    return act;
}

QAction* ListPopups::addSeparator(QMenu* menu, const QString& name, bool visible) {
    QAction* sep = menu->addSeparator();
    sep->setObjectName(name);
    sep->setVisible(visible);
    items_.insert(name, sep);
    return sep;
}

void ListPopups::onForm(const std::function<void(marketform&)>& action) {
    // A command that is running lets the message loop run; the window's menus wait meanwhile.
    if (!form_ || form_->isBusy()) return;
    action(*form_);
}

void ListPopups::buildMarketMenu() {
    popmenu1_ = new QMenu(owner_);
    popmenu1_->setObjectName(QStringLiteral("popmenu1"));
    const auto command = [this](int index) {
        return [this, index] { onForm([index](marketform& f) { f.runListCommand(index); }); };
    };
    connect(addItem(popmenu1_, QStringLiteral("menuaddselected"),
                    QStringLiteral("Add selected to list")),
            &QAction::triggered, this, command(0));
    connect(addItem(popmenu1_, QStringLiteral("menuAddall"), QStringLiteral("Add all to list")),
            &QAction::triggered, this, command(1));
    connect(addItem(popmenu1_, QStringLiteral("menuRemovefromdatabase"),
                    QStringLiteral("Remove selected from database")),
            &QAction::triggered, this,
            [this] { onForm([](marketform& f) { f.verwijdervandatabase(); }); });
    addSeparator(popmenu1_, QStringLiteral("za"), true);
    connect(addItem(popmenu1_, QStringLiteral("menuviewcomponents"),
                    QStringLiteral("&View components"), false),
            &QAction::triggered, this,
            [this] { onForm([](marketform& f) { f.viewSelectedIndex(); }); });
    struct Page {
        const char* name;
        const char* caption;
        void (marketform::*open)();
    };
    const Page pages[] = {{"mnuPopProfile", "&Profile", &marketform::sProfile},
                          {"mnuPopResearch", "&Research", &marketform::sResearch},
                          {"mnuPopNews", "&News", &marketform::sNews},
                          {"mnuPopOptions", "&Options", &marketform::sOptions}};
    for (const Page& p : pages) {
        const auto open = p.open;
        connect(
            addItem(popmenu1_, QString::fromLatin1(p.name), QString::fromLatin1(p.caption), false),
            &QAction::triggered, this, [this, open] {
                onForm([open](marketform& f) {
                    f.lastSel = true;
                    (f.*open)();
                });
            });
    }
    addSeparator(popmenu1_, QStringLiteral("menustreepje"), false);
    connect(addItem(popmenu1_, QStringLiteral("menuAddhelp"), QStringLiteral("Help")),
            &QAction::triggered, this, [this] { data::Showhelp({}, owner_, kPopupHelp); });
}

void ListPopups::buildListMenu() {
    popmenu2_ = new QMenu(owner_);
    popmenu2_->setObjectName(QStringLiteral("popmenu2"));
    for (const ListFamily& family : listFamilies()) {
        QMenu* sub = popmenu2_->addMenu(QString::fromLatin1(family.caption));
        sub->setObjectName(QString::fromLatin1(family.submenu));
        items_.insert(QString::fromLatin1(family.submenu), sub->menuAction());
        for (int n = 1; n <= data::kListCount; ++n) {
            const bool all = family.allRows;
            const bool move = family.move;
            connect(addItem(sub, QString::fromLatin1(family.itemPrefix) + QString::number(n),
                            listItemCaption(family, n)),
                    &QAction::triggered, this, [this, n, all, move] {
                        onForm([=](marketform& f) { f.kopieernaarlijst(n, all, move); });
                    });
        }
    }
    connect(addItem(popmenu2_, QStringLiteral("menuRemoveselected"),
                    QStringLiteral("Remove selected from list")),
            &QAction::triggered, this,
            [this] { onForm([](marketform& f) { f.runListCommand(3); }); });
    connect(
        addItem(popmenu2_, QStringLiteral("menuRemoveall"), QStringLiteral("Remove all from list")),
        &QAction::triggered, this, [this] { onForm([](marketform& f) { f.runListCommand(2); }); });
    addSeparator(popmenu2_, QStringLiteral("asdas"), true);
    struct Page {
        const char* name;
        const char* caption;
        void (marketform::*open)();
    };
    const Page pages[] = {{"mnuPopProfile2", "&Profile", &marketform::sProfile},
                          {"mnuPopNews2", "&News", &marketform::sNews},
                          {"mnuPopResearch2", "&Research", &marketform::sResearch},
                          {"mnuPopOptions2", "&Options", &marketform::sOptions}};
    for (const Page& p : pages) {
        const auto open = p.open;
        connect(addItem(popmenu2_, QString::fromLatin1(p.name), QString::fromLatin1(p.caption)),
                &QAction::triggered, this, [this, open] {
                    onForm([open](marketform& f) {
                        f.lastSel = false;
                        (f.*open)();
                    });
                });
    }
    addSeparator(popmenu2_, QStringLiteral("mnuPopstreepje2"), true);
    connect(addItem(popmenu2_, QStringLiteral("menuRemovehelp"), QStringLiteral("Help")),
            &QAction::triggered, this, [this] { data::Showhelp({}, owner_, kPopupHelp); });
}

void ListPopups::apply(const MenuOpening& opening) {
    for (auto it = opening.items.cbegin(); it != opening.items.cend(); ++it) {
        QAction* act = item(it.key());
        if (!act) continue;
        const ItemChange& c = it.value();
        if (c.caption) act->setText(*c.caption);
        if (c.visible) act->setVisible(*c.visible);
        if (c.enabled) act->setEnabled(*c.enabled);
    }
}

void ListPopups::show(QMenu* menu, const QPoint& globalPos) { menu->popup(globalPos); }

void ListPopups::setViewItem(std::optional<bool> visible, std::optional<bool> enabled) {
    QAction* act = item(QStringLiteral("menuviewcomponents"));
    if (visible) act->setVisible(*visible);
    if (enabled) act->setEnabled(*enabled);
}

void ListPopups::hideMarketPageItems() {
    for (const char* name :
         {"mnuPopNews", "mnuPopResearch", "mnuPopOptions", "mnuPopProfile", "menustreepje"})
        item(QString::fromLatin1(name))->setVisible(false);
}

void ListPopups::trigger(const QString& name) {
    if (QAction* act = item(name); act && act->isEnabled()) act->trigger();
}

ListPopups* listPopups(QWidget* hoofdform) {
    if (auto* made = hoofdform->findChild<ListPopups*>(QString(), Qt::FindDirectChildrenOnly))
        return made;
    return new ListPopups(hoofdform);
}

}  // namespace lists
