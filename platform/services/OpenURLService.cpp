/*
 * Supplies the process-wide link opener: a singleton made on first use under one mutex, built by
 * an installed factory or else by a desktop backend that opens only web links through the system's
 * default handler.
 */
#include "platform/services/OpenURLService.h"

#include <QDesktopServices>

#include <mutex>

namespace platform {

namespace {

// Web links to the browser; no dialer on a desktop.
class DesktopOpenURLService : public OpenURLService {
public:
    bool canOpenURL(const QUrl& url) const override { return isWebLink(url); }
    // isWebLink is checked again here, so a tel: or other link never reaches QDesktopServices even
    // when canOpenURL was not asked first.
    bool openURL(const QUrl& url) override { return isWebLink(url) && QDesktopServices::openUrl(url); }
};

std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

OpenURLService::Factory& factory()
{
    static OpenURLService::Factory made;
    return made;
}

std::shared_ptr<OpenURLService>& instance()
{
    static std::shared_ptr<OpenURLService> service;
    return service;
}

} // namespace

OpenURLService::~OpenURLService() = default;

std::shared_ptr<OpenURLService> OpenURLService::shared()
{
    std::lock_guard lock(factoryMutex());
    std::shared_ptr<OpenURLService>& service = instance();
    // The factory runs with the lock held, so it must not call shared() or setFactory, or it would
    // wait on its own lock.
    if (!service)
        service = factory() ? factory()() : std::make_shared<DesktopOpenURLService>();
    return service;
}

void OpenURLService::setFactory(Factory made)
{
    std::lock_guard lock(factoryMutex());
    factory() = std::move(made);
    // Dropping the instance makes the next shared() build from the new factory; callers still
    // holding the old instance keep it.
    instance().reset();
}

bool OpenURLService::isWebLink(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool OpenURLService::isTelephoneLink(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("tel"), Qt::CaseInsensitive) == 0;
}

} // namespace platform
