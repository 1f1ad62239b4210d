#pragma once
// Frames as the devices send them, for the Bluetooth tests: a controller frame of a purifier
// or ventilation unit and a detector frame, both built with the product's codecs, and the
// 20-byte chunks a frame travels in (zero-padded to a whole chunk).

#include "ble/ControllerFrame.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace qbtest {

// One fragment (`index` of `count`) of a frame from a device with that start word.
QByteArray controllerFrameBytes(uint32_t command, const QByteArray& payload, uint16_t startWord = kStartWordFromPurifier,
                                uint16_t index = 1, uint16_t count = 1);
QByteArray detectorFrameBytes(uint16_t command, const QByteArray& payload = {});
// The bytes padded with zeros to a multiple of 20 and cut into 20-byte chunks.
QList<QByteArray> twentyByteChunks(QByteArray bytes);

} // namespace qbtest
