#pragma once
// Common base of the records decoded from device messages. One codec delegate operation
// carries either a purifier's or a ventilation unit's record; receivers tell them apart with
// std::dynamic_pointer_cast.


#include "core/RecordField.h"

class DeviceRecord {
public:
    virtual ~DeviceRecord() = default;
};
