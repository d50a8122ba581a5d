#include "platform/http.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "platform/textfile.h"
#include "services_private.h"

namespace platform {

namespace {

// What a reply may hold unread; a dropped reply that is still receiving cannot grow past it.
constexpr qint64 kReplyBufferBytes = 1024 * 1024;
// A body buffer up to this size is kept for the control's next transfer: giving back a few
// hundred KB and taking them again per request costs page faults and heap trims.
constexpr qsizetype kKeptBodyBytes = 4 * 1024 * 1024;

void dropManager() { delete services().internal().network.data(); }

// One manager, made at the first request. It goes at the start of the application's destructor:
// as a child of the application it would go only after the application is gone, while its
// network thread may still be delivering a dropped reply's events through it, and crash.
// The program is single-threaded: every request comes from this thread.
QNetworkAccessManager* manager() {
    QPointer<QNetworkAccessManager>& nam = services().internal().network;
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        qAddPostRoutine(dropManager);
    }
    return nam;
}

void waitEventsWith(int maxMs, QEventLoop::ProcessEventsFlags flags) {
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(std::clamp(maxMs, 1, 5)));
        return;
    }
    QTimer wake;  // bounds the sleep when no event arrives
    wake.setSingleShot(true);
    wake.start(std::max(maxMs, 1));
    QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
}

struct ErrorCode {
    QNetworkReply::NetworkError error;
    int code;
};
const ErrorCode kErrorCodes[] = {
    {QNetworkReply::ConnectionRefusedError, kTransferCannotConnect},
    {QNetworkReply::HostNotFoundError, kTransferNameNotResolved},
    {QNetworkReply::RemoteHostClosedError, kTransferConnectionAborted},
    {QNetworkReply::OperationCanceledError, kTransferCancelled},
    {QNetworkReply::TimeoutError, kTransferTimedOut},
    {QNetworkReply::ProtocolUnknownError, kTransferInvalidUrl},
};

int codeOf(QNetworkReply::NetworkError e) {
    for (const ErrorCode& c : kErrorCodes)
        if (c.error == e) return c.code;
    return kTransferFailed;
}

int httpStatusOf(const QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Only plain web addresses are fetched; anything else fails before a request is made.
bool usableUrl(const QUrl& u) {
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QNetworkRequest requestFor(const QUrl& url, const QByteArray& agent) {
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setRawHeader("Cache-Control", "no-cache");
    req.setRawHeader("Pragma", "no-cache");
    req.setHeader(QNetworkRequest::UserAgentHeader, agent);
    req.setMaximumRedirectsAllowed(5);
    return req;
}

// The same scheme, host and port.
bool sameSite(const QUrl& a, const QUrl& b) {
    const QString scheme = a.scheme().toLower();
    const int port = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(port) == b.port(port);
}

// Deletes a reply that is no longer listened to, whatever state it is in.
void dropReply(QPointer<QNetworkReply>& reply) {
    if (!reply) return;
    QNetworkReply* r = reply;
    reply = nullptr;
    QObject::disconnect(r, nullptr, nullptr, nullptr);
    r->deleteLater();  // deleting a running reply ends its transfer
}

}  // namespace

int httpSecondMs() { return std::max(services().httpSecondMs, 1); }

void waitEvents(int maxMs) { waitEventsWith(maxMs, QEventLoop::AllEvents); }

// ---------------------------------------------------------------------------------------------

struct TransferControl::Impl {
    QPointer<QNetworkReply> reply;
    QByteArray body;
    QElapsedTimer started;
    int timeoutSecs = 60;
    qint64 maxBytes = kMaxTextAnswerBytes;
    bool running = false;
    int code = 0;
    QString info;
    int status = 0;
    bool complete = false;
    qint64 announced = -1;             // the Content-Length of the answer; -1 when none (or packed)
    QString aheadUrl;                  // the url of a transfer started ahead, until it is taken up
    bool aheadAwaited = false;         // its time-out runs from the first awaitAhead
    std::function<void()> aheadEnded;  // told when its answer is in
    // The texts openUrl returned last: one that no caller holds any more is filled again (one
    // may still be held, as the answer before is kept to compare the next with).
    QString texts[2];

    void forgetAhead() {
        aheadUrl.clear();
        aheadAwaited = false;
        aheadEnded = nullptr;
    }

    qint64 deadlineMs() const { return qint64(timeoutSecs) * httpSecondMs(); }

    void fail(int c, const QString& why) {
        dropReply(reply);
        complete = false;
        running = false;
        code = c;
        info = why;
    }

    // A packed body is counted after unpacking, so its announced length says nothing here.
    void noteAnnouncedLength() {
        if (!reply || announced >= 0) return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && reply->rawHeader("Content-Encoding").isEmpty())
            announced = length.toLongLong();
    }

    // What the reply holds, read straight onto the end of the body.
    void readAvailable() {
        const qint64 available = reply->bytesAvailable();
        if (available <= 0) return;
        const qsizetype at = body.size();
        body.resize(at + available);
        const qint64 got = reply->read(body.data() + at, available);
        body.resize(at + std::max<qint64>(got, 0));
    }

    void onReadyRead() {
        if (!reply) return;
        noteAnnouncedLength();
        readAvailable();
        if (body.size() > maxBytes) fail(kTransferTooLarge, QStringLiteral("answer too large"));
    }

    void onFinished() {
        if (!reply) return;
        noteAnnouncedLength();
        readAvailable();
        status = httpStatusOf(reply);
        // Qt fails a reply whose announced length or chunked end did not arrive, so without
        // an error these two headers vouch for the whole body. A compressed body is counted
        // before it is unpacked, so its length is Qt's to check.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool chunked = reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
        const bool packed = !reply->rawHeader("Content-Encoding").isEmpty();
        const bool lengthReached =
            length.isValid() && (packed || length.toLongLong() == body.size());
        complete = reply->error() == QNetworkReply::NoError && (chunked || lengthReached);
        const QNetworkReply::NetworkError e = reply->error();
        const QString why = reply->errorString();
        dropReply(reply);
        running = false;
        // Whoever waits for an answer sent ahead is only told here; it takes the answer up later,
        // from the message loop, not inside the network layer's signal.
        if (aheadEnded) std::exchange(aheadEnded, nullptr)();
        if (body.size() > maxBytes) {
            code = kTransferTooLarge;
            info = QStringLiteral("answer too large");
        } else if (status >= 400) {
            code = status;
            info = QString::number(status) + QStringLiteral(" http error");
        } else if (e != QNetworkReply::NoError) {
            code = codeOf(e);
            info = why;
        } else {
            code = 0;
            info = QString::number(status) + QStringLiteral(" ok");
        }
    }
};

