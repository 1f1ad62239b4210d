#pragma once
// The phone as the toolkit sees it: which way it is held. The orientation is a value the
// application may also set, through the key-value form the platform offers for it
// (setValueForKey(3, "orientation")), to ask the interface to turn. A change is posted as
// UIDeviceOrientationDidChangeNotification on the default NotificationCenter and handed to
// every window, which turns when its top-most screen supports the matching interface
// orientation (see UIWindow). Setting the value it already has changes nothing and posts
// nothing, so a caller that wants a turn sets another value first.
//
// One instance for the process (currentDevice); main thread. It starts in portrait.

#include "platform/ui/UIGeometry.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace platform {

// The platform's numbers. Note that the device's "landscape left" (home button on the right)
// shows the interface in its "landscape right".
enum class UIDeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

inline constexpr const char* UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

class UIDevice {
public:
    static UIDevice& currentDevice();

    UIDeviceOrientation orientation() const { return m_orientation; }
    // Posts and hands the change to the windows when the value differs from the current one.
    void setOrientation(UIDeviceOrientation orientation);
    // The key-value form: the key "orientation" with a number 0 to 6. Other keys and values
    // that are not such a number are ignored (with a warning).
    void setValueForKey(const QVariant& value, const QString& key);

    // The interface orientation a device orientation shows, none for the orientations that
    // do not choose one (unknown, face up, face down).
    static std::optional<UIInterfaceOrientation> interfaceOrientationFor(UIDeviceOrientation orientation);
    // The bit of an interface orientation in UIInterfaceOrientationMask.
    static UIInterfaceOrientationMask maskOf(UIInterfaceOrientation orientation);
    static bool isLandscape(UIInterfaceOrientation orientation);

private:
    UIDevice() = default;

    UIDeviceOrientation m_orientation = UIDeviceOrientation::Portrait;
};

} // namespace platform
