/*
 * Tests how the program opens its database at startup and loads its settings, from the single
 * globaal row and from the settings store. Each test sets up a database through TestEnv, changes
 * rows, store keys or in-memory settings, calls data::openDatabaseAndLoadSettings, and then checks
 * data::settings(), the dialogs shown, the log file and what the row holds afterwards. The
 * StartupLoad fixture's helpers each open their own connection through the program's own open
 * function, so what they write is what the load reads. RefusedOpens installs an SQLite VFS as the
 * default for its lifetime; it fails the opens of one path so that the system's refusal reason can
 * be tested even when running as root.
 */
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <functional>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/programdb.h"
#include "data/settings.h"
#include "platform/database.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "platform/textfile.h"
#include "testenv.h"

using data::g;
using platform::Database;

namespace {

// Each helper takes a Database that lives only for the call, so no connection the test made is
// held open across the load under test.
class StartupLoad : public TestEnv {
  protected:
    // Opens through data::openProgramDatabase, the path the program itself uses. A failed open
    // counts as a test failure, and the Database is returned even so.
    Database open() {
        Database db;
        EXPECT_TRUE(data::openProgramDatabase(db).ok());
        return db;
    }
    // Reads the first row of globaal, which the tests treat as a single-row table. This must run
    // after the load under test for it to show the values written back.
    platform::DbRow settingsRow() {
        Database db = open();
        return db.query("SELECT * FROM globaal").at(0);
    }
    // Only the value is bound; the column name is spliced into the SQL, so callers pass fixed
    // column names. There is no WHERE clause, so every row changes. In gtest, a failing ASSERT
    // here returns from this helper only, not from the test.
    void setRow(const QString& column, const platform::DbParam& v) {
        Database db = open();
        ASSERT_TRUE(db.exec("UPDATE globaal SET " + column + " = ?", {v}).ok());
    }
};

// A fresh Velkaron install loads with no dialog, and every setting takes its default.
TEST_F(StartupLoad, FreshInstallLoadsEveryDefault) {
    installDatabase(data::kEditionVelkaron);
    data::openDatabaseAndLoadSettings();
    const data::Settings& s = data::settings();
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_EQ(s.amiGroupId, "1");
    EXPECT_EQ(s.amiMarketId, "3");
    EXPECT_EQ(s.quoteRegion, "US");
    EXPECT_FALSE(s.rejectZeroVolume);
    // Each of the ten import folders defaults to the root folder. The loop checks them through
    // pointers so one expectation covers them all.
    const QString root = platform::Folders::rootFolder();
    for (const QString* f : {&s.folderExcel, &s.folderMetastock, &s.folderPrn, &s.folderStockguru,
                             &s.folderAscii, &s.folderKbf, &s.folderVision, &s.folderVikingen,
                             &s.folderEasyCharts, &s.folderAdvancedGet})
        EXPECT_EQ(*f, root);
    EXPECT_EQ(s.prnOpenInterest, "0");
    EXPECT_EQ(s.prnExtension, "PRN");
    EXPECT_FALSE(s.useExcel || s.useMetastock || s.usePrn || s.useAdvancedGet);
    EXPECT_EQ(s.currentList, 1);
    EXPECT_EQ(s.requestTimeout, 60);
    EXPECT_EQ(s.requestRetries, 2);
    EXPECT_EQ(s.logToFile, 0);
    EXPECT_EQ(s.carriedCounter, 1);
    EXPECT_EQ(s.adjustSplits, 1);
    EXPECT_EQ(s.metastockFolderLimit, 2000);
    EXPECT_EQ(s.requestDelayMs, 125);
    EXPECT_TRUE(s.useRequestDelay);
    EXPECT_FALSE(s.keepMetastockNames);
    EXPECT_FALSE(s.multipleLists);
    EXPECT_EQ(s.helpVersion, 0);
    EXPECT_EQ(s.noCurrentInHistory, 1);
    // List slots are numbered from 1 to kListCount, so index 0 is never checked.
    for (int n = 1; n <= data::kListCount; ++n) {
        EXPECT_TRUE(s.listNames[n].isEmpty());
        EXPECT_FALSE(s.listDownloadFlags[n]);
        EXPECT_EQ(s.listStartTimes[n].time(), QTime(10, 30, 0));  // the time of the load
        EXPECT_EQ(s.listEndTimes[n].time(), QTime(10, 30, 0));
        EXPECT_EQ(s.listIntervals[n].time(), QTime(0, 0));
    }
    // The defaults of the PRN options and the checked folders are written back.
    auto row = settingsRow();
    EXPECT_EQ(row.text("h11"), "0");
    EXPECT_EQ(row.text("h12"), "PRN");
    EXPECT_EQ(row.text("excel"), root);
    EXPECT_TRUE(row.isNull("teller5") == false);
}

TEST_F(StartupLoad, MirandexDefaultsToTheEuropeanRegion) {
    installDatabase(data::kEditionMirandex);
    data::openDatabaseAndLoadSettings();
    EXPECT_EQ(data::settings().quoteRegion, "EU");
    data::saveSetting("landcode", "SG");  // keys without case
    data::openDatabaseAndLoadSettings();
    EXPECT_EQ(data::settings().quoteRegion, "SG");
}

// teller2 feeds requestTimeout and teller3 feeds requestRetries. In the first case, timeout 10
// rises to 30 and retries 9 fall to 5, and both are written back. 45 and 3 are kept as they are.
// 70000 does not fit the variable, so the default 60 is read while 70000 stays stored; -1 is kept.
// Null columns read the defaults 60 and 2 and stay Null.
TEST_F(StartupLoad, LimitsAndWriteBacksOfTheSettingsRow) {
    installDatabase();
    struct Case {
        QVariant teller2, teller3;
        int timeout, retries;
        QVariant storedTeller2, storedTeller3;
    };
    const Case cases[] = {
        {10, 9, 30, 5, 30, 5},
        {45, 3, 45, 3, 45, 3},
        {70000, -1, 60, -1, 70000, -1},  // beyond the variable: the default, left stored
        {QVariant(), QVariant(), 60, 2, QVariant(), QVariant()},  // Null stays Null
    };
    // The cases share one database and run in order. Both columns are set again each time, so one
    // case's write-back does not carry into the next.
    for (const Case& c : cases) {
        // An invalid QVariant marks a Null column, which is bound as kNull; any other value is
        // bound as an int.
        setRow("teller2", c.teller2.isValid() ? platform::DbParam(c.teller2.toInt())
                                              : platform::DbParam(platform::kNull));
        setRow("teller3", c.teller3.isValid() ? platform::DbParam(c.teller3.toInt())
                                              : platform::DbParam(platform::kNull));
        data::openDatabaseAndLoadSettings();
        EXPECT_EQ(data::settings().requestTimeout, c.timeout);
        EXPECT_EQ(data::settings().requestRetries, c.retries);
        auto row = settingsRow();
        // Nullness is checked for every case; the stored number is compared only where one is
        // expected.
        EXPECT_EQ(row.isNull("teller2"), !c.storedTeller2.isValid());
        EXPECT_EQ(row.isNull("teller3"), !c.storedTeller3.isValid());
        if (c.storedTeller2.isValid()) {
            EXPECT_EQ(row.integer("teller2"), c.storedTeller2.toInt());
        }
        if (c.storedTeller3.isValid()) {
            EXPECT_EQ(row.integer("teller3"), c.storedTeller3.toInt());
        }
    }
}

// The write-backs refused: the load goes on without a message, and the log says what was not
// stored.
TEST_F(StartupLoad, RefusedWriteBacksAreLoggedAndTheLoadGoesOn) {
    installDatabase();
    setRow("teller3", 9);
    {
        Database db = open();
        // The trigger aborts every UPDATE on globaal, so each write-back during the load fails.
        // Its connection is scoped to this block.
        ASSERT_TRUE(db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON globaal BEGIN "
                            "SELECT RAISE(ABORT, 'refused'); END")
                        .ok());
    }
    g().appTitle = "Velkaron";
    // Logging is turned on in memory before the load, so the refused write-backs of this load are
    // written to the log.
    data::editSettings([&](data::Settings& s) { s.logToFile = 1; });
    data::openDatabaseAndLoadSettings();
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_EQ(data::settings().requestRetries, 5);
    QString log;
    ASSERT_TRUE(platform::readTextFile(data::logFilePath(), &log).ok());
    // Each refused column gets its own log line. The error number is checked exactly as the
    // program writes it.
    for (const char* column : {"excel", "h12", "teller3"})
        EXPECT_TRUE(log.contains(
            QStringLiteral("setting %1 not stored: error 3146").arg(QLatin1String(column))))
            << column;
    EXPECT_EQ(settingsRow().integer("teller3"), 9);
}

