/*
 * Adapts the shared device settings screen to a ventilation unit: rename and unbind reports reach
 * the delegate only while it is alive, and the identity is saved through the registry.
 */
#include "setup/VentilationDeviceSettingView.h"

#include "registry/AppCoreData.h"

using namespace platform;

VentilationDeviceSettingView::VentilationDeviceSettingView() = default;

std::shared_ptr<VXAirVentilationer> VentilationDeviceSettingView::ventilationer() const
{
    // Null when the shown device is not a ventilation unit.
    return std::dynamic_pointer_cast<VXAirVentilationer>(device());
}

void VentilationDeviceSettingView::setVentilationer(const std::shared_ptr<VXAirVentilationer>& device)
{
    setShownDevice(device);
}

void VentilationDeviceSettingView::viewDidLoad()
{
    DeviceSettingView::viewDidLoad();
    // Placed 15 px in from each side and 40 px above the bottom, sized from the view that the base
    // load built.
    auto* label = new UILabel(QRectF(15, view()->frameHeight() - 40, view()->frameWidth() - 30, 30));
    label->setHidden(true);
    view()->addSubview(label);
    m_debugMessageLabel = label;
}

void VentilationDeviceSettingView::reportRename(const std::shared_ptr<VXDevID>& identity)
{
    if (const auto d = m_delegate.lock())
        d->OnNewVentilationIDAddInApp(identity);
}

void VentilationDeviceSettingView::reportUnbind(const std::shared_ptr<VXDevID>& identity)
{
    if (const auto d = m_delegate.lock())
        d->OnRemoveVentilationIDFromApp(identity);
}

void VentilationDeviceSettingView::saveDeviceIdentity()
{
    // Nothing is saved when no ventilation unit is shown.
    if (const auto unit = ventilationer())
        AppCoreData::sharedAppCoreData()->VentilationerIDInfoChange(unit);
}
