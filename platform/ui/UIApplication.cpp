/*
 * Implements the application object as a single per-process instance held in a guarded pointer.
 * The constructor connects Qt's application-state signal to handleState and the quit signal to
 * onAboutToQuit, and installs an event filter that turns the minimising of every visible window
 * into Qt's hidden state. handleState keeps two flags, m_active and m_background, and calls the
 * delegate only when they change, so repeated Qt states produce no duplicate calls. Local
 * notifications live in m_scheduled as notification and timer pairs, which firing, cancelling and
 * ending each remove or invalidate. UIApplicationMain parses the command line, registers a
 * termination-signal callback, makes and launches the object, and queues any remote notification
 * before running the event loop.
 */
#include "platform/ui/UIApplication.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/TerminationSignals.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIWindow.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

#include <qpa/qwindowsysteminterface.h>

Q_LOGGING_CATEGORY(lcApplication, "quellbreeze.ui.application")

namespace platform {

namespace {

// Guarded pointer, so sharedApplication yields null once the application object has been
// destroyed.
QPointer<UIApplication> g_application;

bool isBackgroundState(Qt::ApplicationState state)
{
    // Only these two Qt states count as background; active and inactive both count as foreground.
    return state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
}

// Minimising every window of the application hides it, as sending a phone application to the
// background does; bringing one back shows it again.
class WindowStateWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    // Always returns false, so the state-change event still reaches the window; it reacts only to
    // WindowStateChange on top-level UIWindows.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WindowStateChange)
            return false;
        auto* window = qobject_cast<UIWindow*>(watched);
        if (!window || !window->isWindow())
            return false;
        bool allMinimised = true;
        // `any` stops an application with no visible top-level window from being hidden, since
        // allMinimised stays true when the loop skips everything.
        bool any = false;
        for (UIWindow* w : UIWindow::windows()) {
            if (!w->isWindow() || !w->isVisible())
                continue;
            any = true;
            allMinimised = allMinimised && w->isMinimized();
        }
        const Qt::ApplicationState now = QGuiApplication::applicationState();
        // Hidden is set only when not already in the background, so repeated minimise events
        // change nothing. Example: two visible windows with one restored gives allMinimised false,
        // so a hidden application returns to active or inactive depending on whether the changed
        // window has focus.
        if (any && allMinimised && !isBackgroundState(now))
            UIApplication::setQtApplicationState(Qt::ApplicationHidden);
        else if (!allMinimised && isBackgroundState(now))
            UIApplication::setQtApplicationState(window->isActiveWindow() ? Qt::ApplicationActive : Qt::ApplicationInactive);
        return false;
    }
};

} // namespace

UIApplicationDelegate::~UIApplicationDelegate() = default;

UIApplication* UIApplication::sharedApplication()
{
    return g_application.data();
}

UIApplication::UIApplication(std::shared_ptr<UIApplicationDelegate> delegate) : m_delegate(std::move(delegate))
{
    if (g_application)
        qCWarning(lcApplication) << "a second application object replaces the first";
    // The newest object wins; the warning is the only trace of the earlier one.
    g_application = this;
    // The state hookups need a GUI application: under a plain QCoreApplication only the quit
    // signal is connected, and with no application instance nothing is. The filter is parented to
    // this object, so it is deleted with it.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { onQtApplicationStateChanged(state); });
        gui->installEventFilter(new WindowStateWatcher(this));
    }
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { onAboutToQuit(); });
}

UIApplication::~UIApplication()
{
    // Invalidating the timers keeps any of them from firing after the object is gone.
    for (const Scheduled& entry : std::as_const(m_scheduled))
        entry.timer->invalidate();
    if (g_application == this)
        g_application = nullptr;
}

bool UIApplication::launch(const UIApplicationLaunchOptions& options)
{
    // A second call, or one with no delegate, returns false without calling the delegate.
    if (m_launched || !m_delegate)
        return false;
    m_launched = true;
    const bool result = m_delegate->applicationDidFinishLaunchingWithOptions(*this, options);
    // The queued step runs after launch returns; the guarded pointer and the m_terminated check
    // skip it if the object was destroyed or ended meanwhile.
    QPointer<UIApplication> self(this);
    DispatchQueue::main()->async([self, options] {
        if (!self || self->m_terminated)
            return;
        if (options.url.isValid()) {
            if (!options.sourceApplication.isEmpty())
                self->m_delegate->applicationOpenURLSourceApplicationAnnotation(*self, options.url, options.sourceApplication, {});
            else
                self->m_delegate->applicationHandleOpenURL(*self, options.url);
        }
        // Checked again because the URL calls above run delegate code. Then the current Qt state
        // is handled, since changes before the launch were ignored; this delivers the becoming
        // active of an application that is already active.
        if (self)
            self->handleState(QGuiApplication::applicationState());
    });
    return result;
}

