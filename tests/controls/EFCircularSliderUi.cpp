// The circular slider: clamping, the value/angle conversion, dragging round the ring with the
// snapping in the open quarter, events, and the drawing that is built once per size.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "controls/EFCircularSlider.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace platform;
using qbtest::UiDriver;

namespace {

// changed, down and up count the events the slider sends. up counts both TouchUpInside and
// TouchUpOutside because the two flags are ORed into one target. The default frame is 200 by 200.
struct Scene {
    VirtualClock clock;
    UIWindow window;
    EFCircularSlider* slider;
    int changed = 0;
    int down = 0;
    int up = 0;
    explicit Scene(const QRectF& frame = QRectF(40, 100, 200, 200))
    {
        window.setBackgroundColor(UIColor::colorWithHex(0x1d2633));
        slider = new EFCircularSlider(frame);
        window.addSubview(slider);
        window.show();
        slider->addTarget([this](UIControl*) { ++changed; }, UIControlEventValueChanged);
        slider->addTarget([this](UIControl*) { ++down; }, UIControlEventTouchDown);
        slider->addTarget([this](UIControl*) { ++up; }, UIControlEventTouchUpInside | UIControlEventTouchUpOutside);
    }
    // A point on a circle round the ring's centre, in the slider's coordinates; degrees grow
    // clockwise on screen from 3 o'clock. Touches land on whole points, which moves the
    // direction by up to a third of a degree at this radius: the cases aim at half degrees.
    QPointF at(double degrees, double radius = 90) const
    {
        // Screen y grows downward, so a positive sine puts the point below the centre, and growing
        // degrees turn clockwise.
        const double a = degrees * std::numbers::pi / 180;
        const QPointF c(slider->frameWidth() / 2, slider->frameHeight() / 2);
        return c + QPointF(std::cos(a), std::sin(a)) * radius;
    }
    // Press at one place of the ring, move to `degrees` and let go.
    void dragTo(double startDegrees, double degrees)
    {
        // One press, a single move and a release at the target, so a drag sends exactly one
        // ValueChanged.
        UiDriver::press(slider, at(startDegrees));
        UiDriver::move(slider, at(degrees));
        UiDriver::release(slider, at(degrees));
    }
};

} // namespace

// Before drawing, the ring is 120 / 2 - 8 / 2 - 10 = 46, and the centre is the middle of the 200
// by 120 frame.
TEST(EFCircularSliderTest, StartsWithItsDefaults)
{
    EFCircularSlider slider(QRectF(0, 0, 200, 120));
    EXPECT_EQ(slider.minimumValue(), 0);
    EXPECT_EQ(slider.maximumValue(), 100);
    EXPECT_EQ(slider.currentValue(), 0);
    EXPECT_EQ(slider.lineWidth(), 8);
    EXPECT_EQ(slider.filledColor(), UIColor::redColor());
    EXPECT_EQ(slider.unfilledColor(), UIColor::blackColor());
    EXPECT_EQ(slider.handleColor(), UIColor::redColor());
    EXPECT_EQ(slider.handleType(), 4);
    EXPECT_EQ(slider.handleDiameter(), 8);
    EXPECT_EQ(slider.labelColor(), UIColor::redColor());
    EXPECT_FALSE(slider.snapToLabels());
    EXPECT_EQ(slider.backgroundColor().alpha(), 0);
    // The touch ring of a frame before any drawing: height / 2 - lineWidth / 2 - 10.
    EXPECT_EQ(slider.radius(), 60 - 4 - 10);
    EXPECT_EQ(slider.circleCenterPoint(), QPointF(100, 60));
}

