#pragma once
// The entity-capabilities cache (XEP-0115): disco#info answers keyed by their verified
// hash ("sha-1" + ver), kept in Library/Caches/XMPPCapabilities.json across runs, and which
// address advertises which hash (for the life of the process). One shared instance serves
// every stream. Thread-safe.

#include "platform/xmpp/XmlElement.h"
#include "platform/xmpp/XmppJID.h"

#include <QHash>

#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class XmppCapabilitiesStorage {
public:
    // `file`: where verified answers are kept; empty means <Caches>/XMPPCapabilities.json.
    explicit XmppCapabilitiesStorage(const QString& file = {});
    static std::shared_ptr<XmppCapabilitiesStorage> sharedInstance();

    bool areCapabilitiesKnownForVer(const QString& ver, const QString& hash) const;
    std::optional<XmlElement> capabilitiesForVer(const QString& ver, const QString& hash) const;
    // Only for answers whose hash was verified.
    void setCapabilitiesForVer(const XmlElement& query, const QString& ver, const QString& hash);

    void setVerForJID(const QString& ver, const QString& hash, const XmppJID& jid, const XmppJID& account);
    void clearCapabilitiesForJID(const XmppJID& jid, const XmppJID& account);
    // The capabilities an address advertised (its hash must be known).
    std::optional<XmlElement> capabilitiesForJID(const XmppJID& jid, const XmppJID& account) const;

private:
    void loadLocked() const;
    void saveLocked() const;

    QString m_file;
    mutable std::mutex m_mutex;
    mutable bool m_loaded = false;
    mutable QHash<QString, XmlElement> m_byVer;  // "hash\nver" -> query
    QHash<QString, QString> m_verByJID;          // "account\njid" -> "hash\nver"
};

} // namespace platform
