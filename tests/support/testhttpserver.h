#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class QTcpServer;
class QTcpSocket;

// What a test server received: one GET.
struct TestHttpRequest {
    QByteArray method;
    QByteArray target;                     // as sent: path and query, percent-encoded
    QString path;                          // decoded path without the query
    QString query;                         // decoded query (after "?"); "+" stays "+"
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

// How the server answers one request, faults included.
struct TestHttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain";
    int delayMs = 0;              // wait this long before answering (past a client's time-out)
    int truncateAt = -1;          // announce the whole body, send only this many bytes, then close
    bool dropConnection = false;  // close without any answer
    bool unannounced = false;     // no Content-Length: the body ends where the connection closes
    bool chunked = false;         // the body as one chunk and the chunked end
    int pieceSize = 0;            // send the body in pieces of this size ...
    int pieceDelayMs = 0;         // ... with this pause between them
    QByteArray location;          // a Location header: where a redirect leads

    static TestHttpResponse text(const QByteArray& body, int status = 200) {
        TestHttpResponse r;
        r.body = body;
        r.status = status;
        return r;
    }
    static TestHttpResponse redirect(const QByteArray& to, int status = 302) {
        TestHttpResponse r = text("", status);
        r.location = to;
        return r;
    }
    static TestHttpResponse html(const QByteArray& body, int status = 200) {
        TestHttpResponse r = text(body, status);
        r.contentType = "text/html";
        return r;
    }
};

// A small HTTP/1.1 server on 127.0.0.1 for network tests. It lives on the thread that made it
// and serves from that thread's message loop, which the program's HTTP layer keeps running while
// it waits. Routes are keyed by the exact decoded path; unknown paths answer 404. Every request is
// recorded.
class TestHttpServer : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<TestHttpResponse(const TestHttpRequest&)>;

    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    // Listens on 127.0.0.1 at a free port.
    [[nodiscard]] bool start();
    // Stops listening (a later connection is refused).
    void close();
    quint16 port() const;
    // "127.0.0.1:<port>", the form a host setting takes.
    QString hostPort() const;
    // "http://127.0.0.1:<port>" + path.
    QString url(const QString& pathAndQuery) const;

    // The same answer every time.
    void route(const QString& path, const TestHttpResponse& response);
    // Answers in turn; the last one repeats.
    void routeSequence(const QString& path, std::vector<TestHttpResponse> responses);
    // Computed from the request.
    void routeHandler(const QString& path, Handler handler);
    void clearRoutes();

    std::vector<TestHttpRequest> requests() const { return requests_; }
    int requestCount() const { return static_cast<int>(requests_.size()); }
    int requestCount(const QString& path) const;
    void clearRequests() { requests_.clear(); }

  private:
    struct Route {
        std::vector<TestHttpResponse> sequence;
        size_t next = 0;
        Handler handler;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    TestHttpResponse answerFor(const TestHttpRequest& request);
    static void send(QTcpSocket* socket, const TestHttpResponse& response);
    static void sendPieces(QTcpSocket* socket, QByteArray rest, int size, int delayMs);

    QTcpServer* server_ = nullptr;
    std::map<QString, Route> routes_;
    std::vector<TestHttpRequest> requests_;
};
