// The pop menu: where the box goes for each side of the source rectangle, the 5-point edge
// clamp, the rows (enabled, disabled, icons, the one badge), the shared controller with one
// menu at a time, choosing a row, tapping outside and the orientation change.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "controls/PopMenu.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

struct Scene {
    VirtualClock clock;
    UIWindow window;
    UIView* host;
    QObject target;
    QStringList chosen;
    // The host size can be set per case, so the same three rows can meet screens with and without
    // room; the default is 375 by 667.
    explicit Scene(const QSizeF& hostSize = QSizeF(375, 667))
    {
        // The tint and title font are class-wide, so they are reset for each Scene.
        PopMenu::setTintColor(QColor());
        PopMenu::setTitleFont(std::nullopt);
        window.setBackgroundColor(UIColor::colorWithHex(0xdfe6ee));
        host = new UIView(QRectF(QPointF(0, 0), hostSize));
        host->setBackgroundColor(UIColor::colorWithHex(0xdfe6ee));
        window.addSubview(host);
        window.show();
    }
    ~Scene()
    {
        PopMenu::dismissMenu();
        qbtest::settle();
    }
    std::shared_ptr<PopMenuItem> item(const QString& title, const UIImage& image = UIImage(), const QString& badge = QString())
    {
        // The action appends the chosen item's title, so tests can see which row ran.
        return PopMenuItem::menuItem(title, image, badge, &target, [this](PopMenuItem* i) { chosen << i->title(); });
    }
    PopMenuItems three()
    {
        return {item(QStringLiteral("Add device")), item(QStringLiteral("Scan")), item(QStringLiteral("Share"))};
    }
    PopMenuView* show(const QRectF& rect, const PopMenuItems& items)
    {
        PopMenu::showMenuInView(host, rect, items);
        UiDriver::finishAnimations();
        return PopMenu::sharedMenu().menuView();
    }
    // The rows of the shown menu, in order.
    QList<UIView*> rows(PopMenuView* menu) const { return menu->contentView()->subviews(); }
};

QString directionName(int32_t d)
{
    // Maps arrowDirection 0 to 4 to names. A name gives the way the arrow points, so a box below
    // its rectangle points "up".
    static const char* names[] = {"none", "up", "down", "left", "right"};
    return QString::fromLatin1(names[d]);
}

} // namespace

