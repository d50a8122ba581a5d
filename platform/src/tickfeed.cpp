/*
 * Replays ticks from a text file as value changes of linked topic and item pairs, and also offers
 * a scripted feed that emits values pushed to it. TickFileFeed reads the whole file on connect and
 * sorts its lines by their millisecond offset from the connect time. A single-shot timer then
 * walks an index through the sorted lines and emits each due line whose pair is linked. A second,
 * periodic timer polls the file for appended lines and merges them into the part not yet replayed.
 * link hands back the latest value already due and marks due lines that are not yet replayed, so
 * the replay skips them; ScriptedFeed keeps links and current values in sets and maps and can be
 * told to fail a connect or a later link.
 */
#include "platform/tickfeed.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <array>

namespace platform {

namespace {

// The topics a line may name; a line's topic is upper-cased before it is compared, so "bid"
// matches too.
const std::array<QLatin1String, 5> kTopics = {QLatin1String("BID"), QLatin1String("ASK"),
                                              QLatin1String("HIGH"), QLatin1String("LOW"),
                                              QLatin1String("TIME")};

// Every parse error names the file and the line number the caller counts, and uses the
// bad-file-name code.
Status lineError(const QString& fileName, int line, const QString& what) {
    return Status::error(
        err::kBadFileName,
        QStringLiteral("Tick file %1, line %2: %3").arg(fileName).arg(line).arg(what));
}

// One line; nullopt for a line to skip.
Status parseLine(QString text, const QString& fileName, int number, std::optional<TickLine>* out) {
    // Cleared first, so a skipped line returns success with out left empty.
    out->reset();
    if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
    // A comment line needs its '#' in the first column, because the untrimmed text is tested.
    if (text.trimmed().isEmpty() || text.startsWith(QLatin1Char('#'))) return {};
    const QStringList parts = text.split(QLatin1Char(','));
    // Four fields at least; more are allowed because the value may itself hold commas.
    if (parts.size() < 4)
        return lineError(fileName, number,
                         QStringLiteral("expected milliseconds, topic, symbol and value"));
    bool ok = false;
    const qint64 offset = parts[0].trimmed().toLongLong(&ok);
    // The offset must be a whole, non-negative number of milliseconds; "1.5" or "-3" is an error.
    if (!ok || offset < 0)
        return lineError(fileName, number, QStringLiteral("\"%1\" is no offset").arg(parts[0]));
    const QString topic = parts[1].trimmed().toUpper();
    if (std::find(kTopics.begin(), kTopics.end(), topic) == kTopics.end())
        return lineError(fileName, number, QStringLiteral("\"%1\" is no topic").arg(parts[1]));
    const QString item = parts[2].trimmed();
    if (item.isEmpty()) return lineError(fileName, number, QStringLiteral("no symbol"));
    // For "1500, bid ,EURUSD,1.10,2" this gives offset 1500, topic BID, item EURUSD and value
    // "1.10,2"; the value is not trimmed.
    TickLine line;
    line.offsetMs = offset;
    line.topic = topic;
    line.item = item;
    // The value is the rest of the line, commas and all.
    line.value = text.section(QLatin1Char(','), 3);
    line.lineNumber = number;
    *out = line;
    return {};
}

}  // namespace

// Splits on '\n' and numbers the lines from firstLine. It stops at the first bad line; lines
// parsed before it stay appended to *lines, which is never cleared.
Status parseTickLines(const QString& text, const QString& fileName, int firstLine,
                      std::vector<TickLine>* lines) {
    const QStringList all = text.split(QLatin1Char('\n'));
    for (int i = 0; i < all.size(); ++i) {
        std::optional<TickLine> line;
        Status st = parseLine(all[i], fileName, firstLine + i, &line);
        if (!st.ok()) return st;
        if (line) lines->push_back(std::move(*line));
    }
    return {};
}

// ---- TickFileFeed ------------------------------------------------------------------------

TickFileFeed::TickFileFeed(std::function<QString()> fileName, QObject* parent)
    : TickFeed(parent), fileName_(std::move(fileName)) {
    // deliver_ fires once per arming; armTimer re-arms it for the next due line.
    deliver_.setSingleShot(true);
    connect(&deliver_, &QTimer::timeout, this, &TickFileFeed::deliverDue);
    follow_.setInterval(kFollowIntervalMs);
    connect(&follow_, &QTimer::timeout, this, &TickFileFeed::readAppended);
}

Status TickFileFeed::connectTo(const QString& /*application*/) {
    // A second connect keeps the running replay and its links untouched.
    if (connected_) return {};
    // The path is asked of the callback on each connect, so it may change between connects.
    path_ = fileName_ ? fileName_() : QString();
    QFile file(path_);
    if (path_.isEmpty() || !QFileInfo(path_).isFile())
        return Status::error(
            err::kFileNotFound,
            QStringLiteral("Tick file %1 not found").arg(path_.isEmpty() ? "\"\"" : path_));
    if (!file.open(QIODevice::ReadOnly))
        return Status::error(err::kPermissionDenied,
                             QStringLiteral("Tick file %1 cannot be read").arg(path_));
    const QByteArray bytes = file.readAll();
    std::vector<TickLine> lines;
    Status st = parseTickLines(QString::fromUtf8(bytes), path_, 1, &lines);
    if (!st.ok()) return st;
    // A stable sort keeps file order among equal offsets, so two ticks at the same millisecond go
    // out in the order written.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TickLine& a, const TickLine& b) { return a.offsetMs < b.offsetMs; });
    lines_ = std::move(lines);
    named_.clear();
    // link refuses any pair the file never names.
    for (const TickLine& l : lines_) named_.insert({l.topic, l.item});
    next_ = 0;
    handedOver_.clear();
    // readBytes_ is where following resumes, and readLines_ is the number of the last line read.
    // For "a\nb\n", readLines_ is 2 and the next appended line is numbered 3; for "a\nb" it is 1 +
    // 1 = 2.
    readBytes_ = bytes.size();
    readLines_ = static_cast<int>(bytes.count('\n'));
    pending_.clear();
    // A last line without its end is taken as it is; what follows it starts a new line.
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) ++readLines_;
    connected_ = true;
    // Line offsets count from this moment.
    clock_.start();
    armTimer();
    follow_.start();
    return {};
}