TransferControl::TransferControl() : d_(std::make_unique<Impl>()) {}

TransferControl::~TransferControl() { dropReply(d_->reply); }

void TransferControl::setRequestTimeout(int seconds) { d_->timeoutSecs = std::max(seconds, 1); }
int TransferControl::requestTimeout() const { return d_->timeoutSecs; }
void TransferControl::setMaxBytes(qint64 bytes) { d_->maxBytes = std::max<qint64>(bytes, 1); }

void TransferControl::start(const QString& url) {
    dropReply(d_->reply);
    d_->forgetAhead();
    if (d_->body.capacity() > kKeptBodyBytes)
        d_->body = QByteArray();
    else
        d_->body.resize(0);  // keeps its room for this answer
    d_->complete = false;
    d_->announced = -1;
    d_->status = 0;
    d_->code = 0;
    d_->info.clear();
    d_->running = false;
    const QUrl u(url, QUrl::TolerantMode);
    if (!usableUrl(u)) {
        d_->code = kTransferInvalidUrl;
        d_->info = QStringLiteral("invalid address");
        return;
    }
    Impl* d = d_.get();
    d->reply = manager()->get(requestFor(u, QByteArrayLiteral("Velkaron")));
    d->reply->setReadBufferSize(kReplyBufferBytes);
    QObject::connect(d->reply, &QNetworkReply::readyRead, d->reply, [d] { d->onReadyRead(); });
    QObject::connect(d->reply, &QNetworkReply::finished, d->reply, [d] { d->onFinished(); });
    d->running = true;
    d->started.start();
}

bool TransferControl::stillExecuting() {
    // The time-out of a transfer started ahead runs only once someone waits for it.
    const bool timed = d_->aheadUrl.isEmpty() || d_->aheadAwaited;
    if (d_->running && timed && d_->started.elapsed() >= d_->deadlineMs())
        d_->fail(kTransferTimedOut, QStringLiteral("request timed out"));
    return d_->running;
}

void TransferControl::wait() {
    while (stillExecuting()) {
        const qint64 left = d_->deadlineMs() - d_->started.elapsed();
        waitEvents(static_cast<int>(std::clamp<qint64>(left, 1, 50)));
    }
}

void TransferControl::startAhead(const QString& url) {
    start(url);
    d_->aheadUrl = url;
}

bool TransferControl::startedAheadFor(const QString& url) const {
    return !d_->aheadUrl.isEmpty() && d_->aheadUrl == url;
}

bool TransferControl::aheadRunning() const { return !d_->aheadUrl.isEmpty() && d_->running; }

void TransferControl::awaitAhead(std::function<void()> ended) {
    if (!aheadRunning()) return;
    // A request sent ahead may wait behind others; its time-out is never shorter than a fresh
    // start's.
    if (!d_->aheadAwaited) d_->started.restart();
    d_->aheadAwaited = true;
    d_->aheadEnded = std::move(ended);
}

QString TransferControl::openUrl(const QString& url, Status* error) {
    if (startedAheadFor(url)) {
        if (d_->running && !d_->aheadAwaited) d_->started.restart();  // as for awaitAhead
        d_->forgetAhead();
    } else {
        start(url);
    }
    wait();
    if (d_->code != 0) {
        if (error) *error = Status::error(d_->code, d_->info);
        return {};
    }
    if (error) *error = Status();
    // A text no caller holds any more, else an unused one, else the first.
    QString* text = &d_->texts[0];
    if (!text->isDetached()) text = &d_->texts[1];
    if (!text->isDetached()) text = d_->texts[0].isNull() ? &d_->texts[0] : &d_->texts[1];
    // One still held stays with its holder; a text grown past the body's bound is not kept.
    if (!text->isDetached() || text->capacity() > kKeptBodyBytes) *text = QString();
    fromCp1252(d_->body, text);
    return *text;
}

