// devkit/cloud starts the stand-in cloud, points the application at it through the settings
// file, runs a command and stops what it started.
#include "core/AppParameter.h"
#include "core/QNURLRequest.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"
#include "DeviceModule/XMPPCommunicate/XmppCommuController.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/URLConnection.h"

#include "tests/support/ChildTest.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

namespace {

struct Status : platform::URLConnectionDelegate {
    int code = 0;
    bool ended = false;
    void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponse& r) override { code = r.statusCode(); }
    void connectionDidFinishLoading(platform::URLConnection&) override { ended = true; }
    void connectionDidFailWithError(platform::URLConnection&, const platform::URLError&) override { ended = true; }
};

struct XmppEvents : XmppLoginResultListener, XmppDeviceProductInfoListener {
    void loginResult(int32_t result) override { login = result; }
    void getDeviceProductInfo(const std::shared_ptr<DeviceRecord>& info, int32_t, const QString&) override
    {
        if (auto p = std::dynamic_pointer_cast<VXCPurifyAndControllerAnd9331Info>(info))
            productID = p->purifyProductInfo()->ProductID();
    }
    int login = -1;
    QString productID;
};

// The cloud's environment for a test: its run folder, the programs as built, and no settings
// file of the test's own (the cloud writes the one its command reads).
QProcessEnvironment cloudEnvironment(const QTemporaryDir& run)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QUELLBREEZE_CONFIG"));
    env.insert(QStringLiteral("QB_BUILD_DIR"), qbtest::buildDir());
    env.insert(QStringLiteral("QB_DEVKIT_RUN"), run.path());
    env.insert(QStringLiteral("QB_CLOUD_NO_BUILD"), QStringLiteral("1"));
    return env;
}

// Run by the test below as the cloud's command: it sees only the settings file the cloud wrote.
TEST(DevkitCloudChildProcess, DISABLED_AskTheStandIn)
{
    // The XMPP server: a new account, and the server robot's answer for a simulated device.
    auto events = std::make_shared<XmppEvents>();
    auto xmpp = std::make_shared<XmppCommuController>();
    xmpp->addDelegateInMainQueue(events);
    xmpp->moduleQueue()->sync([] {});
    xmpp->initXMPPCommunicate();
    ASSERT_TRUE(qbtest::waitUntil([&] { return events->login == 0; }, 20000));
    ASSERT_TRUE(xmpp->sendQueryProductInfoToDevice(QStringLiteral("100116050001")));
    ASSERT_TRUE(qbtest::waitUntil([&] { return !events->productID.isNull(); }, 10000));
    printf("XMPP %s:%lld PRODUCT %s\n", qPrintable(platform::Settings::string(QStringLiteral("xmpp/host"))),
           static_cast<long long>(platform::Settings::integer(QStringLiteral("xmpp/port"))), qPrintable(events->productID));
    xmpp->uninitXMPPCommunicate();

    auto builder = QNURLRequest::requestWithURL(AppParameter::apiServerLink(QStringLiteral("quellbreeze/OnlineParam")),
                                                QStringLiteral("GET"));
    builder->addValue(QStringLiteral("url_clean_filter3"), QStringLiteral("key"));
    auto status = std::make_shared<Status>();
    platform::URLConnection::connectionWithRequest(*builder->request(), status);
    ASSERT_TRUE(qbtest::waitUntil([&] { return status->ended; }, 15000));
    printf("BASE %s\nSTATUS %d\n", qPrintable(AppParameter::apiBaseURL()), status->code);
    fflush(stdout);
}

