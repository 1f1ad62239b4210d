// The notice list over the local notice store, offline: the order and look of the rows, a
// tap that shows and marks a notice and offers the jump to its device or city, swipe delete,
// the edit mode and its bar, and the pull-to-refresh header's end.
#include "tests/screens/NoticeListTestSupport.h"
#include "tests/support/ChildTest.h"

#include "platform/services/ApplicationBadge.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace noticetest;
using qbtest::UiDriver;

namespace {

// Read from the shared store. The tests call it after runUntilIdle so that work a tap queued on
// the virtual clock has run before the count is compared.
uint64_t unread()
{
    return RemoteMessageMgr::sharedRemoteMessageMgr()->numberOfMessagesNotRead();
}

} // namespace

// Checks the screen with nothing stored: edit is disabled, its title is the normal one, and the
// edit bar is not shown.
TEST(NoticeListUi, AnEmptyStoreLeavesNothingToEdit)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.open();
    EXPECT_EQ(s.table()->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(s.screen->EditButton()->isEnabled());
    EXPECT_EQ(s.screen->EditButton()->titleForState(UIControlStateNormal), QStringLiteral("编辑"));
    // The bar counts as hidden here, and the check after this line places it at or below the
    // view's bottom edge.
    EXPECT_FALSE(s.screen->isBottomEditViewShowed());
    // The bar waits below the screen.
    EXPECT_GE(s.screen->EditButtonView()->frameY(), s.screen->view()->frameHeight());
    UiDriver::saveScreenshot(&s.window, QStringLiteral("notice-list-empty"));
}

// The notices are stored in id order 1, 2, 3 but published 3 h, 5 min and 2 days before now. The
// list sorts newest first, so the rows are 2, 1, 3, which is the title order checked below.
TEST(NoticeListUi, RowsAreNewestFirstWithTheirIconsAndUnreadDots)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    store(notice(1, 1, kPurifier, kNow.addSecs(-3 * 3600), false, QStringLiteral("<b>室内空气</b> & 警告")));
    store(notice(2, 3, kCityNoticeID, kNow.addSecs(-5 * 60), true));
    store(notice(3, 5, QString(), kNow.addDays(-2), false));
    s.open();
    ASSERT_EQ(s.table()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(s.titles(), (QStringList{"通知 2", "<b>室内空气</b> & 警告", "通知 3"}));
    // Texts from the service are shown as they are, not as markup.
    EXPECT_EQ(s.cell(1)->NoticeTitleLabel()->text(), QStringLiteral("<b>室内空气</b> & 警告"));
    // The age is given in minutes for recent notices; 3 h old adds the clock time (noon minus 3
    // h), and days old adds the day as well as the time.
    EXPECT_EQ(s.cell(0)->publishDateLabel()->text(), QStringLiteral("5 min ago"));
    EXPECT_EQ(s.cell(1)->publishDateLabel()->text(), QStringLiteral("3 h ago 09:00"));
    EXPECT_EQ(s.cell(2)->publishDateLabel()->text(), QStringLiteral("2 d ago 06/08 12:00"));
    // Icons follow the type: row 0 is type 3, row 1 is type 1 and row 2 is type 5.
    EXPECT_EQ(s.cell(0)->HeaderImageView()->image(), UIImage::imageNamed(QStringLiteral("CityAQIWarning")));
    EXPECT_EQ(s.cell(1)->HeaderImageView()->image(), UIImage::imageNamed(QStringLiteral("CleanerAQIWarning")));
    EXPECT_EQ(s.cell(2)->HeaderImageView()->image(), UIImage::imageNamed(QStringLiteral("VextoraMessage")));
    EXPECT_FALSE(s.cell(1)->HeaderImageView()->image().isNull());
    // Only unread rows carry the dot, at the icon's upper right corner.
    EXPECT_EQ(s.cell(0)->notReadMsgBadgeView(), nullptr);
    ASSERT_NE(s.cell(1)->notReadMsgBadgeView(), nullptr);
    const QRectF icon = s.cell(1)->HeaderImageView()->frame();
    // The dot is 8 by 8 and placed from the icon's frame, rounded up. For example, an icon whose
    // right edge is at 52.3 and top at 10 puts the dot at x = 53 − 2 = 51 and y = ceil(8) = 8.
    EXPECT_EQ(s.cell(1)->notReadMsgBadgeView()->frame(), QRectF(std::ceil(icon.right()) - 2, std::ceil(icon.top() - 2), 8, 8));
    EXPECT_TRUE(s.screen->EditButton()->isEnabled());
    EXPECT_TRUE(s.screen->MarkAllMsgBeReadButton()->isEnabled());
    UiDriver::saveScreenshot(&s.window, QStringLiteral("notice-list"));
}

