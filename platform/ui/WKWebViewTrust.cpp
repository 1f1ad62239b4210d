// The web view's check of a server chain that the page engine could not trust by itself:
// the chain must verify against the CA file of the settings, for a TLS server, now, and for
// the host. OpenSSL does the verification, as for the application's own HTTPS.
#include "platform/ui/WKWebView.h"

#include "platform/foundation/ServerCertificateCheck.h"
#include "platform/foundation/Settings.h"

#include <QFileInfo>

namespace platform {

bool WKWebView::trustsCertificateChain(const QList<QSslCertificate>& chain, const QString& host, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString caFile = Settings::string(QStringLiteral("tls/caFile"));
    if (caFile.isEmpty())
        return fail(QStringLiteral("no CA file is configured"));
    if (!QFileInfo(caFile).isFile())
        return fail(QStringLiteral("the CA file does not exist"));
    if (chain.isEmpty() || chain.first().isNull())
        return fail(QStringLiteral("the server presented no certificate"));
    if (host.isEmpty())
        return fail(QStringLiteral("no host to check the certificate against"));

    // Only the configured file: the system's authorities are the engine's own business.
    using Step = ServerCertificateCheck::Step;
    const ServerCertificateCheck::Result result = ServerCertificateCheck::verify(chain, host, false, caFile);
    switch (result.failed) {
    case Step::None:
        break;
    case Step::ReadLeaf:
        return fail(QStringLiteral("unreadable server certificate"));
    case Step::LoadAuthorities:
    case Step::FindCaFile:
    case Step::LoadCaFile:
        return fail(QStringLiteral("cannot load the CA file"));
    case Step::SetUp:
        return fail(QStringLiteral("cannot set up certificate verification"));
    case Step::NameHost:
        return fail(QStringLiteral("cannot check the certificate for the host"));
    case Step::Verify:
        return fail(QStringLiteral("certificate not trusted: %1").arg(result.reason));
    }
    if (error)
        error->clear();
    return true;
}

} // namespace platform
