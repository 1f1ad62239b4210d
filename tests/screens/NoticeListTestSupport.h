/*
 * Each notice-list test builds one Scene, fills the local notice store with notice() and store()
 * and, where it needs jumps, the followed devices and cities with followPurifierAndCity(), and
 * only then calls open(), so the screen it presents finds that data. Scene owns the virtual clock,
 * the window with its root screen and the Jumps recorder. Its tap, swipe and alert helpers act
 * through UiDriver and finish animations after each gesture, so the checks after them see a
 * settled screen. The fixed ids here appear both in stored notices and in the jump log, so the
 * tests can compare the two.
 */
#pragma once
// The notice list in a window over a plain screen, with notices put into the local store and
// followed devices and cities, and a stand-in for the drawer list's page jumps.

#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "screens/LeftListPageJumps.h"
#include "screens/NoticeListViewController.h"

#include "registry/AppUser.h"
#include "registry/RemoteMessageMgr.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace noticetest {

// Serves as the followed device's id and as a device notice's target; the UI tests also store it
// upper-cased as a target and still expect the jump to be offered.
inline const QString kPurifier = QStringLiteral("5a3f0c2e7b9d41e8a6c2f013");
inline const QString kPurifierSN = QStringLiteral("100116050001");
// The followed city's id and a city notice's target; a city jump is logged as "city " followed by
// this value.
inline const QString kCityNoticeID = QStringLiteral("CN110000");
// Noon, local time: the dates of the list are read in the local time zone.
inline const QDateTime kNow(QDate(2026, 6, 10), QTime(12, 0), Qt::LocalTime);

// Stands in for the drawer list once Scene installs it: each jump is recorded as text instead of
// scrolling, so a test can check both which device or city a notice led to and how many jumps
// there were.
struct Jumps : LeftListPageJumps {
    QStringList log;
    void ScrollerInfoViewToDeviceID(const std::shared_ptr<VXDevID>& device) override { log << QStringLiteral("device ") + device->devID(); }
    void ScrollerInfoViewToCityID(const CityWoeIDPtr& city) override { log << QStringLiteral("city ") + city->VXCID(); }
};

// Builds a notice without storing it. The id becomes the MID text, which is the key
// savedMessages() uses, e.g. id 3 gives "3". The default title matches the one the integration
// tests' service JSON carries, so titles compare the same whichever way a notice arrived. The
// tests pair types 1 and 2 with a device id, 3 and 4 with a city id, and 5 with none.
inline RemoteMessagePtr notice(int id, int type, const QString& target, const QDateTime& published, bool read = false,
                               const QString& title = QString())
{
    auto m = std::make_shared<RemoteMessage>();
    m->setMID(QString::number(id));
    m->setTitle(title.isEmpty() ? QStringLiteral("通知 %1").arg(id) : title);
    m->setMessage(QStringLiteral("内容 %1").arg(id));
    m->setMsgType(type);
    m->setContentData(target);
    m->setPublishDate(published);
    m->setHasBeenRead(read);
    return m;
}

// Writes straight into the shared store without going through the service; the shared manager
// keeps the notice for the rest of the process.
inline void store(const RemoteMessagePtr& m)
{
    RemoteMessageMgr::sharedRemoteMessageMgr()->saveOneRemoteMessageToLocal(m);
}

// Follows one purifier and one city on the shared user. The UI tests expect "View details" only
// for a device or city notice whose target matches one of these, and they expect the jump to carry
// these objects' ids.
inline void followPurifierAndCity()
{
    auto device = std::make_shared<VXDevID>();
    device->setDevID(kPurifier);
    device->setDevSN(kPurifierSN);
    device->setDevName(QStringLiteral("客厅"));
    AppUser::sharedAppUser()->addAttentionCleanerID(device);
    auto city = std::make_shared<CityWoeID>();
    city->setIntegerID(110000);
    city->setVXCID(kCityNoticeID);
    city->setName(QStringLiteral("北京"));
    AppUser::sharedAppUser()->addAttentionCityID(city);
}

