#pragma once
// OpenSSL's verification of a TLS server's certificate chain, for every place that decides
// by itself whether to trust a server (the XMPP stream's trust, the web view's fallback):
// the chain (leaf first) must lead to one of the given authorities, be meant for a TLS
// server, be valid now, and name the host — a DNS name (no partial wildcards) or an IP
// address, with or without brackets. What a caller says when it fails is its own: it is told
// which step failed and OpenSSL's reason. Stateless; any thread.

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace platform {

class ServerCertificateCheck {
public:
    enum class Step {
        None,            // nothing failed
        ReadLeaf,        // the server's own certificate cannot be read
        LoadAuthorities, // no certificate store, or the system's authorities cannot be loaded
        FindCaFile,      // the CA file is not a file
        LoadCaFile,      // the CA file cannot be loaded
        SetUp,           // the verification cannot be set up
        NameHost,        // the host cannot be given to the verification
        Verify,          // the chain is not trusted
    };

    struct Result {
        Step failed = Step::None;
        // OpenSSL's words for the failure (the verification error for Verify; empty for
        // ReadLeaf and FindCaFile).
        QString reason;
        bool trusted() const { return failed == Step::None; }
    };

    // The authorities: the system's when `systemAuthorities`, and those of `caFile` when it is
    // not empty. The chain must not be empty.
    static Result verify(const QList<QSslCertificate>& chain, const QString& host, bool systemAuthorities,
                         const QString& caFile);
};

} // namespace platform
