/*
 * openURL records every link asked for and accepts only those canOpenURL allows.
 */
#include "tests/support/FakeOpenURLService.h"

namespace qbtest {

std::shared_ptr<FakeOpenURLService> FakeOpenURLService::install()
{
    auto service = std::make_shared<FakeOpenURLService>();
    // The factory hands out this same instance every time.
    platform::OpenURLService::setFactory([service] { return service; });
    return service;
}

bool FakeOpenURLService::canOpenURL(const QUrl& url) const
{
    return isWebLink(url) || (hasDialer && isTelephoneLink(url));
}

bool FakeOpenURLService::openURL(const QUrl& url)
{
    asked << url;
    if (!canOpenURL(url))
        return false;
    opened << url;
    return true;
}

} // namespace qbtest
