// The watch program. The watch starts it for one of three things:
//   QuellbreezeWatch                                   the app: one page per followed city and
//                                                      purifier, or a message when there is none
//   QuellbreezeWatch --glance                          the glance
//   QuellbreezeWatch --notification remote|local [--payload JSON]
//                                                      a notification (its fields as a JSON object)
// It has a home of its own (QUELLBREEZE_WATCH_HOME) and shares with the phone application only
// the app-group folder (QUELLBREEZE_GROUP_DIR), from which it reads the followed lists, and the
// servers of the settings file (QUELLBREEZE_CONFIG).
#include "watch/WatchStoryboard.h"
#include "watch/XmppCommuController.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/TerminationSignals.h"
#include "platform/watchkit/WKPageHost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

int main(int argc, char** argv)
{
    // Before anything asks for a path: the watch keeps its files apart from the phone's.
    platform::Paths::setWatchProcess(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuellbreezeWatch"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Quellbreeze watch program."));
    parser.addHelpOption();
    const QCommandLineOption glance(QStringLiteral("glance"), QStringLiteral("Show the glance."));
    const QCommandLineOption notification(QStringLiteral("notification"),
                                          QStringLiteral("Show a notification of the kind given (remote or local)."),
                                          QStringLiteral("kind"));
    const QCommandLineOption payload(QStringLiteral("payload"), QStringLiteral("The notification's fields as a JSON object."),
                                     QStringLiteral("json"));
    parser.addOptions({glance, notification, payload});
    parser.process(app);

    QTextStream err(stderr);
    if (parser.isSet(glance) && parser.isSet(notification)) {
        err << "QuellbreezeWatch: --glance and --notification exclude each other\n";
        return 2;
    }
    QVariantMap fields;
    if (parser.isSet(payload)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(parser.value(payload).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            err << "QuellbreezeWatch: the payload is not a JSON object\n";
            return 2;
        }
        fields = doc.object().toVariantMap();
    }
    const QString kind = parser.value(notification);
    if (parser.isSet(notification) && kind != QLatin1String("remote") && kind != QLatin1String("local")) {
        err << "QuellbreezeWatch: the notification kind is remote or local\n";
        return 2;
    }

    // The glance and the notification run beside the watch program with its account: each
    // holds a session of its own, so that neither logs the other out.
    if (parser.isSet(glance))
        watch::XmppCommuController::setProcessResource(QString::fromLatin1(watch::XmppCommuController::GlanceResource));
    else if (parser.isSet(notification))
        watch::XmppCommuController::setProcessResource(QString::fromLatin1(watch::XmppCommuController::NotificationResource));

    // Ended by the watch or the session, the program still quits through its event loop, so that
    // the user defaults write what is pending.
    platform::TerminationSignals::quitOnSignal(&app, [] { QCoreApplication::quit(); });

    platform::WKPageHost host;
    watch::WatchStoryboard::registerControllers(host);
    host.show();
    if (parser.isSet(glance))
        watch::WatchStoryboard::showGlance(host);
    else if (parser.isSet(notification))
        watch::WatchStoryboard::showNotification(host, fields, kind == QLatin1String("remote"));
    else
        watch::WatchStoryboard::showApplication(host);
    return app.exec();
}
