/*
 * Provides the gtest fixture for list window tests. SetUp installs a database, holds a recording
 * shell and RecordingLinks in scope, trims the market table to the installation's markets 1, 2, 3
 * and 89 plus four of its own, adds symbols with awkward characters, puts IBM and ASML.AS on list
 * 2 and makes list 2 current, then builds the popups on an owner widget of the fixture. Tests open
 * a marketform sharing those popups and drive it with the static helpers, which send synthetic
 * mouse and key events to viewports and headers. Results are read back from the views or by
 * querying fondsen. TearDown undoes the steps in reverse order.
 */
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <set>

#include "data/globals.h"
#include "data/programdb.h"
#include "lists/listpopups.h"
#include "lists/marketform.h"
#include "lists/searchlinks.h"
#include "platform/database.h"
#include "platform/events.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "testenv.h"

// Records what the list window asks of the search library.
class RecordingLinks : public lists::SearchLinks {
  public:
    // Returned as is by componentsAvailable and pagesAvailable, so a test can switch either
    // feature off before it opens the window.
    bool components = true;
    bool pages = true;
    // Every symbol passed to showComponents, in call order, with repeats kept.
    std::vector<QString> componentsShown;
    // One page and symbol pair for each openPage call, in call order.
    std::vector<std::pair<lists::SymbolPage, QString>> pagesOpened;

    bool componentsAvailable() const override { return components; }
    bool pagesAvailable() const override { return pages; }
    void showComponents(const QString& symbol) override { componentsShown.push_back(symbol); }
    void openPage(lists::SymbolPage page, const QString& symbol) override {
        pagesOpened.emplace_back(page, symbol);
    }
};

// A program database with a few markets and symbols (some holding a quote, "%", "_" or a
// blank), list 2 current, the recording shell and links, and the main window's popups on an
// owner widget of their own.
class ListWindowEnv : public TestEnv {
  protected:
    // kIndices is not inserted by SetUp: it survives the DELETE because 89 is among the kept ids,
    // and SetUp puts ^DJI and ^AEX on it. kEmpty gets no symbols, and kZulu holds only ZZ.
    static constexpr int kAmex = 10, kAmsterdam = 11, kEmpty = 12, kZulu = 13, kIndices = 89;

    void SetUp() override {
        TestEnv::SetUp();
        installDatabase();
        // Both scopes are emplaced before the database opens and reset after it closes in
        // TearDown, so they cover the whole test.
        shell_.emplace(platform::services().shell);
        links_.emplace(lists::searchLinksSeam());
        ASSERT_TRUE(data::openProgramDatabase(db_).ok());
        // The installation's fixed markets and the fixture's own; the markets of the Easy
        // Configuration's lists would only crowd the views.
        exec("DELETE FROM markt WHERE id NOT IN (1, 2, 3, 89)");
        // Binds each id and name as parameters, so AMEX gets id 10, Amsterdam 11, Empty 12 and
        // Zulu 13.
        for (const auto& [id, name] : std::vector<std::pair<int, const char*>>{
                 {kAmex, "AMEX"}, {kAmsterdam, "Amsterdam"}, {kEmpty, "Empty"}, {kZulu, "Zulu"}})
            exec("INSERT INTO markt (id, Market) VALUES (?, ?)", {id, name});
        addSymbol(kAmex, "IBM", "Intl Business", "Equity");
        // O'NEIL, A%B, A_B and AB C carry a quote, the two SQL LIKE wildcards and a blank, so a
        // test can check that the window treats them as plain characters.
        addSymbol(kAmex, "O'NEIL", "O Neil", "Equity");
        addSymbol(kAmex, "A%B", "Percent", "Equity");
        addSymbol(kAmex, "A_B", "Underscore", "Equity");
        addSymbol(kAmex, "AB C", "Blank", "Equity");
        // XOM gets only a market and a symbol; its name and type stay unset.
        exec("INSERT INTO fondsen (marktid, codeyahoo) VALUES (?, ?)", {kAmex, "XOM"});
        addSymbol(kAmsterdam, "ASML.AS", "ASML Holding", "Equity");
        addSymbol(kIndices, "^DJI", "stored dji", "Index");
        addSymbol(kIndices, "^AEX", "AEX index", "Index");
        addSymbol(kZulu, "ZZ", "Zulu one", "Equity");
        setList("IBM", 2, true);
        setList("ASML.AS", 2, true);
        // The window reads the current list from the settings, so it opens on list 2, whose
        // members are IBM and ASML.AS.
        data::editSettings([&](data::Settings& s) { s.currentList = 2; });
        owner_ = std::make_unique<QWidget>();
        // popups_ is a raw pointer created with owner_ as its argument; the fixture never deletes
        // it itself, and tests must not touch it after TearDown resets owner_.
        popups_ = new lists::ListPopups(owner_.get());
    }
    void TearDown() override {
        // Closes every visible top-level window, including any marketform a test left open, before
        // the owner and the database go away.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        owner_.reset();
        platform::yieldEvents();
        // Runs the DeferredDelete events, so objects scheduled with deleteLater are destroyed
        // while the database is still open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        db_.close();
        links_.reset();
        shell_.reset();
        TestEnv::TearDown();
    }

