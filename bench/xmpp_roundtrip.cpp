// The command round trip through the XMPP server on loopback, beside a bare XMPP ping:
//   CommandRoundTrip  a purifier's user option sent by the XMPP client, applied by the simulated
//                     purifier, its state report received, decoded and broadcast to a listener;
//   PingRoundTrip     an XMPP ping (XEP-0199) from the same client to the same simulated device,
//                     through the same server, answered by the device's XMPP library.
// Both cross the server twice. The ratio of their mean times is printed at the end; the
// target is a round trip of at most twice the ping.
//
// A private prosody and qb-devicesim (the devkit's device file) are started for the run; the
// application's files go to a temporary home. Run from the build tree: bench/bench_xmpp_roundtrip.
#include "DeviceModule/PurifyRealtimeInfo.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/XMPPCommunicate/XmppCommuController.h"

#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/xmpp/XmppPing.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace platform;

namespace {

const QString kPurifier = QStringLiteral("5a3f0c2e7b9d41e8a6c2f013"); // in devkit/devicesim/devices.json

// Wakes the waiting event loop when something arrives.
std::function<void()> g_wake;

class StateListener : public XmppDeviceRealtimeInfoListener, public XmppLoginResultListener {
public:
    void getDeviceRealtimeInfo(const std::shared_ptr<DeviceRecord>& info, int32_t result, const QString& id) override
    {
        if (result == 1 && id == kPurifier && std::dynamic_pointer_cast<PurifyRealtimeInfo>(info))
            ++reports;
        if (g_wake)
            g_wake();
    }
    void loginResult(int32_t result) override
    {
        loggedIn = result == 0;
        if (g_wake)
            g_wake();
    }
    int64_t reports = 0;
    bool loggedIn = false;
};

// Runs the event loop (blocking in it, not polling) until `done` holds or the time is up.
bool runUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    if (done())
        return true;
    QEventLoop loop;
    g_wake = [&] {
        if (done())
            loop.quit();
    };
    auto timeout = RunLoopTimer::schedule(timeoutSeconds, false, [&] { loop.quit(); });
    loop.exec();
    timeout->invalidate();
    g_wake = nullptr;
    return done();
}

struct Session {
    qbtest::ProsodyFixture prosody;
    qbtest::DeviceSimFixture sim;
    std::shared_ptr<StateListener> listener = std::make_shared<StateListener>();
    std::shared_ptr<XmppCommuController> client = std::make_shared<XmppCommuController>();
    std::shared_ptr<XmppPing> ping = std::make_shared<XmppPing>();
    XmppJID device = XmppJID::jidWithUser(kPurifier, QStringLiteral("localhost"), QStringLiteral("vextora"));
    _usercontrolinfo control{};

    bool start(QString* error)
    {
        if (!prosody.start(error) || !sim.start({}, error))
            return false;
        client->addDelegateInMainQueue(listener);
        client->moduleQueue()->sync([] {});
        client->initXMPPCommunicate();
        ping->activate(client->xmppStream());
        if (!runUntil([&] { return listener->loggedIn; }, 20.0)) {
            *error = QStringLiteral("the client did not log in");
            return false;
        }
        VextoraSystem::translatHexString(kPurifier, control.ProductID, sizeof(control.ProductID));
        control.PowerState = 1;
        control.RunMode = 3;
        // Warm up both paths.
        for (int i = 0; i < 20; ++i) {
            if (!commandRoundTrip() || !pingRoundTrip()) {
                *error = QStringLiteral("no answer from the simulated purifier: ") + sim.output();
                return false;
            }
        }
        return true;
    }

    bool commandRoundTrip()
    {
        const int64_t before = listener->reports;
        control.LocalAirQuantity = static_cast<int8_t>(1 + (before % 100));
        if (!client->sendPurifyUserControl(&control, kPurifier))
            return false;
        return runUntil([&] { return listener->reports > before; }, 5.0);
    }

    bool pingRoundTrip()
    {
        bool answered = false;
        bool pong = false;
        ping->sendPingToJID(device, 5.0, [&](bool p, double) {
            answered = true;
            pong = p;
            if (g_wake)
                g_wake();
        });
        return runUntil([&] { return answered; }, 6.0) && pong;
    }
};

Session* g_session = nullptr;

struct Mean {
    double seconds = 0;
    int64_t count = 0;
    double value() const { return count ? seconds / static_cast<double>(count) : 0; }
};
Mean g_command;
Mean g_ping;

template <class F>
void measure(benchmark::State& state, Mean& mean, F roundTrip)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!roundTrip()) {
            state.SkipWithError("no answer");
            break;
        }
        mean.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++mean.count;
    }
    state.counters["mean_us"] = benchmark::Counter(mean.value() * 1e6);
}

void CommandRoundTrip(benchmark::State& state)
{
    measure(state, g_command, [] { return g_session->commandRoundTrip(); });
}
BENCHMARK(CommandRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void PingRoundTrip(benchmark::State& state)
{
    measure(state, g_ping, [] { return g_session->pingRoundTrip(); });
}
BENCHMARK(PingRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Every stanza is written to the stanza log as in the application; the lines themselves are
// dropped here so that the terminal does not slow the run.
void quietXmppLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (QByteArray(context.category).startsWith("qb.xmpp") && (type == QtDebugMsg || type == QtInfoMsg))
        return;
    fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qbbench-XXXXXX"));
    qputenv("QUELLBREEZE_HOME", (home.path() + QStringLiteral("/home")).toUtf8());
    qputenv("QUELLBREEZE_GROUP_DIR", (home.path() + QStringLiteral("/group")).toUtf8());
    qputenv("QUELLBREEZE_CONFIG", (home.path() + QStringLiteral("/quellbreeze.conf")).toUtf8());
    if (!qEnvironmentVariableIsSet("QUELLBREEZE_BUNDLE"))
        qputenv("QUELLBREEZE_BUNDLE", (qbtest::buildDir() + QStringLiteral("/resources")).toUtf8());
    qInstallMessageHandler(quietXmppLog);
    QCoreApplication app(argc, argv);

    Session session;
    QString error;
    if (!session.start(&error)) {
        fprintf(stderr, "xmpp_roundtrip: %s\n", qPrintable(error));
        return 1;
    }
    g_session = &session;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_session = nullptr;
    session.client->uninitXMPPCommunicate();

    if (g_command.count > 0 && g_ping.count > 0) {
        const double ratio = g_command.value() / g_ping.value();
        printf("command round trip %.1f us, ping %.1f us: ratio %.2f (target at most 2.00) %s\n", g_command.value() * 1e6,
               g_ping.value() * 1e6, ratio, ratio <= 2.0 ? "met" : "MISSED");
    }
    return 0;
}
