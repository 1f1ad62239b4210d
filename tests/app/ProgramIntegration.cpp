// The whole program, end to end: the `Quellbreeze` executable started as a process, offscreen,
// under the stand-in cloud (API stand-in, prosody, device simulator), with a home of its own.
// The first run starts empty with the devkit's device file, so it follows the simulated
// purifier and Beijing as `scripts/run` has it; it registers its XMPP account, signs in to the
// notice service, fetches the city and gets a push notice while it runs; then it is stopped
// (SIGTERM). The second run, without the device file, is opened from a notice about the
// purifier on the command line: it signs in with the same account, which logs in again without
// a new registration, asks the purifier for its state, fetches the same city, and marks the
// notice that opened it read.
// After each run the stores of its home are read back through the application's own classes
// in a child of this test program. Real time with bounded waits.

#include "tests/app/AppTestSupport.h"

#include "registry/RemoteMessageMgr.h"
#include "core/XMPPUDIDStore.h"
#include "weather/VXCityList.h"

#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/ChildTest.h"
#include "tests/support/ProgramProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>

using namespace apptest;
using namespace platform;
using qbtest::waitUntil;

namespace {

const QByteArray kDevices = R"({"devices": [
  {"id": "5a3f0c2e7b9d41e8a6c2f013", "serial": "100116050001", "type": "purifier",
   "state": {"powerState": 1, "runMode": 0, "localAirQuantity": 2, "localAQI": 38}}
]})";

const QString kReportLine = QStringLiteral("KEPT ");

// What the home keeps, as the application's own stores read it.
struct Kept {
    QString account;
    QStringList purifiers;
    QStringList cities;
    QHash<QString, bool> noticeRead; // notice id -> read
    QString output;
};

Kept readKept(const QString& home)
{
    qbtest::ChildTestOptions options;
    options.environment.insert(QStringLiteral("QUELLBREEZE_HOME"), home);
    options.mergeErrors = true;
    const qbtest::ChildTestResult child = qbtest::runChildTest(QStringLiteral("QuellbreezeProgramIntegration.DISABLED_ReportWhatTheHomeKeeps"), options);
    Kept kept;
    kept.output = child.output;
    for (const QString& line : child.output.split(QLatin1Char('\n'))) {
        if (!line.startsWith(kReportLine))
            continue;
        const QStringList f = line.mid(kReportLine.size()).split(QLatin1Char(' '));
        if (f.value(0) == QLatin1String("account"))
            kept.account = f.value(1);
        else if (f.value(0) == QLatin1String("purifier"))
            kept.purifiers << f.value(1);
        else if (f.value(0) == QLatin1String("city"))
            kept.cities << f.value(1);
        else if (f.value(0) == QLatin1String("notice"))
            kept.noticeRead.insert(f.value(1), f.value(2) == QLatin1String("read"));
    }
    return kept;
}

// The stored notices of the home's user defaults as the file holds them right now.
QVariantMap noticesOnDisk(const QString& home)
{
    const QVariant root = PropertyListFile::read(home + QStringLiteral("/Library/Preferences/") + UserDefaults::fileName());
    return root.toMap().value(QString::fromLatin1(RemoteMessageMgr::LocalSavedMessageDicKey)).toMap();
}

QString devicePayload(int noticeID, const QString& title)
{
    return QStringLiteral(R"({"aps": {"alert": {"title": "%1", "body": "请更换滤网"}}, "noticeID": %2,)"
                          R"( "type": 0, "data": {"deviceID": "%3"}})")
        .arg(title)
        .arg(noticeID)
        .arg(kPurifier);
}

// The XMPP accounts prosody keeps (a file each, named by the account, percent-encoded).
QStringList xmppAccounts(const qbtest::ProsodyFixture& prosody)
{
    QStringList accounts;
    const QDir dir(prosody.runDir() + QStringLiteral("/data/localhost/accounts"));
    for (const QString& file : dir.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name))
        accounts << QUrl::fromPercentEncoding(file.chopped(4).toUtf8());
    return accounts;
}

