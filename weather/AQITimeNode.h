#pragma once
// One point of a device's AQI history, kept oldest first in the device's environment record.

#include "core/RecordField.h"

#include <QDateTime>

#include <cstdint>

class AQITimeNode {
    VX_RECORD_FIELD(QDateTime, ndate, setNdate, {})
    VX_RECORD_FIELD(int64_t, aqivalue, setAqivalue, 0)
    VX_RECORD_FIELD(int32_t, devState, setDevState, 0)
    VX_RECORD_FIELD(int64_t, windvalue, setWindvalue, 0)
    VX_RECORD_FIELD(float, temperature, setTemperature, 0)  // degrees Celsius
    VX_RECORD_FIELD(float, humidify, setHumidify, 0)        // percent
};
