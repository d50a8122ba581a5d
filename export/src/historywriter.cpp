#include "historywriter.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <memory>

#include "bytetext.h"
#include "data/errorlog.h"
#include "data/globals.h"
#include "data/numbers.h"
#include "data/symbols.h"
#include "export/clssortstock.h"
#include "export/kbf.h"
#include "platform/events.h"

namespace xport::detail {

namespace {

// The message loop gets its turn after so many rows, and after every so many more once a few
// milliseconds have passed since its last turn: often enough for the Stop button, while a
// history of a few thousand days, written in a millisecond or two, pays for one turn only.
constexpr int kRowsPerYield = 256;
constexpr qint64 kMillisPerYield = 10;

struct TextFile {
    QString base;
    std::unique_ptr<ByteBuffer> lines = std::make_unique<ByteBuffer>();  // each ended by CR LF
    std::vector<int> dates;
    std::vector<qsizetype> starts;  // where each line begins
    bool placed = true;             // no line holds an LF of its own or is empty
    void clear() {
        lines->clear();
        dates.clear();
        starts.clear();
        placed = true;
    }
};

struct KbfFile {
    QString path;
    std::vector<KbfRecord> records;
    void clear() { records.clear(); }
};

// The files of one call, the first `used` of each list; the others are room kept from earlier
// histories, so that a run of them takes no fresh memory per symbol.
template <typename File>
struct Files {
    std::vector<File> all;
    size_t used = 0;
    File* begin() { return all.data(); }
    File* end() { return all.data() + used; }
};

struct Scratch {
    Files<TextFile> texts;
    Files<KbfFile> kbfs;
};

// Lent out while a call writes: a call made while another one yields finds none and makes its
// own.
thread_local std::unique_ptr<Scratch> spareScratch;

template <typename File>
File& fileFor(Files<File>& files, const QString& key, QString File::*field) {
    for (size_t i = files.used; i-- > 0;)
        if (files.all[i].*field == key) return files.all[i];
    if (files.used == files.all.size()) files.all.emplace_back();
    File& file = files.all[files.used++];
    file.clear();
    file.*field = key;
    return file;
}

// Both return how many files could not take their rows (each is reported).
int writeKbfFiles(Files<KbfFile>& files, data::RunState* run) {
    int failed = 0;
    for (const KbfFile& f : files) {
        if (run) run->beforeWriteInto(f.path);
        platform::Status st = writeKbfRecords(f.path, f.records);
        if (st.number() == kKbfBadRecordLength)
            reportCorruptFile(f.path);
        else if (!st.ok())
            reportUnwritableFile(f.path, data::errorDialogText(st));
        if (!st.ok()) ++failed;
    }
    return failed;
}

int mergeTextFiles(Files<TextFile>& files, QuoteFormat format, data::RunState* run) {
    int failed = 0;
    for (TextFile& f : files) {
        const QString path = quoteFilePath(format, f.base);
        if (path.isEmpty()) {
            data::writeLog(QStringLiteral("history not written: no file name for ") + f.base);
            ++failed;
            continue;
        }
        if (run) run->beforeWriteInto(path);
        clsSortstock merger;
        merger.asciijn(format == QuoteFormat::Ascii);
        merger.GETiijn(format == QuoteFormat::AdvancedGet);
        // The merger reads the lines where they are; the buffer stays for the next history.
        merger.geefgegevens(f.lines->view());
        merger.geefdatums(std::move(f.dates));
        if (f.placed) merger.lineStarts(std::move(f.starts));
        merger.geefTicker(path);
        f.dates = merger.takeDates();
        if (f.placed) f.starts = merger.takeLineStarts();
        if (merger.outcome() != MergeOutcome::Written) ++failed;
    }
    return failed;
}

// The base names of one symbol, worked out once for its run of rows.
struct Names {
    QString symbol;
    QString textBase;          // the text formats' base name (the PRN line's first field)
    QByteArray textBaseBytes;  // the same in Windows-1252
    QString kbfPath;
};

}  // namespace

double priceValue(QStringView text) {
    if (std::find(text.begin(), text.end(), u',') == text.end()) return data::leadingNumber(text);
    QString copy = text.toString();
    copy.replace(QLatin1Char(','), QLatin1Char('.'));
    return data::leadingNumber(copy);
}

namespace {

// The fields of a row, wherever it keeps them.
struct RowFields {
    QStringView symbol, date, open, high, low, close, volume;
    int dateNumber;
    qsizetype line;
};

RowFields fieldsOf(const HistoryRow& r, const HistoryTable*) {
    return {r.symbol, r.date, r.open, r.high, r.low, r.close, r.volume, r.dateNumber, r.line};
}

RowFields fieldsOf(const TableRow& r, const HistoryTable* table) {
    const auto& f = table->lines()[static_cast<size_t>(r.line)].fields;
    return {r.symbol, f[1], f[2], f[3], f[4], f[5], f[6], r.dateNumber, r.line};
}

template <typename Row>
int writeRows(const std::vector<Row>& rows, const HistoryTarget& target, bool linesAfter) {
    const data::Settings& prefs = data::settings();
    const QuoteFormat format = target.format;
    const bool byName = prefs.*formatFiles(format).longNames &&
                        !(target.tname.isEmpty() && target.symbolWhenNoName);
    const bool logging = prefs.logToFile != 0;
    const auto stopped = [&target] { return target.run && target.run->stopDownload; };
    std::unique_ptr<Scratch> scratch = std::move(spareScratch);
    if (!scratch) scratch = std::make_unique<Scratch>();
    struct GiveBack {
        std::unique_ptr<Scratch>& scratch;
        ~GiveBack() {
            scratch->texts.used = scratch->kbfs.used = 0;
            if (!spareScratch) spareScratch = std::move(scratch);
        }
    } giveBack{scratch};
    Files<TextFile>& texts = scratch->texts;
    Files<KbfFile>& kbfs = scratch->kbfs;
    Names names;
    bool haveNames = false;
    QStringView lastSymbol;
    TextFile* text = nullptr;
    KbfFile* kbf = nullptr;  // the symbol's, found once like its text file
    int sinceYield = 0;
    QElapsedTimer lastYield;  // not started: no turn yet
    int unnamed = 0;          // symbols whose KBF file has no name

    for (const Row& source : rows) {
        if (stopped()) return writeKbfFiles(kbfs, target.run);
        const RowFields row = fieldsOf(source, target.table);
        // Rows worked out beforehand carry a symbol only where it is not blank.
        if (row.symbol.isEmpty() || (row.dateNumber < 0 && row.symbol.trimmed().isEmpty()))
            continue;
        const int date = row.dateNumber >= 0 ? row.dateNumber : data::leadingWholeNumber(row.date);
        if (date == 0) continue;
        // The rows of one symbol mostly share its text: the same place needs no comparing.
        const bool sameText = haveNames && row.symbol.data() == lastSymbol.data() &&
                              row.symbol.size() == lastSymbol.size();
        if (!sameText && (!haveNames || row.symbol != names.symbol)) {
            names.symbol = row.symbol.toString();
            // "." and "?" go here; the history text has turned "prn" into "pr1" already, the
            // package import keeps it.
            const QString ticker = byName ? target.tname : symbolBaseName(names.symbol, false);
            names.textBase = safeBaseName(ticker);
            ByteBuffer baseBytes;
            baseBytes.ensure(names.textBase.size());
            baseBytes.put(QStringView(names.textBase));
            names.textBaseBytes = baseBytes.take();
            if (format == QuoteFormat::Kbf) {
                names.kbfPath = quoteFilePath(
                    format, byName ? data::alphanumericOnly(target.tname) : symbolBaseName(ticker));
                if (names.kbfPath.isEmpty()) {
                    data::writeLog(QStringLiteral("history not written: no file name for ") +
                                   names.symbol);
                    ++unnamed;
                }
            }
            haveNames = true;
            text = nullptr;
            kbf = nullptr;
        }
        lastSymbol = row.symbol;
        const bool inTable = target.table && row.line >= 0;
        if (format == QuoteFormat::Kbf) {
            QString why;
            // A table's fields hold no comma: their leading numbers are the prices.
            KbfRecord record;
            bool made;
            if (inTable) {
                made = makeKbfRecord(date, row.high, row.low, row.close, row.volume, &record, &why);
            } else {
                std::optional<KbfRecord> r =
                    makeKbfRecord(date, priceValue(row.high), priceValue(row.low),
                                  priceValue(row.close), data::leadingNumber(row.volume), &why);
                made = r.has_value();
                if (made) record = *r;
            }
            if (!why.isEmpty())
                data::writeLog(names.symbol + QLatin1Char(' ') + QString::number(date) +
                               QLatin1Char(' ') + why);
            if (made && !names.kbfPath.isEmpty()) {
                if (!kbf) kbf = &fileFor(kbfs, names.kbfPath, &KbfFile::path);
                kbf->records.push_back(record);
            }
            if (logging)
                data::writeLog(data::logExcerpt(prnQuoteLine(
                    names.textBase, row.date, row.open, row.high, row.low, row.close, row.volume)));
        } else {
            if (!text) text = &fileFor(texts, names.textBase, &TextFile::base);
            TextFile& file = *text;
            if (file.lines->isEmpty()) file.lines->ensure(static_cast<qsizetype>(rows.size()) * 64);
            if (file.dates.empty()) {
                file.dates.reserve(rows.size());
                file.starts.reserve(rows.size());
            }
            const qsizetype at = file.lines->size();
            // A table's line holds open to volume as one span "open,high,low,close,volume".
            const char* bytes = inTable ? target.table->asciiBytes() : nullptr;
            if (bytes) {
                appendQuoteLine(*file.lines, format, names.textBaseBytes, row.date,
                                QStringView(row.open.data(), row.volume.data() + row.volume.size()),
                                target.table->text().constData(), bytes);
            } else if (inTable) {
                appendQuoteLine(
                    *file.lines, format, names.textBaseBytes, row.date,
                    QStringView(row.open.data(), row.volume.data() + row.volume.size()));
            } else {
                appendQuoteLine(*file.lines, format, names.textBase, row.date, row.open, row.high,
                                row.low, row.close, row.volume);
                // A table's fields were cut at every LF; these may hold one.
                file.placed = file.placed && file.lines->size() > at &&
                              !std::memchr(file.lines->data() + at, '\n',
                                           static_cast<size_t>(file.lines->size() - at));
            }
            if (logging)
                data::writeLog(data::logExcerpt(platform::fromCp1252(
                    QByteArray(file.lines->data() + at, file.lines->size() - at))));
            file.lines->ensure(2);
            file.lines->putCrLf();
            file.dates.push_back(date);
            file.starts.push_back(at);
        }
        if (++sinceYield == kRowsPerYield) {
            sinceYield = 0;
            if (!lastYield.isValid() || lastYield.hasExpired(kMillisPerYield)) {
                platform::yieldEvents();
                lastYield.start();
            }
        }
    }
    if (format == QuoteFormat::Kbf || (linesAfter && stopped()))
        return unnamed + writeKbfFiles(kbfs, target.run);
    return mergeTextFiles(texts, format, target.run);
}

}  // namespace

int writeHistoryRows(const std::vector<HistoryRow>& rows, const HistoryTarget& target) {
    return writeRows(rows, target, false);
}

int writeHistoryRows(const std::vector<TableRow>& rows, const HistoryTarget& target,
                     bool linesAfter) {
    return writeRows(rows, target, linesAfter);
}

}  // namespace xport::detail