// The city fetches for a WOEID, by request number.
int weatherRequests(const qbtest::ApiStubFixture& stub, const QString& woeid, int afterSeq = 0)
{
    int count = 0;
    for (const qbtest::LoggedRequest& request : stub.requests(QStringLiteral("weather/get")))
        count += request.seq > afterSeq && request.param(QStringLiteral("woeid")) == woeid;
    return count;
}

int lastSeq(const qbtest::ApiStubFixture& stub)
{
    const QList<qbtest::LoggedRequest> all = stub.requests();
    return all.isEmpty() ? 0 : all.last().seq;
}

} // namespace

// Run by the test below in a child whose home is the program's.
TEST(QuellbreezeProgramIntegration, DISABLED_ReportWhatTheHomeKeeps)
{
    printf("KEPT account %s\n", qPrintable(XMPPUDIDStore::GetLocalXMPPUDID()));
    for (const auto& device : AppUser::sharedAppUser()->attentionCleaners())
        printf("KEPT purifier %s\n", qPrintable(device->devID()));
    for (const auto& city : AppUser::sharedAppUser()->attentionCityids())
        printf("KEPT city %lld\n", static_cast<long long>(city->integerID()));
    const auto& notices = RemoteMessageMgr::sharedRemoteMessageMgr()->savedMessages();
    for (auto it = notices.begin(); it != notices.end(); ++it)
        printf("KEPT notice %s %s\n", qPrintable(it.key()), it.value()->hasBeenRead() ? "read" : "unread");
    fflush(stdout);
}

