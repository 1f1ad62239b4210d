#pragma once
// Fixed-size records a device model builds or receives:
//  - the control records handed to the command codec for one command (`_usercontrolinfo`,
//    `_ventilationusercontrolinfo`);
//  - the purifier's factory configuration and debug records (`_productManufcconfig`,
//    `_purifydebuginfo`), of which only the device id is ever filled;
//  - the two 64-byte product-information payloads a device sends over Bluetooth
//    (`_purifyproductinfo`, `_ventilationproductinfo`).
//
// The payloads are read from and written to bytes field by field (`fromBytes`, `toBytes`),
// never by casting a buffer. They hold a record as its bytes lie: a 16-bit field takes its
// first byte as the low half. The device sends its numbers high byte first, so a record
// read from a payload is in wire order until `SwapPurifyProductInfo` /
// `SwapVentilationProductInfo` (below) turn it into host values, and a record
// in host values is turned back before `toBytes` when it is sent.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>

// Purifier control state for one command: 16 bytes.
struct _usercontrolinfo {
    uint8_t ProductID[12] = {}; // the device id bytes, first hex pair first
    int8_t PowerState = 0;
    int8_t LockState = 0;
    int8_t RunMode = 0;
    int8_t LocalAirQuantity = 0;
};
static_assert(sizeof(_usercontrolinfo) == 16);

// Ventilation unit control state for one command: 24 bytes, the 32-bit air quantity at its
// natural alignment (offset 20) after three unused bytes.
struct _ventilationusercontrolinfo {
    uint8_t ProductID[12] = {};
    int8_t PowerState = 0;
    int8_t LockState = 0;
    int8_t RunMode = 0;
    int8_t HeaterState = 0;
    uint8_t CirculationMod = 0;
    int32_t LocalAirQuantity = 0;
};
static_assert(sizeof(_ventilationusercontrolinfo) == 24);
static_assert(offsetof(_ventilationusercontrolinfo, LocalAirQuantity) == 20);

// Purifier factory configuration, 256 bytes as declared, no gaps.
struct _productManufcconfig {
    int8_t ProductID[12] = {};
    int8_t retain[12] = {};
    uint32_t FactorySetupTime = 0;
    uint16_t ProductModelNo = 0;
    int16_t ProductHwVer = 0;
    uint16_t ManfcConfigVer = 0;
    int8_t retain1[6] = {};
    int8_t SensorDustEn = 0;
    int8_t SensorTempHumidEn = 0;
    int8_t SensorNoiseEn = 0;
    int8_t SensorRoomlightEn = 0;
    int8_t SensorNfcEn = 0;
    int8_t retain2[3] = {};
    int8_t OutputElectrostaticEn = 0;
    int8_t OutputAnionEn = 0;
    int8_t OutputAQILEDEn = 0;
    int8_t OutputLCDEn = 0;
    int8_t retain3[4] = {};
    int8_t FunctionGestureEn = 0;
    int8_t FunctionF1RequiredEn = 0;
    int8_t FunctionF2RequiredEn = 0;
    int8_t FunctionF3RequiredEn = 0;
    int8_t retain4[4] = {};
    int16_t TempOffset = 0;
    int16_t HumidityOffset = 0;
    int16_t AQIOffset = 0;
    int16_t NoiseOffset = 0;
    int16_t LowestAQI = 0;
    int16_t MotorTurboSpeed = 0;
    int16_t MotorMaxSpeed = 0;
    int8_t retain5[10] = {};
    int16_t SpeedPwmTable[18] = {};
    int16_t SpeedNoiseTable[18] = {};
    int16_t FiltersCleanTimeTable[3] = {};
    int16_t FiltersCleanDustTable[3] = {};
    int16_t FiltersReplaceTimeTable[3] = {};
    int16_t FiltersReplaceDustTable[3] = {};
    int16_t GestureLeftCalTable[8] = {};
    int16_t GestureRightCalTable[8] = {};
    int8_t retain6[40] = {};
};
static_assert(sizeof(_productManufcconfig) == 256);
static_assert(offsetof(_productManufcconfig, TempOffset) == 64);
static_assert(offsetof(_productManufcconfig, SpeedPwmTable) == 88);
static_assert(offsetof(_productManufcconfig, retain6) == 216);

