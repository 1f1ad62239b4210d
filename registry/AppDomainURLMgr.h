#pragma once
// Names the maker's API and XMPP servers, with fixed fallback addresses for a time when the
// host names do not resolve. Nothing in the application switches to the fallbacks yet: the
// flag is set after creation and stays so.
//
// Settings: the host names are those of "api/baseURL" and "xmpp/host"; the fallbacks are
// "domains/httpFallback" (an address with a port) and "domains/xmppFallback" (an address).
//
// Main thread. One shared instance for the process.

#include "core/QNMultiDelegateObject.h"

#include <QString>

#include <memory>

class AppDomainURLMgr : public QNMultiDelegateObject {
public:
    static std::shared_ptr<AppDomainURLMgr> sharedAppDomainURLMgr();

    AppDomainURLMgr();

    bool isDomainNameDNSAvailable() const { return m_isDomainNameDNSAvailable; }
    void setIsDomainNameDNSAvailable(bool available) { m_isDomainNameDNSAvailable = available; }

    // The API server's host name while host names resolve, otherwise its fallback address.
    QString HttpDomainURL() const;
    // The XMPP server's host name while host names resolve, otherwise its fallback address.
    QString XmppDomainURL() const;

private:
    bool m_isDomainNameDNSAvailable = true;
};
