#pragma once
// Whether the phone has a network path (and of which kind), and whether the maker's API
// server answers. A path monitor reports the path; while one exists, the server is probed
// every 10 s ("quellbreeze/time"). Listeners receive the pair whenever either changes.
//
// Network state: 0 not yet known, 1 Wi-Fi, 2 cellular, -1 no path.
// Server state: 0 not yet known, 1 answered, -1 the last probe failed.
// Everything but the monitor's own blocks runs on the main thread.

#include "core/QNMultiDelegateObject.h"
#include "core/QNTimer.h"

#include "platform/foundation/Reachability.h"
#include "platform/foundation/URLConnection.h"

#include <cstdint>
#include <memory>

class NetworkReachabilityListener : public virtual QNListener {
public:
    virtual void reachableStateChangedNetWork(int32_t networkState, int32_t serverState) = 0;
};

class NetworkReachability : public QNMultiDelegateObject,
                            public platform::URLConnectionDelegate,
                            public std::enable_shared_from_this<NetworkReachability> {
public:
    static std::shared_ptr<NetworkReachability> sharedNetworkReachability();

    // Watches the given monitor; without one, the system monitor for the public host of the
    // settings ("reachability/host").
    explicit NetworkReachability(platform::ReachabilityPtr monitor = nullptr);
    ~NetworkReachability() override;

    int32_t NetworkReachable() const { return m_networkReachable; }
    int32_t VXServerReachable() const { return m_serverReachable; }

    void startMonitorNetwork();
    void stopMonitorNetwork();
    void startMonitorVXServer();
    void stopMonitorVXServer();
    void testConnectVXServer();
    void sendStateToDelegate();

    const platform::ReachabilityPtr& hostReach() const { return m_hostReach; }
    // Makes the monitor the one this object watches (its blocks are set here).
    void setHostReach(const platform::ReachabilityPtr& monitor);

    // The probe's connection callbacks.
    void connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse& response) override;
    void connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data) override;
    void connectionDidFinishLoading(platform::URLConnection& connection) override;
    void connectionDidFailWithError(platform::URLConnection& connection, const platform::URLError& error) override;

    static constexpr int64_t ProbeTag = 1;
    static constexpr double ProbeInterval = 10.0;

private:
    void installBlocks();
    void onPath(platform::NetworkPath path);

    int32_t m_networkReachable = 0;
    int32_t m_serverReachable = 0;
    int32_t lastNetworkReachable = 0;
    int32_t lastVXServerReachable = 0;
    std::shared_ptr<QNTimer> SirculQueryVXServerTimer;
    platform::ReachabilityPtr m_hostReach;
    // The probe in flight; its body goes to the connection's own buffer.
    platform::URLConnectionPtr m_probe;
};
