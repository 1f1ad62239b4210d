#pragma once
// What the central registry tells its listeners. Every event is optional for a listener, so
// each has an interface of its own; a listener derives from the ones it answers and
// subscribes with AppCoreData::addDelegateInMainQueue while it is shown.

#include "core/QNListener.h"

#include <memory>

class CityInfo;
class VXAirVentilationer;
class VXDevice;
class VXSuperCleaner;

// A purifier applied a live-state report, or reported product information (after its
// versions were saved).
class AppCoreDataCleanerInfoListener : public virtual QNListener {
public:
    virtual void AttentionCleanerInfoChanged(const std::shared_ptr<VXSuperCleaner>& device) = 0;
};

// The same for a ventilation unit.
class AppCoreDataVentilationInfoListener : public virtual QNListener {
public:
    virtual void AttentionVentilationInfoChanged(const std::shared_ptr<VXAirVentilationer>& device) = 0;
};

// A followed city reloaded its data.
class AppCoreDataCityInfoListener : public virtual QNListener {
public:
    virtual void AttentionCityInfoChanged(const std::shared_ptr<CityInfo>& city) = 0;
};

// Presence changed a followed device's state (a purifier or a ventilation unit).
class AppCoreDataDeviceOnlineListener : public virtual QNListener {
public:
    virtual void OnDeviceOnlineStateChanged(const std::shared_ptr<VXDevice>& device) = 0;
};

// The Bluetooth central's state code changed; read it from the registry's vxBleCentral.
class AppCoreDataBleCentralStateListener : public virtual QNListener {
public:
    virtual void OnVXBleCentralManagerStateChanged() = 0;
};
