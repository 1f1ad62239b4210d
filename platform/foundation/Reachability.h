#pragma once
// The system's network path monitor for one host: tells whether a path exists and whether
// it is Wi-Fi or cellular. Its blocks run on the monitor's own serial queue, never on the
// caller's thread; clients hop to the main queue themselves.
//
// `reachabilityWithHostname` makes the monitor on QNetworkInformation: Ethernet (and a
// path whose medium is unknown) counts as Wi-Fi; a machine without a network-information
// backend is taken to have a path of unknown kind, which is up. Tests give their clients a
// monitor of their own (a subclass that calls `report`).

#include "platform/foundation/DispatchQueue.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace platform {

enum class NetworkPath {
    Unknown,        // not determined yet
    NotReachable,
    ReachableViaWiFi,
    ReachableViaWWAN,
};

class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    // The monitor and the path being reported (the current path may have moved on by the time
    // the block runs).
    using Block = std::function<void(const std::shared_ptr<Reachability>&, NetworkPath)>;

    static std::shared_ptr<Reachability> reachabilityWithHostname(const QString& host);

    explicit Reachability(QString host);
    virtual ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // Called on the monitor's queue whenever a path appears or its kind changes, and once
    // when notifications start and a path exists.
    void setReachableBlock(Block block);
    // Called on the monitor's queue when the path is lost, and once at start without one.
    void setUnreachableBlock(Block block);

    virtual bool startNotifier() = 0;
    virtual void stopNotifier() = 0;

    const QString& host() const { return m_host; }
    NetworkPath currentPath() const;
    bool isReachable() const;
    bool isReachableViaWiFi() const;
    bool isReachableViaWWAN() const;

protected:
    // Records the path and, when notifications are on and it differs from the last one
    // reported (or `force`), calls the matching block on the monitor's queue.
    void report(NetworkPath path, bool force = false);
    void setNotifying(bool on);
    bool isNotifying() const;

private:
    QString m_host;
    DispatchQueuePtr m_queue;
    mutable std::mutex m_mutex;
    Block m_reachable;
    Block m_unreachable;
    NetworkPath m_path = NetworkPath::Unknown;
    NetworkPath m_reported = NetworkPath::Unknown;
    bool m_notifying = false;
};

using ReachabilityPtr = std::shared_ptr<Reachability>;

} // namespace platform
