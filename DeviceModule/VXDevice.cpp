/*
 * Implements the base device's plain storing setters, the mutex-guarded Wi-Fi list, and a
 * Bluetooth password check that answers false for the base type.
 */
#include "DeviceModule/VXDevice.h"

#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXSSIDNode.h"

VXDevice::VXDevice() = default;
VXDevice::~VXDevice() = default;

void VXDevice::setBleSNString(const QString& text)
{
    m_BleSNString = text;
}

void VXDevice::setName(const QString& name)
{
    m_Name = name;
}

QList<std::shared_ptr<VXSSIDNode>> VXDevice::wifilist() const
{
    std::lock_guard lock(m_wifilistMutex);
    // Returns a copy made under the lock, so callers can iterate the list without holding the
    // mutex.
    return m_wifilist;
}

void VXDevice::setWifilist(const QList<std::shared_ptr<VXSSIDNode>>& list)
{
    std::lock_guard lock(m_wifilistMutex);
    m_wifilist = list;
}

bool VXDevice::isBleSetPasswordForConnect() const
{
    return false;
}
