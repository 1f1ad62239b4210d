#pragma once
// The central registry: the one object that owns a live object for every followed city and
// device, creates them on demand, is the info delegate of every device and city, turns a
// device's user control into an XMPP command, routes the records decoded from XMPP messages
// to the right device, marks devices online or offline from presence, keeps every device's
// module versions in the user defaults (refreshed from the server robot every 120 s), keeps
// the application's XMPP account name, sets the application badge, owns the Bluetooth
// central, and re-broadcasts every change to the screens that listen (AppCoreDataDelegate.h).
//
// Stored (user defaults): "UserDefaultKey_CleanerVersionDic" and
// "UserDefaultKey_VentilationVersionDic", device id -> keyed archive of its version record.
//
// Product information changes or removes followed entries only when it comes from the server
// robot: any other account could otherwise delete the user's devices. After a new XMPP
// account is registered, every followed device is followed again once that account has
// logged in (adds made before are refused by the client), one device a second. What is left
// of that step is kept in the user defaults ("PendingRosterRefollow": true for every followed
// device, or the ids still to follow) and a device leaves it only once the client took its
// add: a launch that ends, or a connection that drops, before the pass is through leaves the
// rest to the next login.
//
// A city followed again after it was dropped gets a new live object made from the record
// the lists now hold: the one kept from before still carries the station chosen then.
//
// One process-wide instance (sharedAppCoreData), created on first use and never torn down.
// Main thread, except updateAppBadgeNumberWithNotReadMessage (any thread).

#include "registry/AppCoreDataDelegate.h"

#include "ble/VXBleCentralManager.h"
#include "core/QNMultiDelegateObject.h"
#include "DeviceModule/VXAirVentilationer.h"
#include "DeviceModule/VXCleanerHardwareParameters.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDeviceListNode.h"
#include "DeviceModule/VXDustDetector.h"
#include "DeviceModule/VXSuperCleaner.h"
#include "DeviceModule/XMPPCommunicate/XmppCommuController.h"
#include "weather/CityInfo.h"

#include "platform/foundation/RunLoop.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QNTimer;
class bleRemoteDetectorDevice;
class bleRemoteVirtualDevice;

