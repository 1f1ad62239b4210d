#pragma once
// Helpers of the main screen's menu and page-button tests: the main screen scene with the
// share and feedback services replaced, a view delegate that records what the menu asks of
// the drawer list, and the alert, menu and notice steps the tests share.

#include "tests/screens/MainScreenTestSupport.h"

#include "controls/PopListMenu.h"
#include "controls/PopMenu.h"
#include "registry/RemoteMessage.h"
#include "registry/RemoteMessageMgr.h"

#include "platform/ui/UIAlertController.h"

#include "tests/support/FakeFeedbackService.h"
#include "tests/support/FakeShareService.h"

#include <gtest/gtest.h>

namespace menutest {

using namespace mainscreentest;

// Records the menu's and the pads' requests to the drawer list.
struct MenuDelegate : RecordingDelegate {
    void PushAddcityViewFront() override { told << QStringLiteral("add city"); }
    void PushBleDeviceListViewFront(int64_t kind) override { told << QStringLiteral("nearby devices %1").arg(kind); }
    void PushDustDetectorListViewFront() override { told << QStringLiteral("detectors"); }
    void rootViewNeedRefreshBle() override { told << QStringLiteral("rescan"); }
    void OnNewDeviceIDAddInApp() override { told << QStringLiteral("imported"); }
};

// The main screen with share and feedback answered in process. The store page points at a
// closed loopback port, so that opening it reaches nothing outside.
struct MenuScene : Scene {
    std::shared_ptr<qbtest::FakeShareService> share = qbtest::FakeShareService::install();
    std::shared_ptr<qbtest::FakeFeedbackService> feedback = qbtest::FakeFeedbackService::install();
    std::shared_ptr<MenuDelegate> asked = std::make_shared<MenuDelegate>();

    MenuScene()
    {
        platform::Settings::write(QStringLiteral("links/store"), QStringLiteral("https://127.0.0.1:9/store/"));
        recorder = asked;
    }

    std::shared_ptr<platform::UIAlertController> alert() const
    {
        return std::dynamic_pointer_cast<platform::UIAlertController>(screen->presentedViewController());
    }
    QStringList alertButtons() const
    {
        QStringList titles;
        if (const auto a = alert())
            for (const auto& action : a->actions())
                titles << action->title();
        return titles;
    }
    void tapAlertButton(const QString& title)
    {
        const auto a = alert();
        ASSERT_TRUE(a);
        for (const auto& action : a->actions())
            if (action->title() == title) {
                qbtest::UiDriver::tap(a->buttonForAction(action.get()));
                qbtest::UiDriver::finishAnimations();
                settle();
                return;
            }
        FAIL() << "no alert button " << title.toStdString();
    }
    // Opens the "+" menu the way a finger does and lets it grow.
    PopMenuView* openMenu()
    {
        qbtest::UiDriver::tap(screen->AddDeviceBtn());
        qbtest::UiDriver::finishAnimations();
        return PopMenu::sharedMenu().menuView();
    }
    // Chooses a row of the "+" menu and lets what it opens come up.
    void chooseRow(int row)
    {
        PopMenuView* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        const QList<platform::UIView*> rows = menu->contentView()->subviews();
        ASSERT_GT(rows.size(), row);
        qbtest::UiDriver::tap(rows[row]);
        settle();
        qbtest::UiDriver::finishAnimations();
        settle();
    }
    // Closes whatever the screen presents, without animation.
    void closePresented()
    {
        if (screen->presentedViewController())
            screen->dismissViewControllerAnimated(false);
        settle();
    }
};

// Stores `count` unread notices.
inline void storeUnreadNotices(int count, const QString& prefix = QStringLiteral("n"))
{
    for (int i = 0; i < count; ++i) {
        auto notice = std::make_shared<RemoteMessage>();
        notice->setMID(prefix + QString::number(i));
        notice->setTitle(QStringLiteral("提醒 %1").arg(i));
        notice->setPublishDate(platform::Clock::now());
        notice->setHasBeenRead(false);
        RemoteMessageMgr::sharedRemoteMessageMgr()->saveOneRemoteMessageToLocal(notice);
    }
}

// Marks every stored notice read, here only.
inline void readAllNotices()
{
    const auto store = RemoteMessageMgr::sharedRemoteMessageMgr();
    const QHash<QString, RemoteMessagePtr> all = store->savedMessages();
    for (const auto& notice : all)
        store->markReadflagForNotice(notice, false);
}

} // namespace menutest
