// The page host: the life cycle of pages, reloading the root pages, paging by swipe and by
// program, and the pages shown alone (glance, notification). Driven with synthetic touches
// on the virtual clock.
#include "tests/support/TestSupport.h"
#include "tests/support/WatchDriver.h"
#include "tests/watchkit/RecordingPage.h"

#include "platform/foundation/Clock.h"
#include "platform/watchkit/WKPageHost.h"
#include "platform/watchkit/WKUserNotificationInterfaceController.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using qbtest::RecordingPage;
using qbtest::WatchDriver;
using Direction = qbtest::WatchDriver::Direction;

namespace {

struct Record {
    QString name;
};

class WatchPagesUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<WKPageHost>();
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            host->registerController(name, [this, name] {
                auto page = std::make_shared<RecordingPage>(name, &log);
                made.append(page);
                return page;
            });
    }

    void TearDown() override
    {
        // The host is destroyed before settle runs the pending main-queue work, so pages it
        // released are freed here rather than leaking into the next test.
        host.reset();
        qbtest::settle();
    }

    // Shows the host with pages A, B, C awoken with "a", "b", "c"; the log starts empty.
    void showThreePages()
    {
        host->show();
        ASSERT_TRUE(host->reloadRootControllersWithNames({"A", "B", "C"}, {"a", "b", "c"}));
        qbtest::settle();
        // Cleared after settle so a test sees only the events caused by its own steps, not the
        // awakes and first activation.
        log.clear();
    }

    // QList::value gives a null pointer past the end, so this returns nullptr for a missing index.
    // The cast assumes a RecordingPage, so it is only used where every page comes from the A, B, C
    // factories.
    RecordingPage* page(int index) const { return static_cast<RecordingPage*>(host->pages().value(index).get()); }

    VirtualClock clock;
    // Pages made by the factories write into this list through a pointer, so it must outlive them;
    // TearDown destroys the host first.
    QStringList log;
    QList<std::weak_ptr<RecordingPage>> made;
    std::unique_ptr<WKPageHost> host;
};

TEST_F(WatchPagesUi, TheWindowHasTheWatchScreenSize)
{
    EXPECT_EQ(host->size(), QSize(156, 195));
    // The page area is the screen minus the title bar strip at the top, e.g. the height is 195
    // minus kTitleBarHeight.
    EXPECT_EQ(host->pageArea(), QRectF(0, WKPageHost::kTitleBarHeight, 156, 195 - WKPageHost::kTitleBarHeight));
    EXPECT_EQ(WKPageHost::current(), host.get());
}

