#include "platform/xmpp/XmppStream.h"

#include "platform/xmpp/XmppLog.h"
#include "platform/xmpp/XmppModule.h"
#include "platform/xmpp/XmppScramSha1.h"

#include "platform/foundation/DispatchQueue.h"

#include <QSslConfiguration>

namespace platform {

namespace {

const QString kScram = QStringLiteral("SCRAM-SHA-1");
const QString kPlain = QStringLiteral("PLAIN");
const QByteArray kStreamClose = QByteArrayLiteral("</stream:stream>");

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

XmlElement saslElement(const QString& name, const QByteArray& payload = {})
{
    XmlElement e(name, XmppNs::kSasl);
    if (!payload.isEmpty())
        e.setText(QString::fromLatin1(payload.toBase64()));
    return e;
}

XmlElement localFailure(const QString& condition, const QString& text)
{
    XmlElement failure(QStringLiteral("failure"), XmppNs::kSasl);
    failure.addChild(XmlElement(condition, XmppNs::kSasl));
    failure.addChild(XmlElement::withText(QStringLiteral("text"), text, XmppNs::kSasl));
    return failure;
}

void cancelTimer(RunLoopTimerPtr& timer)
{
    if (!timer)
        return;
    RunLoopTimerPtr t = std::move(timer);
    if (DispatchQueue::isMainThread())
        t->invalidate();
    else
        DispatchQueue::main()->async([t] { t->invalidate(); });
}

void setError(QString* out, const QString& message)
{
    if (out)
        *out = message;
}

} // namespace

void XmppStreamDelegate::xmppStreamDidReceiveTrustCompletionHandler(XmppStream&, const XmppServerTrustPtr& trust,
                                                                    std::function<void(bool)> completionHandler)
{
    DispatchQueue::global()->async([trust, completionHandler] { completionHandler(trust->evaluate()); });
}

XmppStream::XmppStream() = default;

XmppStream::~XmppStream()
{
    cancelTimer(m_connectTimer);
    for (auto& entry : m_pendingIQs)
        cancelTimer(entry.second.timer);
    if (m_socket) {
        QSslSocket* socket = m_socket;
        m_socket = nullptr;
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        if (DispatchQueue::isMainThread()) {
            socket->abort();
            delete socket;
        } else {
            socket->deleteLater();
        }
    }
}

void XmppStream::runOnMain(std::function<void()> task)
{
    if (DispatchQueue::isMainThread()) {
        task();
        return;
    }
    std::weak_ptr<XmppStream> weak = weak_from_this();
    DispatchQueue::main()->async([weak, task = std::move(task)] {
        if (auto self = weak.lock())
            task();
    });
}

template <class F>
void XmppStream::notifyDelegates(F call)
{
    std::weak_ptr<XmppStream> weak = weak_from_this();
    m_delegates.invoke([weak, call](XmppStreamDelegate& d) {
        if (auto self = weak.lock())
            call(d, *self);
    });
}

void XmppStream::addDelegate(const std::weak_ptr<XmppStreamDelegate>& delegate, const DispatchQueuePtr& queue)
{
    m_delegates.add(delegate, queue);
}

void XmppStream::removeDelegate(const XmppStreamDelegate* delegate)
{
    m_delegates.remove(delegate);
}

// ---- configuration ------------------------------------------------------------------

QString XmppStream::hostName() const
{
    std::lock_guard lock(m_configMutex);
    return m_hostName;
}

void XmppStream::setHostName(const QString& host)
{
    std::lock_guard lock(m_configMutex);
    m_hostName = host;
}

uint16_t XmppStream::hostPort() const
{
    std::lock_guard lock(m_configMutex);
    return m_hostPort;
}

void XmppStream::setHostPort(uint16_t port)
{
    std::lock_guard lock(m_configMutex);
    m_hostPort = port;
}

QString XmppStream::domain() const
{
    std::lock_guard lock(m_configMutex);
    return m_domain.isEmpty() ? m_hostName : m_domain;
}

void XmppStream::setDomain(const QString& domain)
{
    std::lock_guard lock(m_configMutex);
    m_domain = domain;
}

XmppStartTLSPolicy XmppStream::startTLSPolicy() const
{
    std::lock_guard lock(m_configMutex);
    return m_tlsPolicy;
}

void XmppStream::setStartTLSPolicy(XmppStartTLSPolicy policy)
{
    std::lock_guard lock(m_configMutex);
    m_tlsPolicy = policy;
}

XmppJID XmppStream::myJID() const
{
    std::lock_guard lock(m_configMutex);
    return m_myJID;
}

void XmppStream::setMyJID(const XmppJID& jid)
{
    std::lock_guard lock(m_configMutex);
    m_myJID = jid;
}

QString XmppStream::streamDomain() const
{
    XmppJID me = myJID();
    if (me.isValid())
        return me.domain();
    XmppJID d = XmppJID::jidWithUser({}, domain(), {});
    return d.isValid() ? d.domain() : QString();
}

// ---- state --------------------------------------------------------------------------

void XmppStream::setState(State state)
{
    m_state.store(state);
}

bool XmppStream::isDisconnected() const
{
    return state() == State::Disconnected;
}

bool XmppStream::isConnecting() const
{
    State s = state();
    return s == State::Connecting || s == State::Opening || s == State::StartTLS || s == State::Securing;
}

bool XmppStream::isConnected() const
{
    State s = state();
    return s == State::Connected || s == State::Registering || s == State::Authenticating || s == State::Binding
        || s == State::Authenticated;
}

bool XmppStream::isAuthenticating() const
{
    State s = state();
    return s == State::Authenticating || s == State::Binding;
}

bool XmppStream::isAuthenticated() const
{
    return state() == State::Authenticated;
}

bool XmppStream::isSecure() const
{
    return m_secure.load();
}

XmlElement XmppStream::streamFeatures() const
{
    return m_features;
}

bool XmppStream::supportsInBandRegistration() const
{
    return m_features.firstChild(QStringLiteral("register"), XmppNs::kRegisterFeature) != nullptr;
}

QStringList XmppStream::supportedAuthenticationMechanisms() const
{
    QStringList out;
    if (const XmlElement* mechanisms = m_features.firstChild(QStringLiteral("mechanisms"), XmppNs::kSasl)) {
        for (const XmlElement* m : mechanisms->childrenNamed(QStringLiteral("mechanism")))
            out << m->stringValue().trimmed();
    }
    return out;
}

// ---- connecting ---------------------------------------------------------------------

bool XmppStream::connectWithTimeout(double timeout, QString* error)
{
    if (!DispatchQueue::isMainThread()) {
        bool ok = false;
        QString err;
        DispatchQueue::main()->sync([&] { ok = connectWithTimeout(timeout, &err); });
        setError(error, err);
        return ok;
    }
    if (state() != State::Disconnected) {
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
    if (streamDomain().isEmpty()) {
        setError(error, QStringLiteral("No valid domain to open the stream for."));
        return false;
    }

    ++m_generation;
    m_parser.reset();
    ++m_parserEpoch;
    m_features = {};
    m_streamID.clear();
    m_secure = false;

    m_socket = new QSslSocket();
    QSslSocket* socket = m_socket;
    QObject::connect(socket, &QSslSocket::connected, socket, [this] { onSocketConnected(); });
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this] { onSocketReadyRead(); });
    QObject::connect(socket, &QSslSocket::encrypted, socket, [this] { onSocketEncrypted(); });
    QObject::connect(socket, &QSslSocket::errorOccurred, socket, [this](QAbstractSocket::SocketError) { onSocketError(); });
    QObject::connect(socket, &QSslSocket::disconnected, socket, [this] { onSocketDisconnected(); });

