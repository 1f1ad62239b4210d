// The pop list menu: its box at least half the screen wide and at most half as tall (and
// scrolling then), its placement hanging from a button near the top, its colours with and
// without the class-wide tints, and choosing a row.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "controls/PopListMenu.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

// Colours made from fractions round to the nearest 1/255 either way.
void expectNear(const QColor& actual, const QColor& expected)
{
    // Each channel is allowed 1 step of rounding error; alpha must match exactly.
    EXPECT_NEAR(actual.red(), expected.red(), 1) << actual.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), 1) << actual.name().toStdString();
    EXPECT_NEAR(actual.blue(), expected.blue(), 1) << actual.name().toStdString();
    EXPECT_EQ(actual.alpha(), expected.alpha());
}

struct Scene {
    VirtualClock clock;
    UIWindow window;
    UIView* host;
    QObject target;
    QList<int64_t> chosen;
    Scene()
    {
        // The menu's tints and title font are class-wide, so each Scene resets them to invalid or
        // none. This stops a tint set by one test from reaching the next.
        PopListMenu::setTintColor(QColor());
        PopListMenu::setTintColor2(QColor());
        PopListMenu::setFontColor(QColor());
        PopListMenu::setSplitlineColor(QColor());
        PopListMenu::setTitleFont(std::nullopt);
        window.setBackgroundColor(UIColor::colorWithHex(0x2a3442));
        // The host fills the screen bounds, so every placement below is measured against the whole
        // screen.
        host = new UIView(UIScreen::bounds());
        window.addSubview(host);
        window.show();
    }
    ~Scene()
    {
        // Any shared menu left open is dismissed, and deferred deletions are run, so the next
        // Scene starts with no menu.
        PopListMenu::dismissMenu();
        qbtest::settle();
    }
    std::shared_ptr<PopListMenuItem> item(const QString& title, const UIImage& image = UIImage())
    {
        // The action records the row index it is handed; the target is the Scene's QObject, which
        // outlives the menu.
        return PopListMenuItem::menuItem(title, image, &target, [this](int64_t row) { chosen << row; });
    }
    PopListMenuItems items(int n)
    {
        PopListMenuItems list;
        for (int i = 0; i < n; ++i)
            list << item(QStringLiteral("Station %1").arg(i + 1));
        return list;
    }
    PopListMenuView* show(const QRectF& rect, const PopListMenuItems& items)
    {
        PopListMenu::showMenuInView(host, rect, items);
        // Animations are finished before the view is read, so its frame and alpha are the final
        // ones.
        UiDriver::finishAnimations();
        return PopListMenu::sharedMenu().menuView();
    }
    void tint()
    {
        PopListMenu::setTintColor(UIColor::colorWithHex(0x3d7fd6));
        PopListMenu::setTintColor2(UIColor::colorWithHex(0xdbe9fb));
        PopListMenu::setFontColor(UIColor::colorWithHex(0x1b2430));
        PopListMenu::setSplitlineColor(UIColor::colorWithHex(0x8fb3e0));
    }
};

} // namespace

TEST(PopListMenuUi, ShortListsAreHalfTheScreenWideAndOnlyAsTallAsTheirRows)
{
    Scene s;
    PopListMenuView* menu = s.show(QRectF(20, 100, 60, 30), {s.item(QStringLiteral("A")), s.item(QStringLiteral("B"))});
    ASSERT_TRUE(menu);
    const double screenWidth = UIScreen::bounds().width();
    // Two one-letter titles still give a box half the screen wide, so the width does not follow
    // the titles.
    EXPECT_EQ(menu->maxItemWidth(), screenWidth / 2);
    EXPECT_GE(menu->maxItemHeight(), 32);
    // The box height is the row count times maxItemHeight: 2 rows here.
    EXPECT_EQ(menu->contentView()->frame(), QRectF(0, 0, screenWidth / 2, 2 * menu->maxItemHeight()));
    EXPECT_EQ(menu->frame().size(), menu->contentView()->frame().size());
    EXPECT_EQ(menu->table()->frame(), menu->contentView()->bounds());
    EXPECT_EQ(menu->contentView()->borderWidth(), 2);
    EXPECT_EQ(menu->table()->cornerRadius(), 2);
}

TEST(PopListMenuUi, LongListsAreCutToHalfTheScreenAndScroll)
{
    Scene s;
    PopListMenuView* menu = s.show(QRectF(20, 100, 60, 30), s.items(30));
    const double half = UIScreen::bounds().height() / 2;
    // With 30 rows the box and the table are capped at half the screen height. The table's content
    // still holds all 30 rows, so the list scrolls.
    EXPECT_EQ(menu->contentView()->frameHeight(), half);
    EXPECT_EQ(menu->table()->frameHeight(), half);
    EXPECT_EQ(menu->table()->contentSize().height(), 30 * menu->maxItemHeight());
    // Scrolls to the last rows.
    UiDriver::drag(menu->table(), QPointF(90, half - 20), QPointF(90, 20), 10, 0.3);
    UiDriver::finishAnimations();
    EXPECT_GT(menu->table()->contentOffset().y(), 100);
}

