/*
 * Connects the main screen to the registry. make creates the link, installs it as the screen's
 * view delegate and registers it with the shared AppCoreData for main-queue callbacks, and the
 * destructor unregisters it. The screen is held through a weak_ptr, so each callback first locks
 * it and does nothing once the screen is gone. Cleaner, ventilation and city notices redraw the
 * screen only when they concern what it shows, while online-state changes and new devices always
 * redraw it. Realtime queries go out through the registry's XMPP controller when one exists.
 */
#include "screens/RootInformationRegistryLink.h"

#include "registry/AppCoreData.h"

namespace {

// Compares the ID strings case-insensitively; a null ID on either side counts as a different
// device.
bool sameDevice(const std::shared_ptr<VXDevID>& a, const std::shared_ptr<VXDevID>& b)
{
    return a && b && a->devID().compare(b->devID(), Qt::CaseInsensitive) == 0;
}

} // namespace

std::shared_ptr<RootInformationRegistryLink> RootInformationRegistryLink::make(const std::shared_ptr<RootInformationView>& screen)
{
    auto link = std::make_shared<RootInformationRegistryLink>();
    link->m_screen = screen;
    // The screen keeps only a weak reference, so the shared_ptr returned here must be kept by the
    // caller or the link dies at once.
    if (screen)
        screen->setViewDelegate(link);
    AppCoreData::sharedAppCoreData()->addDelegateInMainQueue(link);
    return link;
}

RootInformationRegistryLink::~RootInformationRegistryLink()
{
    AppCoreData::sharedAppCoreData()->removeDelegate(static_cast<QNListener*>(this));
}

void RootInformationRegistryLink::RootViewNeedUpdateRealtimeInfoAboutDeviceID(const QString& deviceID)
{
    // Only a null string is refused; an empty but non-null ID is still sent.
    if (deviceID.isNull())
        return;
    // Without an XMPP controller the query is silently dropped.
    if (const auto& xmpp = AppCoreData::sharedAppCoreData()->xmppController())
        xmpp->sendQueryRealtimeInfoforDeviceID(deviceID);
}

void RootInformationRegistryLink::OnNewDeviceIDAddInApp()
{
    if (auto screen = m_screen.lock())
        screen->RefreshView();
}

void RootInformationRegistryLink::AttentionCleanerInfoChanged(const std::shared_ptr<VXSuperCleaner>& device)
{
    const auto screen = m_screen.lock();
    // Redraws only for the cleaner the screen currently shows, matched by device ID rather than by
    // object identity.
    if (screen && device && screen->cleaner() && sameDevice(device->DeviceID(), screen->cleaner()->DeviceID()))
        screen->RefreshView();
}

void RootInformationRegistryLink::AttentionVentilationInfoChanged(const std::shared_ptr<VXAirVentilationer>& device)
{
    const auto screen = m_screen.lock();
    if (screen && device && screen->ventilationer() && sameDevice(device->DeviceID(), screen->ventilationer()->DeviceID()))
        screen->RefreshView();
}

void RootInformationRegistryLink::AttentionCityInfoChanged(const std::shared_ptr<CityInfo>& city)
{
    const auto screen = m_screen.lock();
    // Cities are matched by pointer, so a separate CityInfo object with the same content does not
    // trigger a redraw.
    if (screen && city && city == screen->city())
        screen->RefreshView();
}

void RootInformationRegistryLink::OnDeviceOnlineStateChanged(const std::shared_ptr<VXDevice>&)
{
    if (auto screen = m_screen.lock())
        screen->RefreshView();
}
