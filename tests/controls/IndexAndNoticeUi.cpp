// The section index over a table (reporting at once or when the finger lifts, touches away
// from its column going through, the curtain staying or going) and the notice's fade in,
// stay, fade out and self-removal on the virtual clock.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "controls/NotifyHUD.h"
#include "controls/SectionIndexView.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

// Returns the index it is asked about unchanged and records it, so chosen lists every report in
// order.
struct Letters : SectionIndexViewDataSource {
    QStringList titles{"A", "B", "C", "D", "E", "F", "G", "H"};
    QList<int64_t> chosen;
    QStringList sectionIndexTitlesForIndexView(SectionIndexView*) override { return titles; }
    int64_t sectionForSectionIndexTitle(SectionIndexView*, const QString&, int64_t index) override
    {
        chosen << index;
        return index;
    }
};

// The index is added after the plain view, so it lies on top; both cover the whole window width.
struct Scene {
    VirtualClock clock;
    UIWindow window;
    Letters letters;
    SectionIndexView* index = new SectionIndexView(QRectF(0, 0, 375, 400));
    UIView* below = new UIView(QRectF(0, 0, 375, 400));
    Scene()
    {
        window.setBackgroundColor(UIColor::whiteColor());
        window.addSubview(below);
        window.addSubview(index);
        index->setDataSource(&letters);
        index->refreshIndexItems();
        window.makeKeyAndVisible();
    }
    // The centre of item i's frame, used so each touch lands on a known title.
    QPointF at(int64_t i) const { return index->itemFrame(i).center(); }
};

} // namespace

// With afterPan, only the last item (5) is reported, when the finger lifts. Without it, each new
// item is reported as it is reached: 1 at the press, then 2 and 5; the one-point move stays on
// item 2 and adds no report. After the lift, touchedIndex is zero.
TEST(SectionIndexViewUi, AFingerAcrossTheColumnReportsAtOnceOrWhenItLifts)
{
    for (const bool afterPan : {true, false}) {
        SCOPED_TRACE(afterPan);
        Scene s;
        s.index->getSelectedItemsAfterPanGestureIsFinished = afterPan;
        UiDriver::press(s.index, s.at(1));
        UiDriver::move(s.index, s.at(2));
        UiDriver::move(s.index, s.at(2) + QPointF(0, 1));
        UiDriver::move(s.index, s.at(5));
        EXPECT_EQ(s.index->touchedIndex(), 5);
        EXPECT_TRUE(s.index->isCurtainShown());
        UiDriver::release(s.index, s.at(5));
        EXPECT_EQ(s.letters.chosen, afterPan ? QList<int64_t>{5} : (QList<int64_t>{1, 2, 5}));
        EXPECT_FALSE(s.index->touchedIndex());
    }
}

// Taps above and below the titles go to the first and last item (0 and 7). With curtainStays the
// curtain remains after the tap. With a 0.3 fade it is gone by 0.35 s, and with a fade of 0 it
// goes when the finger lifts. With no titles, the column's touches reach the view below.
TEST(SectionIndexViewUi, OnlyTheColumnTakesTouchesAndTheCurtainStaysOrGoes)
{
    Scene s;
    EXPECT_EQ(s.window.hitTest(QPointF(100, 100)), s.below) << "the table below gets the touch";
    EXPECT_EQ(s.window.hitTest(QPointF(370, 100)), s.index);
    // Above and below the titles the finger takes the nearest one.
    UiDriver::tap(s.index, QPointF(370, 1));
    UiDriver::tap(s.index, QPointF(370, 399));
    EXPECT_EQ(s.letters.chosen, (QList<int64_t>{0, 7}));

    s.index->curtainStays = true;
    UiDriver::tap(s.index, s.at(3));
    EXPECT_TRUE(s.index->isCurtainShown());
    UiDriver::saveScreenshot(&s.window, QStringLiteral("controls-section-index-curtain"));
    s.index->curtainStays = false;
    s.index->curtainFade = 0.3;
    UiDriver::tap(s.index, s.at(4));
    EXPECT_TRUE(s.index->isCurtainShown());
    UiDriver::advance(0.35);
    EXPECT_FALSE(s.index->isCurtainShown());
    s.index->curtainFade = 0;
    UiDriver::tap(s.index, s.at(4));
    EXPECT_FALSE(s.index->isCurtainShown());

    // No titles: nothing takes touches.
    s.letters.titles.clear();
    s.index->refreshIndexItems();
    EXPECT_EQ(s.window.hitTest(QPointF(370, 100)), s.below);
}

// Half a second in, the notice is fully shown. At 1.7 s it still exists and is animating, with the
// callback not yet run. By 2.1 s, and after settle, the callback has run and the QPointer is null
// because the notice removed itself. The ASSERT stops the test before the pointer is used if the
// notice is gone too early.
TEST(NotifyHUDUi, FadesInStaysFadesOutAndGoes)
{
    VirtualClock clock;
    UIWindow window;
    window.makeKeyAndVisible();
    QPointer<NotifyHUD> notice = NotifyHUD::notifyHUDWithImage(UIImage(), QStringLiteral("Added 北京"));
    window.addSubview(notice);
    bool done = false;
    notice->presentWithDuration(1.0, 0.5, [&] { done = true; });
    EXPECT_TRUE(notice->isAnimating());
    UiDriver::advance(0.5);
    EXPECT_DOUBLE_EQ(notice->presentationAlpha(), 1.0);
    UiDriver::advance(1.2);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isAnimating());
    EXPECT_FALSE(done);
    UiDriver::advance(0.4);
    qbtest::settle();
    EXPECT_TRUE(done);
    EXPECT_FALSE(notice) << "it takes itself away";
}
