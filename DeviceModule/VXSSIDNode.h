#pragma once
// Wi-Fi records exchanged with a purifier or ventilation unit over Bluetooth, and
// `VXSSIDNode`, one network of the device's Wi-Fi list or the device's current Wi-Fi state.
//
// The wire records are read and written field by field (`fromBytes`, `toBytes`); numbers
// travel high byte first, so a record read from bytes is in wire order until the swap
// functions below turn it into host values, and a record built in host values
// is swapped before `toBytes`.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

// One entry of the device's Wi-Fi list, also the head of the credentials record: 36 bytes.
struct _ssidnode {
    static constexpr size_t kSize = 36;

    uint8_t ssid[32] = {};  // name bytes: UTF-8, else GB18030; zero-terminated or all 32 used
    uint16_t channel = 0;   // 32
    uint16_t security = 0;  // 34: 0 open

    static std::optional<_ssidnode> fromBytes(const uint8_t* data, size_t size);
    QByteArray toBytes() const;
};
static_assert(sizeof(_ssidnode) == 36);
static_assert(offsetof(_ssidnode, channel) == 32);

// The credentials the device is to use (payload of command 0x0606): 156 bytes.
struct _ssidsettingInfo {
    static constexpr size_t kSize = 156;
    static constexpr size_t kPasswordSize = 120;

    _ssidnode ssidnode;                       // 0: the chosen network, name bytes as received
    uint8_t password[kPasswordSize] = {};     // 36: UTF-8, the rest zero, no terminator when full

    static std::optional<_ssidsettingInfo> fromBytes(const uint8_t* data, size_t size);
    QByteArray toBytes() const;
};
static_assert(sizeof(_ssidsettingInfo) == 156);
static_assert(offsetof(_ssidsettingInfo, password) == 36);

// The device's Wi-Fi state (payload of frame 0x0502): 36 bytes.
struct _nwmodulestate {
    static constexpr size_t kSize = 36;

    int16_t internetConnectable = 0; // 0: 1 when the connection reaches the internet
    int16_t wifiState = 0;           // 2: 1 connected, 2 connecting, else not connected
    uint8_t ssid[32] = {};           // 4: current network name, same text rules as _ssidnode

    static std::optional<_nwmodulestate> fromBytes(const uint8_t* data, size_t size);
    QByteArray toBytes() const;
};
static_assert(sizeof(_nwmodulestate) == 36);
static_assert(offsetof(_nwmodulestate, ssid) == 4);

// Byte order of the Wi-Fi records, each its own inverse (wire order <-> host).
// Swaps `internetConnectable` and `wifiState`.
void SwapWifiStateInfo(_nwmodulestate* state);
// Swaps `channel` and `security`.
void SwapSSIDNode(_ssidnode* node);
// Swaps `channel` and `security` of the leading network record.
_ssidsettingInfo* SwapSSIDSettingInfo(_ssidsettingInfo* info);

class VXSSIDNode {
public:
    // Every node this system makes reports the strongest signal step.
    static constexpr uint64_t kSignalQuality = 99;

    // A list entry in host order as a node; none for a missing entry or a refused name
    // ("nil", empty, undecodable, or beginning with "<invalid:").
    static std::shared_ptr<VXSSIDNode> UnSerialString2SSIDNOde(const _ssidnode* node);

    // The entry to send back in host order: the raw name bytes exactly as received, channel
    // and security cut to 16 bits.
    _ssidnode SerialSSID2String() const;

    // The name bytes up to the first zero (all 32 without one) as UTF-8, or GB18030 when they
    // are not valid UTF-8; a null text when neither decodes.
    static QString decodeSSIDName(const uint8_t (&bytes)[32]);

    // The device's current Wi-Fi state from a host-order state record. The name is never
    // refused here; one that decodes to nothing leaves `ssidName` null.
    static std::shared_ptr<VXSSIDNode> nodeWithWifiState(const _nwmodulestate& state);

    // The Wi-Fi list from a complete list stream in wire order: whole 36-byte records only,
    // refused names left out, and a later entry dropped when an earlier one has the same name
    // (ignoring case) and the same security (3 and 4 counting as one kind).
    static QList<std::shared_ptr<VXSSIDNode>> wifiListFromStream(const uint8_t* data, size_t size);

    // The credentials record in host order for the chosen network and typed password:
    // the node's entry at 0, the password's UTF-8 bytes at 36, cut to at most 120 bytes at a
    // character boundary. The caller swaps it (SwapSSIDSettingInfo) before sending.
    _ssidsettingInfo ssidSettingInfoWithPassword(const QString& password) const;

    const QString& ssidName() const { return m_ssidName; }
    void setSsidName(const QString& v) { m_ssidName = v; }
    int16_t internetConnectable() const { return m_internetConnectable; }
    void setInternetConnectable(int16_t v) { m_internetConnectable = v; }
    int16_t wifiState() const { return m_wifiState; }
    void setWifiState(int16_t v) { m_wifiState = v; }
    uint64_t wlanSignalQuality() const { return m_wlanSignalQuality; }
    void setWlanSignalQuality(uint64_t v) { m_wlanSignalQuality = v; }
    bool bSecurityEnabled() const { return m_bSecurityEnabled; }
    void setBSecurityEnabled(bool v) { m_bSecurityEnabled = v; }
    int32_t securityValue() const { return m_securityValue; }
    void setSecurityValue(int32_t v) { m_securityValue = v; }
    int32_t channel() const { return m_channel; }
    void setChannel(int32_t v) { m_channel = v; }

    const std::array<uint8_t, 32>& ssidcharacter() const { return m_ssidcharacter; }

private:
    QString m_ssidName;
    int16_t m_internetConnectable = 0;
    int16_t m_wifiState = 0;
    uint64_t m_wlanSignalQuality = 0;
    bool m_bSecurityEnabled = false;
    int32_t m_securityValue = 0;
    int32_t m_channel = 0;
    std::array<uint8_t, 32> m_ssidcharacter{};
};