TEST_F(StartupLoad, FoldersSwitchesAndMenuMarks) {
    installDatabase();
    data::openDatabaseAndLoadSettings();  // the upgrade adds select10 ... select14
    const QString existing = dir_.filePath("exports/");
    QDir().mkpath(existing);
    setRow("excel", "  " + existing + "  ");
    setRow("metastock", dir_.filePath("gone/"));
    // A short text such as "d:" is kept as it is, as CheckFolder at the end also shows for "c:\\".
    setRow("prn", "d:");
    setRow("selectexcel", true);
    setRow("select13", true);
    setRow("selectmetastock", false);
    data::editSettings([&](data::Settings& s) {
        s.useAmibroker = true;  // a Null column leaves the variable as it was
    });
    data::openDatabaseAndLoadSettings();
    EXPECT_EQ(data::settings().folderExcel, existing);
    EXPECT_EQ(data::settings().folderMetastock, platform::Folders::rootFolder());
    EXPECT_EQ(data::settings().folderPrn, "d:");
    EXPECT_TRUE(data::settings().useExcel);
    EXPECT_TRUE(data::settings().advancedGetLongNames);
    EXPECT_FALSE(data::settings().useMetastock);
    EXPECT_TRUE(data::settings().useAmibroker);
    auto row = settingsRow();
    EXPECT_EQ(row.text("metastock"), platform::Folders::rootFolder());
    EXPECT_EQ(row.text("excel"), existing);
}

