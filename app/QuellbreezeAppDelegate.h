#pragma once
// The application delegate: the launch (service clients, the registry, the window with the
// drawer, Bluetooth, the online parameters), the background and foreground steps, the end,
// the push service (start-up, token, remote notices, in-app messages), local notifications,
// the URLs the application is opened with, an unused Core Data store and the update prompt.
//
// The launch runs its steps in a fixed order and notes each one in its trace (launchTrace(),
// and the log category "quellbreeze.app.launch"). A remote notice that launched the
// application turns the main screen to its device or city and is marked read, with no alert;
// any later notice shows an alert on its own window, which a newer notice replaces and which
// its own 20 s timer closes (the notice then stays unread; "确定" marks it read).
//
// Service keys are settings with the built-in values as defaults and never reach the log:
// "analytics/appKey" (also the share client's key), "share/chatAppID", "share/chatAppSecret";
// the push client uses the feedback service's pair (UserFeedbackMgr).
//
// One per process, made by main() and handed to the application object (std::shared_ptr).
// Main thread.

#include "app/AlertWindow.h"
#include "app/CoreDataStack.h"

#include "screens/LeftListViewController.h"
#include "screens/MMDrawerController.h"

#include "core/QNCompatibleAlert.h"
#include "core/QNTimer.h"
#include "DeviceModule/VXDevID.h"
#include "registry/RemoteMessage.h"
#include "weather/CityWoeID.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/services/PushService.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// Process-wide values of the launch, read by screens: the drawer list (with the main screen),
// the drawer container, the open width of its left drawer (the screen's width x 4 / 5) and
// whether the application is in the background (from entering it until the return to the
// foreground).
extern std::shared_ptr<LeftListViewController> g_leftListViewController;
extern std::shared_ptr<MMDrawerController> g_drawerController;
extern double g_leftDrawerWidth;
extern bool g_appInBackground;

