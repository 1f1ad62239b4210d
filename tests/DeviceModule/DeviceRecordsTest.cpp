/*
 * Checks what the records hold before any decoding. Ventilation air volumes start as not reported.
 * Each purifier bundle owns fresh parts. IDs and serials are null, fields are zero, and an empty
 * AQI point has an invalid time.
 */
#include "weather/AQITimeNode.h"
#include "DeviceModule/PurifyRealtimeInfo.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(DeviceRecords, InitialValues)
{
    VentilationFactoryConfigrationInfo factory;
    // The volumes are unsigned with all bits set, so they read as -1 once cast to int64_t.
    EXPECT_EQ(int64_t(factory.MaxVentilationAirVolume()), -1);
    EXPECT_EQ(int64_t(factory.HighSpeedVentilationAirVolume()), -1);

    VXCPurifyAndControllerAnd9331Info purifier;
    ASSERT_TRUE(purifier.purifyProductInfo());
    ASSERT_TRUE(purifier.controllerProductInfo());
    ASSERT_TRUE(purifier.nm9331ProductInfo());
    EXPECT_TRUE(purifier.purifyProductInfo()->ProductSN().isNull());
    VXCPurifyAndControllerAnd9331Info other;
    EXPECT_NE(other.purifyProductInfo(), purifier.purifyProductInfo()) << "each bundle has parts of its own";

    VXVentilationAndControllerAnd9331Info ventilation;
    ASSERT_TRUE(ventilation.ventilationProductInfo());
    EXPECT_EQ(ventilation.ventilationProductInfo()->LocalFwID(), 0);

    PurifyRealtimeInfo state;
    EXPECT_TRUE(state.ProductID().isNull());
    EXPECT_EQ(state.LocalSmell(), 0);

    AQITimeNode point;
    EXPECT_FALSE(point.ndate().isValid());
    EXPECT_EQ(point.aqivalue(), 0);
}
