#pragma once
// What the set-up screen tests share: a simulated purifier or ventilation unit of the devkit's
// Bluetooth simulator run in process behind the fake radio (on the virtual clock), a window
// with a host screen that presents the screens under test, offline settings for the central
// registry, and a few probes (overlay text, alerts, the frames the phone wrote).

#include "devkit/blesim/BleSimDevice.h"

#include "tests/support/FakeBleRadio.h"
#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "ble/ControllerFrame.h"
#include "core/VXDBaseViewController.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/UIActivityOverlayView.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIWindow.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace setuptest {

inline const QString kPurifierUUID = QStringLiteral("0E6C4A51-2F8B-4C1D-9A37-5B0E8F6D2C41");
inline const QString kPurifierSerial = QStringLiteral("1001A7C30B12");
inline const QString kPurifierID = QStringLiteral("5f1e2d3c4b5a69788796a5b4");
inline const QString kUnitUUID = QStringLiteral("7B2D9E10-6A4C-4F3B-8E21-C05A9D7F1B36");
inline const QString kUnitSerial = QStringLiteral("1201D4E5F6A7");
inline const QString kUnitID = QStringLiteral("0a1b2c3d4e5f60718293a4b5");

inline QJsonObject network(const QString& ssid, int channel, int security, const QString& password = QString())
{
    QJsonObject n{{"ssid", ssid}, {"channel", channel}, {"security", security}};
    if (!password.isNull())
        n.insert("password", password);
    return n;
}

// The devkit's purifier: no password unless one is given, four networks in fragments of 3.
inline QJsonObject purifierDescription(const QString& password = QString())
{
    QJsonObject d{
        {"serial", kPurifierSerial},
        {"id", kPurifierUUID},
        {"productInfo", QJsonObject{{"deviceId", kPurifierID}, {"modelNo", 1}, {"fwVer", 102}}},
        {"wifi", QJsonObject{{"perFragment", 3},
                             {"state", QJsonObject{{"ssid", ""}, {"wifiState", 0}, {"internetConnectable", 0}}},
                             {"networks", QJsonArray{network("Quellbreeze-Home", 6, 3, "breeze2024"),
                                                     network("Neighbour", 1, 4), network("Cafe Guest", 11, 0, ""),
                                                     QJsonObject{{"ssidHex", "ced2bcd257694669"}, {"channel", 3}, {"security", 3}}}}}},
    };
    if (!password.isNull())
        d.insert("password", password);
    return d;
}

inline QJsonObject unitDescription()
{
    return QJsonObject{
        {"serial", kUnitSerial},
        {"id", kUnitUUID},
        {"password", "482915"},
        {"productInfo", QJsonObject{{"deviceId", kUnitID}, {"modelNo", 2}, {"fwVer", 210}, {"fwId", 7}}},
        {"wifi", QJsonObject{{"state", QJsonObject{{"ssid", "Quellbreeze-Home"}, {"wifiState", 1}, {"internetConnectable", 1}}},
                             {"networks", QJsonArray{network("Quellbreeze-Home", 6, 3, "breeze2024")}}}},
    };
}

// A simulated device behind the fake radio. Whole controller frames the phone writes are
// recorded, and handed to the device unless their command is muted.
class InProcessDevice {
public:
    InProcessDevice(const std::shared_ptr<qbtest::FakeBleRadioHub>& hub, const QJsonObject& description,
                    const QString& advertisedName)
        : m_hub(hub)
    {
        QString error;
        m_device = BleSimDevice::fromJson(description, &error);
        EXPECT_TRUE(m_device) << error.toStdString();
        m_id = description.value("id").toString().toUpper();
        hub->addPeripheral(qbtest::FakeBleRadioHub::makerDevice(m_id, advertisedName));
        std::weak_ptr<qbtest::FakeBleRadioHub> weakHub = hub;
        const QString id = m_id;
        m_device->connected([weakHub, id](const platform::BleUUID& service, const platform::BleUUID& characteristic,
                                          const QByteArray& value) {
            if (auto h = weakHub.lock())
                h->notify(id, service, characteristic, value);
        });
    }

    // Routes the hub's writes for this device.
    void route() { routeAll(m_hub, {this}); }
    // Routes the hub's writes to each of the devices (by peripheral).
    static void routeAll(const std::shared_ptr<qbtest::FakeBleRadioHub>& hub, const QList<InProcessDevice*>& devices)
    {
        hub->onWrite = [devices](const qbtest::FakeBleWrite& w) {
            for (InProcessDevice* d : devices)
                d->written(w);
        };
    }
    // A muted command is dropped; a held one waits until it is released.
    void mute(uint32_t command) { m_muted.insert(command); }
    void unmute(uint32_t command) { m_muted.remove(command); }
    void hold(uint32_t command) { m_held.insert(command); }
    void release(uint32_t command)
    {
        m_held.remove(command);
        const auto waiting = std::exchange(m_waiting, {});
        for (const auto& frame : waiting) {
            if (m_held.contains(frame.first)) {
                m_waiting << frame;
                continue;
            }
            for (const QByteArray& chunk : frame.second)
                m_device->write(platform::BleUUID(0xFFE5), platform::BleUUID(0xFFE9), chunk);
        }
    }
    BleSimDevice* device() const { return m_device.get(); }
    const QString& identifier() const { return m_id; }

