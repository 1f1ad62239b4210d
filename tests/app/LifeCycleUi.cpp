// The application's life cycle driven through Qt's own application states: losing the focus
// (inactive) changes nothing; hidden is the background (camera dust view stopped, weather
// cache written, Bluetooth closed, the event broadcast) and coming back is the foreground
// (Bluetooth reopened, the camera dust view running again, the shown device asked for its
// state, the event broadcast); becoming active tells the share client. Also the end: the
// termination builds the unused store. Nothing is reached over the network; time is virtual.

#include "tests/app/AppTestSupport.h"

#include "camera/PurifyDustView.h"
#include "screens/RootInformationView.h"

#include "registry/AppCoreData.h"
#include "core/AppViewsManager.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/ShareService.h"
#include "platform/ui/UIScreen.h"

#include "tests/support/FakeCamera.h"
#include "tests/support/FakeGLContext.h"
#include "tests/support/FakeMotionSource.h"
#include "tests/support/FakeUrlTransport.h"
#include "tests/support/UiDriver.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace apptest;
using namespace platform;
using qbtest::UiDriver;

namespace {

struct LifeListener : AppViewsManagerListener {
    void AppDidEnterBackground() override { events << QStringLiteral("background"); }
    void AppWillEnterForeground() override { events << QStringLiteral("foreground"); }
    QStringList events;
};

struct QueryRecorder : RootInformationViewDelegate {
    void RootViewNeedUpdateRealtimeInfoAboutDeviceID(const QString& deviceID) override { queries << deviceID; }
    QStringList queries;
};

QString preferencesFile()
{
    return Paths::preferences() + QLatin1Char('/') + UserDefaults::fileName();
}

// The weather cache as the file on disk holds it, or an invalid value.
QVariant cacheOnDisk()
{
    return PropertyListFile::read(preferencesFile()).toMap().value(QStringLiteral("CityWeatherCache"));
}

} // namespace

