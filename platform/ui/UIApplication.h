#pragma once
// The application object: it launches the application delegate with the launch options,
// turns the desktop's application states into the phone's life-cycle calls, schedules local
// notifications, keeps the status-bar style, and ends the application in order.
//
// States: Qt's active state is the phone's active one and Qt's inactive state (another window
// has the focus) its inactive one; Qt's hidden and suspended states are the background. So
// losing the focus only makes the application inactive (applicationWillResignActive), and
// only hiding it (all of its windows minimised, or the platform saying so) sends it to the
// background (applicationDidEnterBackground; the user defaults are written then, as the phone
// does, since a background application may be ended without further notice). Coming back
// sends applicationWillEnterForeground, then applicationDidBecomeActive once it is active.
// setQtApplicationState drives Qt's own state the way a platform plug-in does (tests).
//
// Launch options on the desktop come from the command line (launchOptionsFromArguments):
//   Quellbreeze [--source-application ID] [--remote-notification JSON] [URL]
// A URL is handed to the delegate after the launch: to applicationOpenURL... when a source
// application is named, otherwise to applicationHandleOpenURL. A remote notification named
// on the command line stands for the user having opened the application from that
// notification: the launch options carry it, and UIApplicationMain delivers it to the
// delegate once after the launch, as the phone's push network delivers the notification that
// launched an application (an application launched otherwise, as tests do, gets it from
// its push service like any other).
//
// Ending: the last window closed, SIGTERM, SIGINT or terminate() all run
// applicationWillTerminate once and end the event loop.
//
// One per process, made by UIApplicationMain (or a test) on the main thread; everything here
// runs on the main thread and every delegate call is made from the main queue or from Qt's
// event handling, never inside the call that caused it, except the launch itself.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIGeometry.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// A notification the application schedules for itself.
struct UILocalNotification {
    QDateTime fireDate;
    QTimeZone timeZone;
    QString alertBody;
    QString alertAction;
    QString soundName;
    int64_t applicationIconBadgeNumber = 0;
    QVariantMap userInfo;
};
using UILocalNotificationPtr = std::shared_ptr<UILocalNotification>;

enum class UIApplicationState { Active = 0, Inactive = 1, Background = 2 };

struct UIApplicationLaunchOptions {
    // The payload of the remote notification the application was opened from.
    std::optional<QVariantMap> remoteNotification;
    // The local notification the application was opened from.
    UILocalNotificationPtr localNotification;
    // The URL the application was opened with, and the application that opened it (empty when
    // not known).
    QUrl url;
    QString sourceApplication;
};

class UIApplication;

// The application delegate. Every operation but the launch is optional.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate();
    virtual bool applicationDidFinishLaunchingWithOptions(UIApplication& application,
                                                          const UIApplicationLaunchOptions& options) = 0;
    virtual void applicationWillResignActive(UIApplication& application) {}
    virtual void applicationDidEnterBackground(UIApplication& application) {}
    virtual void applicationWillEnterForeground(UIApplication& application) {}
    virtual void applicationDidBecomeActive(UIApplication& application) {}
    virtual void applicationWillTerminate(UIApplication& application) {}
    virtual void applicationDidReceiveLocalNotification(UIApplication& application,
                                                        const UILocalNotificationPtr& notification) {}
    virtual void applicationDidReceiveRemoteNotification(UIApplication& application, const QVariantMap& payload) {}
    virtual bool applicationOpenURLSourceApplicationAnnotation(UIApplication& application, const QUrl& url,
                                                               const QString& sourceApplication,
                                                               const QVariant& annotation)
    {
        return false;
    }
    virtual bool applicationHandleOpenURL(UIApplication& application, const QUrl& url) { return false; }
};

class UIApplication : public QObject {
    Q_OBJECT

public:
    // The application object of the process, or null before one is made.
    static UIApplication* sharedApplication();

    explicit UIApplication(std::shared_ptr<UIApplicationDelegate> delegate);
    ~UIApplication() override;
    UIApplication(const UIApplication&) = delete;
    UIApplication& operator=(const UIApplication&) = delete;

    const std::shared_ptr<UIApplicationDelegate>& delegate() const { return m_delegate; }

    // Runs the delegate's launch with the options (here, inside this call), then from the
    // main queue: the URL of the options, and the becoming active when Qt already reports the
    // application active. Once only; the result is the launch's.
    bool launch(const UIApplicationLaunchOptions& options = {});
    bool isLaunched() const { return m_launched; }

    UIApplicationState applicationState() const;

    UIStatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(UIStatusBarStyle style) { m_statusBarStyle = style; }

    // ---- local notifications ------------------------------------------------------------------
    // Fires at its date on the run-loop clock (at once for a past date): it leaves the schedule
    // and goes to the delegate, whatever the application's state.
    void scheduleLocalNotification(const UILocalNotificationPtr& notification);
    void cancelLocalNotification(const UILocalNotificationPtr& notification);
    void cancelAllLocalNotifications();
    QList<UILocalNotificationPtr> scheduledLocalNotifications() const;

    // ---- ending --------------------------------------------------------------------------------
    // Runs applicationWillTerminate (once per process) and ends the event loop.
    void terminate();

    // Drives Qt's application state as a platform plug-in would; the change is handled before
    // this returns.
    static void setQtApplicationState(Qt::ApplicationState state);

    // The launch options of a command line (program name first). Unknown options and a second
    // URL are errors; so is a remote notification that is not a JSON object. On an error the
    // options hold what was understood and `error` says what was not.
    static UIApplicationLaunchOptions launchOptionsFromArguments(const QStringList& arguments, QString* error = nullptr);

private:
    void onQtApplicationStateChanged(Qt::ApplicationState state);
    void handleState(Qt::ApplicationState state);
    void onAboutToQuit();
    void fireLocalNotification(const UILocalNotificationPtr& notification);

    std::shared_ptr<UIApplicationDelegate> m_delegate;
    bool m_launched = false;
    bool m_active = false;
    bool m_background = false;
    bool m_terminated = false;
    UIStatusBarStyle m_statusBarStyle = UIStatusBarStyle::Default;
    struct Scheduled {
        UILocalNotificationPtr notification;
        RunLoopTimerPtr timer;
    };
    QList<Scheduled> m_scheduled;
};

// The program's entry: makes the Qt application and the application object with the delegate
// that `makeDelegate` returns, launches it with the command line's options, runs the event
// loop and returns its result.
int UIApplicationMain(int argc, char** argv, const std::function<std::shared_ptr<UIApplicationDelegate>()>& makeDelegate);

} // namespace platform