void TransferControl::cancel() {
    d_->forgetAhead();
    if (d_->running) d_->fail(kTransferCancelled, QStringLiteral("cancelled"));
}

int TransferControl::responseCode() const { return d_->code; }
QString TransferControl::responseInfo() const { return d_->info; }
int TransferControl::httpStatus() const { return d_->status; }
QByteArray TransferControl::body() const { return d_->body; }
bool TransferControl::complete() const { return d_->complete && d_->code == 0; }
bool TransferControl::shortOfAnnouncedLength() const {
    return d_->announced >= 0 && d_->body.size() < d_->announced;
}

// ---------------------------------------------------------------------------------------------

namespace {

void noteHead(const QNetworkReply* reply, HttpAnswerHead* head) {
    if (!head || !reply) return;
    head->status = httpStatusOf(reply);
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool packed = !reply->rawHeader("Content-Encoding").isEmpty();
    head->announcedLength = length.isValid() && !packed ? length.toLongLong() : -1;
    head->url = reply->url().toString();
}

}  // namespace

Status httpGetStream(const QString& url, const HttpSink& sink, const HttpGetOptions& options,
                     HttpAnswerHead* head) {
    if (head) *head = HttpAnswerHead();
    const QUrl u(url, QUrl::TolerantMode);
    if (!usableUrl(u)) return Status::error(kTransferInvalidUrl, QStringLiteral("invalid address"));
    const auto cancelled = [&options] { return options.cancel && options.cancel->cancelled(); };
    if (cancelled()) return Status::error(kTransferCancelled, QStringLiteral("cancelled"));
    QNetworkRequest request = requestFor(u, options.userAgent);
    if (options.sameSiteRedirectsOnly)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
    QPointer<QNetworkReply> reply = manager()->get(request);
    reply->setReadBufferSize(kReplyBufferBytes);
    QString refusedRedirect;  // where a redirect to another site would have led
    if (options.sameSiteRedirectsOnly) {
        QNetworkReply* r = reply;
        QObject::connect(r, &QNetworkReply::redirected, r,
                         [r, u, &refusedRedirect](const QUrl& to) {
                             const QUrl target = u.resolved(to);
                             if (sameSite(u, target))
                                 emit r->redirectAllowed();
                             else
                                 refusedRedirect = target.toString();
                         });
    }
    const QEventLoop::ProcessEventsFlags flags =
        options.excludeUserInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
    const qint64 idleMs = qint64(std::max(options.idleTimeoutSecs, 1)) * httpSecondMs();
    const qint64 readSize = std::max(options.readSize, 1);
    QElapsedTimer idle;
    idle.start();
    qint64 total = 0;
    Status result;
    while (reply && result.ok()) {
        // Bytes to read come from the final answer (redirects are behind us): its headers hold.
        if (head && head->status == 0 && reply->bytesAvailable() > 0) noteHead(reply, head);
        while (reply && reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(readSize);
            total += piece.size();
            idle.restart();
            if (total > options.maxBytes) {
                result = Status::error(kTransferTooLarge, QStringLiteral("answer too large"));
                break;
            }
            if (sink && !sink(piece, total)) {
                result = Status::error(kTransferCancelled, QStringLiteral("cancelled"));
                break;
            }
        }
        if (!result.ok() || !reply) break;
        if (!refusedRedirect.isEmpty()) {
            result = Status::error(
                kTransferRedirectRefused,
                QStringLiteral("redirect to another site refused: ") + refusedRedirect);
            break;
        }
        if (reply->isFinished()) break;
        if (cancelled()) {
            result = Status::error(kTransferCancelled, QStringLiteral("cancelled"));
            break;
        }
        if (idle.elapsed() >= idleMs) {
            result = Status::error(kTransferTimedOut, QStringLiteral("request timed out"));
            break;
        }
        waitEventsWith(50, flags);
    }
    if (result.ok() && !reply)
        result = Status::error(kTransferFailed, QStringLiteral("transfer lost"));
    if (result.ok()) {
        if (head && head->status == 0) noteHead(reply, head);
        const int status = httpStatusOf(reply);
        if (status >= 400)
            result = Status::error(status, QString::number(status) + QStringLiteral(" http error"));
        else if (reply->error() != QNetworkReply::NoError)
            result = Status::error(codeOf(reply->error()), reply->errorString());
    }
    dropReply(reply);
    return result;
}

Status httpGetBytes(const QString& url, QByteArray* body, const HttpGetOptions& options,
                    const std::function<void(qint64)>& progress) {
    QByteArray received;
    Status st = httpGetStream(
        url,
        [&](const QByteArray& piece, qint64 total) {
            received += piece;
            if (progress) progress(total);
            return true;
        },
        options);
    if (body) *body = std::move(received);
    return st;
}

}  // namespace platform