// The settings store holds texts that the load converts. "250.6ms" rounds to 251 and its suffix is
// ignored. "False" reads as false. A list name loses its spaces. With no end time stored, the end
// time follows the start time. The day fraction 0.0104166666666667 × 1440 minutes ≈ 15 minutes, so
// the interval is 00:15.
TEST_F(StartupLoad, SettingsTextsConvertOrLeaveTheVariable) {
    installDatabase();
    data::saveSetting("IntervalDownload", "250.6ms");
    data::saveSetting("Isdelay", "False");
    data::saveSetting("Metaversion", "six thousand");
    data::saveSetting("List3", "  Favourites ");
    data::saveSetting("DList3", "True");
    data::saveSetting("TList3", "09:15:00");
    data::saveSetting("IList3", "0.0104166666666667");  // 15 minutes as a day fraction
    data::openDatabaseAndLoadSettings();
    EXPECT_EQ(data::settings().requestDelayMs, 251);
    EXPECT_FALSE(data::settings().useRequestDelay);
    EXPECT_EQ(data::settings().metastockFolderLimit, 0);  // unconvertible: left as it was
    EXPECT_EQ(data::settings().listNames[3], "Favourites");
    EXPECT_TRUE(data::settings().listDownloadFlags[3]);
    EXPECT_EQ(data::settings().listStartTimes[3].time(), QTime(9, 15));
    EXPECT_EQ(data::settings().listEndTimes[3].time(), QTime(9, 15));  // defaults to the start time
    EXPECT_EQ(data::settings().listIntervals[3].time(), QTime(0, 15));
}

// Stored numbers the variable cannot hold read as the default with a log line and stay stored;
// the limits the program has always applied still bring a value within them.
TEST_F(StartupLoad, SettingsRowNumbersBeyondTheirVariableReadAsDefaults) {
    // Each case stores a value in one column, loads, and checks a short member through a
    // pointer-to-member, plus whether a "holds" log line appeared. For lijst, 16 and 5.0 are read
    // without a log line. 0, 17, 40000, 1e300 and "nan" read as 1 with a log line. teller2 10
    // rises to 30 without a log line.
    installDatabase();
    setRow("teller4", 1);  // keep a log throughout
    using data::Settings;
    struct Case {
        const char* column;
        platform::DbParam stored;
        short data::Settings::*variable;
        short expected;
        bool logged;
    };
    const Case cases[] = {
        {"lijst", 16, &Settings::currentList, 16, false},
        {"lijst", 0, &Settings::currentList, 1, true},
        {"lijst", 17, &Settings::currentList, 1, true},
        {"lijst", 40000, &Settings::currentList, 1, true},
        {"lijst", 5.0, &Settings::currentList, 5, false},
        {"lijst", 1e300, &Settings::currentList, 1, true},
        {"lijst", "nan", &Settings::currentList, 1, true},
        {"teller2", "inf", &Settings::requestTimeout, 60, true},
        {"teller2", -1e300, &Settings::requestTimeout, 60, true},
        {"teller2", 10, &Settings::requestTimeout, 30, false},  // the minimum, stored back
        {"teller3", 9, &Settings::requestRetries, 5, false},
        {"teller3", 70000, &Settings::requestRetries, 2, true},
        {"teller5", 40000, &Settings::carriedCounter, 1, true},
        {"teller5", "12abc", &Settings::carriedCounter, 1, true},
    };
    for (const Case& c : cases) {
        // This label is only for failure messages: the column plus the stored value as DbRow
        // renders it as text.
        const QString what =
            QString::fromLatin1(c.column) + " " + platform::DbRow({}, {c.stored.value}).text(0);
        setRow(c.column, c.stored);
        QFile::remove(data::logFilePath());
        data::editSettings([&](data::Settings& s) { s.logToFile = 1; });
        data::openDatabaseAndLoadSettings();
        EXPECT_EQ(data::settings().*c.variable, c.expected) << what.toStdString();
        EXPECT_EQ(logText().contains(QStringLiteral("setting %1 holds").arg(c.column)), c.logged)
            << what.toStdString();
        if (c.logged) {
            // A value that was read as the default is left in the row exactly as stored.
            EXPECT_TRUE(settingsRow().value(c.column) == c.stored.value) << what.toStdString();
        }
        // The column goes back to Null so the next case does not start from this case's value.
        setRow(c.column, platform::kNull);
    }
    EXPECT_TRUE(dialogs().shown().empty());
}

