#pragma once
// The server's certificate chain as presented in the TLS handshake, and its evaluation:
// the chain must lead to a trusted root (the system's CAs plus the CA file of the setting
// "tls/caFile"), be valid now, be meant for a TLS server, and name the expected peer (a
// host name, or an IP address). Nothing is accepted without passing every check.
//
// Evaluation may take a moment (it reads the system's CA store); it is thread-safe and
// meant to run on a background queue. Its result is kept, so evaluating again is free.

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class XmppServerTrust {
public:
    // `caFile` is read at evaluation; an empty one adds nothing to the system's CAs.
    XmppServerTrust(QList<QSslCertificate> chain, QString peerName, QString caFile);

    // The CA file from the settings ("tls/caFile", empty by default).
    static QString configuredCaFile();

    const QList<QSslCertificate>& certificateChain() const { return m_chain; }
    const QString& peerName() const { return m_peerName; }

    // True when the chain is trusted for the peer name.
    bool evaluate();
    // Why the last evaluation failed (empty after a success or before evaluating).
    QString errorString() const;

private:
    QList<QSslCertificate> m_chain;
    QString m_peerName;
    QString m_caFile;
    mutable std::mutex m_mutex;
    std::optional<bool> m_result;
    QString m_error;
};

using XmppServerTrustPtr = std::shared_ptr<XmppServerTrust>;

} // namespace platform
