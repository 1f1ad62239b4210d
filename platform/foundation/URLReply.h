#pragma once
// What the clients of URLConnection share: a delegate that hands a connection's callbacks on
// to their owner while the owner lives, and the reading of a finished reply as a JSON object.
//
// A connection keeps its delegate until it ends; with the relay as the delegate, a question in
// flight does not keep its owner (a fetcher, a model) alive, and an owner let go of hears
// nothing more. Main thread, as the connections' callbacks.

#include "platform/foundation/URLConnection.h"

#include <QByteArray>
#include <QJsonObject>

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

// The body of a finished reply as a JSON object; none when it is not UTF-8 text (strictly) or
// not a JSON object.
std::optional<QJsonObject> replyJsonObject(const QByteArray& body);

} // namespace platform
