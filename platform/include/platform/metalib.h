#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>
#include <vector>

#include "platform/status.h"

// The MetaStock access library: reads and writes MetaStock data folders in the format MetaStock
// itself keeps, so that what the program writes opens in MetaStock and in every other program
// that reads MetaStock data, and the folders those programs wrote are read here.
//
// A folder holds the index files MASTER and EMASTER for its first 255 securities (data files
// F1.DAT .. F255.DAT) and XMASTER for the securities beyond them (data files F256.MWD and up).
// Each data file holds a header record and one record per day (daily) or per bar (intraday):
// date, for intraday the time, open, high, low, close, volume and open interest, as 4-byte reals
// in Microsoft Binary Format. Securities created here have all these fields; those of other
// programs keep the fields they have. Index and data files are found under the spellings
// other programs use ("MASTER", "Master", "master"; "F1.DAT", "f1.dat", ...).
//
// Every call that changes a folder has written its files when it returns (flushRecords and
// commit have nothing left to do), and each write is ordered so that an interrupted one leaves
// the folder readable: appended records count only once the data file's header says so, an
// index record is written before the header that counts it, and files that must change as a
// whole are written aside, forced to disk and renamed into place. A writer holds an advisory
// lock (flock) on the folder while it is open; the writers of this process share it, those of
// another process get error 1652. Readers take no lock.
//
// Between the steps of one change the files of a folder do not agree (the records are there
// before the header counts them, the index dates follow the data, EMASTER is written before
// MASTER). So that a writer killed between two steps leaves nothing that other programs read
// wrongly, the first change of a hold leaves a marker file in the folder that goes when the
// hold ends with every change whole. The next writer that finds it, or that opens the folder
// again after one of its own changes failed, brings the folder back in line before it writes:
// data file headers count the records the file holds and a partial last record goes; the
// first and last dates in MASTER, EMASTER and XMASTER are those of the records; index headers
// count the records their files hold and records they did not count go; EMASTER lists the
// securities of MASTER, in its order and with its symbols and names (MASTER decides: what it
// does not list, an addition that did not finish, goes); write-aside copies left behind go.
// Each repair is one line of repairs().
namespace platform::metalib {

// The run-time errors the library raises, as its callers key on them.
inline constexpr int kInvalidArgument = 5;  // a symbol, date, time or array that cannot be stored
inline constexpr int kSecurityNotFound = 1602;  // the writer's folder holds no such symbol
inline constexpr int kNothingCurrent = 1603;  // no folder open, no security current, no such record
inline constexpr int kSecurityExists = 1607;  // the folder already holds that symbol
inline constexpr int kFolderInUse = 1652;     // another process holds the folder
inline constexpr int kBadFolder = 1657;       // damaged or unknown MetaStock data, or a full folder

inline constexpr int kDaily = 1;  // periodicity argument of addSecurity
inline constexpr int kIntraday = 0;

inline constexpr int kMaxSymbolLength = 14;  // what MASTER holds
inline constexpr int kMaxNameLength = 44;    // longer names are cut
inline constexpr int kMasterSecurities = 255;

// One data record. Dates are yyyymmdd, times hhmmss (0 for daily data).
struct Record {
    qint32 date = 0;
    qint32 time = 0;
    float open = 0, high = 0, low = 0, close = 0, volume = 0, openInterest = 0;
    bool operator==(const Record&) const = default;
};

// The seven columns besides the date, as getRecordArrays hands them out.
struct RecordArrays {
    std::vector<qint32> times;
    std::vector<float> opens, highs, lows, closes, volumes, openInterests;
};

// Reads one folder at a time. Opening a folder takes a view of its index; what a writer does
// afterwards is seen by the next openFolder.
class metaReader {
  public:
    metaReader();
    ~metaReader();
    metaReader(const metaReader&) = delete;
    metaReader& operator=(const metaReader&) = delete;

    Status closeFolder();    // also when none is open
    Status closeSecurity();  // also when none is current
    // A folder without MetaStock data opens with no securities; a missing folder is error 76.
    Status openFolder(const QString& path);
    // Makes the security current (exact symbol first, then regardless of case). When the folder
    // holds none, the current security stays as it was and the answer is 1603.
    Status findSymbol(const QString& symbol);
    // Takes the record that seekDate found as the record read (recordVolume).
    Status readRecord();
    // Steps to the next security; after openFolder to the first. 1603 past the last.
    Status nextSecurity();
    // Finds the first record of the date, given as 8-digit text; loads the records when needed.
    Status seekDate(const QString& date);
    int securityCount() const;
    int securitiesLeft() const;    // securities after the current position of nextSecurity
    QString securityFile() const;  // full path of the current security's data file
    QString securityName() const;
    QString securitySymbol() const;
    int recordCount() const;               // after loadRecords
    float recordVolume() const;            // of the record read
    std::vector<qint32> getDates() const;  // in file order, which is ascending
    RecordArrays getRecordArrays() const;
    // True when the folder holds MetaStock index files; needs no open folder.
    bool isMetaFolder(const QString& path) const;
    Status loadRecords();
    // Makes the security current when the folder holds it.
    bool hasSymbol(const QString& symbol);

