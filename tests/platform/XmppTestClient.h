#pragma once
// A client for the XMPP integration tests: a stream configured from the app's settings and
// a delegate that records what the stream reports.

#include "platform/xmpp/XmppCapabilities.h"
#include "platform/xmpp/XmppPing.h"
#include "platform/xmpp/XmppReconnect.h"
#include "platform/xmpp/XmppRoster.h"
#include "platform/xmpp/XmppStream.h"
#include "platform/xmpp/XmppvCardAvatarModule.h"
#include "platform/xmpp/XmppvCardTempModule.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace qbtest {

class StreamRecorder : public platform::XmppStreamDelegate {
public:
    void xmppStreamDidConnect(platform::XmppStream&) override { add("connect"); }
    void xmppStreamDidSecure(platform::XmppStream&) override { add("secure"); }
    void xmppStreamDidRegister(platform::XmppStream&) override { add("register"); }
    void xmppStreamDidNotRegister(platform::XmppStream&, const platform::XmlElement& error) override;
    void xmppStreamDidAuthenticate(platform::XmppStream&) override { add("authenticate"); }
    void xmppStreamDidNotAuthenticate(platform::XmppStream&, const platform::XmlElement& error) override;
    void xmppStreamDidDisconnectWithError(platform::XmppStream&, const QString& error) override;
    void xmppStreamWillSecureWithSettings(platform::XmppStream&, platform::XmppTlsSettings& settings) override;
    void xmppStreamDidReceiveTrustCompletionHandler(platform::XmppStream&, const platform::XmppServerTrustPtr& trust,
                                                    std::function<void(bool)> handler) override;
    bool xmppStreamDidReceiveIQ(platform::XmppStream&, const platform::XmppIQ& iq) override;
    void xmppStreamDidReceiveMessage(platform::XmppStream&, const platform::XmppMessage& message) override;
    void xmppStreamDidReceivePresence(platform::XmppStream&, const platform::XmppPresence& presence) override;

    QStringList events() const;
    bool has(const QString& event) const { return events().contains(event); }
    int count(const QString& event) const { return static_cast<int>(events().count(event)); }
    bool hasPrefix(const QString& prefix) const;
    int countPrefix(const QString& prefix) const;

    // Trust: ask for the decision (manuallyEvaluateTrust), the peer name to check, and the
    // answer this delegate gives (it only ever narrows what verification allows).
    bool evaluateTrustManually = true;
    QString peerNameOverride;
    bool answerTrust = true;
    // Answer without evaluating (a careless delegate): the stream must still verify.
    bool answerWithoutEvaluating = false;
    std::atomic<bool> trustAskedOnMainThread{true};
    std::atomic<bool> trustEvaluatedOnMainThread{true};

    // Answers IQs in the delegate (returns whether it did).
    std::function<bool(platform::XmppStream&, const platform::XmppIQ&)> iqResponder;

    std::vector<platform::XmppIQ> iqs;
    std::vector<platform::XmppMessage> messages;
    std::vector<platform::XmppPresence> presences;

private:
    void add(const QString& e);
    mutable std::mutex m_mutex;
    QStringList m_events;
};

// Records what the roster, capabilities and avatar modules report.
class ModuleRecorder : public platform::XmppRosterDelegate,
                       public platform::XmppCapabilitiesDelegate,
                       public platform::XmppvCardAvatarDelegate {
public:
    void xmppRosterDidReceiveBuddyRequest(platform::XmppRoster& sender, const platform::XmppPresence& presence) override;
    void xmppRosterDidEndPopulating(platform::XmppRoster&) override { ++rosterPopulated; }
    void xmppRosterDidReceiveRosterPush(platform::XmppRoster&, const platform::XmppIQ& iq) override { pushes.push_back(iq); }
    void xmppCapabilitiesDidDiscoverCapabilitiesForJID(platform::XmppCapabilities&, const platform::XmlElement& caps,
                                                       const platform::XmppJID& jid) override;
    void xmppvCardAvatarModuleDidReceivePhotoForJID(platform::XmppvCardAvatarModule&, const QByteArray& photo,
                                                    const platform::XmppJID& jid) override;

    bool acceptBuddies = true;
    std::vector<platform::XmppPresence> buddyRequests;
    std::vector<platform::XmppIQ> pushes;
    int rosterPopulated = 0;
    std::vector<std::pair<platform::XmppJID, platform::XmlElement>> capabilities;
    std::vector<std::pair<platform::XmppJID, QByteArray>> photos;
};

struct TestClient {
    // user: the account name; the host, port and domain come from the settings the fixture wrote.
    TestClient(const QString& user, const QString& resource = QStringLiteral("test"));
    ~TestClient();

    bool connect();                          // until "connect" (or a disconnect)
    bool registerAccount(const QString& password);
    bool login(const QString& password);     // until "authenticate" (or a failure)
    bool connectAndLogin(const QString& password, bool registerFirst);

    // Activates the roster (store in `rosterDir`), capabilities, ping, vCard and avatar
    // modules, all reporting to `modules`.
    void activateModules(const QString& rosterDir);

    std::shared_ptr<platform::XmppStream> stream;
    std::shared_ptr<StreamRecorder> recorder;

    std::shared_ptr<ModuleRecorder> modules;
    std::shared_ptr<platform::XmppRosterStorage> rosterStorage;
    std::shared_ptr<platform::XmppRoster> roster;
    std::shared_ptr<platform::XmppCapabilitiesStorage> capsStorage;
    std::shared_ptr<platform::XmppCapabilities> capabilities;
    std::shared_ptr<platform::XmppPing> ping;
    std::shared_ptr<platform::XmppvCardTempModule> vCardTemp;
    std::shared_ptr<platform::XmppvCardAvatarModule> avatar;
};

} // namespace qbtest
