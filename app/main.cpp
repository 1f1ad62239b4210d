// The phone application. Until the whole start-up sequence of the application delegate
// exists, this makes what the window needs: the registry (which connects to the XMPP server),
// the drawer list with its main screen, kept for the life of the process and reachable for
// page jumps, and the drawer container around them as the window's root.
#include "app/QuellbreezeAppDelegate.h"
#include "registry/AppCoreData.h"
#include "registry/AppUser.h"
#include "screens/LeftListPageJumps.h"
#include "screens/LeftListViewController.h"
#include "weather/VXCityList.h"

#include "platform/ui/UIWindow.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

using namespace platform;

namespace {

Q_LOGGING_CATEGORY(lcDevkitAid, "quellbreeze.devkit")

// Devkit aid: with QUELLBREEZE_DEVKIT_DEVICES naming the device simulator's device file, a
// user who follows nothing follows the file's first simulated purifier that is on line, and
// Beijing, so that the main screen has something to show against the stand-in cloud. Never
// used otherwise.
void followDevkitDevicesWhenEmpty()
{
    const QString file = qEnvironmentVariable("QUELLBREEZE_DEVKIT_DEVICES");
    if (file.isEmpty())
        return;
    const auto user = AppUser::sharedAppUser();
    if (!user->attentionCityids().isEmpty() || !user->attentionCleaners().isEmpty() || !user->attentionVentilations().isEmpty())
        return;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        qCWarning(lcDevkitAid) << "cannot read the devkit device file" << file;
        return;
    }
    const QJsonArray devices = QJsonDocument::fromJson(input.readAll()).object().value(QStringLiteral("devices")).toArray();
    for (const QJsonValue& value : devices) {
        const QJsonObject device = value.toObject();
        if (device.value(QStringLiteral("type")).toString() != QLatin1String("purifier")
            || !device.value(QStringLiteral("online")).toBool(true))
            continue;
        auto identity = std::make_shared<VXDevID>();
        identity->setDevID(device.value(QStringLiteral("id")).toString());
        identity->setDevSN(device.value(QStringLiteral("serial")).toString());
        identity->setDevName(device.value(QStringLiteral("name")).toString(QStringLiteral("Devkit purifier")));
        user->addAttentionCleanerID(identity);
        qCInfo(lcDevkitAid) << "following the simulated purifier" << identity->devID();
        break;
    }
    const QList<CityWoeIDPtr> found = VXCityList::getCitywoeidsByName(QStringLiteral("北京"));
    if (!found.isEmpty()) {
        auto city = std::make_shared<CityWoeID>();
        city->setIntegerID(found.first()->integerID());
        VXCityList::updateCityWoeID(city);
        VXCityList::updateCityHeWeatherID(city);
        user->addAttentionCityID(city);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The store page's web view shares its OpenGL contexts with the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quellbreeze"));

    followDevkitDevicesWhenEmpty();
    AppCoreData::sharedAppCoreData();

    UIWindow window;
    const auto leftList = LeftListViewController::initWithNibName();
    LeftListPageJumps::setDrawerList(leftList);
    const auto drawer = QuellbreezeAppDelegate::makeRootDrawerController(leftList);
    window.setRootViewController(drawer);
    window.makeKeyAndVisible();

    return app.exec();
}
