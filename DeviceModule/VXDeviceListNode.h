#pragma once
// One row of the nearby Bluetooth devices offered by the add-device screens.

#include <QString>

class VXDeviceListNode {
public:
    const QString& deviceName() const { return m_deviceName; }   // model name bound to the peripheral
    void setDeviceName(const QString& v) { m_deviceName = v; }
    const QString& BluetoothName() const { return m_BluetoothName; } // advertised name
    void setBluetoothName(const QString& v) { m_BluetoothName = v; }
    const QString& deviceID() const { return m_deviceID; }
    void setDeviceID(const QString& v) { m_deviceID = v; }
    const QString& deviceSN() const { return m_deviceSN; }
    void setDeviceSN(const QString& v) { m_deviceSN = v; }
    const QString& deviceBleSN() const { return m_deviceBleSN; }     // peripheral identifier
    void setDeviceBleSN(const QString& v) { m_deviceBleSN = v; }
    bool isConnected() const { return m_isConnected; }               // link complete
    void setIsConnected(bool v) { m_isConnected = v; }

private:
    QString m_deviceName;
    QString m_BluetoothName;
    QString m_deviceID;
    QString m_deviceSN;
    QString m_deviceBleSN;
    bool m_isConnected = false;
};
