#include "data/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/numbers.h"
#include "data/programdb.h"
#include "data/settingssignals.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/settingsstore.h"

namespace data {

using platform::Database;
using platform::DbRow;
using platform::Status;

QString getSetting(const QString& key, const QString& defaultValue) {
    return platform::SettingsStore::value(key, defaultValue);
}

void saveSetting(const QString& key, const QString& value) {
    platform::SettingsStore::setValue(key, value);
}

namespace {
// The one value behind settings(); only the start-up load below fills it in place, step by
// step, so that its log lines see the log switch as far as it is loaded.
Settings& processSettings() {
    static Settings value;
    return value;
}
}  // namespace

SettingsSignals& settingsSignals() {
    static SettingsSignals instance;
    return instance;
}

namespace {
constexpr bool Settings::*kExportSwitches[] = {
    &Settings::useExcel,      &Settings::useMetastock,   &Settings::useAmibroker,
    &Settings::usePrn,        &Settings::useStockguru,   &Settings::useAscii,
    &Settings::useKbf,        &Settings::useVision,      &Settings::useVikingen,
    &Settings::useEasyCharts, &Settings::useAdvancedGet,
};
}  // namespace

const Settings& settings() { return processSettings(); }

void storeSettings(const Settings& changed) {
    const bool switched =
        std::any_of(std::begin(kExportSwitches), std::end(kExportSwitches),
                    [&](bool Settings::*use) { return processSettings().*use != changed.*use; });
    processSettings() = changed;
    if (switched) emit settingsSignals().exportFormatsChanged();
}

// ---- conversions ------------------------------------------------------------------------------

std::optional<bool> settingBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    double d = t.toDouble(&ok);
    if (ok && std::isfinite(d)) return d != 0;
    return std::nullopt;
}

std::optional<int> settingInt(const QString& text) {
    bool ok = false;
    // "nan" and "inf" convert too: only finite numbers within an int go on to the cast.
    const double d = std::nearbyint(text.trimmed().toDouble(&ok));  // to even, as always
    if (!ok || !(std::fabs(d) <= 2147483647.0)) return std::nullopt;
    return static_cast<int>(d);
}

bool settingIsNumber(const QString& text) {
    bool ok = false;
    (void)text.trimmed().toDouble(&ok);
    return ok;
}

QDate settingZeroDate() { return QDate(1899, 12, 30); }

std::optional<QDateTime> settingDateTime(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    double serial = t.toDouble(&ok);
    if (ok) {
        // Day numbers of the years 100 to 9999, the range of such serial dates; beyond it (or not
        // finite) the text is no moment at all.
        if (!(serial >= -657434.0 && serial < 2958466.0)) return std::nullopt;
        qint64 days = static_cast<qint64>(std::floor(serial));
        qint64 msecs = std::llround((serial - static_cast<double>(days)) * 86400000.0);
        return QDateTime(settingZeroDate().addDays(days), QTime(0, 0)).addMSecs(msecs);
    }
    for (const char* f : {"hh:mm:ss", "h:mm:ss", "hh:mm", "h:mm"}) {
        QTime time = QTime::fromString(t, QString::fromLatin1(f));
        if (time.isValid()) return QDateTime(settingZeroDate(), time);
    }
    for (const char* f : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd", "MM/dd/yyyy", "dd-MM-yyyy"}) {
        QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid()) return dt;
    }
    return std::nullopt;
}

QString settingTimeText(const QTime& time) { return time.toString(QStringLiteral("hh:mm:ss")); }
QString settingDateText(const QDate& date) { return date.toString(QStringLiteral("MM/dd/yyyy")); }

// ---- folders ----------------------------------------------------------------------------------

bool pathExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

short folderState(const QString& path) { return pathExists(path) ? 1 : 2; }

QString checkFolder(const QString& folder) {
    if (folder.size() <= 3) return folder;
    return folderState(folder) == 1 ? folder : platform::Folders::rootFolder();
}

void checkExportFolders() {
    Settings& s = processSettings();
    for (QString* f : {&s.folderStockguru, &s.folderAscii, &s.folderPrn, &s.folderMetastock,
                       &s.folderStockguru, &s.folderExcel, &s.folderKbf, &s.folderVision,
                       &s.folderVikingen, &s.folderEasyCharts, &s.folderAdvancedGet})
        *f = checkFolder(*f);
}

// ---- the start-up load ------------------------------------------------------------------------