// Settings-store numbers that are not finite or beyond their variable read as the default with
// a log line; texts that are no number leave the variable as it was.
TEST_F(StartupLoad, SettingsStoreNumbersBeyondTheirVariableReadAsDefaults) {
    installDatabase();
    {
        Database db = open();
        // This uses a raw UPDATE rather than setRow, with a connection scoped to this block.
        ASSERT_TRUE(db.exec("UPDATE globaal SET teller4 = 1").ok());  // keep a log
    }
    // logged defaults to true, so only the cases where the value is kept must say false.
    struct Case {
        const char* key;
        const char* text;
        std::function<QString()> read;
        const char* expected;
        bool logged = true;
    };
    // Builds a reader for a numeric settings member that returns it as text, so every case
    // compares strings.
    const auto num = [](auto member) {
        return [member] { return QString::number(data::settings().*member); };
    };
    using data::Settings;
    // The cases show three outcomes. Texts that are not finite, or beyond int ("2147483648"), or
    // beyond the variable ("40000" for split) read as the default and are logged. 2147483647 is
    // the largest value kept. A time of 1e300 leaves the start at its 10:30 default.
    const Case cases[] = {
        {"split", "nan", num(&Settings::adjustSplits), "1"},
        {"split", "40000", num(&Settings::adjustSplits), "1"},
        {"split", "7", num(&Settings::adjustSplits), "7", false},
        {"dcurrent", "-inf", num(&Settings::noCurrentInHistory), "1"},
        {"Metaversion", "nan", num(&Settings::metastockFolderLimit), "2000"},
        {"Metaversion", "1e300", num(&Settings::metastockFolderLimit), "2000"},
        {"Metaversion", "2147483648", num(&Settings::metastockFolderLimit), "2000"},
        {"Metaversion", "2147483647", num(&Settings::metastockFolderLimit), "2147483647", false},
        {"helpversion", "inf", num(&Settings::helpVersion), "0"},
        {"IntervalDownload", "nan", num(&Settings::requestDelayMs), "125"},
        {"IntervalDownload", "1e300", num(&Settings::requestDelayMs), "125"},
        {"IntervalDownload", "99999999999ms", num(&Settings::requestDelayMs), "125"},
        {"IntervalDownload", "40ms", num(&Settings::requestDelayMs), "40", false},
        {"reject", "nan", [] { return QString::number(data::settings().rejectZeroVolume); }, "0"},
        {"TList2", "1e300", [] { return data::settings().listStartTimes[2].toString("hh:mm"); },
         "10:30"},
        {"IList2", "nan", [] { return data::settings().listIntervals[2].toString("hh:mm"); },
         "00:00"},
        {"IList2", "-1e20", [] { return data::settings().listIntervals[2].toString("hh:mm"); },
         "00:00"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.key) + " " + c.text;
        data::saveSetting(c.key, c.text);
        QFile::remove(data::logFilePath());
        data::editSettings([&](data::Settings& s) { s.logToFile = 1; });
        data::openDatabaseAndLoadSettings();
        EXPECT_EQ(c.read(), c.expected) << what;
        EXPECT_EQ(
            logText().contains(QStringLiteral("setting %1 holds %2").arg(c.key, c.text).toLower()),
            c.logged)
            << what;
        // An empty text is saved afterwards so the next case does not read this one's key.
        data::saveSetting(c.key, "");
    }
}

