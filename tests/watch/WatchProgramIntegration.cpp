// The watch program beside the phone, end to end, against the real servers of the devkit
// (prosody, the device simulator, the API stand-in). The phone's lists store follows a
// simulated purifier and a city; the watch program, started as a process with a home of its
// own on the same shared folder and settings, shows a page for each, logs in to the XMPP
// server and asks the API for the city's weather. Then the program's pages run in a child
// process of this test (the watch's side, on the virtual clock): switching the purifier off
// on its page turns the switch off at once, the simulator receives power 0, and a realtime
// query goes out 3 s later.

#include "watch/CityInfoViewController.h"
#include "watch/DeviceInfoViewController.h"
#include "watch/WatchStoryboard.h"
#include "watch/extenCoreData.h"
#include "watch/extenVXCityList.h"

#include "core/AppGroupDataWormhole.h"
#include "DeviceModule/ServerJsonTranslator.h"
#include "DeviceModule/VXDeviceStructs.h"
#include "registry/AppUser.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Uuid.h"
#include "platform/watchkit/WKInterfaceLabel.h"
#include "platform/watchkit/WKInterfaceSlider.h"
#include "platform/watchkit/WKPageHost.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ApiStubFixture.h"
#include "tests/support/ChildTest.h"
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WatchDriver.h"
#include "tests/support/XmppPeer.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>

using namespace platform;
using namespace qbtest;

namespace {

const QString kPurifier = QStringLiteral("5a3f0c2e7b9d41e8a6c2f013");

const QByteArray kDevices = R"({"devices": [
  {"id": "5a3f0c2e7b9d41e8a6c2f013", "serial": "100116050001", "type": "purifier",
   "state": {"powerState": 1, "runMode": 0, "localAirQuantity": 40, "localAQI": 38, "localTemp": 235,
             "localHumidity": 450}}
]})";

CityWoeIDPtr followedCity()
{
    const QList<CityWoeIDPtr> found = watch::extenVXCityList::getCitywoeidsByName(QStringLiteral("北京"));
    return found.isEmpty() ? nullptr : found.first();
}

std::shared_ptr<VXDevID> followedPurifier()
{
    auto purifier = std::make_shared<VXDevID>();
    purifier->setDevID(kPurifier);
    purifier->setDevSN(QStringLiteral("100116050001"));
    purifier->setDevName(QStringLiteral("客厅"));
    return purifier;
}

// The devkit's servers the watch talks to, with one CA for all: the settings trust one file.
struct Servers {
    ApiStubFixture api;
    ProsodyFixture prosody;
    DeviceSimFixture sim;

    bool start(QString* error)
    {
        if (!api.start()) {
            *error = QStringLiteral("the API stand-in did not start");
            return false;
        }
        prosody.setCertificateDir(ApiStubFixture::certificates(QStringLiteral("certs")));
        return prosody.start(error) && sim.startWithDevices(kDevices, error);
    }
};

// Starts the watch program with the arguments, on a home of its own and the offscreen
// platform; what it writes is appended to `output` as it comes.
bool startWatchProgram(QProcess& program, QByteArray& output, const QString& home, const QStringList& arguments = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUELLBREEZE_WATCH_HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&program, &QProcess::readyRead, [&program, &output] { output += program.readAll(); });
    program.start(buildDir() + QStringLiteral("/QuellbreezeWatch"), arguments);
    return program.waitForStarted(10000);
}

void screenshot(WKPageHost* host, const QString& name)
{
    WatchDriver::saveScreenshotsAt1xAnd2x(host, name);
}

} // namespace

