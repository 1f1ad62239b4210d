#pragma once
// Helpers of the start-up tests: the application launched in this process (the application
// object with a QuellbreezeAppDelegate, as main() makes them), an analytics service that
// records, followed cities and devices, and what the open alert windows show.

#include "app/AlertWindow.h"
#include "app/QuellbreezeAppDelegate.h"

#include "registry/AppUser.h"

#include "platform/services/AnalyticsService.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"

#include "tests/support/ApiStubFixture.h"
#include "tests/support/ChildTest.h"
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"
#include "tests/support/StandInCloud.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/Settings.h"

#include <QStringList>

#include <memory>

namespace apptest {

inline const QString kPurifier = QStringLiteral("5a3f0c2e7b9d41e8a6c2f013");
inline const QString kPurifierSN = QStringLiteral("100116050001");
inline const QString kPurifierB = QStringLiteral("5a3f0c2e7b9d41e8a6c2f014");
inline const QString kPurifierSNB = QStringLiteral("100216050002");
inline const QString kUnit = QStringLiteral("7c1e4b90d2a84f63b5e0a921");
inline const QString kUnitSN = QStringLiteral("120116050001");

// Records what the launch asks of the analytics client.
class RecordingAnalytics final : public platform::AnalyticsService {
public:
    static std::shared_ptr<RecordingAnalytics> install()
    {
        auto service = std::make_shared<RecordingAnalytics>();
        platform::AnalyticsService::setShared(service);
        return service;
    }
    void setAppVersion(const QString& v) override { version = v; }
    void startWithAppkey(const QString& key, int policy, const QString& channel) override
    {
        appKey = key;
        reportPolicy = policy;
        channelId = channel;
        started = true;
    }
    bool isStarted() const override { return started; }

    QString version;
    QString appKey;
    int reportPolicy = -1;
    QString channelId = QStringLiteral("unset");
    bool started = false;
};

inline std::shared_ptr<VXDevID> identity(const QString& id, const QString& sn, const QString& name)
{
    auto devID = std::make_shared<VXDevID>();
    devID->setDevID(id);
    devID->setDevSN(sn);
    devID->setDevName(name);
    return devID;
}

// A followed city: integer id, notice-service id "CN<code>", name.
inline CityWoeIDPtr city(int64_t integerID, const QString& vxcid, const QString& name)
{
    auto c = std::make_shared<CityWoeID>();
    c->setIntegerID(integerID);
    c->setVXCID(vxcid);
    c->setName(name);
    c->setZipcode(QStringLiteral("100000"));
    c->setWoeid(QString::number(20000000 + integerID));
    return c;
}

inline void followPurifier(const QString& id = kPurifier, const QString& sn = kPurifierSN,
                           const QString& name = QStringLiteral("客厅净化器"))
{
    AppUser::sharedAppUser()->addAttentionCleanerID(identity(id, sn, name));
}

inline void followUnit(const QString& id = kUnit, const QString& sn = kUnitSN, const QString& name = QStringLiteral("书房新风"))
{
    AppUser::sharedAppUser()->addAttentionVentilationID(identity(id, sn, name));
}

inline void followCity(int64_t integerID, const QString& vxcid, const QString& name)
{
    AppUser::sharedAppUser()->addAttentionCityID(city(integerID, vxcid, name));
}

using qbtest::StandInCloud;

// The application of this test process.
struct App {
    std::shared_ptr<QuellbreezeAppDelegate> delegate = std::make_shared<QuellbreezeAppDelegate>();
    std::unique_ptr<platform::UIApplication> application;

    bool launch(const platform::UIApplicationLaunchOptions& options = {})
    {
        application = std::make_unique<platform::UIApplication>(delegate);
        return application->launch(options);
    }
    platform::UIWindow* window() const { return delegate->window(); }
};

// The alert controller that an alert window shows, or null.
inline std::shared_ptr<platform::UIAlertController> shownAlert(const std::shared_ptr<AlertWindow>& window)
{
    if (!window || !window->window() || !window->alert())
        return nullptr;
    const auto controller = window->alert()->alertcontroller();
    return controller && controller->presentingViewController() ? controller : nullptr;
}

// Closes the alert windows a test left open (they keep themselves until their alert goes).
inline void closeAlertWindows()
{
    for (const auto& window : AlertWindow::openWindows())
        window->close(false);
    qbtest::settle();
}

// The titles of the alerts the open alert windows show, oldest first.
inline QStringList openAlertTitles()
{
    QStringList titles;
    for (const auto& window : AlertWindow::openWindows()) {
        if (const auto alert = shownAlert(window))
            titles << alert->title();
    }
    return titles;
}

} // namespace apptest
