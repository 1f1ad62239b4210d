// The watch's controls on a page of the page host, driven by synthetic taps and drags:
// buttons, switches and sliders run their actions (and disabled ones do not), labels carry
// rich colours, images come from the bundle by name.
#include "tests/watchkit/SinglePageTest.h"

#include "tests/support/TestSupport.h"
#include "tests/support/WatchDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/watchkit/WKInterfaceButton.h"
#include "platform/watchkit/WKInterfaceController.h"
#include "platform/watchkit/WKInterfaceGroup.h"
#include "platform/watchkit/WKInterfaceImage.h"
#include "platform/watchkit/WKInterfaceLabel.h"
#include "platform/watchkit/WKInterfaceSlider.h"
#include "platform/watchkit/WKInterfaceSwitch.h"
#include "platform/watchkit/WKPageHost.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <memory>

using namespace platform;
using qbtest::WatchDriver;

namespace {

// The fixture gives every test a fresh shown host with one page. add() inserts into the content
// group and lays out at once, so geometry can be read right after.
class WatchControlsUi : public qbtest::SinglePageTest {};

TEST_F(WatchControlsUi, AButtonRunsItsActionOnATapOnly)
{
    auto* button = add(new WKInterfaceButton(QStringLiteral("Auto")));
    auto* other = add(new WKInterfaceButton(QStringLiteral("Sleep")));
    int taps = 0;
    button->setAction([&] { ++taps; });
    // Every later step relies on taps reaching this button, so a failed first tap stops the test.
    ASSERT_TRUE(WatchDriver::tap(button));
    EXPECT_EQ(taps, 1);

    WatchDriver::tap(other);
    EXPECT_EQ(taps, 1) << "a tap on another button";

    // Pressed, the button shows it; a finger that wanders off is no tap.
    const QPointF c = WatchDriver::pointInHost(button, QPointF(button->width() / 2.0, button->height() / 2.0));
    // press, move and release drive the host in host coordinates, which pointInHost derives from
    // the button's centre. A 30-point move leaves the button and cancels the press. The release
    // then lands back on the centre yet counts as no tap.
    WatchDriver::press(host.get(), c);
    EXPECT_TRUE(button->isPressed());
    WatchDriver::move(host.get(), c + QPointF(0, 30));
    EXPECT_FALSE(button->isPressed());
    WatchDriver::release(host.get(), c);
    EXPECT_EQ(taps, 1);

    // A small wobble of the finger is still a tap.
    WatchDriver::press(host.get(), c);
    // A (3,2) wobble stays within the tap's allowance, so press, move and release still count as
    // one tap.
    WatchDriver::move(host.get(), c + QPointF(3, 2));
    WatchDriver::release(host.get(), c + QPointF(3, 2));
    EXPECT_EQ(taps, 2);

    // A disabled button shows no press and runs no action. controlAt also returns null, so
    // hit-testing itself skips disabled controls rather than the button filtering taps.
    button->setEnabled(false);
    WatchDriver::tap(button);
    EXPECT_EQ(taps, 2) << "a disabled button ignores taps";
    WatchDriver::press(host.get(), c);
    EXPECT_FALSE(button->isPressed());
    WatchDriver::release(host.get(), c);
    EXPECT_EQ(host->controlAt(c), nullptr);
}

TEST_F(WatchControlsUi, ASwitchFlipsOnATapAndReportsItsNewState)
{
    auto* power = add(new WKInterfaceSwitch(QStringLiteral("Power")));
    QList<bool> reported;
    power->setAction([&](bool on) { reported.append(on); });
    // The first tap at the centre turns the switch on and the second, at (10,10) inside it, turns
    // it off. The action receives the state after the flip.
    WatchDriver::tap(power);
    WatchDriver::tap(power, QPointF(10, 10));
    EXPECT_EQ(reported, QList<bool>({true, false}));
    EXPECT_FALSE(power->isOn());

    power->setOn(true);
    EXPECT_EQ(reported.size(), 2) << "the program setting it runs no action";
    EXPECT_TRUE(power->isOn());

    power->setEnabled(false);
    WatchDriver::tap(power);
    EXPECT_TRUE(power->isOn()) << "a disabled switch ignores taps";
    EXPECT_EQ(reported.size(), 2);
}

// A range of 0–100 over 100 steps makes one step worth 1. From 99, the first plus tap reaches 100
// and reports it. The second would pass the maximum, so the value stays and no action runs. Two
// minus taps then report 99 and 98.
TEST_F(WatchControlsUi, ASliderStepsWithItsKeysWithinItsLimits)
{
    auto* fan = add(new WKInterfaceSlider());
    fan->setMinimum(0);
    fan->setMaximum(100);
    fan->setNumberOfSteps(100);
    fan->setValue(99);
    QList<float> reported;
    fan->setAction([&](float v) { reported.append(v); });

    const QPointF plus = fan->incrementRect().center();
    const QPointF minus = fan->decrementRect().center();
    WatchDriver::tap(fan, plus);
    WatchDriver::tap(fan, plus);
    EXPECT_EQ(reported, QList<float>({100})) << "no change past the maximum, so no action";
    WatchDriver::tap(fan, minus);
    WatchDriver::tap(fan, minus);
    EXPECT_EQ(reported, QList<float>({100, 99, 98}));
    EXPECT_EQ(fan->value(), 98);

    // setValue clamps silently: 250 becomes 100 and −3 becomes 0, and neither runs the action.
    fan->setValue(250);
    EXPECT_EQ(fan->value(), 100) << "the program's value is kept within the limits";
    fan->setValue(-3);
    EXPECT_EQ(fan->value(), 0);
    EXPECT_EQ(reported.size(), 3) << "setValue runs no action";

    fan->setEnabled(false);
    WatchDriver::tap(fan, plus);
    EXPECT_EQ(fan->value(), 0) << "a disabled slider ignores taps";
    EXPECT_EQ(reported.size(), 3);
}

TEST_F(WatchControlsUi, ASliderBarTapLandsOnAStepOrAnywhereWhenContinuous)
{
    auto* slider = add(new WKInterfaceSlider());
    struct Case {
        const char* what;
        float min, max;
        int steps;
        bool continuous;
        double fraction;
        float expected;
    };
    const Case cases[] = {
        {"four steps of a quarter", 0, 1, 4, false, 0.6, 0.5f},
        {"ten steps", 0, 100, 10, false, 0.57, 60},
        {"continuous", 0, 100, 100, true, 0.579, 57.9f},
        {"the bar's end", 0, 100, 10, false, 0.99, 100},
    };
    // The action outlives the loop (the last tap below still runs it): what it writes to
    // must too.
    float reported = -1;
    slider->setAction([&](float v) { reported = v; });
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        slider->setMinimum(k.min);
        slider->setMaximum(k.max);
        slider->setNumberOfSteps(k.steps);
        slider->setContinuous(k.continuous);
        // Resetting the value and the reported number before each tap makes the result depend on
        // this tap alone, and lets no stale report pass the equality check.
        slider->setValue(k.min);
        reported = -1;
        const QRectF bar = slider->barRect();
        WatchDriver::tap(slider, QPointF(bar.left() + bar.width() * k.fraction, bar.center().y()));
        // The tolerance is the part of the range that one point of bar width covers.
        EXPECT_NEAR(slider->value(), k.expected, (k.max - k.min) / bar.width());
        EXPECT_EQ(reported, slider->value());
    }
    // With quarter steps, one plus-key tap moves by exactly one step, and stepSize reports (max −
    // min) / steps = 0.25.
    slider->setMinimum(0);
    slider->setMaximum(1);
    slider->setNumberOfSteps(4);
    slider->setValue(0);
    WatchDriver::tap(slider, slider->incrementRect().center());
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    EXPECT_FLOAT_EQ(reported, 0.25f);
    EXPECT_FLOAT_EQ(slider->stepSize(), 0.25f);
}

