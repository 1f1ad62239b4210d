#pragma once
// One simulated portable dust detector of qb-blesim. It advertises its receive service FFE0
// (never the maker's FFF0, so the phone's device list leaves it alone), takes detector frames
// written to FFE5/FFE9 and notifies its own on FFE0/FFE4 in 20-byte chunks. Asked to start
// (0x0102) it reports its fixed information (0x0602) and its first reading (0x0601), then one
// reading after another at its report interval while the link lasts; 0x0101 brings the
// current reading at once. The description format is in README.md.

#include "devkit/blesim/BleSimPeripheral.h"

#include "platform/foundation/RunLoop.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <memory>

class BleSimDetector : public BleSimPeripheral {
public:
    static std::unique_ptr<BleSimDetector> fromJson(const QJsonObject& description, QString* error);
    ~BleSimDetector() override;

    QList<platform::BleUUID> advertisedServices() const override;
    QList<platform::BleUUID> services() const override;
    QList<platform::BleCharacteristicInfo> characteristics(const platform::BleUUID& service) const override;

    void connected(Notify notify) override;
    void disconnected() override;
    void write(const platform::BleUUID& service, const platform::BleUUID& characteristic, const QByteArray& value) override;

private:
    BleSimDetector() = default;

    struct Reading {
        uint16_t workState = 1;
        uint16_t dust = 0;
        uint16_t pm25 = 0;
        uint16_t aqi = 0;
    };

    void onFrame(uint16_t command);
    void sendFrame(uint16_t command, const QByteArray& payload);
    // The next reading (the last one repeats), or with `next` false the current one again.
    void sendReading(bool next);
    void stopReports();

    // Fixed information.
    uint32_t m_typeId = 1;
    uint32_t m_productionDay = 0;
    uint32_t m_manufacturerId = 0;
    // Readings, reported in turn; the last one repeats.
    QList<Reading> m_readings;
    double m_reportSeconds = 1.0;

    Notify m_notify;
    QByteArray m_rx;
    qsizetype m_current = -1; // the reading last reported
    platform::RunLoopTimerPtr m_reportTimer;
};
