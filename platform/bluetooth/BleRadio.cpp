/*
 * Builds the process's one radio. An installed factory comes first, then the environment setting,
 * then the build. The factory lives in a function-local static, so create and setFactory share it.
 * A build without Qt Bluetooth gets a radio that reports Unsupported and ignores every request.
 */
#include "platform/bluetooth/BleRadio.h"

#include "platform/bluetooth/QtBleRadio.h"
#include "platform/bluetooth/SimBleRadio.h"

namespace platform {

BleRadioListener::~BleRadioListener() = default;
BleRadio::~BleRadio() = default;

namespace {

BleRadio::Factory& factory()
{
    // A function-local static is constructed on first use, so setFactory works even from other
    // static initialisers.
    static BleRadio::Factory f;
    return f;
}

#ifndef QB_HAVE_BLUETOOTH
// Built without Qt Bluetooth: a radio that is not there.
class UnsupportedBleRadio final : public BleRadio {
public:
    // The state is reported inside open. The central defers delivery, so this is harmless.
    void open(BleRadioListener* listener) override { listener->radioStateChanged(BleManagerState::Unsupported); }
    void scan(const QList<BleUUID>&, bool) override {}
    void stopScan() override {}
    void connectPeripheral(const QString&) override {}
    void cancelConnection(const QString&) override {}
    void discoverServices(const QString&, const QList<BleUUID>&) override {}
    void discoverCharacteristics(const QString&, const BleUUID&, const QList<BleUUID>&) override {}
    void writeValue(const QString&, const BleUUID&, const BleUUID&, const QByteArray&, bool) override {}
    void readValue(const QString&, const BleUUID&, const BleUUID&) override {}
    void setNotifyValue(const QString&, const BleUUID&, const BleUUID&, bool) override {}
};
#endif

} // namespace

std::unique_ptr<BleRadio> BleRadio::create()
{
    // An empty std::function tests false. After setFactory({}), the choice falls through to the
    // environment.
    if (factory())
        return factory()();
    // The comparison is exact: "SIM", or an unset variable (empty text), falls through to the
    // build's default.
    if (qEnvironmentVariable("QUELLBREEZE_BLE") == QLatin1String("sim"))
        return std::make_unique<SimBleRadio>();
#ifdef QB_HAVE_BLUETOOTH
    return std::make_unique<QtBleRadio>();
#else
    return std::make_unique<UnsupportedBleRadio>();
#endif
}

void BleRadio::setFactory(Factory f)
{
    factory() = std::move(f);
}

} // namespace platform