    setState(State::Connecting);
    qCInfo(lcXmpp).noquote() << "connecting to" << host << port;
    if (timeout > 0) {
        std::weak_ptr<XmppStream> weak = weak_from_this();
        const uint64_t generation = m_generation;
        m_connectTimer = RunLoopTimer::schedule(timeout, false, [weak, generation] {
            auto self = weak.lock();
            if (self && self->m_generation == generation && self->isConnecting())
                self->closeWithError(QStringLiteral("The connection timed out."));
        });
    }
    socket->connectToHost(host, port);
    return true;
}

void XmppStream::disconnect()
{
    runOnMain([this] {
        if (state() != State::Disconnected)
            closeWithError({}, true);
    });
}

void XmppStream::onSocketConnected()
{
    if (state() != State::Connecting)
        return;
    setState(State::Opening);
    notifyDelegates([](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamSocketDidConnect(s); });
    sendStreamHeader();
}

void XmppStream::onSocketReadyRead()
{
    if (!m_socket || state() == State::Disconnected)
        return;
    // Until the certificate is accepted, nothing from the server is looked at.
    if (state() == State::Securing)
        return;
    const QByteArray data = m_socket->readAll();
    if (data.isEmpty())
        return;
    m_parser.feed(data);
    processParserEvents();
}

