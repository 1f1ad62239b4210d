#pragma once
// Reconnects the stream after an accidental disconnection: when a stream that had been
// negotiated drops without this side asking, a new connection is attempted after
// `reconnectDelay` seconds; each failed attempt doubles the wait up to
// `maxReconnectInterval`. A successful connection resets the back-off; disconnect() on the
// stream, or stop(), ends reconnecting until the stream connects again or manualStart().
// Authentication after a reconnection is the stream delegate's business.

#include "platform/xmpp/XmppModule.h"
#include "platform/xmpp/XmppMulticastDelegate.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

class XmppReconnect;

class XmppReconnectDelegate {
public:
    virtual ~XmppReconnectDelegate() = default;
    virtual void xmppReconnectDidDetectAccidentalDisconnect(XmppReconnect& sender) {}
    // Just before each attempt; `attempt` counts from 1 since the last connection.
    virtual void xmppReconnectWillAttemptReconnect(XmppReconnect& sender, int attempt) {}
};

class XmppReconnect : public XmppModule {
public:
    static constexpr double kDefaultReconnectDelay = 2.0;
    static constexpr double kDefaultMaxReconnectInterval = 60.0;

    XmppReconnect() = default;

    void addDelegate(const std::weak_ptr<XmppReconnectDelegate>& delegate, const DispatchQueuePtr& queue);
    void removeDelegate(const XmppReconnectDelegate* delegate);

    bool autoReconnect() const { return m_autoReconnect; }
    void setAutoReconnect(bool on) { m_autoReconnect = on; }
    double reconnectDelay() const { return m_delay; }
    void setReconnectDelay(double seconds) { m_delay = seconds; }
    double maxReconnectInterval() const { return m_maxInterval; }
    void setMaxReconnectInterval(double seconds) { m_maxInterval = seconds; }

    // Starts reconnecting now, as after an accidental disconnection (main thread).
    void manualStart();
    // Stops any pending attempt and the back-off (main thread).
    void stop();

    // Number of attempts since the last successful connection.
    int attempts() const { return m_attempts; }
    // The wait before the next attempt (seconds).
    double nextDelay() const;
    bool isReconnectScheduled() const { return m_timer && m_timer->isValid(); }

protected:
    void willDeactivate() override;
    void streamDidConnect() override;
    void streamDidDisconnect(const QString& error, bool byClient) override;

private:
    void schedule();
    void attempt();

    std::atomic<bool> m_autoReconnect{true};
    std::atomic<double> m_delay{kDefaultReconnectDelay};
    std::atomic<double> m_maxInterval{kDefaultMaxReconnectInterval};
    bool m_engaged = false; // the stream has connected and was not closed on purpose
    int m_attempts = 0;
    RunLoopTimerPtr m_timer;
    XmppMulticastDelegate<XmppReconnectDelegate> m_delegates;
};

} // namespace platform
