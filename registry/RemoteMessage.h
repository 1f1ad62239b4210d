#pragma once
// One notice about the user's devices or cities, from the notice service's list or from a
// push notification. Kept in the local notice store as a keyed archive of class
// "RemoteMessage" with the keys "RMSG_messageID", "RMSG_title", "RMSG_subtitle",
// "RMSG_message", "RMSG_publishDate", "RMSG_messageType", "RMSG_contentData" and
// "RMSG_hasBeenRead".
//
// Types: 1 and 2 name a device and 3 and 4 a city (the device id or the city's notice-service
// id in ContentData); any other value names nothing. Main thread.

#include "platform/foundation/KeyedArchive.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>

class RemoteMessage : public platform::Codable {
public:
    static const QString kClassName; // "RemoteMessage"

    // No texts, no date, type 0, unread.
    RemoteMessage() = default;

    // The notice id: the decimal text of the service's number; the key of the store.
    const QString& MID() const { return m_MID; }
    void setMID(const QString& v) { m_MID = v; }
    const QString& Title() const { return m_Title; }
    void setTitle(const QString& v) { m_Title = v; }
    const QString& SubTitle() const { return m_SubTitle; }
    void setSubTitle(const QString& v) { m_SubTitle = v; }
    const QString& Message() const { return m_Message; }
    void setMessage(const QString& v) { m_Message = v; }
    // When the notice was created (service list) or received (push); invalid: none.
    const QDateTime& PublishDate() const { return m_PublishDate; }
    void setPublishDate(const QDateTime& v) { m_PublishDate = v; }
    int32_t MsgType() const { return m_MsgType; }
    void setMsgType(int32_t v) { m_MsgType = v; }
    const QString& ContentData() const { return m_ContentData; }
    void setContentData(const QString& v) { m_ContentData = v; }
    bool hasBeenRead() const { return m_hasBeenRead; }
    void setHasBeenRead(bool v) { m_hasBeenRead = v; }

    QString className() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    // Missing keys give none, 0 or NO.
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    QString m_MID;
    QString m_Title;
    QString m_SubTitle;
    QString m_Message;
    QDateTime m_PublishDate;
    int32_t m_MsgType = 0;
    QString m_ContentData;
    bool m_hasBeenRead = false;
};

using RemoteMessagePtr = std::shared_ptr<RemoteMessage>;
