#pragma once
// The phone's screen: its logical size in points and its scale (see DeviceInfo).

#include <QRectF>

namespace platform {

class UIScreen {
public:
    static QRectF bounds();
    static double scale();
};

// Posted through the default NotificationCenter before the interface turns to another
// orientation (UIWindow), with the new UIInterfaceOrientation number under
// "UIApplicationStatusBarOrientationUserInfoKey".
inline constexpr const char* UIApplicationWillChangeStatusBarOrientationNotification =
    "UIApplicationWillChangeStatusBarOrientationNotification";

} // namespace platform
