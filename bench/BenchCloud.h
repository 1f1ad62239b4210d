#pragma once
// The stand-in cloud of the benchmarks that run the whole application (bench/startup.cpp,
// bench/idle_cpu.cpp): the API stand-in, a private prosody on the same devkit CA and the
// device simulator with generated purifiers and ventilation units, all on loopback; and a
// home whose user follows some of those devices and some cities of the bundle, as a returning
// user's home holds them.
//
// The benchmark process itself becomes that home's owner: prepare() points QUELLBREEZE_HOME,
// QUELLBREEZE_GROUP_DIR and QUELLBREEZE_CONFIG of this process at the folder (the fixtures
// write the settings file, the lists store writes the user defaults), so it must run before
// anything of the application is used. Main thread.

#include "registry/AppUser.h"
#include "weather/VXCityList.h"

#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/ApiStubFixture.h"
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace qbbench {

// Runs the event loop for that long (the fixtures read their programs' output meanwhile).
inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class BenchCloud {
public:
    // Cities of the bundle's database, the first `count` of which a home follows.
    static QStringList cityNames()
    {
        return {QStringLiteral("北京"), QStringLiteral("上海"), QStringLiteral("广州"), QStringLiteral("深圳"),
                QStringLiteral("天津"), QStringLiteral("重庆"), QStringLiteral("杭州"), QStringLiteral("南京"),
                QStringLiteral("成都"), QStringLiteral("武汉")};
    }

    // Points this process at `folder` (home, shared folder, settings file); see above.
    static void prepare(const QString& folder)
    {
        qputenv("QUELLBREEZE_HOME", (folder + QStringLiteral("/home")).toUtf8());
        qputenv("QUELLBREEZE_GROUP_DIR", (folder + QStringLiteral("/group")).toUtf8());
        qputenv("QUELLBREEZE_CONFIG", (folder + QStringLiteral("/quellbreeze.conf")).toUtf8());
        if (!qEnvironmentVariableIsSet("QUELLBREEZE_BUNDLE"))
            qputenv("QUELLBREEZE_BUNDLE", (qbtest::buildDir() + QStringLiteral("/resources")).toUtf8());
        if (!qEnvironmentVariableIsSet("QUELLBREEZE_PLUGINS"))
            qputenv("QUELLBREEZE_PLUGINS", (qbtest::buildDir() + QStringLiteral("/plugins")).toUtf8());
    }

    // Starts the servers with `purifiers` simulated purifiers and `units` ventilation units,
    // and makes the home follow all of them and the first `cities` cities.
    bool start(int purifiers, int units, int cities, QString* error)
    {
        QJsonArray devices;
        for (int i = 0; i < purifiers + units; ++i) {
            const bool purifier = i < purifiers;
            const QString id = QStringLiteral("5a3f0c2e7b9d41e8a6c2%1").arg(i, 4, 16, QLatin1Char('0'));
            const QString serial = QString::number(purifier ? 1001 : 1201) + QStringLiteral("160500")
                                   + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            devices.append(QJsonObject{{QStringLiteral("id"), id},
                                       {QStringLiteral("serial"), serial},
                                       {QStringLiteral("type"), purifier ? QStringLiteral("purifier") : QStringLiteral("ventilation")},
                                       {QStringLiteral("state"), QJsonObject{{QStringLiteral("powerState"), 1}}}});
            auto identity = std::make_shared<VXDevID>();
            identity->setDevID(id);
            identity->setDevSN(serial);
            identity->setDevName(QStringLiteral("%1 %2").arg(purifier ? QStringLiteral("净化器") : QStringLiteral("新风")).arg(i + 1));
            (purifier ? m_purifiers : m_units).append(identity);
        }

        prosody.setCertificateDir(qbtest::ApiStubFixture::certificates(QStringLiteral("certs")));
        if (!prosody.start(error))
            return false;
        if (!stub.start()) {
            *error = QStringLiteral("the API stand-in did not start");
            return false;
        }
        sim.setQuiet(true);
        if (!sim.startWithDevices(QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson(), error))
            return false;

        QList<CityWoeIDPtr> followed;
        const QStringList names = cityNames();
        for (int i = 0; i < std::min<int>(cities, int(names.size())); ++i) {
            const QList<CityWoeIDPtr> found = VXCityList::getCitywoeidsByName(names[i]);
            if (found.isEmpty()) {
                *error = QStringLiteral("no city %1 in the bundle").arg(names[i]);
                return false;
            }
            auto city = std::make_shared<CityWoeID>();
            city->setIntegerID(found.first()->integerID());
            VXCityList::updateCityWoeID(city);
            VXCityList::updateCityHeWeatherID(city);
            followed.append(city);
        }
        m_woeids.clear();
        for (const auto& city : followed)
            m_woeids << city->woeid();
        const auto user = AppUser::sharedAppUser();
        user->SaveUserCityIDArray(followed);
        user->SaveCleanerDeviceIDArray(m_purifiers);
        user->SaveVentilationDeviceIDArray(m_units);
        platform::UserDefaults::standard().synchronize();
        return true;
    }

    // Whether the home's user defaults hold an XMPP account (the application registered one).
    static bool homeHasXmppAccount()
    {
        const QVariant root = platform::PropertyListFile::read(qEnvironmentVariable("QUELLBREEZE_HOME") + QStringLiteral("/Library/Preferences/")
                                                               + platform::UserDefaults::fileName());
        return !root.toMap().value(QStringLiteral("XMPPUDID")).toString().isEmpty();
    }

    // Whether the stand-in has been asked for the weather of every followed city.
    bool everyCityFetched() const
    {
        QStringList asked;
        for (const qbtest::LoggedRequest& request : stub.requests(QStringLiteral("weather/get")))
            asked << request.param(QStringLiteral("woeid"));
        return std::all_of(m_woeids.begin(), m_woeids.end(), [&](const QString& w) { return asked.contains(w); });
    }

    // Runs the application once in this home until it has registered its XMPP account, then
    // ends it as a session would (SIGTERM): afterwards the home is that of a returning user.
    bool registerAccount(const QString& program, const QString& logFile, QString* error) const
    {
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.setStandardOutputFile(logFile);
        app.setStandardErrorFile(logFile, QIODevice::Append);
        app.start(program, {});
        if (!app.waitForStarted(10000)) {
            *error = program + QStringLiteral(" did not start");
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        while (!homeHasXmppAccount() && timer.elapsed() < 60000 && app.state() == QProcess::Running)
            runFor(200);
        app.terminate();
        if (!app.waitForFinished(20000))
            app.kill();
        if (!homeHasXmppAccount()) {
            *error = QStringLiteral("the application registered no XMPP account (see %1)").arg(logFile);
            return false;
        }
        return true;
    }

    qbtest::ApiStubFixture stub;
    qbtest::ProsodyFixture prosody;
    qbtest::DeviceSimFixture sim;

private:
    QList<std::shared_ptr<VXDevID>> m_purifiers;
    QList<std::shared_ptr<VXDevID>> m_units;
    QStringList m_woeids;
};

} // namespace qbbench
