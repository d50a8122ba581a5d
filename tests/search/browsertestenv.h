#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <optional>

#include "data/programdb.h"
#include "platform/database.h"
#include "platform/events.h"
#include "platform/shell.h"
#include "search/browser.h"
#include "searchtestenv.h"

// The search test environment with the installed database, a connection of the test's own, a
// help file, a recording desktop shell and helpers to serve and read search results.
class BrowserTestEnv : public SearchTestEnv {
  protected:
    void SetUp() override {
        SearchTestEnv::SetUp();
        installDatabase();
        ASSERT_TRUE(data::openProgramDatabase(db).ok());
        data::upgradeSchema(db);
        shell = &*shellInPlace_.emplace(platform::services().shell);
        QFile help(path(QStringLiteral("help.chm")));
        ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    }
    void TearDown() override {
        shellInPlace_.reset();
        db.close();
        SearchTestEnv::TearDown();
    }

    void exec(const QString& sql, const platform::DbParams& params = {}) {
        const platform::Status st = db.exec(sql, params);
        ASSERT_TRUE(st.ok()) << sql.toStdString() << ": " << st.toString().toStdString();
    }
    qint32 marketId(const QString& market) {
        exec(QStringLiteral("INSERT INTO markt (Market) SELECT ? WHERE NOT EXISTS "
                            "(SELECT 1 FROM markt WHERE Market = ?)"),
             {market, market});
        const auto v = db.scalar(QStringLiteral("SELECT id FROM markt WHERE Market = ?"), {market});
        return v ? static_cast<qint32>(std::get<std::int64_t>(*v)) : -1;
    }
    void store(const QString& symbol, const QString& name, const QString& market,
               const platform::DbParam& type) {
        exec(QStringLiteral("INSERT INTO fondsen (marktid, codeyahoo, naamyahoo, typeyahoo) "
                            "VALUES (?, ?, ?, ?)"),
             {marketId(market), symbol, name, type});
    }
    // Rows of a query as "a|b|c", Null as "null".
    QStringList query(const QString& sql, const platform::DbParams& params = {}) {
        QStringList out;
        for (const platform::DbRow& r : db.query(sql, params)) {
            QStringList cells;
            for (int i = 0; i < r.size(); ++i)
                cells << (r.isNull(i) ? QStringLiteral("null") : r.text(i));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // The result list as "symbol|name|market|type|in database", top to bottom.
    static QStringList table(const search::browser& w) {
        QStringList out;
        QTreeWidget* list = w.resultList();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < 5; ++c) cells << list->topLevelItem(i)->text(c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    static void select(const search::browser& w, std::initializer_list<int> rows) {
        QTreeWidget* list = w.resultList();
        list->clearSelection();
        for (int r : rows) list->topLevelItem(r)->setSelected(true);
    }
    static void search(search::browser& w, const QString& text) {
        w.searchText()->setPlainText(text);
        w.searchButton()->click();
    }
    static void key(QWidget* target, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods);
        QCoreApplication::sendEvent(target, &release);
    }
    QStringList messages() {
        QStringList out;
        for (const platform::ShownMessage& m : dialogs().shown()) out << m.text;
        return out;
    }

    // A lookup page as the quote service lays it out.
    static QByteArray lookupPage(const QByteArray& rows, const QByteArray& showing) {
        return "<html><body><div>>Showing " + showing + " </div><table>" + rows +
               "</table></body></html>";
    }
    static QByteArray pageRow(const QByteArray& symbol, const QByteArray& name) {
        return "<tr><td><a href=\"/q?s=" + symbol + "\">" + symbol + "</a></td><td>" + name +
               "</td></tr>";
    }

    platform::Database db;
    platform::RecordingShell* shell = nullptr;

  private:
    std::optional<platform::Scoped<platform::RecordingShell>> shellInPlace_;
};
