/*
 * Checks VXDevID's defaults, how it derives and caches a type number from the serial or the
 * Bluetooth name, the default Bluetooth password taken from the settings, and the plain VXDevice
 * storage. The number is cached the first time it is derived, so the order of setDevSN,
 * setDevBleName and typeNum calls decides the result.
 */
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"

#include "platform/foundation/Settings.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(VXDevID, PlainCreationDefaults)
{
    VXDevID id;
    EXPECT_TRUE(id.devID().isNull());
    EXPECT_TRUE(id.devSN().isNull());
    EXPECT_TRUE(id.devBleName().isNull());
    EXPECT_EQ(id.tag(), 0);
    EXPECT_EQ(id.AQIListType(), 0);
    EXPECT_EQ(id.AQILineType(), 1);
    EXPECT_FALSE(id.isDefaultSelected());
    EXPECT_EQ(id.blePassword(), QStringLiteral("731925"));
    EXPECT_EQ(id.typeNum(), 0);
}

// In these cases the number is the first four digits of a 12-digit serial, or of the digits after
// '@' in the Bluetooth name.
TEST(VXDevID, TypeNumberDerivation)
{
    {
        SCOPED_TRACE("from the serial number");
        VXDevID id;
        id.setDevSN("120112345678");
        EXPECT_EQ(id.typeNum(), 1201);
    }
    {
        SCOPED_TRACE("from the Bluetooth name alone");
        VXDevID id;
        id.setDevBleName("FAS@120112345678");
        EXPECT_EQ(id.typeNum(), 1201);
    }
    {
        // Order matters. Reading typeNum with only the name set caches 1201, and a short serial
        // set afterwards changes nothing. Setting the short serial first gives 0 even after the
        // name arrives, and only clearing the serial lets the name count.
        SCOPED_TRACE("a serial that gives nothing hides the Bluetooth name until it is cleared");
        VXDevID id;
        id.setDevBleName("FAS@120112345678");
        id.setDevSN("12011234");
        EXPECT_EQ(id.typeNum(), 1201) << "the name's number was cached first";

        VXDevID fresh;
        fresh.setDevSN("12011234");
        fresh.setDevBleName("FAS@120112345678");
        EXPECT_EQ(fresh.typeNum(), 0);
        fresh.setDevSN(QString());
        EXPECT_EQ(fresh.typeNum(), 1201) << "without a serial the name counts";
    }
    {
        // Once derived, the number stays through a new serial (1001 over 1201). Clearing the
        // serial lets it be derived again.
        SCOPED_TRACE("a cached number stays until the serial is cleared");
        VXDevID id;
        id.setDevSN("100112345678");
        EXPECT_EQ(id.typeNum(), 1001);
        id.setDevSN("120112345678");
        EXPECT_EQ(id.typeNum(), 1001);
        id.setDevSN(QString());
        id.setDevSN("120112345678");
        EXPECT_EQ(id.typeNum(), 1201);
    }
}

TEST(VXDevID, DefaultPasswordIsADeploymentSetting)
{
    // The setting is read when a VXDevID is made and by defaultBlePassword(). It is written back
    // to 731925 at the end, so later tests see the default that PlainCreationDefaults expects.
    platform::Settings::write(QStringLiteral("ble/defaultPassword"), QStringLiteral("000000"));
    VXDevID id;
    EXPECT_EQ(id.blePassword(), QStringLiteral("000000"));
    EXPECT_EQ(VXDevID::defaultBlePassword(), QStringLiteral("000000"));
    platform::Settings::write(QStringLiteral("ble/defaultPassword"), QStringLiteral("731925"));
}

TEST(VXDevice, BaseStorage)
{
    // A plain VXDevice has no identity, so DeviceID() is empty and isBleSetPasswordForConnect is
    // false.
    VXDevice device;
    EXPECT_FALSE(device.isBleSetPasswordForConnect());
    EXPECT_FALSE(device.DeviceID());
    device.setDeviceState(-1);
    device.setName("Living room");
    device.setBleSNString("100112345678");
    EXPECT_EQ(device.DeviceState(), -1);
    EXPECT_EQ(device.Name(), QStringLiteral("Living room"));
    EXPECT_EQ(device.BleSNString(), QStringLiteral("100112345678"));
    EXPECT_TRUE(device.wifilist().isEmpty());
}
