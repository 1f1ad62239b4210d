/*
 * Maps each scene identifier to its page class on a page host, and asks that host to show one of
 * the scenes. Each show call logs and returns the host's own result.
 */
#include "watch/WatchStoryboard.h"

#include "watch/AppViewController.h"
#include "watch/CityInfoViewController.h"
#include "watch/DeviceInfoViewController.h"
#include "watch/GlanceController.h"
#include "watch/InterfaceController.h"
#include "watch/NotificationController.h"
#include "watch/ShowMessageView.h"

namespace watch {

namespace {
QString id(const char* identifier)
{
    return QString::fromLatin1(identifier);
}
} // namespace

// The show calls below name scenes by these same identifiers, so they depend on this registration
// having been done on the same host.
void WatchStoryboard::registerControllers(platform::WKPageHost& host)
{
    host.registerController<InterfaceController>(id(InitialControllerIdentifier));
    host.registerController<CityInfoViewController>(id(AppViewController::CityInfoViewIdentifier));
    host.registerController<DeviceInfoViewController>(id(AppViewController::DeviceInfoViewIdentifier));
    host.registerController<ShowMessageView>(id(AppViewController::ShowMessageViewIdentifier));
    host.registerController<GlanceController>(id(GlanceControllerIdentifier));
    host.registerController<NotificationController>(id(NotificationControllerIdentifier));
}

bool WatchStoryboard::showApplication(platform::WKPageHost& host)
{
    qCInfo(lcWatchPages) << "showing the app";
    // The app starts from a single root page, InterfaceController, with an empty context list;
    // that page then has the pages laid out.
    return host.reloadRootControllersWithNames({id(InitialControllerIdentifier)}, {});
}

bool WatchStoryboard::showGlance(platform::WKPageHost& host)
{
    qCInfo(lcWatchPages) << "showing the glance";
    return host.showGlance(id(GlanceControllerIdentifier));
}

bool WatchStoryboard::showNotification(platform::WKPageHost& host, const QVariantMap& notification, bool remote)
{
    qCInfo(lcWatchPages).noquote() << "showing a" << (remote ? "remote" : "local") << "notification";
    return host.showNotification(id(NotificationControllerIdentifier), notification, remote);
}

} // namespace watch
