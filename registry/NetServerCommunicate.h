#pragma once
// The place where sending a dust detector's readings to the maker's server belongs. Nothing
// is sent yet: the operation exists, with the connection flag and the serial queue
// ("HTTPSendReceiveQueue") the sending will use.
//
// Main thread. One shared instance for the process.

#include "platform/foundation/DispatchQueue.h"

#include <memory>

class VXDustDetector;

class NetServerCommunicate {
public:
    static std::shared_ptr<NetServerCommunicate> sharedNetServerCommunicate();

    NetServerCommunicate();

    bool isConnected() const { return m_isConnected; }
    void setIsConnected(bool connected) { m_isConnected = connected; }

    // Does nothing.
    void SendVXDustDetectorInfoToServer(const std::shared_ptr<VXDustDetector>& detector);

    const platform::DispatchQueuePtr& sendReceiveQueue() const { return m_queue; }

private:
    bool m_isConnected = false;
    platform::DispatchQueuePtr m_queue;
};
