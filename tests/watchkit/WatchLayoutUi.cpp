// Groups lay their objects out in rows and columns (spacing, insets, shares of the width,
// alignment, hidden objects), and a whole page renders at the watch's 156 x 195 points.
#include "tests/watchkit/SinglePageTest.h"

#include "tests/support/TestSupport.h"
#include "tests/support/WatchDriver.h"

#include "platform/foundation/Clock.h"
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

#include <memory>

using namespace platform;
using qbtest::WatchDriver;

namespace {

// Unlike add(), these tests fill groups through addObject and call layoutIfNeeded themselves once
// everything is in place.
class WatchLayoutUi : public qbtest::SinglePageTest {};

// The insets read top, left, bottom, right: the label sits at (5,3), the button is 156 − 5 − 9
// wide, and the column ends 7 below its last object. QRect's bottom() is the last row, hence each
// +1 before adding spacing or inset.
TEST_F(WatchLayoutUi, AColumnStacksItsObjectsWithSpacingAndInsets)
{
    auto* column = content->addObject(new WKInterfaceGroup(WKInterfaceGroupLayout::Vertical));
    column->setSpacing(4);
    column->setContentInset(WKEdgeInsets{3, 5, 7, 9});
    auto* label = column->addObject(new WKInterfaceLabel(QStringLiteral("Hi")));
    auto* button = column->addObject(new WKInterfaceButton(QStringLiteral("Go")));
    auto* fixed = column->addObject(new WKInterfaceLabel(QStringLiteral("x")));
    fixed->setWidth(40);
    fixed->setHeight(12);
    host->layoutIfNeeded();

    EXPECT_EQ(column->geometry(), QRect(0, 0, 156, column->height()));
    EXPECT_EQ(label->pos(), QPoint(5, 3));
    // Labels shrink to their text, while buttons stretch to the column's inner width.
    EXPECT_LT(label->width(), 40) << "a label is as wide as its text";
    EXPECT_EQ(button->geometry(), QRect(5, 3 + label->height() + 4, 156 - 5 - 9, button->height()));
    EXPECT_GE(button->height(), WKInterfaceButton::kMinimumHeight);
    EXPECT_EQ(fixed->geometry(), QRect(5, button->geometry().bottom() + 1 + 4, 40, 12));
    EXPECT_EQ(column->height(), fixed->geometry().bottom() + 1 + 7);

    // Inserting at index 0 puts the new label first and pushes every other object down by its
    // height plus the spacing.
    auto* first = new WKInterfaceLabel(QStringLiteral("first"));
    column->insertObjectAt(first, 0);
    host->layoutIfNeeded();
    EXPECT_EQ(column->objects(), QList<WKInterfaceObject*>({first, label, button, fixed}));
    EXPECT_EQ(first->pos(), QPoint(5, 3));
    EXPECT_EQ(label->y(), 3 + first->height() + 4);
}

// Three 2-point gaps take 6 of the 156 points, and each quarter share applies to the remaining
// 150. That gives 37.5, truncated to 37, with a tolerance of one point for rounding.
TEST_F(WatchLayoutUi, ARowSharesWhatTheSpacingLeaves)
{
    auto* row = content->addObject(new WKInterfaceGroup(WKInterfaceGroupLayout::Horizontal));
    row->setSpacing(2);
    QList<WKInterfaceButton*> buttons;
    for (const char* title : {"A", "S", "H", "M"}) {
        auto* b = row->addObject(new WKInterfaceButton(QString::fromLatin1(title)));
        b->setRelativeWidth(0.25);
        buttons.append(b);
    }
    host->layoutIfNeeded();
    const int expected = (156 - 3 * 2) / 4;
    int x = 0;
    for (WKInterfaceButton* b : buttons) {
        SCOPED_TRACE(b->title().toStdString());
        EXPECT_NEAR(b->x(), x, 1);
        EXPECT_NEAR(b->width(), expected, 1);
        EXPECT_EQ(b->y(), 0);
        EXPECT_EQ(b->height(), buttons.first()->height());
        // The next button should start just past this one's last column plus the 2-point gap.
        x = b->geometry().right() + 1 + 2;
    }
    EXPECT_LE(buttons.last()->geometry().right(), 155);
    EXPECT_EQ(row->height(), buttons.first()->height());
}

TEST_F(WatchLayoutUi, HiddenObjectsTakeNoRoom)
{
    auto* first = content->addObject(new WKInterfaceButton(QStringLiteral("1")));
    auto* second = content->addObject(new WKInterfaceButton(QStringLiteral("2")));
    auto* third = content->addObject(new WKInterfaceButton(QStringLiteral("3")));
    host->layoutIfNeeded();
    const int thirdY = third->y();
    // Hiding the second button makes the third move up to the first's bottom plus spacing.
    // Hit-testing finds it at its new place, and showing the second again restores the old y.
    second->setHidden(true);
    host->layoutIfNeeded();
    EXPECT_EQ(third->y(), first->geometry().bottom() + 1 + int(content->spacing()));
    EXPECT_TRUE(second->isHidden());
    EXPECT_EQ(host->controlAt(WatchDriver::pointInHost(third, QPointF(5, 5))), third);
    second->setHidden(false);
    host->layoutIfNeeded();
    EXPECT_EQ(third->y(), thirdY);

    // A group made hidden before it is added stays hidden.
    auto* later = new WKInterfaceLabel(QStringLiteral("later"));
    // A label hidden before it is added stays hidden afterwards.
    later->setHidden(true);
    content->addObject(later);
    host->layoutIfNeeded();
    EXPECT_TRUE(later->isHidden());
    EXPECT_FALSE(later->isVisible());
}

TEST_F(WatchLayoutUi, AlignmentPlacesObjectsInBandsAndAcross)
{
    // Alignment makes bands: the bottom label, though added first, ends at 120 and at the right
    // edge 156. The top label opens the column at (0,0), and the centred one sits about (78, 60),
    // half of 156 by 120.
    auto* column = content->addObject(new WKInterfaceGroup(WKInterfaceGroupLayout::Vertical));
    column->setHeight(120);
    column->setSpacing(0);
    auto* bottom = column->addObject(new WKInterfaceLabel(QStringLiteral("bottom")));
    bottom->setVerticalAlignment(WKInterfaceObjectVerticalAlignment::Bottom);
    bottom->setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment::Right);
    auto* top = column->addObject(new WKInterfaceLabel(QStringLiteral("top")));
    auto* middle = column->addObject(new WKInterfaceLabel(QStringLiteral("middle")));
    middle->setVerticalAlignment(WKInterfaceObjectVerticalAlignment::Center);
    middle->setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment::Center);
    host->layoutIfNeeded();
    EXPECT_EQ(column->height(), 120);
    EXPECT_EQ(top->pos(), QPoint(0, 0)) << "the first top-aligned object opens the column";
    EXPECT_EQ(bottom->geometry().bottom() + 1, 120);
    EXPECT_EQ(bottom->geometry().right() + 1, 156);
    EXPECT_NEAR(middle->geometry().center().y(), 60, 1);
    EXPECT_NEAR(middle->geometry().center().x(), 78, 1);

    // Shares of the height are shares of the screen area.
    auto* half = content->addObject(new WKInterfaceGroup());
    // A relative height of 0.5 is half the screen below the title bar, not half the content's
    // height.
    half->setRelativeHeight(0.5);
    host->layoutIfNeeded();
    EXPECT_EQ(half->height(), int((195 - WKPageHost::kTitleBarHeight) / 2));
}

