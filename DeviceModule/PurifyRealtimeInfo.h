#pragma once
// Live state of a device as decoded from its state messages: PurifyRealtimeInfo for a
// purifier, VentilationRealtimeInfo for a ventilation unit. Plain records: every number
// starts at 0 and the device id at none; nothing checks the values.

#include "DeviceModule/DeviceRecord.h"

#include <QString>

#include <cstdint>

class PurifyRealtimeInfo : public DeviceRecord {
    VX_RECORD_FIELD(QString, ProductID, setProductID, {})              // 24 hex digits
    VX_RECORD_FIELD(int8_t, PowerState, setPowerState, 0)              // 0 off, 1 on
    VX_RECORD_FIELD(int8_t, LockState, setLockState, 0)                // child lock
    VX_RECORD_FIELD(int8_t, RunMode, setRunMode, 0)                    // 2 high speed, 3 manual
    VX_RECORD_FIELD(int32_t, LocalAirQuantity, setLocalAirQuantity, 0) // fan level
    VX_RECORD_FIELD(int32_t, LocalAQI, setLocalAQI, 0)
    VX_RECORD_FIELD(int32_t, LocalDust, setLocalDust, 0)
    VX_RECORD_FIELD(int32_t, LocalSmell, setLocalSmell, 0)
    VX_RECORD_FIELD(int32_t, LocalTemp, setLocalTemp, 0)               // tenths of a degree C
    VX_RECORD_FIELD(int32_t, LocalHumidity, setLocalHumidity, 0)       // tenths of a percent
    VX_RECORD_FIELD(uint8_t, Filter1State, setFilter1State, 0)
    VX_RECORD_FIELD(uint8_t, Filter2State, setFilter2State, 0)
    VX_RECORD_FIELD(uint8_t, Filter3State, setFilter3State, 0)
    VX_RECORD_FIELD(uint8_t, Filter1ShowState, setFilter1ShowState, 0)
    VX_RECORD_FIELD(uint8_t, Filter2ShowState, setFilter2ShowState, 0)
    VX_RECORD_FIELD(uint8_t, Filter3ShowState, setFilter3ShowState, 0)
    VX_RECORD_FIELD(int8_t, HardwareFault, setHardwareFault, 0)
    VX_RECORD_FIELD(int32_t, DustConcentration, setDustConcentration, 0)
    VX_RECORD_FIELD(int32_t, SmellConcentration, setSmellConcentration, 0)
    VX_RECORD_FIELD(int32_t, hadCleanVolume, setHadCleanVolume, 0)
    VX_RECORD_FIELD(int32_t, hadOutputVolume, setHadOutputVolume, 0)
    VX_RECORD_FIELD(int32_t, Filter1RemainDays, setFilter1RemainDays, 0)
    VX_RECORD_FIELD(int32_t, Filter2RemainDays, setFilter2RemainDays, 0)
    VX_RECORD_FIELD(int32_t, Filter3RemainDays, setFilter3RemainDays, 0)
    VX_RECORD_FIELD(int32_t, Filter1LifePercent, setFilter1LifePercent, 0)
    VX_RECORD_FIELD(int32_t, Filter2LifePercent, setFilter2LifePercent, 0)
    VX_RECORD_FIELD(int32_t, Filter3LifePercent, setFilter3LifePercent, 0)
};

class VentilationRealtimeInfo : public DeviceRecord {
    VX_RECORD_FIELD(QString, ProductID, setProductID, {})
    VX_RECORD_FIELD(int8_t, PowerState, setPowerState, 0)
    VX_RECORD_FIELD(int8_t, RunMode, setRunMode, 0)                    // 2 high speed, 3 manual
    VX_RECORD_FIELD(int32_t, LocalAirQuantity, setLocalAirQuantity, 0)
    VX_RECORD_FIELD(int8_t, HeaterState, setHeaterState, 0)            // auxiliary heater switch
    VX_RECORD_FIELD(uint8_t, CirculationMod, setCirculationMod, 0)     // air path mode
    VX_RECORD_FIELD(int8_t, LockState, setLockState, 0)
    VX_RECORD_FIELD(int32_t, LocalAQI, setLocalAQI, 0)
    VX_RECORD_FIELD(int32_t, PipeTemp, setPipeTemp, 0)
    VX_RECORD_FIELD(int32_t, IndoorTemp, setIndoorTemp, 0)             // tenths of a degree C
    VX_RECORD_FIELD(int32_t, LocalHumidity, setLocalHumidity, 0)       // tenths of a percent
    VX_RECORD_FIELD(int32_t, DustConcentration, setDustConcentration, 0)
    VX_RECORD_FIELD(int32_t, SmellConcentration, setSmellConcentration, 0)
    VX_RECORD_FIELD(int32_t, CO2Concentration, setCO2Concentration, 0) // ppm
    VX_RECORD_FIELD(int32_t, PM25ugperstere, setPM25ugperstere, 0)     // micrograms per m3
    VX_RECORD_FIELD(int32_t, HardwareFault, setHardwareFault, 0)
    VX_RECORD_FIELD(int8_t, AnionState, setAnionState, 0)
    VX_RECORD_FIELD(uint8_t, ValveMode, setValveMode, 0)
    VX_RECORD_FIELD(int8_t, HeaterEnableState, setHeaterEnableState, 0)
    VX_RECORD_FIELD(uint8_t, Filter1State, setFilter1State, 0)
    VX_RECORD_FIELD(uint8_t, Filter2State, setFilter2State, 0)
    VX_RECORD_FIELD(uint8_t, Filter3State, setFilter3State, 0)
    VX_RECORD_FIELD(uint8_t, Filter1ShowState, setFilter1ShowState, 0)
    VX_RECORD_FIELD(uint8_t, Filter2ShowState, setFilter2ShowState, 0)
    VX_RECORD_FIELD(uint8_t, Filter3ShowState, setFilter3ShowState, 0)
};
