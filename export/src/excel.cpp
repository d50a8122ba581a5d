#include "export/excel.h"

#include <QFile>
#include <cmath>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/numbers.h"
#include "export/bulkfiles.h"
#include "export/quotefiles.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/folders.h"
#include "platform/textfile.h"
#include "platform/workbook.h"

namespace xport {

namespace {

using platform::Status;

QString closeInExcelText(const QString& path) {
    return QStringLiteral("Please close file ") + path + QStringLiteral(" in Excel");
}

// The question when a workbook cannot be written because something holds it; true: retry.
[[nodiscard]] bool askCloseInExcel(const QString& path) {
    return platform::msgBox(closeInExcelText(path), platform::Buttons::RetryCancel,
                            platform::Icon::None, data::g().appTitle) == platform::Answer::Retry;
}

Status copyTemplate(const QString& target) {
    QFile from(excelTemplatePath());
    if (!from.open(QIODevice::ReadOnly)) return platform::fileError(from, excelTemplatePath());
    const QByteArray bytes = from.readAll();
    if (from.error() != QFileDevice::NoError) return platform::fileError(from, excelTemplatePath());
    return platform::replaceFile(target, bytes);
}

}  // namespace

QString excelTemplatePath() { return platform::Folders::programFile(QStringLiteral("excel.vkr")); }

Status installExcelTemplate() {
    if (QFile::exists(excelTemplatePath())) return {};
    platform::Workbook wb;
    wb.addSheet(QString::fromLatin1(kExcelSheet));
    return wb.save(excelTemplatePath());
}

bool excelAvailable() {
    platform::Workbook wb;
    return platform::Workbook::load(excelTemplatePath(), &wb).ok() &&
           wb.sheetIndex(QString::fromLatin1(kExcelSheet)) >= 0;
}

QString newExcelFile(data::RunState& run, bool history) {
    const QString name = newNumberedFileName(run, NumberedFile::Excel, history);
    if (name.isEmpty()) return QString();
    run.beforeWriteInto(name);
    for (;;) {
        const Status st = copyTemplate(name);
        if (st.ok()) break;
        if (st.isPermissionDenied()) {
            if (askCloseInExcel(name)) continue;
            return QString();
        }
        const data::ErrorAnswer answer = data::fileErrorDialog(st);
        if (answer == data::ErrorAnswer::Retry) continue;
        if (answer == data::ErrorAnswer::Ignore) break;
        data::closeAllFiles();
        return QString();
    }
    // A fresh workbook of this name has room again.
    run.excelNextWorkbook.remove(name);
    return name;
}

QString excelPriceText(const QString& text, const QLocale& locale) {
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    double v = data::leadingNumber(t);
    if (v == 0 || !std::isfinite(v)) v = 0;  // no "-0.00"
    return locale.toString(v, 'f', 2);
}

QString excelVolumeText(const QString& text, const QLocale& locale) {
    // The program's own number texts ("1234567", "1234.5") come first, so that a locale whose
    // digit grouping is "." does not read them as other numbers; then the regional reading.
    const QString t = text.trimmed();
    bool ok = false;
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok) v = locale.toDouble(t, &ok);
    if (!ok) v = data::leadingNumber(t);
    v = std::round(v);
    if (v == 0 || !std::isfinite(v)) v = 0;
    return locale.toString(v, 'f', 0);
}

// ---- ewriter ----

namespace {

// How long a writer waits before it tries again for a workbook another writer is busy with.
constexpr int kTurnWaitMs = 10;
// Rows formed between two yields to the message loop.
constexpr int kRowsPerYield = 256;

// Marks a workbook as being appended to for as long as it lives.
class WorkbookTurn {
  public:
    WorkbookTurn(data::RunState& run, const QString& path) : run_(run), path_(path) {
        run_.excelWorkbooksInUse.insert(path_, true);
    }
    ~WorkbookTurn() { run_.excelWorkbooksInUse.remove(path_); }
    WorkbookTurn(const WorkbookTurn&) = delete;
    WorkbookTurn& operator=(const WorkbookTurn&) = delete;

