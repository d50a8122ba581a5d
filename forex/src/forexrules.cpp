/*
 * Turns the feed's row texts into the window's decisions: settings kept in the settings store,
 * tick colours, the time test, number reading and the intraday bar, plus set-file and Add parsing
 * and the default pairs. makeBar is the main path. It turns a tick down in a fixed order: no time,
 * no price, no high or low, then no valid date and time. Only after that does it read the numbers
 * with readNumber, choose the close by the trade price and apply the row's factor.
 */
#include "forex/forexrules.h"

#include <QDate>
#include <cmath>

#include "data/settings.h"
#include "platform/folders.h"

namespace forex {

namespace {

// Index i holds the name of Topic i, so the enum must keep the values 0 to 4 in this order.
const std::array<QLatin1String, kTopicCount> kTopicNames = {
    QLatin1String("BID"), QLatin1String("ASK"), QLatin1String("HIGH"), QLatin1String("LOW"),
    QLatin1String("TIME")};

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);

// A Boolean setting; any text that is no Boolean reads as the default.
bool readBool(const QString& key, bool defaultValue) {
    const QString fallback = defaultValue ? QStringLiteral("True") : QStringLiteral("False");
    // A text that settingBool cannot read, an empty optional, also gives the default.
    return data::settingBool(data::getSetting(key, fallback)).value_or(defaultValue);
}

QString boolText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

// Nearest whole number, halves to the even one.
qint32 whole(double value) { return static_cast<qint32>(std::nearbyint(value)); }

}  // namespace

QString topicName(Topic topic) { return kTopicNames[static_cast<size_t>(topic)]; }

// Names must match exactly, case included, so "bid" gives nullopt.
std::optional<Topic> topicOfName(const QString& name) {
    for (int i = 0; i < kTopicCount; ++i)
        if (kTopicNames[static_cast<size_t>(i)] == name) return static_cast<Topic>(i);
    return std::nullopt;
}

QString defaultForexFolder() { return platform::Folders::rootFolder() + QStringLiteral("forex"); }

ForexSettings ForexSettings::load() {
    ForexSettings s;
    s.folder = data::getSetting(QStringLiteral("mfolder"), defaultForexFolder());
    // The three options of one group, set in turn: setting one selects it and clears the others,
    // clearing one leaves the group without a selection.
    int selected = 0;  // none
    const std::array<std::pair<const char*, bool>, 3> options = {
        {{"ltrade0", false}, {"ltrade1", false}, {"ltrade2", true}}};
    // Trace: ltrade0 True, ltrade1 False and ltrade2 False leave 1 (Bid); all three False leave 0,
    // which becomes Mean below.
    for (int i = 0; i < 3; ++i) {
        const int option = i + 1;
        if (readBool(QString::fromLatin1(options[static_cast<size_t>(i)].first),
                     options[static_cast<size_t>(i)].second))
            selected = option;
        else if (selected == option)
            selected = 0;
    }
    const QString bid = data::getSetting(QStringLiteral("bid"), QStringLiteral("2"));
    // A bid text of exactly 1, 2 or 3 overrides the options; any other text keeps their result.
    if (bid == QLatin1String("1") || bid == QLatin1String("2") || bid == QLatin1String("3"))
        selected = bid.toInt();
    s.price = selected == 0 ? TradePrice::Mean : static_cast<TradePrice>(selected);
    s.exportOnConnect = readBool(QStringLiteral("exportforex"), false);
    return s;
}

// Stores the one price twice: as three option flags with exactly one True, and as its number under
// bid. Load then reads the same price either way.
void ForexSettings::save() const {
    data::saveSetting(QStringLiteral("mfolder"), folder);
    data::saveSetting(QStringLiteral("ltrade0"), boolText(price == TradePrice::Bid));
    data::saveSetting(QStringLiteral("ltrade1"), boolText(price == TradePrice::Ask));
    data::saveSetting(QStringLiteral("ltrade2"), boolText(price == TradePrice::Mean));
    data::saveSetting(QStringLiteral("bid"), QString::number(static_cast<int>(price)));
    data::saveSetting(QStringLiteral("exportforex"), boolText(exportOnConnect));
}

double readNumber(const QString& text) {
    QString t;
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n')) t += c;
    int i = 0;
    const int n = static_cast<int>(t.size());
    const auto digits = [&] {
        const int start = i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i;
        return i - start;
    };
    // Trace for " 1.25e3x": the space is dropped and no sign is found. The digits 1 and 25 give
    // mantissa 3 and end 4, and the exponent's 3 moves end to 6, so "1.25e3" reads 1250. "1e"
    // keeps end 1 and reads 1, while "." and "abc" have no mantissa digits and read 0.
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
    int mantissa = digits();
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return 0;
    int end = i;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E') ||
                  t[i] == QLatin1Char('d') || t[i] == QLatin1Char('D'))) {
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
        if (digits() > 0) end = i;
    }
    QString number = t.left(end);
    number.replace(QLatin1Char('d'), QLatin1Char('e'));
    number.replace(QLatin1Char('D'), QLatin1Char('e'));
    return number.toDouble();
}