UIApplicationState UIApplication::applicationState() const
{
    // Background takes precedence over the active flag.
    if (m_background)
        return UIApplicationState::Background;
    return m_active ? UIApplicationState::Active : UIApplicationState::Inactive;
}

void UIApplication::onQtApplicationStateChanged(Qt::ApplicationState state)
{
    // Before the launch the states are the launch's business; it looks at the state it finds.
    if (m_launched)
        handleState(state);
}

// Example: Active then Hidden gives applicationWillResignActive, then
// applicationDidEnterBackground; Hidden then Active gives applicationWillEnterForeground, then
// applicationDidBecomeActive.
void UIApplication::handleState(Qt::ApplicationState state)
{
    if (m_terminated || !m_delegate)
        return;
    if (isBackgroundState(state)) {
        // A second background state is silent, so the defaults are not written again.
        if (m_background)
            return;
        if (m_active) {
            m_active = false;
            m_delegate->applicationWillResignActive(*this);
        }
        m_background = true;
        m_delegate->applicationDidEnterBackground(*this);
        // A background application may be ended at any time.
        UserDefaults::standard().synchronize();
        return;
    }
    if (m_background) {
        m_background = false;
        m_delegate->applicationWillEnterForeground(*this);
    }
    // Coming back from the background to Inactive sends only applicationWillEnterForeground;
    // applicationDidBecomeActive follows when Qt later reports Active.
    if (state == Qt::ApplicationActive && !m_active) {
        m_active = true;
        m_delegate->applicationDidBecomeActive(*this);
    } else if (state == Qt::ApplicationInactive && m_active) {
        m_active = false;
        m_delegate->applicationWillResignActive(*this);
    }
}

void UIApplication::setQtApplicationState(Qt::ApplicationState state)
{
    QWindowSystemInterface::handleApplicationStateChanged<QWindowSystemInterface::SynchronousDelivery>(state);
}

// ---- local notifications ------------------------------------------------------------------------

void UIApplication::scheduleLocalNotification(const UILocalNotificationPtr& notification)
{
    if (!notification)
        return;
    // Scheduling the same notification again replaces its earlier entry and timer instead of
    // adding a second one.
    cancelLocalNotification(notification);
    // Example: a fire date 2.5 s after Clock::nowMilliseconds gives a 2.5 s timer; a date 10 s in
    // the past is clamped to 0, and an invalid date also gives 0.
    const double seconds = notification->fireDate.isValid()
                               ? std::max(0.0, double(notification->fireDate.toMSecsSinceEpoch() - Clock::nowMilliseconds()) / 1000.0)
                               : 0.0;
    QPointer<UIApplication> self(this);
    // The timer holds only a weak reference; the strong one lives in m_scheduled, so a
    // notification that has left the schedule and is dropped elsewhere makes the callback do
    // nothing.
    std::weak_ptr<UILocalNotification> weak = notification;
    auto timer = RunLoopTimer::schedule(seconds, false, [self, weak] {
        if (const auto fired = weak.lock(); self && fired)
            self->fireLocalNotification(fired);
    });
    m_scheduled.append({notification, timer});
}

void UIApplication::fireLocalNotification(const UILocalNotificationPtr& notification)
{
    // The delegate is told only if the notification was still scheduled, so one cancelled after
    // its timer went off is not delivered.
    bool found = false;
    for (qsizetype i = 0; i < m_scheduled.size(); ++i) {
        if (m_scheduled[i].notification == notification) {
            m_scheduled.removeAt(i);
            found = true;
            break;
        }
    }
    if (found && m_delegate && !m_terminated)
        m_delegate->applicationDidReceiveLocalNotification(*this, notification);
}

void UIApplication::cancelLocalNotification(const UILocalNotificationPtr& notification)
{
    for (qsizetype i = 0; i < m_scheduled.size(); ++i) {
        if (m_scheduled[i].notification == notification) {
            // Stops at the first match; scheduling cancels first, so there is at most one entry
            // per notification.
            m_scheduled[i].timer->invalidate();
            m_scheduled.removeAt(i);
            return;
        }
    }
}

void UIApplication::cancelAllLocalNotifications()
{
    for (const Scheduled& entry : std::as_const(m_scheduled))
        entry.timer->invalidate();
    m_scheduled.clear();
}