TEST(PopMenuUi, TheBoxGoesWhereThereIsRoomAndKeepsFivePointsFromTheEdges)
{
    struct Case {
        const char* name;
        QSizeF host;
        QRectF rect;
        const char* direction;
    };
    // The first five cases each pick one placement. The last four are set so that the 5-point
    // margin moves the box away from its centred position.
    const Case cases[] = {
        {"below a button near the top", {375, 667}, {160, 30, 40, 30}, "up"},
        {"above a button near the bottom", {375, 667}, {160, 600, 40, 30}, "down"},
        {"to the right when neither above nor below fits", {375, 200}, {20, 80, 30, 40}, "left"},
        {"to the left at the right edge", {375, 200}, {320, 80, 30, 40}, "right"},
        {"centred without room anywhere", {150, 100}, {60, 40, 30, 20}, "none"},
        {"clamped at the left edge", {375, 667}, {0, 30, 20, 30}, "up"},
        {"clamped at the right edge", {375, 667}, {350, 30, 20, 30}, "up"},
        {"clamped at the top edge", {375, 200}, {20, 50, 30, 20}, "left"},
        {"clamped at the bottom edge", {375, 180}, {20, 120, 30, 20}, "left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(c.host);
        PopMenuView* menu = s.show(c.rect, s.three());
        ASSERT_TRUE(menu);
        const double w = menu->contentView()->frameWidth();
        const double h = menu->contentView()->frameHeight();
        const double xm = c.rect.center().x(), ym = c.rect.center().y();
        const double bw = c.host.width(), bh = c.host.height();
        EXPECT_EQ(directionName(menu->arrowDirection()), QString::fromLatin1(c.direction));
        const QRectF f = menu->frame();
        const QString d = QString::fromLatin1(c.direction);
        if (d == "up" || d == "down") {
            // Case "clamped at the left edge", rect (0, 30, 20, 30): xm = 10, so 10 − w/2 drops
            // below 5 for any w over 10, and x0 = 5. In the right-edge case, x0 + w + 5 passes bw,
            // so x0 becomes bw − w − 5.
            double x0 = std::max(xm - w / 2, 5.0);
            if (x0 + w + 5 > bw)
                x0 = bw - w - 5;
            EXPECT_DOUBLE_EQ(f.x(), x0);
            EXPECT_DOUBLE_EQ(f.width(), w);
            // The 12 extra points are the arrow strip. For "up" it lies above the rows (content at
            // y 12) and the box hangs from the rectangle's bottom. For "down" it lies under the
            // rows and the box ends 12 + h above the rectangle's top.
            EXPECT_DOUBLE_EQ(f.height(), h + 12);
            EXPECT_DOUBLE_EQ(f.y(), d == "up" ? c.rect.bottom() : c.rect.y() - h - 12);
            EXPECT_DOUBLE_EQ(menu->contentView()->frameY(), d == "up" ? 12 : 0);
            // The arrow still points at the rectangle's centre.
            EXPECT_DOUBLE_EQ(menu->arrowPoint().x(), xm);
            EXPECT_DOUBLE_EQ(menu->arrowPoint().y(), d == "up" ? c.rect.bottom() : c.rect.top());
        } else if (d == "left" || d == "right") {
            // Case "clamped at the bottom edge": host 180 high, rect centre y 130. If 130 − h/2 +
            // h + 5 passes 180, y0 becomes 175 − h.
            double y0 = std::max(ym - h / 2, 5.0);
            if (y0 + h + 5 > bh)
                y0 = bh - h - 5;
            EXPECT_DOUBLE_EQ(f.y(), y0);
            EXPECT_DOUBLE_EQ(f.width(), w + 12);
            EXPECT_DOUBLE_EQ(f.height(), h);
            EXPECT_DOUBLE_EQ(f.x(), d == "left" ? c.rect.right() : c.rect.x() - w - 12);
            EXPECT_DOUBLE_EQ(menu->contentView()->frameX(), d == "left" ? 12 : 0);
            EXPECT_DOUBLE_EQ(menu->arrowPoint().y(), ym);
        } else {
            // With no room on any side, the box is centred in the host with no arrow strip, and
            // the arrow point is the box centre.
            EXPECT_EQ(f, QRectF((bw - w) / 2, (bh - h) / 2, w, h));
            EXPECT_EQ(menu->arrowPoint(), f.center());
        }
    }
}

TEST(PopMenuUi, RowsAreSizedByTheWidestTitleAndTallestIcon)
{
    Scene s;
    const UIImage icon = UIImage::imageWithColor(UIColor::whiteColor(), QSizeF(24, 40));
    PopMenuView* menu = s.show(QRectF(20, 30, 40, 30), {s.item(QStringLiteral("A"), icon), s.item(QStringLiteral("B"))});
    const QList<UIView*> rows = s.rows(menu);
    ASSERT_EQ(rows.size(), 2);
    // Row height: the icon (40) + 10; width: title + 40 + icon + 10, at least 32.
    EXPECT_EQ(rows[0]->frameHeight(), 50);
    EXPECT_EQ(rows[0]->frame().topLeft(), QPointF(0, 10));
    EXPECT_EQ(rows[1]->frameY(), 10 + 50 + 2);
    EXPECT_EQ(menu->contentView()->frameHeight(), 18 + 2 * (50 + 2));
    // The enabled row without an icon still starts its title after the icon column.
    UILabel* title = UiDriver::findLabel(rows[1], QStringLiteral("B"));
    ASSERT_TRUE(title);
    // The icon column is 24 wide, so the title starts at 24 + 30 = 54 and leaves 10 points on the
    // right.
    EXPECT_EQ(title->frameX(), 24 + 30);
    EXPECT_EQ(title->frameWidth(), rows[1]->frameWidth() - 54 - 10);
    // The icon sits in its column, centred; the separator lies in the gap under the first row.
    // (Leaving out the row button's own image view.)
    const auto images = rows[0]->subviews().size() == 4 ? QList<UIView*>{rows[0]->subviews()[2], rows[0]->subviews()[3]}
                                                        : QList<UIView*>{};
    ASSERT_EQ(images.size(), 2);
    ASSERT_TRUE(qobject_cast<UIImageView*>(images[0]));
    ASSERT_TRUE(qobject_cast<UIImageView*>(images[1]));
    // The icon is centred vertically, (50 − 40) / 2 = 5, and horizontally by content mode. The
    // separator lies at y 51, 20 points in from each side.
    EXPECT_EQ(images[0]->frame(), QRectF(20, 5, 24, 40));
    EXPECT_EQ(images[0]->contentMode(), UIViewContentMode::Center);
    EXPECT_EQ(images[1]->frame(), QRectF(20, 51, rows[0]->frameWidth() - 40, 1));
    // The last row has no icon and no separator.
    EXPECT_EQ(rows[1]->subviews().size(), 2); // the button and the title
}

TEST(PopMenuUi, ARowWhoseTargetIsGoneShowsButCannotBeChosen)
{
    Scene s;
    auto* gone = new QObject();
    auto orphan = PopMenuItem::menuItem(QStringLiteral("Orphan"), UIImage(), QString(), gone, [&](PopMenuItem*) {
        s.chosen << QStringLiteral("orphan");
    });
    delete gone;
    // Deleting the target disables the item before any menu is built.
    EXPECT_FALSE(orphan->enabled());
    PopMenuView* menu = s.show(QRectF(20, 30, 40, 30), {s.item(QStringLiteral("Live")), orphan});
    UIView* row = s.rows(menu)[1];
    EXPECT_TRUE(UiDriver::findAll<UIButton>(row).isEmpty());
    const auto labels = UiDriver::findAll<UILabel>(row);
    ASSERT_EQ(labels.size(), 1); // no button, so no button title either
    // A disabled row has no button, and its title uses the full width less 20 points on each side,
    // with no icon column.
    EXPECT_EQ(labels[0]->frameX(), 20);
    EXPECT_EQ(labels[0]->frameWidth(), row->frameWidth() - 40);
    UiDriver::tap(row);
    // Neither a tap on the row nor calling performAction directly runs the action.
    orphan->performAction();
    EXPECT_TRUE(s.chosen.isEmpty());
    // Tapping a row that cannot be chosen lands on the box, not the overlay: the menu stays.
    EXPECT_TRUE(menu->superview());
}

TEST(PopMenuUi, OfSeveralBadgedRowsOnlyTheLastShowsItsBadge)
{
    Scene s;
    PopMenuView* menu = s.show(QRectF(20, 30, 40, 30), {s.item(QStringLiteral("Notices"), UIImage(), QStringLiteral("3")),
                                                        s.item(QStringLiteral("Feedback"), UIImage(), QStringLiteral("1")),
                                                        s.item(QStringLiteral("Store"), UIImage(), QStringLiteral("new"))});
    const QList<UIView*> rows = s.rows(menu);
    // Every row here carries a badge text, but only the last row gets a badge view, and that view
    // is the one the menu reports as feedbackBadge.
    EXPECT_TRUE(UiDriver::findAll<UIBadgeView>(rows[0]).isEmpty());
    EXPECT_TRUE(UiDriver::findAll<UIBadgeView>(rows[1]).isEmpty());
    const auto badges = UiDriver::findAll<UIBadgeView>(rows[2]);
    ASSERT_EQ(badges.size(), 1);
    UIBadgeView* badge = badges[0];
    EXPECT_EQ(menu->feedbackBadge(), badge);
    EXPECT_EQ(badge->badgeText(), QStringLiteral("new"));
    EXPECT_EQ(badge->badgeInsetColor(), UIColor::redColor());
    EXPECT_EQ(badge->badgeTextColor(), UIColor::whiteColor());
    EXPECT_DOUBLE_EQ(badge->badgeScaleFactor(), 0.8);
    EXPECT_FALSE(badge->badgeFrame());
    EXPECT_FALSE(badge->badgeShining());
    // The badge centre is one badge width in from the row's right edge, at half the row height.
    EXPECT_DOUBLE_EQ(badge->center().x(), rows[2]->frameWidth() - badge->frameWidth());
    EXPECT_DOUBLE_EQ(badge->center().y(), rows[2]->frameHeight() / 2);
}

TEST(PopMenuUi, ChoosingARowClosesTheMenuAndRunsItsAction)
{
    Scene s;
    PopMenuItem* received = nullptr;
    auto scan = PopMenuItem::menuItem(QStringLiteral("Scan"), UIImage(), QString(), &s.target, [&](PopMenuItem* i) {
        received = i;
        // The menu is already on its way out when the action runs.
        EXPECT_EQ(s.host->subviews().size(), 1);
    });
    PopMenuView* menu = s.show(QRectF(160, 30, 40, 30), {s.item(QStringLiteral("Add")), scan});
    QPointer<PopMenuView> guard(menu);
    // Tapping the row view hits its button, which runs scan's action with the item itself.
    UiDriver::tap(s.rows(menu)[1]);
    EXPECT_EQ(received, scan.get());
    UiDriver::finishAnimations();
    qbtest::settle();
    // After the close animation and a settle, the overlay and the menu view are both gone.
    EXPECT_TRUE(s.host->subviews().isEmpty());
    EXPECT_FALSE(guard);
}

TEST(PopMenuUi, ATapOutsideTheBoxClosesItWithoutAChoice)
{
    Scene s;
    PopMenuView* menu = s.show(QRectF(160, 30, 40, 30), s.three());
    QPointer<PopMenuView> guard(menu);
    UiDriver::tap(s.host, QPointF(30, 600));
    // The rows hide at once, but the box fades. Partway through the fade, 0.1 s in, its alpha is
    // still above 0.
    EXPECT_TRUE(menu->contentView()->isHidden());
    UiDriver::advance(0.1);
    EXPECT_GT(menu->presentationAlpha(), 0);
    UiDriver::finishAnimations();
    qbtest::settle();
    EXPECT_FALSE(guard);
    EXPECT_TRUE(s.chosen.isEmpty());
    EXPECT_TRUE(s.host->subviews().isEmpty());
}

TEST(PopMenuUi, TheBoxGrowsOutOfTheArrowPointAndShowsItsRowsAfterwards)
{
    Scene s;
    PopMenu::showMenuInView(s.host, QRectF(160, 30, 40, 30), s.three());
    PopMenuView* menu = PopMenu::sharedMenu().menuView();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->contentView()->isHidden());
    // The box starts as a 1 by 1 point at the arrow point (180, 60). That is the rectangle's
    // centre x, 160 + 20, and its bottom, 30 + 30.
    EXPECT_EQ(menu->presentationFrame().size(), QSizeF(1, 1));
    EXPECT_EQ(menu->presentationFrame().topLeft(), QPointF(180, 60));
    EXPECT_TRUE(qobject_cast<PopMenuOverlay*>(menu->superview()));
    // The overlay that holds the menu covers the whole host, so a tap anywhere lands on it.
    EXPECT_EQ(menu->superview()->frame(), s.host->bounds());
    // 0.21 s is past the grow animation, so the rows are shown and alpha is 1.
    UiDriver::advance(0.21);
    EXPECT_FALSE(menu->contentView()->isHidden());
    EXPECT_EQ(menu->presentationAlpha(), 1);
}

