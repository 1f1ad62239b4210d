#include "XmppTestClient.h"

#include "ProsodyFixture.h"
#include "TestSupport.h"

#include "xmpp/XmppLog.h"

#include "foundation/Settings.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace platform;
using namespace qbtest;

namespace {

QString newUser(const char* prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

TEST(XmppStreamIntegration, RegistersAuthenticatesAndBinds)
{
    ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();

    const QString user = newUser("client_iosvqb_");
    TestClient client(user, "VextoraQuellbreeze4iOS");
    ASSERT_TRUE(client.connect()) << client.recorder->events().join(" | ").toStdString();
    EXPECT_TRUE(client.stream->isSecure());
    EXPECT_TRUE(client.stream->isConnected());
    EXPECT_FALSE(client.stream->isAuthenticated());
    EXPECT_TRUE(client.stream->supportsInBandRegistration());
    EXPECT_TRUE(client.recorder->has("trust"));

    ASSERT_TRUE(client.registerAccount("24681357")) << client.recorder->events().join(" | ").toStdString();
    ASSERT_TRUE(client.login("24681357")) << client.recorder->events().join(" | ").toStdString();
    EXPECT_TRUE(client.stream->isAuthenticated());
    EXPECT_EQ(client.stream->myJID().full(), user.toLower() + "@localhost/VextoraQuellbreeze4iOS");
}