// settingInt returns nullopt for nan, infinities, values outside int and non-numbers. It trims
// spaces and turns "2.5" into 2. settingDateTime refuses non-finite, overflowing and large
// negative values. settingBool reads "-1" as true.
TEST(SettingConversions, NoNumberBeyondAnIntReachesTheCast) {
    for (const char* t : {"nan", "inf", "-inf", "1e300", "2147483648", "-2147483649", "x"})
        EXPECT_EQ(data::settingInt(t), std::nullopt) << t;
    EXPECT_EQ(data::settingInt(" 2147483647 "), 2147483647);
    EXPECT_EQ(data::settingInt("2.5"), 2);
    for (const char* t : {"nan", "inf", "1e300", "-1e7"})
        EXPECT_EQ(data::settingDateTime(t), std::nullopt) << t;
    EXPECT_EQ(data::settingBool("nan"), std::nullopt);
    EXPECT_EQ(data::settingBool("-1"), true);
}

// Running the load twice shows the index fix is applied once. The stored ticker is removed, and
// exactly one ^OMX row remains, with the name, market and type checked below.
TEST_F(StartupLoad, IndexFixRemovesOmxs30AndAddsTheIndexOnce) {
    installDatabase();
    {
        Database db = open();
        ASSERT_TRUE(
            db.exec("INSERT INTO fondsen (codeyahoo, list1) VALUES (?, ?)", {"OMXS30.ST", true})
                .ok());
    }
    data::openDatabaseAndLoadSettings();
    data::openDatabaseAndLoadSettings();
    Database db = open();
    EXPECT_TRUE(db.query("SELECT * FROM fondsen WHERE codeyahoo = 'omxs30.st'").empty());
    auto rows = db.query(
        "SELECT codeyahoo, naamyahoo, marktid, typeyahoo FROM fondsen WHERE codeyahoo = '^OMX'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(1), "OMXS30");
    EXPECT_EQ(rows[0].integer(2), 89);
    EXPECT_EQ(rows[0].text(3), "Index");
    EXPECT_EQ(db.query("SELECT Market FROM markt WHERE id = 89").at(0).text(0), "Indices");
}

TEST_F(StartupLoad, MissingDatabaseSaysSoAndLoadsNothingFurther) {
    // No database is installed, so the file is missing when the load starts.
    g().edition = data::kEditionVelkaron;
    g().appTitle = "Velkaron";
    data::saveSetting("List1", "Mine");
    data::openDatabaseAndLoadSettings();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text,
              "unable to open database\n\n" + data::databasePath() +
                  "\nthe file does not exist\n\nThe file is left as it is. Renaming it makes the "
                  "program start with a new database.");
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
    EXPECT_EQ(data::settings().quoteRegion, "US");  // read before the database
    // List1 is in the settings store, but list names load only after the database opens, so the
    // slot stays empty.
    EXPECT_TRUE(data::settings().listNames[1].isEmpty());
    // 0 rather than the default 60 shows that no settings row defaults were applied.
    EXPECT_EQ(data::settings().requestTimeout, 0);
    EXPECT_FALSE(QFile::exists(data::databasePath()));  // nothing written

    // saveCurrentList: the error dialog for the open, then the message when ignored.
    dialogs().clear();
    // The dialog is answered Ignore, so saveCurrentList shows its error dialog and then the open
    // message, giving two dialogs.
    dialogs().answer(platform::Answer::Ignore);
    data::saveCurrentList();
    ASSERT_EQ(dialogs().shown().size(), 2u);
    EXPECT_EQ(dialogs().shown()[0].title, "Error 53");
    EXPECT_TRUE(dialogs().shown()[1].text.startsWith("unable to open database\n\n" +
                                                     data::databasePath() + "\n"));
}

