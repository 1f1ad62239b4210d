#include "core/NetworkReachability.h"

#include "core/AppParameter.h"
#include "core/QNURLRequest.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"

#include <QStringDecoder>

using platform::DispatchQueue;
using platform::NetworkPath;

std::shared_ptr<NetworkReachability> NetworkReachability::sharedNetworkReachability()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance = new std::shared_ptr<NetworkReachability>(std::make_shared<NetworkReachability>());
    return *instance;
}

NetworkReachability::NetworkReachability(platform::ReachabilityPtr monitor)
    : QNMultiDelegateObject(QStringLiteral("NetworkReachability")), SirculQueryVXServerTimer(QNTimer::newTimer())
{
    if (!monitor)
        monitor = platform::Reachability::reachabilityWithHostname(
            platform::Settings::string(QStringLiteral("reachability/host"), QStringLiteral("www.baidu.com")));
    setHostReach(monitor);
}

NetworkReachability::~NetworkReachability()
{
    SirculQueryVXServerTimer->stopTimer();
    if (m_hostReach) {
        m_hostReach->setReachableBlock(nullptr);
        m_hostReach->setUnreachableBlock(nullptr);
    }
    if (m_probe)
        m_probe->cancel();
}

void NetworkReachability::setHostReach(const platform::ReachabilityPtr& monitor)
{
    if (m_hostReach && m_hostReach != monitor) {
        m_hostReach->setReachableBlock(nullptr);
        m_hostReach->setUnreachableBlock(nullptr);
    }
    m_hostReach = monitor;
    installBlocks();
}

void NetworkReachability::installBlocks()
{
    // The owner's shared pointer exists only once construction is over; until then the
    // monitor is not started, so the blocks are set again at the start.
    std::weak_ptr<NetworkReachability> weak = weak_from_this();
    if (!m_hostReach || weak.expired())
        return;
    // The blocks run on the monitor's thread and only hop to the main queue; they hold this
    // object weakly.
    auto block = [weak](const platform::ReachabilityPtr&, NetworkPath path) {
        DispatchQueue::main()->async([weak, path] {
            if (auto me = weak.lock())
                me->onPath(path);
        });
    };
    m_hostReach->setReachableBlock(block);
    m_hostReach->setUnreachableBlock(block);
}

void NetworkReachability::onPath(NetworkPath path)
{
    switch (path) {
    case NetworkPath::ReachableViaWiFi:
    case NetworkPath::ReachableViaWWAN:
        m_networkReachable = path == NetworkPath::ReachableViaWiFi ? 1 : 2;
        startMonitorVXServer();
        sendStateToDelegate();
        break;
    case NetworkPath::NotReachable:
        m_networkReachable = -1;
        sendStateToDelegate();
        stopMonitorVXServer();
        break;
    case NetworkPath::Unknown:
        break;
    }
}

void NetworkReachability::startMonitorNetwork()
{
    installBlocks();
    if (m_hostReach)
        m_hostReach->startNotifier();
}

void NetworkReachability::stopMonitorNetwork()
{
    stopMonitorVXServer();
    if (m_hostReach)
        m_hostReach->stopNotifier();
}

void NetworkReachability::startMonitorVXServer()
{
    std::weak_ptr<NetworkReachability> weak = weak_from_this();
    SirculQueryVXServerTimer->startTimerTimingSecond(ProbeInterval, [weak] {
        if (auto me = weak.lock())
            me->testConnectVXServer();
    }, true);
    SirculQueryVXServerTimer->fire();
}

void NetworkReachability::stopMonitorVXServer()
{
    SirculQueryVXServerTimer->stopTimer();
}

void NetworkReachability::testConnectVXServer()
{
    // One probe at a time: a probe that has not answered yet (its time-out is longer than the
    // period) is left to finish, and its result counts.
    if (m_probe && m_probe->isLoading())
        return;
    auto builder = QNURLRequest::requestWithURL(AppParameter::apiServerLink(QStringLiteral("quellbreeze/time")),
                                                QStringLiteral("GET"));
    const auto request = builder ? builder->request() : std::nullopt;
    if (!request)
        return;
    m_probe = platform::URLConnection::connectionWithRequest(*request, shared_from_this(), false);
    m_probe->setTag(ProbeTag);
    m_probe->start();
}

void NetworkReachability::sendStateToDelegate()
{
    if (m_networkReachable == lastNetworkReachable && m_serverReachable == lastVXServerReachable)
        return;
    multiDelegate()->invoke(&NetworkReachabilityListener::reachableStateChangedNetWork, m_networkReachable,
                            m_serverReachable);
    lastNetworkReachable = m_networkReachable;
    lastVXServerReachable = m_serverReachable;
}

void NetworkReachability::connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse&)
{
    connection.receiveData() = QByteArray();
}

void NetworkReachability::connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data)
{
    connection.receiveData().append(data);
}

void NetworkReachability::connectionDidFinishLoading(platform::URLConnection& connection)
{
    if (connection.tag() != ProbeTag)
        return;
    // Any reply whose body is text counts as the server answering, whatever its status.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(connection.receiveData());
    Q_UNUSED(text);
    if (decoder.hasError())
        return;
    m_serverReachable = 1;
    sendStateToDelegate();
}

void NetworkReachability::connectionDidFailWithError(platform::URLConnection&, const platform::URLError&)
{
    m_serverReachable = -1;
    sendStateToDelegate();
}
