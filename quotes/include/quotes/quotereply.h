#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

// The current-quote reply: quote rows, and the sorting of every requested symbol into found,
// not found and rejected.
namespace quotes {

// A batch holds exactly 120 slots; a host passes empty text in the slots beyond its symbols.
inline constexpr int kBatchSlots = 120;

// One current quote, as it travels to the export writers.
struct QuoteRow {
    QString symbol;   // as requested; empty in a slot without a quote
    QString name;     // from the answer; the symbol when the answer's name is blank
    qint32 date = 0;  // yyyymmdd
    QString time;
    double open = 0, high = 0, low = 0, last = 0, volume = 0;
};

using SlotTexts = std::array<QString, kBatchSlots>;

// A batch's request and what its answer gave.
struct QuoteBatch {
    SlotTexts symbols;  // request symbols (`tickers`)
    SlotTexts names;    // stored names of the request symbols (`Yahoonames`)
    // Found rows in slots 0.. in answer order; every other slot has an empty symbol.
    std::array<QuoteRow, kBatchSlots> rows;
    QStringList notfound, notfoundName, SymbolsVerworpen;
    bool DownloadOk = false;
    bool foundall = false;

    void clear();
    int foundCount() const;
};

struct ReplyOptions {
    bool historyMode = false;  // one symbol; the first line decides
    bool ownServer = false;    // the own quote server's batches keep zero-volume quotes
    bool rejectZeroVolume = false;
    QDate today;
};

// The outcome of an empty answer (also of a timed-out last fetch): every requested symbol not
// found, with its stored name; DownloadOk False only on the third endpoint pass.
void classifyEmptyAnswer(QuoteBatch& batch, bool thirdPass);

// Reads the answer lines into rows and lists. Only symbols that were asked for are taken (each
// request slot once, compared without case, "AEX.AS" standing for "^AEX"); a line for a requested
// symbol with too few fields counts as not found. A leading byte-order mark is dropped. Every
// requested symbol ends in exactly one of rows, notfound and SymbolsVerworpen: those the answer
// leaves unanswered are not found.
void parseQuoteAnswer(const QString& answer, QuoteBatch& batch, const ReplyOptions& options);

// `loader.cvdatum`: a quote date text as yyyymmdd, 0 when it is unreadable. Dates are read
// month/day/year after the delimiter ",", day/month/year after ";", or as yyyymmdd of the last
// twelve months. Years run from 1900; a date that is no calendar day, or lies more than a day
// after today, is 0.
qint32 cvdatum(QStringView text, QStringView delimiter, const QDate& today);
// `loader.parseNumber`: "," read as ".", then the leading number (0 for "N/A").
double parseNumber(QStringView text);
// `loader.cleanField`: trimmed, double quotes and carriage returns removed.
QString cleanField(QStringView text);

}  // namespace quotes
