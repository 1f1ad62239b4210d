/*
 * Runs the application's launch as seventeen numbered, logged steps: steps 1 to 9 and 13 to 17
 * here, and 10 to 12 reported back by the drawer builder. The push service is started with the
 * delegate as its weak delegate; only after it reports success are remote notifications
 * registered, in-app messages observed, the service's device id stored and the notice-service
 * sign-in timed. A decoded remote notice either jumps the drawer list to a followed device or city
 * (the first one after a launch by notification) or shows as a self-closing alert window. The
 * life-cycle handlers pause and resume animations, Bluetooth and web queries, and termination
 * saves Core Data before tearing down every window. Service keys come from settings with built-in
 * fallbacks, and the update prompt remembers one ignored version in the user defaults.
 */
#include "app/QuellbreezeAppDelegate.h"

#include "app/DevkitAids.h"
#include "app/MyLocalNotification.h"

#include "screens/LeftListPageJumps.h"
#include "screens/RootInformationView.h"
#include "screens/UserFeedbackMgr.h"

#include "camera/DustVirCameraView.h"
#include "camera/PurifyDustView.h"

#include "registry/AppCoreData.h"
#include "registry/AppUser.h"
#include "registry/RemoteMessageMgr.h"
#include "registry/RemotePushNoticeCommunicatMgr.h"

#include "core/AppParameter.h"
#include "core/AppViewsManager.h"
#include "core/NSStringAdditions.h"
#include "core/VextoraSystem.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueConversion.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/OpenURLService.h"
#include "platform/services/ShareService.h"
#include "platform/ui/UIScreen.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcLaunch, "quellbreeze.app.launch")
Q_LOGGING_CATEGORY(lcAppDelegate, "quellbreeze.app")

using namespace platform;

// Process-wide: the drawer list and container live from launch step 9 until tearDownViews resets
// them.
std::shared_ptr<LeftListViewController> g_leftListViewController;
std::shared_ptr<MMDrawerController> g_drawerController;
// Set by makeRootDrawerController to four fifths of the screen width.
double g_leftDrawerWidth = 0;
// True only between entering the background and returning to the foreground; launch step 15 clears
// it.
bool g_appInBackground = false;

namespace {

// Built-in values of the service keys (each a setting; see the header).
const char* const kAnalyticsAppKey = "5d8615eaf7c52fa2dffde7ea";
const char* const kChatAppID = "cp6e2b9d4f1a7c3e05";
const char* const kChatAppSecret = "9adddca177c3c649d6a786b0689cc118";
const char* const kChatPlatformBundleID = "com.chatplatform.messenger";
// Reported to analytics as the application version; shortVersionString returns it unchanged.
const char* const kShortVersion = "1.0.0";

// The cancel button of the notice and message alerts.
const QString kConfirmTitle = QStringLiteral("确定");

// The launch options as the push client takes them.
QVariantMap launchOptionsDictionary(const UIApplicationLaunchOptions& options)
{
    // Only the options present are added; a plain launch gives an empty map.
    QVariantMap map;
    if (options.remoteNotification)
        map.insert(QStringLiteral("UIApplicationLaunchOptionsRemoteNotificationKey"), *options.remoteNotification);
    // The local notification contributes its user information, not the notification itself.
    if (options.localNotification)
        map.insert(QStringLiteral("UIApplicationLaunchOptionsLocalNotificationKey"), options.localNotification->userInfo);
    if (options.url.isValid())
        map.insert(QStringLiteral("UIApplicationLaunchOptionsURLKey"), options.url.toString());
    if (!options.sourceApplication.isEmpty())
        map.insert(QStringLiteral("UIApplicationLaunchOptionsSourceApplicationKey"), options.sourceApplication);
    return map;
}

// The platform's description of data: "<" then groups of four bytes in lower-case hex
// separated by spaces, then ">".
QString dataDescription(const QByteArray& data)
{
    // Five bytes 01 02 03 04 05 give "<01020304 05>"; no data gives "<>".
    QString text = QStringLiteral("<");
    const QByteArray hex = data.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 8) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QString::fromLatin1(hex.mid(i, 8));
    }
    return text + QLatin1Char('>');
}