namespace {

// Names the file and the engine's reason, and what keeps the user's data.
void unableToOpen(const QString& reason) {
    platform::msgBox(QStringLiteral("unable to open database\n\n%1\n%2\n\nThe file is left as it "
                                    "is. Renaming it makes the program start with a new "
                                    "database.")
                         .arg(QDir::toNativeSeparators(databasePath()), reason),
                     platform::Buttons::Ok, platform::Icon::None, g().appTitle);
}

// A text column of the settings row: the export folders and the one-file PRN options. A Null
// column gives the default (none: the root folder); all are written back after the folders
// were checked, in this order.
struct TextColumn {
    const char* column;
    QString Settings::*variable;
    const char* defaultText;
};
const TextColumn kTextColumns[] = {
    {"excel", &Settings::folderExcel, nullptr},
    {"metastock", &Settings::folderMetastock, nullptr},
    {"prn", &Settings::folderPrn, nullptr},
    {"stockguru", &Settings::folderStockguru, nullptr},
    {"h1", &Settings::folderAscii, nullptr},
    {"h2", &Settings::folderKbf, nullptr},
    {"h3", &Settings::folderVision, nullptr},
    {"h5", &Settings::folderVikingen, nullptr},
    {"h7", &Settings::folderEasyCharts, nullptr},
    {"h8", &Settings::folderAdvancedGet, nullptr},
    {"h11", &Settings::prnOpenInterest, "0"},
    {"h12", &Settings::prnExtension, "PRN"},
};

struct SwitchColumn {
    const char* column;
    bool Settings::*variable;
};
// A Null switch leaves its variable as it is.
const SwitchColumn kSwitchColumns[] = {
    {"selectexcel", &Settings::useExcel},
    {"selectmetastock", &Settings::useMetastock},
    {"selectamibroker", &Settings::useAmibroker},
    {"selectprn", &Settings::usePrn},
    {"selectstockguru", &Settings::useStockguru},
    {"select1", &Settings::useAscii},
    {"select2", &Settings::useKbf},
    {"select7", &Settings::useVision},
    {"select8", &Settings::useVikingen},
    {"select10", &Settings::useEasyCharts},
    {"select12", &Settings::useAdvancedGet},
    {"select4", &Settings::prnLongNames},
    {"select3", &Settings::stockguruLongNames},
    {"select5", &Settings::asciiLongNames},
    {"select6", &Settings::kbfLongNames},
    {"select9", &Settings::vikingenLongNames},
    {"select11", &Settings::easyChartsLongNames},
    {"select13", &Settings::advancedGetLongNames},
};

// A number column of the settings row. A Null column gives the default and stays Null. A stored
// value that is no value of the setting (not a whole finite number, or outside `valid`: beyond
// the variable, or no list number) gives the default, is logged and left stored as it is; a
// value outside the limits `least` to `most` is brought within them and written back.
struct NumberColumn {
    const char* column;
    short Settings::*variable;
    short defaultValue;
    short validLeast, validMost;
    short least, most;
};
constexpr short kNoLeast = std::numeric_limits<short>::min();
constexpr short kNoMost = std::numeric_limits<short>::max();
const NumberColumn kNumberColumns[] = {
    {"lijst", &Settings::currentList, 1, 1, kListCount, kNoLeast, kNoMost},
    {"teller2", &Settings::requestTimeout, 60, kNoLeast, kNoMost, 30, kNoMost},  // seconds
    {"teller3", &Settings::requestRetries, 2, kNoLeast, kNoMost, kNoLeast, 5},   // tries
    {"teller4", &Settings::logToFile, 0, kNoLeast, kNoMost, kNoLeast, kNoMost},
    {"teller5", &Settings::carriedCounter, 1, kNoLeast, kNoMost, kNoLeast, kNoMost},
};

// A stored number as a whole number; nullopt when it is none (a text that is no number, a value
// not finite or beyond 64 bits), so that no such value reaches a cast.
std::optional<std::int64_t> storedWholeNumber(const platform::DbValue& v) {
    if (auto n = std::get_if<std::int64_t>(&v)) return *n;
    double d = 0;
    bool ok = true;
    if (auto r = std::get_if<double>(&v))
        d = *r;
    else if (auto t = std::get_if<QString>(&v))
        d = t->trimmed().toDouble(&ok);
    else
        return std::nullopt;
    d = std::nearbyint(d);
    if (!ok || !(std::fabs(d) < 9.2e18)) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

Status setColumn(Database& db, qint64 rowid, const char* column, const platform::DbParam& v) {
    // Column names come from the fixed tables above, never from data.
    return db.exec(QStringLiteral("UPDATE globaal SET %1 = ? WHERE rowid = ?")
                       .arg(QString::fromLatin1(column)),
                   {v, rowid});
}

// The load's write-backs: a failure is skipped like any failing step of the load, and the
// log keeps it, since the folder or limit then is not stored.
void writeBack(Database& db, qint64 rowid, const char* column, const platform::DbParam& v) {
    if (Status st = setColumn(db, rowid, column, v); !st.ok())
        writeLog(QStringLiteral("setting %1 not stored: %2")
                     .arg(QString::fromLatin1(column), st.toString()));
}

// The settings row with its rowid first; nullopt when the database cannot give one.
std::optional<DbRow> readSettingsRow(Database& db) {
    const QString select = QStringLiteral("SELECT rowid, * FROM globaal LIMIT 1");
    Status st;
    std::vector<DbRow> rows = db.query(select, {}, &st);
    if (!st.ok()) return std::nullopt;
    if (rows.empty()) {
        // The installed database always has the row; one lost to damage is made again empty,
        // so that the defaults apply and the dialogs can store the settings.
        if (!db.exec(QStringLiteral("INSERT INTO globaal (lijst) VALUES (NULL)")).ok())
            return std::nullopt;
        rows = db.query(select);
        if (rows.empty()) return std::nullopt;
    }
    return std::move(rows.front());
}

void loadTextsAndSwitches(const DbRow& row) {
    Settings& s = processSettings();
    for (const TextColumn& t : kTextColumns) {
        const QString column = QString::fromLatin1(t.column);
        if (!row.isNull(column))
            s.*t.variable = row.text(column).trimmed();
        else
            s.*t.variable = t.defaultText ? QString::fromLatin1(t.defaultText)
                                          : platform::Folders::rootFolder();
    }
    for (const SwitchColumn& sw : kSwitchColumns) {
        const QString column = QString::fromLatin1(sw.column);
        if (!row.isNull(column)) s.*sw.variable = row.boolean(column);
    }
}

// Missing export folders become the root folder, and the row keeps what the program now uses.
void checkAndStoreTexts(Database& db, qint64 rowid) {
    checkExportFolders();
    for (const TextColumn& t : kTextColumns) writeBack(db, rowid, t.column, settings().*t.variable);
}

void loadNumbers(Database& db, const DbRow& row, qint64 rowid) {
    for (const NumberColumn& n : kNumberColumns) {
        const QString column = QString::fromLatin1(n.column);
        if (row.isNull(column)) {
            processSettings().*n.variable = n.defaultValue;
            continue;
        }
        const std::optional<std::int64_t> stored = storedWholeNumber(row.value(column));
        if (!stored || *stored < n.validLeast || *stored > n.validMost) {
            writeLog(QStringLiteral("setting %1 holds %2, not a value it can have: %3 used")
                         .arg(column, row.text(column), QString::number(n.defaultValue)));
            processSettings().*n.variable = n.defaultValue;
            continue;
        }
        const std::int64_t value = std::clamp<std::int64_t>(*stored, n.least, n.most);
        processSettings().*n.variable = static_cast<short>(value);
        if (value != *stored) writeBack(db, rowid, n.column, static_cast<int>(value));
    }
}

// The index of the OMX Stockholm 30 is listed under "^OMX"; each statement on its own, a
// failure of either leaves the symbol list as it was and is not worth a message.
void fixIndexSymbol(Database& db) {
    // The insert is refused as a duplicate at every start but the first.
    (void)db.exec(QStringLiteral("DELETE FROM fondsen WHERE codeyahoo = ?"), {"OMXS30.ST"});
    (void)db.exec(
        QStringLiteral(
            "INSERT INTO fondsen (codeyahoo, NaamYahoo, marktid, TypeYahoo) VALUES (?, ?, ?, ?)"),
        {"^OMX", "OMXS30", 89, "Index"});
}

void loadSettingsRow(Database& db) {
    const std::optional<DbRow> row = readSettingsRow(db);
    if (!row) {
        Status st;
        (void)db.query(QStringLiteral("SELECT rowid FROM globaal LIMIT 1"), {}, &st);
        unableToOpen(st.ok() ? QStringLiteral("The settings row cannot be made.")
                             : st.description());
        return;
    }
    const qint64 rowid = row->integer(0);
    loadTextsAndSwitches(*row);
    checkAndStoreTexts(db, rowid);
    loadNumbers(db, *row, rowid);
    fixIndexSymbol(db);
}

// A value the variable cannot hold: any number for a whole-number variable beyond its type.
template <typename T, typename V>
bool holds(const V& v) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_integral_v<V>)
        return std::in_range<T>(v);
    else
        return true;
}

