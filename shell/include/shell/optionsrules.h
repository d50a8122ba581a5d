#pragma once

#include <QString>
#include <QStringList>

#include "platform/status.h"

// The value rules of the General Preferences: which entry of each list a stored value selects,
// what an entry sets, and how the window stores the settings when it closes.
namespace shell::options {

// Time-out per request: entries "30", "35", ... "240".
QStringList timeoutEntries();
int timeoutValue(int index);
// The entry nearest to the stored seconds; the first entry when there is none that near.
int timeoutIndex(int seconds);

// Tries per request: entries "1" to "5".
QStringList retriesEntries();
int retriesValue(int index);
int retriesIndex(int retries);  // -1 outside 1..5

// Pause between requests: entries "125", "250", ... "10000" milliseconds.
QStringList delayEntries();
int delayValue(int index);
int delayIndex(int milliseconds);  // the nearest entry; -1 when there is none that near

// The quote service's region: "US Server", "Australian Server", "Asian Server",
// "European Server" for "US", "AU", "SG", "EU".
QStringList regionEntries();
QString regionCode(int index);         // empty for no entry
int regionIndex(const QString& code);  // -1 for any other code
// What "&Default" selects: "Australian Server" in edition 4, "US Server" otherwise.
int defaultRegionIndex(int edition);

// The store of every close: the request settings through clsData::schrijftimeout, the region of
// the list's entry (no entry keeps `quoteRegion`) and the other settings. An error says what did
// not reach the database or the settings file.
platform::Status saveOptions(int regionEntry);

}  // namespace shell::options
