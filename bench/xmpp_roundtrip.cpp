// The device command round trip through the XMPP server on loopback, beside an XMPP ping over
// the same path:
//   command  a purifier's user option sent by the application's XMPP client, applied by the
//            simulated purifier, its state report received, decoded and broadcast to a
//            listener on the main queue;
//   ping     an XMPP ping (XEP-0199) from the same client on the same connection to the same
//            simulated device's full address, answered by the device's XMPP library.
// Both cross the server twice. Rounds alternate the two (and which goes first), so that the
// load of the machine weighs on both alike; warm-up rounds are left out. Reported: the median
// of each and their ratio, and the worst repetition's ratio of medians.
//
// The stanza log is on, as the client turns it on in the application; its lines go to a log
// file in the run's temporary folder rather than to the terminal.
//
// A private prosody and qb-devicesim (the devkit's device file) are started for the run; the
// application's files go to a temporary home. Run from the build tree:
//   bench/bench_xmpp_roundtrip [--rounds=N] [--repetitions=N] [--warmup=N]
#include "bench/SideBySide.h"

#include "DeviceModule/PurifyRealtimeInfo.h"
#include "DeviceModule/XMPPCommunicate/XmppCommuController.h"
#include "core/VextoraSystem.h"

#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/xmpp/XmppLog.h"
#include "platform/xmpp/XmppPing.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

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
        sim.setQuiet(true);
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
        if (!XmppLog::isStanzaLoggingEnabled()) {
            *error = QStringLiteral("the client did not turn the stanza log on as in the application");
            return false;
        }
        VextoraSystem::translatHexString(kPurifier, control.ProductID, sizeof(control.ProductID));
        control.PowerState = 1;
        control.RunMode = 3;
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

template <class F>
bool timed(F roundTrip, double* microseconds)
{
    const auto start = std::chrono::steady_clock::now();
    if (!roundTrip())
        return false;
    *microseconds = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    return true;
}

FILE* g_log = nullptr;

// The stanza lines go to the log file, as the application's go to its log.
void writeLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    FILE* out = g_log ? g_log : stderr;
    fprintf(out, "%s: %s\n", context.category ? context.category : "default", qPrintable(message));
}

int option(int argc, char** argv, const char* name, int fallback)
{
    const QByteArray prefix = QByteArray("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith(prefix))
            return QByteArray(argv[i]).mid(prefix.size()).toInt();
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = std::max(1, option(argc, argv, "rounds", 300));
    const int repetitions = std::max(1, option(argc, argv, "repetitions", 10));
    const int warmup = std::max(0, option(argc, argv, "warmup", 100));

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qbbench-XXXXXX"));
    qputenv("QUELLBREEZE_HOME", (home.path() + QStringLiteral("/home")).toUtf8());
    qputenv("QUELLBREEZE_GROUP_DIR", (home.path() + QStringLiteral("/group")).toUtf8());
    qputenv("QUELLBREEZE_CONFIG", (home.path() + QStringLiteral("/quellbreeze.conf")).toUtf8());
    if (!qEnvironmentVariableIsSet("QUELLBREEZE_BUNDLE"))
        qputenv("QUELLBREEZE_BUNDLE", (qbtest::buildDir() + QStringLiteral("/resources")).toUtf8());
    const QString logPath = home.path() + QStringLiteral("/stanzas.log");
    g_log = fopen(QFile::encodeName(logPath).constData(), "w");
    qInstallMessageHandler(writeLog);
    QCoreApplication app(argc, argv);

    Session session;
    QString error;
    if (!session.start(&error)) {
        fprintf(stderr, "xmpp_roundtrip: %s\n", qPrintable(error));
        return 1;
    }

    qbbench::Samples commands, pings;
    qbbench::Samples worstCommands, worstPings;
    double worstRatio = 0;
    for (int repetition = -1; repetition < repetitions; ++repetition) {
        // Repetition -1 is the warm-up.
        const int n = repetition < 0 ? warmup : rounds;
        qbbench::Samples c, p;
        for (int i = 0; i < n; ++i) {
            double command = 0, ping = 0;
            const bool commandFirst = i % 2 == 0;
            const bool ok = commandFirst
                ? timed([&] { return session.commandRoundTrip(); }, &command) && timed([&] { return session.pingRoundTrip(); }, &ping)
                : timed([&] { return session.pingRoundTrip(); }, &ping) && timed([&] { return session.commandRoundTrip(); }, &command);
            if (!ok) {
                fprintf(stderr, "xmpp_roundtrip: no answer from the simulated purifier\n%s\n", qPrintable(session.sim.output()));
                return 1;
            }
            c.add(command);
            p.add(ping);
        }
        if (repetition < 0)
            continue;
        commands.values.insert(commands.values.end(), c.values.begin(), c.values.end());
        pings.values.insert(pings.values.end(), p.values.begin(), p.values.end());
        const double ratio = c.median() / p.median();
        if (ratio > worstRatio) {
            worstRatio = ratio;
            worstCommands = c;
            worstPings = p;
        }
    }
    session.ping->deactivate();
    session.client->uninitXMPPCommunicate();
    if (g_log)
        fflush(g_log);

    printf("%d repetitions of %d rounds (after %d warm-up rounds); stanza log on, written to a file\n", repetitions, rounds,
           warmup);
    qbbench::report("command round trip (median)", commands, pings, "us", 1.2);
    qbbench::report("command round trip (worst repetition)", worstCommands, worstPings, "us", 1.5);
    return 0;
}