TEST(DevkitCloudIntegration, RunsTheCommandAgainstTheStandInAndStopsIt)
{
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    QProcess cloud;
    cloud.setProcessEnvironment(cloudEnvironment(run));
    cloud.start(qbtest::sourceDir() + QStringLiteral("/devkit/cloud/cloud"),
                QStringList{QStringLiteral("--"), qbtest::childTestProgram()}
                    + qbtest::childTestArguments(QStringLiteral("DevkitCloudChildProcess.DISABLED_AskTheStandIn")));
    ASSERT_TRUE(cloud.waitForFinished(120000));
    const QString out = QString::fromUtf8(cloud.readAllStandardOutput());
    EXPECT_EQ(cloud.exitCode(), 0) << cloud.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("STATUS 200"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("BASE https://127.0.0.1:"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("PRODUCT 5a3f0c2e7b9d41e8a6c2f013"))) << out.toStdString();

    // The settings file and the certificates stay in the run folder; the stand-in is gone.
    EXPECT_TRUE(QFile::exists(run.filePath(QStringLiteral("quellbreeze.conf"))));
    EXPECT_TRUE(QFile::exists(run.filePath(QStringLiteral("certs/ca.pem"))));
    QFile portFile(run.filePath(QStringLiteral("apistub.port")));
    ASSERT_TRUE(portFile.open(QIODevice::ReadOnly));
    const quint16 port = static_cast<quint16>(portFile.readAll().trimmed().toUInt());
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    EXPECT_FALSE(probe.waitForConnected(1000)) << "the stand-in still listens on " << port;

    // The XMPP server is gone too.
    static const QRegularExpression xmppLine(QStringLiteral("XMPP 127\\.0\\.0\\.1:(\\d+) "));
    const auto match = xmppLine.match(out);
    ASSERT_TRUE(match.hasMatch()) << out.toStdString();
    QTcpSocket xmppProbe;
    xmppProbe.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(match.captured(1).toUInt()));
    EXPECT_FALSE(xmppProbe.waitForConnected(1000)) << "prosody still listens on " << match.captured(1).toStdString();
}

TEST(DevkitCloudIntegration, CommandStatusIsPassedOn)
{
    QTemporaryDir run;
    QProcess cloud;
    cloud.setProcessEnvironment(cloudEnvironment(run));
    cloud.start(qbtest::sourceDir() + QStringLiteral("/devkit/cloud/cloud"),
                {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exit 7")});
    ASSERT_TRUE(cloud.waitForFinished(120000));
    EXPECT_EQ(cloud.exitCode(), 7);
}

// A service that does not stop on SIGTERM (prosody can miss it for good when a session ends as
// the signal arrives; a stopped process stands in for it here) is killed: the cloud still ends,
// with its command's status, and leaves nothing running.
TEST(DevkitCloudIntegration, AServiceThatIgnoresSigtermIsKilledAndTheCloudEnds)
{
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    QProcess cloud;
    cloud.setProcessEnvironment(cloudEnvironment(run));
    cloud.start(qbtest::sourceDir() + QStringLiteral("/devkit/cloud/cloud"),
                {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("kill -STOP \"$(cat \"$QB_DEVKIT_RUN/prosody/prosody.pid\")\" && exit 5")});
    const bool ended = cloud.waitForFinished(120000);
    QFile pidFile(run.filePath(QStringLiteral("prosody/prosody.pid")));
    const pid_t prosody = pidFile.open(QIODevice::ReadOnly) ? static_cast<pid_t>(pidFile.readAll().trimmed().toLongLong()) : 0;
    const bool prosodyLeft = prosody > 0 && qbtest::waitUntil([&] { return ::kill(prosody, 0) != 0; }, 5000) == false;
    if (prosodyLeft)
        ::kill(prosody, SIGKILL);
    const std::string errors = cloud.readAllStandardError().toStdString();
    ASSERT_TRUE(ended) << "the cloud hangs on a service that does not stop; " << errors;
    EXPECT_EQ(cloud.exitCode(), 5) << errors;
    ASSERT_GT(prosody, 0);
    EXPECT_FALSE(prosodyLeft) << "prosody still runs";
    EXPECT_NE(errors.find("prosody did not stop on SIGTERM"), std::string::npos) << errors;
}

} // namespace
