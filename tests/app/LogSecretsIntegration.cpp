// A whole run against the stand-in cloud and the Bluetooth simulator, logged at its most
// verbose (every category of the application at debug level, the XMPP stanza log included):
// the XMPP account's registration and login, the notice-service sign-in and its requests, the
// cities' weather, AQI and station requests, a followed device's Bluetooth link confirming
// its password and then changing it, a push notice. Afterwards neither the application's log
// nor the API stand-in's request log holds the XMPP account password, either Bluetooth
// password, the AQI and station token or the notice service's session token. Real time with
// bounded waits.

#include "tests/app/AppTestSupport.h"

#include "ble/bleRemoteVirtualDevice.h"
#include "registry/AppCoreData.h"
#include "registry/RemoteMessageMgr.h"
#include "registry/RemotePushNoticeCommunicatMgr.h"
#include "core/XMPPUDIDStore.h"
#include "weather/CityInfo.h"
#include "weather/VXCityList.h"

#include "platform/bluetooth/BlePeripheral.h"

#include "tests/support/BleSimProcess.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>

#include <gtest/gtest.h>

using namespace apptest;
using namespace platform;
using qbtest::waitUntil;

namespace {

const QString kXmppPassword = QStringLiteral("83920571");
const QString kBlePassword = QStringLiteral("690417");
const QString kNewBlePassword = QStringLiteral("258036");
const QString kWeatherToken = QStringLiteral("aqiTok3n-5c1e9a77");
const QString kPeripheral = QStringLiteral("5E8A1C42-7D3B-4F90-A6E2-0C9B4D7F2E18");
const QString kUnitSerial = QStringLiteral("1201D4E5F6B8");
const QString kUnitID = QStringLiteral("0a1b2c3d4e5f60718293a4c6");

const QByteArray kDevices = R"({"devices": [
  {"id": "5a3f0c2e7b9d41e8a6c2f013", "serial": "100116050001", "type": "purifier", "state": {"powerState": 1}},
  {"id": "0a1b2c3d4e5f60718293a4c6", "serial": "1201D4E5F6B8", "type": "ventilation", "state": {"powerState": 1}}
]})";

// Every message of the process, as the console would show it.
QMutex g_logMutex;
QStringList g_log;

void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    QMutexLocker lock(&g_logMutex);
    g_log << QString::fromLatin1(context.category ? context.category : "default") + QStringLiteral(": ") + message;
}

QString capturedLog()
{
    QMutexLocker lock(&g_logMutex);
    return g_log.join(QLatin1Char('\n'));
}

struct PasswordWatcher : bleRemoteDeviceMesageDelegate {
    void bleRemoteDevicePasword(const QString&, int32_t result) override { results << result; }
    void bleRemoteDeviceProtocolPasword(const QString&, int32_t result) override { results << result; }
    QList<int32_t> results;
};

// The places a secret could show in a log: as it is, and as the hex of its bytes (a frame
// dump).
QStringList forms(const QString& secret)
{
    const QByteArray bytes = secret.toUtf8();
    return {secret, QString::fromLatin1(bytes.toHex()), QString::fromLatin1(bytes.toHex(' ')),
            QString::fromLatin1(bytes.toBase64())};
}

} // namespace