void XmppStream::onSocketError()
{
    if (state() == State::Disconnected || !m_socket)
        return;
    QString message = m_socket->errorString();
    if (message.isEmpty())
        message = QStringLiteral("Socket error.");
    closeWithError(message);
}

void XmppStream::onSocketDisconnected()
{
    if (state() == State::Disconnected)
        return;
    closeWithError(QStringLiteral("The connection was closed."));
}

void XmppStream::closeWithError(const QString& error, bool byClient)
{
    const State previous = state();
    if (previous == State::Disconnected)
        return;
    ++m_generation;
    setState(State::Disconnected);
    m_secure = false;
    cancelTimer(m_connectTimer);
    m_scram.reset();
    m_trust.reset();
    m_features = {};

    if (QSslSocket* socket = m_socket) {
        m_socket = nullptr;
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        const bool streamOpen = previous != State::Connecting && previous != State::Securing;
        if (streamOpen && socket->state() == QAbstractSocket::ConnectedState) {
            XmppLog::logText(true, QString::fromLatin1(kStreamClose));
            socket->write(kStreamClose);
            // Let the closing tag and anything before it go out, then let the socket go.
            QPointer<QSslSocket> guard(socket);
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            RunLoopTimer::schedule(3.0, false, [guard] {
                if (guard) {
                    guard->abort();
                    guard->deleteLater();
                }
            });
        } else {
            socket->abort();
            socket->deleteLater();
        }
    }
    m_parser.reset();
    ++m_parserEpoch;
    failAllPendingIQs();

    if (error.isNull())
        qCInfo(lcXmpp) << "disconnected";
    else
        qCInfo(lcXmpp).noquote() << "disconnected:" << error;
    for (const auto& module : activeModules())
        module->streamDidDisconnect(error, byClient);
    notifyDelegates([error](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidDisconnectWithError(s, error); });
}

// ---- writing ------------------------------------------------------------------------

void XmppStream::sendStreamHeader()
{
    QString header = QStringLiteral("<?xml version='1.0'?><stream:stream to=\"%1\"").arg(XmlElement::escapeAttribute(streamDomain()));
    const XmppJID me = myJID();
    if (m_secure && me.isValid() && !me.user().isEmpty())
        header += QStringLiteral(" from=\"%1\"").arg(XmlElement::escapeAttribute(me.bare()));
    header += QStringLiteral(" version=\"1.0\" xml:lang=\"en\" xmlns=\"jabber:client\" "
                             "xmlns:stream=\"http://etherx.jabber.org/streams\">");
    XmppLog::logText(true, header);
    writeRaw(header.toUtf8());
}

void XmppStream::restartStream()
{
    m_parser.reset();
    ++m_parserEpoch;
    m_features = {};
    sendStreamHeader();
}

void XmppStream::writeElement(const XmlElement& element)
{
    XmppLog::logElement(true, element);
    writeRaw(element.toXml(XmppNs::kClient));
}

void XmppStream::writeRaw(const QByteArray& data)
{
    if (m_socket && state() != State::Disconnected)
        m_socket->write(data);
}

void XmppStream::sendElement(const XmlElement& element)
{
    XmlElement copy = element;
    if (copy.isNull())
        return;
    runOnMain([this, copy]() mutable {
        const State s = state();
        const bool isIQ = copy.name() == QLatin1String("iq");
        const bool allowed = s == State::Authenticated || (isIQ && (s == State::Connected || s == State::Registering));
        if (!allowed) {
            qCWarning(lcXmpp).noquote() << "not sent, the stream is not ready for it:" << copy.name();
            return;
        }
        if (copy.name() == QLatin1String("presence") && !copy.hasAttribute(QStringLiteral("type"))) {
            XmppPresence presence(copy);
            for (const auto& module : activeModules())
                module->willSendPresence(presence);
            writeElement(presence);
            return;
        }
        writeElement(copy);
    });
}