    // As a gtest ASSERT inside a void helper, a failure ends only this helper, not the calling
    // test; the statement text is printed with the failure.
    void exec(const char* sql, const platform::DbParams& params = {}) {
        ASSERT_TRUE(db_.exec(QString::fromUtf8(sql), params).ok()) << sql;
    }
    void addSymbol(int market, const char* symbol, const char* name, const char* type) {
        exec("INSERT INTO fondsen (marktid, codeyahoo, naamyahoo, typeyahoo) VALUES (?,?,?,?)",
             {market, symbol, name, type});
    }
    // The list number is put into the column name (2 gives list2) because a column cannot be a
    // bound parameter; on binds as a boolean.
    void setList(const QString& symbol, int list, bool on) {
        ASSERT_TRUE(
            db_.exec(QStringLiteral("UPDATE fondsen SET list%1 = ? WHERE codeyahoo = ?").arg(list),
                     {on, symbol})
                .ok());
    }
    // Counts a symbol as a member when its list column is any non-zero value, so both -1 and 1
    // count.
    std::set<QString> members(int list) {
        std::set<QString> out;
        for (const platform::DbRow& r :
             db_.query(QStringLiteral("SELECT codeyahoo FROM fondsen WHERE list%1 <> 0").arg(list)))
            out.insert(r.text(0));
        return out;
    }
    bool exists(const QString& symbol) {
        return db_.scalar(QStringLiteral("SELECT 1 FROM fondsen WHERE codeyahoo = ?"), {symbol})
            .has_value();
    }

    // Each call builds a new window on the shared popups; viewComponents is passed through
    // unchanged.
    std::unique_ptr<lists::marketform> open(bool viewComponents = false) {
        return std::make_unique<lists::marketform>(viewComponents, popups_);
    }

    // The texts of one column of a view, top to bottom.
    static std::vector<QString> column(const QTreeWidget* view, int col) {
        std::vector<QString> out;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            out.push_back(view->topLevelItem(i)->text(col));
        return out;
    }
    // Repeated texts collapse and the row order is lost, for checks that do not depend on sorting.
    static std::set<QString> columnSet(const QTreeWidget* view, int col) {
        const std::vector<QString> c = column(view, col);
        return {c.begin(), c.end()};
    }
    // Returns the first top-level item whose column matches exactly, or nullptr when none matches.
    static QTreeWidgetItem* row(const QTreeWidget* view, int col, const QString& text) {
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            if (view->topLevelItem(i)->text(col) == text) return view->topLevelItem(i);
        return nullptr;
    }
    // Texts that no row holds are ignored; an empty set leaves nothing selected.
    static void select(QTreeWidget* view, int col, const std::set<QString>& texts) {
        view->clearSelection();
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            view->topLevelItem(i)->setSelected(texts.count(view->topLevelItem(i)->text(col)) > 0);
    }
    // Gives -1 when no entry matches exactly.
    static int entry(const QComboBox* combo, const QString& text) {
        return combo->findText(text, Qt::MatchExactly);
    }
    void chooseMarket(lists::marketform& f, const QString& text) {
        const int e = entry(f.marketCombo(), text);
        ASSERT_GE(e, 0) << text.toStdString();
        // Calls the window's chooseMarket with the index directly instead of changing the combo's
        // current entry.
        f.chooseMarket(e);
    }

    // A mouse press and release on a row, as the user clicks it.
    static void clickRow(QTreeWidget* view, QTreeWidgetItem* item,
                         Qt::MouseButton button = Qt::LeftButton,
                         Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The centre of the item's rectangle, in viewport coordinates, which are the coordinates
        // the mouse events need.
        const QPoint at = view->visualItemRect(item).center();
        QWidget* port = view->viewport();
        const QPointF global = port->mapToGlobal(QPointF(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button, mods);
        // The release carries no held buttons, because the button has just gone up.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton,
                            mods);
        // Item views take their mouse input on the viewport, so the events go there and not to the
        // view itself.
        QApplication::sendEvent(port, &press);
        QApplication::sendEvent(port, &release);
    }
    // A press on the empty part of a view.
    static void pressEmpty(QTreeWidget* view, Qt::MouseButton button) {
        QWidget* port = view->viewport();
        // 5 pixels in from the left and bottom edges of the viewport, which is empty space only
        // while the rows do not reach the bottom. Only a press is sent.
        const QPointF at(5, port->height() - 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, port->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(port, &press);
    }
    // Sends only the press, unlike ListsEnv::pressKey, which also sends the release.
    static void key(QWidget* w, int k, Qt::KeyboardModifiers mods) {
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(w, &press);
    }
    static void clickHeader(QTreeWidget* view, int section) {
        QHeaderView* h = view->header();
        // sectionViewportPosition already takes the header's scroll offset into account, so this x
        // is the middle of the visible section.
        const QPointF at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2.0,
                         h->height() / 2.0);
        QWidget* port = h->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, port->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, port->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(port, &press);
        QApplication::sendEvent(port, &release);
    }

    // Looks up a popup action by its name, converted from Latin-1.
    QAction* item(const char* name) { return popups_->item(QString::fromLatin1(name)); }

    platform::Database db_;
    std::optional<platform::Scoped<platform::RecordingShell>> shell_;
    std::optional<platform::Scoped<RecordingLinks>> links_;
    std::unique_ptr<QWidget> owner_;
    lists::ListPopups* popups_ = nullptr;
};
