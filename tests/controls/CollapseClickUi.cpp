// The collapsible section list: its geometry closed and open, the header taps and what they
// report, the index arrays, reloads, and the delegate's optional colours.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "controls/CollapseClick.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

// Delegate filled by Scene::load, where titles and heights are parallel lists indexed by section.
// Each section's content is heights[i] points tall with 44-point rows, and its child count is
// heights[i] / 44. The colours flag switches the optional colour overrides on. clicks keeps every
// tap report in order as "index open" or "index closed".
class Sections : public CollapseClickDelegate {
public:
    QStringList titles;
    QList<double> heights;
    bool colours = false;
    QStringList clicks;
    int32_t numberOfCellsForCollapseClick() override { return int32_t(titles.size()); }
    QString titleForCollapseClickAtIndex(int32_t i) override { return titles[i]; }
    UIView* viewForCollapseClickContentViewAtIndex(int32_t i) override
    {
        // The content is 375 wide to match the list, and its own height is kept, as the
        // ClosedSections test shows (88 for section 1).
        auto* content = new UIView(QRectF(0, 0, 375, heights[i]));
        content->setBackgroundColor(UIColor::colorWithHex(i % 2 ? 0xf2f5f8 : 0xe6edf5));
        // A row is added while its top is still inside the content: 132 gives rows at 0, 44 and
        // 88, 200 gives five rows up to 176, and 0 gives no rows.
        for (int row = 0; row * 44 < heights[i]; ++row) {
            auto* label = new UILabel(QRectF(20, row * 44, 300, 44));
            label->setText(QStringLiteral("%1 · item %2").arg(titles[i]).arg(row + 1));
            content->addSubview(label);
        }
        return content;
    }
    UIImage imageForCollapseClickAtIndex(int32_t) override
    {
        return UIImage::imageWithColor(UIColor::colorWithHex(0x9bd0ff), QSizeF(22, 22));
    }
    // The conversion truncates, so 88 gives 2 (the label text checked below) and 200 gives 4.
    int64_t sonNodesNumberCollapseClickAtIndex(int32_t i) override { return int64_t(heights[i] / 44); }
    QColor colorForCollapseClickTitleViewAtIndex(int32_t i) override
    {
        // With colours on, section 0 gets its own title background and every other section shares
        // 0x3b4a5c, which the screenshot test samples on the second header. With colours off, an
        // invalid QColor is returned.
        return colours ? UIColor::colorWithHex(i == 0 ? 0x2f80c8 : 0x3b4a5c) : QColor();
    }
    QColor colorForTitleLabelAtIndex(int32_t) override { return colours ? UIColor::colorWithHex(0xffe9a8) : QColor(); }
    QColor colorForTitleArrowAtIndex(int32_t) override { return colours ? UIColor::whiteColor() : QColor(); }
    // Called once per header tap with the state after the tap; the tests compare the whole list,
    // so the order matters.
    void didClickCollapseClickCellAtIndex(int32_t index, bool isNowOpen) override
    {
        clicks << QStringLiteral("%1 %2").arg(index).arg(isNowOpen ? "open" : "closed");
    }
};

// Only what is required.
class PlainSections : public CollapseClickDelegate {
public:
    // Overrides only the five methods below and leaves the colour and click callbacks to the base
    // class. The colours test uses it to see the list's own defaults and to show that a tap works
    // without a report.
    int32_t numberOfCellsForCollapseClick() override { return 2; }
    QString titleForCollapseClickAtIndex(int32_t i) override { return QStringLiteral("Section %1").arg(i); }
    UIView* viewForCollapseClickContentViewAtIndex(int32_t) override { return new UIView(QRectF(0, 0, 375, 88)); }
    UIImage imageForCollapseClickAtIndex(int32_t) override { return UIImage(); }
    int64_t sonNodesNumberCollapseClickAtIndex(int32_t) override { return 7; }
};

