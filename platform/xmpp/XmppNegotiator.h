#pragma once
// What a stream goes through between the open socket and a bound resource: the choice of
// STARTTLS against the policy, SASL authentication (SCRAM-SHA-1 with the server's signature
// checked; PLAIN only inside TLS), in-band registration (XEP-0077) and resource binding with
// the bound address checked against the account. It holds the stream's state; the stream
// (its Host) carries out the writing, the TLS handshake and the IQ round trips, and reports
// the outcomes.
//
// Main thread only, but state() may be read anywhere. Owned by the stream
// (std::make_shared); the Host outlives it.

#include "platform/xmpp/XmlElement.h"
#include "platform/xmpp/XmppJID.h"
#include "platform/xmpp/XmppStanza.h"
#include "platform/xmpp/XmppTlsSettings.h"

#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class XmppScramSha1;

class XmppNegotiator : public std::enable_shared_from_this<XmppNegotiator> {
public:
    enum class State {
        Disconnected,
        Connecting,     // TCP
        Opening,        // stream header sent, waiting for the server's features
        StartTLS,       // <starttls/> sent
        Securing,       // TLS handshake and certificate decision
        Connected,      // negotiated, not authenticated
        Registering,
        Authenticating,
        Binding,        // authenticated, restarting the stream and binding a resource
        Authenticated,
    };

    class Host {
    public:
        using IQHandler = std::function<void(const std::optional<XmppIQ>& response)>;
        virtual ~Host() = default;

        // The account (before binding) or the bound address.
        virtual XmppJID negotiatorJID() const = 0;
        virtual void negotiatorSetBoundJID(const XmppJID& jid) = 0;
        virtual XmppStartTLSPolicy negotiatorTLSPolicy() const = 0;
        virtual bool negotiatorIsSecure() const = 0;

        // Opens a new stream on the connection (our header; the server answers with features).
        virtual void negotiatorOpenStream() = 0;
        virtual void negotiatorWrite(const XmlElement& element) = 0;
        // The server said <proceed/>: secure the connection, then call tlsDidSecure() (or close).
        virtual void negotiatorStartTLS() = 0;
        // Sends an IQ and waits for its reply without a time limit; the handler gets nothing
        // when the stream closes first.
        virtual void negotiatorSendIQ(const XmppIQ& iq, IQHandler handler) = 0;
        // Ends the connection with an error; the Host calls reset().
        virtual void negotiatorClose(const QString& error) = 0;

        virtual void negotiatorDidConnect() = 0;
        virtual void negotiatorDidRegister() = 0;
        virtual void negotiatorDidNotRegister(const XmlElement& error) = 0;
        virtual void negotiatorDidAuthenticate() = 0;
        virtual void negotiatorDidNotAuthenticate(const XmlElement& error) = 0;
    };

    explicit XmppNegotiator(Host& host);
    ~XmppNegotiator();
    XmppNegotiator(const XmppNegotiator&) = delete;
    XmppNegotiator& operator=(const XmppNegotiator&) = delete;

    State state() const { return m_state.load(); }
    // Grows with every connection and every close: work begun for one connection checks it.
    uint64_t connection() const { return m_connection; }

    // The server's features of the current stream.
    const XmlElement& features() const { return m_features; }
    bool supportsInBandRegistration() const;
    QStringList supportedAuthenticationMechanisms() const;

    // A new connection attempt: Disconnected -> Connecting.
    void start();
    // The socket is up: the first stream opens. False when no connection was awaited.
    bool socketDidConnect();
    // The elements of the negotiation, as the server sends them.
    void handleFeatures(const XmlElement& features);
    void handleTlsElement(const XmlElement& element);
    void handleSaslElement(const XmlElement& element);
    // The Host secured the connection after negotiatorStartTLS: the stream opens again.
    void tlsDidSecure();
    // Back to Disconnected; whatever was under way is forgotten.
    void reset();

    // Need a connected, unauthenticated stream; false with `error` when they cannot start.
    bool registerWithPassword(const QString& password, QString* error);
    bool authenticateWithPassword(const QString& password, QString* error);

private:
    void setState(State state) { m_state.store(state); }
    void openStream();
    void negotiationDone();
    void startScramResponse(const QByteArray& serverFirst);
    void saslSucceeded(const QByteArray& additionalData);
    void failAuthentication(const XmlElement& error);
    void bindResource();
    void startSession();
    void finishAuthentication();
    // A reply handler that runs only while this negotiator is still in `state` on this connection.
    Host::IQHandler whileIn(State state, std::function<void(XmppNegotiator&, const std::optional<XmppIQ>&)> handler);

    Host& m_host;
    std::atomic<State> m_state{State::Disconnected};
    uint64_t m_connection = 0;
    XmlElement m_features;

    // Authentication in progress.
    QString m_mechanism;
    std::shared_ptr<XmppScramSha1> m_scram;
    bool m_serverVerified = false;
    bool m_scramFinalSent = false;
};

} // namespace platform
