#pragma once
// What the clients of URLConnection share: a delegate that hands a connection's callbacks on
// to their owner while the owner lives, the group of an owner's connections in flight, and the
// reading of a finished reply as a JSON object.
//
// A connection keeps its delegate until it ends; with the relay as the delegate, a question in
// flight does not keep its owner (a fetcher, a model) alive, and an owner let go of hears
// nothing more: its group cancels what is still running. Main thread, as the connections'
// callbacks.

#include "platform/foundation/URLConnection.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

#include <memory>
#include <optional>

namespace platform {

// Owner: anything with the four connection callbacks of URLConnectionDelegate.
template <class Owner>
class URLConnectionRelay : public URLConnectionDelegate {
public:
    explicit URLConnectionRelay(std::weak_ptr<Owner> owner) : m_owner(std::move(owner)) {}
    void connectionDidReceiveResponse(URLConnection& c, const URLResponse& r) override
    {
        if (auto owner = m_owner.lock())
            owner->connectionDidReceiveResponse(c, r);
    }
    void connectionDidReceiveData(URLConnection& c, const QByteArray& data) override
    {
        if (auto owner = m_owner.lock())
            owner->connectionDidReceiveData(c, data);
    }
    void connectionDidFinishLoading(URLConnection& c) override
    {
        if (auto owner = m_owner.lock())
            owner->connectionDidFinishLoading(c);
    }
    void connectionDidFailWithError(URLConnection& c, const URLError& e) override
    {
        if (auto owner = m_owner.lock())
            owner->connectionDidFailWithError(c, e);
    }

private:
    std::weak_ptr<Owner> m_owner;
};

// The connections an owner has started, each known weakly; those still running are cancelled
// when the group goes (with its owner).
class URLConnectionGroup {
public:
    URLConnectionGroup() = default;
    ~URLConnectionGroup();
    URLConnectionGroup(const URLConnectionGroup&) = delete;
    URLConnectionGroup& operator=(const URLConnectionGroup&) = delete;

    // Starts the request with `tag`, its callbacks relayed to the owner, and keeps the
    // connection; nothing for a request without a valid URL.
    template <class Owner>
    void start(const URLRequest& request, int64_t tag, const std::weak_ptr<Owner>& owner)
    {
        if (!request.URL().isValid())
            return;
        auto connection = URLConnection::connectionWithRequest(request, std::make_shared<URLConnectionRelay<Owner>>(owner), false);
        if (!connection)
            return;
        connection->setTag(tag);
        add(connection);
        connection->start();
    }
    // Lets go of the connection (and of those that have ended).
    void forget(const URLConnection& connection);

private:
    void add(const std::shared_ptr<URLConnection>& connection);

    QList<std::weak_ptr<URLConnection>> m_connections;
};

// The body of a finished reply as a JSON object; none when it is not UTF-8 text (strictly) or
// not a JSON object.
std::optional<QJsonObject> replyJsonObject(const QByteArray& body);

} // namespace platform