void XmppStream::sendIQ(const XmppIQ& iq, IQHandler handler, double timeout)
{
    XmppIQ copy = iq;
    if (copy.elementID().isEmpty())
        copy.setElementID(XmppStanza::generateID());
    runOnMain([this, copy, handler = std::move(handler), timeout]() mutable {
        const State s = state();
        const bool allowed = s == State::Authenticated || s == State::Connected || s == State::Registering
            || (s == State::Binding && copy.firstChild(QStringLiteral("bind"), XmppNs::kBind))
            || (s == State::Binding && copy.firstChild(QStringLiteral("session"), XmppNs::kSession));
        if (!allowed || !copy.requiresResponse()) {
            if (handler)
                DispatchQueue::main()->async([handler] { handler(std::nullopt); });
            return;
        }
        const QString id = copy.elementID();
        PendingIQ pending;
        pending.to = copy.toStr();
        pending.handler = std::move(handler);
        if (timeout > 0) {
            std::weak_ptr<XmppStream> weak = weak_from_this();
            pending.timer = RunLoopTimer::schedule(timeout, false, [weak, id] {
                auto self = weak.lock();
                if (!self)
                    return;
                auto it = self->m_pendingIQs.find(id);
                if (it == self->m_pendingIQs.end())
                    return;
                IQHandler h = std::move(it->second.handler);
                self->m_pendingIQs.erase(it);
                if (h)
                    h(std::nullopt);
            });
        }
        auto old = m_pendingIQs.find(id);
        if (old != m_pendingIQs.end()) {
            cancelTimer(old->second.timer);
            m_pendingIQs.erase(old);
        }
        m_pendingIQs.emplace(id, std::move(pending));
        writeElement(copy);
    });
}

bool XmppStream::replyComesFrom(const QString& expectedTo, const QString& from) const
{
    auto same = [](const QString& a, const QString& b) {
        const XmppJID ja = XmppJID::jidWithString(a);
        const XmppJID jb = XmppJID::jidWithString(b);
        return ja.isValid() && jb.isValid() ? ja == jb : a == b;
    };
    const XmppJID me = myJID();
    const QString domainName = streamDomain();
    if (expectedTo.isEmpty() || (me.isValid() && same(expectedTo, me.bare()))) {
        // A request to our own account is answered by the server on its behalf.
        return from.isEmpty() || (me.isValid() && same(from, me.bare())) || same(from, domainName);
    }
    return same(expectedTo, from);
}

bool XmppStream::takePendingIQ(const XmppIQ& iq)
{
    if (!iq.isResultIQ() && !iq.isErrorIQ())
        return false;
    auto it = m_pendingIQs.find(iq.elementID());
    if (it == m_pendingIQs.end())
        return false;
    if (!replyComesFrom(it->second.to, iq.fromStr())) {
        qCWarning(lcXmpp).noquote() << "ignored a reply to" << iq.elementID() << "from" << iq.fromStr()
                                    << "instead of" << (it->second.to.isEmpty() ? QStringLiteral("the server") : it->second.to);
        return false;
    }
    PendingIQ pending = std::move(it->second);
    m_pendingIQs.erase(it);
    cancelTimer(pending.timer);
    if (pending.handler)
        pending.handler(iq);
    return true;
}

void XmppStream::failAllPendingIQs()
{
    std::map<QString, PendingIQ> pending;
    pending.swap(m_pendingIQs);
    for (auto& entry : pending) {
        cancelTimer(entry.second.timer);
        if (entry.second.handler) {
            IQHandler h = std::move(entry.second.handler);
            DispatchQueue::main()->async([h] { h(std::nullopt); });
        }
    }
}

// ---- reading ------------------------------------------------------------------------

void XmppStream::processParserEvents()
{
    const uint64_t generation = m_generation;
    const uint64_t epoch = m_parserEpoch;
    std::vector<XmlStreamParser::Event> events = m_parser.takeEvents();
    for (XmlStreamParser::Event& event : events) {
        // A restart or a close makes whatever followed in this batch meaningless.
        if (generation != m_generation || epoch != m_parserEpoch || state() == State::Disconnected)
            return;
        switch (event.kind) {
        case XmlStreamParser::Event::StreamStart:
            XmppLog::logText(false, event.element.toString());
            handleStreamStart(event.element);
            break;
        case XmlStreamParser::Event::Element:
            XmppLog::logElement(false, event.element);
            handleElement(event.element);
            break;
        case XmlStreamParser::Event::StreamEnd:
            XmppLog::logText(false, QString::fromLatin1(kStreamClose));
            closeWithError(QStringLiteral("The server closed the stream."));
            return;
        case XmlStreamParser::Event::Error:
            closeWithError(QStringLiteral("Invalid XML from the server: %1").arg(event.error));
            return;
        }
    }
}

void XmppStream::handleStreamStart(const XmlElement& header)
{
    m_streamID = header.attribute(QStringLiteral("id"));
}