// The version of a notice: a text, or a number written as text.
QString versionText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double:
        // Numbers are written through QVariant, so 2 gives "2" and 1.5 gives "1.5".
        return value.toString();
    default:
        // A missing version yields a null string, which isIgnoreUpdateOfVersion never treats as
        // ignored.
        return {};
    }
}

} // namespace

QuellbreezeAppDelegate::QuellbreezeAppDelegate() = default;

QuellbreezeAppDelegate::~QuellbreezeAppDelegate()
{
    // Only a registered observer is removed; it exists only after the push service started
    // successfully.
    if (m_messageObserver)
        NotificationCenter::defaultCenter().removeObserver(m_messageObserver);
}

std::shared_ptr<QuellbreezeAppDelegate> QuellbreezeAppDelegate::shared()
{
    UIApplication* application = UIApplication::sharedApplication();
    // Null when there is no application object or its delegate is not this class.
    return application ? std::dynamic_pointer_cast<QuellbreezeAppDelegate>(application->delegate()) : nullptr;
}

void QuellbreezeAppDelegate::traceStep(int number, const QString& name)
{
    // Kept in call order, so the trace shows how far a launch got.
    m_launchTrace.append({number, name});
    qCInfo(lcLaunch).noquote() << QStringLiteral("launch step %1: %2").arg(number).arg(name);
}

// ---- launch ---------------------------------------------------------------------------------------

bool QuellbreezeAppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication& application,
                                                                      const UIApplicationLaunchOptions& options)
{
    // Runs before step 1, and does nothing unless the devkit variable is set and the user follows
    // nothing.
    DevkitAids::followDevkitDevicesWhenEmpty();

    traceStep(1, QStringLiteral("launch options read"));
    // Consumed by the first remote notification that decodes into a notice: that one jumps instead
    // of alerting.
    m_isLaunchedByNotification = options.remoteNotification.has_value();
    m_remotePushAlert.reset();

    traceStep(2, QStringLiteral("analytics client started"));
    umengTrack();

    traceStep(3, QStringLiteral("share client set up"));
    AddSocialShareAppID();

    traceStep(4, QStringLiteral("push client starting"));
    initAliYunCloudPush();

    traceStep(5, QStringLiteral("launch acknowledged to the push client"));
    // Acknowledged even when the launch carried no notification, with an empty map.
    PushService::shared()->sendNotificationAck(launchOptionsDictionary(options));

    traceStep(6, QStringLiteral("application badge updated (the registry is made)"));
    // The feedback manager counts its unread replies into the badge from its creation on.
    UserFeedbackMgr::sharedUserFeedbackMgr();
    AppCoreData::sharedAppCoreData()->updateAppBadgeNumberWithNotReadMessage();

    traceStep(7, QStringLiteral("local notification of the launch"));
    // Goes through the same path as a notification while running, so it shows only if the
    // application is active when the deferred call runs.
    if (options.localNotification)
        MyLocalNotification::didReceiveLocalNotification(options.localNotification);

    traceStep(8, QStringLiteral("window made"));
    // Sized to the screen's bounds; the drawer becomes its root at step 14.
    m_window = std::make_unique<UIWindow>(UIScreen::bounds());

    traceStep(9, QStringLiteral("drawer list made"));
    g_leftListViewController = LeftListViewController::initWithNibName();
    // The notice list and the launch from a notice jump to pages through it.
    LeftListPageJumps::setDrawerList(g_leftListViewController);

    // The builder calls back before each of its three stages, and these become trace steps 10 to
    // 12; without a drawer list none of them is reported and the window's root is null.
    g_drawerController = makeRootDrawerController(g_leftListViewController, [this](int step) {
        switch (step) {
        case 10:
            traceStep(10, QStringLiteral("drawer container made"));
            break;
        case 11:
            traceStep(11, QStringLiteral("left drawer width"));
            break;
        case 12:
            traceStep(12, QStringLiteral("drawer gestures"));
            break;
        default:
            break;
        }
    });

    traceStep(13, QStringLiteral("status bar style"));
    application.setStatusBarStyle(UIStatusBarStyle::LightContent);

    traceStep(14, QStringLiteral("window shown"));
    m_window->setRootViewController(g_drawerController);
    m_window->makeKeyAndVisible();

    traceStep(15, QStringLiteral("not in the background"));
    g_appInBackground = false;

    traceStep(16, QStringLiteral("Bluetooth opened"));
    AppCoreData::sharedAppCoreData()->OpenBluetoothManagerWithAlert(false);

    traceStep(17, QStringLiteral("online parameters in 3 s"));
    // kOnlineParametersDelay is the 3 s named in the step; the launch returns before the update
    // starts.
    QNTimer::delayTimingSecond(kOnlineParametersDelay, [] { AppParameter::sharedAppParameter()->updateOnlineParameters(); });
    return true;
}

