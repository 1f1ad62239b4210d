#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace platform {

struct RunLoopTimer::Backend {
    QTimer* qtimer = nullptr; // production only; lives on the main thread
    ~Backend() { delete qtimer; }
};

namespace {

// Scheduled timers by (due, sequence): main thread only.
using Key = std::pair<double, uint64_t>;
std::map<Key, std::shared_ptr<RunLoopTimer>>& registry()
{
    static auto* timers = new std::map<Key, std::shared_ptr<RunLoopTimer>>();
    return *timers;
}
uint64_t g_sequence = 0;

constexpr double kMinimumInterval = 0.0001;

} // namespace

RunLoopTimer::RunLoopTimer(double seconds, bool repeats, Callback callback)
    : m_interval(std::max(seconds, repeats ? kMinimumInterval : 0.0)), m_repeats(repeats), m_callback(std::move(callback))
{
    if (!std::isfinite(m_interval))
        m_interval = 0;
}

RunLoopTimer::~RunLoopTimer() = default;

std::shared_ptr<RunLoopTimer> RunLoopTimer::schedule(double seconds, bool repeats, Callback callback)
{
    auto timer = std::make_shared<RunLoopTimer>(seconds, repeats, std::move(callback));
    if (DispatchQueue::isMainThread())
        timer->start();
    else
        DispatchQueue::main()->async([timer] {
            if (timer->m_valid)
                timer->start();
        });
    return timer;
}

void RunLoopTimer::start()
{
    m_due = Clock::monotonicSeconds() + m_interval;
    m_sequence = ++g_sequence;
    registry().emplace(Key{m_due, m_sequence}, shared_from_this());
    if (Clock::isVirtual())
        return;
    m_backend = std::make_unique<Backend>();
    m_backend->qtimer = new QTimer();
    m_backend->qtimer->setSingleShot(!m_repeats);
    m_backend->qtimer->setTimerType(m_interval < 2 ? Qt::PreciseTimer : Qt::CoarseTimer);
    std::weak_ptr<RunLoopTimer> weak = weak_from_this();
    QObject::connect(m_backend->qtimer, &QTimer::timeout, [weak] {
        if (auto self = weak.lock())
            self->fireScheduled();
    });
    m_backend->qtimer->start(static_cast<int>(std::llround(std::min(m_interval * 1000.0, 2.0e9))));
}

void RunLoopTimer::invalidate()
{
    if (!m_valid)
        return;
    m_valid = false;
    auto keepAlive = shared_from_this();
    if (m_backend && m_backend->qtimer)
        m_backend->qtimer->stop();
    registry().erase(Key{m_due, m_sequence});
}

bool RunLoopTimer::isValid() const
{
    return m_valid;
}

void RunLoopTimer::fire()
{
    if (!m_valid)
        return;
    auto keepAlive = shared_from_this();
    if (!m_repeats)
        invalidate();
    runCallback();
}

void RunLoopTimer::fireScheduled()
{
    if (!m_valid)
        return;
    auto keepAlive = shared_from_this();
    if (m_repeats) {
        auto& timers = registry();
        timers.erase(Key{m_due, m_sequence});
        double now = Clock::monotonicSeconds();
        m_due += m_interval;
        if (m_due <= now && !Clock::isVirtual())
            m_due = now + m_interval;
        m_sequence = ++g_sequence;
        timers.emplace(Key{m_due, m_sequence}, keepAlive);
    } else {
        invalidate();
    }
    runCallback();
}

void RunLoopTimer::runCallback()
{
    // The callback may invalidate or drop this timer; keep a copy of it for the call.
    Callback callback = m_callback;
    if (!m_valid && !m_repeats)
        m_callback = nullptr;
    if (callback)
        callback();
}

void RunLoopTimer::invalidateVirtualTimers()
{
    std::vector<std::shared_ptr<RunLoopTimer>> onVirtualTime;
    for (const auto& [key, timer] : registry()) {
        if (!timer->m_backend)
            onVirtualTime.push_back(timer);
    }
    // An ended timer never runs again, so it lets go of its callback, and of what that holds:
    // an owner that keeps its timer and is kept by the timer's callback while scheduled would
    // otherwise keep itself alive. The callback goes after the invalidation, and outside the
    // timer, since its captures may end other timers or this one.
    for (const auto& timer : onVirtualTime) {
        timer->invalidate();
        Callback dropped = std::move(timer->m_callback);
        timer->m_callback = nullptr;
    }
}

size_t RunLoopTimer::scheduledCount()
{
    return registry().size();
}

std::shared_ptr<RunLoopTimer> RunLoopTimer::nextDue(double until)
{
    auto& timers = registry();
    if (timers.empty())
        return nullptr;
    auto it = timers.begin();
    if (it->first.first > until)
        return nullptr;
    return it->second;
}

} // namespace platform
