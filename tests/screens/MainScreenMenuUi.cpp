// The main screen's "+" menu and actions: the six rows with the menu's one badge, each row
// opening its screen in the window, the share sheet (one at a time, a fresh picture each
// time), the notice download paused while the notice list is open, the update offer 7 s
// after load, the activity overlay's timeout, the network message bar following reachability,
// the Bluetooth alert of the add actions, export and import of the device list, and pictures
// of all of it in Chinese and English.
#include "tests/screens/MainScreenMenuTestSupport.h"

#include "screens/MMDrawerGestureFilter.h"
#include "screens/NoticeListViewController.h"
#include "screens/UserFeedbackMgr.h"
#include "screens/UserFeedbackViewController.h"
#include "screens/VextoraStoreWebView.h"

#include "setup/ExportDeviceListView.h"
#include "setup/ImportDeviceListView.h"

#include "ble/VXBleCentralManager.h"
#include "core/NetworkReachability.h"
#include "core/VextoraSystem.h"
#include "registry/RemotePushNoticeCommunicatMgr.h"

#include "platform/foundation/Localization.h"
#include "platform/services/ShareService.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIScreen.h"

#include "tests/support/ChildTest.h"
#include "tests/support/FakeReachability.h"

#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace menutest;
using namespace platform;
using qbtest::FakeUrlReply;
using qbtest::UiDriver;

namespace {

// Expected texts go through the same localization lookup the screen uses, so a check compares
// translated text and not a raw key, whichever language is loaded.
QString tr(const char* key)
{
    return TZLocalizedString(QString::fromUtf8(key));
}

// The row (0-5) that carries the menu's badge and its text; -1 without one.
std::pair<int, QString> badgeOf(PopMenuView* menu)
{
    // A null menu and a menu without a feedback badge both give {-1, empty}, which the case tables
    // below use for "no badge".
    UIBadgeView* badge = menu ? menu->feedbackBadge() : nullptr;
    if (!badge)
        return {-1, QString()};
    // The row is found as the position of the badge's superview among the content view's subviews,
    // so the badge must sit directly in a row view; for a badge on the sixth row this gives 5.
    return {static_cast<int>(menu->contentView()->subviews().indexOf(badge->superview())), badge->badgeText()};
}

} // namespace

TEST(MainScreenMenuUi, SixRowsInOrderAndOnlyTheLastBadgeShows)
{
    // Each test here returns at once, with no checks, when qbtest::ranInFreshProcess() reports
    // true; the body runs only otherwise.
    if (qbtest::ranInFreshProcess())
        return;
    MenuScene s;
    s.show();
    const auto feedback = UserFeedbackMgr::sharedUserFeedbackMgr();

    PopMenuView* menu = s.openMenu();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    // A row's title is the last label with non-empty text that findAll returns for it, so
    // image-only or empty labels are skipped; a row with no text gives an empty string and fails
    // the list comparison.
    for (UIView* row : menu->contentView()->subviews()) {
        QString title;
        for (UILabel* label : UiDriver::findAll<UILabel>(row))
            if (!label->text().isEmpty())
                title = label->text();
        titles << title;
    }
    EXPECT_EQ(titles, (QStringList{tr("MainPageMenu_AddCity"), tr("MainPageMenu_AddCleaner"), tr("青禾商城"),
                                   tr("MainPageMenu_PushNotice"), tr("MainPageMenu_Share"), tr("MainPageMenu_Feedback")}));
    // The menu items are checked apart from the row views: every one must carry an image and be
    // enabled.
    for (const auto& item : menu->menuItems()) {
        SCOPED_TRACE(item->title().toStdString());
        EXPECT_FALSE(item->image().isNull());
        EXPECT_TRUE(item->enabled());
    }
    // The menu is closed before the cases so each case opens a fresh one, whose badge is built
    // from the counts at that moment.
    PopMenu::dismissMenu();
    UiDriver::finishAnimations();

    struct Case {
        int notices;
        int replies;
        int badgeRow;
        const char* badge;
    };
    // Columns are unread notices, unread feedback replies, expected badge row and text. With 3
    // notices and 2 replies the badge is on row 5 reading "2"; with 12 notices and no replies, row
    // 3 reads "12", so the text is not capped below 12.
    const Case cases[] = {
        {3, 0, 3, "3"},
        {3, 2, 5, "2"}, // the feedback row's badge replaces the notices row's
        {0, 2, 5, "2"},
        {0, 0, -1, ""},
        {12, 0, 3, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.notices << " notices, " << c.replies << " replies");
        // Earlier cases' notices are marked read first so counts do not add up; the prefix keeps
        // message ids distinct between cases, e.g. "case3-2-0" to "case3-2-2".
        readAllNotices();
        storeUnreadNotices(c.notices, QStringLiteral("case%1-%2-").arg(c.notices).arg(c.replies));
        // The fake feedback service answers with this count; fetchUnreadCount asks it, settle lets
        // the answer arrive, and the assert confirms the manager holds the value before the menu
        // is opened.
        s.feedback->unreadCount = c.replies;
        feedback->fetchUnreadCount();
        s.settle();
        ASSERT_EQ(feedback->UnreadCount(), c.replies);
        const auto [row, text] = badgeOf(s.openMenu());
        EXPECT_EQ(row, c.badgeRow);
        EXPECT_EQ(text, QString::fromLatin1(c.badge));
        PopMenu::dismissMenu();
        UiDriver::finishAnimations();
    }
}