// A text that does not convert leaves the variable as it is; a number it cannot hold ("nan",
// "inf", 1e300, one beyond the variable's type) gives the default, with a log line.
template <typename T, typename Conv>
void readInto(T& variable, const QString& key, const QString& def, Conv conv) {
    const QString text = getSetting(key, def).trimmed();
    if (auto v = conv(text); v && holds<T>(*v)) {
        variable = static_cast<T>(*v);
        return;
    }
    if (!settingIsNumber(text)) return;
    writeLog(QStringLiteral("setting %1 holds %2, not a value it can have: %3 used")
                 .arg(key, text, def));
    if (auto v = conv(def); v && holds<T>(*v)) variable = static_cast<T>(*v);
}

// The pause between requests: the leading whole number of the text, as always ("250ms"); a
// number beyond an int or not finite gives the default, with a log line.
qint32 requestDelaySetting() {
    const QString key = QStringLiteral("IntervalDownload"), def = QStringLiteral("125");
    const QString text = getSetting(key, def);
    bool ok = false;
    const double whole = text.trimmed().toDouble(&ok);
    const double leading = std::nearbyint(leadingNumber(text));
    if ((ok && !std::isfinite(whole)) || !(std::fabs(leading) <= 2147483647.0)) {
        writeLog(QStringLiteral("setting %1 holds %2, not a value it can have: %3 used")
                     .arg(key, text.trimmed(), def));
        return def.toInt();
    }
    return static_cast<qint32>(leading);
}

}  // namespace

