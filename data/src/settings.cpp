#include "data/settings.h"

#include <QFileInfo>
#include <cmath>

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

struct FolderColumn {
    const char* column;
    QString Globals::*variable;
};
// In the load's order.
const FolderColumn kFolderColumns[] = {
    {"excel", &Globals::folderExcel},   {"metastock", &Globals::folderMetastock},
    {"prn", &Globals::folderPrn},       {"stockguru", &Globals::folderStockguru},
    {"h1", &Globals::folderAscii},      {"h2", &Globals::folderKbf},
    {"h3", &Globals::folderVision},     {"h5", &Globals::folderVikingen},
    {"h7", &Globals::folderEasyCharts}, {"h8", &Globals::folderAdvancedGet},
};

struct SwitchColumn {
    const char* column;
    bool Globals::*variable;
};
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

void loadSettingsRow(Database& db) {
    Globals& s = g();
    Status st;
    std::vector<DbRow> rows =
        db.query(QStringLiteral("SELECT rowid, * FROM globaal LIMIT 1"), {}, &st);
    if (!st.ok()) {
        unableToOpen();
        return;
    }
    if (rows.empty()) {
        // The installed database always has the row; one lost to damage is made again empty,
        // so that the defaults below apply and the dialogs can store the settings.
        if (!db.exec(QStringLiteral("INSERT INTO globaal (lijst) VALUES (NULL)")).ok()) {
            unableToOpen();
            return;
        }
        rows = db.query(QStringLiteral("SELECT rowid, * FROM globaal LIMIT 1"));
        if (rows.empty()) {
            unableToOpen();
            return;
        }
    }
    const DbRow& row = rows.front();
    const qint64 rowid = row.integer(0);
    auto col = [&](const char* c) { return QString::fromLatin1(c); };

    // Steps 9-11: folders and the one-file PRN options.
    for (const FolderColumn& f : kFolderColumns)
        s.*f.variable = row.isNull(col(f.column)) ? platform::Folders::rootFolder()
                                                  : row.text(col(f.column)).trimmed();
    bool h11Null = row.isNull(col("h11")), h12Null = row.isNull(col("h12"));
    s.prnOpenInterest = h11Null ? QStringLiteral("0") : row.text(col("h11")).trimmed();
    s.prnExtension = h12Null ? QStringLiteral("PRN") : row.text(col("h12")).trimmed();

    // Step 12: switches and name options; Null leaves the variable as it is.
    for (const SwitchColumn& sw : kSwitchColumns)
        if (!row.isNull(col(sw.column))) s.*sw.variable = row.boolean(col(sw.column));

    // Step 13.
    s.currentList = row.isNull(col("lijst")) ? 1 : static_cast<short>(row.integer(col("lijst")));

    // Step 14: the export-format menu marks.
    for (int i = 0; i < kExportMenuCount; ++i) {
        ExportMenuItem& item = s.exportMenu[static_cast<size_t>(i)];
        if (s.*kMenuSwitches[i])
            item.caption.replace(QStringLiteral("{img:12}"), QStringLiteral("{img:13}"));
        else
            item.checked = false;
    }

    // Steps 15-16: folders checked and written back with the PRN options.
    checkExportFolders();
    for (const FolderColumn& f : kFolderColumns) writeBack(db, rowid, f.column, s.*f.variable);
    writeBack(db, rowid, "h11", s.prnOpenInterest);
    writeBack(db, rowid, "h12", s.prnExtension);

    // Step 17: request time-out, at least 30; a Null column stays Null.
    if (row.isNull(col("teller2"))) {
        s.requestTimeout = 60;
    } else {
        s.requestTimeout = static_cast<short>(row.integer(col("teller2")));
        if (s.requestTimeout < 30) {
            s.requestTimeout = 30;
            writeBack(db, rowid, "teller2", 30);
        }
    }
    // Step 18: tries per request, at most 5.
    s.requestRetries =
        row.isNull(col("teller3")) ? 2 : static_cast<short>(row.integer(col("teller3")));
    if (s.requestRetries > 5) {
        s.requestRetries = 5;
        writeBack(db, rowid, "teller3", 5);
    }
    // Steps 19-20.
    s.logToFile = row.isNull(col("teller4")) ? 0 : static_cast<short>(row.integer(col("teller4")));
    s.carriedCounter =
        row.isNull(col("teller5")) ? 1 : static_cast<short>(row.integer(col("teller5")));

    // Step 21: the index symbol fix; each statement on its own, errors ignored: the insert is
    // refused as a duplicate at every start but the first.
    (void)db.exec(QStringLiteral("DELETE FROM fondsen WHERE codeyahoo = ?"), {"OMXS30.ST"});
    (void)db.exec(
        QStringLiteral(
            "INSERT INTO fondsen (codeyahoo, NaamYahoo, marktid, TypeYahoo) VALUES (?, ?, ?, ?)"),
        {"^OMX", "OMXS30", 89, "Index"});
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

    // Steps 23-24: list names and the per-list flags and scheduler times.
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

    // Steps 25-32.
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