TEST(MainScreenMenuUi, EveryRowOpensItsScreenInTheWindow)
{
    if (qbtest::ranInFreshProcess())
        return;
    MenuScene s;
    followCity();
    s.show();

    // Rows 0 and 1 only reach the drawer delegate, whose list keeps the order of requests; row 1
    // asks for nearby devices of kind 1.
    s.chooseRow(0);
    s.chooseRow(1);
    EXPECT_EQ(s.asked->told, (QStringList{QStringLiteral("add city"), QStringLiteral("nearby devices 1")}));

    // The store row presents the web screen; its link is the closed loopback port set in
    // MenuScene, so loading it reaches nothing.
    s.chooseRow(2);
    const auto store = std::dynamic_pointer_cast<VextoraStoreWebView>(s.screen->presentedViewController());
    ASSERT_TRUE(store);
    EXPECT_TRUE(UiDriver::isEffectivelyVisible(store->view()));
    UiDriver::tap(store->closeButton());
    UiDriver::finishAnimations();
    s.settle();
    EXPECT_EQ(s.screen->presentedViewController(), nullptr);

    s.chooseRow(3);
    const auto notices = std::dynamic_pointer_cast<NoticeListViewController>(s.screen->presentedViewController());
    ASSERT_TRUE(notices);
    EXPECT_TRUE(UiDriver::isEffectivelyVisible(notices->view()));
    // The screen's notice download timer is stopped while the notice list is presented and runs
    // again once the list is dismissed.
    EXPECT_FALSE(s.screen->cycleQueryRemoteNoticeTimer()->isRunning());
    UiDriver::tap(notices->gobackButton());
    UiDriver::finishAnimations();
    s.settle();
    EXPECT_EQ(s.screen->presentedViewController(), nullptr);
    EXPECT_TRUE(s.screen->cycleQueryRemoteNoticeTimer()->isRunning());

    // The share row hands exactly one request to the fake share service and sets the global
    // isShareViewShowing flag until the fake closes its sheet.
    s.chooseRow(4);
    ASSERT_EQ(s.share->requests.size(), 1);
    EXPECT_TRUE(isShareViewShowing);
    ASSERT_TRUE(s.share->closeSheet());
    s.settle();
    EXPECT_FALSE(isShareViewShowing);

    // The feedback row presents a navigation controller with the feedback screen on top, which
    // makes one list request to the fake feedback service.
    s.chooseRow(5);
    const auto navigation = std::dynamic_pointer_cast<UINavigationController>(s.screen->presentedViewController());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(std::dynamic_pointer_cast<UserFeedbackViewController>(navigation->topViewController()));
    EXPECT_TRUE(UiDriver::isEffectivelyVisible(navigation->view()));
    EXPECT_EQ(s.feedback->listRequests, 1);
}

