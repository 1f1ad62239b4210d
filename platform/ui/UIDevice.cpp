/*
 * Holds the one process-wide device orientation and spreads its changes. A new orientation is
 * posted as a notification first. It is then mapped to an interface orientation and offered to
 * each window. Face-up, face-down and unknown orientations post the notification but turn no
 * window.
 */
#include "platform/ui/UIDevice.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIWindow.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUIDevice, "quellbreeze.ui.device")

namespace platform {

UIDevice& UIDevice::currentDevice()
{
    // Created on first use and kept for the process.
    static UIDevice device;
    return device;
}

void UIDevice::setOrientation(UIDeviceOrientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(UIDeviceOrientationDidChangeNotification));
    // Windows are offered the matching interface orientation only after observers have been
    // notified.
    const std::optional<UIInterfaceOrientation> interface = interfaceOrientationFor(orientation);
    if (!interface)
        return;
    for (UIWindow* window : UIWindow::windows())
        window->attemptRotationToInterfaceOrientation(*interface);
}

void UIDevice::setValueForKey(const QVariant& value, const QString& key)
{
    if (key != QLatin1String("orientation")) {
        qCWarning(lcUIDevice) << "the device has no value for the key" << key;
        return;
    }
    bool ok = false;
    // QVariant conversion also accepts numeric text such as "3". A value like 7 or "up" is
    // rejected with a warning and changes nothing.
    const int number = value.toInt(&ok);
    if (!ok || number < int(UIDeviceOrientation::Unknown) || number > int(UIDeviceOrientation::FaceDown)) {
        qCWarning(lcUIDevice) << "not a device orientation:" << value;
        return;
    }
    setOrientation(static_cast<UIDeviceOrientation>(number));
}

std::optional<UIInterfaceOrientation> UIDevice::interfaceOrientationFor(UIDeviceOrientation orientation)
{
    switch (orientation) {
    case UIDeviceOrientation::Portrait: return UIInterfaceOrientation::Portrait;
    case UIDeviceOrientation::PortraitUpsideDown: return UIInterfaceOrientation::PortraitUpsideDown;
    // Device and interface landscape sides are swapped: the device's LandscapeLeft shows the
    // interface's LandscapeRight.
    case UIDeviceOrientation::LandscapeLeft: return UIInterfaceOrientation::LandscapeRight;
    case UIDeviceOrientation::LandscapeRight: return UIInterfaceOrientation::LandscapeLeft;
    default: return std::nullopt;
    }
}

UIInterfaceOrientationMask UIDevice::maskOf(UIInterfaceOrientation orientation)
{
    // Shifts 1 by the orientation's numeric value; Unknown has no bit and gives 0.
    return orientation == UIInterfaceOrientation::Unknown ? 0u : (1u << unsigned(orientation));
}

bool UIDevice::isLandscape(UIInterfaceOrientation orientation)
{
    return orientation == UIInterfaceOrientation::LandscapeLeft || orientation == UIInterfaceOrientation::LandscapeRight;
}

} // namespace platform
