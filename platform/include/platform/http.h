#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "platform/status.h"

// The program's one HTTP layer, over QNetworkAccessManager. Every wait happens on the calling
// (user-interface) thread while the message loop keeps running, so other windows, timers and
// requests go on meanwhile. No worker threads.
namespace platform {

// The transfer control's own error when the server does not answer within the request time-out.
inline constexpr int kTransferTimedOut = 35761;
// Failure codes of a transfer, in the numbering of the Windows internet API that users' logs
// have always shown.
inline constexpr int kTransferInvalidUrl = 12005;
inline constexpr int kTransferNameNotResolved = 12007;
inline constexpr int kTransferCancelled = 12017;
inline constexpr int kTransferCannotConnect = 12029;
inline constexpr int kTransferConnectionAborted = 12030;
inline constexpr int kTransferFailed = 12152;  // any other failure of the transfer
// Our own: the answer outgrew its bound and was dropped.
inline constexpr int kTransferTooLarge = 35762;
// Our own: a redirect led away from the site asked for, where the caller follows none.
inline constexpr int kTransferRedirectRefused = 35763;

// The largest answer that is read as text (quote replies, pages, version files). A longer one
// is cut off as a failed transfer, so a misbehaving server cannot fill the memory.
inline constexpr qint64 kMaxTextAnswerBytes = 16 * 1024 * 1024;

// How many milliseconds a second of the request time-outs and watchdogs lasts: 1000 in the
// program; tests shorten it (Services::httpSecondMs) so that a time-out takes a moment, not half
// a minute.
int httpSecondMs();

// Lets the message loop run; when nothing is pending it sleeps until the next event, at most
// maxMs. The polling loops of the downloads use it so that waiting does not spin the processor.
void waitEvents(int maxMs = 20);

// A stand-in for the Internet Transfer control: one transfer at a time, opened as text with a
// request time-out, a still-executing test, a response code and cancel. Each owner (a loader, a
// symbol check, a history engine) holds its own.
class TransferControl {
  public:
    TransferControl();
    ~TransferControl();  // cancels a transfer still under way
    TransferControl(const TransferControl&) = delete;
    TransferControl& operator=(const TransferControl&) = delete;

    // Seconds the control waits for the whole answer before it fails the transfer with
    // kTransferTimedOut. Values below 1 mean 1.
    void setRequestTimeout(int seconds);
    int requestTimeout() const;
    // Bound of the answer; kMaxTextAnswerBytes unless set.
    void setMaxBytes(qint64 bytes);

    // Starts a GET of the url and returns at once; stillExecuting() is true until it ends.
    void start(const QString& url);
    // Opens the url as text (Windows-1252): starts, waits while the message loop runs, and
    // returns the whole answer. A failed transfer returns empty text and its error: the time-out
    // as kTransferTimedOut, anything else with its response code as the number.
    QString openUrl(const QString& url, Status* error = nullptr);
    // Waits, yielding, until the transfer has ended or its time-out has failed it.
    void wait();
    // Starts a GET of the url now for an openUrl of the same url later, which then takes up this
    // transfer (running or ended) in place of asking again. Its time-out counts from the first
    // awaitAhead or, without one, from that openUrl.
    void startAhead(const QString& url);
    // Whether a transfer started ahead for this url waits to be taken up.
    bool startedAheadFor(const QString& url) const;
    // Whether a transfer started ahead is still under way.
    bool aheadRunning() const;
    // For a transfer started ahead and still under way: its time-out counts from now, and
    // `ended` runs once when its answer is in. Taking it up, a new start or a cancel drops it.
    void awaitAhead(std::function<void()> ended);

    // True while a transfer is under way (the time-out is applied here too).
    bool stillExecuting();
    // Ends a transfer still under way; it then counts as failed (kTransferCancelled).
    void cancel();

    // 0 after a successful transfer; otherwise why it failed: kTransferTimedOut, an HTTP status
    // of 400 or more, or one of the kTransfer* codes.
    int responseCode() const;
    // A short description of the last outcome ("200 OK", "request timed out", ...).
    QString responseInfo() const;
    // The HTTP status of the last answer; 0 when none arrived.
    int httpStatus() const;
    // The bytes received by the last transfer (also of a failed one).
    QByteArray body() const;
    // Whether the last transfer ended without error and complete by its own account: the
    // announced Content-Length was reached, or the chunked body's end was seen. An answer that
    // just stops (neither announced) may have been cut off, and is not complete.
    bool complete() const;
    // Whether the last answer announced a Content-Length that its body did not reach: cut off,
    // whatever the transfer's own outcome says (a connection closed early may end without an
    // error, and a cancel keeps the part read). False for an answer that announced no length.
    bool shortOfAnnouncedLength() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Lets its owner end the plain GETs it handed this to while they wait: the main window, whose
// start-up must not outlive it waiting on a web site that never answers.
class HttpCancel {
  public:
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

  private:
    bool cancelled_ = false;
};

// Options of a plain GET (the Windows internet API's open-URL-and-read loop).
struct HttpGetOptions {
    QByteArray userAgent = "VB OpenUrl";
    // A transfer that receives nothing for this many seconds fails (the API's own default).
    int idleTimeoutSecs = 60;
    qint64 maxBytes = kMaxTextAnswerBytes;
    // Bytes handed to the sink per read.
    int readSize = 2048;
    // Keep clicks and keys out while waiting (the version checks do not yield between reads).
    bool excludeUserInput = false;
    // Once cancelled, the transfer ends at its next turn (kTransferCancelled); none is made
    // after it. Must outlive the call.
    const HttpCancel* cancel = nullptr;
    // Follow a redirect only within the scheme, host and port asked for; one that leads to
    // another site fails the transfer (kTransferRedirectRefused) before it is asked there.
    bool sameSiteRedirectsOnly = false;
};

// Receives each read with the number of bytes received so far; false cancels the transfer.
using HttpSink = std::function<bool(const QByteArray& piece, qint64 total)>;

// What the server said of an answer before its body.
struct HttpAnswerHead {
    int status = 0;  // 0 until the headers are in
    // The announced Content-Length, whole; -1 when none was sent or the body comes packed (the
    // length then counts packed bytes, not what the sink receives).
    qint64 announcedLength = -1;
    // The address that answered: the one asked for, or where the redirects followed led.
    QString url;
};

// A GET of the url, always from the server (never from a cache), streamed into the sink.
// Returns ok when the whole body was read; otherwise the error, after which the sink keeps what
// it received. An HTTP status of 400 or more is an error (its page is not the file asked for).
// head, when given, is filled once the headers are in: before the sink's first piece.
Status httpGetStream(const QString& url, const HttpSink& sink, const HttpGetOptions& options = {},
                     HttpAnswerHead* head = nullptr);
// The same into one buffer; progress, when given, gets the byte count after each read.
Status httpGetBytes(const QString& url, QByteArray* body, const HttpGetOptions& options = {},
                    const std::function<void(qint64)>& progress = {});

}  // namespace platform
