#pragma once
// VX_RECORD_FIELD declares one plain read-write property of a record: a getter of the field's
// own name, a setter named "set" + the name, and the stored value with its initial value.
// Use it in a public section: the accessors are public, the value private, and the section is
// public again after it.

#define VX_RECORD_FIELD(Type, Name, Setter, Initial)                                         \
public:                                                                                       \
    Type Name() const { return m_##Name; }                                                    \
    void Setter(const Type& value) { m_##Name = value; }                                      \
                                                                                              \
private:                                                                                      \
    Type m_##Name = Initial;                                                                  \
                                                                                              \
public:
