/*
 * Gives RemoteMessage its keyed-archive form. A registration made at static initialisation lets
 * the unarchiver build the class from the name "RemoteMessage". encodeWithCoder and initWithCoder
 * write and read the eight fields under the same fixed "RMSG_" keys.
 */
#include "registry/RemoteMessage.h"

namespace {
// Runs before main, so the class is known by the time the store decodes its entries with
// "RemoteMessage" as the allowed name.
[[maybe_unused]] const bool g_registered =
    platform::KeyedUnarchiver::registerClass<RemoteMessage>(QStringLiteral("RemoteMessage"));
} // namespace

const QString RemoteMessage::kClassName = QStringLiteral("RemoteMessage");

QString RemoteMessage::className() const
{
    return kClassName;
}

void RemoteMessage::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // Each key here must match its twin in initWithCoder; renaming one side makes stored notices
    // lose that field on the next load.
    coder.encodeString(m_MID, QStringLiteral("RMSG_messageID"));
    coder.encodeString(m_Title, QStringLiteral("RMSG_title"));
    coder.encodeString(m_SubTitle, QStringLiteral("RMSG_subtitle"));
    coder.encodeString(m_Message, QStringLiteral("RMSG_message"));
    coder.encodeDate(m_PublishDate, QStringLiteral("RMSG_publishDate"));
    coder.encodeInt32(m_MsgType, QStringLiteral("RMSG_messageType"));
    coder.encodeString(m_ContentData, QStringLiteral("RMSG_contentData"));
    coder.encodeBool(m_hasBeenRead, QStringLiteral("RMSG_hasBeenRead"));
}

bool RemoteMessage::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_MID = coder.decodeString(QStringLiteral("RMSG_messageID"));
    m_Title = coder.decodeString(QStringLiteral("RMSG_title"));
    m_SubTitle = coder.decodeString(QStringLiteral("RMSG_subtitle"));
    m_Message = coder.decodeString(QStringLiteral("RMSG_message"));
    m_PublishDate = coder.decodeDate(QStringLiteral("RMSG_publishDate"));
    m_MsgType = coder.decodeInt32(QStringLiteral("RMSG_messageType"));
    m_ContentData = coder.decodeString(QStringLiteral("RMSG_contentData"));
    m_hasBeenRead = coder.decodeBool(QStringLiteral("RMSG_hasBeenRead"));
    // Returns true on every path, so nothing read here can make a decode fail.
    return true;
}
