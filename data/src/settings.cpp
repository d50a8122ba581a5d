#include "data/settings.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/numbers.h"
#include "data/programdb.h"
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

// ---- conversions ------------------------------------------------------------------------------

std::optional<bool> settingBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    double d = t.toDouble(&ok);
    if (ok) return d != 0;
    return std::nullopt;
}

std::optional<int> settingInt(const QString& text) {
    bool ok = false;
    double d = text.trimmed().toDouble(&ok);
    if (!ok || std::fabs(d) > 2147483647.0) return std::nullopt;
    return static_cast<int>(std::nearbyint(d));  // to even, as the conversion always did
}

QDate settingZeroDate() { return QDate(1899, 12, 30); }

std::optional<QDateTime> settingDateTime(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    double serial = t.toDouble(&ok);
    if (ok) {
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
    Globals& s = g();
    for (QString* f : {&s.folderStockguru, &s.folderAscii, &s.folderPrn, &s.folderMetastock,
                       &s.folderStockguru, &s.folderExcel, &s.folderKbf, &s.folderVision,
                       &s.folderVikingen, &s.folderEasyCharts, &s.folderAdvancedGet})
        *f = checkFolder(*f);
}

// ---- the start-up load ------------------------------------------------------------------------

namespace {

void unableToOpen() {
    platform::msgBox(QStringLiteral("unable to open database"), platform::Buttons::Ok,
                     platform::Icon::None, g().appTitle);
}

// A text column of the settings row: the export folders and the one-file PRN options. A Null
// column gives the default (none: the root folder); all are written back after the folders
// were checked, in this order.
struct TextColumn {
    const char* column;
    QString Globals::*variable;
    const char* defaultText;
};
const TextColumn kTextColumns[] = {
    {"excel", &Globals::folderExcel, nullptr},   {"metastock", &Globals::folderMetastock, nullptr},
    {"prn", &Globals::folderPrn, nullptr},       {"stockguru", &Globals::folderStockguru, nullptr},
    {"h1", &Globals::folderAscii, nullptr},      {"h2", &Globals::folderKbf, nullptr},
    {"h3", &Globals::folderVision, nullptr},     {"h5", &Globals::folderVikingen, nullptr},
    {"h7", &Globals::folderEasyCharts, nullptr}, {"h8", &Globals::folderAdvancedGet, nullptr},
    {"h11", &Globals::prnOpenInterest, "0"},     {"h12", &Globals::prnExtension, "PRN"},
};

struct SwitchColumn {
    const char* column;
    bool Globals::*variable;
};
// A Null switch leaves its variable as it is.
const SwitchColumn kSwitchColumns[] = {
    {"selectexcel", &Globals::useExcel},
    {"selectmetastock", &Globals::useMetastock},
    {"selectamibroker", &Globals::useAmibroker},
    {"selectprn", &Globals::usePrn},
    {"selectstockguru", &Globals::useStockguru},
    {"select1", &Globals::useAscii},
    {"select2", &Globals::useKbf},
    {"select7", &Globals::useVision},
    {"select8", &Globals::useVikingen},
    {"select10", &Globals::useEasyCharts},
    {"select12", &Globals::useAdvancedGet},
    {"select4", &Globals::prnLongNames},
    {"select3", &Globals::stockguruLongNames},
    {"select5", &Globals::asciiLongNames},
    {"select6", &Globals::kbfLongNames},
    {"select9", &Globals::vikingenLongNames},
    {"select11", &Globals::easyChartsLongNames},
    {"select13", &Globals::advancedGetLongNames},
};

// A number column of the settings row. A Null column gives the default and stays Null; a stored
// value outside the limits is brought within them and written back.
struct NumberColumn {
    const char* column;
    short Globals::*variable;
    short defaultValue;
    short least, most;
};
constexpr short kNoLeast = std::numeric_limits<short>::min();
constexpr short kNoMost = std::numeric_limits<short>::max();
const NumberColumn kNumberColumns[] = {
    {"lijst", &Globals::currentList, 1, kNoLeast, kNoMost},
    {"teller2", &Globals::requestTimeout, 60, 30, kNoMost},  // seconds a request may take
    {"teller3", &Globals::requestRetries, 2, kNoLeast, 5},   // tries per request
    {"teller4", &Globals::logToFile, 0, kNoLeast, kNoMost},
    {"teller5", &Globals::carriedCounter, 1, kNoLeast, kNoMost},
};

// The menu items in the order of the export-format table, with their switches.
bool Globals::*const kMenuSwitches[kExportMenuCount] = {
    &Globals::useExcel,     &Globals::useAmibroker,  &Globals::useMetastock,  &Globals::usePrn,
    &Globals::useStockguru, &Globals::useAscii,      &Globals::useKbf,        &Globals::useVision,
    &Globals::useVikingen,  &Globals::useEasyCharts, &Globals::useAdvancedGet};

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
    Globals& s = g();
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

// The export-format menu shows a mark at each format that is switched on.
void markExportMenu() {
    Globals& s = g();
    for (int i = 0; i < kExportMenuCount; ++i) {
        ExportMenuItem& item = s.exportMenu[static_cast<size_t>(i)];
        if (s.*kMenuSwitches[i])
            item.caption.replace(QStringLiteral("{img:12}"), QStringLiteral("{img:13}"));
        else
            item.checked = false;
    }
}

// Missing export folders become the root folder, and the row keeps what the program now uses.
void checkAndStoreTexts(Database& db, qint64 rowid) {
    checkExportFolders();
    for (const TextColumn& t : kTextColumns) writeBack(db, rowid, t.column, g().*t.variable);
}

void loadNumbers(Database& db, const DbRow& row, qint64 rowid) {
    for (const NumberColumn& n : kNumberColumns) {
        const QString column = QString::fromLatin1(n.column);
        if (row.isNull(column)) {
            g().*n.variable = n.defaultValue;
            continue;
        }
        const std::int64_t stored = row.integer(column);
        const std::int64_t value = std::clamp<std::int64_t>(stored, n.least, n.most);
        g().*n.variable = static_cast<short>(value);
        if (value != stored) writeBack(db, rowid, n.column, static_cast<int>(value));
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
        unableToOpen();
        return;
    }
    const qint64 rowid = row->integer(0);
    loadTextsAndSwitches(*row);
    markExportMenu();
    checkAndStoreTexts(db, rowid);
    loadNumbers(db, *row, rowid);
    fixIndexSymbol(db);
}

template <typename T, typename Conv>
void readInto(T& variable, const QString& key, const QString& def, Conv conv) {
    if (auto v = conv(getSetting(key, def).trimmed())) variable = static_cast<T>(*v);
}

}  // namespace

void openDatabaseAndLoadSettings() {
    Globals& s = g();
    platform::BusyCursor busy;

    s.amiGroupId = getSetting(QStringLiteral("amigroup"), QStringLiteral("1"));
    s.amiMarketId = getSetting(QStringLiteral("amimarket"), QStringLiteral("3"));
    s.quoteRegion =
        getSetting(QStringLiteral("LandCode"),
                   s.edition == kEditionMirandex ? QStringLiteral("EU") : QStringLiteral("US"));
    readInto(s.rejectZeroVolume, QStringLiteral("reject"), QStringLiteral("False"), settingBool);

    {
        Database db;
        if (!openProgramDatabase(db).ok()) {
            unableToOpen();
            return;  // nothing further is loaded
        }
        upgradeSchema(db);
        bool opened = true;
        {
            Status st;
            db.query(QStringLiteral("SELECT * FROM globaal LIMIT 1"), {}, &st);
            opened = st.ok();
        }
        if (!opened) {
            unableToOpen();
            return;
        }
        loadSettingsRow(db);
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
    s.requestDelayMs =
        leadingWholeNumber(getSetting(QStringLiteral("IntervalDownload"), QStringLiteral("125")));
    readInto(s.useRequestDelay, QStringLiteral("Isdelay"), QStringLiteral("True"), settingBool);
    readInto(s.helpVersion, QStringLiteral("helpversion"), QStringLiteral("0"), settingInt);
    readInto(s.noCurrentInHistory, QStringLiteral("dcurrent"), QStringLiteral("1"), settingInt);
}

void saveCurrentList() {
    platform::BusyCursor busy;
    Database db;
    if (!runStep([&] { return openProgramDatabase(db); })) return;
    if (!db.isOpen()) {
        unableToOpen();
        return;
    }
    // The last step: after Ignore or Abort there is nothing left to do, and the dialog has told
    // the user the list was not stored.
    (void)runStep([&] {
        return db.exec(QStringLiteral("UPDATE globaal SET lijst = ?"),
                       {static_cast<int>(g().currentList)});
    });
}

}  // namespace data