  private:
    data::RunState& run_;
    QString path_;
};

// The workbook a run's rows go to now: the named one, or where it went on once it was full.
QString currentWorkbook(const data::RunState& run, QString path) {
    const auto& next = run.excelNextWorkbook;
    for (int hops = 0; hops < kNumberedFileLimit && next.contains(path); ++hops)
        path = next.value(path);
    return path;
}

}  // namespace

struct KeptWorkbook {
    QString path;
    platform::FileVersion version;
    platform::Workbook book;
};

namespace {

// The workbook at the path: the one kept from this writer's last save while the file is still
// that version, else read from the file.
Status workbookAt(const QString& path, std::unique_ptr<KeptWorkbook>* kept) {
    const platform::FileVersion now = platform::fileVersion(path);
    if (*kept && (*kept)->path == path && (*kept)->version == now) return {};
    kept->reset();
    auto fresh = std::make_unique<KeptWorkbook>();
    fresh->path = path;
    fresh->version = now;
    if (Status st = platform::Workbook::load(path, &fresh->book); !st.ok()) return st;
    *kept = std::move(fresh);
    return {};
}

// Appends rows from *next on while the sheet has room, then saves the workbook; *next moves
// on only when the save succeeded, so a retry never writes a row twice. The workbook is kept
// for the next write only when it is what the file holds.
Status appendRows(const QString& path, const QList<QStringList>& rows, qsizetype* next,
                  std::unique_ptr<KeptWorkbook>* kept) {
    if (Status st = workbookAt(path, kept); !st.ok()) return st;
    std::unique_ptr<KeptWorkbook> current = std::move(*kept);
    platform::Workbook& wb = current->book;
    const int sheet = wb.sheetIndex(QString::fromLatin1(kExcelSheet));
    if (sheet < 0)
        return Status::error(platform::err::kDatabase,
                             QStringLiteral("The workbook %1 has no sheet %2")
                                 .arg(path, QLatin1String(kExcelSheet)));
    qsizetype i = *next;
    for (; i < rows.size() && wb.rowCount(sheet) < platform::Workbook::kMaxRows; ++i)
        if (Status st = wb.appendRow(sheet, rows[i]); !st.ok()) return st;
    if (i > *next) {
        if (Status st = wb.save(path); !st.ok()) return st;
        current->version = platform::fileVersion(path);
        *next = i;
    }
    *kept = std::move(current);
    return {};
}

// True: try the write again.
[[nodiscard]] bool retryFailedWrite(const Status& st, const QString& path) {
    if (st.isPermissionDenied()) return askCloseInExcel(path);
    switch (data::fileErrorDialog(st)) {
        case data::ErrorAnswer::Retry:
            return true;
        case data::ErrorAnswer::Ignore:
            return false;
        case data::ErrorAnswer::Abort:
            data::closeAllFiles();
            return false;
    }
    return false;
}

QStringList numberTexts(const std::vector<double>& values) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(values.size()));
    for (double v : values) texts << decimalText(v);
    return texts;
}

}  // namespace

ewriter::ewriter(QObject* parent) : QObject(parent), locale_(QLocale::system()) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ewriter::startTimerEvent);
}

ewriter::~ewriter() {
    if (busy_ && !writing_)
        data::writeLog(QStringLiteral("excel: writer closed before its rows were written to ") +
                       filename_);
}

void ewriter::raw(const QString& text) {
    for (QStringList& column : columns_) column.clear();
    QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QStringList& column : columns_) column.resize(lines.size());
    static constexpr Column kFieldColumns[] = {kSymbol, kDate, kOpen, kHigh, kLow, kClose, kVolume};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringView line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QList<QStringView> fields = line.split(QLatin1Char(','));
        if (fields.size() < 2 || fields[0].isEmpty()) continue;
        // Fields a short line lacks stay empty: their cells read as 0.
        for (qsizetype f = 0; f < 7 && f < fields.size(); ++f)
            columns_[kFieldColumns[f]][i] = fields[f].toString();
    }
    rawMode_ = true;
}