TEST(WatchProgramIntegration, ThePhonesListsReachTheWatchProgramWhosePurifierPageSwitchesTheSimulatedPurifier)
{
    Servers servers;
    QString error;
    ASSERT_TRUE(servers.start(&error)) << error.toStdString();
    ApiStubFixture& api = servers.api;
    DeviceSimFixture& sim = servers.sim;

    // ---- the phone follows the purifier and a city with its own lists store ----
    const CityWoeIDPtr city = followedCity();
    ASSERT_TRUE(city);
    AppUser::sharedAppUser()->SaveUserCityIDArray({city});
    AppUser::sharedAppUser()->SaveCleanerDeviceIDArray({followedPurifier()});
    settle();
    const auto wormhole = AppGroupDataWormhole::sharedAppGroupDataWormhole()->wormhole();
    ASSERT_TRUE(wormhole->messageWithIdentifier(QStringLiteral("UserPurifyIDArray")).isValid());
    ASSERT_FALSE(wormhole->messageWithIdentifier(QStringLiteral("extPhoneXMPPID")).isValid());

    // ---- the watch program: its own home, the same shared folder and settings ----
    QTemporaryDir watchHome;
    ASSERT_TRUE(watchHome.isValid());
    QProcess program;
    QByteArray output;
    ASSERT_TRUE(startWatchProgram(program, output, watchHome.path())) << program.errorString().toStdString();
    auto said = [&](const QString& line) { return QString::fromUtf8(output).contains(line); };
    ASSERT_TRUE(waitUntil([&] { return said(QStringLiteral("device info view awake, context: ") + kPurifier); }, 20000))
        << output.toStdString();
    EXPECT_TRUE(said(QStringLiteral("laying out the pages CityInfoView DeviceInfoView")));
    EXPECT_TRUE(said(QStringLiteral("city info view awake, context: ") + city->name()));
    // It logged in with an account of its own, whose name it keeps in the shared folder.
    ASSERT_TRUE(waitUntil([&] { return wormhole->messageWithIdentifier(QStringLiteral("extPhoneXMPPID")).isValid(); }, 30000))
        << output.toStdString() << servers.prosody.log().toStdString();
    const QString account = wormhole->messageWithIdentifier(QStringLiteral("extPhoneXMPPID")).toString();
    EXPECT_TRUE(account.startsWith(QStringLiteral("client_iWatchvqb_"), Qt::CaseInsensitive)) << account.toStdString();
    // It asks the API stand-in for the city's weather (and for that of the purifier's place).
    auto askedForTheCity = [&] {
        for (const LoggedRequest& request : api.requests(QStringLiteral("weather/get")))
            if (request.param(QStringLiteral("woeid")) == city->woeid())
                return true;
        return false;
    };
    EXPECT_TRUE(waitUntil(askedForTheCity, 20000)) << output.toStdString();
    // Its files are its own.
    EXPECT_TRUE(QDir(watchHome.path() + QStringLiteral("/Library/Preferences")).exists());
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));

    // ---- the watch's side in a child: the power switch of the purifier page ----
    ChildTestOptions options;
    QTemporaryDir childHome;
    options.environment.insert(QStringLiteral("QUELLBREEZE_WATCH_HOME"), childHome.path());
    options.timeoutMs = 120000;
    options.mergeErrors = true;
    const ChildTestResult child = runChildTest(QStringLiteral("WatchProgramIntegration.DISABLED_TheWatchSide"), options);
    ASSERT_TRUE(child.finished) << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.output.toStdString();

    // The simulated purifier received power 0 from the watch.
    static const QRegularExpression powerOff(QStringLiteral("%1: user option \\{[^}]*\"power\":0").arg(kPurifier));
    EXPECT_TRUE(waitUntil([&] { return powerOff.match(sim.output()).hasMatch(); }, 5000)) << sim.output().toStdString();

    // ---- a watch that asks nothing: the purifier tells it its state, and every change ----
    QTemporaryDir secondHome;
    options.environment.insert(QStringLiteral("QUELLBREEZE_WATCH_HOME"), secondHome.path());
    const ChildTestResult told = runChildTest(QStringLiteral("WatchProgramIntegration.DISABLED_TheWatchSideIsToldByThePurifier"), options);
    ASSERT_TRUE(told.finished) << told.output.toStdString();
    EXPECT_EQ(told.exitCode, 0) << told.output.toStdString() << sim.output().toStdString();
    EXPECT_TRUE(told.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << told.output.toStdString();
}