TEST(PopMenuUi, OneMenuAtATime)
{
    Scene s;
    PopMenuView* first = s.show(QRectF(160, 30, 40, 30), s.three());
    QPointer<PopMenuView> firstGuard(first);
    PopMenu::showMenuInView(s.host, QRectF(160, 600, 40, 30), s.three());
    // The first went at once, without an animation.
    EXPECT_FALSE(first->superview());
    qbtest::settle();
    EXPECT_FALSE(firstGuard);
    EXPECT_EQ(s.host->subviews().size(), 1);
    EXPECT_NE(PopMenu::sharedMenu().menuView(), nullptr);
    PopMenu::dismissMenu();
    EXPECT_EQ(PopMenu::sharedMenu().menuView(), nullptr);
    // Dismissing clears the shared menu view and stops the notification observing that a shown
    // menu starts.
    EXPECT_FALSE(PopMenu::sharedMenu().isObserving());
    qbtest::settle();
    EXPECT_TRUE(s.host->subviews().isEmpty());
}

TEST(PopMenuUi, AnOrientationChangeDismissesTheMenu)
{
    Scene s;
    s.show(QRectF(160, 30, 40, 30), s.three());
    EXPECT_TRUE(PopMenu::sharedMenu().isObserving());
    // Posting the orientation notification dismisses the shown menu and stops observing, and the
    // host is empty after a settle.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(UIApplicationWillChangeStatusBarOrientationNotification));
    EXPECT_EQ(PopMenu::sharedMenu().menuView(), nullptr);
    EXPECT_FALSE(PopMenu::sharedMenu().isObserving());
    qbtest::settle();
    EXPECT_TRUE(s.host->subviews().isEmpty());
}

