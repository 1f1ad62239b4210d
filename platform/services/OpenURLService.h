#pragma once
// Hands links to the desktop, as the phone's "open this URL" service does. Web links (http
// and https with a host) go to the user's browser. A telephone link ("tel:") needs a dialer,
// which a desktop does not have: canOpenURL answers no and openURL refuses it, so callers
// take the path they have for phones without telephony. Every other scheme is refused: a link
// that arrives from a server never starts a program of the user's.
//
// Backends: the desktop one (QDesktopServices) by default; tests install a fake through
// setFactory so that nothing is opened. Main thread.

#include <QUrl>

#include <functional>
#include <memory>

namespace platform {

class OpenURLService {
public:
    using Factory = std::function<std::shared_ptr<OpenURLService>()>;

    // The process's service, made on first use by the factory (by default the desktop's).
    static std::shared_ptr<OpenURLService> shared();
    // Tests: the factory of the next shared() that has none yet; null restores the default.
    static void setFactory(Factory factory);

    virtual ~OpenURLService();

    // Whether openURL would hand the link on.
    virtual bool canOpenURL(const QUrl& url) const = 0;
    // Hands the link on; false when it is refused or nothing took it.
    virtual bool openURL(const QUrl& url) = 0;

    // A well-formed http or https link with a host.
    static bool isWebLink(const QUrl& url);
    // A "tel:" link.
    static bool isTelephoneLink(const QUrl& url);
};

} // namespace platform
