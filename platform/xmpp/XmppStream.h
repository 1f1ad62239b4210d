#pragma once
// An XMPP client stream (RFC 6120) over TCP with STARTTLS: connection, TLS with a server
// certificate that must pass verification, SASL authentication (SCRAM-SHA-1; PLAIN only
// inside TLS), resource binding, in-band registration (XEP-0077), stanza routing to the
// activated modules and to the delegates, and IQ request tracking.
//
// The stream lives on the main thread; its socket and state change only there. Delegates
// are called asynchronously on the queue they were added with. The public operations may
// be called from any thread: those that change the stream are carried over to the main
// thread, and the state queries are safe everywhere.
//
// Hold the stream in a std::shared_ptr (std::make_shared<XmppStream>()).
//
// Inside, XmppTransport holds the socket, TLS and the XML framing, XmppNegotiator the way
// from an open socket to a bound resource, and XmppIQTracker the requests awaiting replies;
// the stream itself routes stanzas and carries calls over to the main thread.

#include "platform/xmpp/XmlElement.h"
#include "platform/xmpp/XmppJID.h"
#include "platform/xmpp/XmppServerTrust.h"
#include "platform/xmpp/XmppStanza.h"
#include "platform/xmpp/XmppTlsSettings.h"

#include "platform/foundation/DispatchQueue.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class XmppModule;
class XmppStream;

class XmppStreamDelegate {
public:
    virtual ~XmppStreamDelegate() = default;

    virtual void xmppStreamSocketDidConnect(XmppStream& sender) {}
    virtual void xmppStreamWillSecureWithSettings(XmppStream& sender, XmppTlsSettings& settings) {}
    // Asked of the first delegate when a delegate set manuallyEvaluateTrust. The handler may
    // be called from any thread, once. The default verifies the chain on a global queue.
    virtual void xmppStreamDidReceiveTrustCompletionHandler(XmppStream& sender, const XmppServerTrustPtr& trust,
                                                            std::function<void(bool)> completionHandler);
    virtual void xmppStreamDidSecure(XmppStream& sender) {}
    // The stream is open and secured: ready to authenticate or register.
    virtual void xmppStreamDidConnect(XmppStream& sender) {}
    virtual void xmppStreamDidRegister(XmppStream& sender) {}
    // `error` is the server's reply (an iq of type "error"), or a local <error/> element.
    virtual void xmppStreamDidNotRegister(XmppStream& sender, const XmlElement& error) {}
    virtual void xmppStreamDidAuthenticate(XmppStream& sender) {}
    // `error` is the server's SASL <failure/>, or a local one when the server was not
    // authentic (its SCRAM signature did not match).
    virtual void xmppStreamDidNotAuthenticate(XmppStream& sender, const XmlElement& error) {}
    // Return true when the delegate has handled the IQ (and, for a get or set, replied).
    // A get or set that no module or delegate handles is answered "service-unavailable".
    virtual bool xmppStreamDidReceiveIQ(XmppStream& sender, const XmppIQ& iq) { return false; }
    virtual void xmppStreamDidReceiveMessage(XmppStream& sender, const XmppMessage& message) {}
    virtual void xmppStreamDidReceivePresence(XmppStream& sender, const XmppPresence& presence) {}
    // A stream error (<stream:error/>); the stream is closed right after.
    virtual void xmppStreamDidReceiveError(XmppStream& sender, const XmlElement& error) {}
    // `error` is null when this side asked to disconnect.
    virtual void xmppStreamDidDisconnectWithError(XmppStream& sender, const QString& error) {}
};

class XmppStream : public std::enable_shared_from_this<XmppStream> {
public:
    // A connection attempt without a time limit.
    static constexpr double kTimeoutNone = -1;
    static constexpr uint16_t kDefaultPort = 5222;

    XmppStream();
    ~XmppStream();
    XmppStream(const XmppStream&) = delete;
    XmppStream& operator=(const XmppStream&) = delete;

    void addDelegate(const std::weak_ptr<XmppStreamDelegate>& delegate, const DispatchQueuePtr& queue);
    void removeDelegate(const XmppStreamDelegate* delegate);

    // Configuration, set before connecting.
    QString hostName() const;
    void setHostName(const QString& host);
    uint16_t hostPort() const;
    void setHostPort(uint16_t port);
    // The server's domain, used for the stream header and the certificate check when the
    // own JID is not set yet (its domain wins once it is). Defaults to the host name.
    QString domain() const;
    void setDomain(const QString& domain);
    XmppStartTLSPolicy startTLSPolicy() const;
    void setStartTLSPolicy(XmppStartTLSPolicy policy);
    // Kept for callers written for mobile platforms; sockets here never need it.
    bool enableBackgroundingOnSocket() const;
    void setEnableBackgroundingOnSocket(bool enable);

    // The own address. Before authentication it names the account; after resource binding
    // it is the full address the server bound.
    XmppJID myJID() const;
    void setMyJID(const XmppJID& jid);

    // Starts connecting. False, with `error` set, when the stream is not disconnected or is
    // not configured; the outcome of a started attempt arrives through the delegates.
    bool connectWithTimeout(double timeout, QString* error = nullptr);
    // Closes the stream (the closing tag is sent and pending data flushed) and reports
    // xmppStreamDidDisconnectWithError with a null error.
    void disconnect();

    bool isDisconnected() const;
    bool isConnecting() const;
    // Negotiated: open and secured (as the policy asks), authenticated or not.
    bool isConnected() const;
    bool isAuthenticating() const;
    bool isAuthenticated() const;
    bool isSecure() const;

    // The server's features of the current stream (main thread).
    XmlElement streamFeatures() const;
    bool supportsInBandRegistration() const;
    QStringList supportedAuthenticationMechanisms() const;

    // Authenticates the account of myJID(). Needs a connected, unauthenticated stream.
    bool authenticateWithPassword(const QString& password, QString* error = nullptr);
    // Registers the account of myJID() in band. Needs a connected, unauthenticated stream
    // on a server that offers registration.
    bool registerWithPassword(const QString& password, QString* error = nullptr);

    // Sends a stanza. Needs a connected stream; stanzas other than the registration are
    // sent only once authenticated. Available presences pass through the modules first.
    void sendElement(const XmlElement& element);

    // Sends an IQ get or set and calls `handler` on the main thread with the reply (a
    // result or an error from the addressee), or with nothing when the time runs out
    // (`timeout` seconds; kTimeoutNone waits as long as the stream lasts) or the stream
    // closes. A reply from anyone but the addressee is not taken as the reply.
    using IQHandler = std::function<void(const std::optional<XmppIQ>& response)>;
    void sendIQ(const XmppIQ& iq, IQHandler handler, double timeout = 30.0);

    // The service discovery features of the activated modules.
    QStringList discoFeatures() const;

    // Module registration (XmppModule::activate / deactivate).
    void registerModule(const std::shared_ptr<XmppModule>& module);
    void unregisterModule(const XmppModule* module);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

using XmppStreamPtr = std::shared_ptr<XmppStream>;

} // namespace platform