std::shared_ptr<MMDrawerController> QuellbreezeAppDelegate::makeRootDrawerController(
    const std::shared_ptr<LeftListViewController>& leftList, const std::function<void(int)>& step)
{
    // Null without a list, and then g_leftDrawerWidth keeps its old value.
    if (!leftList)
        return nullptr;
    const auto before = [&step](int number) {
        if (step)
            step(number);
    };
    before(10);
    // The list's information page is the centre and the list itself the left drawer; there is no
    // right drawer.
    auto drawer = MMDrawerController::initWithCenterViewController(leftList->infoPage(), leftList, nullptr);
    before(11);
    // A 375-point-wide screen gives a 300-point drawer.
    g_leftDrawerWidth = UIScreen::bounds().width() * 4.0 / 5.0;
    drawer->setMaximumLeftDrawerWidth(g_leftDrawerWidth);
    before(12);
    drawer->setOpenDrawerGestureModeMask(RootOpenDrawerGestureModeMask);
    drawer->setCloseDrawerGestureModeMask(RootCloseDrawerGestureModeMask);
    // Weak, so the drawer's block never keeps the main screen alive; each finished gesture resets
    // that screen's button state.
    const std::weak_ptr<RootInformationView> mainScreen = leftList->infoPage();
    drawer->setGestureCompletionBlock([mainScreen](MMDrawerController*, UIGestureRecognizer*) {
        if (const auto screen = mainScreen.lock())
            screen->ResetBtnViewClickedState();
    });
    return drawer;
}

std::shared_ptr<RootInformationView> QuellbreezeAppDelegate::infoPage() const
{
    // Null before launch step 9 and after tearDownViews.
    return g_leftListViewController ? g_leftListViewController->infoPage() : nullptr;
}

void QuellbreezeAppDelegate::umengTrack()
{
    const auto analytics = AnalyticsService::shared();
    analytics->setAppVersion(shortVersionString());
    analytics->startWithAppkey(analyticsAppKey(), kAnalyticsReportPolicy, QString());
}

void QuellbreezeAppDelegate::AddSocialShareAppID()
{
    const auto share = ShareService::shared();
    // The share client uses the same key as analytics, read from the same setting.
    share->setAppKey(analyticsAppKey());
    share->setChatPlatform(chatPlatformAppID(), chatPlatformAppSecret(), ShareService::appStoreLink());
}

// ---- push service -----------------------------------------------------------------------------------

void QuellbreezeAppDelegate::initAliYunCloudPush()
{
    const auto push = PushService::shared();
    // Held weakly by the service, so it never keeps the delegate alive.
    push->setDelegate(weak_from_this());
    std::weak_ptr<QuellbreezeAppDelegate> weak = weak_from_this();
    // The start result goes through a weak reference; after the delegate has gone it is dropped.
    push->start(UserFeedbackMgr::appKey(), UserFeedbackMgr::appSecret(), [weak](bool success) {
        if (const auto self = weak.lock())
            self->pushServiceStarted(success);
    });
}

void QuellbreezeAppDelegate::pushServiceStarted(bool success)
{
    if (!success) {
        // No push registration, in-app messages or notice-service sign-in for this run.
        qCWarning(lcAppDelegate) << "the push service did not start";
        return;
    }
    // Registration and observation start only here, so a failed start leaves both off for the run.
    registerAPNS();
    registerAliYunPushMessageReceive();
    // The push service's device id becomes the stored push token once the service is up.
    AppParameter::sharedAppParameter()->setAliyunPushToken(PushService::shared()->deviceId());
    m_signInTimer = QNTimer::newTimer();
    // Kept in a member, and started after kNoticeSignInDelay, to sign in to the notice service.
    m_signInTimer->startTimerTimingSecond(
        kNoticeSignInDelay, [] { RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->autoLoginRemoteAlertServer(); },
        false);
}

