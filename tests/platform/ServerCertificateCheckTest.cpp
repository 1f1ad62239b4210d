// The chain verification the XMPP trust and the web view share: which authorities count,
// which host is named, and which step is reported when it fails.
#include "tests/support/ApiStubFixture.h"

#include "platform/foundation/ServerCertificateCheck.h"

#include <QSslCertificate>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using platform::ServerCertificateCheck;
using Step = ServerCertificateCheck::Step;
using qbtest::ApiStubFixture;

TEST(ServerCertificateCheckTest, TheChainMustLeadToTheGivenAuthoritiesAndNameTheHost)
{
    // The cases expect server.pem in "certs" to verify against ca.pem in the same directory, and
    // the server from the other store not to.
    const QString certs = ApiStubFixture::certificates(QStringLiteral("certs"));
    const QString other = ApiStubFixture::certificates(QStringLiteral("untrusted-store"));
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certs + QStringLiteral("/server.pem"));
    const QList<QSslCertificate> otherChain = QSslCertificate::fromPath(other + QStringLiteral("/server.pem"));
    const QList<QSslCertificate> caItself = QSslCertificate::fromPath(certs + QStringLiteral("/ca.pem"));
    ASSERT_EQ(chain.size(), 1);
    ASSERT_EQ(otherChain.size(), 1);
    ASSERT_EQ(caItself.size(), 1);
    const QString caFile = certs + QStringLiteral("/ca.pem");
    QTemporaryFile notACertificate;
    ASSERT_TRUE(notACertificate.open());
    // PEM armour around a body that is not base64: the file exists but yields no certificate. That
    // must be reported as LoadCaFile, not as FindCaFile, which is the step for a missing path.
    notACertificate.write("-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
    notACertificate.flush();

    struct Case {
        const char* what;
        QList<QSslCertificate> chain;
        QString host;
        bool systemAuthorities;
        QString caFile;
        Step failed;
    };
    // Host forms covered here are an IPv4 address, a name, and an IPv6 address in brackets. An
    // empty caFile with system authorities on means no extra file and fails at Verify, not at
    // FindCaFile.
    const Case cases[] = {
        {"the CA file alone, by address", chain, QStringLiteral("127.0.0.1"), false, caFile, Step::None},
        {"the CA file alone, by name", chain, QStringLiteral("localhost"), false, caFile, Step::None},
        {"the system's and the CA file", chain, QStringLiteral("localhost"), true, caFile, Step::None},
        {"the IPv6 loopback in brackets", chain, QStringLiteral("[::1]"), true, caFile, Step::None},
        {"the system's alone do not know the devkit CA", chain, QStringLiteral("localhost"), true, QString(), Step::Verify},
        {"another host", chain, QStringLiteral("shop.mero.com.cn"), true, caFile, Step::Verify},
        {"another address", chain, QStringLiteral("10.0.0.1"), false, caFile, Step::Verify},
        {"another CA's server", otherChain, QStringLiteral("127.0.0.1"), false, caFile, Step::Verify},
        {"the CA as a server", caItself, QStringLiteral("127.0.0.1"), false, caFile, Step::Verify},
        {"no chain", {}, QStringLiteral("127.0.0.1"), true, caFile, Step::ReadLeaf},
        {"a missing CA file", chain, QStringLiteral("127.0.0.1"), true, certs + QStringLiteral("/missing.pem"), Step::FindCaFile},
        {"a CA file that holds no certificate", chain, QStringLiteral("127.0.0.1"), true, notACertificate.fileName(),
         Step::LoadCaFile},
    };
    // Every case, including the CA's own certificate presented as the server, must report the step
    // named in the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // result.failed names the step that stopped verification, and trusted() must be true
        // exactly when that step is None.
        const auto result = ServerCertificateCheck::verify(c.chain, c.host, c.systemAuthorities, c.caFile);
        EXPECT_EQ(result.failed, c.failed) << result.reason.toStdString();
        EXPECT_EQ(result.trusted(), c.failed == Step::None);
        // Reason text is required only for the Verify and LoadCaFile failures.
        if (c.failed == Step::Verify || c.failed == Step::LoadCaFile) {
            EXPECT_FALSE(result.reason.isEmpty());
        }
    }
}
