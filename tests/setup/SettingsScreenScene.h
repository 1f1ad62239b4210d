#pragma once
// The settings screen under test on the virtual clock: an in-process Bluetooth radio with a
// scripted purifier behind it, no servers, a followed purifier, and the drawer list as the
// screen's delegate.

#include "tests/setup/SettingsTestSupport.h"
#include "tests/support/FakeBleRadio.h"
#include "tests/support/FakePositionSource.h"
#include "tests/support/FakeUrlTransport.h"

#include "setup/PurifyDeviceSettingView.h"
#include "setup/VentilationDeviceSettingView.h"

#include "ble/ControllerFrame.h"
#include "ble/VXBleCentralManager.h"
#include "ble/bleRemoteVirtualDevice.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXSSIDNode.h"
#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include "platform/foundation/Localization.h"
#include "platform/foundation/Settings.h"

#include <QHash>
#include <QStringList>

namespace settingstest {

using platform::BleUUID;
using platform::Localization;
using platform::Settings;
using platform::VirtualClock;
using qbtest::FakeBlePeripheral;
using qbtest::FakeBleRadioHub;

inline const QString kHere = QStringLiteral("BBBBBBBB-0000-0000-0000-000000000001");
inline const QString kStranger = QStringLiteral("BBBBBBBB-0000-0000-0000-000000000002");
inline const QString kAccount = QStringLiteral("client_iosvqb_0f3c9a");

inline QString key(const char* name)
{
    return TZLocalizedString(QString::fromLatin1(name));
}

inline QString keyFormat(const char* name, const QString& argument)
{
    return Localization::format(TZLocalizedString(QString::fromLatin1(name)), argument);
}

// The drawer list as the delegate of both screens: it records the reports and removes an
// unbound device from the followed list, as the drawer does.
struct Drawer : PurifyDeviceSettingViewDelegate, VentilationSettingViewDelegate {
    QStringList reports;
    void OnNewCleanerIDAddInApp(const std::shared_ptr<VXDevID>& id) override
    {
        reports << QStringLiteral("rename purifier ") + id->devName();
        AppUser::sharedAppUser()->addAttentionCleanerID(id);
    }
    void OnRemoveCleanerIDFromApp(const std::shared_ptr<VXDevID>& id) override
    {
        reports << QStringLiteral("unbind purifier ") + id->devID();
        AppUser::sharedAppUser()->removeAttentionCleanerID(id->devID(), id->devSN());
    }
    void OnNewVentilationIDAddInApp(const std::shared_ptr<VXDevID>& id) override
    {
        reports << QStringLiteral("rename ventilation ") + id->devName();
    }
    void OnRemoveVentilationIDFromApp(const std::shared_ptr<VXDevID>& id) override
    {
        reports << QStringLiteral("unbind ventilation ") + id->devID();
    }
};

inline QByteArray deviceFrame(uint32_t command, const QByteArray& payload)
{
    ControllerFrame f;
    f.startWord = kStartWordFromPurifier;
    f.command = command;
    f.fragmentIndex = 1;
    f.fragmentCount = 1;
    f.payloadLength = uint32_t(payload.size());
    QByteArray copy = payload;
    f.payload = payload.isEmpty() ? nullptr : reinterpret_cast<uint8_t*>(copy.data());
    uint32_t n = 0;
    uint8_t* bytes = PackControllerFrame(&f, &n);
    QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(n));
    BleSafeFree(bytes);
    if (out.size() % 20)
        out.append(QByteArray(20 - out.size() % 20, '\0'));
    return out;
}

// The purifier behind the radio: it records the commands it receives ("0602", "060A 482915",
// "060B 731925 482915") and answers the password commands against its own password, unless
// told to keep silent.
struct ScriptedPurifier {
    std::shared_ptr<FakeBleRadioHub> hub;
    QString password = VXDevID::defaultBlePassword();
    bool silent = false;
    QStringList commands;
    QHash<QString, QByteArray> rx;

    void answer(const QString& peripheral, uint32_t command, uint8_t status)
    {
        const QByteArray frame = deviceFrame(command, QByteArray(3, '\0') + char(status));
        for (qsizetype at = 0; at < frame.size(); at += 20)
            hub->notify(peripheral, BleUUID(0xFFE0), BleUUID(0xFFE4), frame.mid(at, 20));
    }

