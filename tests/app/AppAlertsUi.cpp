// The alerts of the launched application, as the user sees them: a local notification while
// the application is active (and its sound 2 s later), the Bluetooth-off alert on the screen
// on top, and the update prompt with its two buttons. Offline, on the virtual clock.

#include "tests/app/AppTestSupport.h"

#include "app/MyLocalNotification.h"

#include "registry/AppCoreData.h"
#include "core/AppViewsManager.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AudioServices.h"

#include "tests/support/FakeBleRadio.h"
#include "tests/support/FakeOpenURLService.h"
#include "tests/support/FakeUrlTransport.h"
#include "tests/support/UiDriver.h"

#include <gtest/gtest.h>

using namespace apptest;
using namespace platform;
using qbtest::UiDriver;

namespace {

// Members are built in declaration order: the transport's initialiser blanks the XMPP host first,
// and the fake radio, set up in the constructor's initialiser list, exists before App is
// constructed, so the launch sees the chosen radio state.
struct Scene {
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> transport = [] {
        Settings::write(QStringLiteral("xmpp/host"), QString());
        return qbtest::FakeUrlTransport::install();
    }();
    std::shared_ptr<qbtest::FakeBleRadioHub> radio;
    App app;

    explicit Scene(BleManagerState radioState = BleManagerState::PoweredOn) : radio(qbtest::FakeBleRadioHub::install(radioState))
    {
        app.launch();
        UIApplication::setQtApplicationState(Qt::ApplicationActive);
        settle();
    }
    // Runs due work, renders the window through the driver, then runs due work again so anything
    // that became due during the render also runs before checks.
    void settle()
    {
        clock.runPending();
        UiDriver::grab(app.window());
        clock.runPending();
    }
    // Moves virtual time on and settles, so timers due within `seconds` fire and the window
    // reflects them.
    void finish(double seconds = 1.0)
    {
        clock.advance(seconds);
        settle();
    }
};

} // namespace

// The notification fires 5 s in while the application is active, giving one Reminder alert with an
// OK button; its sound follows 2 s after: none at 1.5 s, one AlertSoundID at 2 s.
TEST(AppAlertsUi, ALocalNotificationWhileActiveShowsAnAlertAndSounds2sLater)
{
    Scene scene;
    ASSERT_EQ(scene.app.application->applicationState(), UIApplicationState::Active);
    QList<uint32_t> sounds;
    AudioServices::setPlayer([&](uint32_t id) { sounds << id; });
    MyLocalNotification::creatLocalNotification(5, QStringLiteral("The filter wants cleaning"), QStringLiteral("View"),
                                                QString(), QStringLiteral("filter"));
    scene.finish(5.0);
    ASSERT_EQ(AlertWindow::openWindows().size(), 1);
    const auto alert = shownAlert(AlertWindow::openWindows().first());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("Reminder"));
    EXPECT_EQ(alert->message(), QStringLiteral("The filter wants cleaning"));
    EXPECT_TRUE(UiDriver::findButton(AlertWindow::openWindows().first()->window(), QStringLiteral("OK")));
    EXPECT_TRUE(sounds.isEmpty());
    scene.finish(1.5);
    EXPECT_TRUE(sounds.isEmpty());
    scene.finish(0.5);
    EXPECT_EQ(sounds, QList<uint32_t>{MyLocalNotification::AlertSoundID});
    UiDriver::saveScreenshot(scene.app.window(), QStringLiteral("app-local-notification"));
    ASSERT_TRUE(UiDriver::tapButton(AlertWindow::openWindows().first()->window(), QStringLiteral("OK")));
    scene.finish();
    EXPECT_TRUE(AlertWindow::openWindows().isEmpty());
    // The player lambda captures the local `sounds` by reference, so it is removed before the list
    // goes out of scope.
    AudioServices::setPlayer({});
}

// Launching with the radio off shows no alert; only the rescan asked for with an alert does.
TEST(AppAlertsUi, TheBluetoothOffAlertShowsOnTheTopScreenUntilTheRadioIsOn)
{
    Scene scene(BleManagerState::PoweredOff);
    EXPECT_FALSE(UiDriver::findLabel(scene.app.window(), QStringLiteral("未开启蓝牙"))) << "the launch asks for no alert";
    // A rescan with the alert, as the screens ask for one.
    AppCoreData::sharedAppCoreData()->clearAndReScannerBLEWithAlert(true);
    scene.finish();
    const auto top = AppViewsManager::sharedAppViewsManager()->topViewController();
    const auto alert = std::dynamic_pointer_cast<UIAlertController>(top);
    ASSERT_TRUE(alert) << "an alert on top of the drawer";
    EXPECT_EQ(alert->title(), QStringLiteral("未开启蓝牙"));
    EXPECT_EQ(alert->message(), QStringLiteral("请开启蓝牙以连接设备"));
    // The alert is presented by the drawer, which is the top screen here.
    EXPECT_EQ(alert->presentingViewController(), g_drawerController);
    UiDriver::saveScreenshot(scene.app.window(), QStringLiteral("app-bluetooth-off"));

    // Switching the radio on dismisses the alert and leaves the drawer on top again.
    scene.radio->setState(BleManagerState::PoweredOn);
    scene.finish();
    EXPECT_FALSE(alert->presentingViewController()) << "closed when the radio is on";
    EXPECT_EQ(AppViewsManager::sharedAppViewsManager()->topViewController(), g_drawerController);
}

TEST(AppAlertsUi, TheUpdatePromptOpensTheStorePageOrSkipsTheVersion)
{
    Scene scene;
    const auto links = qbtest::FakeOpenURLService::install();
    // Called with a null version before any prompt, so the first notice for 2.2 is offered.
    QuellbreezeAppDelegate::ignoreUpdateVersion(QString());
    const QVariantMap notice{{QStringLiteral("update"), true},
                             {QStringLiteral("version"), QStringLiteral("2.2")},
                             {QStringLiteral("update_log"), QStringLiteral("Faster pages")}};

    scene.app.delegate->updateMethod(notice);
    scene.finish();
    ASSERT_EQ(openAlertTitles(), QStringList{QStringLiteral("New version 2.2 available")});
    UiDriver::saveScreenshot(scene.app.window(), QStringLiteral("app-update-prompt"));
    ASSERT_TRUE(UiDriver::tapButton(AlertWindow::openWindows().first()->window(), QStringLiteral("Update")));
    scene.finish();
    EXPECT_EQ(links->opened, QList<QUrl>{QUrl(QuellbreezeAppDelegate::appStorePageLink())});
    EXPECT_TRUE(AlertWindow::openWindows().isEmpty());
    EXPECT_FALSE(QuellbreezeAppDelegate::isIgnoreUpdateOfVersion(QStringLiteral("2.2")));

    scene.app.delegate->updateMethod(notice);
    scene.finish();
    ASSERT_TRUE(UiDriver::tapButton(AlertWindow::openWindows().first()->window(), QStringLiteral("Ignore")));
    scene.finish();
    EXPECT_TRUE(QuellbreezeAppDelegate::isIgnoreUpdateOfVersion(QStringLiteral("2.2")));
    EXPECT_EQ(links->opened.size(), 1);

    scene.app.delegate->updateMethod(notice);
    scene.finish();
    EXPECT_TRUE(AlertWindow::openWindows().isEmpty()) << "the skipped version is not offered again";
}
