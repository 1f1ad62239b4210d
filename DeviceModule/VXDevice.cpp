#include "DeviceModule/VXDevice.h"

#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXSSIDNode.h"

VXDevice::VXDevice() = default;
VXDevice::~VXDevice() = default;

int32_t VXDevice::DeviceState() const
{
    return m_DeviceState;
}

void VXDevice::setDeviceState(int32_t state)
{
    m_DeviceState = state;
}

std::shared_ptr<VXDevID> VXDevice::DeviceID() const
{
    return m_DeviceID;
}

QString VXDevice::BleSNString() const
{
    return m_BleSNString;
}

void VXDevice::setBleSNString(const QString& text)
{
    m_BleSNString = text;
}

QString VXDevice::Name() const
{
    return m_Name;
}

void VXDevice::setName(const QString& name)
{
    m_Name = name;
}

std::shared_ptr<VXSSIDNode> VXDevice::CurrentSSID() const
{
    return m_CurrentSSID;
}

void VXDevice::setCurrentSSID(const std::shared_ptr<VXSSIDNode>& node)
{
    m_CurrentSSID = node;
}

QList<std::shared_ptr<VXSSIDNode>> VXDevice::wifilist() const
{
    std::lock_guard lock(m_wifilistMutex);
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
