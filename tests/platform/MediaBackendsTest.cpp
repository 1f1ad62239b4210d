// The Qt backends of the media interfaces where no hardware is needed: a camera session refuses
// a camera that is not there and takes no still without one, and the rotation sensor's angles
// become the attitude's rotation matrix.
#include "platform/media/CameraSession.h"
#include "platform/media/MotionSource.h"
#include "plugins/media/QtMotionSource.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

TEST(MediaBackendsTest, ACameraSessionWithoutThatCameraTakesNothing)
{
    auto session = CameraSession::create();
    ASSERT_TRUE(session);
    QString error;
    EXPECT_FALSE(session->setInput({QStringLiteral("no-such-camera"), QStringLiteral("none"), CameraPosition::Back}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(session->input().isNull());
    session->startRunning();
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(session->canCaptureStill());
    EXPECT_EQ(session->captureStill(), -1);
    EXPECT_TRUE(session->setInput({}));
    for (const CameraDevice& device : session->videoDevices()) {
        EXPECT_FALSE(device.isNull());
        EXPECT_NE(device.position, CameraPosition::Unspecified) << "a camera without a side counts as a back camera";
    }
}

TEST(MediaBackendsTest, RotationAnglesBecomeAnOrthonormalAttitudeMatrix)
{
    struct Case {
        double x, y, z;
        std::array<double, 9> expected;
    };
    const Case cases[] = {
        {0, 0, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        // Upright in portrait: the device turned 90 degrees about its x axis.
        {90, 0, 0, {1, 0, 0, 0, 0, 1, 0, -1, 0}},
        {0, 0, 90, {0, 1, 0, -1, 0, 0, 0, 0, 1}},
        {0, 90, 0, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        const auto m = qtRotationMatrixFromAngles(c.x, c.y, c.z);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(m[i], c.expected[i], 1e-12) << i;
    }
    // Any angles: rows of unit length, at right angles.
    const auto m = qtRotationMatrixFromAngles(31, -47, 122);
    for (int r = 0; r < 3; ++r) {
        for (int s = 0; s < 3; ++s) {
            const double dot = m[3 * r] * m[3 * s] + m[3 * r + 1] * m[3 * s + 1] + m[3 * r + 2] * m[3 * s + 2];
            EXPECT_NEAR(dot, r == s ? 1.0 : 0.0, 1e-12);
        }
    }
}