    explicit ScriptedPurifier(std::shared_ptr<FakeBleRadioHub> h) : hub(std::move(h))
    {
        hub->onWrite = [this](const qbtest::FakeBleWrite& w) {
            if (w.characteristic != BleUUID(0xFFE9))
                return;
            QByteArray& buffer = rx[w.peripheral];
            buffer += w.value;
            if (buffer.size() < 20)
                return;
            const uint32_t n = uint32_t(uint8_t(buffer[18]) << 8 | uint8_t(buffer[19]));
            if (uint32_t(buffer.size()) < n + 20)
                return;
            const uint32_t command = uint32_t(uint8_t(buffer[6]) << 8 | uint8_t(buffer[7]));
            const QByteArray payload = buffer.mid(20, n);
            buffer.clear();
            QString entry = QString::number(command, 16).rightJustified(4, QLatin1Char('0')).toUpper();
            if (command == 0x060A || command == 0x060C)
                entry += QLatin1Char(' ') + QString::fromLatin1(payload.left(6));
            else if (command == 0x060B)
                entry += QLatin1Char(' ') + QString::fromLatin1(payload.left(6)) + QLatin1Char(' ')
                    + QString::fromLatin1(payload.mid(6, 6));
            commands << entry;
            if (silent)
                return;
            const QString first = QString::fromLatin1(payload.left(6));
            if (command == 0x060A) {
                const uint8_t status = password == VXDevID::defaultBlePassword() ? 2 : (first == password ? 0 : 1);
                answer(w.peripheral, 0x0506, status);
            } else if (command == 0x060B) {
                // Old and new password; a device without one takes the default as the old.
                const bool ok = first == password;
                if (ok)
                    password = QString::fromLatin1(payload.mid(6, 6));
                answer(w.peripheral, 0x0507, ok ? 0 : 1);
            } else if (command == 0x060C) {
                const bool ok = first == password;
                if (ok)
                    password = VXDevID::defaultBlePassword();
                answer(w.peripheral, 0x0508, ok ? 0 : 1);
            }
        };
    }
};

struct Scene {
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> http = qbtest::FakeUrlTransport::install();
    std::shared_ptr<FakeBleRadioHub> hub = FakeBleRadioHub::install();
    ScriptedPurifier device{hub};
    std::shared_ptr<qbtest::FakePositionSourceHub> positions = qbtest::FakePositionSourceHub::install();
    std::shared_ptr<Drawer> drawer = std::make_shared<Drawer>();
    std::shared_ptr<AppCoreData> core;
    VXSuperCleanerPtr purifier;
    std::shared_ptr<PurifyDeviceSettingView> screen = std::make_shared<PurifyDeviceSettingView>();
    std::unique_ptr<Window> window;

    // A followed purifier whose peripheral is `bleUUID` (and whose advertised name is seen
    // under `seenAs`, when given).
    explicit Scene(const QString& bleUUID = kHere, const QString& seenAs = kHere,
                   FakeBlePeripheral::ConnectMode mode = FakeBlePeripheral::ConnectMode::Succeed)
    {
        Settings::write(QStringLiteral("xmpp/host"), QString());
        if (!seenAs.isEmpty()) {
            FakeBlePeripheral p = FakeBleRadioHub::makerDevice(seenAs, QStringLiteral("AIR@") + kPurifierSN);
            p.connectMode = mode;
            hub->addPeripheral(p);
        }
        hub->addPeripheral(FakeBleRadioHub::makerDevice(kStranger, QStringLiteral("AIR@") + kPurifierSN2));
        auto saved = identity(kPurifierID, kPurifierSN, QStringLiteral("Bedroom"));
        saved->setDevBleUUID(bleUUID);
        AppUser::sharedAppUser()->addAttentionCleanerID(saved);
        core = AppCoreData::sharedAppCoreData();
        core->SaveUDIDForXMPP(kAccount);
        // The drawer hands over the live purifier; made afresh, as the registry of this
        // process may still hold one from an earlier scene.
        purifier = VXSuperCleaner::initByID(saved);
        screen->setDelegate(drawer);
        screen->setPurifyDev(purifier);
        window = std::make_unique<Window>();
        window->present(screen);
    }
    // What is due now runs (the central reports Bluetooth on, delayed performs of 0 s), and
    // the queued line writes land.
    void settle()
    {
        clock.advance(0);
        qbtest::settle();
    }
    void poll()
    {
        clock.advance(DeviceSettingView::PollSeconds);
        qbtest::settle();
    }
    QString wifiLine() const { return screen->SSIDLabel()->text(); }
    QString bleLine() const { return screen->BLESetLabel()->text(); }
    std::shared_ptr<bleRemoteVirtualDevice> link(const QString& peripheral) const
    {
        const auto central = core->vxBleCentral();
        if (!central)
            return nullptr;
        for (const auto& l : central->bleRemoteDeviceArray())
            if (l->uuidString().compare(peripheral, Qt::CaseInsensitive) == 0)
                return l;
        return nullptr;
    }
    std::shared_ptr<bleRemoteVirtualDevice> linkOfThePurifier() const { return link(kHere); }
    // The link of the peripheral reports a Wi-Fi state, as after a state frame.
    std::shared_ptr<bleRemoteVirtualDevice> report(const QString& peripheral, int16_t wifiState, int16_t internet,
                                                   const QString& ssid) const
    {
        auto l = link(peripheral);
        if (!l || !l->remoteVirtualDev())
            return nullptr;
        auto node = std::make_shared<VXSSIDNode>();
        node->setSsidName(ssid);
        node->setWifiState(wifiState);
        node->setInternetConnectable(internet);
        l->remoteVirtualDev()->setCurrentSSID(node);
        return l;
    }
};

} // namespace settingstest