// A file at the database's name that is no sound database: the message names the file and the
// engine's reason, nothing further loads, and the file is not changed.
TEST_F(StartupLoad, BrokenDatabaseSaysFileAndReasonAndIsLeftAsItIs) {
    // The bytes of a sound database are kept so that its first half can serve as a truncated file.
    installDatabase();
    const QString p = data::databasePath();
    QByteArray sound;
    {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sound = f.readAll();
    }
    // Three kinds of file that are no sound database: an empty one, 3000 bytes that do not start a
    // database, and half of a real one. Each is paired with text its message must contain.
    const std::pair<QByteArray, const char*> cases[] = {
        {QByteArray(), "the file is empty"},
        {QByteArray(3000, '\x5a'), "file is not a database"},
        {sound.left(sound.size() / 2), "malformed"},
    };
    for (const auto& [bytes, reason] : cases) {
        {
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The QFile closes at the end of the block, so the bytes are on disk before the load.
            f.write(bytes);
        }
        dialogs().clear();
        data::saveSetting("List1", "Mine");
        data::openDatabaseAndLoadSettings();
        ASSERT_EQ(dialogs().shown().size(), 1u) << reason;
        const QString text = dialogs().shown()[0].text;
        EXPECT_TRUE(text.startsWith("unable to open database\n\n" + p + "\n")) << reason;
        EXPECT_TRUE(text.contains(reason)) << text.toStdString();
        EXPECT_TRUE(
            text.endsWith("The file is left as it is. Renaming it makes the program start "
                          "with a new database."));
        EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
        EXPECT_TRUE(data::settings().listNames[1].isEmpty());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes) << reason;
        // Hidden files are listed too, so a journal file left beside the database would fail this
        // check.
        EXPECT_EQ(QDir(programFolder()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"velkaron.vkr"});  // no journal: nothing was written
    }
    // Finally a folder takes the database's name; the message must say so, and the folder must
    // stay empty.
    ASSERT_TRUE(QFile::remove(p));
    ASSERT_TRUE(QDir().mkdir(p));
    dialogs().clear();
    data::openDatabaseAndLoadSettings();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_TRUE(dialogs().shown()[0].text.contains(p + "\nit is a folder, not a file"));
    EXPECT_TRUE(QDir(p).isEmpty());
}

// Stands for a database file the system refuses to open (mode 000, another owner), also when
// the tests run as root: the engine's opens of that file fail as the system fails them.
class RefusedOpens {
  public:
    // The default VFS is copied, and only xOpen and xGetLastError are replaced. The copy is
    // registered as the new default, so every open made while this object lives goes through it.
    // The path is encoded the way the file system name is passed to the engine.
    explicit RefusedOpens(const QString& path) : path_(QFile::encodeName(path)) {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "velkaron-refused-opens";
        vfs_.pAppData = this;
        vfs_.xOpen = &RefusedOpens::open;
        vfs_.xGetLastError = &RefusedOpens::lastError;
        sqlite3_vfs_register(&vfs_, 1);
    }
    // Unregistering makes the VFS found before registration the default again.
    ~RefusedOpens() { sqlite3_vfs_unregister(&vfs_); }
    // Copying is deleted because vfs_.pAppData points at this object.
    RefusedOpens(const RefusedOpens&) = delete;
    RefusedOpens& operator=(const RefusedOpens&) = delete;

  private:
    static RefusedOpens& self(sqlite3_vfs* vfs) {
        return *static_cast<RefusedOpens*>(vfs->pAppData);
    }
    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out) {
        RefusedOpens& r = self(vfs);
        // The name can be null, for files the engine makes without one. Setting pMethods to null
        // on failure means the engine will not call close on the file.
        if (name && r.path_ == name) {
            file->pMethods = nullptr;
            r.refused_ = true;
            return SQLITE_CANTOPEN;
        }
        // The flag is cleared on every other open, so lastError reports the base VFS's error for
        // those.
        r.refused_ = false;
        return r.base_->xOpen(r.base_, name, file, flags, out);
    }
    static int lastError(sqlite3_vfs* vfs, int size, char* text) {
        RefusedOpens& r = self(vfs);
        // While an open is refused, the last system error is EACCES, which the message shows as
        // "Permission denied".
        return r.refused_ ? EACCES : r.base_->xGetLastError(r.base_, size, text);
    }
    QByteArray path_;
    sqlite3_vfs* base_ = nullptr;
    sqlite3_vfs vfs_{};
    bool refused_ = false;
};