TEST(PopListMenuUi, FromAButtonNearTheTopItHangsFromTheButtonsLeftEdge)
{
    Scene s;
    // Near the right edge: the list runs past the screen's right edge and is left there.
    const QRectF button(300, 40, 60, 30);
    PopListMenuView* menu = s.show(button, s.items(3));
    EXPECT_EQ(menu->arrowDirection(), 1);
    // Button (300, 40, 60, 30): the box's top-left is at x 300, the button's left edge, and y 70 −
    // 15 = 55, the button's bottom less 15. The right edge is not pulled back onto the screen.
    EXPECT_EQ(menu->frame().topLeft(), QPointF(300, 40 + 30 - 15));
    EXPECT_GT(menu->frame().right(), UIScreen::bounds().width());
    EXPECT_EQ(menu->arrowPosition(), 0);
    EXPECT_EQ(menu->contentView()->frame().topLeft(), QPointF(0, 0));
}

TEST(PopListMenuUi, OtherPlacesFollowThePopMenusRulesWithoutAnArrow)
{
    Scene s;
    const double bw = UIScreen::bounds().width(), bh = UIScreen::bounds().height();
    PopListMenuView* menu = s.show(QRectF(150, bh - 40, 60, 30), s.items(3));
    const double w = menu->frameWidth(), h = menu->frameHeight();
    EXPECT_EQ(menu->arrowDirection(), 2);
    // The button's centre x is 150 + 30 = 180. The box is centred there, then kept 5 points from
    // each side, and it sits with its bottom on the button's top (bh − 40).
    EXPECT_EQ(menu->frame(), QRectF(std::min(std::max(180 - w / 2, 5.0), bw - w - 5), bh - 40 - h, w, h));
    EXPECT_EQ(menu->arrowPoint(), QPointF(180, bh - 40));
    // A full-height list from a button half way down fits neither above nor below: beside it.
    s.show(QRectF(10, bh / 2 - 30, 40, 60), s.items(30));
    menu = PopListMenu::sharedMenu().menuView();
    // For direction 3 the box starts at the button's right edge: 10 + 40 = 50.
    EXPECT_EQ(menu->arrowDirection(), 3);
    EXPECT_EQ(menu->frame().x(), 50);
    s.show(QRectF(bw - 50, bh / 2 - 30, 40, 60), s.items(30));
    menu = PopListMenu::sharedMenu().menuView();
    EXPECT_EQ(menu->arrowDirection(), 4);
    // For direction 4 the box ends at the button's left edge, bw − 50.
    EXPECT_EQ(menu->frame().right(), bw - 50);
}

TEST(PopListMenuUi, RowsGrowForImagesButShowNone)
{
    Scene s;
    const UIImage big = UIImage::imageWithColor(UIColor::redColor(), QSizeF(30, 50));
    PopListMenuView* menu = s.show(QRectF(20, 100, 60, 30), {s.item(QStringLiteral("A"), big), s.item(QStringLiteral("B"))});
    // A 30 by 50 image sets the image column to 30 and the row height to 60 for every row,
    // including the row without an image, yet no cell shows an image.
    EXPECT_EQ(menu->maxImageWidth(), 30);
    EXPECT_EQ(menu->maxItemHeight(), 60);
    EXPECT_EQ(menu->table()->rectForRowAtIndexPath(NSIndexPath(0, 1)).height(), 60);
    for (UITableViewCell* cell : menu->table()->visibleCells())
        EXPECT_TRUE(cell->imageView()->image().isNull());
}

TEST(PopListMenuUi, ChoosingARowTellsTheTargetItsIndexAndCloses)
{
    Scene s;
    auto* gone = new QObject();
    PopListMenuItems list = s.items(4);
    // The item's target is deleted before the menu is shown, so row 3 has a target that no longer
    // exists.
    list[3]->setTarget(gone);
    delete gone;
    PopListMenuView* menu = s.show(QRectF(20, 100, 60, 30), list);
    // The QPointer goes null once the menu view is deleted, which happens only after the close
    // animation and a settle.
    QPointer<PopListMenuView> guard(menu);
    UiDriver::tap(menu->table(), menu->table()->rectForRowAtIndexPath(NSIndexPath(0, 2)).center());
    EXPECT_EQ(s.chosen, (QList<int64_t>{2}));
    // Choosing row 2 also stores 2 as the item's tag.
    EXPECT_EQ(list[2]->tag(), 2);
    UiDriver::finishAnimations();
    qbtest::settle();
    EXPECT_FALSE(guard);

    // A row whose target is gone only closes the menu.
    menu = s.show(QRectF(20, 100, 60, 30), list);
    guard = menu;
    UiDriver::tap(menu->table(), menu->table()->rectForRowAtIndexPath(NSIndexPath(0, 3)).center());
    // Tapping row 3 adds nothing to chosen, but the menu still closes.
    EXPECT_EQ(s.chosen, (QList<int64_t>{2}));
    UiDriver::finishAnimations();
    qbtest::settle();
    EXPECT_FALSE(guard);
}