    // Every whole frame the phone wrote: command and payload.
    QList<QPair<uint32_t, QByteArray>> frames;
    QList<QByteArray> payloadsOf(uint32_t command) const
    {
        QList<QByteArray> found;
        for (const auto& f : frames)
            if (f.first == command)
                found << f.second;
        return found;
    }

private:
    void written(const qbtest::FakeBleWrite& w)
    {
        if (w.peripheral.toUpper() != m_id || !m_device)
            return;
        if (w.characteristic != platform::BleUUID(0xFFE9)) {
            m_device->write(w.service, w.characteristic, w.value);
            return;
        }
        m_pending << w.value;
        m_rx += w.value;
        if (m_rx.size() < 20)
            return;
        const auto* b = reinterpret_cast<const uint8_t*>(m_rx.constData());
        const uint32_t n = uint32_t(b[16]) << 24 | uint32_t(b[17]) << 16 | uint32_t(b[18]) << 8 | b[19];
        if (uint32_t(m_rx.size()) < n + 20)
            return;
        const uint32_t command = uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
        frames << qMakePair(command, m_rx.mid(20, qsizetype(n)));
        const auto chunks = std::exchange(m_pending, {});
        m_rx.clear();
        if (m_muted.contains(command))
            return;
        if (m_held.contains(command)) {
            m_waiting << qMakePair(command, chunks);
            return;
        }
        for (const QByteArray& chunk : chunks)
            m_device->write(w.service, w.characteristic, chunk);
    }

    std::shared_ptr<qbtest::FakeBleRadioHub> m_hub;
    std::unique_ptr<BleSimDevice> m_device;
    QString m_id;
    QByteArray m_rx;
    QList<QByteArray> m_pending;
    QSet<uint32_t> m_muted;
    QSet<uint32_t> m_held;
    QList<QPair<uint32_t, QList<QByteArray>>> m_waiting;
};

// The registry reaches no server: the XMPP client has no host, URL loads are answered in
// process (failing as a closed port would).
inline std::shared_ptr<qbtest::FakeUrlTransport> useOfflineServices()
{
    platform::Settings::write(QStringLiteral("xmpp/host"), QString());
    return qbtest::FakeUrlTransport::install();
}

// A window whose root screen presents the screens under test.
struct Stage {
    platform::UIWindow window;
    std::shared_ptr<VXDBaseViewController> host = std::make_shared<VXDBaseViewController>();
    Stage()
    {
        host->view()->setBackgroundColor(platform::UIColor::colorWithHex(0xdde3ea));
        window.setRootViewController(host);
        window.makeKeyAndVisible();
    }
    void present(const std::shared_ptr<platform::UIViewController>& screen)
    {
        host->presentViewController(screen, false);
        qbtest::UiDriver::finishAnimations();
    }
    // The top-most alert on screen, if any.
    std::shared_ptr<platform::UIAlertController> alert() const
    {
        std::shared_ptr<platform::UIAlertController> found;
        for (auto top = host->presentedViewController(); top; top = top->presentedViewController()) {
            if (auto a = std::dynamic_pointer_cast<platform::UIAlertController>(top))
                found = a;
        }
        return found;
    }
    QString alertTitle() const
    {
        auto a = alert();
        return a ? a->title() : QString();
    }
    // Taps an alert button by title and lets the alert go.
    bool tapAlertButton(const QString& title)
    {
        auto a = alert();
        if (!a || !qbtest::UiDriver::tapButton(a->view(), title))
            return false;
        qbtest::UiDriver::finishAnimations();
        qbtest::settle();
        return true;
    }
};

inline QString overlayText()
{
    auto* overlay = platform::UIActivityOverlayView::currentActivityView();
    return overlay ? overlay->text() : QString();
}

// What the overlay shows after each of `steps` steps of `step` seconds of virtual time; a step's
// `before` runs first, with the step's number.
inline QStringList overlayTimeline(platform::VirtualClock& clock, double step, int steps,
                                   const std::function<void(int)>& before = {})
{
    QStringList seen;
    for (int i = 0; i < steps; ++i) {
        if (before)
            before(i);
        clock.advanceUntilIdle(step);
        seen << overlayText();
    }
    return seen;
}

// How many entries in a row from `first` on equal the one at `first`.
inline qsizetype runLength(const QStringList& seen, qsizetype first)
{
    qsizetype last = first;
    while (last + 1 < seen.size() && seen[last + 1] == seen[first])
        ++last;
    return first < seen.size() ? last - first + 1 : 0;
}

} // namespace setuptest