void QuellbreezeAppDelegate::registerAPNS()
{
    // Deferred to a later main-queue turn, asking for badge, sound and alert.
    DispatchQueue::main()->async([] {
        PushService::shared()->registerForRemoteNotifications(PushService::Badge | PushService::Sound | PushService::Alert);
    });
}

void QuellbreezeAppDelegate::registerAliYunPushMessageReceive()
{
    // A second successful start would otherwise add a second observer and show each message twice.
    if (m_messageObserver)
        return;
    std::weak_ptr<QuellbreezeAppDelegate> weak = weak_from_this();
    // Delivered on the main queue; the weak reference drops messages once the delegate has gone.
    m_messageObserver = NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(PushService::MessageNotificationName), DispatchQueue::main(), [weak](const Notification& notification) {
            if (const auto self = weak.lock())
                self->onAliYunPushMessageReceived(notification);
        });
}

void QuellbreezeAppDelegate::onAliYunPushMessageReceived(const Notification& notification)
{
    // Title and body are read as bytes and decoded as UTF-8; a missing key gives an empty text,
    // and the alert is still shown.
    const QString title = QString::fromUtf8(notification.userInfo.value(QStringLiteral("title")).toByteArray());
    const QString body = QString::fromUtf8(notification.userInfo.value(QStringLiteral("body")).toByteArray());
    auto alert = std::make_shared<QNCompatibleAlert>(title, body, 1);
    alert->addCancelButtonTitle(kConfirmTitle, {});
    AlertWindow::showAlert(alert);
}

void QuellbreezeAppDelegate::pushServiceDidReceiveRemoteNotification(const QVariantMap& payload)
{
    // Without an application object the payload is dropped unacknowledged.
    if (UIApplication* application = UIApplication::sharedApplication())
        applicationDidReceiveRemoteNotification(*application, payload);
}

void QuellbreezeAppDelegate::pushServiceDidRegisterForRemoteNotifications(const QByteArray& deviceToken)
{
    applicationDidRegisterForRemoteNotificationsWithDeviceToken(deviceToken);
}

void QuellbreezeAppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken)
{
    PushService::shared()->registerDeviceToken(deviceToken);
    // Stripped to plain lower-case hex: 01 02 03 04 05 end up stored as "0102030405".
    QString token = dataDescription(deviceToken);
    token.remove(QLatin1Char('<')).remove(QLatin1Char('>')).remove(QLatin1Char(' '));
    AppParameter::sharedAppParameter()->setApplePushToken(token);
}

void QuellbreezeAppDelegate::applicationDidReceiveRemoteNotification(UIApplication&, const QVariantMap& payload)
{
    // Every payload is acknowledged; one that does not decode into a notice still refreshes the
    // badge.
    PushService::shared()->sendNotificationAck(payload);
    const RemoteMessagePtr notice = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->decodeAPNServerNotification(payload);
    if (notice) {
        if (m_isLaunchedByNotification) {
            showLaunchNoticeTarget(notice);
            // Cleared only after a notice decoded, so an undecodable first payload leaves the next
            // notice to jump.
            m_isLaunchedByNotification = false;
        } else {
            showNoticeAlert(notice);
        }
    }
    AppCoreData::sharedAppCoreData()->updateAppBadgeNumberWithNotReadMessage();
}

void QuellbreezeAppDelegate::showLaunchNoticeTarget(const RemoteMessagePtr& notice)
{
    // A notice without content shows nothing and stays unread.
    if (notice->ContentData().isEmpty())
        return;
    const auto& list = g_leftListViewController;
    bool found = false;
    // Types 1 and 2 carry a device id, 3 and 4 a city id; other types only fall through.
    switch (notice->MsgType()) {
    case 1:
    case 2:
        if (const auto device = deviceIDCheckOutFromUserDefaultByIDString(notice->ContentData())) {
            // A found target without a drawer list is not scrolled to but is still marked read.
            if (list)
                list->ScrollerInfoViewToDeviceID(device);
            found = true;
        }
        break;
    case 3:
    case 4:
        if (const auto city = cityIDCheckOutFromeUserDefaultByIDString(notice->ContentData())) {
            if (list)
                list->ScrollerInfoViewToCityID(city);
            found = true;
        }
        break;
    default:
        break;
    }
    if (found)
        RemoteMessageMgr::sharedRemoteMessageMgr()->markReadflagForNotice(notice, false);
}