TEST(MainScreenMenuUi, OneShareSheetAtATimeEachWithAFreshPicture)
{
    if (qbtest::ranInFreshProcess())
        return;
    MenuScene s;
    followCity(1, QStringLiteral("北京"));
    s.show();
    // Four platform names, matching the four posts checked below.
    EXPECT_EQ(RootInformationView::sharePlatformNames(),
              (QStringList{QStringLiteral("wxsession"), QStringLiteral("wxtimeline"), QStringLiteral("sina"), QStringLiteral("tencent")}));

    // Two quick taps: the second comes before the first one's work has run.
    s.screen->OnShareTestButtonClicked(nullptr);
    // Both calls run before settle, so the second finds the first's work still queued; only one
    // request results.
    s.screen->OnShareTestButtonClicked(nullptr);
    EXPECT_TRUE(s.share->requests.isEmpty()); // the work is queued, never done inside the tap
    s.settle();
    ASSERT_EQ(s.share->requests.size(), 1);
    EXPECT_TRUE(isShareViewShowing);
    // The drawer refuses its gestures meanwhile; a tap while the sheet is up does nothing.
    s.screen->OnShareTestButtonClicked(nullptr);
    s.settle();
    EXPECT_EQ(s.share->requests.size(), 1);

    const ShareRequest& first = s.share->requests.first();
    // The screenshot covers 375 by 667 points at the screen's scale; at a scale of 2 that is 750
    // by 1334 pixels.
    const QImage picture = RootInformationView::lastShareScreenshot();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), (QSize(375, 667) * UIScreen::scale()));
    EXPECT_EQ(first.text, tr("澄霁云舟"));
    EXPECT_FALSE(first.image.isNull()); // the application's icon
    const QString link = ShareService::appStoreLink();
    // The localized template gets the store link in place of its %@; only the two microblog posts
    // carry this text.
    const QString linkText = Localization::format(tr("ShareView_ShareLink%@"), link);
    ASSERT_EQ(first.posts.size(), 4);
    struct Expected {
        SharePlatform platform;
        QString title;
        QString text;
        QString url;
        bool picture;
        int messageType;
    };
    // Per platform: title, text, link, whether a picture goes with it, and message type. The chat
    // session post has neither link nor picture (type 3); the timeline post carries the link as
    // its url plus the picture (type 2); the two microblogs have no title, the link inside the
    // text and the picture (type 0).
    const Expected expected[] = {
        {SharePlatform::ChatSession, tr("澄霁云舟"), tr("ShareView_ShareLink"), QString(), false, 3},
        {SharePlatform::ChatTimeline, tr("澄霁云舟"), tr("ShareView_ShareLink"), link, true, 2},
        {SharePlatform::Microblog, QString(), linkText, QString(), true, 0},
        {SharePlatform::SecondMicroblog, QString(), linkText, QString(), true, 0},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const SharePost& post = first.posts[i];
        EXPECT_EQ(post.platform, expected[i].platform);
        EXPECT_EQ(post.title, expected[i].title);
        EXPECT_EQ(post.text, expected[i].text);
        EXPECT_TRUE(post.text.contains(link) == (i >= 2));
        EXPECT_EQ(post.url, expected[i].url);
        EXPECT_EQ(!post.image.isNull(), expected[i].picture);
        if (expected[i].picture) {
            // A post with a picture must carry exactly the screenshot taken for this share.
            EXPECT_EQ(post.image, picture);
        }
        EXPECT_EQ(post.messageType, expected[i].messageType);
    }

    // The sheet closes; the next share takes a new picture of what the screen shows now.
    ASSERT_TRUE(s.share->closeSheet());
    s.settle();
    EXPECT_FALSE(isShareViewShowing);
    // Changing the title makes the next screenshot differ, which proves it is taken again and not
    // reused.
    s.screen->TitleLabel()->setText(QStringLiteral("另一个标题"));
    s.screen->OnShareTestButtonClicked(nullptr);
    s.settle();
    ASSERT_EQ(s.share->requests.size(), 2);
    EXPECT_NE(RootInformationView::lastShareScreenshot(), picture);
    // posts[1] is the timeline post, one of those carrying a picture.
    EXPECT_EQ(s.share->requests[1].posts[1].image, RootInformationView::lastShareScreenshot());
}

