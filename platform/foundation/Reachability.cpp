/*
 * Tracks whether the network is up and reports changes to callbacks on a private serial queue. The
 * base class keeps the current path, the last reported path and both callbacks under one mutex.
 * report() updates them and runs the matching callback only while notifying is on and the path has
 * changed or the report is forced. The QNetworkInformation subclass does its Qt work on the main
 * queue, ties its signal connections to a context object created there, and sends each change
 * through report(). Instances must be owned by a shared_ptr, which reachabilityWithHostname
 * provides, because the notifier methods use shared_from_this.
 */
#include "platform/foundation/Reachability.h"

#include <QLoggingCategory>
#include <QNetworkInformation>
#include <QObject>
#include <QPointer>

Q_LOGGING_CATEGORY(lcReachability, "qb.reachability", QtInfoMsg)

namespace platform {

// The serial queue runs the callbacks one at a time, in the order of the reports.
Reachability::Reachability(QString host)
    : m_host(std::move(host)), m_queue(DispatchQueue::serial(QStringLiteral("Reachability")))
{
}

Reachability::~Reachability() = default;

void Reachability::setReachableBlock(Block block)
{
    std::lock_guard lock(m_mutex);
    m_reachable = std::move(block);
}

void Reachability::setUnreachableBlock(Block block)
{
    std::lock_guard lock(m_mutex);
    m_unreachable = std::move(block);
}

NetworkPath Reachability::currentPath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

bool Reachability::isReachable() const
{
    const NetworkPath p = currentPath();
    return p == NetworkPath::ReachableViaWiFi || p == NetworkPath::ReachableViaWWAN;
}

bool Reachability::isReachableViaWiFi() const
{
    return currentPath() == NetworkPath::ReachableViaWiFi;
}

bool Reachability::isReachableViaWWAN() const
{
    return currentPath() == NetworkPath::ReachableViaWWAN;
}

void Reachability::setNotifying(bool on)
{
    std::lock_guard lock(m_mutex);
    m_notifying = on;
    // Forgetting the last reported path means the first report after notifying resumes is
    // delivered even when the path has not changed.
    if (!on)
        m_reported = NetworkPath::Unknown;
}

bool Reachability::isNotifying() const
{
    std::lock_guard lock(m_mutex);
    return m_notifying;
}

void Reachability::report(NetworkPath path, bool force)
{
    Block block;
    {
        std::lock_guard lock(m_mutex);
        m_path = path;
        // Unknown is stored as the current path but never reported, and a repeat of the last
        // reported path is dropped unless the report is forced.
        if (!m_notifying || path == NetworkPath::Unknown || (path == m_reported && !force))
            return;
        m_reported = path;
        // The callback is copied under the lock, so a setter running at the same time cannot
        // replace it while it is being called.
        block = path == NetworkPath::NotReachable ? m_unreachable : m_reachable;
    }
    if (!block)
        return;
    // The queued call holds a strong reference, so the object lives until its callbacks have run.
    auto self = shared_from_this();
    m_queue->async([self, block, path] { block(self, path); });
}

namespace {

// The monitor on QNetworkInformation. It lives on the main thread, where the backend
// delivers its signals.
class NetworkInformationReachability final : public Reachability {
public:
    using Reachability::Reachability;
    ~NetworkInformationReachability() override { delete m_context; }

    bool startNotifier() override
    {
        // A weak reference, so that a queued start does not keep alive an object that every owner
        // has released.
        std::weak_ptr<Reachability> weak = shared_from_this();
        DispatchQueue::main()->async([weak] {
            if (auto self = std::static_pointer_cast<NetworkInformationReachability>(weak.lock()))
                self->startOnMain();
        });
        // Notifying is switched on before the main-thread start runs, and startOnMain checks it,
        // so a stop arriving in between makes the queued start do nothing.
        setNotifying(true);
        return true;
    }

    void stopNotifier() override
    {
        setNotifying(false);
        std::weak_ptr<Reachability> weak = shared_from_this();
        DispatchQueue::main()->async([weak] {
            if (auto self = std::static_pointer_cast<NetworkInformationReachability>(weak.lock())) {
                // The connections go away with the context, so no further signals reach this
                // object.
                delete self->m_context;
                self->m_context = nullptr;
            }
        });
    }

private:
    static QNetworkInformation* information()
    {
        // The backend is loaded once for the whole process and shared by every monitor.
        static const bool loaded = [] {
            const bool ok = QNetworkInformation::loadDefaultBackend();
            if (!ok)
                qCInfo(lcReachability) << "no network-information backend; the network path is assumed up";
            return ok;
        }();
        return loaded ? QNetworkInformation::instance() : nullptr;
    }

    static NetworkPath pathFrom(QNetworkInformation* info)
    {
        // Without a backend the network is treated as up over Wi-Fi, so callers are never told
        // that it is down.
        if (!info)
            return NetworkPath::ReachableViaWiFi;
        switch (info->reachability()) {
        case QNetworkInformation::Reachability::Disconnected:
        case QNetworkInformation::Reachability::Local:
        // Local and Site mean there is no internet connection, so both count as not reachable.
        case QNetworkInformation::Reachability::Site:
            return NetworkPath::NotReachable;
        case QNetworkInformation::Reachability::Unknown:
        // Qt's Unknown is treated the same as Online.
        case QNetworkInformation::Reachability::Online:
            break;
        }
        // Any medium that is not cellular, or a backend that cannot tell the medium, counts as
        // Wi-Fi.
        if (info->supports(QNetworkInformation::Feature::TransportMedium)
            && info->transportMedium() == QNetworkInformation::TransportMedium::Cellular)
            return NetworkPath::ReachableViaWWAN;
        return NetworkPath::ReachableViaWiFi;
    }

    void startOnMain()
    {
        if (!isNotifying())
            return;
        QNetworkInformation* info = information();
        // The context is created only once; a repeated start reuses it and just reports again.
        if (!m_context) {
            m_context = new QObject();
            if (info) {
                std::weak_ptr<Reachability> weak = shared_from_this();
                auto update = [weak] {
                    if (auto self = std::static_pointer_cast<NetworkInformationReachability>(weak.lock()))
                        self->report(pathFrom(information()));
                };
                // m_context is the context object of both connections, so deleting it in
                // stopNotifier disconnects them, and the lambdas run on the main thread, where the
                // context was created.
                QObject::connect(info, &QNetworkInformation::reachabilityChanged, m_context, update);
                QObject::connect(info, &QNetworkInformation::transportMediumChanged, m_context, update);
            }
        }
        // Forced, so that every start delivers the current state even when it matches the last
        // report.
        report(pathFrom(info), true);
    }

    QObject* m_context = nullptr; // main thread only
};

} // namespace

std::shared_ptr<Reachability> Reachability::reachabilityWithHostname(const QString& host)
{
    // make_shared puts the object under a shared_ptr, which the shared_from_this calls in the
    // notifier methods need.
    return std::make_shared<NetworkInformationReachability>(host);
}

} // namespace platform
