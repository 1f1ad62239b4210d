#pragma once
// The watch glance: the name and AQI of one item on one screen. The item is the city or
// purifier page shown last (the glance item the pages record), or else the first followed
// city, or else the first followed purifier; with neither the glance asks the user to add a
// city. While the glance is on screen it chooses and draws again every 5 s; off screen it
// does nothing.
//
// Made by the page host as its glance ("GlanceController"); main thread.

#include "watch/extenCityInfo.h"
#include "watch/extenVextoraDevice.h"

#include "platform/foundation/RunLoop.h"
#include "platform/watchkit/WKInterfaceController.h"
#include "platform/watchkit/WKInterfaceImage.h"
#include "platform/watchkit/WKInterfaceLabel.h"

#include <QPointer>

#include <memory>

namespace watch {

class GlanceController : public platform::WKInterfaceController {
public:
    static constexpr double CycleSeconds = 5.0;

    GlanceController();
    ~GlanceController() override;

    void awakeWithContext(const QVariant& context) override;
    void willActivate() override;
    void didDeactivate() override;

    // Chooses the item.
    void initData();
    // Draws the item.
    void updateView();
    // (Re)starts the 5 s redraw; StopCircleUpdateTimer ends it.
    void StartCircleUpdateTimer();
    void StopCircleUpdateTimer();
    void cycleUpdateView();

    const extenCityInfoPtr& mCity() const { return m_City; }
    const extenVextoraDevicePtr& mDevice() const { return m_Device; }
    bool isCycling() const { return m_cycleUpdateView && m_cycleUpdateView->isValid(); }
    bool debugFirstLoad() const { return m_debugFirstLoad; }

    platform::WKInterfaceLabel* DeviceNameLabel() const { return m_DeviceNameLabel; }
    platform::WKInterfaceImage* AQIImage() const { return m_AQIImage; }
    platform::WKInterfaceLabel* AQIValueLabel() const { return m_AQIValueLabel; }
    platform::WKInterfaceLabel* AQIDescripLabel() const { return m_AQIDescripLabel; }
    platform::WKInterfaceLabel* AQIDescriptTitle() const { return m_AQIDescriptTitle; }

private:
    extenCityInfoPtr m_City;
    extenVextoraDevicePtr m_Device;
    platform::RunLoopTimerPtr m_cycleUpdateView;
    bool m_debugFirstLoad = false;

    QPointer<platform::WKInterfaceLabel> m_DeviceNameLabel;
    QPointer<platform::WKInterfaceImage> m_AQIImage;
    QPointer<platform::WKInterfaceLabel> m_AQIValueLabel;
    QPointer<platform::WKInterfaceLabel> m_AQIDescripLabel;
    QPointer<platform::WKInterfaceLabel> m_AQIDescriptTitle;
};

} // namespace watch