void XmppStream::handleElement(const XmlElement& element)
{
    const QString& ns = element.xmlns();
    if (ns == XmppNs::kStream) {
        if (element.name() == QLatin1String("features")) {
            handleFeatures(element);
        } else if (element.name() == QLatin1String("error")) {
            QString condition;
            for (const XmlElement& c : element.children()) {
                if (c.xmlns() == XmppNs::kStreams && c.name() != QLatin1String("text"))
                    condition = c.name();
            }
            notifyDelegates([element](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidReceiveError(s, element); });
            closeWithError(QStringLiteral("Stream error: %1").arg(condition.isEmpty() ? QStringLiteral("undefined") : condition));
        }
        return;
    }
    if (ns == XmppNs::kTls) {
        handleTlsElement(element);
        return;
    }
    if (ns == XmppNs::kSasl) {
        handleSaslElement(element);
        return;
    }
    if (ns == XmppNs::kClient)
        handleStanza(element);
}

void XmppStream::handleFeatures(const XmlElement& features)
{
    m_features = features;
    if (state() == State::Opening) {
        const XmlElement* starttls = features.firstChild(QStringLiteral("starttls"), XmppNs::kTls);
        if (!m_secure) {
            const XmppStartTLSPolicy policy = startTLSPolicy();
            const bool serverRequires = starttls && starttls->firstChild(QStringLiteral("required"));
            if (starttls && (policy != XmppStartTLSPolicy::Allowed || serverRequires)) {
                startTLS();
                return;
            }
            if (policy == XmppStartTLSPolicy::Required) {
                closeWithError(QStringLiteral("The server does not offer STARTTLS, which this client requires."));
                return;
            }
        }
        negotiationDone();
    } else if (state() == State::Binding) {
        bindResource();
    }
}

void XmppStream::negotiationDone()
{
    cancelTimer(m_connectTimer);
    setState(State::Connected);
    qCInfo(lcXmpp) << "stream open" << (m_secure ? "(TLS)" : "(no TLS)");
    for (const auto& module : activeModules())
        module->streamDidConnect();
    notifyDelegates([](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidConnect(s); });
}

// ---- TLS ----------------------------------------------------------------------------

void XmppStream::startTLS()
{
    setState(State::StartTLS);
    writeElement(XmlElement(QStringLiteral("starttls"), XmppNs::kTls));
}

void XmppStream::handleTlsElement(const XmlElement& element)
{
    if (state() != State::StartTLS)
        return;
    if (element.name() == QLatin1String("failure")) {
        closeWithError(QStringLiteral("The server refused to start TLS."));
        return;
    }
    if (element.name() != QLatin1String("proceed"))
        return;
    setState(State::Securing);
    auto settings = std::make_shared<XmppTlsSettings>();
    settings->peerName = streamDomain();
    std::weak_ptr<XmppStream> weak = weak_from_this();
    const uint64_t generation = m_generation;
    m_delegates.invokeCollect(
        [weak, settings](XmppStreamDelegate& d) {
            if (auto self = weak.lock())
                d.xmppStreamWillSecureWithSettings(*self, *settings);
            return false;
        },
        [weak, generation, settings](bool) {
            auto self = weak.lock();
            if (self && self->m_generation == generation && self->state() == State::Securing)
                self->startHandshake(*settings);
        });
}

void XmppStream::startHandshake(const XmppTlsSettings& settings)
{
    if (!m_socket)
        return;
    m_tlsSettings = settings;
    if (m_tlsSettings.peerName.isEmpty())
        m_tlsSettings.peerName = streamDomain();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // The socket completes the handshake without judging the certificate; the stream does
    // not go on until XmppServerTrust has verified it (onSocketEncrypted).
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    m_socket->setSslConfiguration(conf);
    m_socket->setPeerVerifyName(m_tlsSettings.peerName);
    m_socket->startClientEncryption();
}

void XmppStream::onSocketEncrypted()
{
    if (state() != State::Securing || !m_socket)
        return;
    auto trust = std::make_shared<XmppServerTrust>(m_socket->peerCertificateChain(), m_tlsSettings.peerName,
                                                   XmppServerTrust::configuredCaFile());
    m_trust = trust;
    std::weak_ptr<XmppStream> weak = weak_from_this();
    const uint64_t generation = m_generation;
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::function<void(bool)> deliver = [weak, generation, trust, answered](bool decision) {
        if (answered->exchange(true))
            return;
        // The delegate may refuse a good certificate; it can never let a bad one through.
        const bool accepted = decision && trust->evaluate();
        const QString why = accepted ? QString()
            : decision             ? trust->errorString()
                                   : QStringLiteral("refused by the client");
        DispatchQueue::main()->async([weak, generation, accepted, why] {
            if (auto self = weak.lock())
                self->onTrustDecision(generation, accepted, why);
        });
    };
    bool asked = false;
    if (m_tlsSettings.manuallyEvaluateTrust) {
        asked = m_delegates.invokeFirst(
            [weak, trust, deliver](XmppStreamDelegate& d) {
                if (auto self = weak.lock())
                    d.xmppStreamDidReceiveTrustCompletionHandler(*self, trust, deliver);
                else
                    deliver(false);
            },
            [deliver] { DispatchQueue::global()->async([deliver] { deliver(true); }); });
    }
    if (!asked)
        DispatchQueue::global()->async([deliver] { deliver(true); });
}

