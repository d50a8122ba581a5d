#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "export/folderprompt.h"
#include "export/metastockrun.h"
#include "export/msdatabaseload.h"
#include "platform/database.h"
#include "platform/metalib.h"
#include "testenv.h"
#include "testfiles.h"

namespace ml = platform::metalib;

// The folder prompt as a test answers it: each entry is one button press of the dialog (OK with
// a folder, or Cancel); the dialog stays open until a press closes it. Dry, it closes without a
// folder.
class ScriptedPrompt : public xport::FolderPrompt {
  public:
    struct Press {
        std::optional<QString> okFolder;  // nullopt: Cancel
    };
    void ok(const QString& folder) { presses.push_back({folder}); }
    void cancel() { presses.push_back({std::nullopt}); }
    void askFolder(data::RunState& run) override {
        ++shown;
        asked.push_back(run.askSymbol + QLatin1Char('|') + run.askName);
        while (!presses.empty()) {
            const Press p = presses.front();
            presses.pop_front();
            const xport::PromptAnswer a =
                p.okFolder ? xport::promptAccept(run, *p.okFolder) : xport::promptCancel(run);
            if (a == xport::PromptAnswer::Closes) return;
        }
        run.chosenSymbolFolder.clear();
    }
    std::deque<Press> presses;
    int shown = 0;
    std::vector<QString> asked;  // "symbol|name" per showing
};

// A MetaStock root folder in the temporary tree, the installed and upgraded program database, a
// scripted folder prompt and logging on.
class MetaStockEnv : public TestEnv {
  protected:
    void SetUp() override {
        TestEnv::SetUp();
        installDatabase();
        ASSERT_TRUE(data::openProgramDatabase(db).ok());
        data::upgradeSchema(db);
        root = dir_.filePath(QStringLiteral("metastock")) + QLatin1Char('/');
        QDir().mkpath(root);
        data::Settings prefs = data::settings();
        prefs.folderMetastock = root;
        prefs.metastockFolderLimit = 2000;
        prefs.useMetastock = true;
        prefs.logToFile = -1;
        data::storeSettings(prefs);
        startRun();
        prompt = &*promptInPlace_.emplace(xport::folderPromptSeam());
    }
    void TearDown() override {
        prompt = nullptr;
        promptInPlace_.reset();
        ml::faults::clearInterruption();
        for (int fd : heldFds) ::close(fd);
        db.close();
        keepFoldersAllocated();
        TestEnv::TearDown();
    }

    // The MetaStock library knows a folder by its inode for the life of the process, and a new
    // folder that reuses the inode of a deleted one it has seen is taken for that one. Each
    // test's folders therefore stay on disk, moved aside, until the test program ends.
    void keepFoldersAllocated() {
        static QTemporaryDir kept;
        static int n = 0;
        QDir().rename(QDir::cleanPath(root), kept.filePath(QString::number(++n)));
    }

    // What every download run does first: a fresh state, placing new symbols from the root.
    void startRun() {
        runState = data::RunState();
        runState.autoPlaceNewSymbols = true;
        runState.askStartFolder = data::settings().folderMetastock;
    }

    QString folder(const QString& sub) const {
        const QString path = QDir(root).filePath(sub);
        QDir().mkpath(path);
        return path + QLatin1Char('/');
    }

    // A security with daily records of the given dates (close = volume = the date's day).
    static void addSecurity(const QString& folder, const QString& symbol, const QString& name,
                            const std::vector<qint32>& dates = {}, float volume = 1000) {
        ml::metaWriter w;
        ASSERT_TRUE(w.openFolder(folder).ok());
        const platform::Status added = w.addSecurity(symbol, name, ml::kDaily);
        ASSERT_TRUE(added.ok()) << added.number() << " " << added.description().toStdString();
        std::vector<ml::Record> rows;
        for (qint32 d : dates) rows.push_back({d, 0, 1, 2, 0.5f, 1.5f, volume, 0});
        if (!rows.empty()) {
            ASSERT_TRUE(w.appendRecords(rows).ok());
        }
        (void)w.closeFolder();  // cannot fail
    }

    // The records of a symbol in a folder, or nullopt when the folder does not hold it.
    static std::optional<std::vector<ml::Record>> records(const QString& folder,
                                                          const QString& symbol) {
        ml::metaReader r;
        if (!r.openFolder(folder).ok() || !r.findSymbol(symbol).ok() ||
            r.securitySymbol() != symbol || !r.loadRecords().ok())
            return std::nullopt;
        return r.records();
    }
    static std::vector<qint32> datesOf(const QString& folder, const QString& symbol) {
        std::vector<qint32> d;
        if (auto rs = records(folder, symbol))
            for (const ml::Record& r : *rs) d.push_back(r.date);
        return d;
    }
    static QString nameOf(const QString& folder, const QString& symbol) {
        ml::metaReader r;
        if (!r.openFolder(folder).ok() || !r.findSymbol(symbol).ok()) return QStringLiteral("?");
        return r.securityName();
    }
    // The symbols of a folder in index order: "A,B".
    static std::string symbolsIn(const QString& folder) {
        ml::metaReader r;
        QStringList out;
        if (r.openFolder(folder).ok())
            while (r.securitiesLeft() > 0 && r.nextSecurity().ok()) out << r.securitySymbol();
        return out.join(',').toStdString();
    }
    // Folders as "~/" + their path below the root, joined by ";".
    std::string rel(const QStringList& paths) const {
        QStringList out;
        for (QString p : paths) out << p.replace(root, QStringLiteral("~/"));
        return out.join(';').toStdString();
    }

    void rebuildTable() {
        xport::FolderTableRebuild rebuild(runState);
        rebuild.run();
    }
    // The folder table in table order: "ticker|~/folder/;..."
    std::string tableRows() {
        QStringList out;
        for (const platform::DbRow& r :
             db.query(QStringLiteral("SELECT ticker, map FROM metastock ORDER BY rowid")))
            out << r.text(0) + QLatin1Char('|') + xport::folderOfMap(r.text(1));
        return rel(out);
    }

    // The folder held by "another program": an advisory lock of another open file, which the
    // library's writers meet as error 1652 until release.
    void hold(const QString& folder) {
        const int fd =
            ::open(QFile::encodeName(QDir::cleanPath(folder)).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        heldFds.push_back(fd);
    }
    void release() {
        for (int fd : heldFds) ::close(fd);
        heldFds.clear();
    }

    platform::Database db;
    QString root;
    ScriptedPrompt* prompt = nullptr;
    data::RunState runState;  // the run the test plays, made afresh by startRun
    std::optional<platform::Scoped<ScriptedPrompt>> promptInPlace_;
    std::vector<int> heldFds;
};

// Answers every message box from a function, which may change the world first (release a held
// folder, clear a simulated crash) and records the texts.
class ReactingDialogs : public platform::DialogService {
  public:
    explicit ReactingDialogs(std::function<platform::Answer(const platform::ShownMessage&)> f)
        : react(std::move(f)) {}
    platform::Answer message(const platform::ShownMessage& msg) override {
        shown.push_back(msg);
        return react(msg);
    }
    std::optional<QString> prompt(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString pickFolder(const QString&, const QString&) override { return {}; }
    std::function<platform::Answer(const platform::ShownMessage&)> react;
    std::vector<platform::ShownMessage> shown;
};