// The watch's side of the test above: the program's scenes in this process, on the shared
// folder and the servers the parent started.
TEST(WatchProgramIntegration, DISABLED_TheWatchSide)
{
    Paths::setWatchProcess(true);
    VirtualClock clock;
    LogCapture log(QByteArrayLiteral("qb.")); // the XMPP and page lines
    WKPageHost host;
    watch::WatchStoryboard::registerControllers(host);
    host.show();
    ASSERT_TRUE(watch::WatchStoryboard::showApplication(host));
    clock.advance(0.2);
    clock.runUntilIdle();
    ASSERT_EQ(host.pageIdentifiers(), (QStringList{QStringLiteral("CityInfoView"), QStringLiteral("DeviceInfoView")}));
    const auto cityPage = std::dynamic_pointer_cast<watch::CityInfoViewController>(host.pages().at(0));
    const auto devicePage = std::dynamic_pointer_cast<watch::DeviceInfoViewController>(host.pages().at(1));
    ASSERT_TRUE(cityPage && devicePage);
    const auto model = devicePage->mSourceDevice();
    ASSERT_TRUE(model);

    // Logged in with the account the program registered; the city's weather arrives.
    const auto hub = watch::extenCoreData::sharedextenCoreData();
    ASSERT_TRUE(stepUntil(clock, [&] { return hub->xmppController() && hub->xmppController()->isLogin(); }, 30.0));
    ASSERT_TRUE(stepUntil(clock, [&] {
        const WeatherParametersPtr& weather = cityPage->mSourceCity()->Weather();
        return weather && weather->AQI() != -1.0f;
    }, 20.0));

    // The purifier's state (asked for here, as the purifier's own report would bring it).
    ASSERT_TRUE(hub->sendQueryRealtimeInfoforDeviceID(model->DeviceID()));
    ASSERT_TRUE(stepUntil(clock, [&] { return model->hadGetRealtimeInfo(); }, 10.0));
    EXPECT_EQ(model->PowerState(), 1);
    EXPECT_FLOAT_EQ(model->DeviceWeather()->AQI(), 38);

    // The city page shows the weather; then the purifier page.
    host.hide();
    host.show();
    clock.runUntilIdle();
    EXPECT_NE(cityPage->TempertureLabel()->text(), QStringLiteral("--°"));
    EXPECT_NE(cityPage->AQIValueLabel()->text(), QStringLiteral("--"));
    screenshot(&host, QStringLiteral("watch_e2e_city"));
    host.setCurrentPage(1, false);
    clock.runUntilIdle();
    EXPECT_EQ(devicePage->AQIValueLabel()->text(), QStringLiteral("38"));
    EXPECT_TRUE(devicePage->Control_PowerSwitch()->isOn());
    EXPECT_TRUE(devicePage->Control_PowerSwitch()->isEnabled());
    screenshot(&host, QStringLiteral("watch_e2e_purifier"));

    // ---- the user switches the purifier off on the watch ----
    ASSERT_TRUE(WatchDriver::tap(devicePage->Control_PowerSwitch()));
    const double tapped = Clock::monotonicSeconds();
    clock.runPending();
    EXPECT_FALSE(devicePage->Control_PowerSwitch()->isOn()) << "off at once";
    EXPECT_FALSE(devicePage->Control_WindSlider()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !LogCapture::lines({"SEND", "userOption", "power&quot;:0"}).isEmpty()
                                       || !LogCapture::lines({"SEND", "userOption", "\"power\":0"}).isEmpty(); },
                          10000));

    // No query until the hold ends 3 s later; then one, and the purifier's answer.
    auto queries = [] { return LogCapture::lines({"SEND", "realtimeInfoReq"}); };
    const qsizetype before = queries().size();
    clock.advance(tapped + 2.9 - Clock::monotonicSeconds());
    EXPECT_EQ(queries().size(), before);
    clock.advance(tapped + 3.0 - Clock::monotonicSeconds());
    ASSERT_TRUE(waitUntil([&] { return queries().size() == before + 1; }, 10000));
    EXPECT_NEAR(queries().last().first - tapped, 3.0, 1e-6);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !LogCapture::lines({"RECV", "cleanerState"}).isEmpty() && model->PowerState() == 0 && model->DeviceState() == 0;
    }, 10000));
    clock.runUntilIdle();
    EXPECT_FALSE(devicePage->Control_PowerSwitch()->isOn());
    screenshot(&host, QStringLiteral("watch_e2e_purifier_off"));
    hub->xmppController()->uninitXMPPCommunicate();
}