Status TickFileFeed::link(const QString& topic, const QString& item,
                          std::optional<QString>* current) {
    current->reset();
    if (!connected_) return Status::error(kLinkRefused, QStringLiteral("Not connected"));
    const Key key{topic, item};
    // A repeated link succeeds but leaves current empty.
    if (linked_.count(key) != 0) return {};
    if (named_.count(key) == 0)
        return Status::error(kLinkRefused,
                             QStringLiteral("The tick file has no %1 of %2").arg(topic, item));
    linked_.insert(key);
    const qint64 now = clock_.elapsed();
    // Since lines_ is sorted, the loop stops at the first line not yet due, and current ends with
    // the latest due value of the pair.
    for (size_t i = 0; i < lines_.size() && lines_[i].offsetMs <= now; ++i) {
        const TickLine& l = lines_[i];
        if (l.topic != topic || l.item != item) continue;
        *current = l.value;
        // The replay has not reached it yet: the link's value is its delivery, and an older
        // value coming after it would turn the item back.
        if (i >= next_) handedOver_.insert(l.lineNumber);
    }
    return {};
}

// lines_ and next_ are kept; because connected_ goes false, a later connectTo rereads the file and
// restarts.
void TickFileFeed::endAll() {
    linked_.clear();
    handedOver_.clear();
    connected_ = false;
    deliver_.stop();
    follow_.stop();
}

bool TickFileFeed::isLinked(const QString& topic, const QString& item) const {
    return linked_.count({topic, item}) != 0;
}

void TickFileFeed::deliverDue() {
    const qint64 now = clock_.elapsed();
    // All due lines go out in one timeout. connected_ is checked on each turn because a receiver
    // may call endAll.
    while (connected_ && next_ < lines_.size() && lines_[next_].offsetMs <= now) {
        // A copy: a receiver may open a dialog whose event loop delivers the next lines.
        const TickLine line = lines_[next_++];
        // A line link already handed back is consumed here once instead of emitted.
        if (handedOver_.erase(line.lineNumber) != 0) continue;
        if (isLinked(line.topic, line.item)) emit valueChanged(line.topic, line.item, line.value);
    }
    armTimer();
}

void TickFileFeed::armTimer() {
    if (!connected_ || next_ >= lines_.size()) return;
    // The delay is how far the next line lies ahead, never negative: an offset of 5000 at 3200
    // elapsed arms 1800 ms.
    deliver_.start(
        static_cast<int>(std::max<qint64>(0, lines_[next_].offsetMs - clock_.elapsed())));
}