TEST(LogSecretsIntegration, AWholeRunLogsNoPasswordAndNoToken)
{
    if (qbtest::ranInFreshProcess())
        return;
    StandInCloud cloud;
    cloud.stub.setLogSecrets(false);
    QString error;
    ASSERT_TRUE(cloud.start(kDevices, &error, kXmppPassword)) << error.toStdString();
    Settings::write(QStringLiteral("api/weatherToken"), kWeatherToken);
    qbtest::BleSimProcess ble{QJsonObject{
        {"radio", "poweredOn"},
        {"devices", QJsonArray{QJsonObject{{"serial", kUnitSerial},
                                           {"id", kPeripheral},
                                           {"password", kBlePassword},
                                           {"productInfo", QJsonObject{{"deviceId", kUnitID}, {"modelNo", 2}, {"fwVer", 210}}}}}}}};
    ASSERT_TRUE(ble.isRunning());

    const QList<CityWoeIDPtr> found = VXCityList::getCitywoeidsByName(QStringLiteral("北京"));
    ASSERT_FALSE(found.isEmpty());
    auto beijing = std::make_shared<CityWoeID>();
    beijing->setIntegerID(found.first()->integerID());
    VXCityList::updateCityWoeID(beijing);
    VXCityList::updateCityHeWeatherID(beijing);
    auto unit = identity(kUnitID, kUnitSerial, QStringLiteral("书房新风"));
    unit->setDevBleUUID(kPeripheral);
    unit->setBlePassword(kBlePassword);
    AppUser::sharedAppUser()->SaveUserCityIDArray({beijing});
    AppUser::sharedAppUser()->SaveCleanerDeviceIDArray({identity(kPurifier, kPurifierSN, QStringLiteral("客厅净化器"))});
    AppUser::sharedAppUser()->SaveVentilationDeviceIDArray({unit});
    XMPPUDIDStore::DeleteLocalXMPPUDID();
    qbtest::settle();

    // The most verbose log there is.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nqt.*.debug=false"));
    const QtMessageHandler previous = qInstallMessageHandler(capture);

    App app;
    ASSERT_TRUE(app.launch());
    const auto core = AppCoreData::sharedAppCoreData();
    const auto notices = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();

    // The XMPP account, the notice service's session, the cities' AQI.
    ASSERT_TRUE(waitUntil([&] { return core->xmppController()->isLogin(); }, 30000)) << cloud.prosody.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return notices->isConnected(); }, 30000));
    const QString sessionToken = notices->PushCommuServerToken();
    ASSERT_FALSE(sessionToken.isEmpty());
    ASSERT_TRUE(cloud.stub.waitForRequests(QStringLiteral("user/get_notice"), 1, 15000));
    ASSERT_TRUE(cloud.stub.waitForRequests(QStringLiteral("pm25/get_positions"), 1, 15000));

    // The followed ventilation unit's link confirms the saved password.
    ASSERT_TRUE(waitUntil([&] { return core->vxBleCentral() && BlePoweredOnFlag; }, 10000));
    const auto watcher = std::make_shared<PasswordWatcher>();
    std::shared_ptr<bleRemoteVirtualDevice> link;
    ASSERT_TRUE(waitUntil([&] {
        if (!link) {
            link = core->getAndConnectBLEDeviceID(AppUser::sharedAppUser()->attentionVentilations().value(0));
            if (link)
                link->setDelegateMsg(watcher);
        }
        return link && !watcher->results.isEmpty();
    }, 20000)) << ble.log().toStdString();
    // ... and then changes it (both passwords go over the link in one frame).
    ASSERT_EQ(link->BleCommuCtrl()->SendtoControllerChangeProtocolPassword(kBlePassword, kNewBlePassword), 0);
    ASSERT_TRUE(waitUntil([&] { return watcher->results.size() >= 2; }, 10000)) << ble.log().toStdString();
    ASSERT_EQ(watcher->results.last(), 3) << "changed";

    // A push notice.
    QProcess push;
    push.start(qbtest::buildDir() + QStringLiteral("/qb-push"),
               {QStringLiteral(R"({"aps": {"alert": {"title": "滤网提醒", "body": "请更换滤网"}}, "noticeID": 61,)"
                               R"( "type": 0, "data": {"deviceID": "%1"}})").arg(kPurifier)});
    ASSERT_TRUE(push.waitForFinished(15000));
    ASSERT_TRUE(waitUntil([] { return RemoteMessageMgr::sharedRemoteMessageMgr()->readOneRemoteMessageWithID(QStringLiteral("61")) != nullptr; }));
    waitUntil([] { return false; }, 1000);

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    const QString appLog = capturedLog();
    const QString requestLog = cloud.stub.requestLogText();
    ASSERT_TRUE(appLog.contains(QStringLiteral("qb.xmpp.stanza"))) << "the stanza log was on";
    ASSERT_TRUE(appLog.contains(QStringLiteral("jabber:iq:register"))) << "the account's registration was logged";
    ASSERT_TRUE(requestLog.contains(QStringLiteral("user/sign_in")) && requestLog.contains(QStringLiteral("pm25/pm25")));
    EXPECT_EQ(CityInfo::apiToken(), kWeatherToken);

    const struct {
        const char* what;
        QString secret;
    } secrets[] = {
        {"the XMPP account password", kXmppPassword},
        {"the Bluetooth password", kBlePassword},
        {"the new Bluetooth password", kNewBlePassword},
        {"the AQI and station token", kWeatherToken},
        {"the notice service's session token", sessionToken},
    };
    for (const auto& s : secrets) {
        SCOPED_TRACE(s.what);
        for (const QString& form : forms(s.secret)) {
            EXPECT_FALSE(appLog.contains(form)) << "in the application's log: " << form.toStdString();
            EXPECT_FALSE(requestLog.contains(form)) << "in the request log: " << form.toStdString();
        }
    }
}
