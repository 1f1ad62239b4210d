// The cycle pager: which pages it loads at both ends and in the middle, the page on screen,
// the dots and the "page/count" label, swipes forward and back, taps, and a data source that
// gives no page.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "controls/XLCycleScrollView.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

// A page controller that keeps its index: a 375 by 667 view coloured by index % 5 from a fixed
// list, with a "Page n" label that counts from one.
class Page : public UIViewController {
public:
    explicit Page(int64_t index) : index(index) {}
    int64_t index;
    void viewDidLoad() override
    {
        static const uint32_t colours[] = {0x2f80c8, 0x35a67a, 0xd98e2b, 0x8e5bd6, 0xc8483e};
        view()->setFrame(QRectF(0, 0, 375, 667));
        view()->setBackgroundColor(UIColor::colorWithHex(colours[index % 5]));
        auto* label = new UILabel(QRectF(0, 200, 375, 60));
        label->setText(QStringLiteral("Page %1").arg(index + 1));
        label->setFont(UIFont::boldSystemFontOfSize(36));
        label->setTextColor(UIColor::whiteColor());
        label->setTextAlignment(NSTextAlignment::Center);
        view()->addSubview(label);
    }
};

// Serves as both the pager's data source and its delegate, and records what it was asked and told.
class Pages : public QObject, public XLCycleScrollViewDatasource, public XLCycleScrollViewDelegate {
public:
    int64_t count = 0;
    // Every requested index in request order, missing ones included.
    QList<int64_t> asked;
    QList<int64_t> missing;       // indices answered with no page
    bool reuse = false;           // hand out the same controller for an index every time
    // Every page built, keyed by index; a later build for the same index replaces the earlier one
    // unless reuse is set.
    QHash<int64_t, std::shared_ptr<Page>> made;
    QStringList told;
    int64_t numberOfPages() override { return count; }
    std::shared_ptr<UIViewController> pageAtIndex(int64_t index) override
    {
        asked << index;
        // A missing index answers nullptr before anything is built or stored.
        if (missing.contains(index))
            return nullptr;
        if (reuse && made.contains(index))
            return made.value(index);
        auto page = std::make_shared<Page>(index);
        made.insert(index, page);
        return page;
    }
    void didClickPage(XLCycleScrollView*, int64_t index) override { told << QStringLiteral("click %1").arg(index); }
    void didEndDecelerating(XLCycleScrollView*, int64_t index) override { told << QStringLiteral("rest %1").arg(index); }
};

struct Scene {
    VirtualClock clock;
    UIWindow window;
    XLCycleScrollView* pager;
    Pages pages;
    Scene()
    {
        pager = new XLCycleScrollView(QRectF(0, 0, 375, 667));
        window.addSubview(pager);
        window.show();
    }
    // The delegate and the current page are set before the data source, because setting the data
    // source is what loads pages, while setCurrentPage alone loads nothing.
    void load(int64_t count, int64_t current = 0)
    {
        pages.count = count;
        pager->setDelegate(&pages);
        pager->setCurrentPage(current);
        pager->setDataource(&pages);
    }
    // The static casts hold because every controller the pager holds comes from
    // Pages::pageAtIndex.
    QList<int64_t> loaded() const
    {
        QList<int64_t> list;
        for (const auto& c : pager->curViewControllers())
            list << std::static_pointer_cast<Page>(c)->index;
        return list;
    }
    int64_t shown() const
    {
        auto c = pager->getCurView();
        // -1 when the pager has no current view.
        return c ? std::static_pointer_cast<Page>(c)->index : -1;
    }
    double offset() const { return pager->scrollView()->contentOffset().x(); }
    double contentWidth() const { return pager->scrollView()->contentSize().width(); }
};

} // namespace

