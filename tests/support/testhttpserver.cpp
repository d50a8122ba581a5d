/*
 * A loopback HTTP server for tests. QTcpServer hands over each connection, and the connection's
 * readyRead appends bytes to a buffer kept as a socket property until the head's blank line
 * arrives. The request is then parsed, recorded and matched to a route by its decoded path. The
 * chosen response is written at once, after a delay or in timed pieces. Its fault flags can drop
 * the connection, cut the body short, leave out the length or use chunked framing. Each connection
 * carries one request, and the answer closes it.
 */
#include "testhttpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

// Per-socket state lives in dynamic properties on the socket itself, so it goes away with the
// socket and needs no map.
const char* kBufferProperty = "testHttpBuffer";
const char* kAnsweredProperty = "testHttpAnswered";

// A status not listed here, such as 418, goes out as "418 Status".
QByteArray reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Parses the request head; false while it is incomplete.
[[nodiscard]] bool parseHead(const QByteArray& buffer, TestHttpRequest* request) {
    // Only the head is parsed; bytes after the blank line are ignored, and a head without one
    // makes the caller keep buffering.
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return false;
    // The split is on '\n' alone, so each line keeps its '\r' until trimmed() removes it.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // For example, "GET /a%20b?x=%2B HTTP/1.1" gives method "GET" and target "/a%20b?x=%2B". Any
    // part that is missing comes back empty from value().
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request->method = first.value(0);
    request->target = first.value(1);
    // The split at the first '?' comes before decoding, so an encoded %3F stays in the path. In
    // the example, the path is "/a b" and the query is "x=+".
    const int q = request->target.indexOf('?');
    const QByteArray rawPath = q < 0 ? request->target : request->target.left(q);
    request->path = QUrl::fromPercentEncoding(rawPath);
    request->query = q < 0 ? QString() : QUrl::fromPercentEncoding(request->target.mid(q + 1));
    for (int i = 1; i < lines.size(); ++i) {
        // colon > 0 skips lines with no colon and lines that start with one. A repeated header
        // name keeps its last value.
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request->headers.insert(lines[i].left(colon).trimmed().toLower(),
                                    lines[i].mid(colon + 1).trimmed());
    }
    return true;
}

}  // namespace

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
}

TestHttpServer::~TestHttpServer() = default;

// Port 0 lets the system choose a free port, and port() reads it back.
bool TestHttpServer::start() { return server_->listen(QHostAddress::LocalHost, 0); }

void TestHttpServer::close() { server_->close(); }

quint16 TestHttpServer::port() const { return server_->serverPort(); }

QString TestHttpServer::hostPort() const {
    return QStringLiteral("127.0.0.1:") + QString::number(port());
}

QString TestHttpServer::url(const QString& pathAndQuery) const {
    return QStringLiteral("http://") + hostPort() + pathAndQuery;
}

void TestHttpServer::route(const QString& path, const TestHttpResponse& response) {
    // A new route replaces any earlier route for the same path and starts its sequence over.
    routes_[path] = Route{{response}, 0, {}};
}

void TestHttpServer::routeSequence(const QString& path, std::vector<TestHttpResponse> responses) {
    routes_[path] = Route{std::move(responses), 0, {}};
}

void TestHttpServer::routeHandler(const QString& path, Handler handler) {
    routes_[path] = Route{{}, 0, std::move(handler)};
}

void TestHttpServer::clearRoutes() { routes_.clear(); }

// Only the decoded path is compared, so requests with different queries count together.
int TestHttpServer::requestCount(const QString& path) const {
    int n = 0;
    for (const TestHttpRequest& r : requests_)
        if (r.path == path) ++n;
    return n;
}

void TestHttpServer::onNewConnection() {
    // The loop drains every pending connection, because one signal can stand for several.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// A handler comes before a sequence, and an unknown path gets an HTML 404.
TestHttpResponse TestHttpServer::answerFor(const TestHttpRequest& request) {
    auto it = routes_.find(request.path);
    if (it == routes_.end()) return TestHttpResponse::html("<html>Not Found</html>", 404);
    Route& r = it->second;
    if (r.handler) return r.handler(request);
    if (r.sequence.empty()) return TestHttpResponse::text({});
    // Take a sequence of three. next goes 0, 1, 2, 3 and then stops, and min(3, 2) keeps serving
    // the last one: answers 0, 1, 2, 2, 2.
    const TestHttpResponse& resp = r.sequence[std::min(r.next, r.sequence.size() - 1)];
    if (r.next < r.sequence.size()) ++r.next;
    return resp;
}

void TestHttpServer::onReadyRead(QTcpSocket* socket) {
    // Later bytes are read and dropped, so they are neither taken for a second request nor left
    // waiting.
    if (socket->property(kAnsweredProperty).toBool()) {
        socket->readAll();  // one request per connection; the answer closes it
        return;
    }
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    TestHttpRequest request;
    if (!parseHead(buffer, &request)) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    // The socket is marked before a delayed answer is sent, so bytes that arrive during the delay
    // are not parsed again.
    socket->setProperty(kAnsweredProperty, true);
    // Each request is recorded before answering, so dropped and delayed ones count too.
    requests_.push_back(request);
    const TestHttpResponse response = answerFor(request);
    if (response.delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        // The timer's context is the socket, so the call is dropped if the socket is destroyed.
        // The guard and the state check skip sending once the client has hung up.
        QTimer::singleShot(response.delayMs, socket, [guard, response] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState) send(guard, response);
        });
    } else {
        send(socket, response);
    }
}

void TestHttpServer::send(QTcpSocket* socket, const TestHttpResponse& response) {
    // No bytes at all are sent; abort() closes at once.
    if (response.dropConnection) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonOf(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    if (!response.location.isEmpty()) head += "Location: " + response.location + "\r\n";
    // Chunked framing wins over the other options, and unannounced leaves out Content-Length.
    if (response.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!response.unannounced)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    QByteArray body = response.body;
    if (response.chunked)
        body = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
    // The cut comes after the framing and after the head announced the full length. A 100-byte
    // body with truncateAt 40 announces 100 and sends 40.
    if (response.truncateAt >= 0) body = body.left(response.truncateAt);
    if (response.pieceSize > 0) {
        sendPieces(socket, body, response.pieceSize, response.pieceDelayMs);
        return;
    }
    socket->write(body);
    // disconnectFromHost sends any pending data first, then closes.
    socket->disconnectFromHost();
}

// Take 10 bytes with size 4: 4 are sent now, then 4 and 2 after pauses, then the close. flush()
// pushes each piece out at once so the client sees a partial body.
void TestHttpServer::sendPieces(QTcpSocket* socket, QByteArray rest, int size, int delayMs) {
    socket->write(rest.left(size));
    socket->flush();
    rest = rest.mid(size);
    if (rest.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(delayMs, socket, [guard, rest, size, delayMs] {
        if (guard && guard->state() == QAbstractSocket::ConnectedState)
            sendPieces(guard, rest, size, delayMs);
    });
}
