#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <map>

#include "data/errorlog.h"
#include "data/globals.h"
#include "data/shellroutines.h"
#include "download/writing.h"
#include "export/classzoekmetastock.h"
#include "export/kbf.h"
#include "export/quotefiles.h"
#include "platform/clock.h"
#include "platform/textfile.h"

namespace download {

namespace {

using xport::QuoteFormat;

// The per-symbol formats in the order their files are carried over.
struct CarriedFormat {
    bool data::Settings::*on;
    QuoteFormat format;
};
const CarriedFormat kCarriedFormats[] = {
    {&data::Settings::useAscii, QuoteFormat::Ascii},
    {&data::Settings::useStockguru, QuoteFormat::StockguruPrn},
    {&data::Settings::useKbf, QuoteFormat::Kbf},
    {&data::Settings::useAdvancedGet, QuoteFormat::AdvancedGet},
};

void note(const QString& text) { data::writeLog(QStringLiteral("rename: ") + text); }

bool readBytes(const QString& path, QByteArray* bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    *bytes = f.readAll();
    return true;
}

// The days of a file, by date; a later entry of a date takes the place of an earlier one.
using Days = std::map<int, QByteArray>;

// The lines of a text file (without their line ends) by date. Blank lines and the marks of other
// programs' headers and bad days ("0,", "<") are left out, as the merge of a history leaves them
// out. False when another line has no date of the format: the file is no quote file we know.
bool readTextDays(QuoteFormat format, const QByteArray& bytes, Days* days) {
    const int year = platform::today().year();
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith("0,") || line.startsWith('<')) continue;
        const int date = xport::lineDate(format, platform::fromCp1252(line), year);
        if (date == 0) return false;
        (*days)[date] = line;
    }
    return true;
}

// KBF records by date. False when the length is not a whole number of records.
bool readKbfDays(const QByteArray& bytes, Days* days) {
    if (bytes.size() % xport::kKbfRecordSize != 0) return false;
    for (qsizetype at = 0; at < bytes.size(); at += xport::kKbfRecordSize) {
        xport::KbfRecord r;
        std::memcpy(r.bytes.data(), bytes.constData() + at, xport::kKbfRecordSize);
        (*days)[xport::kbfRecordDateNumber(r)] = bytes.mid(at, xport::kKbfRecordSize);
    }
    return true;
}

bool readDays(QuoteFormat format, const QByteArray& bytes, Days* days) {
    return format == QuoteFormat::Kbf ? readKbfDays(bytes, days)
                                      : readTextDays(format, bytes, days);
}

QByteArray joinDays(QuoteFormat format, const Days& days) {
    QByteArray out;
    for (const auto& [date, bytes] : days) {
        out += bytes;
        if (format != QuoteFormat::Kbf) out += "\r\n";
    }
    return out;
}

// A StockGuru line names its security in its first field: the carried lines take the new
// name, or the file would hold two securities.
QByteArray renamedLines(QuoteFormat format, const QByteArray& bytes, const QString& oldBase,
                        const QString& newBase) {
    if (format != QuoteFormat::StockguruPrn) return bytes;
    const QByteArray from = platform::toCp1252(oldBase) + ',';
    const QByteArray to = platform::toCp1252(newBase) + ',';
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& line : lines)
        if (line.startsWith(from)) line.replace(0, from.size(), to);
    return lines.join('\n');
}

// Carries one format's file of the old symbol over to the new symbol's file. The old file goes
// only once the new one holds its days.
void carryOver(QuoteFormat format, const QString& strOud, const QString& strNieuw,
               data::RunState& run) {
    const xport::QuoteFormatFiles& files = xport::formatFiles(format);
    // Named after the security's name, the file keeps its name when the symbol changes.
    if (data::settings().*files.longNames) return;
    const QString oldBase = xport::safeBaseName(xport::symbolBaseName(strOud));
    const QString newBase = xport::safeBaseName(xport::symbolBaseName(strNieuw));
    const QString oldPath = xport::quoteFilePath(format, oldBase);
    const QString newPath = xport::quoteFilePath(format, newBase);
    if (oldPath.isEmpty() || newPath.isEmpty() || oldPath == newPath) return;
    if (!data::fileExistsSafe(oldPath) || !QFileInfo(oldPath).isFile()) return;

    QByteArray oldBytes;
    if (!readBytes(oldPath, &oldBytes)) {
        note(oldPath + QStringLiteral(" cannot be read"));
        return;
    }
    oldBytes = renamedLines(format, oldBytes, oldBase, newBase);
    QByteArray result = oldBytes;
    if (data::fileExistsSafe(newPath)) {
        QByteArray newBytes;
        Days days;
        if (!readBytes(newPath, &newBytes) || !readDays(format, oldBytes, &days) ||
            !readDays(format, newBytes, &days)) {
            note(oldPath + QStringLiteral(" and ") + newPath +
                 QStringLiteral(" cannot be merged; both are kept"));
            return;
        }
        result = joinDays(format, days);
    }
    run.beforeWriteInto(newPath);
    if (platform::Status st = platform::replaceFile(newPath, result); !st.ok()) {
        note(newPath + QStringLiteral(": ") + st.description());
        return;
    }
    if (!QFile::remove(oldPath)) note(oldPath + QStringLiteral(" cannot be deleted"));
    note(oldPath + QStringLiteral(" carried over to ") + newPath);
}

}  // namespace

void renameExportFiles(const QString& strOud, const QString& strNieuw, data::RunState& run,
                       xport::MetaStockRun* metaStock) {
    if (strOud.trimmed().isEmpty() || strNieuw.trimmed().isEmpty() || strOud == strNieuw) return;
    const data::Settings& s = data::settings();
    if (s.useMetastock) {
        xport::classzoekmetastock lookup(run, metaStock);
        lookup.changeticker(strOud, strNieuw);
    }
    for (const CarriedFormat& f : kCarriedFormats)
        if (s.*f.on) carryOver(f.format, strOud, strNieuw, run);
}

}  // namespace download
