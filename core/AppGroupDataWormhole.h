#pragma once
// Hands the user's followed cities and purifiers to the watch program through the app-group
// message channel ("group.com.mero.Quellbreeze", folder "shareData"):
//   "UserCityIDArray"    the keyed archives of the followed cities (CityWoeID), as saved;
//   "UserPurifyIDArray"  the keyed archives of the followed purifiers (VXDevID), as saved.
// The watch's own messages ("extUserCityIDArray", "extUserPurifyIDArray", "extPhoneXMPPID")
// are listened to and ignored. Ventilation units, detectors, weather and the phone's XMPP
// name never go through the channel. One process-wide instance; main thread.

#include "core/QNMultiDelegateObject.h"

#include "platform/foundation/AppGroupMessageChannel.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AppGroupDataWormhole : public QNMultiDelegateObject {
public:
    static constexpr const char* ApplicationGroupIdentifier = "group.com.mero.Quellbreeze";
    static constexpr const char* MessageDirectory = "shareData";
    static constexpr const char* UserCityIDArray = "UserCityIDArray";
    static constexpr const char* UserPurifyIDArray = "UserPurifyIDArray";
    static constexpr const char* ExtUserCityIDArray = "extUserCityIDArray";
    static constexpr const char* ExtUserPurifyIDArray = "extUserPurifyIDArray";
    static constexpr const char* ExtPhoneXMPPID = "extPhoneXMPPID";

    // Made on first use (thread-safely), from the main thread's first call on.
    static std::shared_ptr<AppGroupDataWormhole> sharedAppGroupDataWormhole();

    AppGroupDataWormhole();
    ~AppGroupDataWormhole() override;

    // Opens the channel and listens to the watch's three messages (handlers that do nothing).
    void initAppgroupDataWormhole();

    const std::shared_ptr<platform::AppGroupMessageChannel>& wormhole() const { return m_wormhole; }
    void setWormhole(const std::shared_ptr<platform::AppGroupMessageChannel>& wormhole) { m_wormhole = wormhole; }

    // Writes the city archives as "UserCityIDArray" (an empty list as an empty array); none
    // clears the message.
    void passWormholeCityIDArray(const std::optional<QList<QByteArray>>& cityArchives);
    // The same for the purifier archives, "UserPurifyIDArray".
    void passWormholePurifyDeviceIDArray(const std::optional<QList<QByteArray>>& purifierArchives);
    // The phone's XMPP name is not handed to the watch: nothing happens.
    void passWormholePhoneXmppUDID(const QString& udid);

private:
    void passArchives(const std::optional<QList<QByteArray>>& archives, const QString& identifier);

    std::shared_ptr<platform::AppGroupMessageChannel> m_wormhole;
};