// Rows are notices 1 to 4, newest first, because each is published 60 s earlier than the one
// before.
TEST(NoticeListUi, TappingAnUnreadNoticeShowsItMarksItReadAndOffersTheJump)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    followPurifierAndCity();
    // The target is the followed purifier's id upper-cased; the test still expects the jump to be
    // offered for it.
    store(notice(1, 1, kPurifier.toUpper(), kNow.addSecs(-60)));
    // A device id that followPurifierAndCity never follows.
    store(notice(2, 2, QStringLiteral("ffffffffffffffffffffffff"), kNow.addSecs(-120)));
    // The followed city's id lower-cased, under type 4.
    store(notice(3, 4, kCityNoticeID.toLower(), kNow.addSecs(-180)));
    // Type 5 with the followed purifier as its target. Row 3 still offers only "OK", so the type
    // decides the offer, not the target alone.
    store(notice(4, 5, kPurifier, kNow.addSecs(-240)));
    s.open();
    s.clock.runUntilIdle();
    ASSERT_EQ(unread(), 4u);
    EXPECT_EQ(ApplicationBadge::applicationIconBadgeNumber(), 4);

    s.tapRow(0);
    ASSERT_TRUE(s.alert());
    EXPECT_EQ(s.alert()->title(), QStringLiteral("通知 1"));
    EXPECT_EQ(s.alert()->message(), QStringLiteral("内容 1"));
    EXPECT_EQ(s.alertButtons(), (QStringList{"View details", "OK"}));
    // The tapped notice turns read in the screen's data and loses its dot at once, and the row
    // does not stay selected; the store's count follows only after runUntilIdle.
    EXPECT_TRUE(s.screen->tabSourceSorteArray().at(0)->hasBeenRead());
    EXPECT_EQ(s.cell(0)->notReadMsgBadgeView(), nullptr);
    EXPECT_TRUE(s.table()->indexPathsForSelectedRows().isEmpty());
    s.clock.runUntilIdle();
    EXPECT_EQ(unread(), 3u);
    EXPECT_EQ(ApplicationBadge::applicationIconBadgeNumber(), 3);
    UiDriver::saveScreenshot(&s.window, QStringLiteral("notice-list-alert"));
    s.tapAlertButton(QStringLiteral("OK"));
    EXPECT_FALSE(s.alert());
    EXPECT_TRUE(s.jumps->log.isEmpty());

    // A device no longer followed, and a general notice: "OK" only.
    s.tapRow(1);
    EXPECT_EQ(s.alertButtons(), QStringList{"OK"});
    s.tapAlertButton(QStringLiteral("OK"));
    s.tapRow(3);
    EXPECT_EQ(s.alertButtons(), QStringList{"OK"});
    s.tapAlertButton(QStringLiteral("OK"));
    s.clock.runUntilIdle();
    // Three notices have been tapped, rows 0, 1 and 3, so one of the four stays unread.
    EXPECT_EQ(unread(), 1u);

    // The city notice jumps to the followed city once the list has closed.
    s.tapRow(2);
    // Row 2 is the type 4 city notice whose lower-cased target matches the followed city.
    EXPECT_EQ(s.alertButtons(), (QStringList{"View details", "OK"}));
    s.tapAlertButton(QStringLiteral("View details"));
    UiDriver::finishAnimations();
    // The list closes first and only then jumps. The logged id is the followed city's own id, not
    // the lower-cased target the notice carried.
    EXPECT_EQ(s.closes, 1);
    EXPECT_EQ(s.root->presentedViewController(), nullptr);
    EXPECT_EQ(s.jumps->log, QStringList{"city " + kCityNoticeID});
    s.clock.runUntilIdle();
    EXPECT_EQ(unread(), 0u);
    EXPECT_EQ(ApplicationBadge::applicationIconBadgeNumber(), 0);

    // The device notice, already read, jumps to the followed purifier.
    s.open();
    s.tapRow(0);
    s.tapAlertButton(QStringLiteral("View details"));
    UiDriver::finishAnimations();
    EXPECT_EQ(s.closes, 2);
    // The logged id is the followed device's id, not the upper-cased target stored in the notice.
    EXPECT_EQ(s.jumps->log.last(), QStringLiteral("device ") + kPurifier);
}

