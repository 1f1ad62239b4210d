#pragma once
// Entity capabilities (XEP-0115). Our available presences carry a <c/> with the hash of our
// own service discovery answer, and we answer disco#info queries. A contact's advertised
// hash is looked up in the capabilities store; an unknown one is fetched from the contact
// (when autoFetchHashedCapabilities) and kept only if the answer hashes to the advertised
// value. Advertisements without a hash (or with an unsupported one) are fetched only when
// autoFetchNonHashedCapabilities is on, and never cached by hash.

#include "platform/xmpp/XmppCapabilitiesStorage.h"
#include "platform/xmpp/XmppModule.h"
#include "platform/xmpp/XmppMulticastDelegate.h"

#include <QSet>

namespace platform {

class XmppCapabilities;

class XmppCapabilitiesDelegate {
public:
    virtual ~XmppCapabilitiesDelegate() = default;
    virtual void xmppCapabilitiesDidDiscoverCapabilitiesForJID(XmppCapabilities& sender, const XmlElement& caps,
                                                               const XmppJID& jid) {}
};

class XmppCapabilities : public XmppModule {
public:
    explicit XmppCapabilities(std::shared_ptr<XmppCapabilitiesStorage> storage);

    const std::shared_ptr<XmppCapabilitiesStorage>& xmppCapabilitiesStorage() const { return m_storage; }

    void addDelegate(const std::weak_ptr<XmppCapabilitiesDelegate>& delegate, const DispatchQueuePtr& queue);
    void removeDelegate(const XmppCapabilitiesDelegate* delegate);

    bool autoFetchHashedCapabilities() const { return m_autoFetchHashed; }
    void setAutoFetchHashedCapabilities(bool on) { m_autoFetchHashed = on; }
    bool autoFetchNonHashedCapabilities() const { return m_autoFetchNonHashed; }
    void setAutoFetchNonHashedCapabilities(bool on) { m_autoFetchNonHashed = on; }

    // Our software's node and identity (set before activation).
    QString myCapabilitiesNode() const { return m_node; }
    void setMyCapabilitiesNode(const QString& node) { m_node = node; }
    void setMyIdentity(const QString& category, const QString& type, const QString& name);

    // Our disco#info answer and its hash.
    XmlElement myCapabilitiesQuery() const;
    QString myCapabilitiesVer() const;

    // Asks the address for its disco#info (without caching by hash).
    void fetchCapabilitiesForJID(const XmppJID& jid);

    // XEP-0115 section 5: the verification string and its base64 hash of a disco#info
    // query; empty when the answer is not acceptable for caching (duplicate identities,
    // features or form types, a FORM_TYPE that is not hidden or not single-valued) or the
    // hash function is not supported ("sha-1" is).
    static QByteArray verificationString(const XmlElement& query, bool* valid = nullptr);
    static QString hashCapabilitiesFromQuery(const XmlElement& query, const QString& hashAlgorithm);

protected:
    bool handleIQ(const XmppIQ& iq) override;
    void handlePresence(const XmppPresence& presence) override;
    void willSendPresence(XmppPresence& presence) override;
    void streamDidDisconnect(const QString& error, bool byClient) override;
    QStringList discoFeatures() const override;

private:
    XmppJID account() const;
    void fetch(const XmppJID& jid, const QString& node, const QString& ver, const QString& hash);
    void discovered(const XmlElement& query, const XmppJID& jid);

    std::shared_ptr<XmppCapabilitiesStorage> m_storage;
    std::atomic<bool> m_autoFetchHashed{true};
    std::atomic<bool> m_autoFetchNonHashed{false};
    QString m_node = QStringLiteral("urn:quellbreeze:xmpp");
    QString m_category = QStringLiteral("client");
    QString m_type = QStringLiteral("phone");
    QString m_name = QStringLiteral("Quellbreeze");
    QSet<QString> m_fetchingVers; // main thread
    XmppMulticastDelegate<XmppCapabilitiesDelegate> m_delegates;
};

} // namespace platform