// A database the system will not open: the message gives the system's reason beside the
// engine's.
TEST_F(StartupLoad, AnUnreadableDatabaseIsSaidWithTheSystemsReason) {
    installDatabase();
    const QString p = data::databasePath();
    {
        // The refusing VFS is registered only around this first load.
        const RefusedOpens refused(p);
        data::openDatabaseAndLoadSettings();
    }
    // Root is not stopped by mode bits, so the mode-000 case runs only for other users, and the
    // dialog count below depends on it.
    if (!runsAsRoot()) {
        // The same for a file whose mode refuses its owner.
        ASSERT_TRUE(QFile::setPermissions(p, QFileDevice::Permissions()));
        data::openDatabaseAndLoadSettings();
        // Owner read and write are restored so later steps can use the file.
        ASSERT_TRUE(QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    ASSERT_EQ(dialogs().shown().size(), runsAsRoot() ? 1u : 2u);
    for (const auto& shown : dialogs().shown())
        EXPECT_TRUE(shown.text.startsWith("unable to open database\n\n" + p + "\n" + p +
                                          ": unable to open database file: Permission denied\n"))
            << shown.text.toStdString();
}

// A program folder in which no file can be made (a path under a plain file, which refuses
// root as well) and no database yet: the start names the folder with the system's reason, and
// the edition stays the one a new database would have had.
TEST_F(StartupLoad, AProgramFolderThatCannotBeWrittenIsNamedWithTheSystemsReason) {
    // A plain file is made so that a path under it cannot become a folder. The system reports this
    // as "Not a directory".
    const QString file = dir_.filePath("plain-file");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The Scoped value sets the program folder for this test and restores it afterwards.
    const platform::Scoped<QString> program(platform::services().folders.program,
                                            file + "/Velkaron");
    // No database exists there, so the edition stays Velkaron.
    data::prepareProgramDatabase();
    EXPECT_EQ(g().edition, data::kEditionVelkaron);
    g().appTitle = "Velkaron";
    data::openDatabaseAndLoadSettings();
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text,
              "unable to open database\n\nThe program folder " + file +
                  "/Velkaron cannot be written: Not a directory\n\nNo database could be made "
                  "there. Give your user the right to write there, then start the program "
                  "again.");
    EXPECT_EQ(dialogs().shown()[0].title, "Velkaron");
}

// A database with a table or column dropped: at its first and second start it is either made
// whole (what is missing added with its default, each addition logged) or refused with the
// database's name and what it lacks, untouched; the windows then never get it.
TEST_F(StartupLoad, ADamagedSchemaIsMadeWholeOrRefused) {
    // Repairable damages name the log line that must appear once; refused damages name the text
    // the message must contain. Rebuilding a table from a SELECT keeps only some columns, which
    // leaves markt without id and fondsen without codeyahoo.
    const struct {
        const char* damage;
        const char* lacks;   // refused: what the message names
        const char* logged;  // repaired: the log line
    } cases[] = {
        {"DROP TABLE markt", nullptr, "database repaired: table markt added"},
        {"ALTER TABLE markt DROP COLUMN Market", nullptr,
         "database repaired: column markt.market added"},
        {"ALTER TABLE fondsen DROP COLUMN typeyahoo", nullptr,
         "database repaired: column fondsen.typeyahoo added"},
        {"ALTER TABLE fondsen DROP COLUMN list7", nullptr,
         "database repaired: column fondsen.list7 added"},
        {"DROP TABLE history", nullptr, "database repaired: table history added"},
        {"DROP TABLE newtickers", nullptr, "database repaired: table newtickers added"},
        {"ALTER TABLE globaal DROP COLUMN teller3", nullptr,
         "database repaired: column globaal.teller3 added"},
        {"CREATE TABLE m2 AS SELECT Market FROM markt; DROP TABLE markt; "
         "ALTER TABLE m2 RENAME TO markt",
         "it lacks markt.id,", nullptr},
        {"CREATE TABLE f2 AS SELECT naamyahoo, marktid, list1 FROM fondsen; DROP TABLE fondsen; "
         "ALTER TABLE f2 RENAME TO fondsen",
         "it lacks fondsen.codeyahoo,", nullptr},
    };
    // Returns an empty array when the file cannot be opened, so a missing file still compares.
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const auto& c : cases) {
        // Each case starts from reset globals, no dialogs, and a freshly installed database and
        // log.
        data::resetGlobals();
        dialogs().clear();
        QFile::remove(path("velkaron.vkr"));
        QFile::remove(data::logFilePath());
        installDatabase();
        const QString p = data::databasePath();
        {
            Database db = open();
            ASSERT_TRUE(db.exec("UPDATE globaal SET teller4 = 1").ok());  // the log is on
            // A stock row is added before the damage so the repair can be checked on an existing
            // row: list7 must read 0 afterwards.
            ASSERT_TRUE(db.exec("INSERT INTO fondsen (codeyahoo, marktid, list1) VALUES "
                                "('IBM', 1, -1)")
                            .ok());
            ASSERT_TRUE(db.execScript(c.damage).ok()) << c.damage;
        }
        const QByteArray before = bytesOf(p);
        for (int start = 1; start <= 2; ++start) {
            data::openDatabaseAndLoadSettings();
            Database db;
            const bool usable = data::openProgramDatabase(db).ok();
            if (c.lacks) {
                ASSERT_EQ(dialogs().shown().size(), 1u) << c.damage;
                EXPECT_TRUE(
                    dialogs().shown()[0].text.startsWith("unable to open database\n\n" + p + "\n"));
                EXPECT_TRUE(dialogs().shown()[0].text.contains(c.lacks))
                    << dialogs().shown()[0].text.toStdString();
                EXPECT_EQ(bytesOf(p), before) << c.damage;
                EXPECT_FALSE(usable) << c.damage;
                dialogs().clear();
                // A refused database is unchanged byte for byte, and it stays refused at the
                // second start as well.
                continue;
            }
            EXPECT_TRUE(dialogs().shown().empty()) << c.damage;
            ASSERT_TRUE(usable) << c.damage;
            // Every column the program reads is there, with the defaults of its rows.
            platform::Status st;
            // A LEFT JOIN keeps the stock row even if markt has no matching id.
            const auto rows = db.query(
                "SELECT f.typeyahoo, f.list7, m.Market FROM fondsen f LEFT JOIN markt m ON "
                "m.id = f.marktid WHERE f.codeyahoo = 'IBM'",
                {}, &st);
            EXPECT_TRUE(st.ok()) << c.damage << " " << st.toString().toStdString();
            ASSERT_EQ(rows.size(), 1u) << c.damage;
            EXPECT_EQ(rows[0].integer(1), 0) << c.damage;
            EXPECT_TRUE(db.columnExists("globaal", "teller3")) << c.damage;
            EXPECT_TRUE(db.columnExists("globaal", "h12")) << c.damage;  // the upgrade's own
            EXPECT_TRUE(db.columnExists("history", "gelukt")) << c.damage;
            if (c.logged) {
                EXPECT_EQ(logText().count(c.logged), 1) << c.damage << logText().toStdString();
            }
        }
        // After markt is dropped, the rebuilt table holds one row per installed market.
        if (std::string(c.damage) == "DROP TABLE markt") {
            Database db = open();
            EXPECT_EQ(db.query("SELECT id, Market FROM markt ORDER BY id").size(),
                      data::kInstalledMarkets.size());
        }
    }
}