void XmppStream::onTrustDecision(uint64_t generation, bool accepted, const QString& why)
{
    if (generation != m_generation || state() != State::Securing)
        return;
    if (!accepted) {
        qCWarning(lcXmpp).noquote() << "server certificate not accepted:" << why;
        closeWithError(QStringLiteral("The server's certificate was not accepted: %1").arg(why));
        return;
    }
    m_secure = true;
    setState(State::Opening);
    notifyDelegates([](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidSecure(s); });
    restartStream();
    // Anything that arrived while the certificate was being judged is read now.
    if (m_socket && m_socket->bytesAvailable() > 0)
        onSocketReadyRead();
}

// ---- registration -------------------------------------------------------------------

bool XmppStream::registerWithPassword(const QString& password, QString* error)
{
    if (!DispatchQueue::isMainThread()) {
        bool ok = false;
        QString err;
        DispatchQueue::main()->sync([&] { ok = registerWithPassword(password, &err); });
        setError(error, err);
        return ok;
    }
    if (state() != State::Connected) {
        setError(error, isAuthenticated() ? QStringLiteral("The stream is already authenticated.")
                                          : QStringLiteral("The stream is not connected or is busy."));
        return false;
    }
    const XmppJID me = myJID();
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
    XmppIQ iq(QStringLiteral("set"), {}, {}, query);
    setState(State::Registering);
    std::weak_ptr<XmppStream> weak = weak_from_this();
    const uint64_t generation = m_generation;
    sendIQ(iq, [weak, generation](const std::optional<XmppIQ>& response) {
        auto self = weak.lock();
        if (!self || self->m_generation != generation || self->state() != State::Registering || !response)
            return;
        self->setState(State::Connected);
        if (response->isResultIQ()) {
            qCInfo(lcXmpp) << "registered";
            self->notifyDelegates([](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidRegister(s); });
        } else {
            XmlElement reply = *response;
            qCInfo(lcXmpp).noquote() << "registration refused:" << response->errorCondition();
            self->notifyDelegates([reply](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidNotRegister(s, reply); });
        }
    }, kTimeoutNone);
    return true;
}

// ---- authentication -----------------------------------------------------------------

bool XmppStream::authenticateWithPassword(const QString& password, QString* error)
{
    if (!DispatchQueue::isMainThread()) {
        bool ok = false;
        QString err;
        DispatchQueue::main()->sync([&] { ok = authenticateWithPassword(password, &err); });
        setError(error, err);
        return ok;
    }
    if (state() != State::Connected) {
        setError(error, isAuthenticated() ? QStringLiteral("The stream is already authenticated.")
                                          : QStringLiteral("The stream is not connected or is busy."));
        return false;
    }
    const XmppJID me = myJID();
    if (!me.isValid() || me.user().isEmpty()) {
        setError(error, QStringLiteral("Set myJID with a user name before authenticating."));
        return false;
    }
    const QStringList mechanisms = supportedAuthenticationMechanisms();
    if (mechanisms.contains(kScram)) {
        auto scram = std::make_shared<XmppScramSha1>(me.user(), password);
        if (!scram->isValid()) {
            setError(error, QStringLiteral("The user name or password cannot be used."));
            return false;
        }
        m_mechanism = kScram;
        m_scram = scram;
        m_serverVerified = false;
        m_scramFinalSent = false;
        setState(State::Authenticating);
        XmlElement auth = saslElement(QStringLiteral("auth"), scram->clientFirstMessage());
        auth.setAttribute(QStringLiteral("mechanism"), kScram);
        writeElement(auth);
        return true;
    }
    // PLAIN shows the password to the server as it is: only inside TLS.
    if (mechanisms.contains(kPlain) && m_secure) {
        const QString user = XmppJID::saslprep(me.user());
        const QString pass = XmppJID::saslprep(password);
        if (user.isEmpty() || pass.isNull()) {
            setError(error, QStringLiteral("The user name or password cannot be used."));
            return false;
        }
        m_mechanism = kPlain;
        m_scram.reset();
        setState(State::Authenticating);
        QByteArray payload;
        payload.append('\0').append(user.toUtf8()).append('\0').append(pass.toUtf8());
        XmlElement auth = saslElement(QStringLiteral("auth"), payload);
        auth.setAttribute(QStringLiteral("mechanism"), kPlain);
        writeElement(auth);
        return true;
    }
    setError(error, QStringLiteral("The server offers no authentication mechanism this client can use safely."));
    return false;
}

