#pragma once
// The watch's page manager: decides which root pages the watch shows. One city page
// ("CityInfoView") per followed city, then one purifier page ("DeviceInfoView") per followed
// purifier, in the phone's order, or the single message page ("ShowMessageView") when both
// lists are empty. It keeps a copy of the lists it last laid out and lays the pages out again
// only when the hub's lists differ from that copy (count, order, ids ignoring case), or when
// the start page is the page that became active last.
//
// A city that keeps its place and id but changed otherwise (a new name, a zip code) keeps its
// page; its fetcher takes the new fields.
//
// One per process (sharedAppViewController), a listener of the hub for the life of the
// process; main thread. The reload itself is queued on the main queue, so it runs after the
// event that asked for it.

#include "watch/extenCoreData.h"

#include "weather/CityWoeID.h"

#include <QList>
#include <QLoggingCategory>

#include <cstdint>
#include <memory>
#include <optional>

// The pages' console diagnostics.
Q_DECLARE_LOGGING_CATEGORY(lcWatchPages)

namespace watch {

class AppViewController : public extenCoreDataCityListListener,
                          public extenCoreDataPurifyListListener,
                          public extenCoreDataXmppIDListener,
                          public std::enable_shared_from_this<AppViewController> {
public:
    // Root page identifiers and the context of the message page.
    static constexpr const char* CityInfoViewIdentifier = "CityInfoView";
    static constexpr const char* DeviceInfoViewIdentifier = "DeviceInfoView";
    static constexpr const char* ShowMessageViewIdentifier = "ShowMessageView";
    static constexpr const char* NoDeviceContext = "noDevice";

    // The kind of page that became active last.
    static constexpr int32_t StartPageType = 0;
    static constexpr int32_t CityPageType = 1;
    static constexpr int32_t PurifierPageType = 2;

    // The manager of the process, made on the first call (thread-safely) and registered with
    // the hub of the process.
    static std::shared_ptr<AppViewController> sharedAppViewController();

    // Caches cleared, view type 0; not yet a listener (sharedAppViewController registers it).
    AppViewController();
    ~AppViewController() override;
    AppViewController(const AppViewController&) = delete;
    AppViewController& operator=(const AppViewController&) = delete;

    // Lays the root pages out again when the lists changed; true when it did.
    bool manageAndReloadView();
    // Forgets the lists last laid out and asks again: a page whose context was unusable.
    void debugForViewReceiveErrorContext();

    // Whether the lists differ from those last laid out (see above). The city comparator also
    // hands every unchanged city's fetcher the phone's current record.
    bool isCityCacheDifferentCityIDArray(const QList<CityWoeIDPtr>& cities);
    bool isDeviceCacheDifferentDeviceIDArray(const QList<VXDevIDPtr>& devices);

    // ---- the hub's events ----------------------------------------------------------------
    void updateCityIDArrayData(const std::optional<QList<CityWoeIDPtr>>& cities) override;
    void updatePurifyDeviceIDArrayData(const std::optional<QList<VXDevIDPtr>>& purifiers) override;
    void updateXmppID(const QString& xmppID) override;

    int32_t currentViewType() const { return m_currentViewType; }
    void setCurrentViewType(int32_t type) { m_currentViewType = type; }

    // The lists as last laid out; none before the first layout and after an error reset.
    const std::optional<QList<CityWoeIDPtr>>& CurrentDrawCityIDCache() const { return m_CurrentDrawCityIDCache; }
    const std::optional<QList<VXDevIDPtr>>& CurrentDrawDevIDCache() const { return m_CurrentDrawDevIDCache; }

private:
    void registerWithHub();

    std::optional<QList<CityWoeIDPtr>> m_CurrentDrawCityIDCache;
    std::optional<QList<VXDevIDPtr>> m_CurrentDrawDevIDCache;
    int32_t m_currentViewType = StartPageType;
    std::weak_ptr<extenCoreData> m_hub;
};

} // namespace watch
