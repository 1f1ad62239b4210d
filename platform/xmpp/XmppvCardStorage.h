#pragma once
// vCards (vcard-temp, XEP-0054) fetched by the vCard module, per account and contact,
// with the SHA-1 of each photo for avatar updates (XEP-0153). Kept in memory for the
// life of the process; one shared instance serves every stream. Thread-safe.

#include "platform/xmpp/XmlElement.h"
#include "platform/xmpp/XmppJID.h"

#include <QHash>

#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class XmppvCardStorage {
public:
    static std::shared_ptr<XmppvCardStorage> sharedInstance();

    std::optional<XmlElement> vCardTempForJID(const XmppJID& jid, const XmppJID& account) const;
    void setvCardTemp(const XmlElement& vCard, const XmppJID& jid, const XmppJID& account);
    void clearvCardTempForJID(const XmppJID& jid, const XmppJID& account);
    // The lower-case hex SHA-1 of the stored photo, an empty string for a vCard without a
    // photo, or a null string when no vCard is stored.
    QString photoHashForJID(const XmppJID& jid, const XmppJID& account) const;

    // The decoded photo of a vCard (PHOTO/BINVAL), empty when there is none.
    static QByteArray photoData(const XmlElement& vCard);
    static QString photoHash(const QByteArray& photo);

private:
    static QString key(const XmppJID& jid, const XmppJID& account);
    mutable std::mutex m_mutex;
    QHash<QString, XmlElement> m_vCards;
};

} // namespace platform