class QuellbreezeAppDelegate : public platform::UIApplicationDelegate,
                               public platform::PushServiceDelegate,
                               public std::enable_shared_from_this<QuellbreezeAppDelegate> {
public:
    static constexpr double kOnlineParametersDelay = 3.0;
    static constexpr double kNoticeSignInDelay = 2.0;
    static constexpr double kNoticeAlertSeconds = 20.0;
    static constexpr int kAnalyticsReportPolicy = 1;
    static constexpr int64_t RootOpenDrawerGestureModeMask = 10;
    static constexpr int64_t RootCloseDrawerGestureModeMask = 254;

    // One launch step as it happened.
    struct LaunchStep {
        int number = 0;
        QString name;
    };

    QuellbreezeAppDelegate();
    ~QuellbreezeAppDelegate() override;

    // The delegate of the application object, when it is a QuellbreezeAppDelegate.
    static std::shared_ptr<QuellbreezeAppDelegate> shared();

    // ---- the application object's calls --------------------------------------------------------
    bool applicationDidFinishLaunchingWithOptions(platform::UIApplication& application,
                                                  const platform::UIApplicationLaunchOptions& options) override;
    void applicationWillResignActive(platform::UIApplication& application) override {}
    void applicationDidEnterBackground(platform::UIApplication& application) override;
    void applicationWillEnterForeground(platform::UIApplication& application) override;
    void applicationDidBecomeActive(platform::UIApplication& application) override;
    void applicationWillTerminate(platform::UIApplication& application) override;
    void applicationDidReceiveLocalNotification(platform::UIApplication& application,
                                                const platform::UILocalNotificationPtr& notification) override;
    void applicationDidReceiveRemoteNotification(platform::UIApplication& application, const QVariantMap& payload) override;
    // Hands the URL to the share client when the chat platform's application opened it (and
    // answers for the client); any other source: accepted and ignored.
    bool applicationOpenURLSourceApplicationAnnotation(platform::UIApplication& application, const QUrl& url,
                                                       const QString& sourceApplication, const QVariant& annotation) override;
    bool applicationHandleOpenURL(platform::UIApplication& application, const QUrl& url) override;
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken);
    void applicationDidFailToRegisterForRemoteNotificationsWithError(const QString& error) {}

    // ---- the push service's calls --------------------------------------------------------------
    void pushServiceDidReceiveRemoteNotification(const QVariantMap& payload) override;
    void pushServiceDidRegisterForRemoteNotifications(const QByteArray& deviceToken) override;

    // ---- launch steps ----------------------------------------------------------------------------
    void umengTrack();
    void AddSocialShareAppID();
    // Starts the push client; on success: remote notifications, in-app messages, the device
    // id stored, and the notice-service sign-in 2 s later.
    void initAliYunCloudPush();
    void registerAPNS();
    void registerAliYunPushMessageReceive();
    void onAliYunPushMessageReceived(const platform::Notification& notification);
    const QList<LaunchStep>& launchTrace() const { return m_launchTrace; }

    // ---- state -----------------------------------------------------------------------------------
    platform::UIWindow* window() const { return m_window.get(); }
    void setWindow(std::unique_ptr<platform::UIWindow> window) { m_window = std::move(window); }
    bool isLaunchedByNotification() const { return m_isLaunchedByNotification; }
    void setIsLaunchedByNotification(bool launched) { m_isLaunchedByNotification = launched; }
    // The alert of the current remote notice, or none.
    std::shared_ptr<QNCompatibleAlert> remotePushAlert() const;
    const std::shared_ptr<AlertWindow>& remotePushAlertWindow() const { return m_remotePushAlert; }
    // The main screen of the drawer list (none before the launch made it).
    std::shared_ptr<RootInformationView> infoPage() const;

    // The drawer container that becomes the window's root: the drawer list's main screen in
    // the centre, the drawer list on the left (four fifths of the screen wide), no right
    // drawer; an edge pan or a pan on the navigation bar opens the drawer (mask 10), every
    // close gesture but the custom test closes it (mask 254), and the end of every drawer
    // gesture clears the main screen's pressed highlights. `step` hears each step (10, 11, 12)
    // before it is taken. None without a list.
    static std::shared_ptr<MMDrawerController> makeRootDrawerController(const std::shared_ptr<LeftListViewController>& leftList,
                                                                        const std::function<void(int step)>& step = {});

    // ---- lookups -------------------------------------------------------------------------------
    // The followed purifier, else ventilation unit, with that device id (ignoring case).
    static std::shared_ptr<VXDevID> deviceIDCheckOutFromUserDefaultByIDString(const QString& deviceID);
    // The followed city whose notice-service id is the text (ignoring case).
    static CityWoeIDPtr cityIDCheckOutFromeUserDefaultByIDString(const QString& cityID);
    void testIntTypeLen() {}

    // ---- the Core Data stack (used by nothing else) ---------------------------------------------
    void saveContext();
    std::shared_ptr<NSManagedObjectContext> managedObjectContext();
    std::shared_ptr<NSManagedObjectModel> managedObjectModel();
    std::shared_ptr<NSPersistentStoreCoordinator> persistentStoreCoordinator();
    static QString applicationDocumentsDirectory();

    // ---- keys (settings; never logged) ---------------------------------------------------------
    static QString analyticsAppKey();
    static QString chatPlatformAppID();
    static QString chatPlatformAppSecret();
    // The chat platform's own application, whose URLs go to the share client.
    static QString chatPlatformBundleID();
    // The application's short version.
    static QString shortVersionString();

    // ---- the update prompt -----------------------------------------------------------------------
    // What an update prompt shows.
    struct UpdatePrompt {
        QString version;           // the offered version ("version")
        QString title;             // "Update_HaveNewVersion%@" filled with the version
        QString message;           // the change log ("update_log")
        QString ignoreButtonTitle; // "Update_Ignore": skips this version from now on
        QString updateButtonTitle; // "Update_GotoUpdate": opens the application's store page
    };

    // The prompt for an update notice (a dictionary with "update", "version" and
    // "update_log"): one when "update" is true and the version is not the skipped one.
    static std::optional<UpdatePrompt> updatePromptFor(const QVariantMap& dic);
    // Shows the prompt for the notice, if there is one, on a window of its own.
    void updateMethod(const QVariantMap& dic);
    // Nothing starts the update prompt on its own.
    void UMCheckupdate() {}

    // Remembers the version the user skipped ("IgnoreUpdateVersion" in the standard user
    // defaults; written with the next coalesced save). A null version forgets it.
    static void ignoreUpdateVersion(const QString& version);
    // True when the version is given and equals the skipped one, ignoring case.
    static bool isIgnoreUpdateOfVersion(const QString& version);

    // The application's page in the application store ("links/appStore").
    static QString appStorePageLink();

    static constexpr const char* IgnoreUpdateVersionKey = "IgnoreUpdateVersion";

private:
    void traceStep(int number, const QString& name);
    // Destroys the window, the drawer container and list and every other view.
    void tearDownViews();
    void pushServiceStarted(bool success);
    void showLaunchNoticeTarget(const RemoteMessagePtr& notice);
    void showNoticeAlert(const RemoteMessagePtr& notice);

    std::unique_ptr<platform::UIWindow> m_window;
    bool m_isLaunchedByNotification = false;
    std::shared_ptr<AlertWindow> m_remotePushAlert;
    QList<LaunchStep> m_launchTrace;
    platform::NotificationCenter::ObserverToken m_messageObserver = 0;
    std::shared_ptr<QNTimer> m_signInTimer;
    std::shared_ptr<CoreDataStack> m_coreData;
};