// The clock is declared first, so it is built before the window and the list and outlives them.
// The list is created with new and handed to the window through addSubview; the scene keeps only
// the raw pointer.
struct Scene {
    VirtualClock clock;
    UIWindow window;
    CollapseClick* list;
    Sections sections;
    Scene()
    {
        window.setBackgroundColor(UIColor::colorWithHex(0x20262e));
        // The list's frame starts 20 points down the window, which is why the pixel checks add 20
        // to list coordinates. Its 375 width is the content width the tests expect.
        list = new CollapseClick(QRectF(0, 20, 375, 647));
        window.addSubview(list);
        window.show();
    }
    // The delegate is set before the reload because the reload is what asks it for titles, views
    // and counts. Calling load again replaces the data and rebuilds all sections.
    void load(QStringList titles, QList<double> heights)
    {
        sections.titles = std::move(titles);
        sections.heights = std::move(heights);
        list->setCollapseClickDelegate(&sections);
        list->reloadCollapseClick();
    }
    // (y, height) of every section.
    QList<QPair<double, double>> layout() const
    {
        QList<QPair<double, double>> l;
        for (CollapseClickCell* cell : list->dataArray())
            l << qMakePair(cell->frameY(), cell->frameHeight());
        return l;
    }
    // The tap goes through the cell's title button, as a user's would, so the list toggles the
    // section and calls didClickCollapseClickCellAtIndex.
    void tapHeader(int32_t i) { UiDriver::tap(list->collapseClickCellForIndex(i)->TitleButton()); }
};

using Layout = QList<QPair<double, double>>;

} // namespace

// With zero sections the content height is 0, and looking up index 0 returns nullptr for both the
// cell and its content view.
TEST(CollapseClickUi, NoSectionsMakeAnEmptyList)
{
    Scene s;
    s.load({}, {});
    EXPECT_TRUE(s.list->dataArray().isEmpty());
    EXPECT_EQ(s.list->contentSize(), QSizeF(375, 0));
    EXPECT_EQ(s.list->collapseClickCellForIndex(0), nullptr);
    EXPECT_EQ(s.list->contentViewForCellAtIndex(0), nullptr);
}

// A closed header is 50 tall, with one point between headers, so header i sits at 51 * i and three
// headers need 3 * 51 = 153. The content view of section 1 starts at the header's y of 51 and
// keeps its 88-point height.
TEST(CollapseClickUi, ClosedSectionsStackFiftyOnePointsApart)
{
    Scene s;
    s.load({"Cities", "Ventilation", "Purifiers"}, {132, 88, 44});
    EXPECT_EQ(s.layout(), (Layout{{0, 50}, {51, 50}, {102, 50}}));
    EXPECT_EQ(s.list->contentSize(), QSizeF(375, 153));
    EXPECT_EQ(s.list->isClickedArray(), (QList<bool>{false, false, false}));
    CollapseClickCell* cell = s.list->collapseClickCellForIndex(1);
    EXPECT_EQ(cell->ContentView()->frame(), QRectF(0, 51, 375, 88));
    EXPECT_EQ(cell->TitleLabel()->text(), QStringLiteral("Ventilation"));
    EXPECT_EQ(cell->sonsNumberLabel()->text(), QStringLiteral("2"));
    EXPECT_EQ(cell->TitleButton()->tag(), 1);
    EXPECT_EQ(cell->index(), 1);
    EXPECT_EQ(s.list->contentViewForCellAtIndex(2), s.list->collapseClickCellForIndex(2)->ContentView());
}

// Opening section 0 with 200 of content gives 50 + 200 + 2 = 252. The next header follows directly
// at 252, the third 51 further at 303, and the content height is 303 + 51 = 354.
TEST(CollapseClickUi, OpeningMakesRoomForTheContentAndClosingGivesItBack)
{
    Scene s;
    s.load({"Cities", "Ventilation", "Purifiers"}, {200, 88, 44});
    s.tapHeader(0);
    UiDriver::finishAnimations();
    EXPECT_EQ(s.layout(), (Layout{{0, 252}, {252, 50}, {303, 50}}));
    EXPECT_EQ(s.list->contentSize(), QSizeF(375, 354));
    EXPECT_TRUE(s.list->isClickedArray()[0]);
    EXPECT_FALSE(s.list->collapseClickCellForIndex(0)->isClicked()); // the list keeps the state
    // The arrow turns 90 degrees when a section opens and returns to the identity when it closes.
    EXPECT_EQ(s.list->collapseClickCellForIndex(0)->TitleArrow()->transform(), QTransform().rotate(90));

    s.tapHeader(0);
    UiDriver::finishAnimations();
    EXPECT_EQ(s.layout(), (Layout{{0, 50}, {51, 50}, {102, 50}}));
    EXPECT_EQ(s.list->contentSize(), QSizeF(375, 153));
    EXPECT_TRUE(s.list->collapseClickCellForIndex(0)->TitleArrow()->transform().isIdentity());
    EXPECT_EQ(s.sections.clicks, (QStringList{"0 open", "0 closed"}));
}