TEST(QuellbreezeProgramIntegration, WhatARunKeepsIsThereWhenTheProgramStartsAgain)
{
    StandInCloud cloud;
    QString error;
    ASSERT_TRUE(cloud.start(kDevices, &error)) << error.toStdString();
    const QList<CityWoeIDPtr> found = VXCityList::getCitywoeidsByName(QStringLiteral("北京"));
    ASSERT_FALSE(found.isEmpty());
    auto beijing = std::make_shared<CityWoeID>();
    beijing->setIntegerID(found.first()->integerID());
    VXCityList::updateCityWoeID(beijing);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString pushSocket = dir.filePath(QStringLiteral("push.sock"));
    Settings::write(QStringLiteral("push/socket"), pushSocket);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUELLBREEZE_HOME"), home);
    environment.insert(QStringLiteral("QUELLBREEZE_GROUP_DIR"), dir.filePath(QStringLiteral("group")));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quellbreeze.app.launch.info=true"));
    const auto push = [&](int noticeID) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(qbtest::buildDir() + QStringLiteral("/qb-push"),
                   {QStringLiteral("--socket"), pushSocket, devicePayload(noticeID, QStringLiteral("滤网提醒"))});
        return tool.waitForFinished(15000) && tool.exitCode() == 0;
    };

    // ---- first run: an empty home follows the simulator's purifier and Beijing ----
    QString account;
    {
        QProcessEnvironment first = environment;
        first.insert(QStringLiteral("QUELLBREEZE_DEVKIT_DEVICES"), cloud.sim.devicesFile());
        qbtest::ProgramProcess program;
        ASSERT_TRUE(program.start(first, {}));
        ASSERT_TRUE(waitUntil([&] { return program.output().contains(QStringLiteral("launch step 17")); }, 20000))
            << program.output().toStdString();
        // The XMPP account it registered signs in to the notice service.
        ASSERT_TRUE(cloud.stub.waitForRequests(QStringLiteral("user/sign_in"), 1, 40000))
            << program.output().toStdString() << cloud.prosody.log().toStdString();
        account = cloud.stub.requests(QStringLiteral("user/sign_in")).first().param(QStringLiteral("id"));
        ASSERT_FALSE(account.isEmpty());
        EXPECT_TRUE(waitUntil([&] { return weatherRequests(cloud.stub, beijing->woeid()) > 0; }, 20000));
        // A notice while it runs: stored, unread (its alert is on screen).
        ASSERT_TRUE(waitUntil([&] { return push(81); }, 10000)) << "the push socket did not take the notice";
        ASSERT_TRUE(waitUntil([&] { return noticesOnDisk(home).contains(QStringLiteral("81")); }, 10000))
            << program.output().toStdString();
        EXPECT_EQ(program.terminate(), 0) << program.output().toStdString();
    }
    Kept kept = readKept(home);
    EXPECT_EQ(kept.account, account) << kept.output.toStdString();
    EXPECT_EQ(kept.purifiers, QStringList{kPurifier});
    EXPECT_EQ(kept.cities, QStringList{QString::number(beijing->integerID())});
    EXPECT_EQ(kept.noticeRead.value(QStringLiteral("81"), true), false);
    const QStringList accounts = xmppAccounts(cloud.prosody);
    ASSERT_TRUE(accounts.contains(account.toLower())) << accounts.join(u' ').toStdString();

    // ---- second run: opened from a notice about the purifier, without the device file ----
    const int seqBefore = lastSeq(cloud.stub);
    const int signInsBefore = int(cloud.stub.requests(QStringLiteral("user/sign_in")).size());
    {
        qbtest::ProgramProcess program;
        ASSERT_TRUE(program.start(environment, {QStringLiteral("--remote-notification"), devicePayload(82, QStringLiteral("滤网提醒"))}));
        ASSERT_TRUE(waitUntil([&] { return program.output().contains(QStringLiteral("launch step 17")); }, 20000))
            << program.output().toStdString();
        // The same account signs in again and logs in to the XMPP server.
        ASSERT_TRUE(cloud.stub.waitForRequests(QStringLiteral("user/sign_in"), signInsBefore + 1, 40000))
            << program.output().toStdString();
        EXPECT_EQ(cloud.stub.requests(QStringLiteral("user/sign_in")).last().param(QStringLiteral("id")), account);
        const QRegularExpression login(QStringLiteral("Authenticated as ") + QRegularExpression::escape(account),
                                       QRegularExpression::CaseInsensitiveOption);
        EXPECT_TRUE(waitUntil([&] { return cloud.prosody.log().count(login) >= 2; }, 30000)) << cloud.prosody.log().toStdString();
        // The followed purifier is asked for its state (the stanza log is on by default), the
        // followed city is fetched again, and the notice that opened it is read.
        const QRegularExpression query(QStringLiteral(R"(SEND: <message type="chat" to="%1@localhost"[^>]*><body>vextora-command:realtimeInfoReq)")
                                           .arg(kPurifier));
        EXPECT_TRUE(waitUntil([&] { return program.output().contains(query); }, 30000)) << program.output().toStdString();
        EXPECT_TRUE(waitUntil([&] { return weatherRequests(cloud.stub, beijing->woeid(), seqBefore) > 0; }, 20000));
        EXPECT_TRUE(waitUntil([&] { return noticesOnDisk(home).contains(QStringLiteral("82")); }, 10000));
        EXPECT_EQ(program.terminate(), 0) << program.output().toStdString();
    }
    kept = readKept(home);
    EXPECT_EQ(kept.account, account) << kept.output.toStdString();
    EXPECT_EQ(kept.purifiers, QStringList{kPurifier});
    EXPECT_EQ(kept.cities, QStringList{QString::number(beijing->integerID())});
    EXPECT_EQ(kept.noticeRead.value(QStringLiteral("81"), true), false) << "left unread";
    EXPECT_EQ(kept.noticeRead.value(QStringLiteral("82"), false), true) << "read on opening";
    EXPECT_EQ(xmppAccounts(cloud.prosody), accounts) << "no new XMPP account";
}