void ewriter::ydate(const std::vector<qint32>& values) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(values.size()));
    for (qint32 v : values) texts << QString::number(v);
    columns_[kDate] = texts;
}
void ewriter::yopen(const std::vector<double>& values) { columns_[kOpen] = numberTexts(values); }
void ewriter::yhigh(const std::vector<double>& values) { columns_[kHigh] = numberTexts(values); }
void ewriter::ylow(const std::vector<double>& values) { columns_[kLow] = numberTexts(values); }
void ewriter::yclose(const std::vector<double>& values) { columns_[kClose] = numberTexts(values); }
void ewriter::yvolume(const std::vector<double>& values) {
    columns_[kVolume] = numberTexts(values);
}

void ewriter::go() {
    busy_ = true;
    ++requested_;
    timer_.start(1);
}

void ewriter::startTimerEvent() {
    timer_.stop();
    if (writing_) {  // a go() during the write's yields: its turn comes after this write
        timer_.start(kTurnWaitMs);
        return;
    }
    const quint64 handled = requested_;
    writing_ = true;
    const bool written = writeSheet();
    writing_ = false;
    if (!written || requested_ != handled) {
        timer_.start(written ? 1 : kTurnWaitMs);
        return;
    }
    busy_ = false;
}

QStringList ewriter::sheetRow(int i) const {
    auto at = [&](Column c) { return columns_[c].value(i); };
    return {at(kSymbol),
            rawMode_ ? hName_ : at(kName),
            at(kDate),
            excelPriceText(at(kOpen), locale_),
            excelPriceText(at(kHigh), locale_),
            excelPriceText(at(kLow), locale_),
            excelPriceText(at(kClose), locale_),
            excelVolumeText(at(kVolume), locale_)};
}

QList<QStringList> ewriter::sheetRows() {
    QList<QStringList> rows;
    const QStringList& symbols = columns_[kSymbol];
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        if (symbols[i].isEmpty()) continue;
        rows << sheetRow(static_cast<int>(i));
        if (rows.size() % kRowsPerYield == 0) platform::yieldEvents();
    }
    return rows;
}

bool ewriter::writeSheet() {
    platform::yieldEvents();
    data::RunState& run = *run_;
    if (run.excelWorkbooksInUse.contains(currentWorkbook(run, filename_))) return false;
    const QList<QStringList> rows = sheetRows();
    // The rows were formed with yields: another writer may have taken the workbook since.
    filename_ = currentWorkbook(run, filename_);
    if (run.excelWorkbooksInUse.contains(filename_)) return false;

    qsizetype next = 0;
    while (next < rows.size()) {
        filename_ = currentWorkbook(run, filename_);
        const QString path = filename_;
        WorkbookTurn turn(run, path);
        const Status st = appendRows(path, rows, &next, &kept_);
        if (!st.ok()) {
            if (retryFailedWrite(st, path)) continue;
            break;
        }
        if (next == rows.size()) break;
        // The sheet is full: the rest goes on in a new workbook of the run, made the same way.
        const QString more = newExcelFile(run, rawMode_);
        if (more.isEmpty()) {
            run.stopDownload = true;
            break;
        }
        run.excelNextWorkbook.insert(path, more);
        data::writeLog(
            QStringLiteral("excel: workbook %1 is full, rows go on in %2").arg(path, more));
    }
    if (next < rows.size())
        data::writeLog(QStringLiteral("excel: %1 rows not written to %2")
                           .arg(rows.size() - next)
                           .arg(filename_));
    return true;
}

}  // namespace xport