void openDatabaseAndLoadSettings() {
    Settings& s = processSettings();
    platform::BusyCursor busy;
    // Whatever was loaded, every window that shows the formats shows them as now loaded.
    const auto shown = qScopeGuard([] { emit settingsSignals().exportFormatsChanged(); });

    s.amiGroupId = getSetting(QStringLiteral("amigroup"), QStringLiteral("1"));
    s.amiMarketId = getSetting(QStringLiteral("amimarket"), QStringLiteral("3"));
    s.quoteRegion =
        getSetting(QStringLiteral("LandCode"),
                   g().edition == kEditionMirandex ? QStringLiteral("EU") : QStringLiteral("US"));
    readInto(s.rejectZeroVolume, QStringLiteral("reject"), QStringLiteral("False"), settingBool);

    {
        // No database could be made in the program folder: its reason, not a missing file.
        if (!g().databaseNotMade.isEmpty()) {
            writeLog(QStringLiteral("database not made: ") + g().databaseNotMade);
            platform::msgBox(QStringLiteral("unable to open database\n\n%1\n\nNo database "
                                            "could be made there. Give your user the right to "
                                            "write there, then start the program again.")
                                 .arg(g().databaseNotMade),
                             platform::Buttons::Ok, platform::Icon::None, g().appTitle);
            return;  // nothing further is loaded
        }
        g().databaseRefused.clear();
        // A file that is no sound database of this program is never written to: the schema
        // upgrade would make a half-built database of it.
        if (Status st = verifyProgramDatabase(databasePath()); !st.ok()) {
            writeLog(QStringLiteral("database not opened: ") + st.toString());
            unableToOpen(st.description());
            return;  // nothing further is loaded
        }
        Database db;
        if (Status st = openProgramDatabase(db); !st.ok()) {
            unableToOpen(st.description());
            return;
        }
        // Said once: otherwise every change the user makes is lost without a word.
        const QString problem = databaseWriteProblem(db);
        if (!problem.isEmpty() && !g().writeProblemShown) {
            g().writeProblemShown = true;
            writeLog(problem);
            platform::msgBox(problem + QStringLiteral("\n\nNothing you change will be kept. "
                                                      "Give your user the right to write there, "
                                                      "then start the program again."),
                             platform::Buttons::Ok, platform::Icon::Exclamation, g().appTitle);
        }
        // The upgrade, and what a damaged schema lacks added; a schema that cannot be made
        // whole refuses the database for the whole run, before anything was written.
        QStringList repairs;
        if (Status st = bringSchemaInLine(db, problem.isEmpty(), &repairs); !st.ok()) {
            g().databaseRefused = st.description();
            writeLog(QStringLiteral("database not opened: ") + st.toString());
            unableToOpen(st.description());
            return;
        }
        bool opened = true;
        {
            Status st;
            db.query(QStringLiteral("SELECT * FROM globaal LIMIT 1"), {}, &st);
            opened = st.ok();
        }
        if (!opened) {
            unableToOpen(db.lastError().description());
            return;
        }
        loadSettingsRow(db);
        // Logged once the settings row has said whether there is a log.
        for (const QString& line : repairs) writeLog(line);
    }

    // The list names, and each list's download flags and scheduler times.
    const QString now = settingTimeText(platform::timeOfDay());
    for (int n = 1; n <= kListCount; ++n) {
        const QString num = QString::number(n);
        s.listNames[n] = getSetting(QStringLiteral("List") + num, QString()).trimmed();
        readInto(s.listDownloadFlags[n], QStringLiteral("DList") + num, QStringLiteral("False"),
                 settingBool);
        readInto(s.scheduledListFlags[n], QStringLiteral("SList") + num, QStringLiteral("False"),
                 settingBool);
        readInto(s.listStartTimes[n], QStringLiteral("TList") + num, now, settingDateTime);
        readInto(s.listEndTimes[n], QStringLiteral("EList") + num,
                 settingTimeText(s.listStartTimes[n].time()), settingDateTime);
        readInto(s.listIntervals[n], QStringLiteral("IList") + num, QStringLiteral("0"),
                 settingDateTime);
    }

    // The remaining preferences of the settings store.
    readInto(s.keepMetastockNames, QStringLiteral("MetaNotChange"), QStringLiteral("0"),
             settingBool);
    readInto(s.adjustSplits, QStringLiteral("split"), QStringLiteral("1"), settingInt);
    readInto(s.metastockFolderLimit, QStringLiteral("Metaversion"), QStringLiteral("2000"),
             settingInt);
    readInto(s.multipleLists, QStringLiteral("Multiplelists"), QStringLiteral("False"),
             settingBool);
    s.requestDelayMs = requestDelaySetting();
    readInto(s.useRequestDelay, QStringLiteral("Isdelay"), QStringLiteral("True"), settingBool);
    readInto(s.helpVersion, QStringLiteral("helpversion"), QStringLiteral("0"), settingInt);
    readInto(s.noCurrentInHistory, QStringLiteral("dcurrent"), QStringLiteral("1"), settingInt);
}