void QuellbreezeAppDelegate::showNoticeAlert(const RemoteMessagePtr& notice)
{
    // At most one notice alert at a time: an older one is closed before the new one shows.
    if (m_remotePushAlert) {
        m_remotePushAlert->close(true);
        m_remotePushAlert.reset();
    }
    auto alert = std::make_shared<QNCompatibleAlert>(notice->Title(), notice->Message(), 1);
    std::weak_ptr<QuellbreezeAppDelegate> weak = weak_from_this();
    // The window is made after the button; the button finds it through this slot.
    auto holder = std::make_shared<std::weak_ptr<AlertWindow>>();
    alert->addCancelButtonTitle(kConfirmTitle, [weak, holder, notice] {
        // Clears the slot only when it still holds this alert's window; a newer notice's window is
        // left alone.
        if (const auto self = weak.lock(); self && self->m_remotePushAlert && self->m_remotePushAlert == holder->lock())
            self->m_remotePushAlert.reset();
        // Confirming marks the notice read whether or not the slot was cleared.
        RemoteMessageMgr::sharedRemoteMessageMgr()->markReadflagForNotice(notice, false);
    });
    const auto window = AlertWindow::showAlert(alert);
    *holder = window;
    m_remotePushAlert = window;
    // The timer closes only the alert it was started for: a newer notice's alert has its own
    // timer, and an alert of another part of the application is none of its business.
    const std::weak_ptr<AlertWindow> mine = window;
    QNTimer::newTimer()->startTimerTimingSecond(
        kNoticeAlertSeconds,
        [weak, mine] {
            const auto self = weak.lock();
            const auto own = mine.lock();
            // The window has gone from the open list once closed by its button, so a dead weak
            // reference means there is nothing left to close.
            if (!self || !own || self->m_remotePushAlert != own)
                return;
            // The slot is cleared before closing, so a button action running meanwhile finds
            // nothing to clear.
            self->m_remotePushAlert.reset();
            own->close(true);
        },
        false);
}

std::shared_ptr<QNCompatibleAlert> QuellbreezeAppDelegate::remotePushAlert() const
{
    // Null when no notice alert is held.
    return m_remotePushAlert ? m_remotePushAlert->alert() : nullptr;
}

// ---- local notifications and URLs -------------------------------------------------------------------

void QuellbreezeAppDelegate::applicationDidReceiveLocalNotification(UIApplication&, const UILocalNotificationPtr& notification)
{
    MyLocalNotification::didReceiveLocalNotification(notification);
}

bool QuellbreezeAppDelegate::applicationOpenURLSourceApplicationAnnotation(UIApplication&, const QUrl& url,
                                                                           const QString& sourceApplication, const QVariant&)
{
    // Only URLs from the chat platform's bundle, compared ignoring case, go to the share service;
    // any other source is reported handled without being looked at.
    if (isEqualIgnoreCaseToString(sourceApplication, chatPlatformBundleID()))
        return ShareService::shared()->handleOpenURL(url);
    return true;
}

bool QuellbreezeAppDelegate::applicationHandleOpenURL(UIApplication&, const QUrl& url)
{
    return ShareService::shared()->handleOpenURL(url);
}

// ---- life cycle -------------------------------------------------------------------------------------

void QuellbreezeAppDelegate::applicationDidEnterBackground(UIApplication&)
{
    // Animations are touched only while a dust view is shown, and only views still alive.
    if (g_dustViewShown) {
        if (const auto detector = g_dustVirCameraView.lock())
            detector->stopAnimation();
        if (const auto purifier = g_purifyDustView.lock())
            purifier->stopAnimation();
    }
    // Saved only once the drawer list exists, that is after launch step 9.
    if (g_leftListViewController)
        AppCoreData::sharedAppCoreData()->SaveCityWeatherCache();
    g_appInBackground = true;
    AppCoreData::sharedAppCoreData()->CloseBluetoothManager();
    AppViewsManager::sharedAppViewsManager()->OnAppDidEnterBackground();
}

