#pragma once
// Helpers shared by the registry tests: identities, offline settings, and running this test
// program again as a child process with the same home (the next launch of the application).

#include "DeviceModule/VXDevID.h"
#include "weather/CityWoeID.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/URLConnection.h"

#include "tests/support/ChildTest.h"
#include "tests/support/DeviceIdentityTestSupport.h"
#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/Clock.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace registrytest {

inline const QString kPurifierA = QStringLiteral("5a3f0c2e7b9d41e8a6c2f013");
inline const QString kPurifierSNA = QStringLiteral("100116050001");
inline const QString kPurifierB = QStringLiteral("5a3f0c2e7b9d41e8a6c2f014");
inline const QString kPurifierSNB = QStringLiteral("100216050002");
inline const QString kUnit = QStringLiteral("7c1e4b90d2a84f63b5e0a921");
inline const QString kUnitSN = QStringLiteral("120116050001");

using qbtest::identity;

inline CityWoeIDPtr city(int64_t integerID, const QString& noticeID, const QString& name = QStringLiteral("北京"))
{
    auto c = std::make_shared<CityWoeID>();
    c->setIntegerID(integerID);
    c->setVXCID(noticeID);
    c->setName(name);
    c->setZipcode(QStringLiteral("100000"));
    c->setWoeid(QString::number(2151330 + integerID));
    return c;
}

// No server is reached: the XMPP client has no host, and the HTTP fetches that every new
// live device and city starts are answered in-process (unanswered ones fail as a closed port
// would). Keep the returned transport for the test's duration.
inline std::shared_ptr<qbtest::FakeUrlTransport> useOfflineServices()
{
    platform::Settings::write(QStringLiteral("xmpp/host"), QString());
    return qbtest::FakeUrlTransport::install();
}

// Lets the fetches of new live objects end (they fail at once) before a test looks.
inline void letFetchesFail()
{
    if (auto* clock = platform::VirtualClock::instance())
        clock->runUntilIdle();
    else
        qbtest::waitUntil([] { return platform::URLConnection::activeCount() == 0; }, 5000);
}

// Subscribes the listener on the main queue and waits until the subscription is in (it is
// made on the manager's own queue).
template <class Manager, class Listener>
void subscribe(const std::shared_ptr<Manager>& manager, const std::shared_ptr<Listener>& listener)
{
    manager->addDelegateInMainQueue(listener);
    manager->moduleQueue()->sync([] {});
}

struct ChildResult {
    int exitCode = -1;
    QString output;
    QStringList lines(const QString& prefix) const
    {
        QStringList found;
        for (const QString& line : output.split(QLatin1Char('\n')))
            if (line.startsWith(prefix))
                found << line;
        return found;
    }
};

// This process's environment (home, group folder, settings) plus extras, for a child.
inline QProcessEnvironment childEnvironment(const QStringList& extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : extra)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    return env;
}

// Runs one (usually disabled) test of this program in a child process and waits for it.
inline ChildResult runChild(const QString& test, const QStringList& extraEnvironment = {}, int timeoutMs = 60000)
{
    qbtest::ChildTestOptions options;
    options.environment = childEnvironment(extraEnvironment);
    options.timeoutMs = timeoutMs;
    options.mergeErrors = true;
    const qbtest::ChildTestResult child = qbtest::runChildTest(test, options);
    return ChildResult{child.exitCode, child.output};
}

} // namespace registrytest