TEST(MainScreenMenuUi, TheNoticeDownloadPausesWhileTheListIsOpenAndRestartsAFullMinuteAfterItCloses)
{
    if (qbtest::ranInFreshProcess())
        return;
    MenuScene s;
    s.show();
    // Signed in to the notice service, so that each download is a request.
    const auto service = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    // The fake transport answers the sign-in with code 200 and a token; advancing 3 s lets the
    // login finish, so later downloads appear as requests that can be counted.
    s.transport->on(QStringLiteral("POST"), QStringLiteral("sign_in"),
                    FakeUrlReply::json(QJsonObject{{QStringLiteral("code"), 200},
                                                   {QStringLiteral("data"), QJsonObject{{QStringLiteral("token"), QStringLiteral("t")}}}}));
    service->setPushCommuUserID(QStringLiteral("account"));
    service->loginPushAccountToServerWithAppID(QStringLiteral("account"));
    s.clock.advance(3);
    ASSERT_TRUE(service->isConnected());
    const QString downloads = QStringLiteral("get_notice");
    s.transport->clearRequests();

    // The timer is already stopped inside the tap handler, before settle lets the list come up.
    s.screen->OnCheckNoticeBtnClicked(nullptr);
    EXPECT_FALSE(s.screen->cycleQueryRemoteNoticeTimer()->isRunning());
    s.settle();
    UiDriver::finishAnimations();
    auto list = std::dynamic_pointer_cast<NoticeListViewController>(s.screen->presentedViewController());
    ASSERT_TRUE(list);
    // The list downloads once by itself as it opens (its refresh header).
    s.clock.advance(5);
    EXPECT_EQ(s.transport->count(downloads), 1);
    s.transport->clearRequests();
    // Open for three minutes: the screen's own download never runs.
    s.clock.advance(180);
    EXPECT_EQ(s.transport->count(downloads), 0);

    // Closing it restarts the download with a full minute to go.
    UiDriver::tap(list->gobackButton());
    s.transport->clearRequests();
    // Counting from the close: none at 59.8 s, one at 60.2 s, two at 120.2 s, so the timer starts
    // a full period at the close rather than resuming where it paused.
    s.clock.advance(59.8);
    EXPECT_EQ(s.transport->count(downloads), 0);
    EXPECT_EQ(s.screen->presentedViewController(), nullptr);
    s.clock.advance(0.4);
    EXPECT_EQ(s.transport->count(downloads), 1);
    s.clock.advance(60);
    EXPECT_EQ(s.transport->count(downloads), 2);
}

TEST(MainScreenMenuUi, TheUpdateOfferComesSevenSecondsAfterLoadOnlyWithNameTextAndWebLink)
{
    if (qbtest::ranInFreshProcess())
        return;
    MenuScene s;
    const QString path = QStringLiteral("update/check");
    // Builds an offer from the full default; a null value in extra removes that key, any other
    // value replaces it, e.g. {{"url", QJsonValue()}} drops the link.
    auto offer = [](const QJsonObject& extra) {
        QJsonObject o{{QStringLiteral("hasUpdate"), true},
                      {QStringLiteral("versionName"), QStringLiteral("2.4.0")},
                      {QStringLiteral("updateContent"), QStringLiteral("修复了若干问题")},
                      {QStringLiteral("url"), QStringLiteral("https://apps.example.com/quellbreeze")}};
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            if (it.value().isNull())
                o.remove(it.key());
            else
                o.insert(it.key(), it.value());
        }
        return FakeUrlReply::json(o);
    };
    s.transport->on(QStringLiteral("GET"), path, offer({}));
    s.show();
    // At 6.9 s after show nothing has been asked; at 7.1 s the request has been made and the alert
    // is up, so the check itself waits about 7 s and is not just its display.
    s.clock.advance(6.9);
    s.settle();
    EXPECT_EQ(s.transport->count(path), 0);
    EXPECT_FALSE(s.alert());
    s.clock.advance(0.2);
    s.settle();
    ASSERT_EQ(s.transport->count(path), 1);
    const auto a = s.alert();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->title(), tr("发现新版本"));
    // The version name and the update text fill the two %@ placeholders in that order.
    EXPECT_EQ(a->message(), Localization::format(tr("发现新版本:%@，%@，请及时更新"), QStringLiteral("2.4.0"),
                                                 QStringLiteral("修复了若干问题")));
    EXPECT_EQ(s.alertButtons(), (QStringList{tr("取消"), tr("前往更新")}));
    s.tapAlertButton(tr("取消"));
    EXPECT_FALSE(s.alert());
    // Cancel opens no link at all.
    EXPECT_TRUE(s.links->asked.isEmpty());

    // Asked again (as at the next launch): "前往更新" opens the link.
    s.screen->checkAppUpdate();
    s.clock.advance(7.1);
    s.settle();
    s.tapAlertButton(tr("前往更新"));
    EXPECT_EQ(s.links->opened, (QList<QUrl>{QUrl(QStringLiteral("https://apps.example.com/quellbreeze"))}));

    struct Case {
        const char* name;
        FakeUrlReply reply;
    };
    // Each of these must still make exactly one request but show no alert: no update, a missing
    // name, text or link, a link that is not a web link, a body that is not JSON, or a failed
    // request.
    const Case silent[] = {
        {"no update", offer({{QStringLiteral("hasUpdate"), false}})},
        {"no name", offer({{QStringLiteral("versionName"), QJsonValue()}})},
        {"no text", offer({{QStringLiteral("updateContent"), QJsonValue()}})},
        {"no link", offer({{QStringLiteral("url"), QJsonValue()}})},
        {"a script link", offer({{QStringLiteral("url"), QStringLiteral("javascript:alert(1)")}})},
        {"a file link", offer({{QStringLiteral("url"), QStringLiteral("file:///etc/passwd")}})},
        {"not JSON", FakeUrlReply::bytes("<html>busy</html>")},
        {"a failed request", FakeUrlReply::failure()},
    };
    for (const Case& c : silent) {
        SCOPED_TRACE(c.name);
        // Old rules are cleared so the previous case's reply cannot answer this request.
        s.transport->clearRules();
        s.transport->on(QStringLiteral("GET"), path, c.reply);
        const int before = s.transport->count(path);
        s.screen->checkAppUpdate();
        s.clock.advance(7.5);
        s.settle();
        EXPECT_EQ(s.transport->count(path), before + 1);
        EXPECT_FALSE(s.alert());
    }
    // Over the whole test only the tap on "前往更新" asked for a link; none of the silent cases did.
    EXPECT_EQ(s.links->asked.size(), 1);
}

