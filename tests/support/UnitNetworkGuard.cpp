/*
 * Installs, for the length of each unit test, a URL transport factory whose transports fail the
 * test and answer every load as offline. It restores the previous factory when the test ends. The
 * listener decides per test from the suite name, and a flag records for other code whether the
 * rule is in force.
 */
#include "tests/support/UnitNetworkGuard.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URLConnection.h"

#include <QString>

#include <atomic>
#include <string>
#include <utility>

namespace qbtest {

namespace {

std::atomic<bool> g_active{false};

// Fails the running test for every load and reports the load as offline.
class RefusingTransport final : public platform::URLTransport {
public:
    void start(const platform::URLRequest& request, platform::URLTransportClient* client) override
    {
        complain(request);
        // The client is held through a shared cell that both the queued failure and cancel see.
        // Cancel clears it, and exchange makes sure the client hears of the failure at most once,
        // and not after a cancel.
        m_client = std::make_shared<platform::URLTransportClient*>(client);
        // The failure is reported asynchronously on the main queue, so the client gets it after
        // start has returned, as with a real load.
        platform::DispatchQueue::main()->async([client = m_client] {
            if (platform::URLTransportClient* c = std::exchange(*client, nullptr))
                c->transportDidFail(offline());
        });
    }

    platform::URLTransportResult loadSynchronously(const platform::URLRequest& request) override
    {
        complain(request);
        platform::URLTransportResult result;
        result.error = offline();
        return result;
    }

    void cancel() override
    {
        if (m_client && platform::DispatchQueue::isMainThread())
            *m_client = nullptr;
    }

private:
    static platform::URLError offline()
    {
        return {platform::URLError::NotConnectedToInternet, QStringLiteral("unit tests have no network")};
    }

    static void complain(const platform::URLRequest& request)
    {
        ADD_FAILURE() << "a unit test opened a network connection (" << request.redactedDescription().toStdString()
                      << "); answer it with a qbtest::FakeUrlTransport, or name the suite *Integration";
    }

    std::shared_ptr<platform::URLTransportClient*> m_client;
};

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class Guard final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        const std::string suite = info.test_suite_name();
        const std::string name = info.name();
        bool unit = !endsWith(suite, "Integration") && !endsWith(suite, "Ui");
        // A disabled test runs only as another test's child: its parent decides.
        if (name.rfind("DISABLED_", 0) == 0)
            unit = qEnvironmentVariable(kUnitNetworkGuardVariable) == QLatin1String("1");
        if (!unit)
            return;
        // The factory in place before the test is kept, so OnTestEnd can put it back, including
        // one that a test support helper installed.
        m_previous = platform::URLTransport::setFactory([] { return std::make_unique<RefusingTransport>(); });
        m_installed = true;
        g_active = true;
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (!m_installed)
            return;
        platform::URLTransport::setFactory(std::move(m_previous));
        m_installed = false;
        g_active = false;
    }

private:
    platform::URLTransport::Factory m_previous;
    bool m_installed = false;
};

} // namespace

std::unique_ptr<::testing::TestEventListener> makeUnitNetworkGuard()
{
    return std::make_unique<Guard>();
}

bool unitNetworkGuardActive()
{
    return g_active.load();
}

} // namespace qbtest