    // The loaded records and the record read, for callers of our own.
    const std::vector<Record>& records() const;
    Record record() const;
    char securityPeriodicity() const;  // 'D', 'I', 'W', ... of the current security

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Changes one folder at a time. A daily security holds one record per date and an intraday one
// one record per date and time: a record whose date (and time) is stored replaces it, and
// records are kept in date order wherever they are appended.
class metaWriter {
  public:
    metaWriter();
    ~metaWriter();
    metaWriter(const metaWriter&) = delete;
    metaWriter& operator=(const metaWriter&) = delete;

    // Creates the security (kDaily or kIntraday) and selects it. The name is cut to 44
    // characters; 1607 when the symbol is taken; the 256th security goes to XMASTER.
    Status addSecurity(const QString& symbol, const QString& name, int periodicity);
    // The same with the new security's first records, taken as appendRecords takes them (error
    // 5 before anything is written when one does not fit): its data file is written whole
    // before the index counts the security, which spares the separate writes of an addition
    // followed by an append.
    Status addSecurity(const QString& symbol, const QString& name, int periodicity,
                       const std::vector<Record>& records);
    Status appendRecord(qint32 date, qint32 time, double open, double high, double low,
                        double close, double volume, double openInterest);
    // Parallel arrays of one length (else error 5).
    Status appendRecords(const std::vector<qint32>& dates, const std::vector<qint32>& times,
                         const std::vector<float>& opens, const std::vector<float>& highs,
                         const std::vector<float>& lows, const std::vector<float>& closes,
                         const std::vector<float>& volumes,
                         const std::vector<float>& openInterests);
    Status appendRecords(const std::vector<Record>& rows);
    Status closeFolder();  // also when none is open
    // Creates the folder and its parents; also for folders of other formats.
    Status createFolder(const QString& path);
    // Opens the folder for writing, also one without MetaStock data yet; 1652 when another
    // process holds it. Opening the open folder again changes nothing.
    Status openFolder(const QString& path);
    // What the last openFolder repaired after a change that stopped halfway, and the index
    // dates selectSecurity mended since, one line for the program log each; empty when nothing
    // was.
    const std::vector<QString>& repairs() const;
    // The same lines, handed over once.
    std::vector<QString> takeRepairs();
    // 1602 when the folder holds no such symbol. The first selection of a security after an
    // opening compares the first and last dates its index records give with its data file's
    // records, and mends the index where they differ.
    Status selectSecurity(const QString& symbol);
    // Replaces the record of oldDate (and, for intraday data, of the time given); 1603 when
    // the security holds none.
    Status changeRecord(qint32 oldDate, qint32 date, qint32 time, double open, double high,
                        double low, double close, double volume, double openInterest);
    // Gives the security a new name and symbol (either may stay); 1602 when oldSymbol is
    // unknown, 1607 when newSymbol belongs to another security.
    Status renameSecurity(const QString& oldSymbol, const QString& name, const QString& newSymbol);
    Status completeAppend();
    Status commit();
    // True when the selected security holds a record of the date.
    bool hasDate(qint32 date, Status* status = nullptr);
    // The selected security's record count and the dates of its first and last record (0 when
    // it holds none), from the file the writer keeps open: what a caller needs to place rows
    // before or after the stored ones without opening the file a second time.
    Status storedSpan(int* count, qint32* first, qint32* last);
    // For callers of our own, what a reader would answer, without reading the folder again:
    // the open folder's securities, and the selected security's symbol, name and data file's
    // full path (empty when none is selected).
    int securityCount() const;
    QString securitySymbol() const;
    QString securityName() const;
    QString securityFile() const;
    Status flushRecords();
    // One intraday bar (time hhmm00) of the selected security; the price is the close.
    Status writeIntradayRecord(qint32 date, qint32 time, double open, double high, double low,
                               double price, double volume, double openInterest);

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Microsoft Binary Format 4-byte reals, in file byte order. Values beyond the format's range
// become its largest value; NaN becomes 0.
std::array<unsigned char, 4> toMbf(float value);
float fromMbf(const std::array<unsigned char, 4>& bytes);

// Test hook: simulates a crash in the middle of a change. After `steps` more file-changing steps
// (a write, a truncation, a rename) every further step fails without touching the disk, until
// clearInterruption. With torn set, the write that meets the crash still lands the part of its
// bytes before the next 512-byte boundary of the file, as a disk that loses power does.
namespace faults {
void interruptAfter(int steps, bool torn = false);
void clearInterruption();
int stepsTaken();  // file-changing steps since the last interruptAfter or clearInterruption
}  // namespace faults

}  // namespace platform::metalib
