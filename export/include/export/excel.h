#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

#include "data/runstate.h"
#include "platform/status.h"

// The Excel export: one workbook per run, a copy of the template "excel.vkr" of the program
// folder under a numbered name, whose sheet "Blad1" takes the run's quotes as rows of eight
// text cells through `ewriter`.
namespace xport {

struct KeptWorkbook;

// The template of every workbook, and the sheet the rows go to.
QString excelTemplatePath();
inline constexpr char kExcelSheet[] = "Blad1";

// Installation: puts the template (an Excel 97-2003 workbook with an empty sheet "Blad1") into
// the program folder when it is not there; an existing template is left as it is.
platform::Status installExcelTemplate();

// True when the template opens as a workbook holding the sheet "Blad1".
bool excelAvailable();

// A new workbook for a run (history: a historical run or the package import): the first free
// numbered name in the Excel folder, made by copying the template. When the copy is refused
// the user is asked to close the file in Excel (Retry/Cancel); other failures go to the error
// dialog. Empty when no workbook was made; the caller then stops the run.
QString newExcelFile(data::RunState& run, bool history);

// The cell texts. Prices: "," read as ".", the leading number, two decimals in the regional
// number format. Volume: the number without decimals in the regional format.
QString excelPriceText(const QString& text, const QLocale& locale);
QString excelVolumeText(const QString& text, const QLocale& locale);

// Appends rows to the sheet "Blad1" of a run's workbook, one row per symbol: symbol, name,
// date, open, high, low, close, volume. The caller hands over the rows (the column arrays or,
// for a history, `raw`), calls `go` and later waits while `Busy`; the write itself runs from a
// timer of its own, after `go` has returned.
//
// Several writers of one run append to the same workbook; they take turns, one write at a
// time, so that no write loses another's rows. A write that fills the sheet (65,536 rows)
// goes on in a new numbered workbook of the run, which later writes of the run follow. A
// failed write is reported through the error dialog and always ends `Busy`.
class ewriter : public QObject {
    Q_OBJECT

  public:
    explicit ewriter(QObject* parent = nullptr);
    ~ewriter() override;

    // Takes a raw history text (lines "symbol,yyyymmdd,open,high,low,close,volume") as the
    // column arrays and switches raw mode on for good: every row then carries `HName`.
    void raw(const QString& text);
    void filename(const QString& path) { filename_ = path; }
    const QString& filename() const { return filename_; }
    void ytickers(const QStringList& values) { columns_[kSymbol] = values; }
    void yName(const QStringList& values) { columns_[kName] = values; }
    void ydate(const QStringList& values) { columns_[kDate] = values; }
    void ydate(const std::vector<qint32>& values);
    void yopen(const QStringList& values) { columns_[kOpen] = values; }
    void yopen(const std::vector<double>& values);
    void yhigh(const QStringList& values) { columns_[kHigh] = values; }
    void yhigh(const std::vector<double>& values);
    void ylow(const QStringList& values) { columns_[kLow] = values; }
    void ylow(const std::vector<double>& values);
    void yclose(const QStringList& values) { columns_[kClose] = values; }
    void yclose(const std::vector<double>& values);
    void yvolume(const QStringList& values) { columns_[kVolume] = values; }
    void yvolume(const std::vector<double>& values);
    // Starts the write and returns at once.
    void go();
    bool Busy() const { return busy_; }
    void HName(const QString& name) { hName_ = name; }

    // The number format of the cells; the system's regional format unless set.
    void setNumberLocale(const QLocale& locale) { locale_ = locale; }
    // The run the writer serves: its workbook numbering, the turns of its writers and its stop
    // flag, which a full workbook without a successor sets. Without one (null) the writer keeps
    // a state of its own.
    void setRun(data::RunState* run) { run_ = run ? run : &ownRun_; }

  private:
    enum Column { kSymbol, kName, kDate, kOpen, kHigh, kLow, kClose, kVolume, kColumnCount };

    void startTimerEvent();
    // Writes the rows; false when another writer is appending to the workbook right now.
    [[nodiscard]] bool writeSheet();
    QList<QStringList> sheetRows();
    QStringList sheetRow(int i) const;

    data::RunState ownRun_;
    data::RunState* run_ = &ownRun_;
    QString filename_;
    QString hName_;
    bool rawMode_ = false;
    bool busy_ = false;
    bool writing_ = false;
    quint64 requested_ = 0;
    QStringList columns_[kColumnCount];
    QLocale locale_;
    QTimer timer_;
    // The workbook as this writer last saved it: read again only when the file has changed.
    std::unique_ptr<KeptWorkbook> kept_;
};

}  // namespace xport