void XmppStream::handleSaslElement(const XmlElement& element)
{
    if (state() != State::Authenticating)
        return;
    const QString& name = element.name();
    if (name == QLatin1String("failure")) {
        failAuthentication(element);
        return;
    }
    bool ok = false;
    const QByteArray data = decodeSasl(element, &ok);
    if (!ok) {
        writeElement(saslElement(QStringLiteral("abort")));
        failAuthentication(localFailure(QStringLiteral("malformed-request"), QStringLiteral("malformed SASL data from the server")));
        return;
    }
    if (name == QLatin1String("challenge")) {
        if (m_mechanism != kScram || !m_scram) {
            writeElement(saslElement(QStringLiteral("abort")));
            failAuthentication(localFailure(QStringLiteral("aborted"), QStringLiteral("unexpected challenge")));
            return;
        }
        if (!m_scramFinalSent) {
            startScramResponse(data);
            return;
        }
        // The server's final message may come as a last challenge before <success/>.
        QString why;
        if (!m_scram->verifyServerFinalMessage(data, &why)) {
            writeElement(saslElement(QStringLiteral("abort")));
            failAuthentication(localFailure(QStringLiteral("not-authorized"), why));
            return;
        }
        m_serverVerified = true;
        writeElement(saslElement(QStringLiteral("response")));
        return;
    }
    if (name == QLatin1String("success"))
        saslSucceeded(data);
}

void XmppStream::startScramResponse(const QByteArray& serverFirst)
{
    m_scramFinalSent = true;
    std::shared_ptr<XmppScramSha1> scram = m_scram;
    std::weak_ptr<XmppStream> weak = weak_from_this();
    const uint64_t generation = m_generation;
    // The key derivation takes thousands of hash rounds: off the main thread.
    DispatchQueue::global()->async([weak, generation, scram, serverFirst] {
        QString why;
        const QByteArray final = scram->clientFinalMessage(serverFirst, &why);
        DispatchQueue::main()->async([weak, generation, scram, final, why] {
            auto self = weak.lock();
            if (!self || self->m_generation != generation || self->state() != State::Authenticating || self->m_scram != scram)
                return;
            if (final.isEmpty()) {
                self->writeElement(saslElement(QStringLiteral("abort")));
                self->failAuthentication(localFailure(QStringLiteral("aborted"), why));
                return;
            }
            self->writeElement(saslElement(QStringLiteral("response"), final));
        });
    });
}

void XmppStream::saslSucceeded(const QByteArray& additionalData)
{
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
            const XmlElement failure = localFailure(QStringLiteral("not-authorized"), why);
            m_scram.reset();
            setState(State::Connected);
            notifyDelegates([failure](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidNotAuthenticate(s, failure); });
            closeWithError(QStringLiteral("The server could not prove that it knows the password."));
            return;
        }
    }
    m_scram.reset();
    setState(State::Binding);
    restartStream();
}

void XmppStream::failAuthentication(const XmlElement& error)
{
    m_scram.reset();
    setState(State::Connected);
    qCInfo(lcXmpp) << "authentication failed";
    notifyDelegates([error](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidNotAuthenticate(s, error); });
}

