#pragma once

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/http.h"
#include "quotes/historydecode.h"
#include "quotes/requests.h"

namespace data {
class clsData;
}

namespace quotes {

// What the engine shows and uses of the historical downloader window that drives it. Every
// member may stay empty (tests, the benchmark).
struct HistoryWindow {
    // The window's pacing timer: enabled after each request; while the request-delay setting
    // is on, the next request waits until it has run out.
    PacingTimer* pacing = nullptr;
    // The first status bar: panel 2 (what is being done) and panel 3 (the attempt).
    std::function<void(int panel, const QString& text)> statusBar1;
    // The second status bar: the range being downloaded (panels 2 and 4).
    std::function<void(const QDate& start, const QDate& end)> statusBar2;
};

// The urls of one range: `logged` is the CSV request that the log shows, `requested` the one
// that goes out (the HTML price page for "^DJ" indices). Both lower-cased; empty when the
// endpoint's host setting holds no value.
struct HistoryUrls {
    QString logged;
    QString requested;
};
HistoryUrls historyUrls(const QString& symbol, const QDate& start, const QDate& end);

// With the request delay off: starts now, on the transfer control, the first request that a
// go() over these ranges would make for the symbol, for that engine to take up in place of
// asking again. Returns its url; empty when none was started (the delay is on, no range has a
// weekday, or no host is set).
QString startHistoryAhead(platform::TransferControl& inet, const QString& symbol,
                          const std::vector<QDate>& starts, const std::vector<QDate>& ends);

// Puts a range's kept days, whose values lie in `text` as the decoders leave them, into the
// run's bulk files (the Vision 2000 and Vikingen files named); false when the user aborted a
// failing write. The bulk writers lie above the engine: its host hands it one
// (xport::appendHistoryDays).
using BulkDaysWriter =
    std::function<bool(const QString& symbol, const QString& name, QStringView text,
                       const DaySpan* days, size_t count, const data::RunFiles& files)>;

// The historical downloader of one symbol: its daily prices over date ranges, decoded into raw
// history text and the run's bulk-file lines, with the outcome of every range recorded in the
// history bookkeeping.
//
// The host sets the symbol, name, ranges, files, bulk writer, transfer control and dataklasse,
// calls go(),
// then reads Halles() and EindDatumAlles.
class clsHistory {
  public:
    clsHistory() = default;
    clsHistory(const clsHistory&) = delete;
    clsHistory& operator=(const clsHistory&) = delete;

    data::clsData* dataklasse = nullptr;  // records every range's outcome; none: nothing recorded
    qint32 EindDatumAlles = 0;            // yyyymmdd: the last day covered by the last go()
    bool GeenKoersen = false;             // a range decoded to nothing; never reset

    void HTicker(const QString& symbol) { ticker_ = symbol; }
    void HName(const QString& name) { name_ = name; }
    // First and last day of each range, the same index in both; copied.
    void startDate(const std::vector<QDate>& starts) { starts_ = starts; }
    void enddate(const std::vector<QDate>& ends) { ends_ = ends; }
    // The window's transfer control; without one the engine uses its own.
    void geefinet(platform::TransferControl* inet) { inet_ = inet; }
    void geefVisionBestandsnaam(const QString& path) { files_.vision = path; }
    void geefVikingenBestandsnaam(const QString& path) { files_.vikingen = path; }
    void setWindow(const HistoryWindow& window) { window_ = window; }
    // The run served: its stop flag and its last answer. Without one (null) the engine keeps a
    // state of its own.
    void setRun(data::RunState* run) { run_ = run ? run : &ownRun_; }
    // Where the ranges' days go besides the raw text; without one they go to no bulk file.
    void setBulkWriter(BulkDaysWriter writer) { bulkWriter_ = std::move(writer); }
    // Text and spans of an earlier symbol's decode, whose room the ranges' decodes fill again;
    // each range's spans (and a later range's text) go back to it. May be null.
    void setDecodeRoom(DecodedHistory* room) { room_ = room; }

    // Runs every range. Ends early only when the run is stopped.
    void go();
    // The raw history text collected by the last go(): every range's days and a CR LF.
    const QString& Halles() const { return halles_; }

    // One history request: pacing, attempts within the retries setting, the 20-second watchdog,
    // time-out growth up to 240 seconds, the repeated-answer and HTML checks. The answer or
    // empty text.
    QString fetchHistory(const QString& url, bool allowSameAsLast, bool acceptHtml);
    // Whether an attempt of the last request ended in the transfer's time-out and no later
    // attempt brought an answer of more than 40 characters.
    bool requestTimedOut() const { return requestTimedOut_; }

  private:
    enum class Outcome { Downloaded, Failed, TimedOut };
    // What became of one range; false when the run was stopped.
    [[nodiscard]] bool runRange(const QDate& start, const QDate& end, QDate* lastDate);
    void record(const QDate& start, const QDate& end, Outcome outcome);
    // The range's days to the run's bulk files; false when the user aborted a failing write.
    [[nodiscard]] bool appendBulkLines(const DecodedHistory& days);
    void status1(int panel, const QString& text);
    platform::TransferControl& inet();

    QString ticker_, name_;
    std::vector<QDate> starts_, ends_;
    data::RunFiles files_;
    BulkDaysWriter bulkWriter_;
    platform::TransferControl* inet_ = nullptr;
    std::unique_ptr<platform::TransferControl> ownInet_;
    HistoryWindow window_;
    data::RunState ownRun_;
    data::RunState* run_ = &ownRun_;
    DecodedHistory* room_ = nullptr;
    QString halles_;
    QString panel2_;  // panel 2's text; its progress dots may run ahead of what the window shows
    QElapsedTimer progressShown_;  // since the dots were last shown
    bool requestTimedOut_ = false;
    bool answerComplete_ = false;  // the last answer's transfer vouched for its end
};

}  // namespace quotes