// The model frame jumps straight to 252 while the presentation frame moves from 51 towards it. At
// 0.1 s it is strictly between the two, and by 0.26 s it has arrived.
TEST(CollapseClickUi, TheOpeningAnimatesForAQuarterSecond)
{
    Scene s;
    s.load({"Cities", "Purifiers"}, {200, 44});
    s.list->openCollapseClickCellAtIndex(0, true);
    CollapseClickCell* second = s.list->collapseClickCellForIndex(1);
    EXPECT_EQ(second->frameY(), 252); // the model value at once
    UiDriver::advance(0.1);
    EXPECT_GT(second->presentationFrame().y(), 51);
    EXPECT_LT(second->presentationFrame().y(), 252);
    UiDriver::advance(0.16);
    EXPECT_EQ(second->presentationFrame().y(), 252);
}

// Even with no content, an open header grows from 50 to 52, so the next header is at 52 and the
// content height is 52 + 51 = 103.
TEST(CollapseClickUi, AnEmptyContentStillOpensByOnePoint)
{
    Scene s;
    s.load({"Cities", "Purifiers"}, {0, 44});
    s.list->openCollapseClickCellAtIndex(0, false);
    EXPECT_EQ(s.layout(), (Layout{{0, 52}, {52, 50}}));
    EXPECT_EQ(s.list->contentSize(), QSizeF(375, 103));
}

// Each order runs in a fresh scene. With sections 0 (100 of content) and 2 (44) open: 50 + 100 + 2
// = 152, then 152 + 51 = 203, then 50 + 44 + 2 = 96, and the content height is 203 + 96 + 1 = 300.
TEST(CollapseClickUi, TwoOpenSectionsAddUpAndCloseInEitherOrder)
{
    const Layout closed{{0, 50}, {51, 50}, {102, 50}};
    for (const bool firstClosesFirst : {true, false}) {
        SCOPED_TRACE(firstClosesFirst ? "first closes first" : "second closes first");
        Scene s;
        s.load({"Cities", "Ventilation", "Purifiers"}, {100, 88, 44});
        s.list->openCollapseClickCellsWithIndexes({0, 2}, false);
        EXPECT_EQ(s.layout(), (Layout{{0, 152}, {152, 50}, {203, 96}}));
        EXPECT_EQ(s.list->contentSize(), QSizeF(375, 300));
        if (firstClosesFirst) {
            s.list->closeCollapseClickCellAtIndex(0, true);
            s.list->closeCollapseClickCellAtIndex(2, true);
        } else {
            s.list->closeCollapseClickCellAtIndex(2, true);
            s.list->closeCollapseClickCellAtIndex(0, true);
        }
        UiDriver::finishAnimations();
        EXPECT_EQ(s.layout(), closed);
        EXPECT_EQ(s.list->contentSize(), QSizeF(375, 153));
    }
}

// Closing a closed section, or opening an open one with or without animation, starts no animation,
// and the open layout of 50 + 100 + 2 = 152 stays.
TEST(CollapseClickUi, OpeningAnOpenSectionOrClosingAClosedOneDoesNothing)
{
    Scene s;
    s.load({"Cities", "Purifiers"}, {100, 44});
    s.list->closeCollapseClickCellAtIndex(0, true);
    EXPECT_EQ(UIView::runningAnimationCount(), 0);
    s.list->openCollapseClickCellAtIndex(0, false);
    s.list->openCollapseClickCellAtIndex(0, true);
    EXPECT_EQ(UIView::runningAnimationCount(), 0);
    EXPECT_EQ(s.layout(), (Layout{{0, 152}, {152, 50}}));
    // Indices outside the sections are ignored.
    s.list->openCollapseClickCellAtIndex(5, false);
    s.list->closeCollapseClickCellAtIndex(-1, false);
    EXPECT_EQ(s.layout(), (Layout{{0, 152}, {152, 50}}));
}

TEST(CollapseClickUi, IndexArraysSkipWhatIsNotANumber)
{
    Scene s;
    s.load({"Cities", "Ventilation", "Purifiers"}, {100, 88, 44});
    s.list->openCollapseClickCellsWithIndexes({QStringLiteral("1"), 2, QVariant(), 0.0}, false);
    EXPECT_EQ(s.list->isClickedArray(), (QList<bool>{true, false, true}));
    s.list->closeCollapseClickCellsWithIndexes({QVariantList{0}, 2}, false);
    EXPECT_EQ(s.list->isClickedArray(), (QList<bool>{true, false, false}));
}

