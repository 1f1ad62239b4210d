#pragma once
// An in-process HTTP transport for unit tests. While a FakeUrlTransport is installed, every
// URLConnection of the process (asynchronous and synchronous) is answered from its table
// instead of the network, and every request is recorded. Answers come as a server's would:
// on the main thread from the run loop, never inside the call that sent the request, after
// a delay measured on the run-loop clock (a test's VirtualClock). The connection's own rules
// (idle time-out, delegate order, tag, refusal of unsupported URLs) still apply on top.
//
// Main thread, except that synchronous loads run on the worker that sends them.

#include "platform/foundation/URLConnection.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qbtest {

// What a request gets.
struct FakeUrlReply {
    int status = 200;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers;   // names in lower case
    double delay = 0;                        // run-loop seconds before the answer
    std::optional<platform::URLError> error; // fails with this (after the delay) instead
    bool hold = false;                       // never answers: the load ends by cancel or time-out

    static FakeUrlReply json(const QJsonObject& body, int status = 200);
    static FakeUrlReply json(const QJsonArray& body, int status = 200);
    static FakeUrlReply bytes(const QByteArray& body, int status = 200);
    // A failure to load, CannotConnectToHost by default (what a closed port gives).
    static FakeUrlReply failure(int code = platform::URLError::CannotConnectToHost);
    static FakeUrlReply held();
    // This reply, answered after `seconds` of run-loop time.
    FakeUrlReply after(double seconds) const;
};

// A request as the transport saw it.
struct FakeUrlRequest {
    platform::URLRequest request; // all of it: headers, timeout, cache policy
    QString method;
    QString path;  // without the leading "/"
    QString query; // encoded, as sent
    QByteArray body;
    bool synchronous = false;
    double sentAt = 0; // Clock::monotonicSeconds() when it was sent

    QString param(const QString& name) const; // decoded query value (null when absent)
    bool hasParam(const QString& name) const;
};

class FakeUrlTransport {
public:
    // Makes a table and installs it as the transport of every new load, until it is
    // destroyed (then the transport installed before it comes back).
    static std::shared_ptr<FakeUrlTransport> install();
    ~FakeUrlTransport();
    FakeUrlTransport(const FakeUrlTransport&) = delete;
    FakeUrlTransport& operator=(const FakeUrlTransport&) = delete;

    // Answers requests with `method` ("" for any) whose URL matches `pattern`: a path, which
    // the URL's path must end with at a "/" (with a leading "/" it must be the whole path),
    // optionally followed by "?name=value&..." items the query must carry too (decoded, in
    // any order, other items allowed). The rule added last wins.
    void on(const QString& method, const QString& pattern, const FakeUrlReply& reply);
    // The same for one request only.
    void once(const QString& method, const QString& pattern, const FakeUrlReply& reply);
    // What requests matching no rule get; by default FakeUrlReply::failure() (a closed port).
    void setUnmatchedReply(const FakeUrlReply& reply);
    void clearRules();

    // The recorded requests, in the order they were sent; those matching a pattern (as
    // above, any method).
    QList<FakeUrlRequest> requests() const;
    QList<FakeUrlRequest> requests(const QString& pattern) const;
    int count(const QString& pattern) const;
    void clearRequests();

    struct State;

private:
    FakeUrlTransport();
    std::shared_ptr<State> m_state;
    platform::URLTransport::Factory m_previous;
};

} // namespace qbtest
