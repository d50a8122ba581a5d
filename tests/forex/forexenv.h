/*
 * Test fixture for the Forex window. SetUp installs and upgrades the program database, turns on
 * file logging and creates a MetaStock export folder saved as "mfolder". open() builds an frmForex
 * around a ScriptedFeed and a toolbar that records chart clicks. The helpers push rows through the
 * feed, read back list rows, stored records and shown messages, and lock a folder the way another
 * program would.
 */
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "data/errorlog.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "forex/frmforex.h"
#include "platform/database.h"
#include "platform/metalib.h"
#include "testenv.h"

// Records the chart clicks the feed asks for.
class RecordingToolbar : public forex::ChartToolbar {
  public:
    // The list is owned by the fixture and must outlive the toolbar.
    explicit RecordingToolbar(QStringList* clicks) : clicks_(clicks) {}
    void clickMetastockToolbar(const QString& symbol) override { *clicks_ << symbol; }

  private:
    QStringList* clicks_;
};

// The installed database with its Forex tables, an existing MetaStock export folder in the
// settings, a scripted feed and a window made on demand.
class ForexEnv : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        installDatabase();
        ASSERT_TRUE(data::openProgramDatabase(db).ok());
        data::upgradeSchema(db);
        data::editSettings([](data::Settings& s) { s.logToFile = 1; });
        msFolder = dir_.filePath("ms");
        ASSERT_TRUE(QDir().mkpath(msFolder));
        data::saveSetting("mfolder", msFolder);
    }
    void TearDown() override {
        // The window goes first because it owns the feed that the feed pointer refers to. The
        // locks and the database are released only after that.
        window.reset();
        for (int fd : heldFds) ::close(fd);
        db.close();
        TestEnv::TearDown();
    }

    void addSymbols(const QStringList& symbols) {
        for (const QString& s : symbols)
            ASSERT_TRUE(
                db.exec("INSERT INTO ddetickers (ticker, ddeserver, dde) VALUES (?, 1, ?)", {s, s})
                    .ok());
    }
    forex::frmForex& open() {
        auto f = std::make_unique<platform::ScriptedFeed>();
        // This pointer stays valid only while the window that took ownership of the feed lives.
        feed = f.get();
        window = std::make_unique<forex::frmForex>(std::move(f),
                                                   std::make_unique<RecordingToolbar>(&clicks));
        return *window;
    }
    // A single processEvents pass delivers what the feed has queued.
    static void flush() { QCoreApplication::processEvents(); }
    // One full row of values, time last, delivered through the event loop.
    void pushRow(const QString& symbol, const QString& bid, const QString& ask, const QString& high,
                 const QString& low, const QString& time) {
        feed->push("HIGH", symbol, high);
        feed->push("LOW", symbol, low);
        feed->push("TIME", symbol, time);
        feed->push("BID", symbol, bid);
        feed->push("ASK", symbol, ask);
        flush();
    }
    QTreeWidgetItem* rowOf(const QString& symbol) { return rowOf(*window, symbol); }
    static QTreeWidgetItem* rowOf(const forex::frmForex& w, const QString& symbol) {
        const auto found = w.list()->findItems(symbol, Qt::MatchExactly, 0);
        // Matching is exact on column 0; nullptr means the symbol is not listed.
        return found.isEmpty() ? nullptr : found.front();
    }
    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < window->list()->topLevelItemCount(); ++i)
            out << window->list()->topLevelItem(i)->text(0);
        return out;
    }
    // The records of a symbol's security as the library reads them.
    std::vector<platform::metalib::Record> records(const QString& symbol,
                                                   const QString& folder = {}) {
        platform::metalib::metaReader r;
        if (!r.openFolder(folder.isEmpty() ? msFolder : folder).ok()) return {};
        // Any failure gives an empty vector. The symbol check rejects a found security whose
        // symbol differs from the one asked for.
        if (!r.findSymbol(symbol).ok() || r.securitySymbol() != symbol) return {};
        if (!r.loadRecords().ok()) return {};
        return r.records();
    }
    QStringList messages() const {
        QStringList out;
        // dialogs() is not const, hence the cast.
        for (const auto& m : const_cast<ForexEnv*>(this)->dialogs().shown()) out << m.text;
        return out;
    }
    // The folder held by "another program", as MetaStock holds it.
    void hold(const QString& folder) {
        // An exclusive, non-blocking flock on the directory itself fails the test at once if the
        // folder is already held. The lock lasts until release() or TearDown closes the
        // descriptor.
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        heldFds.push_back(fd);
    }
    void release() {
        for (int fd : heldFds) ::close(fd);
        heldFds.clear();
    }

    platform::Database db;
    QString msFolder;
    platform::ScriptedFeed* feed = nullptr;
    std::unique_ptr<forex::frmForex> window;
    QStringList clicks;
    std::vector<int> heldFds;
};
