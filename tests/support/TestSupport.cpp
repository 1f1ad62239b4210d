/*
 * Helpers that run the main dispatch queue and Qt's event loop for tests. waitUntil spins both in
 * real time against a deadline, settle drains them without waiting, and stepUntil combines
 * virtual-clock steps with both. The build and source trees come from macros set at compile time.
 */
#include "tests/support/TestSupport.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

namespace qbtest {

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        platform::DispatchQueue::drainMain();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (predicate())
            return true;
        if (deadline.hasExpired())
            return predicate();
        QThread::msleep(1);
    }
}

void settle()
{
    // At most 100 rounds, so tasks that keep queueing new tasks cannot hang a test; it returns as
    // soon as a round ran no main-queue task.
    for (int i = 0; i < 100; ++i) {
        bool any = platform::DispatchQueue::drainMain();
        QCoreApplication::sendPostedEvents();
        any = platform::DispatchQueue::drainMain() || any;
        if (!any)
            return;
    }
}

QString screenshotDir()
{
    QString dir = qEnvironmentVariable("QB_SCREENSHOT_DIR", buildDir() + QStringLiteral("/screenshots"));
    QDir().mkpath(dir);
    return dir;
}

QString buildDir()
{
    return QStringLiteral(QB_BUILD_DIR);
}

QString sourceDir()
{
    return QStringLiteral(QB_SOURCE_DIR);
}

bool stepUntil(platform::VirtualClock& clock, const std::function<bool()>& done, double maxSeconds, double step)
{
    for (double t = 0; t < maxSeconds && !done(); t += step) {
        clock.advance(step);
        waitUntil(done, 200);
        settle();
    }
    return done();
}

} // namespace qbtest