// Notice 1 (60 s old) is row 0 and the read notice 2 is row 1.
TEST(NoticeListUi, SwipeDeletesOneNoticeButNotInEditMode)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    store(notice(1, 1, kPurifier, kNow.addSecs(-60)));
    store(notice(2, 5, QString(), kNow.addSecs(-120), true));
    s.open();
    s.swipeRow(0);
    ASSERT_EQ(s.cell(0)->cellState(), SWCellState::Right);
    ASSERT_EQ(s.cell(0)->rightUtilityButtons().size(), 1);
    UIButton* remove = s.cell(0)->rightUtilityButtons().first();
    EXPECT_EQ(remove->titleForState(UIControlStateNormal), QStringLiteral("Delete"));
    // The one right button is "Delete", 60 points wide.
    EXPECT_EQ(remove->frameWidth(), 60);
    EXPECT_FALSE(remove->isHidden());
    UiDriver::saveScreenshot(&s.window, QStringLiteral("notice-list-swipe"));
    // Swiping another row closes the first one's button.
    s.swipeRow(1);
    // Opening a second row's buttons closes the first row, so only one row is open at a time.
    EXPECT_EQ(s.cell(0)->cellState(), SWCellState::Center);
    EXPECT_EQ(s.cell(1)->cellState(), SWCellState::Right);
    UiDriver::tap(s.cell(1)->rightUtilityButtons().first());
    UiDriver::finishAnimations();
    EXPECT_EQ(s.titles(), QStringList{"通知 1"});
    EXPECT_EQ(s.table()->numberOfRowsInSection(0), 1);
    // The delete also removes the notice from the store, under its key "2".
    EXPECT_FALSE(RemoteMessageMgr::sharedRemoteMessageMgr()->savedMessages().contains(QStringLiteral("2")));

    UiDriver::tap(s.screen->EditButton());
    UiDriver::finishAnimations();
    // In edit mode the same swipe leaves the row centered: no delete button opens.
    s.swipeRow(0);
    EXPECT_EQ(s.cell(0)->cellState(), SWCellState::Center);
}

