// Unbinding a device while the application is logged out, against a real prosody: the first
// run follows the device on the server, goes offline and unbinds it on the settings screen;
// the roster item is still on the server and the removal waits in the user defaults; the next
// run (a new process on the same home) logs in and sends it, and a second client logged in as
// the same account sees the item gone.
#include "tests/setup/SettingsScreenScene.h"
#include "tests/setup/XmppRosterPeer.h"
#include "tests/support/ChildTest.h"
#include "tests/support/ProsodyFixture.h"

#include "core/QNCompatibleAlert.h"
#include "core/XMPPUDIDStore.h"
#include "registry/AppDeviceRegister.h"

#include "platform/foundation/UserDefaults.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace platform;
using namespace settingstest;
using qbtest::UiDriver;
using qbtest::waitUntil;

namespace {

const QString kAccountPassword = QStringLiteral("47110815");

QString accountFrom(const QString& output)
{
    const auto match = QRegularExpression(QStringLiteral("ACCOUNT:(\\S+)")).match(output);
    return match.hasMatch() ? match.captured(1) : QString();
}

qbtest::ChildTestResult runChild(const char* test)
{
    qbtest::ChildTestOptions options;
    options.timeoutMs = 60000;
    options.mergeErrors = true;
    return qbtest::runChildTest(QString::fromLatin1(test), options);
}

} // namespace

// The first run: follow, go offline, unbind on the screen.
TEST(SettingsUnbindIntegration, DISABLED_FollowThenUnbindWhileLoggedOut)
{
    VirtualClock clock;
    auto radio = FakeBleRadioHub::install();
    auto positions = qbtest::FakePositionSourceHub::install();
    XMPPUDIDStore::DeleteLocalXMPPUDID();
    AppUser::sharedAppUser()->addAttentionCleanerID(identity(kPurifierID, kPurifierSN, QStringLiteral("Bedroom")));
    const auto core = AppCoreData::sharedAppCoreData();
    const auto xmpp = core->xmppController();
    ASSERT_TRUE(waitUntil([&] { return xmpp->isLogin(); }, 20000));
    ASSERT_TRUE(AppDeviceRegister::sharedAppDeviceRegister()->ServerRegistDeviceID(kPurifierID));
    {
        auto peer = XmppRosterPeer::logIn(core->GetLocalXMPPUDID(), kAccountPassword);
        ASSERT_TRUE(peer);
        ASSERT_TRUE(waitUntil([&] { return peer->contacts().contains(kPurifierID); }, 10000));
    }
    printf("ACCOUNT:%s\n", qPrintable(core->GetLocalXMPPUDID()));
    fflush(stdout);

    xmpp->disconnect();
    ASSERT_TRUE(waitUntil([&] { return !xmpp->isLogin(); }, 10000));

    auto drawer = std::make_shared<Drawer>();
    auto screen = std::make_shared<PurifyDeviceSettingView>();
    screen->setDelegate(drawer);
    screen->setPurifyDev(core->allCleaners().value(kPurifierID));
    Window window;
    window.present(screen);
    UiDriver::tap(screen->UnbindingButton());
    UiDriver::finishAnimations();
    ASSERT_TRUE(UiDriver::tapButton(window.window.rootView(), QStringLiteral("解绑")));
    UiDriver::finishAnimations();
    ASSERT_EQ(drawer->reports, QStringList{QStringLiteral("unbind purifier ") + kPurifierID});
    EXPECT_TRUE(AppUser::sharedAppUser()->attentionCleaners().isEmpty());
    EXPECT_EQ(AppDeviceRegister::PendingRemovals(), QStringList{kPurifierID});
    UserDefaults::standard().synchronize();
}

// The next run: the login sends the waiting removal.
TEST(SettingsUnbindIntegration, DISABLED_LogInAgain)
{
    VirtualClock clock;
    ASSERT_EQ(AppDeviceRegister::PendingRemovals(), QStringList{kPurifierID});
    const auto core = AppCoreData::sharedAppCoreData();
    const auto xmpp = core->xmppController();
    ASSERT_TRUE(waitUntil([&] { return xmpp->isLogin(); }, 20000));
    ASSERT_TRUE(waitUntil([] { return AppDeviceRegister::PendingRemovals().isEmpty(); }, 10000));
    // The removal has reached the server before this run ends.
    auto peer = XmppRosterPeer::logIn(core->GetLocalXMPPUDID(), kAccountPassword, QStringLiteral("second-run"));
    ASSERT_TRUE(peer);
    ASSERT_TRUE(waitUntil([&] { return !peer->contacts().contains(kPurifierID); }, 10000));
    UserDefaults::standard().synchronize();
}

TEST(SettingsUnbindIntegration, UnbindWhileLoggedOutLeavesTheRosterAfterTheNextLogin)
{
    if (qbtest::ranInFreshProcess())
        return;
    qbtest::ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    Settings::write(QStringLiteral("xmpp/accountPassword"), kAccountPassword);
    Settings::write(QStringLiteral("api/baseURL"), QStringLiteral("https://127.0.0.1:9/"));

    const auto first = runChild("SettingsUnbindIntegration.DISABLED_FollowThenUnbindWhileLoggedOut");
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    const QString account = accountFrom(first.output);
    ASSERT_FALSE(account.isEmpty()) << first.output.toStdString();

    // Unbound on the phone, still followed on the server; the removal is stored.
    auto peer = XmppRosterPeer::logIn(account, kAccountPassword);
    ASSERT_TRUE(peer) << prosody.log().toStdString();
    EXPECT_TRUE(peer->contacts().contains(kPurifierID));
    EXPECT_EQ(AppDeviceRegister::PendingRemovals(), QStringList{kPurifierID});

    const auto second = runChild("SettingsUnbindIntegration.DISABLED_LogInAgain");
    ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
    const QStringList contacts = peer->contacts();
    EXPECT_FALSE(contacts.contains(kPurifierID)) << contacts.join(QLatin1Char(' ')).toStdString();
}
