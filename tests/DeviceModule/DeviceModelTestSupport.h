#pragma once
// Recording delegates and identities shared by the purifier and ventilation unit tests.

#include "DeviceModule/VXAirVentilationer.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXSuperCleaner.h"

#include "platform/foundation/Clock.h"

#include "tests/support/DeviceIdentityTestSupport.h"
#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

namespace devicetest {

inline const QString kCleanerID = QStringLiteral("0a1b2c3d4e5f60718293a4b5");
inline const QString kCleanerSN = QStringLiteral("100112345678");
inline const QString kUnitID = QStringLiteral("f0e1d2c3b4a5968778695a4b");
inline const QString kUnitSN = QStringLiteral("120187654321");

using qbtest::identity;

// Puts an in-process transport that knows no address under every connection while the
// returned table lives, so that the fetches of a new device fail at once (as on a closed
// port) instead of going out to the network.
inline std::shared_ptr<qbtest::FakeUrlTransport> useUnreachableApi()
{
    return qbtest::FakeUrlTransport::install();
}

// Lets the fetches of new devices fail before a test moves the virtual clock past their
// time-outs.
inline void letFetchesFail()
{
    if (platform::VirtualClock* clock = platform::VirtualClock::instance())
        clock->runUntilIdle();
    else
        qbtest::settle();
}

using FilterValues = std::array<int32_t, 3>;

// Answers every operation of the purifier's delegates and records the calls. With `accept`
// false it refuses the commands, as the registry does while its XMPP client is not logged in.
struct CleanerRecorder : CleanerInfoDelegate,
                         CleanerIDInfoChangeDelegate,
                         CleanerProductInfoChangeDelegate,
                         CleanerRealtimeInfoChangeDelegate,
                         DeviceAQIListShowDelegate {
    bool accept = true;
    QList<_usercontrolinfo> controls;
    QList<FilterValues> filters;
    int idChanges = 0;
    int productChanges = 0;
    int realtimeChanges = 0;
    int listRefreshes = 0;

    bool DeviceUserCtrlChange(const std::shared_ptr<VXSuperCleaner>&, const _usercontrolinfo* info) override
    {
        controls.append(*info);
        return accept;
    }
    bool DeviceUserForceSetFilterState(const std::shared_ptr<VXSuperCleaner>&, int32_t a, int32_t b, int32_t c) override
    {
        filters.append({a, b, c});
        return accept;
    }
    void CleanerIDInfoChange(const std::shared_ptr<VXSuperCleaner>&) override { ++idChanges; }
    void CleanerProductInfoChange(const std::shared_ptr<VXSuperCleaner>&) override { ++productChanges; }
    void CleanerRealtimeInfoChange(const std::shared_ptr<VXSuperCleaner>&) override { ++realtimeChanges; }
    void RefreshAQIListOfDevice(const std::shared_ptr<VXSuperCleaner>&) override { ++listRefreshes; }
};

struct VentilationRecorder : VentilationInfoDelegate,
                             VentilationerIDInfoChangeDelegate,
                             VentilationerProductInfoChangeDelegate,
                             VentilationerRealtimeInfoChangeDelegate,
                             VentilationAQIListShowDelegate {
    bool accept = true;
    QList<_ventilationusercontrolinfo> controls;
    QList<FilterValues> filters;
    int idChanges = 0;
    int productChanges = 0;
    int realtimeChanges = 0;
    int listRefreshes = 0;

    bool VentilationerUserCtrlChange(const std::shared_ptr<VXAirVentilationer>&, const _ventilationusercontrolinfo* info) override
    {
        controls.append(*info);
        return accept;
    }
    bool VentilationerUserForceSetFilterState(const std::shared_ptr<VXAirVentilationer>&, int32_t a, int32_t b,
                                              int32_t c) override
    {
        filters.append({a, b, c});
        return accept;
    }
    void VentilationerIDInfoChange(const std::shared_ptr<VXAirVentilationer>&) override { ++idChanges; }
    void VentilationerProductInfoChange(const std::shared_ptr<VXAirVentilationer>&) override { ++productChanges; }
    void VentilationerRealtimeInfoChange(const std::shared_ptr<VXAirVentilationer>&) override { ++realtimeChanges; }
    void RefreshAQIListOfVentilation(const std::shared_ptr<VXAirVentilationer>&) override { ++listRefreshes; }
};

} // namespace devicetest
