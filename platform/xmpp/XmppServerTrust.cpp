/*
 * Holds a server's certificate chain, the expected peer name and a CA file path, and evaluates
 * trust in them once. evaluate locks m_mutex, rejects an empty chain or peer name, and delegates
 * the checks to ServerCertificateCheck::verify. Each failing step is mapped to a message in
 * m_error. The outcome is cached in m_result, so later calls return it without checking again.
 */
#include "platform/xmpp/XmppServerTrust.h"

#include "platform/foundation/ServerCertificateCheck.h"
#include "platform/foundation/Settings.h"

namespace platform {

XmppServerTrust::XmppServerTrust(QList<QSslCertificate> chain, QString peerName, QString caFile)
    : m_chain(std::move(chain)), m_peerName(std::move(peerName)), m_caFile(std::move(caFile))
{
}

QString XmppServerTrust::configuredCaFile()
{
    return Settings::string(QStringLiteral("tls/caFile"));
}

QString XmppServerTrust::errorString() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

bool XmppServerTrust::evaluate()
{
    std::lock_guard lock(m_mutex);
    // A cached outcome is returned without calling verify again.
    if (m_result)
        return *m_result;
    auto fail = [&](const QString& why) {
        m_error = why;
        m_result = false;
        return false;
    };
    // The leaf is the first certificate; an empty chain or a null leaf fails before any CA store
    // is read.
    if (m_chain.isEmpty() || m_chain.first().isNull())
        return fail(QStringLiteral("the server presented no certificate"));
    if (m_peerName.isEmpty())
        return fail(QStringLiteral("no peer name to check the certificate against"));

    using Step = ServerCertificateCheck::Step;
    const ServerCertificateCheck::Result result = ServerCertificateCheck::verify(m_chain, m_peerName, true, m_caFile);
    switch (result.failed) {
    case Step::None:
        break;
    case Step::ReadLeaf:
        return fail(QStringLiteral("unreadable server certificate"));
    case Step::LoadAuthorities:
        return fail(QStringLiteral("cannot load the system's certificate authorities: %1").arg(result.reason));
    case Step::FindCaFile:
        return fail(QStringLiteral("the CA file %1 does not exist").arg(m_caFile));
    case Step::LoadCaFile:
        return fail(QStringLiteral("cannot load the CA file %1: %2").arg(m_caFile, result.reason));
    case Step::SetUp:
        return fail(QStringLiteral("cannot set up certificate verification: %1").arg(result.reason));
    case Step::NameHost:
        return fail(QStringLiteral("cannot check the certificate for %1").arg(m_peerName));
    case Step::Verify:
        return fail(QStringLiteral("certificate not trusted for %1: %2").arg(m_peerName, result.reason));
    }
    // On success the error is cleared, so errorString returns an empty string.
    m_error.clear();
    m_result = true;
    return true;
}

} // namespace platform
