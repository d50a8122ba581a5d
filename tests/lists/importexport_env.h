#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "data/shellroutines.h"
#include "platform/database.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "testenv.h"

// The installed and upgraded database with a connection of the test's own, logging on, a
// recording desktop shell (help topics) and files written into the temporary folder.
class ListsEnv : public TestEnv {
  public:
    using Rows = std::vector<std::string>;

  protected:
    void SetUp() override {
        TestEnv::SetUp();
        installDatabase();
        ASSERT_TRUE(data::openProgramDatabase(db_).ok());
        data::upgradeSchema(db_);
        data::editSettings([&](data::Settings& s) {
            s.logToFile = 1;
            s.currentList = 1;
        });
        shell_ = &*shellInPlace_.emplace(platform::services().shell);
    }
    void TearDown() override {
        shellInPlace_.reset();
        db_.close();
        TestEnv::TearDown();
    }

    void exec(const QString& sql, const platform::DbParams& params = {}) {
        const platform::Status st = db_.exec(sql, params);
        ASSERT_TRUE(st.ok()) << st.toString().toStdString();
    }

    // Every row of the query, its columns joined by "|" (Null as empty text).
    Rows rows(const QString& sql, const platform::DbParams& params = {}) {
        platform::Status st;
        Rows out;
        for (const platform::DbRow& r : db_.query(sql, params, &st)) {
            QStringList cols;
            for (int i = 0; i < r.size(); ++i) cols << r.text(i);
            out.push_back(cols.join(QLatin1Char('|')).toStdString());
        }
        EXPECT_TRUE(st.ok()) << st.toString().toStdString();
        return out;
    }

    // A symbol row: symbol, name, market id, type and the list flags given as "list3" etc.
    void addSymbol(const QString& symbol, const QString& name, int market, const QString& type,
                   const QStringList& lists = {}) {
        exec(QStringLiteral("INSERT INTO fondsen (codeyahoo, naamyahoo, marktid, typeyahoo) "
                            "VALUES (?, ?, ?, ?)"),
             {symbol, name, market, type});
        for (const QString& l : lists)
            exec(QStringLiteral("UPDATE fondsen SET %1 = -1 WHERE codeyahoo = ?").arg(l), {symbol});
    }

    // A file of the temporary folder with exactly these bytes.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString p = dir_.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return p;
    }

    std::vector<QString> texts() {
        std::vector<QString> out;
        for (const auto& m : dialogs().shown()) out.push_back(m.text);
        return out;
    }

    // A key pressed on a widget, as the keyboard delivers it.
    static void pressKey(QWidget* w, Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }

    platform::Database db_;
    platform::RecordingShell* shell_ = nullptr;
    std::optional<platform::Scoped<platform::RecordingShell>> shellInPlace_;
};