// The rows are notices 1, 2 and 3 in that order, and only notice 2 is read.
TEST(NoticeListUi, TheEditModeMarksAndDeletesSelectedNotices)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    store(notice(1, 1, kPurifier, kNow.addSecs(-60)));
    store(notice(2, 3, kCityNoticeID, kNow.addSecs(-120), true));
    store(notice(3, 5, QString(), kNow.addSecs(-180)));
    s.open();

    UiDriver::tap(s.screen->EditButton());
    UiDriver::finishAnimations();
    EXPECT_TRUE(s.table()->isEditing());
    EXPECT_TRUE(s.screen->isBottomEditViewShowed());
    // In edit mode the bar's bottom meets the view's bottom and the table ends at the bar's top,
    // so no row is hidden behind the bar.
    EXPECT_EQ(s.screen->EditButtonView()->frame().bottom(), s.screen->view()->frameHeight());
    EXPECT_EQ(s.table()->frame().bottom(), s.screen->EditButtonView()->frameY()) << "the list ends above the bar";
    EXPECT_TRUE(s.screen->gobackButton()->isHidden());
    EXPECT_EQ(s.screen->EditButton()->titleForState(UIControlStateNormal), QStringLiteral("取消"));
    EXPECT_EQ(s.screen->EditButton()->titleForState(UIControlStateHighlighted), QStringLiteral("取消"));
    EXPECT_FALSE(s.screen->EditSelectAllButtonView()->isHidden());
    EXPECT_TRUE(s.screen->EditSelectSingleButtonView()->isHidden());

    // Selecting a read notice offers no read mark; an unread one does.
    s.tapRow(1);
    // Row 1 is the read notice 2. Selecting it switches the bar from the select-all pane to the
    // single pane, and in edit mode a tap shows no alert.
    EXPECT_TRUE(s.screen->EditSelectAllButtonView()->isHidden());
    EXPECT_FALSE(s.screen->EditSelectSingleButtonView()->isHidden());
    EXPECT_FALSE(s.screen->MarkSingleBsgBeReadButton()->isEnabled());
    EXPECT_FALSE(s.alert());
    s.tapRow(2);
    // Adding the unread notice 3 to the selection enables the single read mark.
    EXPECT_TRUE(s.screen->MarkSingleBsgBeReadButton()->isEnabled());
    UiDriver::saveScreenshot(&s.window, QStringLiteral("notice-list-edit"));
    // Deselecting both brings back the nothing-selected pane.
    s.tapRow(2);
    EXPECT_FALSE(s.screen->MarkSingleBsgBeReadButton()->isEnabled());
    s.tapRow(1);
    // Clearing both selections empties selectedMessageIndex and brings back the select-all pane.
    EXPECT_TRUE(s.screen->selectedMessageIndex().isEmpty());
    EXPECT_FALSE(s.screen->EditSelectAllButtonView()->isHidden());

    // Mark the selected read: edit mode stays.
    s.tapRow(2);
    UiDriver::tap(s.screen->MarkSingleBsgBeReadButton());
    UiDriver::finishAnimations();
    EXPECT_TRUE(s.table()->isEditing());
    // Notice 3 turns read and the selection is cleared, while the table stays editable for the
    // next choice.
    EXPECT_TRUE(s.screen->tabSourceSorteArray().at(2)->hasBeenRead());
    EXPECT_TRUE(s.screen->selectedMessageIndex().isEmpty());

    // Delete two selected: one remains, edit mode stays.
    s.tapRow(0);
    s.tapRow(1);
    UiDriver::tap(s.screen->DeleteSingleMsgButton());
    UiDriver::finishAnimations();
    EXPECT_EQ(s.titles(), QStringList{"通知 3"});
    EXPECT_TRUE(s.table()->isEditing());
    // Deleting the last one leaves edit mode altogether.
    s.tapRow(0);
    UiDriver::tap(s.screen->DeleteSingleMsgButton());
    UiDriver::finishAnimations();
    EXPECT_TRUE(s.titles().isEmpty());
    // With no rows left, edit mode ends on its own: the back button shows again and edit becomes
    // disabled.
    EXPECT_FALSE(s.table()->isEditing());
    EXPECT_FALSE(s.screen->gobackButton()->isHidden());
    EXPECT_EQ(s.screen->EditButton()->titleForState(UIControlStateNormal), QStringLiteral("编辑"));
    EXPECT_FALSE(s.screen->EditButton()->isEnabled());
    EXPECT_FALSE(s.screen->isBottomEditViewShowed());
    EXPECT_TRUE(RemoteMessageMgr::sharedRemoteMessageMgr()->savedMessages().isEmpty());
}

