#include "registry/NetServerCommunicate.h"

#include "DeviceModule/VXDustDetector.h"

std::shared_ptr<NetServerCommunicate> NetServerCommunicate::sharedNetServerCommunicate()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance = new std::shared_ptr<NetServerCommunicate>(std::make_shared<NetServerCommunicate>());
    return *instance;
}

NetServerCommunicate::NetServerCommunicate()
    : m_queue(platform::DispatchQueue::serial(QStringLiteral("HTTPSendReceiveQueue")))
{
}

void NetServerCommunicate::SendVXDustDetectorInfoToServer(const std::shared_ptr<VXDustDetector>&) {}