TEST(XLCycleScrollViewUi, LoadsThePageOnScreenAndItsNeighbours)
{
    // Only the current page and the neighbours that exist are loaded: two pages at either end and
    // three in the middle. The offset is 375 whenever a page precedes the current one, and the
    // content width is 375 times the number of pages loaded.
    const struct {
        const char* name;
        int64_t count, current;
        QList<int64_t> loaded;
        int64_t shown;
        double offset;
    } cases[] = {
        {"one page", 1, 0, {0}, 0, 0},
        {"first of two", 2, 0, {0, 1}, 0, 0},
        {"last of two", 2, 1, {0, 1}, 1, 375},
        {"first of five", 5, 0, {0, 1}, 0, 0},
        {"middle of five", 5, 2, {1, 2, 3}, 2, 375},
        {"last of five", 5, 4, {3, 4}, 4, 375},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.load(c.count, c.current);
        EXPECT_EQ(s.loaded(), c.loaded);
        EXPECT_EQ(s.shown(), c.shown);
        EXPECT_EQ(s.offset(), c.offset);
        EXPECT_EQ(s.contentWidth(), 375.0 * c.loaded.size());
        EXPECT_EQ(s.pager->getCurPageNum(), c.current);
        // The page views lie side by side in the scroll view.
        const auto controllers = s.pager->curViewControllers();
        for (int i = 0; i < controllers.size(); ++i) {
            EXPECT_EQ(controllers[i]->view()->superview(), s.pager->scrollView());
            // Page i of the loaded list lies at x = 375 × i in the scroll view.
            EXPECT_EQ(controllers[i]->view()->frameX(), 375.0 * i);
        }
    }
}

// Up to 16 pages use dots; from 17, a "current/count" label counting from one is used instead, so
// page 11 shows "12/17".
TEST(XLCycleScrollViewUi, DotsUpToSixteenPagesAndACountFromSeventeen)
{
    Scene s;
    s.load(16);
    EXPECT_FALSE(s.pager->pageControl()->isHidden());
    EXPECT_TRUE(s.pager->pageControlLabel()->isHidden());
    EXPECT_EQ(s.pager->pageControl()->numberOfPages(), 16);
    s.pages.count = 17;
    s.pager->reloadData();
    EXPECT_TRUE(s.pager->pageControl()->isHidden());
    EXPECT_FALSE(s.pager->pageControlLabel()->isHidden());
    EXPECT_EQ(s.pager->pageControlLabel()->text(), QStringLiteral("1/17"));
    s.pager->setCurrentPage(11);
    s.pager->reloadData();
    EXPECT_EQ(s.pager->pageControlLabel()->text(), QStringLiteral("12/17"));
    s.pages.count = 3;
    s.pager->setCurrentPage(0);
    s.pager->reloadData();
    EXPECT_FALSE(s.pager->pageControl()->isHidden());
    EXPECT_TRUE(s.pager->pageControlLabel()->isHidden());
    // The indicator's place: ((667 / 2) - 72 - 23) / 2 + 13 above the bottom.
    EXPECT_EQ(s.pager->pageControl()->frame(), QRectF(0, 667 - 132.25, 375, 30));
    // The dots take no touches.
    EXPECT_FALSE(s.pager->pageControl()->isUserInteractionEnabled());
}

TEST(XLCycleScrollViewUi, SettingTheCurrentPageWaitsForAReload)
{
    Scene s;
    s.load(5);
    s.pages.asked.clear();
    // setCurrentPage alone moves neither the dots nor the loaded pages, and asks the data source
    // for nothing.
    s.pager->setCurrentPage(3);
    EXPECT_EQ(s.pager->pageControl()->currentPage(), 0);
    EXPECT_EQ(s.loaded(), (QList<int64_t>{0, 1}));
    EXPECT_TRUE(s.pages.asked.isEmpty());
    s.pager->reloadData();
    EXPECT_EQ(s.pager->pageControl()->currentPage(), 3);
    // After the reload, page 3 of 5 loads 2, 3 and 4.
    EXPECT_EQ(s.loaded(), (QList<int64_t>{2, 3, 4}));
}

