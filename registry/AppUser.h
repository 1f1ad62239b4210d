#pragma once
// The one store of what the user follows: the followed cities, purifiers and ventilation
// units (in page order), the dust detectors that have been connected, and the identifier of
// the last Bluetooth device connected. Each list is loaded from the standard user defaults on
// first use, kept in memory for the run and written back after every change; adding or
// removing a city or device also subscribes or unsubscribes it at the notice service, and
// every saved city or purifier list goes on to the watch through the app-group channel.
//
// Stored form (user defaults):
//   "UserCityDefault"        list of keyed archives of CityWoeID, in page order
//   "UserDeviceDefault"      list of keyed archives of VXDevID (legacy: list of device ids,
//                            with the names under "UserDeviceNameDefault", read only)
//   "UserVentilationDefault" list of keyed archives of VXDevID
//   "ConnectedDetectorList"  serial -> keyed archive of SaveDetectorInfo
//   "LastConnectedDDSN"      the identifier of the Bluetooth device last connected
// An element that does not decode to its record is skipped; the rest of the list loads.
// The watch's copy of a purifier carries an empty Bluetooth password: the watch never needs
// it, and the shared folder is not the place for it. Ventilation units and detectors never
// go to the watch.
//
// A device list imported from another phone brings each device's serial, id, name and
// Bluetooth password, nothing else: of a device already followed the import changes only the
// name and the password, and what this phone knows of it (its Bluetooth identity here, the
// default selection, the chart choices) stays.
//
// Records carry run-time tags (cities from 10000, purifiers 20000, detectors 30000,
// ventilation units 40000), numbered afresh at each load; tags are never archived.
//
// One process-wide instance (sharedAppUser), which is also the connected-detector store of
// the detector model and link. Main thread.

