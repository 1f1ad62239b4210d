/*
 * Schedules reconnection attempts with exponential back-off after unintended disconnects. A
 * connection or manualStart sets m_engaged. Stop, deactivation or a client-side disconnect clears
 * it. Each timer-driven attempt checks m_engaged, autoReconnect and the stream state before
 * connecting. At most one timer is pending at a time.
 */
#include "platform/xmpp/XmppReconnect.h"

#include "platform/xmpp/XmppLog.h"
#include "platform/xmpp/XmppMainThread.h"
#include "platform/xmpp/XmppStream.h"

#include <algorithm>
#include <cmath>

namespace platform {

void XmppReconnect::addDelegate(const std::weak_ptr<XmppReconnectDelegate>& delegate, const DispatchQueuePtr& queue)
{
    m_delegates.add(delegate, queue);
}

void XmppReconnect::removeDelegate(const XmppReconnectDelegate* delegate)
{
    m_delegates.remove(delegate);
}

double XmppReconnect::nextDelay() const
{
    const double base = std::max(0.0, m_delay.load());
    const double cap = std::max(base, m_maxInterval.load());
    // Example: delay 2, max 60 and 3 attempts give min(60, 2*8) = 16. The exponent stops at 30 so
    // pow stays finite, and the cap is never below the base delay.
    return std::min(cap, base * std::pow(2.0, std::min(m_attempts, 30)));
}

void XmppReconnect::manualStart()
{
    runOnMain([this] {
        m_engaged = true;
        auto stream = xmppStream();
        if (stream && stream->isDisconnected())
            schedule();
    });
}

void XmppReconnect::stop()
{
    runOnMain([this] {
        m_engaged = false;
        m_attempts = 0;
        XmppMainThread::cancelTimer(m_timer);
    });
}

void XmppReconnect::willDeactivate()
{
    m_engaged = false;
    XmppMainThread::cancelTimer(m_timer);
}

void XmppReconnect::streamDidConnect()
{
    m_engaged = true;
    m_attempts = 0;
    XmppMainThread::cancelTimer(m_timer);
}

void XmppReconnect::streamDidDisconnect(const QString& error, bool byClient)
{
    if (byClient) {
        m_engaged = false;
        m_attempts = 0;
        XmppMainThread::cancelTimer(m_timer);
        return;
    }
    if (!m_engaged || !m_autoReconnect)
        return;
    // Delegates hear of the accidental disconnect only once per back-off run, before any attempt
    // has been counted.
    if (m_attempts == 0) {
        std::weak_ptr<XmppModule> weak = weak_from_this();
        m_delegates.invoke([weak](XmppReconnectDelegate& d) {
            if (auto self = std::static_pointer_cast<XmppReconnect>(weak.lock()))
                d.xmppReconnectDidDetectAccidentalDisconnect(*self);
        });
    }
    schedule();
}

void XmppReconnect::schedule()
{
    // A pending timer is kept, so repeated disconnect reports neither stack attempts nor restart
    // the wait.
    if (m_timer && m_timer->isValid())
        return;
    const double delay = nextDelay();
    qCInfo(lcXmpp).noquote() << "reconnecting in" << delay << "s";
    std::weak_ptr<XmppModule> weak = weak_from_this();
    m_timer = RunLoopTimer::schedule(delay, false, [weak] {
        if (auto self = std::static_pointer_cast<XmppReconnect>(weak.lock()))
            self->attempt();
    });
}

void XmppReconnect::attempt()
{
    // Cleared first so that schedule() below can arm a new timer.
    m_timer.reset();
    auto stream = xmppStream();
    if (!stream || !m_engaged || !m_autoReconnect || !stream->isDisconnected())
        return;
    ++m_attempts;
    const int attempt = m_attempts;
    std::weak_ptr<XmppModule> weak = weak_from_this();
    m_delegates.invoke([weak, attempt](XmppReconnectDelegate& d) {
        if (auto self = std::static_pointer_cast<XmppReconnect>(weak.lock()))
            d.xmppReconnectWillAttemptReconnect(*self, attempt);
    });
    QString error;
    // Only a failure reported synchronously by connectWithTimeout is rescheduled here.
    if (!stream->connectWithTimeout(XmppStream::kTimeoutNone, &error)) {
        qCInfo(lcXmpp).noquote() << "reconnect attempt failed:" << error;
        schedule();
    }
}

} // namespace platform