TEST(XLCycleScrollViewUi, ScrollingAPageForwardOrBackMovesTheThreePages)
{
    Scene s;
    s.load(4);
    // An offset of 375 while pages 0 and 1 are loaded turns to page 1; pages 0, 1 and 2 are loaded
    // and the offset is re-centred at 375.
    s.pager->scrollView()->setContentOffset(QPointF(375, 0));
    EXPECT_EQ(s.pager->currentPage(), 1);
    EXPECT_EQ(s.loaded(), (QList<int64_t>{0, 1, 2}));
    EXPECT_EQ(s.offset(), 375);
    // An offset of 750 turns forward again, and the next offset of 0 turns back one page.
    s.pager->scrollView()->setContentOffset(QPointF(750, 0));
    EXPECT_EQ(s.pager->currentPage(), 2);
    EXPECT_EQ(s.loaded(), (QList<int64_t>{1, 2, 3}));
    s.pager->scrollView()->setContentOffset(QPointF(0, 0));
    EXPECT_EQ(s.pager->currentPage(), 1);
    EXPECT_EQ(s.loaded(), (QList<int64_t>{0, 1, 2}));
    // A second offset of 0 reaches page 0, where only pages 0 and 1 load and the offset is 0.
    s.pager->scrollView()->setContentOffset(QPointF(0, 0));
    EXPECT_EQ(s.pager->currentPage(), 0);
    EXPECT_EQ(s.loaded(), (QList<int64_t>{0, 1}));
    EXPECT_EQ(s.offset(), 0);
}

TEST(XLCycleScrollViewUi, TheEndsDoNotWrapRound)
{
    Scene s;
    s.load(3, 2);
    // A full page of overscroll past the last page keeps it.
    s.pages.asked.clear();
    // With page 2 of 3 current, pages 1 and 2 are loaded at offset 375, so 750 is a full page past
    // the last one; page 3 is never asked for.
    s.pager->scrollView()->setContentOffset(QPointF(750, 0));
    EXPECT_EQ(s.pager->currentPage(), 2);
    EXPECT_EQ(s.loaded(), (QList<int64_t>{1, 2}));
    EXPECT_FALSE(s.pages.asked.contains(3));

    // Back past the first page keeps page 0 and loads nothing.
    s.pager->setCurrentPage(0);
    s.pager->reloadData();
    s.pages.asked.clear();
    // A negative offset on page 0 asks the data source for nothing.
    s.pager->scrollView()->setContentOffset(QPointF(-40, 0));
    EXPECT_EQ(s.pager->currentPage(), 0);
    EXPECT_TRUE(s.pages.asked.isEmpty());
}

TEST(XLCycleScrollViewUi, OnePageStaysPutWhenSwiped)
{
    Scene s;
    s.load(1);
    EXPECT_EQ(s.pager->pageControl()->numberOfPages(), 1);
    // A 240-point swipe left on a single page leaves it where it was.
    UiDriver::drag(s.pager, QPointF(300, 300), QPointF(60, 300), 8, 0.2);
    UiDriver::advance(1.5);
    EXPECT_EQ(s.pager->currentPage(), 0);
    EXPECT_EQ(s.shown(), 0);
    EXPECT_EQ(s.offset(), 0);
}

