/*
 * Seeds the followed lists of a user who follows nothing, for devkit runs.
 */
#include "app/DevkitAids.h"

#include "registry/AppUser.h"
#include "weather/VXCityList.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDevkitAid, "quellbreeze.devkit")

namespace DevkitAids {

void followDevkitDevicesWhenEmpty()
{
    const QString file = qEnvironmentVariable("QUELLBREEZE_DEVKIT_DEVICES");
    // An unset or empty variable makes this a no-op; so does a user who already follows any city,
    // cleaner or ventilation unit.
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
    // Unreadable JSON, or no "devices" array, gives an empty array: no purifier is followed, but
    // the city below still is.
    const QJsonArray devices = QJsonDocument::fromJson(input.readAll()).object().value(QStringLiteral("devices")).toArray();
    for (const QJsonValue& value : devices) {
        const QJsonObject device = value.toObject();
        // Only entries of type "purifier" count; one without an "online" field counts as on line.
        if (device.value(QStringLiteral("type")).toString() != QLatin1String("purifier")
            || !device.value(QStringLiteral("online")).toBool(true))
            continue;
        auto identity = std::make_shared<VXDevID>();
        identity->setDevID(device.value(QStringLiteral("id")).toString());
        identity->setDevSN(device.value(QStringLiteral("serial")).toString());
        identity->setDevName(device.value(QStringLiteral("name")).toString(QStringLiteral("Devkit purifier")));
        user->addAttentionCleanerID(identity);
        qCInfo(lcDevkitAid) << "following the simulated purifier" << identity->devID();
        // Only the first match is followed.
        break;
    }
    const QList<CityWoeIDPtr> found = VXCityList::getCitywoeidsByName(QStringLiteral("北京"));
    if (!found.isEmpty()) {
        // A new city object carrying only the found integer id, filled by the two update calls
        // before it is followed.
        auto city = std::make_shared<CityWoeID>();
        city->setIntegerID(found.first()->integerID());
        VXCityList::updateCityWoeID(city);
        VXCityList::updateCityHeWeatherID(city);
        user->addAttentionCityID(city);
    }
}

} // namespace DevkitAids
