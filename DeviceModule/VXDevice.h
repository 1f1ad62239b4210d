#pragma once
// Base of the remotely controlled devices (purifier, ventilation unit): identity, Bluetooth
// serial text, name, the Wi-Fi network the device is on, its last Wi-Fi scan list and the
// device state. The Bluetooth link holds its device through this type. The device classes
// keep their own storage and override every accessor; the base's storage serves only a
// plain VXDevice.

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

    // -1 offline, 0 online and powered off, 1 running.
    virtual int32_t DeviceState() const;
    virtual void setDeviceState(int32_t state);

    virtual std::shared_ptr<VXDevID> DeviceID() const;

    virtual QString BleSNString() const;
    virtual void setBleSNString(const QString& text);

    virtual QString Name() const;
    virtual void setName(const QString& name);

    virtual std::shared_ptr<VXSSIDNode> CurrentSSID() const;
    virtual void setCurrentSSID(const std::shared_ptr<VXSSIDNode>& node);

    // Read and replaced whole from any thread.
    virtual QList<std::shared_ptr<VXSSIDNode>> wifilist() const;
    virtual void setWifilist(const QList<std::shared_ptr<VXSSIDNode>>& list);

    // Whether connecting over Bluetooth needs the stored protocol password.
    virtual bool isBleSetPasswordForConnect() const;

private:
    int32_t m_DeviceState = 0;
    std::shared_ptr<VXDevID> m_DeviceID;
    QString m_BleSNString;
    QString m_Name;
    std::shared_ptr<VXSSIDNode> m_CurrentSSID;
    mutable std::mutex m_wifilistMutex;
    QList<std::shared_ptr<VXSSIDNode>> m_wifilist;
};
