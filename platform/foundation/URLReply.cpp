#include "platform/foundation/URLReply.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace platform {

std::optional<QJsonObject> replyJsonObject(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace platform