// A watch with a new account of its own, on the servers and the shared folder of the test
// above, after its first watch switched the purifier off. The watch never asks for the state
// here: the purifier reports it to the watch's client when that comes on line, and reports the
// change another client makes. The page fills and follows without a query of its own.
TEST(WatchProgramIntegration, DISABLED_TheWatchSideIsToldByThePurifier)
{
    Paths::setWatchProcess(true);
    VirtualClock clock;
    LogCapture log(QByteArrayLiteral("qb."));
    WKPageHost host;
    watch::WatchStoryboard::registerControllers(host);
    host.show();
    ASSERT_TRUE(watch::WatchStoryboard::showApplication(host));
    clock.advance(0.2);
    clock.runUntilIdle();
    ASSERT_EQ(host.pageIdentifiers(), (QStringList{QStringLiteral("CityInfoView"), QStringLiteral("DeviceInfoView")}));
    const auto devicePage = std::dynamic_pointer_cast<watch::DeviceInfoViewController>(host.pages().at(1));
    ASSERT_TRUE(devicePage);
    const auto model = devicePage->mSourceDevice();
    ASSERT_TRUE(model);
    host.setCurrentPage(1, false);
    clock.runUntilIdle();
    EXPECT_EQ(devicePage->AQIValueLabel()->text(), QStringLiteral("--"));
    EXPECT_FALSE(devicePage->Control_PowerSwitch()->isEnabled()) << "no state yet";
    screenshot(&host, QStringLiteral("watch_cloud_purifier_waiting"));

    const auto hub = watch::extenCoreData::sharedextenCoreData();
    ASSERT_TRUE(stepUntil(clock, [&] { return hub->xmppController() && hub->xmppController()->isLogin(); }, 30.0));
    const bool reported = stepUntil(clock, [&] { return model->hadGetRealtimeInfo(); }, 20.0);
    clock.advance(4.0); // the page's redraw while it waits
    clock.runUntilIdle();
    screenshot(&host, QStringLiteral("watch_cloud_purifier_reported"));
    ASSERT_TRUE(reported) << "no report from the purifier";
    auto queries = [] { return LogCapture::lines({"SEND", "realtimeInfoReq"}); };
    EXPECT_TRUE(queries().isEmpty());
    // Switched off by the first watch; the readings are the device file's.
    EXPECT_EQ(model->PowerState(), 0);
    EXPECT_EQ(model->DeviceState(), 0);
    EXPECT_FLOAT_EQ(model->DeviceWeather()->AQI(), 38);
    EXPECT_EQ(devicePage->AQIValueLabel()->text(), QStringLiteral("38"));
    EXPECT_FALSE(devicePage->Control_PowerSwitch()->isOn());
    EXPECT_TRUE(devicePage->Control_PowerSwitch()->isEnabled());

    // Another client (the phone's, say) switches the purifier on: the watch is told too.
    auto phone = XmppPeer::make(QStringLiteral("client_iosvqb_") + Uuid::newString(), QStringLiteral("VextoraQuellbreeze4iOS"));
    ASSERT_TRUE(phone->logIn(QStringLiteral("12345678")));
    _usercontrolinfo on;
    const QByteArray id = QByteArray::fromHex(kPurifier.toLatin1());
    ASSERT_EQ(id.size(), qsizetype(sizeof on.ProductID));
    std::memcpy(on.ProductID, id.constData(), sizeof on.ProductID);
    on.PowerState = 1;
    on.LocalAirQuantity = 60;
    on.RunMode = 3;
    phone->chat(::ServerJsonTranslator::serialCMDSendCleanerUserCtrl(&on), XmppJID::jidWithUser(kPurifier, QStringLiteral("localhost"), {}));
    ASSERT_TRUE(stepUntil(clock, [&] { return model->PowerState() == 1 && model->DeviceState() == 1; }, 20.0))
        << "the change was not reported to the watch";
    EXPECT_EQ(model->LocalAirQuantity(), 60);
    EXPECT_TRUE(queries().isEmpty());
    clock.advance(4.0);
    clock.runUntilIdle();
    EXPECT_TRUE(devicePage->Control_PowerSwitch()->isOn());
    EXPECT_EQ(devicePage->AQIValueLabel()->text(), QStringLiteral("38"));
    screenshot(&host, QStringLiteral("watch_cloud_purifier_changed_elsewhere"));
    hub->xmppController()->uninitXMPPCommunicate();
}