// A database the user cannot write is said once, however often the settings load; the load goes
// on with what can be read.
TEST_F(StartupLoad, UnwritableDatabaseIsSaidOnce) {
    installDatabase();
    data::saveSetting("List2", "Kept");
    // The Scoped flag makes the program's opens read-only for the rest of this test.
    platform::Scoped<bool> readOnly(data::openProgramDatabaseReadOnlyForTests(), true);
    data::openDatabaseAndLoadSettings();
    data::openDatabaseAndLoadSettings();
    // Two loads show only one dialog.
    ASSERT_EQ(dialogs().shown().size(), 1u);
    EXPECT_EQ(dialogs().shown()[0].text,
              "The database file " + data::databasePath() +
                  " cannot be written.\n\nNothing you change will be kept. Give your user the "
                  "right to write there, then start the program again.");
    EXPECT_EQ(dialogs().shown()[0].icon, platform::Icon::Exclamation);
    // The settings are still loaded from what can be read.
    EXPECT_EQ(data::settings().listNames[2], "Kept");
    EXPECT_EQ(data::settings().requestTimeout, 60);
}

TEST_F(StartupLoad, SaveCurrentListStoresTheList) {
    installDatabase();
    // currentList is set only in memory, and saveCurrentList stores it in lijst.
    data::editSettings([&](data::Settings& s) { s.currentList = 7; });
    data::saveCurrentList();
    EXPECT_EQ(settingsRow().integer("lijst"), 7);
    EXPECT_TRUE(dialogs().shown().empty());
}

TEST(CheckFolder, ShortTextsAreKeptAndMissingFoldersBecomeTheRoot) {
    QTemporaryDir dir;
    // The root folder is pointed at a temporary folder for this test.
    platform::Scoped<QString> root(platform::services().folders.root, dir.path());
    // An empty text and a short drive text are returned unchanged, and an existing folder is kept.
    // A missing folder given with a trailing slash becomes the root. folderState returns 2 for a
    // missing folder.
    EXPECT_EQ(data::checkFolder(""), "");
    EXPECT_EQ(data::checkFolder("c:\\"), "c:\\");
    EXPECT_EQ(data::checkFolder(dir.path()), dir.path());
    EXPECT_EQ(data::checkFolder(dir.filePath("nope/")), platform::Folders::rootFolder());
    EXPECT_EQ(data::folderState(dir.filePath("nope")), 2);
}

}  // namespace
