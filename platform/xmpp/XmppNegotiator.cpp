/*
 * Drives a client stream from the socket connection to a bound resource as a state machine. The
 * states run Connecting, Opening, then StartTLS and Securing when TLS is needed, then Connected.
 * From Connected come Registering, or Authenticating then Binding, ending in Authenticated. The
 * host writes elements, sends IQs and hears of each outcome; this class keeps only the latest
 * stream features, the SASL exchange and a connection counter. Each entry point checks the current
 * state and ignores calls made in any other. start and reset bump the counter, and every deferred
 * reply or background result compares it, so work from an earlier connection never acts on a later
 * one.
 */
#include "platform/xmpp/XmppNegotiator.h"

#include "platform/xmpp/XmppLog.h"
#include "platform/xmpp/XmppScramSha1.h"

#include "platform/foundation/DispatchQueue.h"

namespace platform {

namespace {

const QString kScram = QStringLiteral("SCRAM-SHA-1");
const QString kPlain = QStringLiteral("PLAIN");

// An empty body or a lone "=" means no data and still counts as valid. Anything else must be
// strict base64; a decoding error clears *ok so the caller aborts the exchange.
QByteArray decodeSasl(const XmlElement& e, bool* ok)
{
    const QString text = e.text().trimmed();
    *ok = true;
    if (text.isEmpty() || text == QLatin1String("="))
        return {};
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    *ok = static_cast<bool>(result);
    return result.decoded;
}

// An empty payload leaves the element without text, so it is sent as an empty <auth/> or
// <response/>.
XmlElement saslElement(const QString& name, const QByteArray& payload = {})
{
    XmlElement e(name, XmppNs::kSasl);
    if (!payload.isEmpty())
        e.setText(QString::fromLatin1(payload.toBase64()));
    return e;
}

// Builds a failure with the same shape a server refusal has. Problems found on this side therefore
// reach negotiatorDidNotAuthenticate in the same form as a refusal by the server.
XmlElement localFailure(const QString& condition, const QString& text)
{
    XmlElement failure(QStringLiteral("failure"), XmppNs::kSasl);
    failure.addChild(XmlElement(condition, XmppNs::kSasl));
    failure.addChild(XmlElement::withText(QStringLiteral("text"), text, XmppNs::kSasl));
    return failure;
}

void setError(QString* out, const QString& message)
{
    if (out)
        *out = message;
}

} // namespace

XmppNegotiator::XmppNegotiator(Host& host) : m_host(host) {}

XmppNegotiator::~XmppNegotiator() = default;

bool XmppNegotiator::supportsInBandRegistration() const
{
    // Only the features of the latest stream header are consulted. openStream clears them, so this
    // is false until the server announces its features again.
    return m_features.firstChild(QStringLiteral("register"), XmppNs::kRegisterFeature) != nullptr;
}

QStringList XmppNegotiator::supportedAuthenticationMechanisms() const
{
    QStringList out;
    if (const XmlElement* mechanisms = m_features.firstChild(QStringLiteral("mechanisms"), XmppNs::kSasl)) {
        for (const XmlElement* m : mechanisms->childrenNamed(QStringLiteral("mechanism")))
            out << m->stringValue().trimmed();
    }
    return out;
}

// Wraps an IQ reply handler so that it runs only when three things hold: the negotiator still
// exists, no start or reset has happened since, and the state is still `state`. A reply or timeout
// that arrives after a reconnect, or after the exchange has moved on, is dropped.
XmppNegotiator::Host::IQHandler
XmppNegotiator::whileIn(State state, std::function<void(XmppNegotiator&, const std::optional<XmppIQ>&)> handler)
{
    std::weak_ptr<XmppNegotiator> weak = weak_from_this();
    const uint64_t connection = m_connection;
    return [weak, connection, state, handler = std::move(handler)](const std::optional<XmppIQ>& response) {
        auto self = weak.lock();
        if (self && self->m_connection == connection && self->state() == state)
            handler(*self, response);
    };
}

// ---- the stream -----------------------------------------------------------------------

void XmppNegotiator::start()
{
    // Bumping the counter cancels, in effect, every reply handler and SCRAM result still pending
    // from the previous connection.
    ++m_connection;
    m_features = {};
    setState(State::Connecting);
}

void XmppNegotiator::reset()
{
    ++m_connection;
    setState(State::Disconnected);
    // Dropping the SCRAM object also makes a background result still in flight fail its pointer
    // comparison.
    m_scram.reset();
    m_features = {};
}

bool XmppNegotiator::socketDidConnect()
{
    // Only a connection that start began may open the stream. In any other state a late socket
    // event returns false and changes nothing.
    if (state() != State::Connecting)
        return false;
    setState(State::Opening);
    openStream();
    return true;
}

void XmppNegotiator::openStream()
{
    // Features belong to one stream header. Each restart, after TLS or after SASL success, must
    // receive them anew.
    m_features = {};
    m_host.negotiatorOpenStream();
}

void XmppNegotiator::handleFeatures(const XmlElement& features)
{
    m_features = features;
    // In Opening the features decide between STARTTLS and finishing negotiation. In Binding, after
    // the SASL restart, they lead to resource binding. In any other state they are only stored.
    if (state() == State::Opening) {
        if (!m_host.negotiatorIsSecure()) {
            const XmlElement* starttls = features.firstChild(QStringLiteral("starttls"), XmppNs::kTls);
            const XmppStartTLSPolicy policy = m_host.negotiatorTLSPolicy();
            const bool serverRequires = starttls && starttls->firstChild(QStringLiteral("required"));
            // With policy Allowed the stream upgrades only when the server marks STARTTLS as
            // required. With any other policy it upgrades whenever STARTTLS is offered. With no
            // offer, Required closes the stream and any other policy continues unencrypted.
            if (starttls && (policy != XmppStartTLSPolicy::Allowed || serverRequires)) {
                setState(State::StartTLS);
                m_host.negotiatorWrite(XmlElement(QStringLiteral("starttls"), XmppNs::kTls));
                return;
            }
            if (policy == XmppStartTLSPolicy::Required) {
                m_host.negotiatorClose(QStringLiteral("The server does not offer STARTTLS, which this client requires."));
                return;
            }
        }
        negotiationDone();
    } else if (state() == State::Binding) {
        bindResource();
    }
}

void XmppNegotiator::negotiationDone()
{
    setState(State::Connected);
    m_host.negotiatorDidConnect();
}

void XmppNegotiator::handleTlsElement(const XmlElement& element)
{
    if (state() != State::StartTLS)
        return;
    // A failure closes the stream. Any element other than failure or proceed is ignored.
    if (element.name() == QLatin1String("failure")) {
        m_host.negotiatorClose(QStringLiteral("The server refused to start TLS."));
        return;
    }
    if (element.name() != QLatin1String("proceed"))
        return;
    // Securing is entered before the host starts the handshake, so that tlsDidSecure, which
    // demands this state, accepts the host's call.
    setState(State::Securing);
    m_host.negotiatorStartTLS();
}

void XmppNegotiator::tlsDidSecure()
{
    if (state() != State::Securing)
        return;
    // The stream restarts inside TLS. On the new features handleFeatures sees a secure stream and
    // goes straight to negotiationDone.
    setState(State::Opening);
    openStream();
}

// ---- registration -------------------------------------------------------------------

bool XmppNegotiator::registerWithPassword(const QString& password, QString* error)
{
    // The checks run in this order and the first one that fails names the error. Only Connected
    // accepts a registration, so a call during another exchange is refused.
    if (state() != State::Connected) {
        setError(error, state() == State::Authenticated ? QStringLiteral("The stream is already authenticated.")
                                                        : QStringLiteral("The stream is not connected or is busy."));
        return false;
    }
    const XmppJID me = m_host.negotiatorJID();
    if (!me.isValid() || me.user().isEmpty()) {
        setError(error, QStringLiteral("Set myJID with a user name before registering."));
        return false;
    }
    if (!supportsInBandRegistration()) {
        setError(error, QStringLiteral("The server does not offer in-band registration."));
        return false;
    }
    if (password.isEmpty()) {
        setError(error, QStringLiteral("The password is empty."));
        return false;
    }
    XmlElement query(QStringLiteral("query"), XmppNs::kRegister);
    query.addChild(XmlElement::withText(QStringLiteral("username"), me.user()));
    query.addChild(XmlElement::withText(QStringLiteral("password"), password));
    // Registering makes a second registration or an authentication wait for the reply. Through
    // whileIn, a reply that arrives after the state has changed is dropped.
    setState(State::Registering);
    m_host.negotiatorSendIQ(XmppIQ(QStringLiteral("set"), {}, {}, query),
                            whileIn(State::Registering, [](XmppNegotiator& self, const std::optional<XmppIQ>& response) {
                                if (!response)
                                    return;
                                // A result and an error both return the stream to Connected, so
                                // the caller can then authenticate or try again.
                                self.setState(State::Connected);
                                if (response->isResultIQ()) {
                                    qCInfo(lcXmpp) << "registered";
                                    self.m_host.negotiatorDidRegister();
                                } else {
                                    qCInfo(lcXmpp).noquote() << "registration refused:" << response->errorCondition();
                                    self.m_host.negotiatorDidNotRegister(*response);
                                }
                            }));
    return true;
}

// ---- authentication -----------------------------------------------------------------

bool XmppNegotiator::authenticateWithPassword(const QString& password, QString* error)
{
    if (state() != State::Connected) {
        setError(error, state() == State::Authenticated ? QStringLiteral("The stream is already authenticated.")
                                                        : QStringLiteral("The stream is not connected or is busy."));
        return false;
    }
    const XmppJID me = m_host.negotiatorJID();
    if (!me.isValid() || me.user().isEmpty()) {
        setError(error, QStringLiteral("Set myJID with a user name before authenticating."));
        return false;
    }
    const QStringList mechanisms = supportedAuthenticationMechanisms();
    // SCRAM-SHA-1 is chosen whenever the server offers it, with or without TLS. PLAIN is used only
    // when SCRAM is absent.
    if (mechanisms.contains(kScram)) {
        auto scram = std::make_shared<XmppScramSha1>(me.user(), password);
        // An unusable user name or password is refused before any state changes, so the stream
        // stays Connected.
        if (!scram->isValid()) {
            setError(error, QStringLiteral("The user name or password cannot be used."));
            return false;
        }
        m_mechanism = kScram;
        m_scram = scram;
        // Both flags are reset for each attempt. m_scramFinalSent tells the server-first challenge
        // apart from a final one, and m_serverVerified records that a final challenge already
        // carried a valid server signature.
        m_serverVerified = false;
        m_scramFinalSent = false;
        setState(State::Authenticating);
        XmlElement auth = saslElement(QStringLiteral("auth"), scram->clientFirstMessage());
        auth.setAttribute(QStringLiteral("mechanism"), kScram);
        m_host.negotiatorWrite(auth);
        return true;
    }
    // PLAIN shows the password to the server as it is: only inside TLS.
    if (mechanisms.contains(kPlain) && m_host.negotiatorIsSecure()) {
        const QString user = XmppJID::saslprep(me.user());
        const QString pass = XmppJID::saslprep(password);
        // The user name must prepare to a non-empty name. The password only has to be allowed, so
        // one that prepares to an empty string still passes.
        if (user.isEmpty() || pass.isNull()) {
            setError(error, QStringLiteral("The user name or password cannot be used."));
            return false;
        }
        m_mechanism = kPlain;
        m_scram.reset();
        setState(State::Authenticating);
        QByteArray payload;
        // A PLAIN message is an empty authorization id, NUL, the user, NUL, then the password. For
        // user "u" and password "p" that is the four bytes \0 u \0 p, before base64.
        payload.append('\0').append(user.toUtf8()).append('\0').append(pass.toUtf8());
        XmlElement auth = saslElement(QStringLiteral("auth"), payload);
        auth.setAttribute(QStringLiteral("mechanism"), kPlain);
        m_host.negotiatorWrite(auth);
        return true;
    }
    setError(error, QStringLiteral("The server offers no authentication mechanism this client can use safely."));
    return false;
}

void XmppNegotiator::handleSaslElement(const XmlElement& element)
{
    // SASL elements outside Authenticating are ignored, so one that arrives after a failure or
    // success does nothing.
    if (state() != State::Authenticating)
        return;
    const QString& name = element.name();
    // A failure is handled before decoding, because its content is child elements and not base64.
    if (name == QLatin1String("failure")) {
        failAuthentication(element);
        return;
    }
    bool ok = false;
    const QByteArray data = decodeSasl(element, &ok);
    // Undecodable data aborts the exchange with the server and is reported as a local
    // malformed-request failure.
    if (!ok) {
        m_host.negotiatorWrite(saslElement(QStringLiteral("abort")));
        failAuthentication(localFailure(QStringLiteral("malformed-request"), QStringLiteral("malformed SASL data from the server")));
        return;
    }
    if (name == QLatin1String("challenge")) {
        // Only SCRAM expects challenges. A challenge during PLAIN, or one arriving with no SCRAM
        // exchange, aborts.
        if (m_mechanism != kScram || !m_scram) {
            m_host.negotiatorWrite(saslElement(QStringLiteral("abort")));
            failAuthentication(localFailure(QStringLiteral("aborted"), QStringLiteral("unexpected challenge")));
            return;
        }
        // The first challenge is the server-first message. Any challenge after the client's final
        // message must be the server's final message.
        if (!m_scramFinalSent) {
            startScramResponse(data);
            return;
        }
        // The server's final message may come as a last challenge before <success/>.
        QString why;
        if (!m_scram->verifyServerFinalMessage(data, &why)) {
            m_host.negotiatorWrite(saslElement(QStringLiteral("abort")));
            failAuthentication(localFailure(QStringLiteral("not-authorized"), why));
            return;
        }
        m_serverVerified = true;
        // An empty response acknowledges the verified final challenge. The <success/> that follows
        // may then be empty and still pass, since m_serverVerified is set.
        m_host.negotiatorWrite(saslElement(QStringLiteral("response")));
        return;
    }
    if (name == QLatin1String("success"))
        saslSucceeded(data);
}

void XmppNegotiator::startScramResponse(const QByteArray& serverFirst)
{
    // Set before the background work starts, so a challenge that arrives meanwhile is checked as a
    // server-final message and does not start a second computation.
    m_scramFinalSent = true;
    std::shared_ptr<XmppScramSha1> scram = m_scram;
    std::weak_ptr<XmppNegotiator> weak = weak_from_this();
    const uint64_t connection = m_connection;
    // The key derivation takes thousands of hash rounds: off the main thread.
    DispatchQueue::global()->async([weak, connection, scram, serverFirst] {
        QString why;
        const QByteArray final = scram->clientFinalMessage(serverFirst, &why);
        DispatchQueue::main()->async([weak, connection, scram, final, why] {
            auto self = weak.lock();
            // The result is dropped when the negotiator is gone, the connection has restarted, the
            // state has left Authenticating, or a newer attempt has replaced m_scram. Comparing
            // the shared pointer tells attempts apart.
            if (!self || self->m_connection != connection || self->state() != State::Authenticating || self->m_scram != scram)
                return;
            // An empty message means the server-first data could not be used. `why` carries the
            // reason into the local failure.
            if (final.isEmpty()) {
                self->m_host.negotiatorWrite(saslElement(QStringLiteral("abort")));
                self->failAuthentication(localFailure(QStringLiteral("aborted"), why));
                return;
            }
            self->m_host.negotiatorWrite(saslElement(QStringLiteral("response"), final));
        });
    });
}

void XmppNegotiator::saslSucceeded(const QByteArray& additionalData)
{
    // With SCRAM, the server's signature must arrive either in <success/> or earlier in a final
    // challenge. Data in <success/> is checked even when a challenge was already verified, and its
    // outcome decides.
    if (m_mechanism == kScram) {
        QString why;
        bool verified = m_serverVerified;
        if (!additionalData.isEmpty())
            verified = m_scram && m_scram->verifyServerFinalMessage(additionalData, &why);
        else if (!verified)
            why = QStringLiteral("the server sent no signature");
        if (!verified) {
            // The server let us in without proving that it knows the password: it is not
            // the server the account belongs to.
            qCWarning(lcXmpp).noquote() << "server not authentic:" << why;
            // Reported to the host as a refused authentication, then the stream is closed. An
            // ordinary failure, by contrast, keeps the stream open for another try.
            const XmlElement failure = localFailure(QStringLiteral("not-authorized"), why);
            m_scram.reset();
            setState(State::Connected);
            m_host.negotiatorDidNotAuthenticate(failure);
            m_host.negotiatorClose(QStringLiteral("The server could not prove that it knows the password."));
            return;
        }
    }
    m_scram.reset();
    // The stream restarts after SASL success. Its new features arrive while the state is Binding,
    // and handleFeatures then calls bindResource.
    setState(State::Binding);
    openStream();
}

void XmppNegotiator::failAuthentication(const XmlElement& error)
{
    // Any failure returns to Connected with the SCRAM state dropped, so the caller may
    // authenticate again on the same stream.
    m_scram.reset();
    setState(State::Connected);
    qCInfo(lcXmpp) << "authentication failed";
    m_host.negotiatorDidNotAuthenticate(error);
}

// ---- binding ------------------------------------------------------------------------

void XmppNegotiator::bindResource()
{
    // These are the features sent after the SASL restart. Without bind the stream can get no
    // address, so it is closed.
    if (!m_features.firstChild(QStringLiteral("bind"), XmppNs::kBind)) {
        m_host.negotiatorClose(QStringLiteral("The server offers no resource binding."));
        return;
    }
    XmlElement bind(QStringLiteral("bind"), XmppNs::kBind);
    // The resource of the configured address is requested. When it is empty, the server chooses
    // one.
    const QString resource = m_host.negotiatorJID().resource();
    if (!resource.isEmpty())
        bind.addChild(XmlElement::withText(QStringLiteral("resource"), resource));
    m_host.negotiatorSendIQ(
        XmppIQ(QStringLiteral("set"), {}, {}, bind),
        whileIn(State::Binding, [](XmppNegotiator& self, const std::optional<XmppIQ>& response) {
            // A timeout or an error reply closes the stream; the reason holds the error condition,
            // or "no reply".
            if (!response || !response->isResultIQ()) {
                self.m_host.negotiatorClose(QStringLiteral("Resource binding failed: %1")
                                                .arg(response ? response->errorCondition() : QStringLiteral("no reply")));
                return;
            }
            const XmlElement* bound = response->firstChild(QStringLiteral("bind"), XmppNs::kBind);
            // A missing <bind> or <jid> gives an empty string and therefore an invalid address,
            // which closes the stream.
            const XmppJID jid = XmppJID::jidWithString(bound ? bound->childText(QStringLiteral("jid")) : QString());
            // The server binds the account that authenticated, never another one.
            if (!jid.isValid() || !jid.isEqualBare(self.m_host.negotiatorJID())) {
                self.m_host.negotiatorClose(QStringLiteral("The server bound an address that is not this account's."));
                return;
            }
            self.m_host.negotiatorSetBoundJID(jid);
            const XmlElement* session = self.m_features.firstChild(QStringLiteral("session"), XmppNs::kSession);
            // A session is opened only when the feature is offered without <optional/>. Otherwise
            // binding completes authentication directly.
            if (session && !session->firstChild(QStringLiteral("optional")))
                self.startSession();
            else
                self.finishAuthentication();
        }));
}

void XmppNegotiator::startSession()
{
    // Still guarded by Binding, because the state stays there until the session reply arrives.
    m_host.negotiatorSendIQ(XmppIQ(QStringLiteral("set"), {}, {}, XmlElement(QStringLiteral("session"), XmppNs::kSession)),
                            whileIn(State::Binding, [](XmppNegotiator& self, const std::optional<XmppIQ>& response) {
                                if (!response || !response->isResultIQ()) {
                                    self.m_host.negotiatorClose(QStringLiteral("Session establishment failed."));
                                    return;
                                }
                                self.finishAuthentication();
                            }));
}

void XmppNegotiator::finishAuthentication()
{
    // Authenticated is set before the host is told. The host therefore sees the final state, and
    // another authenticate or register call is refused as already authenticated.
    setState(State::Authenticated);
    m_host.negotiatorDidAuthenticate();
}

} // namespace platform
