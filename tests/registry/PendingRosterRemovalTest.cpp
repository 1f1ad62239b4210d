// Roster removals that cannot be sent while the XMPP client is logged out: kept in the user
// defaults (only device ids), not duplicated, kept while still unsendable, and dropped for a
// device that is followed again before the next login.
#include "tests/registry/RegistryTestSupport.h"

#include "registry/AppDeviceRegister.h"
#include "registry/AppUser.h"

#include "DeviceModule/XMPPCommunicate/XmppCommuController.h"

#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

using namespace registrytest;
using namespace platform;

TEST(PendingRosterRemovalTest, ARemovalWhileLoggedOutWaitsForTheNextLogin)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto http = useOfflineServices();
    auto xmpp = std::make_shared<XmppCommuController>();
    AppDeviceRegister registrar(xmpp);

    EXPECT_FALSE(registrar.ServerRemoveDeviceID(kPurifierA));
    EXPECT_FALSE(registrar.ServerRemoveDeviceID(kPurifierA.toUpper())); // the same device
    EXPECT_FALSE(registrar.ServerRemoveDeviceID(QStringLiteral("x@host/r")));
    EXPECT_FALSE(registrar.ServerRemoveDeviceID(QString()));
    EXPECT_FALSE(registrar.ServerRemoveDeviceID(kUnit));
    EXPECT_EQ(AppDeviceRegister::PendingRemovals(), (QStringList{kPurifierA, kUnit}));
    // Written at once: a restart finds it.
    EXPECT_EQ(UserDefaults::standard().stringArrayForKey(QString::fromLatin1(AppDeviceRegister::PendingRemovalsKey)),
              (QStringList{kPurifierA, kUnit}));

    // A registration that cannot be sent keeps the removal.
    EXPECT_FALSE(registrar.ServerRegistDeviceID(kPurifierA));
    EXPECT_EQ(AppDeviceRegister::PendingRemovals().size(), 2);

    // After a login: the unit is followed again in the lists, so its removal is dropped; the
    // purifier's stays while the client still cannot send it.
    AppUser::sharedAppUser()->addAttentionVentilationID(identity(kUnit, kUnitSN));
    EXPECT_EQ(AppDeviceRegister::SendPendingRemovals(xmpp), 0);
    EXPECT_EQ(AppDeviceRegister::PendingRemovals(), QStringList{kPurifierA});
    EXPECT_EQ(AppDeviceRegister::SendPendingRemovals(nullptr), 0);
    EXPECT_EQ(AppDeviceRegister::PendingRemovals(), QStringList{kPurifierA});

    // Something else in the stored list is not a device id and is never sent.
    UserDefaults::standard().setObject(QStringList{kPurifierA, QStringLiteral("admin_robot")},
                                       QString::fromLatin1(AppDeviceRegister::PendingRemovalsKey));
    EXPECT_EQ(AppDeviceRegister::PendingRemovals(), QStringList{kPurifierA});
}
