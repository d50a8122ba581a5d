#pragma once

#include <QString>
#include <QtGlobal>

// What the history decoders hand the bulk-file writers: the decoders (quotes/) and the writers
// (export/) both build on these, so neither needs the other.
namespace data {

// One quote or day as the bulk lines take it; the date is yyyymmdd, prices and volume are
// decimal texts with "." as the caller made them.
struct BulkQuote {
    QString symbol, name, date, open, high, low, close, volume;
    QString time;  // current quotes only
};

// Where one day's values lie in a text: the offsets of the date (yyyymmdd), open, high, low,
// close and volume; each ends one character before the next begins, the volume at `end`.
struct BulkSpan {
    qint32 key, open, high, low, close, volume, end;
};

// The paths of a run's Vision 2000 and Vikingen files; empty when the run has none.
struct RunFiles {
    QString vision;
    QString vikingen;
};

}  // namespace data