TEST(PopListMenuUi, ATintNeverSetUsesTheDefaultColours)
{
    Scene s;
    // The chosen row's background: the default first colour less 0.3, floored at 0.
    expectNear(PopListMenuView::selectedRowColor(), UIColor::colorWithRGBA(0, 0.303 - 0.3, 0.335 - 0.3, 1));
    PopListMenuView* menu = s.show(QRectF(20, 100, 60, 30), s.items(3));
    UITableViewCell* cell = menu->table()->cellForRowAtIndexPath(NSIndexPath(0, 0));
    EXPECT_EQ(cell->selectedBackgroundView()->backgroundColor(), PopListMenuView::selectedRowColor());
    EXPECT_EQ(cell->textLabel()->textColor(), UIColor::blackColor());
    EXPECT_EQ(UIFont::pointSize(cell->textLabel()->font()), 15);

    PopListMenu::setTintColor(UIColor::colorWithRGBA(0.5, 0.2, 0.9, 0.4));
    // The tint (0.5, 0.2, 0.9, 0.4) minus 0.3 becomes (0.2, 0 after flooring, 0.6), and its alpha
    // is replaced by 1.
    expectNear(PopListMenuView::selectedRowColor(), UIColor::colorWithRGBA(0.2, 0, 0.6, 1));
}

TEST(PopListMenuUi, TheGradientUsesBothTintsOrNeither)
{
    const struct {
        const char* name;
        QColor tint, tint2;
        QColor top, bottom;
    } cases[] = {
        {"both set", UIColor::colorWithHex(0x3d7fd6), UIColor::colorWithHex(0xdbe9fb), UIColor::colorWithHex(0x3d7fd6),
         UIColor::colorWithHex(0xdbe9fb)},
        {"only the first", UIColor::colorWithHex(0x3d7fd6), QColor(), UIColor::colorWithRGBA(0.267, 0.303, 0.335),
         UIColor::colorWithRGBA(0.9, 0.9, 0.9)},
        {"only the second", QColor(), UIColor::colorWithHex(0xdbe9fb), UIColor::colorWithRGBA(0.267, 0.303, 0.335),
         UIColor::colorWithRGBA(0.9, 0.9, 0.9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        PopListMenu::setTintColor(c.tint);
        PopListMenu::setTintColor2(c.tint2);
        PopListMenuView* menu = s.show(QRectF(20, 100, 60, 30), s.items(6));
        const QImage image = UiDriver::grab(menu);
        // Just inside the border, at the top and the bottom of the vertical gradient.
        const QColor top = UiDriver::pixel(image, QPointF(menu->frameWidth() - 4, 3));
        const QColor bottom = UiDriver::pixel(image, QPointF(menu->frameWidth() - 4, menu->frameHeight() - 3));
        EXPECT_NEAR(top.red(), c.top.red(), 8);
        EXPECT_NEAR(top.blue(), c.top.blue(), 8);
        EXPECT_NEAR(bottom.red(), c.bottom.red(), 8);
        EXPECT_NEAR(bottom.green(), c.bottom.green(), 8);
    }
}

TEST(PopListMenuUi, LooksLikeTheMonitoringPointList)
{
    Scene s;
    s.tint();
    PopListMenuItems list;
    for (const char* name : {"万寿西宫", "定陵", "东四", "天坛", "农展馆", "官园", "海淀区万柳", "顺义新城"})
        list << s.item(QString::fromUtf8(name));
    PopListMenuView* menu = s.show(QRectF(24, 180, 120, 36), list);
    UITableViewCell* cell = menu->table()->cellForRowAtIndexPath(NSIndexPath(0, 0));
    EXPECT_EQ(cell->textLabel()->textColor(), UIColor::colorWithHex(0x1b2430));
    EXPECT_EQ(menu->contentView()->borderColor(), UIColor::colorWithHex(0x8fb3e0));
    // Row 2 is selected without scrolling so the screenshot shows a chosen row with the tints
    // applied.
    menu->table()->selectRowAtIndexPath(NSIndexPath(0, 2), false, UITableViewScrollPosition::None);
    UiDriver::saveScreenshot(&s.window, QStringLiteral("controls-pop-list-menu"));
}
