#pragma once
// What the watch page tests share: the virtual clock, HTTP answered in process (the models'
// and fetchers' questions fail unless a test answers them), an XMPP server setting that points
// at a closed loopback port (the hub starts its client 2 s after it is made), the phone's
// lists written with the phone's own lists store into the shared folder, the watch's page
// host with the program's scenes, and screenshots at the watch's size and twice that.

#include "watch/AppViewController.h"
#include "watch/WatchStoryboard.h"
#include "watch/extenCoreData.h"

#include "registry/AppUser.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/watchkit/WKPageHost.h"

#include "tests/support/ChildTest.h"
#include "tests/support/FakeUrlTransport.h"
#include "tests/support/ProsodyFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WatchDriver.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace qbtest {

inline CityWoeIDPtr watchTestCity(int64_t id, const QString& name, const QString& woeid, const QString& zipcode)
{
    auto city = std::make_shared<CityWoeID>();
    city->setIntegerID(id);
    city->setName(name);
    city->setProvince(name);
    city->setWoeid(woeid);
    city->setZipcode(zipcode);
    city->setVXCID(QStringLiteral("CN%1").arg(id));
    return city;
}

inline CityWoeIDPtr beijing()
{
    return watchTestCity(110000, QStringLiteral("北京"), QStringLiteral("20110000"), QStringLiteral("100000"));
}

inline CityWoeIDPtr shanghai()
{
    return watchTestCity(310000, QStringLiteral("上海"), QStringLiteral("20310000"), QStringLiteral("200000"));
}

inline std::shared_ptr<VXDevID> watchTestPurifier(const QString& id, const QString& name)
{
    auto device = std::make_shared<VXDevID>();
    device->setDevID(id);
    device->setDevSN(QStringLiteral("100116050001"));
    device->setDevName(name);
    return device;
}

class WatchPageFixture : public ::testing::Test {
protected:
    static inline const QString kPurifierA = QStringLiteral("5a3f0c2e7b9d41e8a6c2f013");
    static inline const QString kPurifierB = QStringLiteral("5a3f0c2e7b9d41e8a6c2f014");

    void SetUp() override
    {
        api = FakeUrlTransport::install();
        api->setUnmatchedReply(FakeUrlReply::failure());
        // Nobody listens there: the hub's client fails to connect and tries again later.
        platform::Settings::write(QStringLiteral("xmpp/host"), QStringLiteral("127.0.0.1"));
        platform::Settings::write(QStringLiteral("xmpp/port"), ProsodyFixture::freePort());
    }

    void TearDown() override
    {
        host.reset();
        settle();
    }

    // The phone saves its lists with its own store; they reach the shared folder.
    void phoneFollows(const QList<CityWoeIDPtr>& cities, const QList<std::shared_ptr<VXDevID>>& purifiers)
    {
        AppUser::sharedAppUser()->SaveUserCityIDArray(cities);
        AppUser::sharedAppUser()->SaveCleanerDeviceIDArray(purifiers);
        clock.runUntilIdle();
    }

    // The phone changes its lists while the watch runs: waits (real time) until the hub has
    // read them and its broadcast has been handled.
    void phoneChanges(const QList<CityWoeIDPtr>& cities, const QList<std::shared_ptr<VXDevID>>& purifiers)
    {
        const auto hub = watch::extenCoreData::sharedextenCoreData();
        phoneFollows(cities, purifiers);
        auto same = [&] {
            if (hub->getUserCityIDArray().size() != cities.size() || hub->getDeviceIDArray().size() != purifiers.size())
                return false;
            for (qsizetype i = 0; i < cities.size(); ++i)
                if (hub->getUserCityIDArray().at(i)->woeid() != cities.at(i)->woeid()
                    || hub->getUserCityIDArray().at(i)->name() != cities.at(i)->name())
                    return false;
            for (qsizetype i = 0; i < purifiers.size(); ++i)
                if (hub->getDeviceIDArray().at(i)->devID() != purifiers.at(i)->devID()
                    || hub->getDeviceIDArray().at(i)->devName() != purifiers.at(i)->devName())
                    return false;
            return true;
        };
        ASSERT_TRUE(waitUntil(same)) << "the watch did not read the phone's new lists";
        clock.runUntilIdle();
    }

    // The program's window with its scenes, shown.
    void makeHost()
    {
        host = std::make_unique<platform::WKPageHost>();
        watch::WatchStoryboard::registerControllers(*host);
        host->show();
    }

    // Starts the app as the watch does and lets the start page lay out the pages (0.2 s).
    void startApp()
    {
        makeHost();
        ASSERT_TRUE(watch::WatchStoryboard::showApplication(*host));
        clock.runUntilIdle();
        clock.advance(0.2);
        clock.runUntilIdle();
    }

    template <class T>
    std::shared_ptr<T> page(int index) const
    {
        return std::dynamic_pointer_cast<T>(host->pages().value(index));
    }

    // Pages to `index` and lets the sliding end.
    void showPage(int index)
    {
        host->setCurrentPage(index, false);
        clock.runUntilIdle();
    }

    // Saves the screen as <name>.png and, drawn at two pixels per point, <name>@2x.png.
    void screenshot(const QString& name) { WatchDriver::saveScreenshotsAt1xAnd2x(host.get(), name); }

    platform::VirtualClock clock;
    std::shared_ptr<FakeUrlTransport> api;
    std::unique_ptr<platform::WKPageHost> host;
};

} // namespace qbtest