// The glance runs as a process of its own beside the watch program, with the same settings,
// shared folder, home and account. Each holds a session of its own on the server, so neither
// replaces the other's: no stream conflict in either for 20 s, the glance stays logged in, and
// every one of five fan taps on the watch's purifier page reaches the simulated purifier.
TEST(WatchProgramIntegration, TheGlanceBesideTheWatchProgramHoldsItsOwnSessionAndNoCommandIsLost)
{
    Servers servers;
    QString error;
    ASSERT_TRUE(servers.start(&error)) << error.toStdString();
    AppUser::sharedAppUser()->SaveCleanerDeviceIDArray({followedPurifier()});
    settle();

    // The glance first: it registers the watch's account and keeps its name in the folder.
    QTemporaryDir watchHome;
    ASSERT_TRUE(watchHome.isValid());
    QProcess glance;
    QByteArray glanceOutput;
    ASSERT_TRUE(startWatchProgram(glance, glanceOutput, watchHome.path(), {QStringLiteral("--glance")}))
        << glance.errorString().toStdString();
    const auto glanceSaid = [&](const QString& text) { return QString::fromUtf8(glanceOutput).count(text); };
    ASSERT_TRUE(waitUntil([&] { return glanceSaid(QStringLiteral("authenticated as")) > 0; }, 30000))
        << glanceOutput.toStdString();
    EXPECT_EQ(glanceSaid(QStringLiteral("authenticated as client_iwatchvqb_")), 1) << glanceOutput.toStdString();
    EXPECT_TRUE(QString::fromUtf8(glanceOutput).contains(QRegularExpression(QStringLiteral("authenticated as \\S+/VextoraQuellbreeze4iWatchGlance\n"))))
        << glanceOutput.toStdString();

    // The watch program's pages, on the same home, folder and account, in a child.
    ChildTestOptions options;
    options.environment.insert(QStringLiteral("QUELLBREEZE_WATCH_HOME"), watchHome.path());
    options.timeoutMs = 120000;
    options.mergeErrors = true;
    const ChildTestResult child =
        runChildTest(QStringLiteral("WatchProgramIntegration.DISABLED_FiveFanTapsBesideTheGlance"), options);
    ASSERT_TRUE(child.finished) << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.output.toStdString();

    // The glance was never knocked off: one login, no conflict; nor was the watch.
    EXPECT_EQ(glance.state(), QProcess::Running);
    settle();
    EXPECT_EQ(glanceSaid(QStringLiteral("authenticated as")), 1) << glanceOutput.toStdString();
    EXPECT_EQ(glanceSaid(QStringLiteral("conflict")), 0) << glanceOutput.toStdString();
    EXPECT_FALSE(child.output.contains(QStringLiteral("conflict"))) << child.output.toStdString();
    EXPECT_FALSE(servers.prosody.log().contains(QStringLiteral("conflict"), Qt::CaseInsensitive))
        << servers.prosody.log().toStdString();
    glance.terminate();
    EXPECT_TRUE(glance.waitForFinished(10000));

    // Every tap reached the purifier: fan 50, 60, 70, 80 and 90 in turn.
    static const QRegularExpression fan(QStringLiteral("%1: user option \\{[^}]*\"windSpeed\":(\\d+)").arg(kPurifier));
    QStringList speeds;
    waitUntil([&] {
        speeds.clear();
        for (auto it = fan.globalMatch(servers.sim.output()); it.hasNext();)
            speeds << it.next().captured(1);
        return speeds.size() >= 5;
    }, 5000);
    EXPECT_EQ(speeds, (QStringList{"50", "60", "70", "80", "90"})) << servers.sim.output().toStdString();
}

