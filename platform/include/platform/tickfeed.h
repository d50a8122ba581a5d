#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/status.h"

// The price feed of the Forex window. On Windows MetaTrader 4 served it over DDE; Linux has no
// DDE, so the window talks to this small interface instead: connect to an application, one hot
// link per topic ("BID", "ASK", "HIGH", "LOW", "TIME") and item (the symbol), every new value
// handed over as text through the event loop, and all links ended at once.
namespace platform {

// What a feed answers when it does not serve an item (DDE's "foreign application won't perform
// DDE method or operation").
inline constexpr int kLinkRefused = 285;

class TickFeed : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~TickFeed() override = default;

    // Opens the conversation with the application; connecting again while connected does
    // nothing.
    virtual Status connectTo(const QString& application) = 0;
    // Opens a hot link. Like a DDE hot link it fetches the item's current value at once, into
    // *current when there is one. A link already open does nothing (and fetches nothing);
    // kLinkRefused when the feed does not serve the item; other failures carry a description.
    virtual Status link(const QString& topic, const QString& item,
                        std::optional<QString>* current) = 0;
    // Ends every link and the conversation.
    virtual void endAll() = 0;
    virtual bool isLinked(const QString& topic, const QString& item) const = 0;

  signals:
    // A new value of a linked item; every delivery is one, also a value equal to the last.
    void valueChanged(const QString& topic, const QString& item, const QString& value);
};

// One line of a tick file.
struct TickLine {
    qint64 offsetMs = 0;  // after Connect
    QString topic;
    QString item;
    QString value;
    int lineNumber = 0;
};

// Reads the text of a tick file: one value a line, "offset,topic,symbol,value" (the value is
// the rest of the line); blank lines and lines beginning with "#" are skipped. A malformed line
// gives an error naming `fileName` and the line's number. `firstLine` numbers the text's lines
// when it is a part appended to a file.
Status parseTickLines(const QString& text, const QString& fileName, int firstLine,
                      std::vector<TickLine>* lines);

// The program's feed: replays a tick file. The lines are delivered by one timer walking them in
// the order of their offsets, counted from Connect; lines appended to the file later are read
// as they come (an outside bridge may feed live ticks through it). Linking an item fetches the
// file's latest value for it at or before that moment, and that line counts as delivered: the
// replay hands over each line once, and none older than the value fetched. An item the file
// never names is refused.
class TickFileFeed : public TickFeed {
    Q_OBJECT
  public:
    // `fileName` is asked at every Connect, so a changed setting takes effect then.
    explicit TickFileFeed(std::function<QString()> fileName, QObject* parent = nullptr);

    Status connectTo(const QString& application) override;
    Status link(const QString& topic, const QString& item,
                std::optional<QString>* current) override;
    void endAll() override;
    bool isLinked(const QString& topic, const QString& item) const override;

    // How often the file is looked at for appended lines.
    static constexpr int kFollowIntervalMs = 250;

  private:
    using Key = std::pair<QString, QString>;
    void deliverDue();
    void armTimer();
    void readAppended();

    std::function<QString()> fileName_;
    QString path_;
    bool connected_ = false;
    std::vector<TickLine> lines_;  // sorted by offset, stable
    size_t next_ = 0;              // the first line not yet due
    std::set<Key> named_;          // every topic and item the file names
    std::set<Key> linked_;
    // Lines not yet walked that a link handed over, or that the value it fetched superseded.
    std::set<int> handedOver_;  // line numbers
    qint64 readBytes_ = 0;
    int readLines_ = 0;
    QByteArray pending_;  // an appended line without its end yet
    QElapsedTimer clock_;
    QTimer deliver_;
    QTimer follow_;
};

// The feed of the tests: values are pushed by hand, items refused and Connect failed at will,
// and every link asked for is recorded.
class ScriptedFeed : public TickFeed {
    Q_OBJECT
  public:
    using TickFeed::TickFeed;

    Status connectTo(const QString& application) override;
    Status link(const QString& topic, const QString& item,
                std::optional<QString>* current) override;
    void endAll() override;
    bool isLinked(const QString& topic, const QString& item) const override;

    // Delivers the value through the event loop when the item is linked.
    void push(const QString& topic, const QString& item, const QString& value);
    // The value a new link of the item fetches.
    void setCurrent(const QString& topic, const QString& item, const QString& value);
    void refuse(const QString& topic, const QString& item);
    // The next connectTo fails with this description.
    void failConnect(const QString& description) { connectFailure_ = description; }
    // The link after `links` more successful ones fails with this description (not a refusal).
    void failLinkAfter(int links, const QString& description);

    bool connected() const { return connected_; }
    QString application() const { return application_; }
    // Every link opened, in order ("BID|EURUSD").
    const std::vector<QString>& linksOpened() const { return opened_; }
    int endAllCount() const { return endAll_; }

  private:
    using Key = std::pair<QString, QString>;
    bool connected_ = false;
    QString application_;
    std::optional<QString> connectFailure_;
    std::optional<std::pair<int, QString>> linkFailure_;
    std::map<Key, QString> current_;
    std::set<Key> refused_;
    std::set<Key> linked_;
    std::vector<QString> opened_;
    int endAll_ = 0;
};

}  // namespace platform