TEST_F(WatchLayoutUi, ChangesAreLaidOutOnceOnTheNextTurn)
{
    auto* label = content->addObject(new WKInterfaceLabel(QStringLiteral("short")));
    host->layoutIfNeeded();
    const int before = label->width();
    // setText only marks the group. Nothing moves until settle lets the queued layout run once,
    // after which the width has grown.
    label->setText(QStringLiteral("a much longer text"));
    EXPECT_EQ(label->width(), before) << "nothing moves inside the call";
    EXPECT_TRUE(content->needsLayout());
    qbtest::settle();
    EXPECT_FALSE(content->needsLayout());
    EXPECT_GT(label->width(), before);
}

TEST_F(WatchLayoutUi, APageRendersAtTheWatchsSize)
{
    host->currentPage()->setTitle(QStringLiteral("Living room"));
    content->setSpacing(3);

    auto* band = content->addObject(new WKInterfaceGroup(WKInterfaceGroupLayout::Horizontal));
    band->setBackgroundColor(QColor(0x0, 0x98, 0xe1));
    band->setCornerRadius(8);
    band->setContentInset(WKEdgeInsets{4, 6, 4, 6});
    band->setHeight(58);
    auto* image = band->addObject(new WKInterfaceImage());
    image->setImageNamed(QStringLiteral("32晴朗.png"));
    image->setWidth(36);
    image->setHeight(36);
    auto* values = band->addObject(new WKInterfaceGroup(WKInterfaceGroupLayout::Vertical));
    // The value column takes the whole row share less 40 points, leaving room for the 36-point
    // image beside it.
    values->setRelativeWidth(1, -40);
    values->setSpacing(0);
    auto* aqi = values->addObject(new WKInterfaceLabel(QStringLiteral("28")));
    aqi->setFont(WKSystemFont(20, QFont::Bold));
    aqi->setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment::Right);
    auto* bandText = values->addObject(new WKInterfaceLabel(QStringLiteral("青禾·蓝")));
    bandText->setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment::Right);

    auto* state = content->addObject(new WKInterfaceLabel());
    WKAttributedString line(QStringLiteral("PM2.5 "), QColor(0xa0, 0xa0, 0xa0));
    line.append(QStringLiteral("良"), WKTextAttributes{QColor(0xcf, 0xc5, 0x20), std::nullopt});
    state->setAttributedText(line);

    auto* power = content->addObject(new WKInterfaceSwitch(QStringLiteral("Power")));
    power->setOn(true);
    auto* lock = content->addObject(new WKInterfaceSwitch(QStringLiteral("Child lock")));
    lock->setEnabled(false);

    auto* modes = content->addObject(new WKInterfaceGroup(WKInterfaceGroupLayout::Horizontal));
    for (const char* t : {"Auto", "Sleep"}) {
        auto* b = modes->addObject(new WKInterfaceButton());
        b->setAttributedTitle(WKAttributedString(QString::fromLatin1(t), QString::fromLatin1(t) == QLatin1String("Auto")
                                                                             ? QColor(39, 165, 249)
                                                                             : QColor(0xb0, 0xb0, 0xb0)));
        b->setRelativeWidth(0.5);
    }
    auto* fan = content->addObject(new WKInterfaceSlider());
    fan->setMaximum(100);
    fan->setNumberOfSteps(10);
    fan->setValue(60);

    const QImage shot = WatchDriver::grab(host.get());
    WatchDriver::saveScreenshot(host.get(), "watchkit_page");
    // grab returns device pixels, so dividing by the ratio gives points, which must equal the
    // watch's 156×195.
    EXPECT_EQ(QSizeF(shot.size()) / shot.devicePixelRatio(), QSizeF(156, 195));

    const QPointF bandOrigin = WatchDriver::pointInHost(band, QPointF(0, 0));
    EXPECT_EQ(bandOrigin, QPointF(0, WKPageHost::kTitleBarHeight)) << "the page starts below the title";
    // The 8-point radius cuts the band's corner, so the page's black shows through there. Two
    // points down at mid-width, the band colour is solid.
    EXPECT_EQ(WatchDriver::pixel(shot, bandOrigin + QPointF(0.5, 0.5)), QColor(0, 0, 0)) << "a rounded corner";
    EXPECT_EQ(WatchDriver::pixel(shot, bandOrigin + QPointF(band->width() / 2.0, 2)), QColor(0x0, 0x98, 0xe1));
    // The image sits at the band's left and top insets, (6,4).
    EXPECT_EQ(image->geometry(), QRect(6, 4, 36, 36));
    EXPECT_EQ(aqi->geometry().right() + 1, values->width()) << "right-aligned in its column";

    // Scrolled to the end, the slider shows six of ten segments filled.
    host->setScrollOffset(host->maximumScrollOffset());
    // Scrolling to the end brings the slider on screen. A value of 60 out of 100 over ten steps
    // fills six segments, so 55% of the bar is in the fill colour and 65% is not.
    WatchDriver::saveScreenshot(host.get(), "watchkit_page_end");
    const QImage end = WatchDriver::grab(host.get());
    const QRectF bar = fan->barRect().translated(WatchDriver::pointInHost(fan, QPointF(0, 0)));
    EXPECT_EQ(WatchDriver::pixel(end, QPointF(bar.left() + bar.width() * 0.55, bar.center().y())), WKInterfaceSlider::defaultColor());
    EXPECT_NE(WatchDriver::pixel(end, QPointF(bar.left() + bar.width() * 0.65, bar.center().y())), WKInterfaceSlider::defaultColor());
}

} // namespace