// The value is clamped into [min, max], e.g. 150 becomes 100 and 10 becomes 20 on 20..80. A target
// for all events counts nothing, so setting the value in code sends no event.
TEST(EFCircularSliderTest, SettingTheValueClampsItAndSendsNothing)
{
    const struct {
        float min, max, set, stored;
    } cases[] = {
        {0, 100, 150, 100}, {0, 100, -5, 0}, {0, 100, 42.5f, 42.5f}, {20, 80, 10, 20}, {20, 80, 95, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1..%2 set %3").arg(c.min).arg(c.max).arg(c.set).toStdString());
        EFCircularSlider slider(QRectF(0, 0, 200, 200));
        int events = 0;
        slider.addTarget([&](UIControl*) { ++events; }, UIControlEventAllEvents);
        slider.setMinimumValue(c.min);
        slider.setMaximumValue(c.max);
        slider.setCurrentValue(c.set);
        EXPECT_FLOAT_EQ(slider.currentValue(), c.stored);
        EXPECT_EQ(events, 0);
    }
}

// The arc spans 270 degrees and the angle is truncated to whole degrees: 37 gives 99.9, stored as
// 99; 1 gives 2.7, stored as 2; 66.67 gives 180.009, stored as 180; 99.9 gives 269.73, stored as
// 269.
TEST(EFCircularSliderTest, ValuesBecomeWholeDegreesOfTheArc)
{
    const struct {
        float value;
        int degrees;
    } cases[] = {{0, 0}, {50, 135}, {37, 99}, {100, 270}, {1, 2}, {66.67f, 180}, {99.9f, 269}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EFCircularSlider slider(QRectF(0, 0, 200, 200));
        slider.setCurrentValue(c.value);
        EXPECT_EQ(slider.RelativeAngle(), c.degrees);
        EXPECT_EQ(slider.angleFromValue(), float(c.degrees));
    }
}

// With a maximum of 0, the angle stays 0 even for -5, which lies inside the range, and the
// progress stroke ends at 0. The drawing is still produced.
TEST(EFCircularSliderTest, AMaximumOfZeroLeavesTheArcEmpty)
{
    EFCircularSlider slider(QRectF(0, 0, 200, 200));
    slider.setMinimumValue(-10);
    slider.setMaximumValue(0);
    slider.setCurrentValue(-5);
    EXPECT_EQ(slider.RelativeAngle(), 0);
    EXPECT_EQ(slider.angleFromValue(), 0);
    slider.setCurrentValue(0);
    EXPECT_EQ(slider.RelativeAngle(), 0);
    // It still draws.
    EXPECT_FALSE(slider.snapshotImage().isNull());
    EXPECT_EQ(slider.progressStrokeEnd(), 0);
}

// Each drag starts at 200 degrees. The absolute angle is the screen angle, truncated; the relative
// angle is that minus 90, so the arc starts straight down and runs clockwise to 3 o'clock. The
// value is relative / 270 * 100: 180 gives 66.67 and 1 gives 0.37.
TEST(EFCircularSliderUi, DraggingRoundTheRingMovesTheValueInWholeDegrees)
{
    const struct {
        const char* where;
        double degrees; // on screen, clockwise from 3 o'clock
        int absolute;
        int relative;
        float value;
    } cases[] = {
        {"12 o'clock", 270.5, 270, 180, 66.666664f},
        {"9 o'clock", 180.5, 180, 90, 33.333332f},
        {"just left of straight down", 91.5, 91, 1, 0.37037036f},
        {"just above 3 o'clock", 359.5, 359, 269, 99.62963f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Scene s;
        s.dragTo(200, c.degrees);
        EXPECT_EQ(s.slider->AbsoluteAngle(), c.absolute);
        EXPECT_EQ(s.slider->RelativeAngle(), c.relative);
        EXPECT_EQ(s.slider->fixedAngle(), c.relative);
        EXPECT_FLOAT_EQ(s.slider->currentValue(), c.value);
    }
}

// Screen angles from 0 to 90, between 3 o'clock and straight down, lie outside the arc. A finger
// there moves the value to an end chosen by the value before the touch: 49.9 and 20 go to 0, while
// 50 and 80 go to 100. Each press starts 3 degrees before the target.
TEST(EFCircularSliderUi, AFingerInTheOpenQuarterSnapsToTheNearerEnd)
{
    const struct {
        float before;
        double degrees;
        float after;
    } cases[] = {
        {20, 45.5, 0}, {80, 45.5, 100}, {50, 45.5, 100}, {20, 90.5, 0}, {80, 90.5, 100}, {49.9f, 10.5, 0}, {20, 0.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2 degrees").arg(c.before).arg(c.degrees).toStdString());
        Scene s;
        s.slider->setCurrentValue(c.before);
        UiDriver::press(s.slider, s.at(c.degrees - 3));
        UiDriver::move(s.slider, s.at(c.degrees));
        UiDriver::release(s.slider, s.at(c.degrees));
        EXPECT_FLOAT_EQ(s.slider->currentValue(), c.after);
        EXPECT_EQ(s.slider->RelativeAngle(), c.after == 0 ? 0 : 270);
    }
}

// A tap sends TouchDown and a touch-up but no ValueChanged. The moves at 190.5, 200.5 and so on up
// to 260.5 are eight moves, each sending ValueChanged, and the last gives 260 - 90 = 170.
TEST(EFCircularSliderUi, EveryMoveSendsValueChangedButATapSendsNone)
{
    Scene s;
    UiDriver::tap(s.slider, s.at(180));
    EXPECT_EQ(s.changed, 0);
    EXPECT_EQ(s.down, 1);
    EXPECT_EQ(s.up, 1);
    EXPECT_EQ(s.slider->currentValue(), 0);

    UiDriver::press(s.slider, s.at(180));
    for (double d = 190.5; d <= 261; d += 10)
        UiDriver::move(s.slider, s.at(d));
    UiDriver::release(s.slider, s.at(260.5));
    EXPECT_EQ(s.changed, 8);
    EXPECT_EQ(s.slider->RelativeAngle(), 170);
}

// At radius 20, far inside the 95-point ring, the move changes nothing, yet ValueChanged is still
// sent once.
TEST(EFCircularSliderUi, ATouchNearTheCentreChangesNothingButIsStillReported)
{
    {
        Scene s;
        s.slider->setCurrentValue(40);
        UiDriver::press(s.slider, s.at(270, 20));
        UiDriver::move(s.slider, s.at(300, 20));
        UiDriver::release(s.slider, s.at(300, 20));
        EXPECT_EQ(s.changed, 1);
        EXPECT_FLOAT_EQ(s.slider->currentValue(), 40);
    }
    // On a ring thinner than its line every touch counts, but the very centre has no
    // direction: it is ignored the same way.
    Scene small(QRectF(40, 100, 40, 40));
    small.slider->setCurrentValue(40);
    UiDriver::press(small.slider, QPointF(23, 20));
    UiDriver::move(small.slider, QPointF(20, 20));
    UiDriver::release(small.slider, QPointF(20, 20));
    EXPECT_EQ(small.changed, 1);
    EXPECT_FLOAT_EQ(small.slider->currentValue(), 40);
}

// Only a change of size rebuilds the drawing; a new value only changes the stroke end, relative /
// 270: 135 / 270 = 0.5, then 99 / 270. At 160 points the ring is 80 - 4 - 1 = 75, so the full path
// is 150 wide.
TEST(EFCircularSliderUi, TheDrawingIsBuiltOncePerSize)
{
    Scene s;
    s.slider->setCurrentValue(50);
    UiDriver::grab(s.slider);
    const int built = s.slider->drawingBuildCount();
    EXPECT_GE(built, 1);
    EXPECT_DOUBLE_EQ(s.slider->progressStrokeEnd(), 0.5);
    // The drawing's ring: height / 2 - lineWidth / 2 - 1.
    EXPECT_EQ(s.slider->radius(), 100 - 4 - 1);

    s.slider->setCurrentValue(37);
    UiDriver::grab(s.slider);
    EXPECT_EQ(s.slider->drawingBuildCount(), built);
    EXPECT_DOUBLE_EQ(s.slider->progressStrokeEnd(), 99.0 / 270);

    s.slider->setFrame(QRectF(40, 100, 160, 160));
    UiDriver::grab(s.slider);
    EXPECT_EQ(s.slider->drawingBuildCount(), built + 1);
    EXPECT_EQ(s.slider->radius(), 80 - 4 - 1);
    EXPECT_EQ(s.slider->fullpath().boundingRect().width(), 2 * 75);
}

// The ring radius is 125 - 14 / 2 - 1 = 117. A value of 62 gives 167 relative degrees, so the fill
// covers screen angles 90 to 257. That puts 180 in the fill, 350 on the bare track and 45 in the
// gap.
TEST(EFCircularSliderUi, DrawsTheTrackAndTheGradientUpToTheValue)
{
    Scene s(QRectF(60, 120, 250, 250));
    s.slider->setLineWidth(14);
    s.slider->setUnfilledColor(UIColor::colorWithHex(0x3a4656));
    s.slider->setCurrentValue(62);
    UiDriver::saveScreenshot(&s.window, QStringLiteral("controls-circular-slider"));
    const QImage image = UiDriver::grab(s.slider);
    const double r = 125 - 7 - 1;
    const QPointF c(125, 125);
    auto ring = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return c + QPointF(std::cos(a), std::sin(a)) * r;
    };
    // Filled at 9 o'clock (inside the value), track only at 3 o'clock and nothing in the gap.
    const QColor filled = UiDriver::pixel(image, ring(180));
    const QColor track = UiDriver::pixel(image, ring(350));
    const QColor gap = UiDriver::pixel(image, ring(45));
    EXPECT_GT(filled.blue(), 180) << filled.name().toStdString();
    EXPECT_EQ(track, UIColor::colorWithHex(0x3a4656));
    EXPECT_EQ(gap.alpha(), 0);
}