#include "DeviceModule/ConnectedDetectorStore.h"
#include "DeviceModule/SaveDetectorInfo.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDustDetector.h"
#include "weather/CityWoeID.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class AppUser : public ConnectedDetectorStore, public std::enable_shared_from_this<AppUser> {
public:
    static constexpr const char* UserCityDefault = "UserCityDefault";
    static constexpr const char* UserDeviceDefault = "UserDeviceDefault";
    static constexpr const char* UserDeviceNameDefault = "UserDeviceNameDefault";
    static constexpr const char* UserVentilationDefault = "UserVentilationDefault";
    static constexpr const char* ConnectedDetectorList = "ConnectedDetectorList";
    static constexpr const char* LastConnectedDDSN = "LastConnectedDDSN";

    static constexpr int64_t CityTagBase = 10000;
    static constexpr int64_t PurifyTagBase = 20000;
    static constexpr int64_t DetectorTagBase = 30000;
    static constexpr int64_t VentilationTagBase = 40000;

    // Made on first use (thread-safely); it installs itself as the connected-detector store.
    static std::shared_ptr<AppUser> sharedAppUser();

    AppUser();
    ~AppUser() override;
    AppUser(const AppUser&) = delete;
    AppUser& operator=(const AppUser&) = delete;

    // ---- cities ------------------------------------------------------------------------------
    // The followed cities, loaded on first use. Read them here; change them only through the
    // operations below.
    const QList<CityWoeIDPtr>& attentionCityids();
    // The stored cities, completed from the city database where fields are missing.
    static QList<CityWoeIDPtr> GetUserCityIDArray();
    // Queues the save of the list (user defaults, then the watch); returns at once.
    void SaveUserCityIDArray(const QList<CityWoeIDPtr>& list);
    // The city's index (an update when its integer id is followed already); -1 for none.
    int64_t addAttentionCityID(const CityWoeIDPtr& city);
    // The removed city's former index; -1 for none or a city not followed.
    int64_t removeAttentionCityID(const CityWoeIDPtr& city);
    // Swaps two cities; nothing when either index is outside the list.
    void exchangeAttentionCityIDAtIndex(uint64_t a, uint64_t b);

    // ---- purifiers ---------------------------------------------------------------------------
    const QList<std::shared_ptr<VXDevID>>& attentionCleaners();
    // The stored purifiers (archives or the legacy id list); none when nothing usable is stored.
    static std::optional<QList<std::shared_ptr<VXDevID>>> GetCleanersDeviceIDArray();
    void SaveCleanerDeviceIDArray(const QList<std::shared_ptr<VXDevID>>& list);
    // The index of the new or updated entry; -1 for none.
    int64_t addAttentionCleanerID(const std::shared_ptr<VXDevID>& device);
    // Needs both the device id and the serial to match (ignoring case); the former index or -1.
    int64_t removeAttentionCleanerID(const QString& deviceID, const QString& sn);
    void exchangeAttentionDeviceIDAtIndex(uint64_t a, uint64_t b);
    // A purifier of an imported list: added as by addAttentionCleanerID when not followed yet;
    // else only its name and Bluetooth password are taken (not the default password over one
    // set here). The index, or -1 for none.
    int64_t importAttentionCleanerID(const std::shared_ptr<VXDevID>& device);

    // ---- ventilation units (never sent to the watch) -----------------------------------------
    const QList<std::shared_ptr<VXDevID>>& attentionVentilations();
    static std::optional<QList<std::shared_ptr<VXDevID>>> GetVentilationDeviceIDArray();
    void SaveVentilationDeviceIDArray(const QList<std::shared_ptr<VXDevID>>& list);
    int64_t addAttentionVentilationID(const std::shared_ptr<VXDevID>& device);
    int64_t removeAttentionVentilationID(const QString& deviceID, const QString& sn);
    void exchangeAttentionVentilationIDAtIndex(uint64_t a, uint64_t b);
    int64_t importAttentionVentilationID(const std::shared_ptr<VXDevID>& device);
    // Every followed device: the purifiers, then the ventilation units, each in list order.
    QList<std::shared_ptr<VXDevID>> attentionDevices();

    // ---- detectors ---------------------------------------------------------------------------
    const QList<VXDustDetectorPtr>& attentionDetector();
    // One detector per stored record, in the order of their serials.
    QList<VXDustDetectorPtr> GetSavedDustDetectorArray() const;
    std::shared_ptr<::SaveDetectorInfo> GetSavedDetectorWithSN(const QString& sn) override;
    // Stores one record under its serial, keeping the others (written at once).
    void SaveDetectorInfo(const std::shared_ptr<::SaveDetectorInfo>& info, const QString& sn) override;
    // Replaces the stored records with those of the detectors (a later serial wins).
    void SaveDetectorArray(const QList<VXDustDetectorPtr>& detectors);
    // The identifier of the Bluetooth device last connected, or a null string.
    QString GetLastConnectedDetectorSN() const;
    // Stores it and writes the defaults at once; a null text is ignored.
    void SaveSNForLastConnectedDDSN(const QString& sn);

    // ---- tags --------------------------------------------------------------------------------
    int64_t cityInfoTagIndex() const { return m_cityInfoTagIndex; }
    int64_t purifyInfoTagIndex() const { return m_purifyInfoTagIndex; }
    int64_t detectorInfoTagIndex() const { return m_detectorInfoTagIndex; }
    int64_t ventilationInfoTagIndex() const { return m_ventilationInfoTagIndex; }

private:
    using DeviceList = QList<std::shared_ptr<VXDevID>>;

    enum class DeviceKind { Purifier, Ventilation };
    // What an update of a followed entry takes from the record given: every field the add
    // rule names, or only what an imported list brings.
    enum class UpdateScope { Whole, Imported };

    static std::optional<DeviceList> decodeDeviceArray(const QString& key, bool acceptLegacy);
    static void queueDeviceSave(const DeviceList& list, const QString& key, bool toWatch);
    DeviceList& deviceList(DeviceKind kind);
    int64_t addDevice(DeviceKind kind, const std::shared_ptr<VXDevID>& device, UpdateScope scope);
    int64_t removeDevice(DeviceKind kind, const QString& deviceID, const QString& sn);
    void exchangeDevices(DeviceKind kind, uint64_t a, uint64_t b);
    void saveDevices(DeviceKind kind);

    std::optional<QList<CityWoeIDPtr>> mAttentionCityID;
    std::optional<DeviceList> mAttentionCleaner;
    std::optional<QList<VXDustDetectorPtr>> mAttentionDetector;
    std::optional<DeviceList> mAttentionVentilation;

    int64_t m_cityInfoTagIndex = CityTagBase;
    int64_t m_purifyInfoTagIndex = PurifyTagBase;
    int64_t m_detectorInfoTagIndex = DetectorTagBase;
    int64_t m_ventilationInfoTagIndex = VentilationTagBase;
};