TEST(XLCycleScrollViewUi, ASwipeTurnsThePageAndReportsWhereItCameToRest)
{
    Scene s;
    s.load(3);
    // A 280-point swipe left in 10 steps over 0.2 s; the later 1.5 s advance lets the paging
    // settle before anything is read.
    UiDriver::drag(s.pager, QPointF(320, 300), QPointF(40, 300), 10, 0.2);
    UiDriver::advance(1.5); // the paging settles on run-loop timers
    EXPECT_EQ(s.pager->currentPage(), 1);
    EXPECT_EQ(s.shown(), 1);
    EXPECT_EQ(s.offset(), 375);
    EXPECT_TRUE(s.pages.told.contains(QStringLiteral("rest 1"))) << s.pages.told.join(", ").toStdString();
    EXPECT_EQ(s.pager->pageControl()->currentPage(), 1);

    // The same swipe to the right turns back to page 0 and reports where it came to rest.
    UiDriver::drag(s.pager, QPointF(40, 300), QPointF(320, 300), 10, 0.2);
    UiDriver::advance(1.5);
    EXPECT_EQ(s.pager->currentPage(), 0);
    EXPECT_EQ(s.shown(), 0);
    EXPECT_TRUE(s.pages.told.contains(QStringLiteral("rest 0"))) << s.pages.told.join(", ").toStdString();
}

TEST(XLCycleScrollViewUi, ATapReportsThePageOnScreenOnce)
{
    Scene s;
    s.pages.reuse = true; // the same controllers come back at every load
    s.load(3);
    // Three reloads hand back the same controllers; the single click and the single recognizer on
    // page 0's view show that reloading does not add a recognizer to a reused view.
    for (int i = 0; i < 3; ++i)
        s.pager->reloadData();
    UiDriver::tap(s.pager, QPointF(180, 400));
    EXPECT_EQ(s.pages.told, (QStringList{"click 0"}));
    EXPECT_EQ(s.pages.made.value(0)->view()->gestureRecognizers().size(), 1);
}

TEST(XLCycleScrollViewUi, NoPagesAndNoDataSource)
{
    Scene s;
    // Before any data source is set, there is no current page number and no current view.
    EXPECT_EQ(s.pager->getCurPageNum(), -1);
    EXPECT_EQ(s.pager->getCurView(), nullptr);
    s.pager->reloadData();
    EXPECT_TRUE(s.pager->curViewControllers().isEmpty());

    s.load(2);
    // The QPointer turns null if page 0's view is destroyed.
    QPointer<UIView> first = s.pager->curViewControllers()[0]->view();
    // A count of zero leaves no current page, yet the old page views stay in the scroll view.
    s.pages.count = 0;
    s.pager->reloadData();
    EXPECT_EQ(s.pager->getCurPageNum(), -1);
    // The old page views stay where they were.
    EXPECT_TRUE(first);
    EXPECT_EQ(first->superview(), s.pager->scrollView());
}

TEST(XLCycleScrollViewUi, APageTheDataSourceDoesNotGiveIsLeftOut)
{
    Scene s;
    // Index 1 is answered with no page, so page 0 loads alone and the content width is a single
    // page.
    s.pages.missing = {1};
    s.load(3);
    EXPECT_EQ(s.loaded(), (QList<int64_t>{0}));
    EXPECT_EQ(s.contentWidth(), 375);
    EXPECT_EQ(s.shown(), 0);
    s.pager->setCurrentPage(1);
    s.pager->reloadData();
    // With page 1 current, the missing page is left out and its neighbours, 0 and 2, still load.
    EXPECT_EQ(s.loaded(), (QList<int64_t>{0, 2}));
}

TEST(XLCycleScrollViewUi, LooksLikeTheMainScreensPager)
{
    Scene s;
    // Page 1 of 4 is on screen, so the pixel at (20, 20) has the colour Page gives index 1.
    s.load(4, 1);
    UiDriver::saveScreenshot(&s.window, QStringLiteral("controls-cycle-pager"));
    const QImage image = UiDriver::grab(&s.window);
    EXPECT_EQ(UiDriver::pixel(image, QPointF(20, 20)), UIColor::colorWithHex(0x35a67a));
    // Twenty pages switch the indicator to the count label for the second screenshot.
    s.pages.count = 20;
    s.pager->setCurrentPage(6);
    s.pager->reloadData();
    UiDriver::saveScreenshot(&s.window, QStringLiteral("controls-cycle-pager-count"));
}
