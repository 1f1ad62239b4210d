#pragma once
// Keeps the main screen in step with the registry, the part of the drawer list's work the main
// screen relies on: it is the screen's view delegate, redraws the screen when the shown city
// or device reports a change and whenever a device goes on or off line, and sends the
// realtime queries the screen asks for over the registry's XMPP client. The drawer list takes
// this over; the screens it opens are not reached from here.
//
// Owned by whoever shows the main screen (std::shared_ptr, made with make); it holds the
// screen weakly. Main thread.

#include "screens/RootInformationView.h"

#include "registry/AppCoreDataDelegate.h"

#include <memory>

class RootInformationRegistryLink : public RootInformationViewDelegate,
                                    public AppCoreDataCleanerInfoListener,
                                    public AppCoreDataVentilationInfoListener,
                                    public AppCoreDataCityInfoListener,
                                    public AppCoreDataDeviceOnlineListener,
                                    public std::enable_shared_from_this<RootInformationRegistryLink> {
public:
    // Becomes the screen's view delegate and subscribes to the registry.
    static std::shared_ptr<RootInformationRegistryLink> make(const std::shared_ptr<RootInformationView>& screen);
    ~RootInformationRegistryLink() override;

    void RootViewNeedUpdateRealtimeInfoAboutDeviceID(const QString& deviceID) override;
    void OnNewDeviceIDAddInApp() override;

    void AttentionCleanerInfoChanged(const std::shared_ptr<VXSuperCleaner>& device) override;
    void AttentionVentilationInfoChanged(const std::shared_ptr<VXAirVentilationer>& device) override;
    void AttentionCityInfoChanged(const std::shared_ptr<CityInfo>& city) override;
    void OnDeviceOnlineStateChanged(const std::shared_ptr<VXDevice>& device) override;

private:
    std::weak_ptr<RootInformationView> m_screen;
};
