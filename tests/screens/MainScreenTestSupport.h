#pragma once
// Helpers of the main screen tests: followed cities and devices in the user's lists, the
// main screen in a window on the virtual clock with nothing reached over the network, a view
// delegate that records what the screen asks of it, and the live models the screen shows.

#include "screens/RootInformationView.h"

#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/UIWindow.h"

#include "tests/support/FakeOpenURLService.h"
#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include <QStringList>

#include <memory>
#include <ostream>

inline void PrintTo(const PlaceOrderBlockIndex& place, std::ostream* os)
{
    *os << '(' << place.block << ", " << place.index << ')';
}

namespace mainscreentest {

inline const QString kPurifier = QStringLiteral("5a3f0c2e7b9d41e8a6c2f013");
inline const QString kPurifierSN = QStringLiteral("100116050001");
inline const QString kPurifierB = QStringLiteral("5a3f0c2e7b9d41e8a6c2f014");
inline const QString kPurifierSNB = QStringLiteral("100216050002");
inline const QString kUnit = QStringLiteral("7c1e4b90d2a84f63b5e0a921");
inline const QString kUnitSN = QStringLiteral("120116050001");

inline std::shared_ptr<VXDevID> identity(const QString& id, const QString& sn, const QString& name)
{
    auto devID = std::make_shared<VXDevID>();
    devID->setDevID(id);
    devID->setDevSN(sn);
    devID->setDevName(name);
    return devID;
}

inline CityWoeIDPtr city(int64_t integerID, const QString& name)
{
    auto c = std::make_shared<CityWoeID>();
    c->setIntegerID(integerID);
    c->setVXCID(QStringLiteral("CN%1").arg(101010100 + integerID));
    c->setName(name);
    c->setZipcode(QStringLiteral("100000"));
    c->setWoeid(QString::number(2151330 + integerID));
    return c;
}

// What the screen asked of its view delegate.
struct RecordingDelegate : RootInformationViewDelegate {
    void RootViewNeedUpdateRealtimeInfoAboutDeviceID(const QString& deviceID) override { queries << deviceID; }
    void PushSettingViewFrontForPurifyDevice(const VXSuperCleanerPtr& cleaner) override
    {
        told << QStringLiteral("settings purifier ") + cleaner->DeviceID()->devID();
    }
    void PushSettingViewFrontForVentilationDevice(const VXAirVentilationerPtr& unit) override
    {
        told << QStringLiteral("settings ventilation ") + unit->DeviceID()->devID();
    }
    QStringList queries;
    QStringList told;
};

// No server is reached: the XMPP client has no host and every HTTP request is answered in
// process (unanswered ones fail as a closed port would).
inline std::shared_ptr<qbtest::FakeUrlTransport> useOfflineServices()
{
    platform::Settings::write(QStringLiteral("xmpp/host"), QString());
    return qbtest::FakeUrlTransport::install();
}

// The main screen in a window on the virtual clock. Follow what the test needs before
// show(): the registry makes its live objects from the lists when it is first used.
struct Scene {
    platform::VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> transport = useOfflineServices();
    std::shared_ptr<qbtest::FakeOpenURLService> links = qbtest::FakeOpenURLService::install();
    std::shared_ptr<RecordingDelegate> recorder = std::make_shared<RecordingDelegate>();
    std::unique_ptr<platform::UIWindow> window;
    std::shared_ptr<RootInformationView> screen;

    void show()
    {
        AppCoreData::sharedAppCoreData();
        window = std::make_unique<platform::UIWindow>();
        screen = std::make_shared<RootInformationView>();
        screen->setViewDelegate(recorder);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        settle();
    }
    // Runs what is queued on the main queue and the animations that are due, without
    // letting the clock run far.
    void settle()
    {
        clock.runPending();
        qbtest::UiDriver::grab(window.get());
        clock.runPending();
    }
    // Lets the slides and fades end.
    void finish(double seconds = 2.0)
    {
        clock.advance(seconds);
        clock.runPending();
    }
    VXSuperCleanerPtr purifier(const QString& id = kPurifier) const
    {
        return AppCoreData::sharedAppCoreData()->allCleaners().value(id);
    }
    VXAirVentilationerPtr unit(const QString& id = kUnit) const
    {
        return AppCoreData::sharedAppCoreData()->allVentilations().value(id);
    }
    CityInfoPtr liveCity(int64_t integerID) const
    {
        return AppCoreData::sharedAppCoreData()->allCities().value(integerID);
    }
    SliderInformationView* page() const { return screen->currentPage(); }
    void refresh()
    {
        screen->RefreshView();
        settle();
    }
    QString shot(const QString& name) const { return qbtest::UiDriver::saveScreenshot(window.get(), name); }
};

inline void followPurifier(const QString& id = kPurifier, const QString& sn = kPurifierSN,
                           const QString& name = QStringLiteral("客厅净化器"))
{
    AppUser::sharedAppUser()->addAttentionCleanerID(identity(id, sn, name));
}

inline void followUnit(const QString& id = kUnit, const QString& sn = kUnitSN, const QString& name = QStringLiteral("书房新风"))
{
    AppUser::sharedAppUser()->addAttentionVentilationID(identity(id, sn, name));
}

inline void followCity(int64_t integerID = 1, const QString& name = QStringLiteral("北京"))
{
    AppUser::sharedAppUser()->addAttentionCityID(city(integerID, name));
}

// A device as a report would leave it: on line and running, with readings.
template <class Device>
void reportRunning(const Device& device, int8_t runMode, int32_t level, float aqi = 38)
{
    device->setDeviceState(1);
    device->setPowerState(1);
    device->setRunMode(runMode);
    device->setLocalAirQuantity(level);
    device->setHadGetRealtimeInfo(true);
    const auto& air = device->EnvironmentAir();
    air->setAQI(aqi);
    air->setTemperatureNow(23.7f);
    air->setAtmosphereHumidity(45.9f);
    air->setHaveAverageAQIData(true);
    air->setHaveWeatherData(true);
}

} // namespace mainscreentest
