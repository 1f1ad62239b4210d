// The two server helpers that nothing starts yet: the server names with their fallbacks, and
// the detector upload placeholder.
#include "registry/AppDomainURLMgr.h"
#include "registry/NetServerCommunicate.h"

#include "DeviceModule/VXDustDetector.h"

#include "platform/foundation/Settings.h"

#include "tests/support/ChildTest.h"

#include <gtest/gtest.h>

using platform::Settings;

namespace {

// The manager gives the compiled host names first, then the hosts set in Settings, then fixed
// fallbacks when name resolution is turned off. Fallbacks set in Settings take precedence over the
// built-in ones.
TEST(AppDomainURLMgr, NamesTheServersOrTheirFallbacks)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto mgr = AppDomainURLMgr::sharedAppDomainURLMgr();
    // Each call returns the same shared instance.
    ASSERT_EQ(mgr, AppDomainURLMgr::sharedAppDomainURLMgr());
    EXPECT_TRUE(mgr->isDomainNameDNSAvailable());

    // Compiled defaults.
    EXPECT_EQ(mgr->HttpDomainURL(), QStringLiteral("api.mero.com.cn"));
    EXPECT_EQ(mgr->XmppDomainURL(), QStringLiteral("xmpp.mero.com.cn"));

    // The hosts the deployment configures.
    Settings::write(QStringLiteral("api/baseURL"), QStringLiteral("https://127.0.0.1:4443/"));
    Settings::write(QStringLiteral("xmpp/host"), QStringLiteral("xmpp.example.org"));
    // Only the host is taken from the configured base URL; the scheme, the port and the path are
    // all dropped.
    EXPECT_EQ(mgr->HttpDomainURL(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(mgr->XmppDomainURL(), QStringLiteral("xmpp.example.org"));

    // Without name resolution: the fixed addresses, the API's with its port.
    mgr->setIsDomainNameDNSAvailable(false);
    // With resolution off, the API fallback keeps its port and the XMPP fallback has none.
    EXPECT_EQ(mgr->HttpDomainURL(), QStringLiteral("203.0.113.10:8080"));
    EXPECT_EQ(mgr->XmppDomainURL(), QStringLiteral("203.0.113.10"));
    // Fallbacks written to Settings take the place of the built-in ones.
    Settings::write(QStringLiteral("domains/httpFallback"), QStringLiteral("198.51.100.7:9000"));
    Settings::write(QStringLiteral("domains/xmppFallback"), QStringLiteral("198.51.100.8"));
    EXPECT_EQ(mgr->HttpDomainURL(), QStringLiteral("198.51.100.7:9000"));
    EXPECT_EQ(mgr->XmppDomainURL(), QStringLiteral("198.51.100.8"));
}

TEST(NetServerCommunicate, HoldsItsFlagAndQueueAndSendsNothing)
{
    if (qbtest::ranInFreshProcess())
        return;
    // There is one shared instance, which starts disconnected and holds a labelled queue.
    auto net = NetServerCommunicate::sharedNetServerCommunicate();
    ASSERT_EQ(net, NetServerCommunicate::sharedNetServerCommunicate());
    EXPECT_FALSE(net->isConnected());
    net->setIsConnected(true);
    EXPECT_TRUE(net->isConnected());
    ASSERT_NE(net->sendReceiveQueue(), nullptr);
    EXPECT_EQ(net->sendReceiveQueue()->label(), QStringLiteral("HTTPSendReceiveQueue"));

    auto detector = std::make_shared<VXDustDetector>();
    // The test passes when both calls return, including the one with a null detector.
    net->SendVXDustDetectorInfoToServer(detector);
    net->SendVXDustDetectorInfoToServer(nullptr);
}

} // namespace
