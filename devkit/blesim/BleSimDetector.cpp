/*
 * Simulates a BLE dust detector peripheral built from a JSON description. The central subscribes
 * to notifications on the receive service and writes commands to the send service. write() buffers
 * incoming bytes across calls and cuts them into frames that start with 0x99 0x88, carry a
 * checksum at bytes 2–3 and a total length at bytes 4–5, then dispatches each intact frame's
 * command to onFrame(). A link-ready command answers with fixed device info and the first reading,
 * then starts a repeating timer that steps through the configured readings. connected() must
 * supply the notify callback before anything can be sent, and every outgoing frame is split into
 * 20-byte notifications.
 */
#include "devkit/blesim/BleSimDetector.h"

#include "ble/ControllerFrame.h"
#include "ble/DetectorFrame.h"

#include <QJsonArray>
#include <QUuid>
#include <QtEndian>

using platform::BleCharacteristicInfo;
using platform::BleUUID;

namespace {

// Only the receive service is advertised. The send service is found only after connecting, through
// services().
const BleUUID kReceiveService(0xFFE0), kReceiveCharacteristic(0xFFE4);
const BleUUID kSendService(0xFFE5), kSendCharacteristic(0xFFE9);

// This caps the length a frame header may announce. A larger announcement is treated as noise
// instead of making the parser wait for up to 64 KiB.
constexpr qsizetype kMaxFrame = 1024;

QString hex4(uint32_t command)
{
    // Only the digits are uppercased, not the prefix: 0x1a becomes "0x001A".
    return QStringLiteral("0x") + QStringLiteral("%1").arg(command, 4, 16, QLatin1Char('0')).toUpper();
}

uint16_t u16(const QJsonObject& o, const char* key, int fallback)
{
    // A missing or non-numeric field yields the fallback. The cast keeps the low 16 bits of larger
    // values.
    return uint16_t(o.value(QLatin1String(key)).toInt(fallback));
}

} // namespace

BleSimDetector::~BleSimDetector()
{
    // Stopping the timer here keeps its callback, which captures this, from firing after
    // destruction.
    stopReports();
}

std::unique_ptr<BleSimDetector> BleSimDetector::fromJson(const QJsonObject& d, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return std::unique_ptr<BleSimDetector>();
    };
    std::unique_ptr<BleSimDetector> detector(new BleSimDetector);
    // An absent "name" means the default name, while an explicit null means an empty name.
    if (d.contains(QStringLiteral("name")))
        detector->m_name = d.value(QStringLiteral("name")).isNull() ? QString() : d.value(QStringLiteral("name")).toString();
    else
        detector->m_name = QStringLiteral("Dust Detector");
    const QString id = d.value(QStringLiteral("id")).toString();
    // Without an "id", a version-5 UUID is derived from the name. The same name therefore gets the
    // same identifier on every run, and detectors with different names get different ones.
    const QUuid uuid = id.isEmpty()
                           ? QUuid::createUuidV5(QUuid(QStringLiteral("{5d3c8e21-7a4b-4c6f-9e02-b1a7c3d4e5f6}")),
                                                 QStringLiteral("detector/") + detector->m_name)
                           : QUuid::fromString(id);
    if (uuid.isNull())
        return fail(QStringLiteral("\"id\" must be a UUID: %1").arg(id));
    detector->m_identifier = uuid.toString(QUuid::WithoutBraces).toUpper();
    detector->m_advertise = d.value(QStringLiteral("advertise")).toBool(true);

    const QJsonObject info = d.value(QStringLiteral("detector")).toObject();
    detector->m_typeId = uint32_t(info.value(QStringLiteral("typeId")).toInt(1));
    detector->m_productionDay = uint32_t(info.value(QStringLiteral("productionDay")).toInt(0));
    detector->m_manufacturerId = uint32_t(info.value(QStringLiteral("manufacturerId")).toInt(0));
    detector->m_reportSeconds = info.value(QStringLiteral("reportSeconds")).toDouble(1.0);
    // Zero and negative values are rejected. A non-numeric value already fell back to 1.0.
    if (!(detector->m_reportSeconds > 0))
        return fail(QStringLiteral("\"reportSeconds\" must be above 0"));
    for (const auto& v : info.value(QStringLiteral("readings")).toArray()) {
        const QJsonObject r = v.toObject();
        // Missing fields in a reading default to workState 1 and 0 for dust, pm25 and aqi.
        detector->m_readings << Reading{u16(r, "workState", 1), u16(r, "dust", 0), u16(r, "pm25", 0), u16(r, "aqi", 0)};
    }
    // One default reading guarantees that sendReading() always has an element to index.
    if (detector->m_readings.isEmpty())
        detector->m_readings << Reading{};
    return detector;
}

QList<BleUUID> BleSimDetector::advertisedServices() const
{
    return {kReceiveService};
}

QList<BleUUID> BleSimDetector::services() const
{
    return {kReceiveService, kSendService};
}

QList<BleCharacteristicInfo> BleSimDetector::characteristics(const BleUUID& service) const
{
    using namespace platform;
    if (service == kReceiveService)
        return {{kReceiveCharacteristic, BleCharacteristicPropertyNotify}};
    if (service == kSendService)
        return {{kSendCharacteristic, BleCharacteristicPropertyWrite}};
    return {};
}

void BleSimDetector::connected(Notify notify)
{
    m_notify = std::move(notify);
    m_rx.clear();
    // -1 means no reading has been sent on this connection, so the next send starts again at
    // readings[0].
    m_current = -1;
}

void BleSimDetector::disconnected()
{
    stopReports();
    m_notify = nullptr;
    m_rx.clear();
}