TEST_F(WatchPagesUi, ReloadAwakesEveryPageOnceWithItsContextThenActivatesTheFirst)
{
    host->show();
    ASSERT_TRUE(host->reloadRootControllersWithNames({"A", "B", "C"}, {"a", "b"}));
    qbtest::settle();
    // Three names but two contexts: C is awoken with none. Every page is awoken before the first
    // one activates.
    EXPECT_EQ(log, QStringList({"A.awake(a)", "B.awake(b)", "C.awake()", "A.willActivate"}));
    EXPECT_EQ(host->pageIdentifiers(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(host->currentPageIndex(), 0);
    EXPECT_TRUE(page(0)->isActive());
    EXPECT_FALSE(page(1)->isActive());
    EXPECT_TRUE(page(2)->context.isNull()) << "a page past the end of the contexts gets none";
    EXPECT_EQ(host->displayedTitle(), "A");
    EXPECT_EQ(page(0)->pageHost(), host.get());
    EXPECT_EQ(page(1)->identifier(), "B");
}

TEST_F(WatchPagesUi, PagesOfAHiddenWindowAreAwokenButActivateOnlyWhenItIsShown)
{
    ASSERT_TRUE(host->reloadRootControllersWithNames({"A", "B"}, {"a", "b"}));
    // The window is not shown yet, so the pages are awoken but none activates.
    EXPECT_EQ(log, QStringList({"A.awake(a)", "B.awake(b)"}));
    log.clear();
    host->show();
    EXPECT_EQ(log, QStringList({"A.willActivate"}));
    log.clear();
    // The screen going dark and coming back.
    host->hide();
    // Hiding deactivates the current page and showing activates it again, without a new awake.
    host->show();
    EXPECT_EQ(log, QStringList({"A.didDeactivate", "A.willActivate"}));
}

TEST_F(WatchPagesUi, SwipesPageBetweenNeighboursDeactivatingBeforeActivating)
{
    showThreePages();
    WatchDriver::swipe(host.get(), Direction::Left);
    // Swiping left moves to the next page, and the page leaving deactivates before the one
    // arriving activates.
    EXPECT_EQ(log, QStringList({"A.didDeactivate", "B.willActivate"}));
    EXPECT_EQ(host->currentPageIndex(), 1);
    EXPECT_EQ(host->displayedTitle(), "B");
    // The swipe helper returns with the slide finished, unlike becomeCurrentPage below.
    EXPECT_FALSE(host->isAnimating());

    log.clear();
    WatchDriver::swipe(host.get(), Direction::Left);
    WatchDriver::swipe(host.get(), Direction::Right);
    WatchDriver::swipe(host.get(), Direction::Right);
    // Traced from B: left goes to C (2), then right twice returns through B (1) to A (0).
    EXPECT_EQ(log, QStringList({"B.didDeactivate", "C.willActivate", "C.didDeactivate", "B.willActivate",
                                "B.didDeactivate", "A.willActivate"}));
    EXPECT_EQ(host->currentPageIndex(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(page(i)->awakeCount, 1) << "paging never awakes a page again";
}

TEST_F(WatchPagesUi, SwipesThatDoNotPageLeaveEverythingAsItWas)
{
    showThreePages();
    struct Case {
        const char* what;
        QPointF from;
        QPointF to;
        double seconds;
    };
    const QPointF c = host->pageArea().center();
    // Only the first case is a rightward drag on the first page, where there is nothing to page
    // to. The second moves 30 points in a second, under a quarter of the 156-point width (39). The
    // third is vertical on a page with no extra content.
    const Case cases[] = {
        {"past the first page", c - QPointF(50, 0), c + QPointF(50, 0), 0.4},
        {"a slow drag shorter than a quarter of the screen", c + QPointF(15, 0), c - QPointF(15, 0), 1.0},
        {"a vertical drag on a page that does not scroll", c + QPointF(0, 40), c - QPointF(0, 40), 0.4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WatchDriver::drag(host.get(), k.from, k.to, 8, k.seconds);
        // Lets the slide-back animation run to its end before the position is checked.
        WatchDriver::finishPaging(host.get());
        EXPECT_EQ(host->currentPageIndex(), 0);
        EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
        // Home is x 0 and y at the title bar height, where the page area starts.
        EXPECT_EQ(page(0)->contentGroup()->parentWidget()->pos(), QPoint(0, int(WKPageHost::kTitleBarHeight)))
            << "the page slid back home";
    }
    SCOPED_TRACE("a quick flick pages even when short");
    // The flick is 26 points, under the 39-point quarter, but it takes 0.1 seconds, so its speed
    // makes it page.
    WatchDriver::drag(host.get(), c + QPointF(13, 0), c - QPointF(13, 0), 4, 0.1);
    WatchDriver::finishPaging(host.get());
    EXPECT_EQ(host->currentPageIndex(), 1);
}

TEST_F(WatchPagesUi, APageFollowsTheFingerWhileItDrags)
{
    showThreePages();
    const QPointF c = host->pageArea().center();
    WatchDriver::press(host.get(), c);
    WatchDriver::move(host.get(), c - QPointF(20, 0));
    WatchDriver::move(host.get(), c - QPointF(60, 0));
    QWidget* first = page(0)->contentGroup()->parentWidget();
    QWidget* second = page(1)->contentGroup()->parentWidget();
    // The finger moved 60 points left, so the first page sits at -60 and the next one a screen
    // width to its right, 156 - 60 = 96.
    EXPECT_EQ(first->x(), -60);
    EXPECT_EQ(second->x(), 156 - 60);
    EXPECT_TRUE(second->isVisible());
    WatchDriver::saveScreenshot(host.get(), "watchkit_paging_midway");
    EXPECT_TRUE(log.isEmpty()) << "nothing changes before the finger lifts";
    // Released 60 points from the start, past a quarter of the width, so the drag turns into
    // paging.
    WatchDriver::release(host.get(), c - QPointF(60, 0));
    WatchDriver::finishPaging(host.get());
    EXPECT_EQ(second->x(), 0);
    EXPECT_EQ(host->currentPageIndex(), 1);
}

TEST_F(WatchPagesUi, BecomeCurrentPagePagesThereWithTheSameLifeCycle)
{
    showThreePages();
    page(2)->becomeCurrentPage();
    // Jumping from A to C skips B, which gets no callbacks. The life-cycle calls happen at once,
    // while the slide is still animating.
    EXPECT_EQ(log, QStringList({"A.didDeactivate", "C.willActivate"}));
    EXPECT_EQ(host->currentPageIndex(), 2);
    EXPECT_TRUE(host->isAnimating());
    WatchDriver::finishPaging(host.get());
    EXPECT_FALSE(host->isAnimating());
    EXPECT_EQ(page(2)->contentGroup()->parentWidget()->x(), 0);

    log.clear();
    page(2)->becomeCurrentPage();
    // With three pages, index 7 is out of range.
    host->setCurrentPage(7);
    EXPECT_TRUE(log.isEmpty()) << "the current page or one out of range changes nothing";
}

TEST_F(WatchPagesUi, ReloadReplacesThePagesAndStartsAgainAtTheFirst)
{
    showThreePages();
    WatchDriver::swipe(host.get(), Direction::Left);
    // made holds pages in creation order, so index 1 is the first B.
    std::weak_ptr<RecordingPage> oldB = made.value(1);
    log.clear();

    ASSERT_TRUE(host->reloadRootControllersWithNames({"C", "A"}, {"c2", "a2"}));
    // The page shown (B, after the swipe) deactivates before the new pages are awoken; the old A
    // and C, not current, get nothing.
    EXPECT_EQ(log, QStringList({"B.didDeactivate", "C.awake(c2)", "A.awake(a2)", "C.willActivate"}));
    EXPECT_EQ(host->pageIdentifiers(), QStringList({"C", "A"}));
    EXPECT_EQ(host->currentPageIndex(), 0);
    // A reload also resets the scroll offset of the new first page.
    EXPECT_EQ(host->scrollOffset(), 0);
    EXPECT_EQ(page(0)->awakeCount, 1) << "a reloaded page is a new page";
    EXPECT_EQ(page(0)->contentGroup()->parentWidget()->x(), 0);

    // The replaced pages are let go on the next main-queue turn, not during the reload.
    ASSERT_FALSE(oldB.expired());
    // The old page is already detached from the host but stays alive until the next main-queue
    // turn.
    EXPECT_EQ(oldB.lock()->pageHost(), nullptr);
    qbtest::settle();
    EXPECT_TRUE(oldB.expired());
}

TEST_F(WatchPagesUi, APageMayReloadThePagesFromItsOwnButton)
{
    showThreePages();
    std::weak_ptr<RecordingPage> first = made.value(0);
    bool stillThere = false;
    page(0)->onButton = [this, first, &stillThere] {
        // The static call reloads through the current host, as a page would without a host
        // pointer.
        WKInterfaceController::reloadRootControllersWithNames({"B"}, {"from A"});
        // Checks that the page whose handler is running is not destroyed in the middle of its own
        // handler.
        stillThere = !first.expired();
    };
    ASSERT_TRUE(WatchDriver::tap(page(0)->button));
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(log, QStringList({"A.didDeactivate", "B.awake(from A)", "B.willActivate"}));
    EXPECT_EQ(host->pageIdentifiers(), QStringList({"B"}));
    qbtest::settle();
    EXPECT_TRUE(first.expired());
}

TEST_F(WatchPagesUi, AReloadFromALeavingPageWins)
{
    showThreePages();
    // While the reload to B deactivates A, A starts another reload to C. The later one wins, and B
    // is never awoken.
    page(0)->onDeactivate = [] { WKInterfaceController::reloadRootControllersWithNames({"C"}, {"late"}); };
    host->reloadRootControllersWithNames({"B"}, {"b"});
    EXPECT_EQ(host->pageIdentifiers(), QStringList({"C"}));
    EXPECT_EQ(log, QStringList({"A.didDeactivate", "C.awake(late)", "C.willActivate"}));
}

TEST_F(WatchPagesUi, UnknownIdentifiersMakeNoPage)
{
    host->show();
    // False because one name is unknown, yet the known ones are still made. Contexts stay paired
    // by position: "x" is dropped with Nope and B still gets "b".
    EXPECT_FALSE(host->reloadRootControllersWithNames({"A", "Nope", "B"}, {"a", "x", "b"}));
    EXPECT_EQ(host->pageIdentifiers(), QStringList({"A", "B"}));
    EXPECT_EQ(log, QStringList({"A.awake(a)", "B.awake(b)", "A.willActivate"}));
    EXPECT_TRUE(host->hasController("A"));
    EXPECT_FALSE(host->hasController("Nope"));
}

TEST_F(WatchPagesUi, ContextsCarryRecordsByTheirOwnType)
{
    auto record = std::make_shared<Record>(Record{QStringLiteral("Suzhou")});
    host->reloadRootControllersWithNames({"A", "B"}, {QVariant::fromValue(record), QStringLiteral("noDevice")});
    // contextObject gives back the same shared pointer only when the variant holds a shared
    // pointer to that type.
    EXPECT_EQ(WKInterfaceController::contextObject<Record>(page(0)->context), record);
    EXPECT_EQ(WKInterfaceController::contextObject<Record>(page(1)->context), nullptr);
    EXPECT_EQ(WKInterfaceController::contextObject<Record>(QVariant()), nullptr);
    // Asking for another type gives null even though the variant does hold a record.
    EXPECT_EQ(WKInterfaceController::contextObject<RecordingPage>(page(0)->context), nullptr);
}

TEST_F(WatchPagesUi, TitleChangesShowAtOnceForTheCurrentPage)
{
    showThreePages();
    page(0)->setTitle(QStringLiteral("Quellbreeze"));
    // Only the current page's title is shown, so a title set on page B does not replace it.
    page(1)->setTitle(QStringLiteral("Other"));
    EXPECT_EQ(host->displayedTitle(), "Quellbreeze");
}

TEST_F(WatchPagesUi, TallPagesScrollWithDragsAndTheWheel)
{
    showThreePages();
    // Eight extra rows make the content taller than the page area, so the page scrolls.
    for (int i = 0; i < 8; ++i)
        page(0)->contentGroup()->addObject(new WKInterfaceButton(QStringLiteral("Row %1").arg(i)));
    WKInterfaceButton* last = WatchDriver::findButton(page(0)->contentGroup(), "Row 7");
    // Layout runs first so maximumScrollOffset counts the new rows.
    host->layoutIfNeeded();
    const double max = host->maximumScrollOffset();
    ASSERT_GT(max, 100);
    EXPECT_FALSE(WatchDriver::isOnScreen(last));

    // A vertical swipe on a page that scrolls moves its content by about the distance instead of
    // paging.
    WatchDriver::swipe(host.get(), Direction::Up, 60);
    EXPECT_NEAR(host->scrollOffset(), 60, 1);
    EXPECT_EQ(host->currentPageIndex(), 0);
    // A negative wheel delta scrolls toward the end and is clamped at the maximum; 1000 is far
    // past it.
    WatchDriver::wheel(host.get(), -1000);
    EXPECT_EQ(host->scrollOffset(), max) << "scrolling stops at the end";
    EXPECT_TRUE(WatchDriver::isOnScreen(last));
    WatchDriver::saveScreenshot(host.get(), "watchkit_scrolled_to_end");

    int taps = 0;
    last->setAction([&] { ++taps; });
    WatchDriver::wheel(host.get(), 1000);
    EXPECT_EQ(host->scrollOffset(), 0);
    // The wheel went back to 0, so the last row is off screen again before the tap.
    ASSERT_TRUE(WatchDriver::tap(last)) << "the driver scrolls the button into view";
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(log.isEmpty()) << "scrolling is no paging";

    // Each page keeps its own scroll.
    WatchDriver::swipe(host.get(), Direction::Left);
    // Page B has its own offset, still 0.
    EXPECT_EQ(host->scrollOffset(), 0);
    WatchDriver::swipe(host.get(), Direction::Right);
    // Back on A, its own offset comes back, still above 0 after the tap scrolled to the last row.
    EXPECT_GT(host->scrollOffset(), 0);
}

// ---- pages alone ------------------------------------------------------------------------

class NotificationPage : public WKUserNotificationInterfaceController {
public:
    // The "Custom" label lets tests tell whether the page's own interface was shown.
    explicit NotificationPage(QStringList* log, std::optional<WKUserNotificationInterfaceType> answer)
        : m_log(log), m_answer(answer)
    {
        contentGroup()->addObject(new WKInterfaceLabel(QStringLiteral("Custom")));
    }
    void didReceiveLocalNotification(const QVariantMap& n, Completion completion) override
    {
        m_log->append(QStringLiteral("local(") + n.value(QStringLiteral("alertBody")).toString() + QLatin1Char(')'));
        answer(completion);
    }
    void didReceiveRemoteNotification(const QVariantMap&, Completion completion) override
    {
        m_log->append(QStringLiteral("remote"));
        answer(completion);
    }
    void willActivate() override { m_log->append(QStringLiteral("N.willActivate")); }
    void didDeactivate() override { m_log->append(QStringLiteral("N.didDeactivate")); }

    // Holds the completion when no answer was given up front, so a test can answer later.
    Completion pending;

private:
    // With an answer, the completion is called twice, the second time with the other type, to
    // check that the host keeps only the first.
    void answer(const Completion& completion)
    {
        if (!m_answer) {
            pending = completion;
            return;
        }
        completion(*m_answer);
        completion(*m_answer == WKUserNotificationInterfaceType::Custom ? WKUserNotificationInterfaceType::Default
                                                                         : WKUserNotificationInterfaceType::Custom);
    }
    // Not owned; it points at the fixture's log.
    QStringList* m_log;
    std::optional<WKUserNotificationInterfaceType> m_answer;
};

TEST_F(WatchPagesUi, AGlanceIsOnePageAloneOnTheWholeScreen)
{
    host->show();
    ASSERT_TRUE(host->showGlance("B", "glance"));
    EXPECT_EQ(host->mode(), WKPageHostMode::Glance);
    EXPECT_EQ(log, QStringList({"B.awake(glance)", "B.willActivate"}));
    // A glance has no title bar, so the page area is the whole 156 by 195 screen.
    EXPECT_EQ(host->pageArea(), QRectF(0, 0, 156, 195));
    EXPECT_EQ(host->displayedTitle(), QString()) << "a glance has no title bar";
    EXPECT_EQ(page(0)->contentGroup()->parentWidget()->geometry(), QRect(0, 0, 156, 195));
    // A glance has a single page, so swiping does not move.
    WatchDriver::swipe(host.get(), Direction::Left);
    EXPECT_EQ(host->currentPageIndex(), 0);

    log.clear();
    host->hide();
    EXPECT_EQ(log, QStringList({"B.didDeactivate"}));
    // Asked while the window is hidden; the unknown name makes no page and leaves the glance in
    // place.
    EXPECT_FALSE(host->showGlance("Nope"));
    EXPECT_EQ(host->pageIdentifiers(), QStringList({"B"})) << "an unknown glance changes nothing";
}

TEST_F(WatchPagesUi, ACustomNotificationShowsItsPageOnce)
{
    host->registerController("N", [this] { return std::make_shared<NotificationPage>(&log, WKUserNotificationInterfaceType::Custom); });
    host->show();
    // The last argument false delivers the payload as a local notification, so
    // didReceiveLocalNotification logs its alertBody.
    ASSERT_TRUE(host->showNotification("N", {{"alertBody", "Filter"}}, false));
    EXPECT_EQ(host->mode(), WKPageHostMode::Notification);
    EXPECT_EQ(log, QStringList({"local(Filter)", "N.willActivate"})) << "the second answer counts for nothing";
    EXPECT_EQ(host->notificationInterfaceType(), WKUserNotificationInterfaceType::Custom);
    EXPECT_NE(WatchDriver::findLabel(host.get(), "Custom"), nullptr);
    // Only a page of the user notification kind can show a notification, so A is refused.
    EXPECT_FALSE(host->showNotification("A", {}, true)) << "A is no notification page";
}

TEST_F(WatchPagesUi, ADefaultNotificationShowsTheNotificationsOwnText)
{
    host->registerController("N", [this] { return std::make_shared<NotificationPage>(&log, WKUserNotificationInterfaceType::Default); });
    host->show();
    // A remote payload: with the Default type, the host itself shows the aps.alert title in the
    // title bar and the body as a label.
    const QVariantMap payload{{"aps", QVariantMap{{"alert", QVariantMap{{"title", "Air"}, {"body", "Filter worn"}}}}}};
    ASSERT_TRUE(host->showNotification("N", payload, true));
    qbtest::settle();
    // With Default, the custom page is not activated; only the remote call is logged.
    EXPECT_EQ(log, QStringList({"remote"}));
    EXPECT_EQ(host->notificationInterfaceType(), WKUserNotificationInterfaceType::Default);
    EXPECT_EQ(host->displayedTitle(), "Air");
    EXPECT_NE(WatchDriver::findLabel(host.get(), "Filter worn"), nullptr);
    EXPECT_EQ(WatchDriver::findLabel(host.get(), "Custom"), nullptr);
}

TEST_F(WatchPagesUi, ANotificationAnsweredLaterAfterAReloadShowsNothing)
{
    std::shared_ptr<NotificationPage> notification;
    // The factory keeps the page in this test's pointer so its pending completion can be called
    // after the host lets it go.
    host->registerController("N", [&] { return notification = std::make_shared<NotificationPage>(&log, std::nullopt); });
    host->show();
    ASSERT_TRUE(host->showNotification("N", {{"alertBody", "x"}}, false));
    // With no answer given, the completion is held in pending and the host shows no page yet.
    EXPECT_TRUE(host->pages().isEmpty()) << "nothing is shown before the answer";
    host->reloadRootControllersWithNames({"A"}, {"a"});
    // The late answer comes after a reload has replaced everything, so it neither shows the
    // notification nor sets its type.
    notification->pending(WKUserNotificationInterfaceType::Custom);
    EXPECT_EQ(host->pageIdentifiers(), QStringList({"A"}));
    EXPECT_FALSE(host->notificationInterfaceType().has_value());
}

} // namespace