TickColours priceTickColours(Topic topic, bool rising) {
    TickColours c;
    c.cell = rising ? kBlue : kRed;
    // A high tick recolours only the cell; the other topics also set the symbol green when rising
    // and red when falling.
    if (topic != Topic::High) c.symbol = rising ? kGreen : kRed;
    return c;
}

// The six-character template text never passes this test.
bool isTimeText(const QString& text) { return text.size() >= 9 && !text.trimmed().isEmpty(); }

Bar makeBar(const RowTexts& row, TradePrice price) {
    Bar bar;
    if (!isTimeText(row.time)) {
        bar.none = NoBar::NoTime;
        return bar;
    }
    const bool needsBid = price != TradePrice::Ask;
    const bool needsAsk = price != TradePrice::Bid;
    if ((needsBid && row.bid.isEmpty()) || (needsAsk && row.ask.isEmpty())) {
        bar.none = NoBar::NoPrice;
        return bar;
    }
    // Without them the bar would carry zeros as its high and low.
    if (row.high.isEmpty() || row.low.isEmpty()) {
        bar.none = NoBar::NoHighLow;
        return bar;
    }
    // For a text "yyyy/mm/dd hh:mm", dropping the slashes gives yyyymmdd and the last five
    // characters give hhmm; "14:35" reads 1435, and times 100 that is 143500.
    QString datePart = row.time.left(10);
    datePart.remove(QLatin1Char('/'));
    QString timePart = row.time.right(5);
    timePart.remove(QLatin1Char(':'));
    const qint32 date = whole(readNumber(datePart));
    const qint32 time = whole(readNumber(timePart) * 100);
    // 143500 gives hour 14, minute 35 and seconds 0; any seconds other than 0 are turned down.
    if (!QDate(date / 10000, date / 100 % 100, date % 100).isValid() || time < 0 ||
        time / 10000 > 23 || time / 100 % 100 > 59 || time % 100 != 0) {
        bar.none = NoBar::NotADateAndTime;
        return bar;
    }
    const double bid = readNumber(row.bid);
    const double ask = readNumber(row.ask);
    double open = 0;
    double high = readNumber(row.high);
    double low = readNumber(row.low);
    // Mean close: a bid of 1.2 and an ask of 1.4 give 1.3. Open stays 0, and scaling keeps it 0.
    double close = price == TradePrice::Bid   ? bid
                   : price == TradePrice::Ask ? ask
                                              : (bid + ask) / 2;
    const double factor = readNumber(row.factor);
    const double type = readNumber(row.factortype);
    // Type 1 multiplies and type 2 divides; a factor of 0 or any other type leaves the values as
    // read. Factor 100 with type 2 turns a close of 1.5 into 0.015.
    if (factor != 0 && (type == 1 || type == 2)) {
        for (double* v : {&open, &high, &low, &close}) *v = type == 1 ? *v * factor : *v / factor;
    }
    auto& r = bar.record;
    r.date = date;
    r.time = time;
    r.open = static_cast<float>(open);
    r.high = static_cast<float>(high);
    r.low = static_cast<float>(low);
    r.close = static_cast<float>(close);
    return bar;
}

bool clicksChart(const QString& symbol) {
    return symbol == QLatin1String("EURUSD") || symbol == QLatin1String("GBPUSD");
}

std::optional<QStringList> setFileSymbols(const QString& text) {
    // Only an empty text gives nullopt; a text whose lines are all 3 characters or shorter gives
    // an empty list.
    if (text.isEmpty()) return std::nullopt;
    QStringList symbols;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString s = line.trimmed();
        if (s.size() > 3) symbols << s.toUpper();
    }
    return symbols;
}

std::optional<QString> symbolToAdd(const std::optional<QString>& answer) {
    // Blankness is tested on the trimmed text, but the 30 stored characters keep any spaces as
    // typed.
    if (!answer || answer->trimmed().isEmpty()) return std::nullopt;
    return answer->left(30);
}

const QStringList& defaultPairs() {
    static const QStringList pairs = {
        "AUDCAD", "AUDJPY", "AUDNZD", "AUDUSD", "CADCHF", "CHFJPY", "EURAUD", "EURCAD", "EURCHF",
        "EURGBP", "EURJPY", "EURUSD", "GBPCAD", "GBPCHF", "GBPUSD", "GBPJPY", "NZDJPY", "NZDUSD",
        "USDCAD", "USDCHF", "USDJPY", "USDNOK", "USDMXN", "USDSEK", "USDZAR"};
    return pairs;
}

QString securityName(const QString& symbol) {
    return symbol.left(platform::metalib::kMaxNameLength);
}

}  // namespace forex
