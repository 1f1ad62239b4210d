/*
 * Tracks connections weakly, so the group never keeps one alive, and cancels any still alive when
 * the group is destroyed; also turns a reply body into a JSON object, or nothing if it isn't valid
 * UTF-8, isn't valid JSON, or isn't an object at the top level.
 */
#include "platform/foundation/URLReply.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace platform {

URLConnectionGroup::~URLConnectionGroup()
{
    for (const auto& weak : m_connections) {
        if (auto connection = weak.lock())
            connection->cancel();
    }
}

void URLConnectionGroup::add(const std::shared_ptr<URLConnection>& connection)
{
    // Expired entries are dropped on each add so the list doesn't grow with finished connections.
    m_connections.removeIf([](const std::weak_ptr<URLConnection>& weak) { return weak.expired(); });
    m_connections.append(connection);
}

void URLConnectionGroup::forget(const URLConnection& connection)
{
    // Also drops expired entries while removing this one.
    m_connections.removeIf([&](const std::weak_ptr<URLConnection>& weak) {
        auto c = weak.lock();
        return !c || c.get() == &connection;
    });
}

std::optional<QJsonObject> replyJsonObject(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(body);
    // Any invalid UTF-8 sequence rejects the whole body.
    if (decoder.hasError())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A top-level array or scalar also yields nothing.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace platform
