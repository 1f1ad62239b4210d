/*
 * Runs an XMPP client stream on the main thread by joining three helpers: XmppTransport reads and
 * writes the socket, XmppNegotiator steps the connection from an open socket to a bound resource,
 * and XmppIQTracker holds requests awaiting replies. Private is both the transport's listener and
 * the negotiator's host, so parsed elements flow from the transport into Private, which hands
 * stream, TLS and SASL elements to the negotiator and stanzas to modules and delegates. The
 * stream's state is whatever the negotiator reports, and configuration sits behind a mutex so it
 * can be read from any thread. Public calls made off the main thread are carried over to it, and
 * delegates hear of events through a multicast delegate that queues each call.
 */
#include "platform/xmpp/XmppStream.h"

#include "platform/xmpp/XmppIQTracker.h"
#include "platform/xmpp/XmppLog.h"
#include "platform/xmpp/XmppMainThread.h"
#include "platform/xmpp/XmppModule.h"
#include "platform/xmpp/XmppMulticastDelegate.h"
#include "platform/xmpp/XmppNegotiator.h"
#include "platform/xmpp/XmppTransport.h"

#include "platform/foundation/RunLoop.h"

#include <mutex>
#include <vector>

namespace platform {

namespace {

using State = XmppNegotiator::State;

void setError(QString* out, const QString& message)
{
    // A null out-pointer lets callers skip the error text.
    if (out)
        *out = message;
}

} // namespace

void XmppStreamDelegate::xmppStreamDidReceiveTrustCompletionHandler(XmppStream&, const XmppServerTrustPtr& trust,
                                                                    std::function<void(bool)> completionHandler)
{
    // The default answer runs the certificate check on a global queue rather than on the calling
    // thread, then passes the result to the handler.
    DispatchQueue::global()->async([trust, completionHandler] { completionHandler(trust->evaluate()); });
}

// The stream's own work: configuration, routing of what the transport reads, the outcomes
// of the negotiation, modules and delegates.
struct XmppStream::Private final : XmppTransport::Listener, XmppNegotiator::Host {
    explicit Private(XmppStream& owner)
        : q(owner),
          transport(std::make_shared<XmppTransport>(*this)),
          negotiator(std::make_shared<XmppNegotiator>(*this)),
          iqs(std::make_shared<XmppIQTracker>())
    {
    }
    // Cancelling the timer here keeps a pending connection timeout from running after the stream's
    // internals are gone.
    ~Private() override { XmppMainThread::cancelTimer(connectTimer); }

    State state() const { return negotiator->state(); }
    QString streamDomain() const;
    void closeWithError(const QString& error, bool byClient = false);
    void sendTrackedIQ(XmppIQ iq, IQHandler handler, double timeout);
    void handleStanza(const XmlElement& element);
    void handleIQ(const XmppIQ& iq);
    void startHandshake(const XmppTlsSettings& settings);
    std::vector<std::shared_ptr<XmppModule>> activeModules() const;

    template <class F>
    void notifyDelegates(F call)
    {
        // Delegate calls are queued, so they hold only a weak reference; a call that runs after
        // the stream is destroyed is skipped instead of touching a dead object.
        std::weak_ptr<XmppStream> weak = q.weak_from_this();
        delegates.invoke([weak, call](XmppStreamDelegate& d) {
            if (auto self = weak.lock())
                call(d, *self);
        });
    }

    // XmppTransport::Listener
    void transportDidConnect() override;
    void transportDidReceiveElement(const XmlElement& element) override;
    void transportDidSecure() override;
    void transportDidFail(const QString& error) override { closeWithError(error); }

    // XmppNegotiator::Host
    XmppJID negotiatorJID() const override { return q.myJID(); }
    void negotiatorSetBoundJID(const XmppJID& jid) override { q.setMyJID(jid); }
    XmppStartTLSPolicy negotiatorTLSPolicy() const override { return q.startTLSPolicy(); }
    bool negotiatorIsSecure() const override { return transport->isSecure(); }
    void negotiatorOpenStream() override;
    void negotiatorWrite(const XmlElement& element) override { transport->writeElement(element); }
    void negotiatorStartTLS() override;
    void negotiatorSendIQ(const XmppIQ& iq, IQHandler handler) override { sendTrackedIQ(iq, std::move(handler), kTimeoutNone); }
    void negotiatorClose(const QString& error) override { closeWithError(error); }
    void negotiatorDidConnect() override;
    void negotiatorDidRegister() override;
    void negotiatorDidNotRegister(const XmlElement& error) override;
    void negotiatorDidAuthenticate() override;
    void negotiatorDidNotAuthenticate(const XmlElement& error) override;