// The watch's side of the test above, on the real clock as the program runs: the purifier page
// beside the running glance, and five taps on its fan "+", one every 4 s.
TEST(WatchProgramIntegration, DISABLED_FiveFanTapsBesideTheGlance)
{
    Paths::setWatchProcess(true);
    LogCapture log(QByteArrayLiteral("qb."));
    WKPageHost host;
    watch::WatchStoryboard::registerControllers(host);
    host.show();
    ASSERT_TRUE(watch::WatchStoryboard::showApplication(host));
    ASSERT_TRUE(waitUntil([&] { return host.pageIdentifiers() == QStringList{QStringLiteral("DeviceInfoView")}; }, 5000));
    settle();
    const auto devicePage = std::dynamic_pointer_cast<watch::DeviceInfoViewController>(host.pages().at(0));
    ASSERT_TRUE(devicePage);
    const auto model = devicePage->mSourceDevice();
    ASSERT_TRUE(model);
    const auto hub = watch::extenCoreData::sharedextenCoreData();
    ASSERT_TRUE(waitUntil([&] { return hub->xmppController() && hub->xmppController()->isLogin(); }, 30000));
    EXPECT_EQ(hub->xmppController()->xmppStream()->myJID().resource(), QStringLiteral("VextoraQuellbreeze4iWatch"));
    // The purifier tells the new session its state.
    ASSERT_TRUE(waitUntil([&] { return model->hadGetRealtimeInfo(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return devicePage->Control_WindSlider()->isEnabled(); }, 5000));
    ASSERT_EQ(model->LocalAirQuantity(), 40);

    WKInterfaceSlider* slider = devicePage->Control_WindSlider();
    ASSERT_TRUE(WatchDriver::scrollIntoView(slider));
    for (int tap = 1; tap <= 5; ++tap) {
        SCOPED_TRACE(tap);
        // Past the 3 s hold of the tap before and the purifier's answer to it.
        waitUntil([] { return false; }, 4000);
        ASSERT_TRUE(WatchDriver::tap(slider, slider->incrementRect().center()));
        settle();
        EXPECT_EQ(devicePage->Control_WindValueLabel()->text(), QStringLiteral("%1%").arg(40 + 10 * tap));
    }
    // The last tap's answer.
    EXPECT_TRUE(waitUntil([&] { return model->LocalAirQuantity() == 90; }, 10000)) << model->LocalAirQuantity();
    EXPECT_TRUE(LogCapture::lines({QStringLiteral("conflict")}).isEmpty()) << LogCapture::text().toStdString();
    EXPECT_EQ(LogCapture::lines({QStringLiteral("authenticated as")}).size(), 1) << LogCapture::text().toStdString();
    hub->xmppController()->uninitXMPPCommunicate();
}

// devkit/cloud with QB_WATCH=1 starts the watch program beside its command, on the settings
// it wrote, and stops it with the command.
TEST(WatchProgramIntegration, TheDevkitCloudStartsTheWatchBesideTheCommand)
{
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QUELLBREEZE_CONFIG"));
    env.insert(QStringLiteral("QB_BUILD_DIR"), buildDir());
    env.insert(QStringLiteral("QB_DEVKIT_RUN"), run.path());
    env.insert(QStringLiteral("QB_CLOUD_NO_BUILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QB_WATCH"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess cloud;
    cloud.setProcessEnvironment(env);
    // The command waits (bounded) until the watch has logged in to the cloud's XMPP server.
    const QString waitForWatch = QStringLiteral(
        "for i in $(seq 1 300); do grep -q 'authenticated as client_iwatchvqb' \"$QB_DEVKIT_RUN/watch.log\" 2>/dev/null "
        "&& exit 0; sleep 0.1; done; exit 1");
    cloud.start(sourceDir() + QStringLiteral("/devkit/cloud/cloud"),
                {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), waitForWatch});
    const bool ended = cloud.waitForFinished(120000);
    const QString errors = QString::fromUtf8(cloud.readAllStandardError());
    ASSERT_TRUE(ended) << errors.toStdString();
    QFile log(run.filePath(QStringLiteral("watch.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << errors.toStdString();
    const QString watchLog = QString::fromUtf8(log.readAll());
    EXPECT_EQ(cloud.exitCode(), 0) << errors.toStdString() << watchLog.toStdString();
    EXPECT_TRUE(watchLog.contains(QStringLiteral("showing the app"))) << watchLog.toStdString();

    // The watch program was stopped with the command.
    static const QRegularExpression started(QStringLiteral("watch program started, pid (\\d+)"));
    const auto match = started.match(errors);
    ASSERT_TRUE(match.hasMatch()) << errors.toStdString();
    const pid_t pid = static_cast<pid_t>(match.captured(1).toLongLong());
    EXPECT_TRUE(waitUntil([&] { return ::kill(pid, 0) != 0; }, 5000)) << "the watch program still runs";
}

// The watch starts the program for its glance or for a notification, as the command line says;
// a command line it cannot follow ends it with status 2 and a message. Whatever it shows, SIGTERM
// ends it in order, with status 0.
TEST(WatchProgramIntegration, TheCommandLineChoosesTheGlanceOrANotification)
{
    // No server is needed: nobody listens at the XMPP setting.
    Settings::write(QStringLiteral("xmpp/host"), QStringLiteral("127.0.0.1"));
    Settings::write(QStringLiteral("xmpp/port"), ProsodyFixture::freePort());
    QTemporaryDir watchHome;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUELLBREEZE_WATCH_HOME"), watchHome.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    struct Case {
        QStringList arguments;
        QString line;
        int exitCode; // -1: runs until stopped
    };
    const Case cases[] = {
        {{}, QStringLiteral("showing the app"), -1},
        {{QStringLiteral("--glance")}, QStringLiteral("showing the glance"), -1},
        {{QStringLiteral("--notification"), QStringLiteral("remote"), QStringLiteral("--payload"),
          QStringLiteral(R"({"aps": {"alert": {"title": "滤网提醒", "body": "请更换滤网"}}})")},
         QStringLiteral("showing a remote notification"), -1},
        {{QStringLiteral("--notification"), QStringLiteral("local")}, QStringLiteral("showing a local notification"), -1},
        {{QStringLiteral("--notification"), QStringLiteral("push")}, QStringLiteral("the notification kind is remote or local"), 2},
        {{QStringLiteral("--notification"), QStringLiteral("remote"), QStringLiteral("--payload"), QStringLiteral("[1]")},
         QStringLiteral("the payload is not a JSON object"), 2},
        {{QStringLiteral("--glance"), QStringLiteral("--notification"), QStringLiteral("local")},
         QStringLiteral("exclude each other"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        QObject::connect(&program, &QProcess::readyRead, [&] { output += program.readAll(); });
        program.start(buildDir() + QStringLiteral("/QuellbreezeWatch"), c.arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
        EXPECT_TRUE(waitUntil([&] { return QString::fromUtf8(output).contains(c.line); }, 15000)) << output.toStdString();
        if (c.exitCode < 0) {
            EXPECT_EQ(program.state(), QProcess::Running);
            program.terminate();
        }
        EXPECT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), std::max(c.exitCode, 0)) << output.toStdString();
    }
}