void QuellbreezeAppDelegate::applicationWillEnterForeground(UIApplication&)
{
    g_appInBackground = false;
    // Reopened without an alert, the same call as in launch step 16.
    AppCoreData::sharedAppCoreData()->OpenBluetoothManagerWithAlert(false);
    if (g_dustViewShown) {
        if (const auto detector = g_dustVirCameraView.lock())
            detector->startAnimation();
        if (const auto purifier = g_purifyDustView.lock())
            purifier->startAnimation();
    }
    if (g_leftListViewController)
        g_leftListViewController->infoPage()->queryDeviceStateFromWeb();
    AppViewsManager::sharedAppViewsManager()->OnAppWillEnterForeground();
}

void QuellbreezeAppDelegate::applicationDidBecomeActive(UIApplication&)
{
    ShareService::shared()->applicationDidBecomeActive();
}

void QuellbreezeAppDelegate::applicationWillTerminate(UIApplication&)
{
    // Saved first, while the stack and its owner are still intact, then every window goes.
    saveContext();
    tearDownViews();
}

void QuellbreezeAppDelegate::tearDownViews()
{
    // Widgets may only be destroyed while the Qt application object exists, and the drawer
    // container and its list live in process-wide variables, which go after it; so does any
    // screen a process-wide object still holds (a presented screen, an open menu, a running
    // effect). The end takes the whole tree down here instead, whatever the screens show.
    // What the user saved is already written: views only show it.
    m_window.reset();
    m_remotePushAlert.reset();
    g_drawerController.reset();
    g_leftListViewController.reset();
    // Guarded pointers are collected first because deleting one top-level view can destroy others;
    // a destroyed one reads null and is skipped, and only views without a parent are deleted.
    QList<QPointer<UIView>> left;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* view = qobject_cast<UIView*>(widget))
            left.append(view);
    }
    for (const QPointer<UIView>& view : std::as_const(left)) {
        if (view && !view->parentWidget())
            delete view.data();
    }
}

// ---- lookups ----------------------------------------------------------------------------------------

std::shared_ptr<VXDevID> QuellbreezeAppDelegate::deviceIDCheckOutFromUserDefaultByIDString(const QString& deviceID)
{
    // A null id finds nothing; an empty but non-null id is still compared.
    if (deviceID.isNull())
        return nullptr;
    const auto user = AppUser::sharedAppUser();
    // Cleaners are searched before ventilation units; the first match ignoring case wins.
    for (const auto& device : user->attentionCleaners()) {
        if (device && isEqualIgnoreCaseToString(device->devID(), deviceID))
            return device;
    }
    for (const auto& device : user->attentionVentilations()) {
        if (device && isEqualIgnoreCaseToString(device->devID(), deviceID))
            return device;
    }
    return nullptr;
}

CityWoeIDPtr QuellbreezeAppDelegate::cityIDCheckOutFromeUserDefaultByIDString(const QString& cityID)
{
    if (cityID.isNull())
        return nullptr;
    for (const auto& city : AppUser::sharedAppUser()->attentionCityids()) {
        // Matched against each followed city's VXCID ignoring case; the first match wins.
        if (city && isEqualIgnoreCaseToString(city->VXCID(), cityID))
            return city;
    }
    return nullptr;
}

// ---- Core Data --------------------------------------------------------------------------------------

void QuellbreezeAppDelegate::saveContext()
{
    // Made on first use by any of the four Core Data accessors, which share the one stack.
    if (!m_coreData)
        m_coreData = std::make_shared<CoreDataStack>();
    m_coreData->saveContext();
}

std::shared_ptr<NSManagedObjectContext> QuellbreezeAppDelegate::managedObjectContext()
{
    if (!m_coreData)
        m_coreData = std::make_shared<CoreDataStack>();
    return m_coreData->managedObjectContext();
}

std::shared_ptr<NSManagedObjectModel> QuellbreezeAppDelegate::managedObjectModel()
{
    if (!m_coreData)
        m_coreData = std::make_shared<CoreDataStack>();
    return m_coreData->managedObjectModel();
}

