#pragma once
// One simulated purifier or ventilation unit of qb-blesim: what it advertises, its GATT
// table, and its controller, which answers the phone's controller frames (product
// information, protocol password, Wi-Fi state, Wi-Fi list in fragments, Wi-Fi settings).
// The description format is in README.md.

#include "devkit/blesim/BleSimPeripheral.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class BleSimDevice : public BleSimPeripheral {
public:
    // A device from its description; none, with a message, for a description it cannot use.
    static std::unique_ptr<BleSimDevice> fromJson(const QJsonObject& description, QString* error);
    ~BleSimDevice() override;

    bool isVentilation() const { return m_ventilation; }
    QList<platform::BleUUID> advertisedServices() const override;
    QList<platform::BleUUID> services() const override;
    QList<platform::BleCharacteristicInfo> characteristics(const platform::BleUUID& service) const override;

    void connected(Notify notify) override;
    void disconnected() override;
    void write(const platform::BleUUID& service, const platform::BleUUID& characteristic, const QByteArray& value) override;

private:
    BleSimDevice() = default;

    struct Network {
        QByteArray ssid; // raw name bytes, at most 32
        uint16_t channel = 0;
        uint16_t security = 0;
    };

    void onControllerBytes(const QByteArray& chunk);
    void onFrame(uint32_t command, const QByteArray& payload);
    void sendFrame(uint32_t command, const QByteArray& payload, uint16_t fragmentIndex = 1, uint16_t fragmentCount = 1);
    void sendResult(uint32_t command, uint32_t result);
    void sendWifiState();
    void sendWifiFragment(int index);
    void joinNetwork(const QByteArray& ssid, const QByteArray& password);
    QByteArray productInfoPayload() const;

    bool m_ventilation = false;

    // Controller state.
    QString m_password; // the default password means none is set
    QJsonObject m_productInfo;
    QString m_serial;
    QList<Network> m_networks;
    int m_perFragment = 3;
    QHash<QByteArray, QByteArray> m_joinable; // network name bytes -> password bytes
    QByteArray m_currentSsid;
    int16_t m_wifiState = 0;
    int16_t m_internetConnectable = 0;

    // Link state.
    Notify m_notify;
    QByteArray m_rx;
    QList<QByteArray> m_fragments; // the Wi-Fi list being sent
    int m_sentFragment = 0;        // 1-based index of the fragment last sent
    int m_resends = 0;
    std::shared_ptr<bool> m_linkToken; // delayed answers of a link that has ended are dropped
};