Status writeSettingsRow(Database& db, const QStringList& columns,
                        const platform::DbParams& values) {
    static const QStringList kColumns = {
        QStringLiteral("excel"),
        QStringLiteral("metastock"),
        QStringLiteral("prn"),
        QStringLiteral("stockguru"),
        QStringLiteral("h1"),
        QStringLiteral("h2"),
        QStringLiteral("h3"),
        QStringLiteral("h5"),
        QStringLiteral("h7"),
        QStringLiteral("h8"),
        QStringLiteral("selectexcel"),
        QStringLiteral("selectmetastock"),
        QStringLiteral("selectamibroker"),
        QStringLiteral("selectprn"),
        QStringLiteral("selectstockguru"),
        QStringLiteral("select1"),
        QStringLiteral("select2"),
        QStringLiteral("select7"),
        QStringLiteral("select8"),
        QStringLiteral("select10"),
        QStringLiteral("select12"),
    };
    if (columns.isEmpty() || columns.size() != qsizetype(values.size()))
        return Status::error(platform::err::kDatabase, QStringLiteral("nothing to write"));
    QStringList sets;
    for (const QString& c : columns) {
        if (!kColumns.contains(c))
            return Status::error(platform::err::kDatabase,
                                 QStringLiteral("no settings column %1").arg(c));
        sets << c + QStringLiteral(" = ?");
    }
    return db.exec(QStringLiteral("UPDATE globaal SET ") + sets.join(QStringLiteral(", ")) +
                       QStringLiteral(" WHERE rowid = (SELECT min(rowid) FROM globaal)"),
                   values);
}

void saveCurrentList() {
    platform::BusyCursor busy;
    Database db;
    if (!runStep([&] { return openProgramDatabase(db); })) return;
    if (!db.isOpen()) {
        unableToOpen(QStringLiteral("The database could not be opened."));
        return;
    }
    // The last step: after Ignore or Abort there is nothing left to do, and the dialog has told
    // the user the list was not stored.
    (void)runStep([&] {
        return db.exec(QStringLiteral("UPDATE globaal SET lijst = ?"),
                       {static_cast<int>(settings().currentList)});
    });
}

}  // namespace data