// The scroll offset of 40 is set before the reload, which puts it back to 0 together with the
// closed layout, the open flags and the arrows.
TEST(CollapseClickUi, ReloadingClosesEverySectionAndTurnsTheArrowsBack)
{
    Scene s;
    s.load({"Cities", "Ventilation", "Purifiers"}, {100, 88, 44});
    s.list->openCollapseClickCellsWithIndexes({0, 1}, false);
    s.list->setContentOffset(QPointF(0, 40));
    s.list->reloadCollapseClick();
    EXPECT_EQ(s.layout(), (Layout{{0, 50}, {51, 50}, {102, 50}}));
    EXPECT_EQ(s.list->isClickedArray(), (QList<bool>{false, false, false}));
    for (CollapseClickCell* cell : s.list->dataArray())
        EXPECT_TRUE(cell->TitleArrow()->transform().isIdentity());
    EXPECT_EQ(s.list->contentOffset(), QPointF(0, 0));
}

// Default title background is white at 0.4, i.e. 0.4 * 255 = 102 = 0x66 per channel, hence
// #666666. The default label is white and the arrow is black at 0.35 alpha. The later load
// switches back to Sections with colours on, so section 0 takes 0x2f80c8.
TEST(CollapseClickUi, ColoursComeFromTheDelegateOrTheDefaults)
{
    Scene s;
    PlainSections plain;
    s.list->setCollapseClickDelegate(&plain);
    s.list->reloadCollapseClick();
    CollapseClickCell* cell = s.list->collapseClickCellForIndex(0);
    EXPECT_EQ(cell->TitleView()->backgroundColor(), UIColor::colorWithWhite(0.4));
    EXPECT_EQ(cell->TitleView()->backgroundColor().name(), QStringLiteral("#666666"));
    EXPECT_EQ(cell->TitleLabel()->textColor(), UIColor::whiteColor());
    EXPECT_EQ(cell->TitleArrow()->arrowColor(), UIColor::colorWithWhite(0, 0.35));
    // Without the optional report, a tap still opens the section.
    UiDriver::tap(cell->TitleButton());
    UiDriver::finishAnimations();
    EXPECT_TRUE(s.list->isClickedArray()[0]);

    s.sections.colours = true;
    s.load({"Cities"}, {44});
    cell = s.list->collapseClickCellForIndex(0);
    EXPECT_EQ(cell->TitleView()->backgroundColor(), UIColor::colorWithHex(0x2f80c8));
    EXPECT_EQ(cell->TitleLabel()->textColor(), UIColor::colorWithHex(0xffe9a8));
    EXPECT_EQ(cell->TitleArrow()->arrowColor(), UIColor::whiteColor());
}

// All 15 sections are closed, so header 4 starts at 4 * 51 = 204, which becomes the offset.
TEST(CollapseClickUi, ScrollsToASection)
{
    Scene s;
    s.load({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O"}, QList<double>(15, 44));
    s.list->scrollToCollapseClickCellAtIndex(4, false);
    EXPECT_EQ(s.list->contentOffset(), QPointF(0, 204));
}

// Section 0 is open with 132 of content, so it is 50 + 132 + 2 = 184 tall. Its content (colour
// 0xe6edf5, for even sections) shows at list y 60, and the second header starts at list y 184; 20
// is added for the list's place in the window.
TEST(CollapseClickUi, LooksLikeTheDrawerSections)
{
    Scene s;
    s.sections.colours = true;
    s.load({"城市 Cities", "新风 Ventilation", "净化器 Purifiers"}, {132, 88, 44});
    s.tapHeader(0);
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(&s.window, QStringLiteral("controls-collapse-click"));
    const QImage image = UiDriver::grab(&s.window);
    // The open section's content shows under its header; the next header follows it.
    EXPECT_EQ(UiDriver::pixel(image, QPointF(360, 20 + 60)), UIColor::colorWithHex(0xe6edf5));
    EXPECT_EQ(UiDriver::pixel(image, QPointF(46, 20 + 184 + 5)), UIColor::colorWithHex(0x3b4a5c));
}