    XmppStream& q;

    // Configuration (mutex: read from any thread).
    mutable std::mutex configMutex;
    // Empty means not configured; connectWithTimeout refuses to start without it.
    QString hostName;
    uint16_t hostPort = kDefaultPort;
    QString domain;
    // Set by the caller before authentication and replaced by the negotiator with the bound full
    // JID.
    XmppJID myJID;
    XmppStartTLSPolicy tlsPolicy = XmppStartTLSPolicy::Required;
    bool backgrounding = false;

    // Main thread.
    std::shared_ptr<XmppTransport> transport;
    std::shared_ptr<XmppNegotiator> negotiator;
    std::shared_ptr<XmppIQTracker> iqs;
    // Pending connection timeout; cancelled when the stream opens or closes.
    RunLoopTimerPtr connectTimer;
    // Held weakly, so a module that is destroyed drops out without unregistering; activeModules
    // skips it.
    std::vector<std::weak_ptr<XmppModule>> modules;

    XmppMulticastDelegate<XmppStreamDelegate> delegates;
};

XmppStream::XmppStream() : d(std::make_unique<Private>(*this)) {}

XmppStream::~XmppStream() = default;

void XmppStream::addDelegate(const std::weak_ptr<XmppStreamDelegate>& delegate, const DispatchQueuePtr& queue)
{
    d->delegates.add(delegate, queue);
}

void XmppStream::removeDelegate(const XmppStreamDelegate* delegate)
{
    d->delegates.remove(delegate);
}

// ---- configuration ------------------------------------------------------------------

QString XmppStream::hostName() const
{
    std::lock_guard lock(d->configMutex);
    return d->hostName;
}

void XmppStream::setHostName(const QString& host)
{
    std::lock_guard lock(d->configMutex);
    d->hostName = host;
}

uint16_t XmppStream::hostPort() const
{
    std::lock_guard lock(d->configMutex);
    return d->hostPort;
}

void XmppStream::setHostPort(uint16_t port)
{
    std::lock_guard lock(d->configMutex);
    d->hostPort = port;
}

QString XmppStream::domain() const
{
    std::lock_guard lock(d->configMutex);
    // The host name stands in while no domain is set; with host "chat.example.org" and an empty
    // domain, this returns "chat.example.org".
    return d->domain.isEmpty() ? d->hostName : d->domain;
}

void XmppStream::setDomain(const QString& domain)
{
    std::lock_guard lock(d->configMutex);
    d->domain = domain;
}

XmppStartTLSPolicy XmppStream::startTLSPolicy() const
{
    std::lock_guard lock(d->configMutex);
    return d->tlsPolicy;
}

void XmppStream::setStartTLSPolicy(XmppStartTLSPolicy policy)
{
    std::lock_guard lock(d->configMutex);
    d->tlsPolicy = policy;
}

bool XmppStream::enableBackgroundingOnSocket() const
{
    std::lock_guard lock(d->configMutex);
    return d->backgrounding;
}

void XmppStream::setEnableBackgroundingOnSocket(bool enable)
{
    std::lock_guard lock(d->configMutex);
    d->backgrounding = enable;
}

XmppJID XmppStream::myJID() const
{
    std::lock_guard lock(d->configMutex);
    return d->myJID;
}

void XmppStream::setMyJID(const XmppJID& jid)
{
    std::lock_guard lock(d->configMutex);
    d->myJID = jid;
}

// Picks the domain used for the stream header and the certificate name. A valid own JID wins;
// otherwise domain() is checked by building a JID from it, and an invalid or empty result yields
// an empty string, which connectWithTimeout treats as "not configured".
QString XmppStream::Private::streamDomain() const
{
    XmppJID me = q.myJID();
    if (me.isValid())
        return me.domain();
    XmppJID dom = XmppJID::jidWithUser({}, q.domain(), {});
    return dom.isValid() ? dom.domain() : QString();
}

// ---- state --------------------------------------------------------------------------

bool XmppStream::isDisconnected() const
{
    return d->state() == State::Disconnected;
}

bool XmppStream::isConnecting() const
{
    const State s = d->state();
    // Covers the steps before the stream is negotiated: the socket connecting, the stream header
    // exchange, STARTTLS and the TLS handshake.
    return s == State::Connecting || s == State::Opening || s == State::StartTLS || s == State::Securing;
}

bool XmppStream::isConnected() const
{
    const State s = d->state();
    // Any negotiated state counts, including registration, authentication and binding in progress.
    return s == State::Connected || s == State::Registering || s == State::Authenticating || s == State::Binding
        || s == State::Authenticated;
}

bool XmppStream::isAuthenticating() const
{
    const State s = d->state();
    return s == State::Authenticating || s == State::Binding;
}

bool XmppStream::isAuthenticated() const
{
    return d->state() == State::Authenticated;
}

bool XmppStream::isSecure() const
{
    return d->transport->isSecure();
}

XmlElement XmppStream::streamFeatures() const
{
    return d->negotiator->features();
}

bool XmppStream::supportsInBandRegistration() const
{
    return d->negotiator->supportsInBandRegistration();
}

QStringList XmppStream::supportedAuthenticationMechanisms() const
{
    return d->negotiator->supportedAuthenticationMechanisms();
}

// ---- connecting and closing ---------------------------------------------------------

bool XmppStream::connectWithTimeout(double timeout, QString* error)
{
    // Off the main thread, the same call is run synchronously on the main queue, and its result
    // and error are copied back to this thread's caller.
    if (!DispatchQueue::isMainThread()) {
        bool ok = false;
        QString err;
        DispatchQueue::main()->sync([&] { ok = connectWithTimeout(timeout, &err); });
        setError(error, err);
        return ok;
    }
    // Only a fully disconnected stream may start; a second connect during negotiation is refused
    // rather than restarting it.
    if (d->state() != State::Disconnected) {
        setError(error, QStringLiteral("Attempting to connect while already connected or connecting."));
        return false;
    }
    const QString host = hostName();
    const uint16_t port = hostPort();
    if (host.isEmpty()) {
        setError(error, QStringLiteral("No host name is set."));
        return false;
    }
    if (port == 0) {
        setError(error, QStringLiteral("No port is set."));
        return false;
    }
    if (d->streamDomain().isEmpty()) {
        setError(error, QStringLiteral("No valid domain to open the stream for."));
        return false;
    }

    // Starting the negotiator first moves the state out of Disconnected, so a concurrent connect
    // attempt is refused and the timer below reads the new connection number.
    d->negotiator->start();
    qCInfo(lcXmpp).noquote() << "connecting to" << host << port;
    // Zero or a negative timeout, kTimeoutNone included, schedules no timer. The timer remembers
    // the connection number, so a timer left over from an earlier attempt cannot close a later
    // one, and it fires only while the stream is still connecting.
    if (timeout > 0) {
        std::weak_ptr<XmppStream> weak = weak_from_this();
        const uint64_t connection = d->negotiator->connection();
        d->connectTimer = RunLoopTimer::schedule(timeout, false, [weak, connection] {
            auto self = weak.lock();
            if (self && self->d->negotiator->connection() == connection && self->isConnecting())
                self->d->closeWithError(QStringLiteral("The connection timed out."));
        });
    }
    d->transport->connectToHost(host, port);
    return true;
}

void XmppStream::disconnect()
{
    // The close happens on the main thread. byClient true and a null error make the delegates see
    // a disconnect this side asked for.
    XmppMainThread::run(weak_from_this(), [this] {
        if (d->state() != State::Disconnected)
            d->closeWithError({}, true);
    });
}

void XmppStream::Private::closeWithError(const QString& error, bool byClient)
{
    // Closing an already disconnected stream does nothing, so repeated failure reports from the
    // transport and negotiator produce a single disconnect notice.
    if (state() == State::Disconnected)
        return;
    negotiator->reset();
    XmppMainThread::cancelTimer(connectTimer);
    transport->close();
    // Every pending IQ is failed, so each waiting handler hears of the close instead of waiting
    // for a reply that can no longer come.
    iqs->failAll();

    if (error.isNull())
        qCInfo(lcXmpp) << "disconnected";
    else
        qCInfo(lcXmpp).noquote() << "disconnected:" << error;
    // Modules learn of the disconnect before the delegates; the list is a snapshot, so a module
    // that unregisters itself here does not disturb the loop.
    for (const auto& module : activeModules())
        module->streamDidDisconnect(error, byClient);
    notifyDelegates([error](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidDisconnectWithError(s, error); });
}

// ---- the transport's reports --------------------------------------------------------

void XmppStream::Private::transportDidConnect()
{
    // A connect report that arrives after the attempt was closed or restarted is ignored.
    if (state() != State::Connecting)
        return;
    notifyDelegates([](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamSocketDidConnect(s); });
    negotiator->socketDidConnect();
}

void XmppStream::Private::transportDidReceiveElement(const XmlElement& element)
{
    const QString& ns = element.xmlns();
    // Routing by namespace: stream-level elements (features and errors) first, then TLS and SASL
    // negotiation, then client stanzas. Elements in any other namespace are dropped.
    if (ns == XmppNs::kStream) {
        if (element.name() == QLatin1String("features")) {
            negotiator->handleFeatures(element);
        } else if (element.name() == QLatin1String("error")) {
            QString condition;
            // The defined condition is the child in the streams namespace other than text. For a
            // conflict element followed by a text element, condition becomes "conflict" and the
            // close reason reads "Stream error: conflict".
            for (const XmlElement& c : element.children()) {
                if (c.xmlns() == XmppNs::kStreams && c.name() != QLatin1String("text"))
                    condition = c.name();
            }
            // The error notice is queued before the close, so delegates see the server's error
            // element ahead of the disconnect notice.
            notifyDelegates([element](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidReceiveError(s, element); });
            closeWithError(QStringLiteral("Stream error: %1").arg(condition.isEmpty() ? QStringLiteral("undefined") : condition));
        }
        return;
    }
    if (ns == XmppNs::kTls) {
        negotiator->handleTlsElement(element);
        return;
    }
    if (ns == XmppNs::kSasl) {
        negotiator->handleSaslElement(element);
        return;
    }
    if (ns == XmppNs::kClient)
        handleStanza(element);
}

void XmppStream::Private::transportDidSecure()
{
    // A secure report outside the TLS step, such as after a close, is ignored.
    if (state() != State::Securing)
        return;
    notifyDelegates([](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidSecure(s); });
    negotiator->tlsDidSecure();
}

// ---- what the negotiation asks for and reports --------------------------------------

void XmppStream::Private::negotiatorOpenStream()
{
    // Once the connection is secure the stream names the account it opens for.
    const XmppJID me = q.myJID();
    // The from attribute is sent only inside TLS and only for a JID with a user part; otherwise
    // openStream gets an empty string and omits the attribute.
    const bool named = transport->isSecure() && me.isValid() && !me.user().isEmpty();
    transport->openStream(streamDomain(), named ? me.bare() : QString());
}

void XmppStream::Private::negotiatorStartTLS()
{
    // Reading stops before the delegates are asked, so bytes that follow the TLS proceed are not
    // parsed as plaintext XML; the transport resumes reading once the handshake is judged.
    transport->stopReadingForTLS();
    // The settings are shared, so each delegate changes the same object and the completion sees
    // every change.
    auto settings = std::make_shared<XmppTlsSettings>();
    settings->peerName = streamDomain();
    std::weak_ptr<XmppStream> weak = q.weak_from_this();
    const uint64_t connection = negotiator->connection();
    delegates.invokeCollect(
        [weak, settings](XmppStreamDelegate& d) {
            if (auto self = weak.lock())
                d.xmppStreamWillSecureWithSettings(*self, *settings);
            return false;
        },
        [weak, connection, settings](bool) {
            auto self = weak.lock();
            // The handshake starts only if the same connection is still in the TLS step once every
            // delegate has run; a stream closed or restarted meanwhile is left alone.
            if (self && self->d->negotiator->connection() == connection && self->d->state() == State::Securing)
                self->d->startHandshake(*settings);
        });
}

void XmppStream::Private::startHandshake(const XmppTlsSettings& settings)
{
    // A delegate that cleared the peer name falls back to the stream's domain.
    const QString peerName = settings.peerName.isEmpty() ? streamDomain() : settings.peerName;
    XmppTransport::TrustQuestion ask;
    // Without manual evaluation the question stays empty, and the transport then answers yes on
    // its own, still subject to verification.
    if (settings.manuallyEvaluateTrust) {
        std::weak_ptr<XmppStream> weak = q.weak_from_this();
        ask = [weak](const XmppServerTrustPtr& trust, std::function<void(bool)> answer) {
            auto self = weak.lock();
            if (!self) {
                answer(false);
                return;
            }
            // Without a delegate to ask, the certificate is judged by verification alone.
            const bool asked = self->d->delegates.invokeFirst(
                [weak, trust, answer](XmppStreamDelegate& d) {
                    // The stream may go away before the first delegate is reached; a refusal then
                    // ends the handshake.
                    if (auto s = weak.lock())
                        d.xmppStreamDidReceiveTrustCompletionHandler(*s, trust, answer);
                    else
                        answer(false);
                },
                [answer] { answer(true); });
            // No delegate could be asked, so the answer is yes; the transport still requires the
            // certificate to verify before it accepts it.
            if (!asked)
                answer(true);
        };
    }
    transport->startTLS(peerName, std::move(ask));
}

void XmppStream::Private::negotiatorDidConnect()
{
    // Negotiation is complete, so the connection timeout no longer applies.
    XmppMainThread::cancelTimer(connectTimer);
    qCInfo(lcXmpp) << "stream open" << (transport->isSecure() ? "(TLS)" : "(no TLS)");
    for (const auto& module : activeModules())
        module->streamDidConnect();
    notifyDelegates([](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidConnect(s); });
}

void XmppStream::Private::negotiatorDidRegister()
{
    notifyDelegates([](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidRegister(s); });
}

void XmppStream::Private::negotiatorDidNotRegister(const XmlElement& error)
{
    notifyDelegates([error](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidNotRegister(s, error); });
}

void XmppStream::Private::negotiatorDidAuthenticate()
{
    qCInfo(lcXmpp).noquote() << "authenticated as" << q.myJID().full();
    // Modules are told before the delegates, so module state is ready by the time delegates act on
    // authentication.
    for (const auto& module : activeModules())
        module->streamDidAuthenticate();
    notifyDelegates([](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidAuthenticate(s); });
}

void XmppStream::Private::negotiatorDidNotAuthenticate(const XmlElement& error)
{
    notifyDelegates([error](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidNotAuthenticate(s, error); });
}

bool XmppStream::registerWithPassword(const QString& password, QString* error)
{
    if (!DispatchQueue::isMainThread()) {
        bool ok = false;
        QString err;
        DispatchQueue::main()->sync([&] { ok = registerWithPassword(password, &err); });
        setError(error, err);
        return ok;
    }
    return d->negotiator->registerWithPassword(password, error);
}

bool XmppStream::authenticateWithPassword(const QString& password, QString* error)
{
    if (!DispatchQueue::isMainThread()) {
        bool ok = false;
        QString err;
        DispatchQueue::main()->sync([&] { ok = authenticateWithPassword(password, &err); });
        setError(error, err);
        return ok;
    }
    return d->negotiator->authenticateWithPassword(password, error);
}

// ---- sending ------------------------------------------------------------------------

void XmppStream::sendElement(const XmlElement& element)
{
    // An empty element is dropped here rather than on the main thread; the copy is what the queued
    // call works on.
    XmlElement copy = element;
    if (copy.isNull())
        return;
    XmppMainThread::run(weak_from_this(), [this, copy]() mutable {
        const State s = d->state();
        const bool isIQ = copy.name() == QLatin1String("iq");
        // Only IQs may go out before authentication, and only in the Connected and Registering
        // states; everything else needs an authenticated stream and is otherwise logged and
        // dropped.
        const bool allowed = s == State::Authenticated || (isIQ && (s == State::Connected || s == State::Registering));
        if (!allowed) {
            qCWarning(lcXmpp).noquote() << "not sent, the stream is not ready for it:" << copy.name();
            return;
        }
        // A presence without a type is an available presence, and it passes through every active
        // module before being written.
        if (copy.name() == QLatin1String("presence") && !copy.hasAttribute(QStringLiteral("type"))) {
            XmppPresence presence(copy);
            for (const auto& module : d->activeModules())
                module->willSendPresence(presence);
            d->transport->writeElement(presence);
            return;
        }
        d->transport->writeElement(copy);
    });
}

void XmppStream::sendIQ(const XmppIQ& iq, IQHandler handler, double timeout)
{
    XmppIQ copy = iq;
    // An id is given here so the tracker has one to match replies against.
    if (copy.elementID().isEmpty())
        copy.setElementID(XmppStanza::generateID());
    XmppMainThread::run(weak_from_this(), [this, copy, handler = std::move(handler), timeout]() mutable {
        const State s = d->state();
        // During binding only the bind and session requests may go out; in Connected and
        // Registering any IQ is allowed.
        const bool allowed = s == State::Authenticated || s == State::Connected || s == State::Registering
            || (s == State::Binding && copy.firstChild(QStringLiteral("bind"), XmppNs::kBind))
            || (s == State::Binding && copy.firstChild(QStringLiteral("session"), XmppNs::kSession));
        if (!allowed || !copy.requiresResponse()) {
            // The handler gets an empty response from a queued call on the main queue, so it never
            // runs inside this call.
            if (handler)
                DispatchQueue::main()->async([handler] { handler(std::nullopt); });
            return;
        }
        d->sendTrackedIQ(copy, std::move(handler), timeout);
    });
}

void XmppStream::Private::sendTrackedIQ(XmppIQ iq, IQHandler handler, double timeout)
{
    // IQs from the negotiator come here without passing through sendIQ, so the id is ensured
    // again.
    if (iq.elementID().isEmpty())
        iq.setElementID(XmppStanza::generateID());
    // Tracking comes before writing, so a reply that arrives quickly still finds its request.
    iqs->track(iq, std::move(handler), timeout);
    transport->writeElement(iq);
}

// ---- receiving ----------------------------------------------------------------------

void XmppStream::Private::handleStanza(const XmlElement& element)
{
    const QString& name = element.name();
    if (name == QLatin1String("iq")) {
        handleIQ(XmppIQ(element));
        return;
    }
    // Messages and presences before authentication are ignored.
    if (state() != State::Authenticated)
        return;
    if (name == QLatin1String("message")) {
        const XmppMessage message(element);
        for (const auto& module : activeModules())
            module->handleMessage(message);
        notifyDelegates([message](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidReceiveMessage(s, message); });
    } else if (name == QLatin1String("presence")) {
        const XmppPresence presence(element);
        for (const auto& module : activeModules())
            module->handlePresence(presence);
        notifyDelegates([presence](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidReceivePresence(s, presence); });
    }
}

void XmppStream::Private::handleIQ(const XmppIQ& iq)
{
    const bool authenticated = state() == State::Authenticated;
    // Replies to tracked requests are taken in every state, which is what the negotiator's own IQs
    // rely on during binding and registration.
    iqs->takeReply(iq, q.myJID(), streamDomain());
    if (!authenticated)
        return; // before that only the replies to our own requests matter
    bool handled = false;
    // A get or set stops at the first module that handles it, so only one module answers. Results
    // and errors go on to every module.
    for (const auto& module : activeModules()) {
        if (module->handleIQ(iq)) {
            handled = true;
            if (iq.requiresResponse())
                break;
        }
    }
    // Results, errors and requests a module already answered are simply reported. Only unhandled
    // requests wait for a delegate to claim them.
    if (!iq.requiresResponse() || handled) {
        notifyDelegates([iq](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidReceiveIQ(s, iq); });
        return;
    }
    std::weak_ptr<XmppStream> weak = q.weak_from_this();
    const uint64_t connection = negotiator->connection();
    delegates.invokeCollect(
        [weak, iq](XmppStreamDelegate& d) {
            auto self = weak.lock();
            return self ? d.xmppStreamDidReceiveIQ(*self, iq) : false;
        },
        [weak, connection, iq](bool answered) {
            auto self = weak.lock();
            // When no delegate answered, the server gets a service-unavailable error, but only if
            // the same connection is still authenticated.
            if (!answered && self && self->d->negotiator->connection() == connection && self->isAuthenticated())
                self->d->transport->writeElement(XmppIQ::errorFor(iq, QStringLiteral("cancel"), QStringLiteral("service-unavailable")));
        });
}

// ---- modules ------------------------------------------------------------------------

void XmppStream::registerModule(const std::shared_ptr<XmppModule>& module)
{
    d->modules.push_back(module);
}

void XmppStream::unregisterModule(const XmppModule* module)
{
    // Expired entries are pruned along with the one removed.
    std::erase_if(d->modules, [&](const std::weak_ptr<XmppModule>& m) {
        auto strong = m.lock();
        return !strong || strong.get() == module;
    });
}

// Returns strong references, so modules stay alive through a callback loop even if they are
// released or unregistered inside it.
std::vector<std::shared_ptr<XmppModule>> XmppStream::Private::activeModules() const
{
    std::vector<std::shared_ptr<XmppModule>> out;
    for (const auto& m : modules) {
        if (auto strong = m.lock())
            out.push_back(strong);
    }
    return out;
}

QStringList XmppStream::discoFeatures() const
{
    QStringList out;
    // Features are merged in order of first appearance, and duplicates across modules are listed
    // once.
    for (const auto& module : d->activeModules()) {
        for (const QString& f : module->discoFeatures()) {
            if (!out.contains(f))
                out << f;
        }
    }
    return out;
}

} // namespace platform