QList<UILocalNotificationPtr> UIApplication::scheduledLocalNotifications() const
{
    QList<UILocalNotificationPtr> list;
    for (const Scheduled& entry : m_scheduled)
        list.append(entry.notification);
    return list;
}

// ---- ending ------------------------------------------------------------------------------------

void UIApplication::terminate()
{
    // onAboutToQuit runs first so the delegate is told now; when Qt's aboutToQuit signal arrives
    // later, m_terminated is already set and it does nothing.
    onAboutToQuit();
    QCoreApplication::quit();
}

void UIApplication::onAboutToQuit()
{
    if (m_terminated)
        return;
    m_terminated = true;
    cancelAllLocalNotifications();
    // Ending before the launch skips the delegate but still cancels notifications and writes the
    // defaults.
    if (m_launched && m_delegate)
        m_delegate->applicationWillTerminate(*this);
    UserDefaults::standard().synchronize();
}

// ---- the command line --------------------------------------------------------------------------

UIApplicationLaunchOptions UIApplication::launchOptionsFromArguments(const QStringList& arguments, QString* error)
{
    UIApplicationLaunchOptions options;
    QStringList problems;
    // Starts at 1 to skip the program name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Accepts "--name=value" or "--name value"; the separate form consumes the next argument
        // by advancing i. A bare option as the last argument is recorded as needing a value.
        // Example: "--source-application mail x:y" gives source "mail" and then parses "x:y" as
        // the URL.
        const auto value = [&](const QString& name) -> std::optional<QString> {
            if (argument.startsWith(name + QLatin1Char('=')))
                return argument.mid(name.size() + 1);
            if (argument == name && i + 1 < arguments.size())
                return arguments[++i];
            if (argument == name)
                problems << name + QStringLiteral(" needs a value");
            return std::nullopt;
        };
        if (argument == QLatin1String("--source-application") || argument.startsWith(QLatin1String("--source-application="))) {
            if (const auto source = value(QStringLiteral("--source-application")))
                options.sourceApplication = *source;
        } else if (argument == QLatin1String("--remote-notification")
                   || argument.startsWith(QLatin1String("--remote-notification="))) {
            if (const auto text = value(QStringLiteral("--remote-notification"))) {
                QJsonParseError parseError{};
                const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &parseError);
                // Only a JSON object is taken; for example "[1,2]" or malformed text is recorded
                // as a problem and leaves no payload.
                if (parseError.error == QJsonParseError::NoError && document.isObject())
                    options.remoteNotification = document.object().toVariantMap();
                else
                    problems << QStringLiteral("the remote notification is not a JSON object");
            }
        } else if (argument.startsWith(QLatin1String("--"))) {
            problems << QStringLiteral("unknown option ") + argument;
        } else if (options.url.isValid()) {
            problems << QStringLiteral("a second URL: ") + argument;
        } else {
            const QUrl url(argument, QUrl::StrictMode);
            if (url.isValid() && !url.scheme().isEmpty())
                options.url = url;
            else
                problems << QStringLiteral("not a URL: ") + argument;
        }
    }
    // The error text is empty when every argument was understood; otherwise the problems are
    // joined with "; ".
    if (error)
        *error = problems.join(QStringLiteral("; "));
    return options;
}

int UIApplicationMain(int argc, char** argv, const std::function<std::shared_ptr<UIApplicationDelegate>()>& makeDelegate)
{
    // Web views share their OpenGL contexts with the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The attribute must be set before the QApplication is made, and the arguments are read back
    // from QCoreApplication only after it exists.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quellbreeze"));
    QString error;
    const UIApplicationLaunchOptions options = UIApplication::launchOptionsFromArguments(QCoreApplication::arguments(), &error);
    if (!error.isEmpty())
        qCWarning(lcApplication).noquote() << "command line:" << error;
    // The callback falls back to quitting directly when no application object exists yet.
    TerminationSignals::quitOnSignal(&app, [] {
        if (UIApplication* application = UIApplication::sharedApplication())
            application->terminate();
        else
            QCoreApplication::quit();
    });
    // Lives on this stack frame for the whole event loop.
    UIApplication application(makeDelegate());
    application.launch(options);
    if (options.remoteNotification) {
        QPointer<UIApplication> launched(&application);
        const QVariantMap payload = *options.remoteNotification;
        // Queued, so the delegate gets the payload from the event loop started below, after launch
        // returns; the guarded pointer skips it if the object is gone.
        DispatchQueue::main()->async([launched, payload] {
            if (launched && launched->delegate())
                launched->delegate()->applicationDidReceiveRemoteNotification(*launched, payload);
        });
    }
    return app.exec();
}

} // namespace platform
