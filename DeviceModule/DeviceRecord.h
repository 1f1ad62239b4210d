#pragma once
// Common base of the records decoded from device messages. One codec delegate operation
// carries either a purifier's or a ventilation unit's record; receivers tell them apart with
// std::dynamic_pointer_cast.
//
// VX_RECORD_FIELD declares one plain read-write property: a getter of the field's own name,
// a setter named "set" + the name, and its initial value.

#define VX_RECORD_FIELD(Type, Name, Setter, Initial)                                         \
public:                                                                                       \
    Type Name() const { return m_##Name; }                                                    \
    void Setter(const Type& value) { m_##Name = value; }                                      \
                                                                                              \
private:                                                                                      \
    Type m_##Name = Initial;

class DeviceRecord {
public:
    virtual ~DeviceRecord() = default;
};
