#include "registry/AppDomainURLMgr.h"

#include "core/AppParameter.h"
#include "DeviceModule/XMPPCommunicate/XmppCommuController.h"

#include "platform/foundation/Settings.h"

#include <QUrl>

namespace {
// Placeholders from the documentation address range; deployments set their own.
constexpr const char* kDefaultHttpFallback = "203.0.113.10:8080";
constexpr const char* kDefaultXmppFallback = "203.0.113.10";
} // namespace

std::shared_ptr<AppDomainURLMgr> AppDomainURLMgr::sharedAppDomainURLMgr()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance = new std::shared_ptr<AppDomainURLMgr>(std::make_shared<AppDomainURLMgr>());
    return *instance;
}

AppDomainURLMgr::AppDomainURLMgr() : QNMultiDelegateObject(QStringLiteral("AppDomainURLMgr")) {}

QString AppDomainURLMgr::HttpDomainURL() const
{
    if (m_isDomainNameDNSAvailable)
        return QUrl(AppParameter::apiBaseURL()).host();
    return platform::Settings::string(QStringLiteral("domains/httpFallback"), QString::fromLatin1(kDefaultHttpFallback));
}

QString AppDomainURLMgr::XmppDomainURL() const
{
    if (m_isDomainNameDNSAvailable)
        return platform::Settings::string(QStringLiteral("xmpp/host"),
                                          QString::fromLatin1(XmppCommuController::DefaultHost));
    return platform::Settings::string(QStringLiteral("domains/xmppFallback"), QString::fromLatin1(kDefaultXmppFallback));
}