TEST(PopMenuUi, AnEmptyListBuildsNoRows)
{
    Scene s;
    PopMenuView view;
    // A view given no items builds no content view.
    EXPECT_EQ(view.mkContentView(), nullptr);
    // An empty list still yields a menu view, but with no content view and no subviews.
    PopMenuView* menu = s.show(QRectF(160, 30, 40, 30), {});
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->contentView(), nullptr);
    EXPECT_TRUE(menu->subviews().isEmpty());
}

TEST(PopMenuUi, ItemsDescribeThemselves)
{
    QObject target;
    auto item = PopMenuItem::menuItem(QStringLiteral("Scan"), UIImage(), QString(), &target, {});
    // An item with an empty action counts as disabled even though its target is alive.
    EXPECT_FALSE(item->enabled()); // no action
    // The description starts with "<PopMenuItem #0x" and ends with " Scan>"; only the two ends are
    // checked.
    EXPECT_TRUE(item->description().startsWith(QStringLiteral("<PopMenuItem #0x")));
    EXPECT_TRUE(item->description().endsWith(QStringLiteral(" Scan>")));
    EXPECT_EQ(item->foreColor(), QColor());
    EXPECT_EQ(item->alignment(), NSTextAlignment::Left);
}

TEST(PopMenuUi, TheClassWideLookAppliesToLaterMenus)
{
    Scene s;
    PopMenu::setTitleFont(UIFont::boldSystemFontOfSize(22));
    PopMenu::setTintColor(UIColor::colorWithHex(0x058ff9, 0.3));
    auto item = s.item(QStringLiteral("Big"));
    // An item's fore colour wins over the default text colour, while the class-wide 22-point title
    // font still applies.
    item->setForeColor(UIColor::yellowColor());
    PopMenuView* menu = s.show(QRectF(160, 30, 40, 30), {item});
    UILabel* label = UiDriver::findLabel(menu, QStringLiteral("Big"));
    ASSERT_TRUE(label);
    EXPECT_EQ(UIFont::pointSize(label->font()), 22);
    EXPECT_EQ(label->textColor(), UIColor::yellowColor());
    const QImage image = UiDriver::grab(menu);
    // The top of the box is the tint, at full alpha (the arrow sits on it).
    const QColor top = UiDriver::pixel(image, QPointF(menu->frameWidth() / 2, 13));
    EXPECT_NEAR(top.red(), 0x05, 12);
    EXPECT_NEAR(top.blue(), 0xf9, 12);
    EXPECT_EQ(top.alpha(), 255);
}

TEST(PopMenuUi, LooksLikeTheMainScreensPlusMenu)
{
    Scene s;
    auto* button = new UIView(QRectF(315, 24, 44, 36));
    button->setBackgroundColor(UIColor::colorWithHex(0x058ff9));
    s.host->addSubview(button);
    const UIImage icon = UIImage::imageWithColor(UIColor::colorWithHex(0x9bd0ff), QSizeF(18, 18));
    s.show(button->frame(), {s.item(QStringLiteral("添加设备 Add device"), icon), s.item(QStringLiteral("扫一扫 Scan"), icon),
                             s.item(QStringLiteral("消息 Notices"), icon, QStringLiteral("2")),
                             s.item(QStringLiteral("分享 Share"), icon)});
    UiDriver::saveScreenshot(&s.window, QStringLiteral("controls-pop-menu"));
    // A second shot from a button near the bottom shows the box above its rectangle with a down
    // arrow.
    s.show(QRectF(150, 620, 60, 30), s.three());
    UiDriver::saveScreenshot(&s.window, QStringLiteral("controls-pop-menu-above"));
}
