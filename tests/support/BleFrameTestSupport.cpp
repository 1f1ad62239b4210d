/*
 * Builds device frames with the product's packers, copying each packed buffer into a QByteArray
 * and freeing the original. It also splits bytes into zero-padded 20-byte chunks.
 */
#include "tests/support/BleFrameTestSupport.h"

#include "ble/DetectorFrame.h"

namespace qbtest {

QByteArray controllerFrameBytes(uint32_t command, const QByteArray& payload, uint16_t startWord, uint16_t index,
                                uint16_t count)
{
    // The frame holds a non-const pointer into the payload, which the const parameter cannot give.
    QByteArray copy = payload;
    ControllerFrame f;
    f.startWord = startWord;
    f.command = command;
    f.fragmentIndex = index;
    f.fragmentCount = count;
    f.payloadLength = uint32_t(copy.size());
    // An empty payload is passed as null with length 0.
    f.payload = copy.isEmpty() ? nullptr : reinterpret_cast<uint8_t*>(copy.data());
    uint32_t n = 0;
    uint8_t* bytes = PackControllerFrame(&f, &n);
    QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(n));
    BleSafeFree(bytes);
    return out;
}

QByteArray detectorFrameBytes(uint16_t command, const QByteArray& payload)
{
    uint32_t length = 0;
    uint8_t* bytes = PackDetectorFrame(command, reinterpret_cast<const uint8_t*>(payload.constData()), uint32_t(payload.size()),
                                       &length);
    QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(length));
    BleSafeFree(bytes);
    return out;
}

QList<QByteArray> twentyByteChunks(QByteArray bytes)
{
    // 45 bytes get 15 zeros, making 60 bytes and three chunks. 40 bytes stay as two chunks, and an
    // empty input gives an empty list.
    if (bytes.size() % 20)
        bytes.append(QByteArray(20 - bytes.size() % 20, '\0'));
    QList<QByteArray> list;
    for (qsizetype at = 0; at < bytes.size(); at += 20)
        list << bytes.mid(at, 20);
    return list;
}

} // namespace qbtest