TEST_F(WatchControlsUi, LabelsCarryPlainOrRichColours)
{
    // Plain text defaults to white. setTextColor then applies to every character index.
    auto* label = add(new WKInterfaceLabel(QStringLiteral("42")));
    EXPECT_EQ(label->textColor(), QColor(255, 255, 255)) << "white on the watch's black";
    label->setTextColor(QColor(0x70, 0xc1, 0x29));
    EXPECT_EQ(label->colorAtIndex(1), QColor(0x70, 0xc1, 0x29));

    // The grey run "AQI " covers indices 0–3 and the blue "30" starts at index 4. text() returns
    // the joined plain string.
    WKAttributedString rich(QStringLiteral("AQI "), QColor(128, 128, 128));
    rich.append(QStringLiteral("30"), WKTextAttributes{QColor(0, 0x98, 0xe1), std::nullopt});
    label->setAttributedText(rich);
    EXPECT_TRUE(label->hasAttributedText());
    EXPECT_EQ(label->text(), "AQI 30");
    EXPECT_EQ(label->colorAtIndex(0), QColor(128, 128, 128));
    EXPECT_EQ(label->colorAtIndex(4), QColor(0, 0x98, 0xe1));
    EXPECT_EQ(label->attributedText(), rich);

    // Plain text discards the runs, and every index falls back to the colour setTextColor gave
    // earlier.
    label->setText(QStringLiteral("--"));
    EXPECT_FALSE(label->hasAttributedText()) << "plain text replaces the attributed text";
    EXPECT_EQ(label->colorAtIndex(0), QColor(0x70, 0xc1, 0x29));

    // Pixels: the value drawn in its band colour.
    label->setFont(WKSystemFont(30, QFont::Bold));
    label->setAttributedText(WKAttributedString(QStringLiteral("88"), QColor(0xc1, 0x4a, 0x3a)));
    // The grab renders the whole host. Pixels inside the label's frame count only if each channel
    // is within 12 of the band colour, so antialiased edges are left out. More than 20 such pixels
    // shows the digits were drawn in that colour.
    const QImage image = WatchDriver::grab(host.get());
    int banded = 0;
    const QRectF frame(WatchDriver::pointInHost(label, QPointF(0, 0)), QSizeF(label->size()));
    for (int y = int(frame.top()); y < frame.bottom(); ++y)
        for (int x = int(frame.left()); x < frame.right(); ++x) {
            const QColor c = WatchDriver::pixel(image, QPointF(x, y));
            if (std::abs(c.red() - 0xc1) < 12 && std::abs(c.green() - 0x4a) < 12 && std::abs(c.blue() - 0x3a) < 12)
                ++banded;
        }
    EXPECT_GT(banded, 20);
}