TEST(MainScreenMenuUi, TheOverlayTimesOutAtTenSecondsAndGoesTwoSecondsLater)
{
    if (qbtest::ranInFreshProcess())
        return;
    MenuScene s;
    s.show();
    s.screen->startUpdateActivityView(QStringLiteral("等一下"));
    EXPECT_TRUE(s.screen->isUpdateActivityRunning());
    EXPECT_FALSE(s.screen->isUpdateActivityTimeout());
    // The overlay is added on a later turn of the run loop, so it is still null here and present
    // after 0.01 s.
    EXPECT_EQ(s.screen->activityView(), nullptr); // shown on the next turn of the run loop
    s.clock.advance(0.01);
    ASSERT_NE(s.screen->activityView(), nullptr);
    EXPECT_EQ(s.screen->activityView()->text(), QStringLiteral("等一下"));
    EXPECT_EQ(s.screen->activityView()->style(), UIActivityOverlayView::Style::Bezel);
    EXPECT_EQ(s.screen->activityView()->superview(), s.screen->view());

    // From the start: the original text at 9.91 s, the timeout text at 10.11 s with the overlay
    // still counted as running, still present at 11.91 s and gone at 12.11 s, about two seconds
    // after the timeout.
    s.clock.advance(9.9);
    EXPECT_EQ(s.screen->activityView()->text(), QStringLiteral("等一下"));
    EXPECT_FALSE(s.screen->isUpdateActivityTimeout());
    s.clock.advance(0.2);
    ASSERT_NE(s.screen->activityView(), nullptr);
    EXPECT_EQ(s.screen->activityView()->text(), tr("Feedback_WaittingTimeout"));
    EXPECT_TRUE(s.screen->isUpdateActivityTimeout());
    EXPECT_TRUE(s.screen->isUpdateActivityRunning());
    s.clock.advance(1.8);
    EXPECT_NE(s.screen->activityView(), nullptr);
    s.clock.advance(0.2);
    EXPECT_EQ(s.screen->activityView(), nullptr);
    EXPECT_FALSE(s.screen->isUpdateActivityRunning());
    UiDriver::finishAnimations();
    // The shared current overlay is cleared as well as the screen's own pointer.
    EXPECT_EQ(UIActivityOverlayView::currentActivityView(), nullptr);

    // Removed in time: no timeout follows. A new overlay replaces one that runs and gets its
    // own ten seconds.
    s.screen->startUpdateActivityView(QStringLiteral("一"));
    // Removed 5 s in, then 10 s more (15 s from the start): the first overlay's timeout never
    // fires.
    s.clock.advance(5);
    s.screen->removeUpdateActivityView();
    s.clock.advance(10);
    EXPECT_FALSE(s.screen->isUpdateActivityTimeout());
    EXPECT_EQ(s.screen->activityView(), nullptr);

    s.screen->startUpdateActivityView(QStringLiteral("二"));
    // "二" starts at 0 and "三" at 6 s; at 12 s there is no timeout because "三" counts its own 10 s,
    // which end at 16 s; the timeout text is shown by 16.1 s.
    s.clock.advance(6);
    s.screen->startUpdateActivityView(QStringLiteral("三"));
    s.clock.advance(6);
    ASSERT_NE(s.screen->activityView(), nullptr);
    EXPECT_EQ(s.screen->activityView()->text(), QStringLiteral("三"));
    EXPECT_FALSE(s.screen->isUpdateActivityTimeout());
    s.clock.advance(4.1);
    EXPECT_EQ(s.screen->activityView()->text(), tr("Feedback_WaittingTimeout"));
}