class AppCoreData : public QNMultiDelegateObject,
                    public CleanerInfoDelegate,
                    public CleanerIDInfoChangeDelegate,
                    public CleanerProductInfoChangeDelegate,
                    public CleanerRealtimeInfoChangeDelegate,
                    public VentilationInfoDelegate,
                    public VentilationerIDInfoChangeDelegate,
                    public VentilationerProductInfoChangeDelegate,
                    public VentilationerRealtimeInfoChangeDelegate,
                    public CityInfoDelegate,
                    public VXBleCentralManagerDelegate,
                    public XmppConnectServerListener,
                    public XmppDisconnectServerListener,
                    public XmppLoginResultListener,
                    public XmppRegisterNewLocalUDIDListener,
                    public XmppDevicePresenceListener,
                    public XmppDeviceRealtimeInfoListener,
                    public XmppDeviceProductInfoListener,
                    public XmppVentilationFactoryConfigListener,
                    public XmppAccountNameStore,
                    public std::enable_shared_from_this<AppCoreData> {
public:
    static constexpr const char* CleanerVersionDicKey = "UserDefaultKey_CleanerVersionDic";
    static constexpr const char* VentilationVersionDicKey = "UserDefaultKey_VentilationVersionDic";
    static constexpr const char* PendingRefollowKey = "PendingRosterRefollow";
    static constexpr double VersionRefreshInterval = 120.0;
    static constexpr double RefollowSpacingSeconds = 1.0;
    static constexpr int32_t DefaultQueryIntervalSecond = 6;
    // The error domain of the Bluetooth identity lookups and its codes.
    static constexpr const char* BleLookupErrorDomain = "getAndConnectBLEDeviceID";
    enum BleLookupCode : int32_t {
        BleLookupFound = 0,
        BleLookupNotFound = 1,
        BleLookupNameMoved = 2,       // the expected name is seen under another identifier
        BleLookupIdentifierReused = 3, // the identifier is seen with another name
    };
    struct BleLookupError {
        QString domain;
        int32_t code = BleLookupNotFound;
    };
    // Kinds of SetDefaultSelectedIndex.
    enum SelectionKind : int64_t { SelectCity = 0, SelectVentilation = 1, SelectPurifier = 2, SelectDetector = 3 };

    // The process-wide registry, built (lists, live objects, XMPP start) by the first call.
    static std::shared_ptr<AppCoreData> sharedAppCoreData();

    // A registry that talks to devices through the given client. Creation steps are separate
    // (init) so that the object is owned by a shared pointer before it subscribes anywhere.
    explicit AppCoreData(std::shared_ptr<XmppCommuController> xmpp);
    ~AppCoreData() override;

    // Creation, in order: cities, devices, then the XMPP start.
    void init();
    void initAttentionCityInfoAboutUser();
    void initAttentionDeviceInfoAboutUser();
    void initAppXmppModule();

    const std::shared_ptr<XmppCommuController>& xmppController() const { return m_xmpp; }

    // ---- devices --------------------------------------------------------------------------------
    // The live purifier stored under the record's devID, created when missing; renamed to the
    // record's devName either way. None for none.
    VXSuperCleanerPtr getVXSuperCleanerByDeviceID(const std::shared_ptr<VXDevID>& record);
    std::shared_ptr<VXAirVentilationer> getVXAirVentilationByDeviceID(const std::shared_ptr<VXDevID>& record);
    // A new live device for the record, with this registry as its delegate and its saved
    // version record; not stored.
    VXSuperCleanerPtr createNewSuperCleanerDeviceWithDeviceID(const std::shared_ptr<VXDevID>& record);
    std::shared_ptr<VXAirVentilationer> createNewVentilationDeviceWithDeviceID(const std::shared_ptr<VXDevID>& record);
    // The first followed record whose devID equals the text ignoring case, or none.
    std::shared_ptr<VXDevID> checkoutVXPurifyDeviceIDByIDstr(const QString& deviceID);
    std::shared_ptr<VXDevID> checkoutVXVentilationDeviceIDByIDstr(const QString& deviceID);
    std::shared_ptr<VXDevID> checkoutVXDeviceIDByIDstr(const QString& deviceID);
    // The live device of a followed id (created on demand), or none when it is not followed.
    VXSuperCleanerPtr checkoutVXPurifyDeviceByIDstr(const QString& deviceID);
    std::shared_ptr<VXAirVentilationer> checkoutVXVentilationDeviceByIDstr(const QString& deviceID);
    std::shared_ptr<VXDeviceModel> checkoutVXDeviceByIDstr(const QString& deviceID);
    // Marks one page as the default selection and saves the four lists (the detectors: the
    // user's known detectors, as the pages show them).
    void SetDefaultSelectedIndex(int64_t kind, int64_t index);

    const QHash<QString, VXSuperCleanerPtr>& allCleaners() const { return mAllCleanerDic; }
    const QHash<QString, std::shared_ptr<VXAirVentilationer>>& allVentilations() const { return mAllVentilationDic; }

    // ---- device versions ------------------------------------------------------------------------
    QHash<QString, std::shared_ptr<VXCleanerHardwareParameters>> loadCleanerDeviceVersionDic();
    QHash<QString, std::shared_ptr<VXVentilationHardwareParameter>> loadVentilationDeviceVersionDic();
    std::shared_ptr<VXCleanerHardwareParameters> getVXSuperCleanerVersionDataByID(const std::shared_ptr<VXDevID>& record);
    std::shared_ptr<VXVentilationHardwareParameter> getVXVentilationVersionDataByID(const std::shared_ptr<VXDevID>& record);
    void saveCleanerDeviceVersionData(const VXSuperCleanerPtr& device);
    void saveVentilationDeviceVersionData(const std::shared_ptr<VXAirVentilationer>& device);
    void saveAllCleanerDeviceVersion();
    void saveAllVentilationDeviceVersion();
    // Asks the server robot for every followed device's product information now and every
    // 120 s, device n of a round n seconds after the round starts.
    void startCycleUpdateDeviceVersino();
    void stopCycleUpdateVersion();

    // ---- info delegate of the devices -----------------------------------------------------------
    bool DeviceUserCtrlChange(const std::shared_ptr<VXSuperCleaner>& device, const _usercontrolinfo* info) override;
    bool DeviceUserForceSetFilterState(const std::shared_ptr<VXSuperCleaner>& device, int32_t filter1, int32_t filter2,
                                       int32_t filter3) override;
    bool VentilationerUserCtrlChange(const std::shared_ptr<VXAirVentilationer>& device,
                                     const _ventilationusercontrolinfo* info) override;
    bool VentilationerUserForceSetFilterState(const std::shared_ptr<VXAirVentilationer>& device, int32_t filter1,
                                              int32_t filter2, int32_t filter3) override;
    void CleanerRealtimeInfoChange(const std::shared_ptr<VXSuperCleaner>& device) override;
    void VentilationerRealtimeInfoChange(const std::shared_ptr<VXAirVentilationer>& device) override;
    void CleanerProductInfoChange(const std::shared_ptr<VXSuperCleaner>& device) override;
    void VentilationerProductInfoChange(const std::shared_ptr<VXAirVentilationer>& device) override;
    void CleanerIDInfoChange(const std::shared_ptr<VXSuperCleaner>& device) override;
    void VentilationerIDInfoChange(const std::shared_ptr<VXAirVentilationer>& device) override;
    // The same by product type number (1001-1098 purifiers, 1201-1298 ventilation units).
    void DeviceIDInfoChange(const std::shared_ptr<VXDevice>& device);
    void DeviceProductInfoChange(const std::shared_ptr<VXDevice>& device);
    void DeviceRealtimeInfoChange(const std::shared_ptr<VXDevice>& device);

    // ---- cities ---------------------------------------------------------------------------------
    CityInfoPtr createNewCityInfoWithCityID(const CityWoeIDPtr& city);
    // The live city under the city's integer id, created and stored when missing.
    CityInfoPtr getVXDCityByCityID(const CityWoeIDPtr& city);
    // The live city of a city the user has just begun to follow, for the record the lists
    // hold: a live object kept from an earlier follow of the city that holds another record
    // is replaced by a new one made from this record.
    CityInfoPtr getVXDCityForNewlyFollowedCity(const CityWoeIDPtr& city);
    const CityInfoDictionary& allCities() const { return mAllCitysDic; }
    void SaveCityWeatherCache();
    void RefreshDataOfCity(const std::shared_ptr<CityInfo>& city) override;

    // ---- badge ----------------------------------------------------------------------------------
    // Unread notices plus unread feedback replies (main thread).
    int32_t numberNotReadMessages() const;
    // Computes the number on the main thread and sets the application badge to it; any thread.
    void updateAppBadgeNumberWithNotReadMessage();
    // Where the unread feedback replies are counted; until the feedback manager installs one
    // the count is 0.
    static void setFeedbackUnreadCountProvider(std::function<int64_t()> provider);

    // ---- XMPP account and link ------------------------------------------------------------------
    QString GetLocalXMPPUDID() override;
    void SaveUDIDForXMPP(const QString& udid) override;
    void DeleteLocalXMPPUDID() override;
    bool isConnectedVextoraServer() const;

    void connectServer(int32_t result) override;
    void disconnectServer() override;
    void loginResult(int32_t result) override;
    void RegisterNewLOCALXMPPUDID() override;
    void DeviceID(const QString& deviceID, bool available) override;
    void getDeviceRealtimeInfo(const std::shared_ptr<DeviceRecord>& info, int32_t result, const QString& deviceID) override;
    void getDeviceProductInfo(const std::shared_ptr<DeviceRecord>& info, int32_t result, const QString& deviceID) override;
    void getVentilationFactoryConfigInfo(const std::shared_ptr<VentilationFactoryConfigrationInfo>& info, int32_t result,
                                         const QString& deviceID) override;
    // Whether a re-following waits for a successful login (stored).
    bool isRefollowPending() const;
    // The followed devices it still has to add, purifiers first, in list order, each id once.
    QStringList pendingRefollowDeviceIDs() const;

    // ---- Bluetooth ------------------------------------------------------------------------------
    const std::shared_ptr<VXBleCentralManager>& vxBleCentral() const { return m_vxBleCentral; }
    void setVxBleCentral(const std::shared_ptr<VXBleCentralManager>& central) { m_vxBleCentral = central; }
    // Replaces the central with a fresh one (the flag: the platform's and the own power alert).
    void OpenBluetoothManagerWithAlert(bool showAlert);
    // Drops the central and with it its links (except those screens still hold).
    void CloseBluetoothManager();
    // Replaces the central with a fresh one that starts scanning at once.
    void clearAndReScannerBLEWithAlert(bool showAlert);
    // One row per link of the central, in its order, after copying the saved identities in.
    QList<VXDeviceListNode> getVXBleDeviceListArray();
    std::shared_ptr<bleRemoteVirtualDevice> getAndConnectBleDeviceAtIndex(int64_t index);
    std::shared_ptr<bleRemoteVirtualDevice> getAndConnectBleDeviceWithBleSN(const QString& bleSN);
    std::shared_ptr<bleRemoteVirtualDevice> getBleDeviceWithBleSN(const QString& bleSN);
    void ConnectRemoteBleDevice(const std::shared_ptr<bleRemoteVirtualDevice>& link);
    std::shared_ptr<bleRemoteVirtualDevice> getAndConnectBleDeviceWithBleName(const QString& bleName);
    // The link of a followed device by its identifier and serial; the error (domain
    // "getAndConnectBLEDeviceID") carries 0 found, 1 not found, 2 the expected name under another
    // identifier, 3 the identifier under another name.
    std::shared_ptr<bleRemoteVirtualDevice> getAndConnectBLEDeviceID(const std::shared_ptr<VXDevID>& record,
                                                                     BleLookupError* error = nullptr);
    // Copies the followed device saved with the link's identifier into it: 0, or 1 for none.
    int64_t updateBleDeviceInfoFromLocalSavedDevice(const std::shared_ptr<bleRemoteVirtualDevice>& link);
    void DisconnectPurifyBleWithBleSN(const QString& bleSN);
    // The central's dust-detector links (a list the central never fills): connect the one at
    // the index (recording it as a detector) or with the identifier; disconnect those with it.
    std::shared_ptr<bleRemoteDetectorDevice> getAndConnectDetectorOfIndex(int64_t index);
    std::shared_ptr<bleRemoteDetectorDevice> getAndConnectDetectorWithBleSN(const QString& bleSN);
    void DisconnectDetectorBleWithBleSN(const QString& bleSN);
    void VXBleCentralStateChange() override;

    // ---- dust detectors -------------------------------------------------------------------------
    QList<VXDustDetectorPtr> getVXDetectorListArray() const;
    void AddDetectorSN(const QString& sn, const QString& name);
    void RemoveDetectorWithSN(const QString& sn);
    // No detector link is ever made by this system's central: none.
    std::shared_ptr<bleRemoteDetectorDevice> getPeripheralAndConnectWithBleSN(const QString& bleSN);
    void peripheralDisconnectWithBleSN(const QString& bleSN);
    void StartScrollQueryDustDetectorInfo();
    void OnTimerQueryDustValue();
    void StopQueryDustDetectorInfo();
    int32_t QueryIntervalSecond() const { return mDValueQuerySecond; }
    // Values below 1 are ignored.
    void setQueryIntervalSecond(int32_t seconds);
    // The central's detector link whose identifier equals the text ignoring case; none for a
    // missing text or no match.
    std::shared_ptr<bleRemoteDetectorDevice> bleWithSN(const QString& sn) const;
    // Copies into each registered detector the readings of its link's detector, found by the
    // detector's serial. The manager that reports is not consulted: the registry's own central
    // holds the links.
    void updateVXDetectorInfoByBLEManager(const std::shared_ptr<VXBleCentralManager>& manager = nullptr);
    // Copies the source's readings into the destination when their serials match ignoring case.
    void updateInfoFormSourceVXdetector(const VXDustDetectorPtr& source, const VXDustDetectorPtr& destination);
    const QList<VXDustDetectorPtr>& VXDetectorArray() const { return m_VXDetectorArray; }

private:
    // Hands a followed device's saved identity to a link: id, serial and name, and its
    // Bluetooth password together with the identifier it was saved with, which the link
    // checks against its own.
    static void copySavedIdentity(const std::shared_ptr<bleRemoteVirtualDevice>& link,
                                  const std::shared_ptr<VXDevID>& saved, const QString& savedBleUUID);
    // The first followed purifier, else ventilation unit, whose identifier is the text.
    std::shared_ptr<VXDevID> savedDeviceWithBleUUID(const QString& bleUUID);
    std::shared_ptr<bleRemoteVirtualDevice> linkWithUUID(const QString& bleSN) const;
    void connectIfDisconnected(const std::shared_ptr<bleRemoteVirtualDevice>& link);
    void rescan();
    void replaceCentral(bool showAlert, bool scanNow);
    // Starts a pass over the pending devices unless one is under way.
    void startRefollowing();
    // One step of the pass: the next pending device, then the next step a second later.
    void refollowNextDevice();

    std::shared_ptr<XmppCommuController> m_xmpp;
    CityInfoDictionary mAllCitysDic;
    QHash<QString, VXSuperCleanerPtr> mAllCleanerDic;
    QHash<QString, std::shared_ptr<VXAirVentilationer>> mAllVentilationDic;
    std::optional<QHash<QString, std::shared_ptr<VXCleanerHardwareParameters>>> mCleanerHwVersionDic;
    std::optional<QHash<QString, std::shared_ptr<VXVentilationHardwareParameter>>> mVentilationHwVersionDic;
    std::shared_ptr<QNTimer> cycleUpdateDeviceVersionTimer;
    std::shared_ptr<VXBleCentralManager> m_vxBleCentral;
    QList<VXDustDetectorPtr> m_VXDetectorArray;
    std::shared_ptr<QNTimer> circlequerytimer;
    int32_t mDValueQuerySecond = DefaultQueryIntervalSecond;
    // The next step of a re-following pass under way; none between passes.
    std::shared_ptr<platform::RunLoopTimer> m_refollowStep;
};