TEST_F(WatchControlsUi, LongTextEndsInAnEllipsisOrWrapsWhenAllowed)
{
    // A one-line label is capped at the 156-point screen width, and the text that does not fit is
    // cut to end in U+2026.
    auto* label = add(new WKInterfaceLabel(QStringLiteral("Indoor air is being cleaned very thoroughly today")));
    EXPECT_LE(label->width(), 156);
    EXPECT_TRUE(label->displayedText().endsWith(QChar(0x2026))) << label->displayedText().toStdString();
    const int oneLine = label->height();
    // Zero lines means no limit: the label grows to at least two lines (less 4 points of slack)
    // and shows its whole text.
    label->setNumberOfLines(0);
    // Changing the line count only marks the layout. layoutIfNeeded applies it now rather than on
    // the next turn.
    host->layoutIfNeeded();
    EXPECT_GT(label->height(), 2 * oneLine - 4);
    EXPECT_EQ(label->displayedText(), label->text());

    // Line breaks count, and a one-line label shows only the first line.
    label->setText(QStringLiteral("Filter 1\nFilter 2"));
    host->layoutIfNeeded();
    EXPECT_NEAR(label->height(), 2 * oneLine, 4);
    label->setNumberOfLines(1);
    host->layoutIfNeeded();
    EXPECT_EQ(label->height(), oneLine);
    EXPECT_TRUE(label->displayedText().startsWith(QStringLiteral("Filter 1")));
    EXPECT_FALSE(label->displayedText().contains(QStringLiteral("Filter 2")));
}

TEST_F(WatchControlsUi, ImagesComeFromTheBundleByName)
{
    auto* image = add(new WKInterfaceImage());
    // With its extension, the name resolves to the bundle's root picture. The bare name resolves
    // first to the drawing in the watch folder.
    image->setImageNamed(QStringLiteral("32晴朗.png"));
    host->layoutIfNeeded();
    ASSERT_FALSE(image->image().isNull());
    EXPECT_EQ(image->imageName(), "32晴朗.png");
    // A name with its extension finds that kind of file only: the bundle's picture, although
    // the watch's folder has a drawing of the same name, which the bare name finds first.
    EXPECT_EQ(WKImage::pathForImageNamed(QStringLiteral("32晴朗.png")), Paths::bundle() + QStringLiteral("/32晴朗.png"));
    EXPECT_FALSE(image->image().isVector());
    EXPECT_EQ(WKImage::pathForImageNamed(QStringLiteral("32晴朗")), Paths::bundle() + QStringLiteral("/watch/32晴朗.svg"));
    EXPECT_TRUE(WKImage::imageNamed(QStringLiteral("32晴朗")).isVector());
    EXPECT_EQ(image->width(), 128) << "as big as its picture within the screen";

    // A picture of the watch's own folder, at the watch's scale, and a drawing.
    QTemporaryDir bundle;
    // The temporary bundle holds a 40×20 @2x picture, shown as 20×10 points, and a 30×30 SVG that
    // keeps its declared size. The bundle variable is saved before it is redirected and put back
    // at the end.
    QDir(bundle.path()).mkpath(QStringLiteral("watch"));
    QImage twoX(40, 20, QImage::Format_ARGB32);
    twoX.fill(QColor(0, 0x98, 0xe1));
    ASSERT_TRUE(twoX.save(bundle.path() + QStringLiteral("/watch/icon_Logo_White@2x.png")));
    QFile svg(bundle.path() + QStringLiteral("/SunnyDolls_good.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30"><circle cx="15" cy="15" r="14" fill="#cfc520"/></svg>)");
    svg.close();
    const QByteArray saved = qgetenv("QUELLBREEZE_BUNDLE");
    qputenv("QUELLBREEZE_BUNDLE", bundle.path().toUtf8());
    image->setImageNamed(QStringLiteral("icon_Logo_White"));
    EXPECT_EQ(image->image().size(), QSizeF(20, 10));
    auto* doll = add(new WKInterfaceImage());
    doll->setImageNamed(QStringLiteral("SunnyDolls_good"));
    EXPECT_TRUE(doll->image().isVector());
    EXPECT_EQ(doll->image().size(), QSizeF(30, 30));

    // A missing name, a path that climbs out with "..", and a null name each clear the image and
    // its name instead of keeping the previous one.
    for (const QString& name : {QStringLiteral("missing"), QStringLiteral("../watch/icon_Logo_White"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        doll->setImageNamed(name);
        EXPECT_TRUE(doll->image().isNull());
        EXPECT_EQ(doll->imageName(), QString());
    }
    qputenv("QUELLBREEZE_BUNDLE", saved);
}

} // namespace
