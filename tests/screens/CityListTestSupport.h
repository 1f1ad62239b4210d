#pragma once
// Hosting the city list as the drawer list opens it: a screen below that presents it, the
// user's followed cities handed over from AppUser, and a stand-in for the drawer list that
// follows and unfollows through AppUser as the real one does. Network, Bluetooth and position
// are in-process; the registry runs without an XMPP server.

#include "screens/CityListViewViewController.h"

#include "tests/support/FakeBleRadio.h"
#include "tests/support/FakePositionSource.h"
#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "core/PinyinConverter.h"
#include "registry/AppUser.h"
#include "weather/VXCityList.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/UIWindow.h"

#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <memory>

namespace citylisttest {

// Follows and unfollows as the drawer list does, recording the calls.
struct DrawerListStandIn : CityListViewDelegate {
    QStringList calls;
    bool SelectNewCity(const CityWoeIDPtr& city) override
    {
        calls << QStringLiteral("select ") + city->name();
        AppUser::sharedAppUser()->addAttentionCityID(city);
        return true;
    }
    bool DeselectCity(const CityWoeIDPtr& city) override
    {
        calls << QStringLiteral("deselect ") + city->name();
        AppUser::sharedAppUser()->removeAttentionCityID(city);
        return true;
    }
};

// The screen that opens the city list.
class OpenerStandIn : public platform::UIViewController {};

inline QStringList followedNames()
{
    QStringList names;
    for (const CityWoeIDPtr& city : AppUser::sharedAppUser()->attentionCityids())
        names << city->name();
    return names;
}

// The city of the database with that name and province.
inline CityWoeIDPtr databaseCity(const QString& name)
{
    for (const CityWoeIDPtr& city : VXCityList::getCitywoeidsByName(name)) {
        if (city->name() == name)
            return city;
    }
    return nullptr;
}

class CityListHost {
public:
    // On the virtual clock, or (false) on real time for the position replays.
    explicit CityListHost(bool virtualTime = true)
        : clock(virtualTime ? std::make_unique<platform::VirtualClock>() : nullptr)
    {
        platform::Settings::write(QStringLiteral("xmpp/host"), QString());
        platform::Settings::write(QStringLiteral("location/servicesEnabled"), true);
        platform::Settings::write(QStringLiteral("location/authorization"), QStringLiteral("whenInUse"));
        http->on(QStringLiteral("POST"), QStringLiteral("quellbreeze/location/upload"),
                 qbtest::FakeUrlReply::json(QJsonObject{{QStringLiteral("code"), 200}}));
        window.setRootViewController(opener);
        window.makeKeyAndVisible();
        const auto user = AppUser::sharedAppUser();
        screen->setSelectedCity(std::shared_ptr<const CityListViewViewController::CityList>(user, &user->attentionCityids()));
        screen->setDelegate(drawer);
    }

    // Presented as the drawer list presents it; the index is left to arrive.
    void present()
    {
        opener->presentViewController(screen, true);
        qbtest::UiDriver::finishAnimations();
    }
    // Presented, with the city index and the first location answers in.
    void open()
    {
        present();
        settle();
    }
    void settle()
    {
        if (clock)
            clock->runUntilIdle();
        else
            qbtest::settle();
    }

    platform::UISearchBar* searchBar() const { return screen->CitySearchBar(); }
    // Types as a user does: Latin letters key by key, Chinese through the input method.
    void type(const QString& text)
    {
        qbtest::UiDriver::tap(searchBar()->searchTextField());
        if (text.front().unicode() < 0x80)
            QTest::keyClicks(searchBar()->searchTextField()->editor(), text);
        else
            searchBar()->searchTextField()->insertText(text);
    }
    void clearSearch() { searchBar()->setText(QString()); }

    QStringList resultNames() const
    {
        QStringList names;
        for (const CityWoeIDPtr& city : screen->searchResults())
            names << city->name();
        return names;
    }
    // The visible row showing the city (the list scrolled to it first).
    cityListCell* rowOf(const QString& name)
    {
        platform::UITableView* table = screen->CityTableView();
        const int64_t sections = table->numberOfSections();
        for (int64_t s = 0; s < sections; ++s) {
            for (int64_t r = 0; r < table->numberOfRowsInSection(s); ++r) {
                const platform::NSIndexPath path(s, r);
                const CityWoeIDPtr city = screen->isSearching() ? screen->searchResults().value(r)
                                                                : screen->getCityAtTableViewIndexPath(path);
                if (!city || city->name() != name)
                    continue;
                table->scrollToRowAtIndexPath(path, platform::UITableViewScrollPosition::Middle, false);
                table->layoutIfNeeded();
                return qobject_cast<cityListCell*>(table->cellForRowAtIndexPath(path));
            }
        }
        return nullptr;
    }
    bool isShown() const { return opener->presentedViewController() == screen; }
    QList<NotifyHUD*> notices() const { return qbtest::UiDriver::findAll<NotifyHUD>(const_cast<platform::UIWindow*>(&window)); }

    std::unique_ptr<platform::VirtualClock> clock;
    std::shared_ptr<qbtest::FakeUrlTransport> http = qbtest::FakeUrlTransport::install();
    std::shared_ptr<qbtest::FakeBleRadioHub> ble = qbtest::FakeBleRadioHub::install();
    std::shared_ptr<qbtest::FakePositionSourceHub> gps = qbtest::FakePositionSourceHub::install();
    platform::UIWindow window;
    std::shared_ptr<OpenerStandIn> opener = std::make_shared<OpenerStandIn>();
    std::shared_ptr<CityListViewViewController> screen = std::make_shared<CityListViewViewController>();
    std::shared_ptr<DrawerListStandIn> drawer = std::make_shared<DrawerListStandIn>();
};

} // namespace citylisttest
