#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "platform/metalib.h"

// What the Forex window decides, without a window: its settings, the tick colours, the time
// rule, the intraday bar of a tick, the set files and the default pairs.
namespace forex {

// The five values of a row, in the order of the list's columns 1 to 5.
enum class Topic { Bid = 0, Ask = 1, High = 2, Low = 3, Time = 4 };
inline constexpr int kTopicCount = 5;
// The feed's topic names ("BID", ...), and the topic of a name.
QString topicName(Topic topic);
std::optional<Topic> topicOfName(const QString& name);

// The trade price, option group `Option1`: the values of the "bid" setting.
enum class TradePrice { Bid = 1, Ask = 2, Mean = 3 };

// The window's settings as read at load and written at close.
struct ForexSettings {
    QString folder;  // "mfolder": the MetaStock export folder
    TradePrice price = TradePrice::Mean;
    bool exportOnConnect = false;  // "exportforex"

    // A Boolean setting holding any other text than a Boolean reads as its default.
    static ForexSettings load();
    void save() const;
};
// "c:\forex": the root folder's "forex".
QString defaultForexFolder();

// A number at the start of a text, "." as the decimal point; spaces, tabs and line feeds are
// ignored, reading stops at the first character that cannot continue the number; none reads 0.
double readNumber(const QString& text);

// The colours of a price tick: the cell's and the symbol's (none: unchanged).
struct TickColours {
    QColor cell;
    std::optional<QColor> symbol;
};
TickColours priceTickColours(Topic topic, bool rising);

// Whether a time box text counts as a time: 9 characters or more, not only spaces.
bool isTimeText(const QString& text);

// The texts of one row as a bar needs them.
struct RowTexts {
    QString bid, ask, high, low, time;
    QString factor = QStringLiteral("0");
    QString factortype = QStringLiteral("0");
};

// Why a tick writes no bar.
enum class NoBar {
    NoTime,          // no time yet (template text, a refused link): silent
    NoPrice,         // the bid or ask the price needs is still empty: silent
    NoHighLow,       // the price is there but the high or low is still empty: told
    NotADateAndTime  // a time text that gives no real date and time
};

// The intraday bar of a row's tick by the trade price, scaled by the row's factor: the date
// from the first ten characters of the time text, the time from its last five (hhmm00).
struct Bar {
    platform::metalib::Record record;
    std::optional<NoBar> none;
};
Bar makeBar(const RowTexts& row, TradePrice price);

// A tick of one of these symbols (exact case) is followed by the MetaStock chart click.
bool clicksChart(const QString& symbol);

// The symbols of a set file's text: each line longer than 3 characters after trimming,
// trimmed and upper-cased. nullopt when nothing can be read (an empty file).
std::optional<QStringList> setFileSymbols(const QString& text);

// What Add stores of the answer: its first 30 characters as typed; nothing when blank.
std::optional<QString> symbolToAdd(const std::optional<QString>& answer);

// The 25 pairs an empty table gets, in the order they are added.
const QStringList& defaultPairs();

// The name of a new security: the first 44 characters of the symbol.
QString securityName(const QString& symbol);

}  // namespace forex