TEST(MainScreenMenuUi, TheNetworkBarFollowsReachability)
{
    if (qbtest::ranInFreshProcess())
        return;
    MenuScene s;
    // The fake reachability is installed before show so the screen starts on line and the bar
    // stays hidden.
    auto monitor = std::make_shared<qbtest::FakeReachability>(NetworkPath::ReachableViaWiFi);
    NetworkReachability::sharedNetworkReachability()->setHostReach(monitor);
    s.show();
    s.clock.runUntilIdle();
    UIView* bar = s.screen->TopMessageContentView();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->superview(), s.screen->UpScrollerContentView());
    EXPECT_EQ(s.screen->TopMessageLabel()->text(), tr("MainPage_NetworkUnavailable"));
    // Shown is the full-width strip at the top of the content view; parked is the same strip one
    // bar height above it.
    const QRectF shown(0, 0, s.screen->UpScrollerContentView()->frameWidth(), bar->frameHeight());
    const QRectF parked = shown.translated(0, -bar->frameHeight());

    // The network goes: the bar slides in over 0.8 s, in front of the pages.
    monitor->setPath(NetworkPath::NotReachable);
    s.clock.runUntilIdle();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(s.screen->isTopMessageViewAnimationRunning());
    // The bar is moved to the last subview so it is drawn over the pages.
    EXPECT_EQ(s.screen->UpScrollerContentView()->subviews().last(), bar);
    // Midway through the 0.8 s slide the bar's presented y lies between parked and shown; at 0.85
    // s it has arrived and the bottom constraint equals the bar height.
    s.clock.advance(0.4);
    EXPECT_GT(bar->presentationFrame().y(), parked.y());
    EXPECT_LT(bar->presentationFrame().y(), shown.y());
    s.clock.advance(0.45);
    EXPECT_EQ(bar->presentationFrame(), shown);
    EXPECT_EQ(s.screen->TopMessageViewBottomConstraint()->constant(), bar->frameHeight());
    EXPECT_FALSE(s.screen->isTopMessageViewAnimationRunning());
    s.shot(QStringLiteral("main-network-bar"));

    // It comes back: the bar slides out over 0.4 s and hides.
    monitor->setPath(NetworkPath::ReachableViaWiFi);
    s.clock.runUntilIdle();
    s.clock.advance(0.45);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->frame(), parked);

    // Back while the bar still slides in: the hide waits for the slide and then runs.
    s.screen->reachableStateChangedNetWork(-1, 0);
    s.clock.advance(0.3);
    s.screen->reachableStateChangedNetWork(1, 1);
    EXPECT_FALSE(bar->isHidden());
    s.clock.advance(0.45); // 0.75 s: the slide in still runs, the retry waits
    EXPECT_FALSE(bar->isHidden());
    s.clock.advance(1.0);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(s.screen->isTopMessageViewAnimationRunning());
    // Nothing to hide, nothing to show twice.
    s.screen->hideTopMessageContentView();
    EXPECT_FALSE(s.screen->isTopMessageViewAnimationRunning());
}