// Purifier debug record, 256 bytes as declared, no gaps.
struct _purifydebuginfo {
    int8_t ProductID[12] = {};
    int8_t retain[12] = {};
    uint32_t LocalTime = 0;
    int8_t PowerState = 0;
    int8_t LockState = 0;
    int8_t RunMode = 0;
    int8_t LocalAirQuantity = 0;
    int16_t LocalAQI = 0;
    int16_t LocalTemp = 0;
    int16_t LocalHumidity = 0;
    int16_t LocalDustConcentration = 0;
    int8_t LocalSmellPercent = 0;
    int8_t LocalNoiseLever = 0;
    int8_t LocalRoomlightPct = 0;
    int8_t LocalMotorDriverDCPct = 0;
    int16_t LocalMotorSpeed = 0;
    int16_t LocalMotorAirQuantity = 0;
    uint8_t retain2[16] = {};
    int16_t NoiseSensorAD = 0;
    int16_t LightSensorADLeft = 0;
    int16_t LightSensorADRight = 0;
    int16_t SmellSensorAD = 0;
    int16_t SmellSensorCheckAD = 0;
    int16_t Filter1CheckAD = 0;
    int16_t GestureLeftAD = 0;
    int16_t GestureRightAD = 0;
    int8_t retain3[16] = {};
    int8_t SensorDustSta = 0;
    int8_t SensorTempHumidSta = 0;
    int8_t SensorNoiseSta = 0;
    int8_t SensorRoomlightLeftSta = 0;
    int8_t SensorRoomlightRightSta = 0;
    int8_t retain4[3] = {};
    int8_t OutputMotorSta = 0;
    int8_t OutputElectrostaticSta = 0;
    int8_t OutputAnionSta = 0;
    int8_t retain5[5] = {};
    int32_t MotorRunTime = 0;
    int32_t AnionRunTime = 0;
    int32_t Filter1RunTime = 0;
    int32_t Filter2RunTime = 0;
    int32_t Filter3RunTime = 0;
    int32_t Filter1LeftTime = 0;
    int32_t Filter2LeftTime = 0;
    int32_t Filter3LeftTime = 0;
    int16_t Filter1Dust = 0;
    int16_t Filter2Dust = 0;
    int16_t Filter3Dust = 0;
    uint8_t Filter1State = 0;
    uint8_t Filter2State = 0;
    uint8_t Filter3State = 0;
    uint8_t Filter3ID[8] = {};
    uint8_t retain6[3] = {};
    uint16_t DustConcentration = 0;
    uint16_t SmellConcentration = 0;
    uint32_t hadCleanVolume = 0;
    uint32_t hadOutputVolume = 0;
    uint16_t Filter1RemainDays = 0;
    uint16_t Filter2RemainDays = 0;
    uint16_t Filter3RemainDays = 0;
    uint8_t Filter1LifePercent = 0;
    uint8_t Filter2LifePercent = 0;
    uint8_t Filter3LifePercent = 0;
    uint8_t retain7[71] = {};
};
static_assert(sizeof(_purifydebuginfo) == 256);
static_assert(offsetof(_purifydebuginfo, MotorRunTime) == 112);
static_assert(offsetof(_purifydebuginfo, DustConcentration) == 164);
static_assert(offsetof(_purifydebuginfo, retain7) == 185);

// Product information from a purifier over Bluetooth: 64 bytes.
struct _purifyproductinfo {
    static constexpr size_t kSize = 64;

    uint8_t ProductID[12] = {};   // 0: device id bytes
    char ProductSN[20] = {};      // 12: serial number, one ASCII character per byte
    uint16_t ProductModelNo = 0;  // 32
    int16_t ProductHwVer = 0;     // 34: C1 hardware version
    int16_t LocalFwVer = 0;       // 36: C1 firmware version
    int16_t LocalBLVer = 0;       // 38: C1 bootloader version
    int16_t ProtocolVer = 0;      // 40: C1 protocol version
    int16_t ManfcConfigVer = 0;   // 42: C1 manufacture-configuration version
    uint8_t Filter3ID[8] = {};    // 44: third filter identifier
    uint8_t paramCheck = 0;       // 52
    int8_t retain[11] = {};       // 53

    // The record in the first 64 bytes; none when fewer are given.
    static std::optional<_purifyproductinfo> fromBytes(const uint8_t* data, size_t size);
    QByteArray toBytes() const;
};
static_assert(sizeof(_purifyproductinfo) == 64);
static_assert(offsetof(_purifyproductinfo, ProductModelNo) == 32);
static_assert(offsetof(_purifyproductinfo, Filter3ID) == 44);
static_assert(offsetof(_purifyproductinfo, paramCheck) == 52);

// Product information from a ventilation unit over Bluetooth: 64 bytes.
struct _ventilationproductinfo {
    static constexpr size_t kSize = 64;

    uint8_t ProductID[12] = {};   // 0
    char ProductSN[20] = {};      // 12
    uint16_t ProductModelNo = 0;  // 32
    int16_t ProductHwVer = 0;     // 34
    int16_t LocalFwVer = 0;       // 36
    int16_t LocalBLVer = 0;       // 38
    int16_t ProtocolVer = 0;      // 40
    int16_t ManfcConfigVer = 0;   // 42
    int8_t retain[10] = {};       // 44
    int16_t LocalFwID = 0;        // 54: C1 firmware id
    int8_t retain1[8] = {};       // 56

    static std::optional<_ventilationproductinfo> fromBytes(const uint8_t* data, size_t size);
    QByteArray toBytes() const;
};
static_assert(sizeof(_ventilationproductinfo) == 64);
static_assert(offsetof(_ventilationproductinfo, LocalFwID) == 54);

// Byte order of 16- and 32-bit wire numbers (each its own inverse).
uint32_t ByteSwap32(uint32_t value);
uint16_t ByteSwap16(uint16_t value);

// Byte order of the product-information payloads, each its own inverse (wire <-> host).
// Swaps the six numbers at 32..42 and then clears `paramCheck`.
void SwapPurifyProductInfo(_purifyproductinfo* info);
// Swaps the six numbers at 32..42 and the firmware id at 54.
_ventilationproductinfo* SwapVentilationProductInfo(_ventilationproductinfo* info);