void TickFileFeed::readAppended() {
    QFile file(path_);
    // Nothing happens unless the file has grown, so a file that shrank or was rewritten in place
    // is not reread.
    if (!connected_ || file.size() <= readBytes_ || !file.open(QIODevice::ReadOnly)) return;
    if (!file.seek(readBytes_)) return;
    const QByteArray added = file.readAll();
    readBytes_ += added.size();
    pending_ += added;
    // Only complete lines are parsed. With pending_ "12,BID,X,1\n13,AS", the first line is parsed
    // and "13,AS" waits for its end.
    const qsizetype end = pending_.lastIndexOf('\n');
    if (end < 0) return;
    const QByteArray whole = pending_.left(end);
    pending_ = pending_.mid(end + 1);
    const QStringList texts = QString::fromUtf8(whole).split(QLatin1Char('\n'));
    bool addedAny = false;
    for (const QString& text : texts) {
        std::optional<TickLine> line;
        // A malformed line from a bridge cannot fail a Connect that is long done: it is skipped.
        if (!parseLine(text, path_, ++readLines_, &line).ok() || !line) continue;
        named_.insert({line->topic, line->item});
        // Searching from next_ places the new line after equal offsets and never among lines
        // already replayed. A line whose offset has passed lands at next_ and goes out on the next
        // timeout.
        const auto at = std::upper_bound(
            lines_.begin() + static_cast<std::ptrdiff_t>(next_), lines_.end(), line->offsetMs,
            [](qint64 offset, const TickLine& l) { return offset < l.offsetMs; });
        lines_.insert(at, std::move(*line));
        addedAny = true;
    }
    if (addedAny) {
        // Re-armed because a new line may be due before the one the timer waited for.
        deliver_.stop();
        armTimer();
    }
}

// ---- ScriptedFeed ------------------------------------------------------------------------

Status ScriptedFeed::connectTo(const QString& application) {
    if (connectFailure_) {
        // The failure is used once; std::exchange clears it, so the next connect succeeds.
        const QString d = *std::exchange(connectFailure_, std::nullopt);
        return Status::error(-1, d);
    }
    connected_ = true;
    application_ = application;
    return {};
}

Status ScriptedFeed::link(const QString& topic, const QString& item,
                          std::optional<QString>* current) {
    current->reset();
    const Key key{topic, item};
    // Repeated and refused links return before the failure countdown, so neither uses up its
    // count.
    if (linked_.count(key) != 0) return {};
    if (refused_.count(key) != 0)
        return Status::error(kLinkRefused, QStringLiteral("Foreign application won't perform "
                                                          "DDE method or operation"));
    if (linkFailure_) {
        // The countdown lets that many links through first. After failLinkAfter(2, d), links one
        // and two succeed, the third fails with d, and later ones succeed again.
        if (linkFailure_->first == 0) {
            const QString d = linkFailure_->second;
            linkFailure_.reset();
            return Status::error(-1, d);
        }
        --linkFailure_->first;
    }
    linked_.insert(key);
    // Each new successful link is recorded as "topic|item", in order.
    opened_.push_back(topic + QLatin1Char('|') + item);
    const auto it = current_.find(key);
    if (it != current_.end()) *current = it->second;
    return {};
}

void ScriptedFeed::endAll() {
    linked_.clear();
    connected_ = false;
    // endAll_ counts the calls.
    ++endAll_;
}

bool ScriptedFeed::isLinked(const QString& topic, const QString& item) const {
    return linked_.count({topic, item}) != 0;
}

void ScriptedFeed::push(const QString& topic, const QString& item, const QString& value) {
    // Storing first lets a later link return this value as current.
    current_[{topic, item}] = value;
    // The emit is queued, so it happens after push returns, once the event loop runs, and only if
    // the pair is linked by then.
    QMetaObject::invokeMethod(
        this,
        [this, topic, item, value] {
            if (isLinked(topic, item)) emit valueChanged(topic, item, value);
        },
        Qt::QueuedConnection);
}

void ScriptedFeed::setCurrent(const QString& topic, const QString& item, const QString& value) {
    // Unlike push, this only sets what a later link returns and emits nothing.
    current_[{topic, item}] = value;
}

void ScriptedFeed::refuse(const QString& topic, const QString& item) {
    refused_.insert({topic, item});
}

void ScriptedFeed::failLinkAfter(int links, const QString& description) {
    linkFailure_ = std::make_pair(links, description);
}

}  // namespace platform
