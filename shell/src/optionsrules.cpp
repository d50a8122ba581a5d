/*
 * Maps the positions of the timeout, retries, delay and region option lists to their stored values
 * and back, and writes the option settings. Each list has an entries function that builds its
 * texts from a value function, and an index function that inverts that value function, with a
 * fallback for values outside the list. saveOptions writes the timeout first, then the region and
 * the flags from the global settings.
 */
#include "shell/optionsrules.h"

#include <QFileInfo>
#include <cmath>

#include "data/clsdata.h"
#include "data/globals.h"
#include "data/settings.h"
#include "platform/settingsstore.h"

namespace shell::options {

namespace {

// Timeouts run from 30 to 240 seconds in steps of 5 (30 + 5 * 42).
constexpr int kTimeoutCount = 43;
constexpr int kRetriesCount = 5;
// Delays run from 125 to 10000 milliseconds (125 + 125 * 79).
constexpr int kDelayCount = 80;
constexpr int kDelayStep = 125;
// Kept in the order of regionEntries; regionCode and regionIndex both assume these four entries.
const char* const kRegionCodes[] = {"US", "AU", "SG", "EU"};

QStringList numbers(int count, int (*value)(int)) {
    QStringList list;
    for (int i = 0; i < count; ++i) list << QString::number(value(i));
    return list;
}

// Halves to even, as the stored values were always rounded.
int nearest(double value) { return static_cast<int>(std::nearbyint(value)); }

QString trueFalse(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

QStringList timeoutEntries() { return numbers(kTimeoutCount, timeoutValue); }
int timeoutValue(int index) { return 30 + 5 * index; }
int timeoutIndex(int seconds) {
    // For 60 seconds, 60 / 5.0 - 6 = 6, and timeoutValue(6) gives 60 back; 42 seconds gives 2.4,
    // which rounds to index 2 (40 s). A value outside the range, such as 10 seconds (-4), falls
    // back on index 0, not -1.
    const int i = nearest(seconds / 5.0 - 6);
    return i >= 0 && i < kTimeoutCount ? i : 0;
}

QStringList retriesEntries() { return numbers(kRetriesCount, retriesValue); }
int retriesValue(int index) { return index + 1; }
int retriesIndex(int retries) {
    // A count outside 1 to 5 gives -1, meaning that no entry matches.
    return retries >= 1 && retries <= kRetriesCount ? retries - 1 : -1;
}

QStringList delayEntries() { return numbers(kDelayCount, delayValue); }
int delayValue(int index) { return kDelayStep + kDelayStep * index; }
int delayIndex(int milliseconds) {
    // For 250 ms, 250 / 125.0 - 1 = 1, which is the 250 entry; 0 ms gives -1 and is returned as
    // -1.
    const int i = nearest(milliseconds / static_cast<double>(kDelayStep) - 1);
    return i >= 0 && i < kDelayCount ? i : -1;
}

QStringList regionEntries() {
    return {QStringLiteral("US Server"), QStringLiteral("Australian Server"),
            QStringLiteral("Asian Server"), QStringLiteral("European Server")};
}
QString regionCode(int index) {
    return index >= 0 && index < 4 ? QString::fromLatin1(kRegionCodes[index]) : QString();
}
int regionIndex(const QString& code) {
    for (int i = 0; i < 4; ++i)
        if (code == QLatin1String(kRegionCodes[i])) return i;
    return -1;
}
// The one edition tested for defaults to index 1 (Australian Server); every other edition defaults
// to 0.
int defaultRegionIndex(int edition) { return edition == data::kEditionVelkaron ? 1 : 0; }

// A failed timeout write does not stop the five settings below from being saved; its status is
// returned only after them. A region entry outside 0 to 3 leaves the stored region as it is.
platform::Status saveOptions(int regionEntry) {
    platform::Status stored;
    {
        data::clsData request;
        stored = request.schrijftimeout();
    }
    if (const QString code = regionCode(regionEntry); !code.isEmpty())
        data::editSettings([&](data::Settings& s) { s.quoteRegion = code; });
    const data::Settings& g = data::settings();
    data::saveSetting(QStringLiteral("LandCode"), g.quoteRegion);
    data::saveSetting(QStringLiteral("Isdelay"), trueFalse(g.useRequestDelay));
    data::saveSetting(QStringLiteral("reject"), trueFalse(g.rejectZeroVolume));
    // The interval is stored with a leading space, for example " 250".
    data::saveSetting(QStringLiteral("Intervaldownload"),
                      QLatin1Char(' ') + QString::number(g.requestDelayMs));
    data::saveSetting(QStringLiteral("MetaNotChange"), trueFalse(g.keepMetastockNames));
    if (!stored.ok()) return stored;
    // The store syncs every write; a file that is not there afterwards was never written.
    const QFileInfo file(platform::SettingsStore::file());
    if (!file.isFile() || !file.isWritable())
        return platform::Status::error(platform::err::kPathFileAccess,
                                       QStringLiteral("The settings file ") + file.filePath() +
                                           QStringLiteral(" cannot be written"));
    return {};
}

}  // namespace shell::options