// The screen shown over a root screen; the clock is virtual.
struct Scene {
    // Members are constructed in declaration order, so the clock is in place before the window and
    // any screen are created.
    platform::VirtualClock clock{kNow};
    // Set only when offline; holding the pointer keeps the installed transport alive for as long
    // as the Scene lives.
    std::shared_ptr<qbtest::FakeUrlTransport> http;
    platform::UIWindow window;
    std::shared_ptr<platform::UIViewController> root = std::make_shared<platform::UIViewController>();
    // Null until open(). Each call to open() replaces it, so a second open in one test brings a
    // new screen, table and cells.
    std::shared_ptr<NoticeListViewController> screen;
    std::shared_ptr<Jumps> jumps = std::make_shared<Jumps>();
    // Counts runs of the close block; the tests expect one for each back tap or "View details"
    // jump.
    int closes = 0;

    // Offline: no XMPP server, and HTTP answered in-process (nothing answers: requests fail).
    explicit Scene(bool offline = true)
    {
        // This runs before any screen exists, so the screen's service calls find no XMPP host and
        // their HTTP requests reach the fake transport. The integration tests pass false and set
        // the host themselves next to their API stub.
        if (offline) {
            platform::Settings::write(QStringLiteral("xmpp/host"), QString());
            http = qbtest::FakeUrlTransport::install();
        }
        // Installed before any screen opens, so a jump from a tapped notice reaches the recorder.
        LeftListPageJumps::setDrawerList(jumps);
        window.setRootViewController(root);
        window.makeKeyAndVisible();
    }

    void open()
    {
        screen = std::make_shared<NoticeListViewController>();
        // Captures this, so the Scene has to outlive the screen it opens.
        screen->setClosePageDelegateBlock([this] { ++closes; });
        // Presented animated and then finished. The fast-answer test presents without the
        // finishing step, so that it can catch the screen before its opening slide has drawn a
        // frame.
        root->presentViewController(screen, true);
        qbtest::UiDriver::finishAnimations();
    }

    platform::UITableView* table() const { return screen->NoticeListTableView(); }
    NoticeListCell* cell(int row) const
    {
        // qobject_cast yields null when the row's view is not a NoticeListCell; tapRow and
        // swipeRow stop the test in that case.
        return qobject_cast<NoticeListCell*>(table()->cellForRowAtIndexPath(platform::NSIndexPath(0, row)));
    }
    QStringList titles() const
    {
        QStringList list;
        // Reads the screen's sorted source array, not the visible cells, so the order is the
        // screen's data order even for rows that are off screen.
        for (const auto& m : screen->tabSourceSorteArray())
            list << m->Title();
        return list;
    }
    void tapRow(int row)
    {
        NoticeListCell* c = cell(row);
        ASSERT_NE(c, nullptr);
        // Taps at the row's vertical middle, 200 points in from its left edge.
        qbtest::UiDriver::tap(c, QPointF(200, NoticeListCell::kRowHeight / 2));
        qbtest::UiDriver::finishAnimations();
    }
    // A quick left swipe across the row.
    void swipeRow(int row)
    {
        NoticeListCell* c = cell(row);
        ASSERT_NE(c, nullptr);
        // Drags 160 points leftward at a fixed height inside the row, which the tests expect to
        // open the cell's right buttons.
        qbtest::UiDriver::drag(c, QPointF(320, 37), QPointF(160, 37), 6, 0.12);
        qbtest::UiDriver::finishAnimations();
    }
    std::shared_ptr<platform::UIAlertController> alert() const
    {
        // Null when nothing is presented or when the presented screen is not an alert, so alert()
        // also serves as a check that an alert is showing.
        return std::dynamic_pointer_cast<platform::UIAlertController>(screen->presentedViewController());
    }
    QStringList alertButtons() const
    {
        QStringList list;
        // With no alert showing the list stays empty, which makes a test comparing button titles
        // fail instead of crash.
        if (const auto a = alert())
            for (const auto& action : a->actions())
                list << action->title();
        return list;
    }
    void tapAlertButton(const QString& title)
    {
        const auto a = alert();
        ASSERT_TRUE(a);
        // Taps every action whose title matches. If none matches, nothing is tapped, but
        // animations are still finished.
        for (const auto& action : a->actions())
            if (action->title() == title)
                qbtest::UiDriver::tap(a->buttonForAction(action.get()));
        qbtest::UiDriver::finishAnimations();
    }
};

} // namespace noticetest