// Unlike the single actions, both the mark-all and delete-all buttons end edit mode.
TEST(NoticeListUi, MarkAllAndDeleteAllEndTheEditMode)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    store(notice(1, 1, kPurifier, kNow.addSecs(-60)));
    store(notice(2, 5, QString(), kNow.addSecs(-120)));
    s.open();
    UiDriver::tap(s.screen->EditButton());
    UiDriver::finishAnimations();
    UiDriver::tap(s.screen->MarkAllMsgBeReadButton());
    UiDriver::finishAnimations();
    EXPECT_FALSE(s.table()->isEditing());
    EXPECT_FALSE(s.screen->isBottomEditViewShowed());
    // The table gets back the room the bar took while editing.
    EXPECT_EQ(s.table()->frame().bottom(), s.screen->view()->frameHeight()) << "the list reaches the bottom again";
    EXPECT_EQ(RemoteMessageMgr::sharedRemoteMessageMgr()->numberOfMessagesNotRead(), 0u);
    // With no unread notices left, mark-all is disabled.
    EXPECT_FALSE(s.screen->MarkAllMsgBeReadButton()->isEnabled());
    EXPECT_EQ(s.cell(0)->notReadMsgBadgeView(), nullptr);

    UiDriver::tap(s.screen->EditButton());
    UiDriver::finishAnimations();
    UiDriver::tap(s.screen->DeleteAllMsgButton());
    UiDriver::finishAnimations();
    EXPECT_FALSE(s.table()->isEditing());
    EXPECT_FALSE(s.screen->gobackButton()->isHidden());
    EXPECT_EQ(s.table()->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(s.screen->EditButton()->isEnabled());

    // Back closes the list and runs the close block.
    UiDriver::tap(s.screen->gobackButton());
    UiDriver::finishAnimations();
    EXPECT_EQ(s.closes, 1);
    EXPECT_EQ(s.root->presentedViewController(), nullptr);
}

TEST(NoticeListUi, ThePullToRefreshHeaderStopsAfterThreeAndAHalfSeconds)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    // Taken before open() because the opening animation advances the virtual clock; the later
    // advances are measured from this point.
    const double start = Clock::monotonicSeconds();
    s.open(); // the opening animation takes its time on the clock
    ASSERT_NE(s.screen->refreshHeader(), nullptr);
    EXPECT_TRUE(s.screen->refreshHeader()->isRefreshing());
    // Moves the clock to 3.4 s after start. For example, if opening used 0.3 s, this advances 3.1
    // s. The header still turns at that point, and the 0.1 s after it reaches 3.5 s, when it
    // stops.
    s.clock.advance(3.4 - (Clock::monotonicSeconds() - start));
    EXPECT_TRUE(s.screen->refreshHeader()->isRefreshing());
    s.clock.advance(0.1);
    EXPECT_FALSE(s.screen->refreshHeader()->isRefreshing());
}

// The service can answer before the header's opening slide has drawn its first frame (a fast
// answer on the first opening): the header still closes, and the list is not left pulled down
// under a pull sign that no longer turns.
TEST(NoticeListUi, AnAnswerBeforeTheHeaderHasSlidOpenStillClosesIt)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    const double start = Clock::monotonicSeconds();
    // Built and presented without finishing the animation, so the header's slide has not moved the
    // table yet.
    s.screen = std::make_shared<NoticeListViewController>();
    s.root->presentViewController(s.screen, true);
    UIRefreshControl* header = s.screen->refreshHeader();
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(header->isRefreshing());
    ASSERT_EQ(s.table()->contentOffset().y(), 0) << "the slide has not drawn a frame yet";
    // An empty answer is enough to end the refresh.
    s.screen->downloadNewNoticeFinished({}); // the service answered with its list
    EXPECT_FALSE(header->isRefreshing());
    for (double at : {1.0, 2.0, 5.0}) {
        SCOPED_TRACE(at);
        // Advances to 1, 2 and then 5 s after start, each an absolute time, and checks at each
        // that the table is not pulled down.
        s.clock.advance(start + at - Clock::monotonicSeconds());
        EXPECT_EQ(s.table()->contentOffset().y(), 0);
        EXPECT_EQ(header->pullDistance(), 0);
    }
    UiDriver::saveScreenshot(&s.window, QStringLiteral("notice-list-fast-answer"));
}