void BleSimDetector::stopReports()
{
    if (m_reportTimer)
        m_reportTimer->invalidate();
    m_reportTimer.reset();
}

void BleSimDetector::write(const BleUUID& service, const BleUUID& characteristic, const QByteArray& value)
{
    if (service != kSendService || characteristic != kSendCharacteristic)
        return;
    // Bytes accumulate across writes because the central may split one frame over several writes.
    m_rx += value;
    // Frames one after another; bytes before a frame start are no frame.
    for (;;) {
        const qsizetype start = m_rx.indexOf(QByteArray("\x99\x88", 2));
        if (start < 0) {
            if (!m_rx.isEmpty() && log)
                log(QStringLiteral("dropped %1 bytes that are no frame").arg(m_rx.size()));
            // A trailing 0x99 is kept because it may be the first half of a start marker whose
            // second byte arrives in the next write.
            m_rx = m_rx.endsWith('\x99') ? QByteArray("\x99", 1) : QByteArray();
            return;
        }
        if (start > 0) {
            if (log)
                log(QStringLiteral("dropped %1 bytes that are no frame").arg(start));
            m_rx.remove(0, start);
        }
        if (m_rx.size() < 6)
            return;
        const auto* b = reinterpret_cast<const uint8_t*>(m_rx.constData());
        // The little-endian length at bytes 4–5 counts the whole frame, header included.
        const qsizetype total = qFromLittleEndian<uint16_t>(b + 4);
        if (total < qsizetype(kDetectorFrameHeaderSize) || total > kMaxFrame) {
            if (log)
                log(QStringLiteral("dropped a frame announcing %1 bytes").arg(total));
            // Only the two marker bytes are dropped, so a real frame starting inside the discarded
            // span is still found on the next pass.
            m_rx.remove(0, 2);
            continue;
        }
        if (m_rx.size() < total)
            return;
        uint32_t sum = 0;
        // The checksum is the low 16 bits of the sum of every byte from offset 8 to the end. Bytes
        // 8–9 are the command, so the command is covered too.
        for (qsizetype i = 8; i < total; ++i)
            sum += b[i];
        const uint16_t command = qFromLittleEndian<uint16_t>(b + 8);
        const bool intact = (sum & 0xFFFF) == qFromLittleEndian<uint16_t>(b + 2);
        // The frame is consumed whether or not its checksum matches, so a corrupt frame is never
        // retried.
        m_rx.remove(0, total);
        if (!intact) {
            if (log)
                log(QStringLiteral("dropped %1 with a wrong checksum").arg(hex4(command)));
            continue;
        }
        onFrame(command);
    }
}

void BleSimDetector::onFrame(uint16_t command)
{
    if (log)
        log(QStringLiteral("rx %1").arg(hex4(command)));
    // Only link-ready and camera-shown get answers. Any other command is logged and ignored.
    switch (command) {
    case kDetectorCmdLinkReady: {
        // The fixed-info payload is three little-endian 32-bit values: type id, production day and
        // manufacturer id.
        QByteArray fixed(12, '\0');
        auto* f = reinterpret_cast<uint8_t*>(fixed.data());
        qToLittleEndian(m_typeId, f);
        qToLittleEndian(m_productionDay, f + 4);
        qToLittleEndian(m_manufacturerId, f + 8);
        sendFrame(kDetectorCmdFixedInfo, fixed);
        sendReading(true);
        // A second link-ready replaces the running timer instead of adding another one.
        stopReports();
        // This repeats every m_reportSeconds, and each tick advances to the next reading.
        m_reportTimer = platform::RunLoopTimer::schedule(m_reportSeconds, true, [this] { sendReading(true); });
        break;
    }
    case kDetectorCmdCameraShown:
        sendReading(false); // the current reading again
        break;
    default:
        break;
    }
}

void BleSimDetector::sendReading(bool next)
{
    // With three readings, the index goes from -1 to 0, then 1, then 2, and then stays at 2; the
    // last reading repeats. With next false, the current reading is sent again, except that -1
    // still moves to 0.
    if (m_current < 0 || (next && m_current < m_readings.size() - 1))
        ++m_current;
    const Reading& r = m_readings.at(m_current);
    // The payload is eight bytes: workState, dust, pm25 and aqi, each a little-endian 16-bit
    // value.
    QByteArray record(8, '\0');
    auto* p = reinterpret_cast<uint8_t*>(record.data());
    qToLittleEndian(r.workState, p);
    qToLittleEndian(r.dust, p + 2);
    qToLittleEndian(r.pm25, p + 4);
    qToLittleEndian(r.aqi, p + 6);
    sendFrame(kDetectorCmdVariableInfo, record);
}

void BleSimDetector::sendFrame(uint16_t command, const QByteArray& payload)
{
    // Without a connection, nothing is packed or sent.
    if (!m_notify)
        return;
    uint32_t length = 0;
    uint8_t* bytes = PackDetectorFrame(command, reinterpret_cast<const uint8_t*>(payload.constData()),
                                       uint32_t(payload.size()), &length);
    if (!bytes)
        return;
    const QByteArray wire(reinterpret_cast<const char*>(bytes), qsizetype(length));
    // The packed buffer is copied into wire before being released with BleSafeFree.
    BleSafeFree(bytes);
    if (log)
        log(QStringLiteral("tx %1").arg(hex4(command)));
    // A 30-byte frame goes out as one 20-byte and one 10-byte notification, in order.
    for (qsizetype at = 0; at < wire.size(); at += 20)
        m_notify(kReceiveService, kReceiveCharacteristic, wire.mid(at, 20));
}
