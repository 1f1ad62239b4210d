// The web view's check of a server chain the page engine could not trust by itself: only a
// chain that leads to the configured CA, names the host and is meant for a server passes.
#include "tests/support/ApiStubFixture.h"

#include "platform/foundation/Settings.h"
#include "platform/ui/WKWebView.h"

#include <QSslCertificate>

#include <gtest/gtest.h>

using platform::Settings;
using platform::WKWebView;
using qbtest::ApiStubFixture;

TEST(StoreCertificateTrustTest, OnlyTheConfiguredCAAndTheRightHostPass)
{
    const QString certs = ApiStubFixture::certificates(QStringLiteral("certs"));
    const QString other = ApiStubFixture::certificates(QStringLiteral("untrusted-store"));
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certs + QStringLiteral("/server.pem"));
    const QList<QSslCertificate> otherChain = QSslCertificate::fromPath(other + QStringLiteral("/server.pem"));
    const QList<QSslCertificate> caItself = QSslCertificate::fromPath(certs + QStringLiteral("/ca.pem"));
    // Each file must parse to exactly one certificate, so every case below works on a
    // single-certificate chain and an unreadable file stops the test here instead of posing as an
    // untrusted chain.
    ASSERT_EQ(chain.size(), 1);
    ASSERT_EQ(otherChain.size(), 1);

    // Without a configured CA nothing more is trusted.
    Settings::write(QStringLiteral("tls/caFile"), QString());
    // The same error string is reused by every later call, and this first rejection must fill it
    // in.
    QString error;
    EXPECT_FALSE(WKWebView::trustsCertificateChain(chain, QStringLiteral("127.0.0.1"), &error));
    EXPECT_FALSE(error.isEmpty());

    // From here the ca.pem next to the trusted server's certificate is the only extra anchor.
    Settings::write(QStringLiteral("tls/caFile"), certs + QStringLiteral("/ca.pem"));
    struct Case {
        const char* what;
        QList<QSslCertificate> chain;
        QString host;
        bool trusted;
    };
    // The same chain passes for the address, the name and the bracketed IPv6 form. It fails for a
    // host it does not name, for a server from the other directory, for the CA certificate offered
    // as a server, and for an empty chain or an empty host.
    const Case cases[] = {
        {"the stand-in by address", chain, QStringLiteral("127.0.0.1"), true},
        {"the stand-in by name", chain, QStringLiteral("localhost"), true},
        {"the IPv6 loopback in brackets", chain, QStringLiteral("[::1]"), true},
        {"another host", chain, QStringLiteral("shop.mero.com.cn"), false},
        {"another CA's server", otherChain, QStringLiteral("127.0.0.1"), false},
        {"the CA as a server", caItself, QStringLiteral("127.0.0.1"), false},
        {"no chain", {}, QStringLiteral("127.0.0.1"), false},
        {"no host", chain, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // On a mismatch the reason left in error is printed alongside the case name.
        EXPECT_EQ(WKWebView::trustsCertificateChain(c.chain, c.host, &error), c.trusted) << error.toStdString();
    }

    // A CA path with no file behind it must reject as if no CA were set. This call passes no error
    // pointer, so that argument has to be optional.
    Settings::write(QStringLiteral("tls/caFile"), certs + QStringLiteral("/missing.pem"));
    EXPECT_FALSE(WKWebView::trustsCertificateChain(chain, QStringLiteral("127.0.0.1")));
}
