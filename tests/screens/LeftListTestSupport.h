#pragma once
// Helpers of the drawer list tests: the window as the application sets it up (the drawer list
// with its main screen inside the drawer container) on the virtual clock with nothing reached
// over the network, what the list hands to the screens that are not built yet, and the rows of
// its tables.

#include "tests/screens/MainScreenTestSupport.h"

#include "app/QuellbreezeAppDelegate.h"
#include "screens/LeftListViewController.h"
#include "screens/MMDrawerController.h"

#include "platform/foundation/UserDefaults.h"

#include <QStringList>

#include <memory>

namespace leftlisttest {

using mainscreentest::kPurifier;
using mainscreentest::kPurifierB;
using mainscreentest::kPurifierSN;
using mainscreentest::kPurifierSNB;
using mainscreentest::kUnit;
using mainscreentest::kUnitSN;

struct Scene {
    platform::VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> transport = mainscreentest::useOfflineServices();
    std::shared_ptr<qbtest::FakeOpenURLService> links = qbtest::FakeOpenURLService::install();
    std::unique_ptr<platform::UIWindow> window;
    std::shared_ptr<LeftListViewController> list;
    std::shared_ptr<MMDrawerController> drawer;

    // Follow what the test needs first: the registry makes its live objects from the lists.
    void show()
    {
        AppCoreData::sharedAppCoreData();
        window = std::make_unique<platform::UIWindow>();
        list = LeftListViewController::initWithNibName();
        drawer = QuellbreezeAppDelegate::makeRootDrawerController(list);
        window->setRootViewController(drawer);
        window->makeKeyAndVisible();
        settle();
    }
    void settle()
    {
        clock.runPending();
        qbtest::UiDriver::grab(window.get());
        clock.runPending();
    }
    void finish(double seconds = 1.0)
    {
        qbtest::UiDriver::finishAnimations(seconds);
        settle();
    }
    void openDrawer()
    {
        drawer->openDrawerSide(DrawerSideLeft, false, nullptr);
        settle();
    }
    // The screen presented over the window: "purifier settings <id>", "ventilation settings
    // <id>", "detector list", "login", "other", or empty for none.
    QString presented() const
    {
        const auto shown = drawer->presentedViewController();
        if (!shown)
            return {};
        if (const auto p = std::dynamic_pointer_cast<PurifyDeviceSettingView>(shown))
            return "purifier settings " + (p->purifyDev() ? p->purifyDev()->DeviceID()->devID() : QStringLiteral("none"));
        if (const auto v = std::dynamic_pointer_cast<VentilationDeviceSettingView>(shown))
            return "ventilation settings " + (v->ventilationer() ? v->ventilationer()->DeviceID()->devID() : QStringLiteral("none"));
        if (std::dynamic_pointer_cast<VXDDListViewController>(shown))
            return QStringLiteral("detector list");
        if (std::dynamic_pointer_cast<LogoInView>(shown))
            return QStringLiteral("login");
        return QStringLiteral("other");
    }
    void dismissPresented()
    {
        drawer->dismissViewControllerAnimated(false);
        finish();
    }
    RootInformationView* screen() const { return list->infoPage().get(); }
    int32_t shownPage() const { return list->infoPage()->getCurrentShowViewNum(); }
    platform::UITableView* table(int64_t block) const { return list->tableOfBlock(block); }
    platform::UITableViewCell* row(int64_t block, int64_t index) const
    {
        return table(block)->cellForRowAtIndexPath(platform::NSIndexPath(0, index));
    }
    // The texts of a table's rows, top to bottom.
    QStringList rowNames(int64_t block) const
    {
        QStringList names;
        platform::UITableView* t = table(block);
        for (int64_t r = 0; r < t->numberOfRowsInSection(0); ++r) {
            platform::UITableViewCell* cell = t->cellForRowAtIndexPath(platform::NSIndexPath(0, r));
            if (auto* c = qobject_cast<LeftListDeviceRowCell*>(cell))
                names << c->deviceNameLabel()->text();
            else if (auto* c = qobject_cast<LeftCityListViewCell*>(cell))
                names << c->deviceNameLabel()->text();
            else
                names << QStringLiteral("?");
        }
        return names;
    }
    // The rows whose selection mark shows, as "block:row".
    QStringList markedRows() const
    {
        QStringList marked;
        for (int64_t block = 0; block < 3; ++block) {
            platform::UITableView* t = table(block);
            for (int64_t r = 0; r < t->numberOfRowsInSection(0); ++r) {
                platform::UITableViewCell* cell = t->cellForRowAtIndexPath(platform::NSIndexPath(0, r));
                platform::UIView* mark = nullptr;
                if (auto* c = qobject_cast<LeftListDeviceRowCell*>(cell))
                    mark = c->selectedFlagView();
                else if (auto* c = qobject_cast<LeftCityListViewCell*>(cell))
                    mark = c->selectedFlagView();
                if (mark && !mark->isHidden())
                    marked << QStringLiteral("%1:%2").arg(block).arg(r);
            }
        }
        return marked;
    }
    // The default-selected entries of the user's lists, as "block:index".
    static QStringList defaults()
    {
        QStringList found;
        const auto user = AppUser::sharedAppUser();
        for (qsizetype i = 0; i < user->attentionCityids().size(); ++i)
            if (user->attentionCityids()[i]->isDefaultSelected())
                found << QStringLiteral("0:%1").arg(i);
        for (qsizetype i = 0; i < user->attentionVentilations().size(); ++i)
            if (user->attentionVentilations()[i]->isDefaultSelected())
                found << QStringLiteral("1:%1").arg(i);
        for (qsizetype i = 0; i < user->attentionCleaners().size(); ++i)
            if (user->attentionCleaners()[i]->isDefaultSelected())
                found << QStringLiteral("2:%1").arg(i);
        return found;
    }
    static QStringList followedPurifiers()
    {
        QStringList ids;
        for (const auto& d : AppUser::sharedAppUser()->attentionCleaners())
            ids << d->devID();
        return ids;
    }
    QString shot(const QString& name) const { return qbtest::UiDriver::saveScreenshot(window.get(), name); }
};

// Followed: one city, one ventilation unit and two purifiers (pages: city 0, unit 0,
// purifier A, purifier B).
inline void followFourPages()
{
    mainscreentest::followCity(1, QStringLiteral("北京"));
    mainscreentest::followUnit();
    mainscreentest::followPurifier(kPurifier, kPurifierSN, QStringLiteral("客厅净化器"));
    mainscreentest::followPurifier(kPurifierB, kPurifierSNB, QStringLiteral("卧室净化器"));
}

} // namespace leftlisttest
