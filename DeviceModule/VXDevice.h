#pragma once
// Base of the remotely controlled devices (purifier, ventilation unit): identity, Bluetooth
// serial text, name, the Wi-Fi network the device is on, its last Wi-Fi scan list and the
// device state. The Bluetooth link holds its device through this type. The fields live here
// once; a device class changes only what its setters do besides storing.
//
// Owned through std::shared_ptr by the registry and the Bluetooth link. Main thread, except
// the Wi-Fi list, which is read and replaced whole from any thread.

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class VXDevID;
class VXSSIDNode;

class VXDevice {
public:
    VXDevice();
    virtual ~VXDevice();
    VXDevice(const VXDevice&) = delete;
    VXDevice& operator=(const VXDevice&) = delete;

    // -1 offline, 0 online and powered off, 1 running.
    int32_t DeviceState() const { return m_DeviceState; }
    void setDeviceState(int32_t state) { m_DeviceState = state; }

    // None for a plain device; the device classes make theirs when they are set up.
    std::shared_ptr<VXDevID> DeviceID() const { return m_DeviceID; }

    QString BleSNString() const { return m_BleSNString; }
    virtual void setBleSNString(const QString& text);

    QString Name() const { return m_Name; }
    virtual void setName(const QString& name);

    std::shared_ptr<VXSSIDNode> CurrentSSID() const { return m_CurrentSSID; }
    void setCurrentSSID(const std::shared_ptr<VXSSIDNode>& node) { m_CurrentSSID = node; }

    // Read and replaced whole from any thread.
    QList<std::shared_ptr<VXSSIDNode>> wifilist() const;
    void setWifilist(const QList<std::shared_ptr<VXSSIDNode>>& list);

    // Whether connecting over Bluetooth needs the stored protocol password.
    virtual bool isBleSetPasswordForConnect() const;

protected:
    // The identity; a followed device shares the very record of the user's list.
    std::shared_ptr<VXDevID> m_DeviceID;

private:
    int32_t m_DeviceState = 0;
    QString m_BleSNString;
    QString m_Name;
    std::shared_ptr<VXSSIDNode> m_CurrentSSID;
    mutable std::mutex m_wifilistMutex;
    QList<std::shared_ptr<VXSSIDNode>> m_wifilist;
};
