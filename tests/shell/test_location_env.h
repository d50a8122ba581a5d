#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/globals.h"
#include "data/programdb.h"
#include "platform/database.h"
#include "platform/folders.h"
#include "platform/metalib.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "testenv.h"

// The installed and upgraded program database, a recording desktop shell, and export folders
// that exist. MetaStock folders live in a tree kept to the end of the test program: the library
// knows a folder by its inode for the life of the process.
class ShellEnv : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        installDatabase();
        ASSERT_TRUE(data::openProgramDatabase(db).ok());
        data::upgradeSchema(db);
        shell = &*shellInPlace_.emplace(platform::services().shell);
        home = platform::Folders::rootFolder();
        static QTemporaryDir kept;
        static int n = 0;
        metaRoot = kept.filePath(QStringLiteral("ms%1").arg(++n)) + QLatin1Char('/');
        QDir().mkpath(metaRoot);
        data::editSettings([&](data::Settings& s) {
            s.folderMetastock = metaRoot;
            s.metastockFolderLimit = 2000;
        });
    }
    void TearDown() override {
        shellInPlace_.reset();
        db.close();
        TestEnv::TearDown();
    }

    // A folder below the temporary tree, made; with a final separator.
    QString folder(const QString& name) const {
        const QString path = dir_.filePath(name);
        QDir().mkpath(path);
        return path + QLatin1Char('/');
    }

    // A text column of the settings row.
    QString column(const QString& name) {
        return db.query(QStringLiteral("SELECT %1 FROM globaal").arg(name)).front().text(0);
    }
    std::int64_t number(const QString& name) {
        return db.query(QStringLiteral("SELECT %1 FROM globaal").arg(name)).front().integer(0);
    }

    // Runs `action` on the modal window that opens next, from the event loop.
    static void whenModal(std::function<void(QWidget*)> action) {
        QTimer::singleShot(0, [action] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w) {
                whenModal(action);  // not shown yet
                return;
            }
            action(w);
        });
    }

    // A key pressed and released on a widget, as the keyboard delivers it.
    static void pressKey(QWidget* w, Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }

    // The texts of the messages shown so far.
    std::vector<QString> texts() {
        std::vector<QString> out;
        for (const auto& m : dialogs().shown()) out.push_back(m.text);
        return out;
    }

    // A MetaStock security in a folder.
    static void addSecurity(const QString& folder, const QString& symbol) {
        platform::metalib::metaWriter w;
        ASSERT_TRUE(w.openFolder(folder).ok());
        ASSERT_TRUE(w.addSecurity(symbol, symbol, platform::metalib::kDaily).ok());
        ASSERT_TRUE(w.closeFolder().ok());
    }
    // `count` securities S1, S2, ... through one writer.
    static void fill(const QString& folder, int count) {
        platform::metalib::metaWriter w;
        ASSERT_TRUE(w.openFolder(folder).ok());
        for (int i = 1; i <= count; ++i) {
            const QString symbol = QStringLiteral("S%1").arg(i);
            ASSERT_TRUE(w.addSecurity(symbol, symbol, platform::metalib::kDaily).ok());
        }
        ASSERT_TRUE(w.closeFolder().ok());
    }
    static QStringList symbolsIn(const QString& folder) {
        platform::metalib::metaReader r;
        QStringList out;
        if (r.openFolder(folder).ok())
            while (r.securitiesLeft() > 0 && r.nextSecurity().ok())
                out << r.securitySymbol() + QLatin1Char('|') + r.securityName();
        return out;
    }

    platform::Database db;
    platform::RecordingShell* shell = nullptr;
    std::optional<platform::Scoped<platform::RecordingShell>> shellInPlace_;
    QString home;      // what "c:\" stands for, with its separator
    QString metaRoot;  // the MetaStock root, with its separator
};
