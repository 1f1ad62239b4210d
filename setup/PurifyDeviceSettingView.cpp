/*
 * Connects the generic device settings screen to purifiers. It reads the shown device back as a
 * VXSuperCleaner, sends rename and unbind reports to the weakly held delegate, and saves the
 * identity through the registry.
 */
#include "setup/PurifyDeviceSettingView.h"

#include "registry/AppCoreData.h"

PurifyDeviceSettingView::PurifyDeviceSettingView() = default;

VXSuperCleanerPtr PurifyDeviceSettingView::purifyDev() const
{
    // Null when no device is shown or when the device is not a VXSuperCleaner; saveDeviceIdentity
    // then does nothing.
    return std::dynamic_pointer_cast<VXSuperCleaner>(device());
}

void PurifyDeviceSettingView::setPurifyDev(const VXSuperCleanerPtr& device)
{
    setShownDevice(device);
}

void PurifyDeviceSettingView::reportRename(const std::shared_ptr<VXDevID>& identity)
{
    if (const auto d = m_delegate.lock())
        d->OnNewCleanerIDAddInApp(identity);
}

void PurifyDeviceSettingView::reportUnbind(const std::shared_ptr<VXDevID>& identity)
{
    if (const auto d = m_delegate.lock())
        d->OnRemoveCleanerIDFromApp(identity);
}

void PurifyDeviceSettingView::saveDeviceIdentity()
{
    if (const auto purifier = purifyDev())
        AppCoreData::sharedAppCoreData()->CleanerIDInfoChange(purifier);
}