TEST(LifeCycleUi, LosingTheFocusChangesNothingAndHidingIsTheBackground)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    Settings::write(QStringLiteral("xmpp/host"), QString());
    const auto transport = qbtest::FakeUrlTransport::install();
    const auto gl = qbtest::FakeGLHub::install();
    const auto camera = qbtest::FakeCameraHub::install();
    const auto motion = qbtest::FakeMotionHub::install();
    AppUser::sharedAppUser()->SaveCleanerDeviceIDArray({identity(kPurifier, kPurifierSN, QStringLiteral("客厅净化器"))});
    AppUser::sharedAppUser()->SaveUserCityIDArray({city(1, QStringLiteral("CN110000"), QStringLiteral("北京"))});
    clock.runUntilIdle();

    App app;
    ASSERT_TRUE(app.launch());
    const auto listener = std::make_shared<LifeListener>();
    AppViewsManager::sharedAppViewsManager()->addDelegateInMainQueue(listener);
    const auto share = ShareService::shared();
    const auto core = AppCoreData::sharedAppCoreData();
    clock.runUntilIdle();
    UIApplication::setQtApplicationState(Qt::ApplicationActive);
    clock.runUntilIdle();
    ASSERT_EQ(app.application->applicationState(), UIApplicationState::Active);
    const int activations = share->activations();
    EXPECT_GE(activations, 1);

    // The main screen shows the purifier; its queries are recorded.
    const auto recorder = std::make_shared<QueryRecorder>();
    const auto page = app.delegate->infoPage();
    ASSERT_TRUE(page);
    page->setViewDelegate(recorder);
    page->setCleaner(core->allCleaners().value(kPurifier));
    // A purifier's camera dust view is open.
    const auto dust = std::make_shared<PurifyDustView>();
    dust->view()->setFrame(UIScreen::bounds());
    page->presentViewController(dust, false);
    clock.runPending();
    UiDriver::finishAnimations();
    ASSERT_TRUE(g_dustViewShown);
    ASSERT_EQ(g_purifyDustView.lock(), dust);
    ASSERT_TRUE(dust->animating());

    // ---- another window takes the focus: nothing changes ----
    const auto central = core->vxBleCentral();
    ASSERT_TRUE(central);
    QFile::remove(preferencesFile());
    UIApplication::setQtApplicationState(Qt::ApplicationInactive);
    clock.runUntilIdle();
    EXPECT_EQ(app.application->applicationState(), UIApplicationState::Inactive);
    EXPECT_FALSE(g_appInBackground);
    EXPECT_EQ(core->vxBleCentral(), central);
    EXPECT_TRUE(dust->animating());
    EXPECT_TRUE(listener->events.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(preferencesFile())) << "nothing was written";

    // ---- hidden: the background ----
    UIApplication::setQtApplicationState(Qt::ApplicationHidden);
    EXPECT_EQ(app.application->applicationState(), UIApplicationState::Background);
    EXPECT_TRUE(g_appInBackground);
    EXPECT_TRUE(AppViewsManager::sharedAppViewsManager()->isAppInBackground());
    EXPECT_FALSE(core->vxBleCentral()) << "Bluetooth closed";
    EXPECT_FALSE(dust->animating());
    EXPECT_TRUE(cacheOnDisk().toMap().contains(QStringLiteral("1"))) << "the weather cache is on disk at once";
    clock.runUntilIdle();
    EXPECT_EQ(listener->events, QStringList{QStringLiteral("background")});
    const int queriesBefore = recorder->queries.size();

    // ---- back: the foreground, then active ----
    UIApplication::setQtApplicationState(Qt::ApplicationActive);
    EXPECT_EQ(app.application->applicationState(), UIApplicationState::Active);
    EXPECT_FALSE(g_appInBackground);
    EXPECT_FALSE(AppViewsManager::sharedAppViewsManager()->isAppInBackground());
    EXPECT_TRUE(core->vxBleCentral()) << "Bluetooth open again";
    EXPECT_NE(core->vxBleCentral(), central) << "a fresh central";
    EXPECT_TRUE(dust->animating());
    EXPECT_EQ(recorder->queries.mid(queriesBefore), QStringList{kPurifier}) << "the shown device is asked for its state";
    clock.runUntilIdle();
    EXPECT_EQ(listener->events, (QStringList{QStringLiteral("background"), QStringLiteral("foreground")}));
    EXPECT_EQ(share->activations(), activations + 1);

    // ---- suspended counts as the background too ----
    UIApplication::setQtApplicationState(Qt::ApplicationSuspended);
    EXPECT_TRUE(g_appInBackground);
    UIApplication::setQtApplicationState(Qt::ApplicationInactive);
    EXPECT_FALSE(g_appInBackground);
    EXPECT_EQ(app.application->applicationState(), UIApplicationState::Inactive);
    clock.runUntilIdle();
    EXPECT_EQ(listener->events.size(), 4);

    page->dismissViewControllerAnimated(false);
    clock.runPending();
    UiDriver::finishAnimations();
    AppViewsManager::sharedAppViewsManager()->removeDelegate(listener.get());
}

TEST(LifeCycleUi, TheEndBuildsTheUnusedStoreAndAStoreThatCannotOpenIsOnlyLogged)
{
    VirtualClock clock;
    Settings::write(QStringLiteral("xmpp/host"), QString());
    const auto transport = qbtest::FakeUrlTransport::install();
    App app;
    ASSERT_TRUE(app.launch());
    clock.runUntilIdle();
    const QString store = Paths::documents() + QStringLiteral("/Quellbreeze.sqlite");

    // A folder where the store file belongs: the store cannot be added; the application goes on.
    QDir().mkpath(store);
    QuellbreezeAppDelegate other;
    other.saveContext();
    EXPECT_FALSE(other.persistentStoreCoordinator());
    EXPECT_FALSE(other.managedObjectContext());
    QDir(store).removeRecursively();

    EXPECT_FALSE(QFileInfo::exists(store)) << "made by the first save only";
    app.application->terminate();
    EXPECT_TRUE(QFileInfo(store).isFile());
    EXPECT_TRUE(app.delegate->managedObjectContext());
    EXPECT_FALSE(app.delegate->managedObjectContext()->hasChanges());
    EXPECT_TRUE(app.delegate->managedObjectModel()->entityNames().isEmpty());
    EXPECT_EQ(QuellbreezeAppDelegate::applicationDocumentsDirectory(), Paths::documents());
}