std::shared_ptr<NSPersistentStoreCoordinator> QuellbreezeAppDelegate::persistentStoreCoordinator()
{
    if (!m_coreData)
        m_coreData = std::make_shared<CoreDataStack>();
    return m_coreData->persistentStoreCoordinator();
}

QString QuellbreezeAppDelegate::applicationDocumentsDirectory()
{
    return Paths::documents();
}

// ---- keys -------------------------------------------------------------------------------------------

QString QuellbreezeAppDelegate::analyticsAppKey()
{
    // A stored setting overrides the built-in key; the secret and app id below work the same way.
    return Settings::string(QStringLiteral("analytics/appKey"), QString::fromLatin1(kAnalyticsAppKey));
}

QString QuellbreezeAppDelegate::chatPlatformAppID()
{
    return Settings::string(QStringLiteral("share/chatAppID"), QString::fromLatin1(kChatAppID));
}

QString QuellbreezeAppDelegate::chatPlatformAppSecret()
{
    return Settings::string(QStringLiteral("share/chatAppSecret"), QString::fromLatin1(kChatAppSecret));
}

QString QuellbreezeAppDelegate::chatPlatformBundleID()
{
    // Unlike the keys, the bundle id is not read from settings.
    return QString::fromLatin1(kChatPlatformBundleID);
}

QString QuellbreezeAppDelegate::shortVersionString()
{
    return QString::fromLatin1(kShortVersion);
}

// ---- update prompt ----------------------------------------------------------------------------------

std::optional<QuellbreezeAppDelegate::UpdatePrompt> QuellbreezeAppDelegate::updatePromptFor(const QVariantMap& dic)
{
    // No truthy "update" flag means no prompt, as does a version the user chose to ignore.
    if (!platform::boolValue(dic.value(QStringLiteral("update"))))
        return std::nullopt;
    const QString version = versionText(dic.value(QStringLiteral("version")));
    if (isIgnoreUpdateOfVersion(version))
        return std::nullopt;
    UpdatePrompt prompt;
    prompt.version = version;
    // The version is formatted into the localized title: a payload version 2 gives the title with
    // "2".
    prompt.title = platform::Localization::format(TZLocalizedString(QStringLiteral("Update_HaveNewVersion%@")), version);
    prompt.message = platform::stringValue(dic.value(QStringLiteral("update_log")));
    prompt.ignoreButtonTitle = TZLocalizedString(QStringLiteral("Update_Ignore"));
    prompt.updateButtonTitle = TZLocalizedString(QStringLiteral("Update_GotoUpdate"));
    return prompt;
}

void QuellbreezeAppDelegate::updateMethod(const QVariantMap& dic)
{
    const std::optional<UpdatePrompt> prompt = updatePromptFor(dic);
    if (!prompt)
        return;
    auto alert = std::make_shared<QNCompatibleAlert>(prompt->title, prompt->message, 1);
    const QString version = prompt->version;
    // Ignoring stores the version, so the same version never prompts again; updating opens the
    // store link.
    alert->addCancelButtonTitle(prompt->ignoreButtonTitle, [version] { ignoreUpdateVersion(version); });
    alert->addDefaultButtonTitle(prompt->updateButtonTitle, 0,
                                 [] { OpenURLService::shared()->openURL(QUrl(appStorePageLink())); });
    AlertWindow::showAlert(alert);
}

void QuellbreezeAppDelegate::ignoreUpdateVersion(const QString& version)
{
    const QString key = QString::fromLatin1(IgnoreUpdateVersionKey);
    // A null version clears the ignored one instead of storing it.
    if (version.isNull())
        UserDefaults::standard().removeObjectForKey(key);
    else
        UserDefaults::standard().setObject(version, key);
}

bool QuellbreezeAppDelegate::isIgnoreUpdateOfVersion(const QString& version)
{
    if (version.isNull())
        return false;
    const QVariant stored = UserDefaults::standard().objectForKey(QString::fromLatin1(IgnoreUpdateVersionKey));
    // Only a stored string counts, compared ignoring case, so "1.2.A" matches "1.2.a".
    return stored.typeId() == QMetaType::QString && isEqualIgnoreCaseToString(stored.toString(), version);
}

QString QuellbreezeAppDelegate::appStorePageLink()
{
    return ShareService::appStoreLink();
}