TEST(MainScreenMenuUi, AddingNeedsBluetoothLEAndExportNeedsAFollowedDevice)
{
    if (qbtest::ranInFreshProcess())
        return;
    MenuScene s;
    s.show();
    struct Case {
        const char* name;
        // A member function pointer lets both add actions share one loop body.
        void (RootInformationView::*action)(UIControl*);
        const char* asks;
    };
    const Case cases[] = {
        {"purifier", &RootInformationView::OnAddDeviceBtnClicked, "nearby devices 1"},
        {"detector", &RootInformationView::OnAddDustDetectorBtnClicked, "detectors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without Bluetooth LE support the action shows a single-button alert and asks the drawer
        // nothing; with support it shows no alert and asks the drawer exactly once.
        BleSupportedFlag = false;
        s.asked->told.clear();
        (s.screen.get()->*c.action)(nullptr);
        s.settle();
        ASSERT_TRUE(s.alert());
        EXPECT_EQ(s.alert()->title(), tr("RegistView_CannotSearchDevice"));
        EXPECT_EQ(s.alert()->message(), tr("RegistView_CannotSearchDeviceMsg"));
        EXPECT_EQ(s.alertButtons(), (QStringList{tr("OK")}));
        s.tapAlertButton(tr("OK"));
        EXPECT_TRUE(s.asked->told.isEmpty());

        BleSupportedFlag = true;
        (s.screen.get()->*c.action)(nullptr);
        s.settle();
        EXPECT_FALSE(s.alert());
        EXPECT_EQ(s.asked->told, (QStringList{QString::fromLatin1(c.asks)}));
    }
    // The tool button reaches the same action.
    s.asked->told.clear();
    UiDriver::tap(s.screen->AddDustDetectorButton());
    s.settle();
    EXPECT_EQ(s.asked->told, (QStringList{QStringLiteral("detectors")}));

    // Nothing followed: export explains why it cannot.
    UiDriver::tap(s.screen->ExportDeviceListButton());
    s.settle();
    ASSERT_TRUE(s.alert());
    EXPECT_EQ(s.alert()->title(), tr("没有设备记录"));
    EXPECT_EQ(s.alert()->message(), tr("opps, 好像还没有添加过设备，无法执行导出操作"));
    s.tapAlertButton(tr("OK"));
    EXPECT_FALSE(s.alert());

    // A ventilation unit alone is enough.
    followUnit();
    UiDriver::tap(s.screen->ExportDeviceListButton());
    s.settle();
    UiDriver::finishAnimations();
    const auto exporting = std::dynamic_pointer_cast<ExportDeviceListView>(s.screen->presentedViewController());
    ASSERT_TRUE(exporting);
    // The export screen counts the one followed ventilation unit.
    EXPECT_EQ(exporting->TotalDeviceCount(), 1);
    s.closePresented();
}

TEST(MainScreenMenuUi, ImportTakesTheClipboardOnlyWhenItHoldsADeviceList)
{
    if (qbtest::ranInFreshProcess())
        return;
    MenuScene s;
    s.show();
    struct Case {
        const char* name;
        QString clipboard;
    };
    // Each of these gets the same error alert: an empty clipboard, text that is not JSON, a JSON
    // object instead of a list, and a list whose only record has an ID that is not hex.
    const Case refused[] = {
        {"nothing", QString()},
        {"plain text", QStringLiteral("客厅净化器 100116050001")},
        {"an object, not a list", QStringLiteral("{\"SN\":\"100116050001\"}")},
        {"no usable record", QStringLiteral("[{\"SN\":\"100116050001\",\"ID\":\"not hex\",\"Name\":\"x\",\"Password\":\"\"}]")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        UIPasteboard::generalPasteboard().setString(c.clipboard);
        UiDriver::tap(s.screen->ImportDeviceListButton());
        s.settle();
        ASSERT_TRUE(s.alert());
        EXPECT_EQ(s.alert()->title(), tr("错误"));
        EXPECT_EQ(s.alert()->message(), tr("剪贴板中数据没有设备信息！请重新确认"));
        EXPECT_EQ(s.alertButtons(), (QStringList{tr("OK")}));
        s.tapAlertButton(tr("OK"));
        EXPECT_FALSE(s.alert());
    }

    // A list of a ventilation unit and a purifier: the import screen comes up, knowing the
    // main screen.
    UIPasteboard::generalPasteboard().setString(
        QStringLiteral("[{\"SN\":\"%1\",\"ID\":\"%2\",\"Name\":\"书房新风\",\"Password\":\"\"},"
                       "{\"SN\":\"%3\",\"ID\":\"%4\",\"Name\":\"客厅净化器\",\"Password\":\"123456\"}]")
            .arg(kUnitSN, kUnit, kPurifierSN, kPurifier));
    UiDriver::tap(s.screen->ImportDeviceListButton());
    s.settle();
    UiDriver::finishAnimations();
    const auto importing = std::dynamic_pointer_cast<ImportDeviceListView>(s.screen->presentedViewController());
    ASSERT_TRUE(importing);
    // Of the two records only the unit is counted as a ventilation device.
    EXPECT_EQ(importing->VentilationDeviceCount(), 1);
    // The import screen's super content view is the main screen itself, compared through its
    // ImportDeviceListSuperContentView base.
    EXPECT_EQ(importing->superContentView().get(), static_cast<ImportDeviceListSuperContentView*>(s.screen.get()));
    // After an import the main screen hands the news to the drawer list.
    s.asked->told.clear();
    // The main screen passes the news of an import on to the drawer delegate.
    s.screen->OnNewDeviceIDAddInApp();
    EXPECT_EQ(s.asked->told, (QStringList{QStringLiteral("imported")}));
    s.closePresented();
}

// ---- pictures ------------------------------------------------------------------------------

TEST(MainScreenMenuUi, PicturesInEnglishAndChinese)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Runs the disabled child test once per language in a separate process with QUELLBREEZE_LANG
    // set, allows 60 s and merges its error output, then requires exit code 0 and all six
    // screenshot files for that language.
    for (const QString& language : QStringList{QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        SCOPED_TRACE(language.toStdString());
        qbtest::ChildTestOptions options;
        options.environment.insert(QStringLiteral("QUELLBREEZE_LANG"), language);
        options.timeoutMs = 60000;
        options.mergeErrors = true;
        const auto child = qbtest::runChildTest(QStringLiteral("MainScreenMenuChildUi.DISABLED_PicturesInTheCurrentLanguage"), options);
        EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        for (const char* name : {"menu", "update", "overlay", "bluetooth", "export", "import"})
            EXPECT_TRUE(QFile::exists(qbtest::screenshotDir() + QStringLiteral("/main-menu-%1-%2.png").arg(QLatin1String(name), language)))
                << name;
    }
}

// The DISABLED_ prefix keeps gtest from running this in an ordinary run; it is started for each
// language by the test above, and its screenshots are named main-menu-<name>-<language>.
TEST(MainScreenMenuChildUi, DISABLED_PicturesInTheCurrentLanguage)
{
    const QString language = qEnvironmentVariable("QUELLBREEZE_LANG");
    auto shot = [&](MenuScene& s, const char* name) { s.shot(QStringLiteral("main-menu-%1-%2").arg(QLatin1String(name), language)); };
    MenuScene s;
    // A followed city and purifier, three unread notices and two unread replies give the menu a
    // badge and the export screen a device.
    followCity(1, QStringLiteral("北京"));
    followPurifier();
    storeUnreadNotices(3);
    s.feedback->unreadCount = 2;
    s.transport->on(QStringLiteral("GET"), QStringLiteral("update/check"),
                    FakeUrlReply::json(QJsonObject{{QStringLiteral("hasUpdate"), true},
                                                   {QStringLiteral("versionName"), QStringLiteral("2.4.0")},
                                                   {QStringLiteral("updateContent"), QStringLiteral("修复了若干问题")},
                                                   {QStringLiteral("url"), QStringLiteral("https://apps.example.com/quellbreeze")}}));
    s.show();
    s.finish(1.0);

    s.openMenu();
    shot(s, "menu");
    PopMenu::dismissMenu();
    UiDriver::finishAnimations();

    // Seven seconds lets the delayed update check answer so its alert is in the picture.
    s.clock.advance(7);
    s.settle();
    UiDriver::finishAnimations();
    shot(s, "update");
    s.tapAlertButton(tr("取消"));

    s.screen->startUpdateActivityView(tr("RegistView_Dustdetector_Connecting"));
    // Just past the 10 s timeout the overlay shows its timeout text; 3 s more takes it past its
    // removal two seconds after that.
    s.clock.advance(10.1);
    UiDriver::finishAnimations(0.5);
    shot(s, "overlay");
    s.clock.advance(3);
    UiDriver::finishAnimations();

    BleSupportedFlag = false;
    s.screen->OnAddDeviceBtnClicked(nullptr);
    s.settle();
    UiDriver::finishAnimations();
    shot(s, "bluetooth");
    s.tapAlertButton(tr("OK"));

    // With the purifier followed, export presents its screen instead of the alert.
    s.screen->OnExportDeviceListButtonClicked(nullptr);
    s.settle();
    UiDriver::finishAnimations();
    shot(s, "export");
    s.closePresented();

    // A clipboard list with a single ventilation unit opens the import screen for its picture.
    UIPasteboard::generalPasteboard().setString(
        QStringLiteral("[{\"SN\":\"%1\",\"ID\":\"%2\",\"Name\":\"书房新风\",\"Password\":\"\"}]").arg(kUnitSN, kUnit));
    s.screen->OnImportDeviceListButtonClicked(nullptr);
    s.settle();
    UiDriver::finishAnimations();
    shot(s, "import");
    s.closePresented();
}
