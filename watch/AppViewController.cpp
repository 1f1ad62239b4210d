/*
 * The hub's city-list events, its purifier-list events and each page's willActivate all end in
 * manageAndReloadView. It compares the hub's current lists with the cached copies, stores the new
 * lists, builds matching page-name and context lists, and queues the root reload on the main
 * queue. The single instance must already be owned by a shared_ptr before registerWithHub runs,
 * because registering uses shared_from_this. The error path clears both caches, so the next
 * comparison reports a change and the pages are laid out again.
 */
#include "watch/AppViewController.h"

#include "core/NSStringAdditions.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/watchkit/WKInterfaceController.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QVariantList>

#include <mutex>

Q_LOGGING_CATEGORY(lcWatchPages, "qb.watch.pages", QtInfoMsg)

namespace watch {

std::shared_ptr<AppViewController> AppViewController::sharedAppViewController()
{
    static std::once_flag once;
    // The instance is a heap-allocated shared_ptr that is never deleted, so the manager is never
    // destroyed during static teardown; call_once makes the first creation happen exactly once
    // across threads.
    static std::shared_ptr<AppViewController>* instance = nullptr;
    // Lives for the process, like the hub it listens to.
    std::call_once(once, [] {
        // Registration happens after make_shared, inside the same call_once, because
        // shared_from_this needs an owning shared_ptr and would throw bad_weak_ptr if called from
        // the constructor.
        instance = new std::shared_ptr<AppViewController>(std::make_shared<AppViewController>());
        (*instance)->registerWithHub();
    });
    return *instance;
}

AppViewController::AppViewController() = default;

AppViewController::~AppViewController()
{
    // The hub is held weakly, so the manager never keeps it alive; if the hub is already gone,
    // there is nothing to unregister from.
    if (const auto hub = m_hub.lock())
        hub->removeDelegate(this);
}

void AppViewController::registerWithHub()
{
    const auto hub = extenCoreData::sharedextenCoreData();
    m_hub = hub;
    // The hub gets the manager through its city-list listener base, with callbacks delivered on
    // the main queue.
    hub->addDelegate(std::static_pointer_cast<extenCoreDataCityListListener>(shared_from_this()), platform::DispatchQueue::main());
}

bool AppViewController::manageAndReloadView()
{
    const auto hub = extenCoreData::sharedextenCoreData();
    const QList<CityWoeIDPtr> cities = hub->getUserCityIDArray();
    const QList<VXDevIDPtr> devices = hub->getDeviceIDArray();

    // The purifier list is looked at only when the cities are unchanged.
    if (!isCityCacheDifferentCityIDArray(cities) && !isDeviceCacheDifferentDeviceIDArray(devices))
        return false;

    // The caches are updated before the reload is queued, so a second call before the queued
    // reload runs finds no change and returns false.
    m_CurrentDrawCityIDCache = cities;
    m_CurrentDrawDevIDCache = devices;

    QStringList names;
    QVariantList contexts;
    // Names and contexts are parallel lists, where context i belongs to page i. For example, two
    // cities and one purifier give CityInfoView, CityInfoView, DeviceInfoView; two empty lists
    // give one ShowMessageView with the "noDevice" context.
    if (cities.size() + devices.size() > 0) {
        for (const CityWoeIDPtr& city : cities) {
            names << QString::fromLatin1(CityInfoViewIdentifier);
            contexts << QVariant::fromValue(city);
        }
        for (const VXDevIDPtr& device : devices) {
            names << QString::fromLatin1(DeviceInfoViewIdentifier);
            contexts << QVariant::fromValue(device);
        }
    } else {
        names << QString::fromLatin1(ShowMessageViewIdentifier);
        contexts << QString::fromLatin1(NoDeviceContext);
    }
    qCInfo(lcWatchPages).noquote() << "laying out the pages" << names.join(QLatin1Char(' '));
    // Queued: the page that asked is still inside its own call.
    platform::DispatchQueue::main()->async([names, contexts] {
        platform::WKInterfaceController::reloadRootControllersWithNames(names, contexts);
    });
    return true;
}

void AppViewController::debugForViewReceiveErrorContext()
{
    // With both caches cleared, both comparators return true, so the following call always lays
    // the pages out again.
    m_CurrentDrawCityIDCache.reset();
    m_CurrentDrawDevIDCache.reset();
    manageAndReloadView();
}

bool AppViewController::isCityCacheDifferentCityIDArray(const QList<CityWoeIDPtr>& cities)
{
    if (!m_CurrentDrawCityIDCache)
        return true;
    const QList<CityWoeIDPtr>& cache = *m_CurrentDrawCityIDCache;
    if (cache.size() != cities.size())
        return true;
    const auto hub = extenCoreData::sharedextenCoreData();
    for (qsizetype i = 0; i < cache.size(); ++i) {
        const CityWoeIDPtr& drawn = cache.at(i);
        const CityWoeIDPtr& current = cities.at(i);
        // Null entries count as equal only when both sides are null; a null entry against a real
        // one is a change.
        if (!drawn || !current) {
            if (drawn != current)
                return true;
            continue;
        }
        if (!isEqualIgnoreCaseToString(drawn->woeid(), current->woeid()))
            return true;
        // Same city in the same place: its page stays, its fetcher follows the phone's record.
        if (const extenCityInfoPtr fetcher = hub->dequeueReusableCityInfoWithID(drawn); fetcher && fetcher->woeID())
            fetcher->woeID()->deepCopy(current);
    }
    // Even with identical lists, a non-empty city list reports a change while the start page was
    // last active, so the start page gets replaced; an empty list never triggers this rule.
    return !cities.isEmpty() && m_currentViewType == StartPageType;
}

bool AppViewController::isDeviceCacheDifferentDeviceIDArray(const QList<VXDevIDPtr>& devices)
{
    if (!m_CurrentDrawDevIDCache)
        return true;
    const QList<VXDevIDPtr>& cache = *m_CurrentDrawDevIDCache;
    if (cache.size() != devices.size())
        return true;
    for (qsizetype i = 0; i < cache.size(); ++i) {
        const VXDevIDPtr& drawn = cache.at(i);
        const VXDevIDPtr& current = devices.at(i);
        if (!drawn || !current) {
            if (drawn != current)
                return true;
            continue;
        }
        if (!isEqualIgnoreCaseToString(drawn->devID(), current->devID()))
            return true;
    }
    // The same start-page rule as for cities, applied to a non-empty purifier list.
    return !devices.isEmpty() && m_currentViewType == StartPageType;
}

void AppViewController::updateCityIDArrayData(const std::optional<QList<CityWoeIDPtr>>&)
{
    // The event's list is ignored; manageAndReloadView reads both lists fresh from the hub.
    manageAndReloadView();
}

void AppViewController::updatePurifyDeviceIDArrayData(const std::optional<QList<VXDevIDPtr>>&)
{
    manageAndReloadView();
}

void AppViewController::updateXmppID(const QString&) {}

} // namespace watch
