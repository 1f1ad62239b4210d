#pragma once
// The persistent identity of one purifier or ventilation unit: cloud device id, serial
// number, product type number, Bluetooth identity and password, display name and the user's
// chart choices. The user's device lists store it as a keyed archive (class "VXDevID"), and
// the same archive goes to the watch.

#include "platform/foundation/KeyedArchive.h"

#include <QString>

#include <cstdint>

class VXDevID : public platform::Codable {
public:
    static const QString kClassName; // "VXDevID"

    // The devices' factory protocol password; a device that still has it has no password set.
    static QString defaultBlePassword();

    // Plain creation: tag 0, AQI list type 0, line type 1, no serial or Bluetooth name, type
    // number not yet derived, not selected, the default Bluetooth password.
    VXDevID();

    const QString& devID() const { return m_devID; }
    void setDevID(const QString& v) { m_devID = v; }
    const QString& devSN() const { return m_devSN; }
    // Stores the serial; a serial derives the type number unless one is cached, none clears it.
    void setDevSN(const QString& v);
    const QString& devBleUUID() const { return m_devBleUUID; }
    void setDevBleUUID(const QString& v) { m_devBleUUID = v; }
    const QString& devBleName() const { return m_devBleName; }
    // Stores the name; a name derives the type number unless one is cached, none clears it.
    void setDevBleName(const QString& v);
    const QString& devName() const { return m_devName; }
    void setDevName(const QString& v) { m_devName = v; }
    bool isDefaultSelected() const { return m_isDefaultSelected; }
    void setIsDefaultSelected(bool v) { m_isDefaultSelected = v; }
    int64_t tag() const { return m_tag; }
    void setTag(int64_t v) { m_tag = v; }
    int32_t AQIListType() const { return m_AQIListType; }
    void setAQIListType(int32_t v) { m_AQIListType = v; }
    int32_t AQILineType() const { return m_AQILineType; }
    void setAQILineType(int32_t v) { m_AQILineType = v; }
    const QString& blePassword() const { return m_blePassword; }
    void setBlePassword(const QString& v) { m_blePassword = v; }

    // The product type number: the cached one when not 0; else from the serial number when
    // one is set (the Bluetooth name is then not consulted); else from the Bluetooth name
    // without its prefix; else 0. A non-zero result is kept.
    int64_t typeNum() const;

    // Keys in encode order: "devID", "devSN", "devTypeNum" (the cached number, 0 when not
    // derived), "devBLESN", "devBLEName", "devName", "isSelected", "aqiListType",
    // "blePassword", "aqiLineType". Decoding reads every key on top of a plain object, not on
    // top of the defaults above: a missing key gives none, 0 or NO; the tag is 0.
    QString className() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:

    QString m_devID;
    QString m_devSN;
    mutable int64_t m_typeNum = 0;
    QString m_devBleUUID;
    QString m_devBleName;
    QString m_devName;
    bool m_isDefaultSelected = false;
    int64_t m_tag = 0;
    int32_t m_AQIListType = 0;
    int32_t m_AQILineType = 0;
    QString m_blePassword;
};