void XmppStream::bindResource()
{
    if (!m_features.firstChild(QStringLiteral("bind"), XmppNs::kBind)) {
        closeWithError(QStringLiteral("The server offers no resource binding."));
        return;
    }
    XmlElement bind(QStringLiteral("bind"), XmppNs::kBind);
    const QString resource = myJID().resource();
    if (!resource.isEmpty())
        bind.addChild(XmlElement::withText(QStringLiteral("resource"), resource));
    std::weak_ptr<XmppStream> weak = weak_from_this();
    const uint64_t generation = m_generation;
    sendIQ(XmppIQ(QStringLiteral("set"), {}, {}, bind), [weak, generation](const std::optional<XmppIQ>& response) {
        auto self = weak.lock();
        if (!self || self->m_generation != generation || self->state() != State::Binding)
            return;
        if (!response || !response->isResultIQ()) {
            self->closeWithError(QStringLiteral("Resource binding failed: %1")
                                     .arg(response ? response->errorCondition() : QStringLiteral("no reply")));
            return;
        }
        const XmlElement* bound = response->firstChild(QStringLiteral("bind"), XmppNs::kBind);
        const XmppJID jid = XmppJID::jidWithString(bound ? bound->childText(QStringLiteral("jid")) : QString());
        // The server binds the account that authenticated, never another one.
        if (!jid.isValid() || !jid.isEqualBare(self->myJID())) {
            self->closeWithError(QStringLiteral("The server bound an address that is not this account's."));
            return;
        }
        self->setMyJID(jid);
        const XmlElement* session = self->m_features.firstChild(QStringLiteral("session"), XmppNs::kSession);
        if (session && !session->firstChild(QStringLiteral("optional")))
            self->startSession();
        else
            self->finishAuthentication();
    }, kTimeoutNone);
}

void XmppStream::startSession()
{
    std::weak_ptr<XmppStream> weak = weak_from_this();
    const uint64_t generation = m_generation;
    sendIQ(XmppIQ(QStringLiteral("set"), {}, {}, XmlElement(QStringLiteral("session"), XmppNs::kSession)),
           [weak, generation](const std::optional<XmppIQ>& response) {
               auto self = weak.lock();
               if (!self || self->m_generation != generation || self->state() != State::Binding)
                   return;
               if (!response || !response->isResultIQ()) {
                   self->closeWithError(QStringLiteral("Session establishment failed."));
                   return;
               }
               self->finishAuthentication();
           },
           kTimeoutNone);
}

void XmppStream::finishAuthentication()
{
    setState(State::Authenticated);
    qCInfo(lcXmpp).noquote() << "authenticated as" << myJID().full();
    for (const auto& module : activeModules())
        module->streamDidAuthenticate();
    notifyDelegates([](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidAuthenticate(s); });
}

// ---- stanzas ------------------------------------------------------------------------

void XmppStream::handleStanza(const XmlElement& element)
{
    const QString& name = element.name();
    if (name == QLatin1String("iq")) {
        handleIQ(XmppIQ(element));
        return;
    }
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

void XmppStream::handleIQ(const XmppIQ& iq)
{
    const bool authenticated = isAuthenticated();
    takePendingIQ(iq);
    if (!authenticated)
        return; // before that only the replies to our own requests matter
    bool handled = false;
    for (const auto& module : activeModules()) {
        if (module->handleIQ(iq)) {
            handled = true;
            if (iq.requiresResponse())
                break;
        }
    }
    std::weak_ptr<XmppStream> weak = weak_from_this();
    if (!iq.requiresResponse() || handled) {
        notifyDelegates([iq](XmppStreamDelegate& d, XmppStream& s) { d.xmppStreamDidReceiveIQ(s, iq); });
        return;
    }
    const uint64_t generation = m_generation;
    m_delegates.invokeCollect(
        [weak, iq](XmppStreamDelegate& d) {
            auto self = weak.lock();
            return self ? d.xmppStreamDidReceiveIQ(*self, iq) : false;
        },
        [weak, generation, iq](bool answered) {
            auto self = weak.lock();
            if (!answered && self && self->m_generation == generation && self->isAuthenticated())
                self->writeElement(XmppIQ::errorFor(iq, QStringLiteral("cancel"), QStringLiteral("service-unavailable")));
        });
}

// ---- modules ------------------------------------------------------------------------

void XmppStream::registerModule(const std::shared_ptr<XmppModule>& module)
{
    m_modules.push_back(module);
}

void XmppStream::unregisterModule(const XmppModule* module)
{
    std::erase_if(m_modules, [&](const std::weak_ptr<XmppModule>& m) {
        auto strong = m.lock();
        return !strong || strong.get() == module;
    });
}

std::vector<std::shared_ptr<XmppModule>> XmppStream::activeModules() const
{
    std::vector<std::shared_ptr<XmppModule>> out;
    for (const auto& m : m_modules) {
        if (auto strong = m.lock())
            out.push_back(strong);
    }
    return out;
}

QStringList XmppStream::discoFeatures() const
{
    QStringList out;
    for (const auto& module : activeModules()) {
        for (const QString& f : module->discoFeatures()) {
            if (!out.contains(f))
                out << f;
        }
    }
    return out;
}

} // namespace platform
