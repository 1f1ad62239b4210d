#pragma once
// WKInterfaceController: one page of the watch program. A page builds its objects in its
// root group (contentGroup(), a column as wide as the screen) when it is made, and the page
// host drives its life cycle:
//   awakeWithContext  once, right after the page is made, with the context it was made for;
//   willActivate      each time the page comes on screen (shown, swiped to, screen on);
//   didDeactivate     each time it leaves the screen (swiped away, replaced, screen off).
// Subclasses call the base class first, as the platform asks; the host keeps the state
// itself, so a page that does not still gets its calls in order.
//
// Contexts are QVariants. A record travels as QVariant::fromValue(std::shared_ptr<T>) and
// contextObject<T>() takes it out again (null for any other content).
//
// Pages live in std::shared_ptr, held by the page host while they are its pages; the host
// releases replaced pages on the next main-queue turn, so a page may replace the pages from
// inside its own calls. Main thread.

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace platform {

class WKInterfaceGroup;
class WKPageHost;

class WKInterfaceController : public QObject, public std::enable_shared_from_this<WKInterfaceController> {
    Q_OBJECT

public:
    WKInterfaceController();
    ~WKInterfaceController() override;
    WKInterfaceController(const WKInterfaceController&) = delete;
    WKInterfaceController& operator=(const WKInterfaceController&) = delete;

    // ---- life cycle ------------------------------------------------------------------
    virtual void awakeWithContext(const QVariant& context);
    virtual void willActivate();
    virtual void didDeactivate();
    // Between willActivate and didDeactivate.
    bool isActive() const { return m_active; }

    // ---- content ---------------------------------------------------------------------
    // The page's root group; the page owns it.
    WKInterfaceGroup* contentGroup() const;
    // Shown at the top of the screen while the page is current.
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    // The identifier the page host made the page under (empty for pages made otherwise).
    QString identifier() const { return m_identifier; }

    // ---- paging ----------------------------------------------------------------------
    // The host whose page this is, while it is one.
    WKPageHost* pageHost() const;
    // Makes this page the one on screen (paging there as a swipe would).
    void becomeCurrentPage();
    // Replaces the pages of the program's page host (WKPageHost::current()) by pages made
    // under the identifiers, each awoken with the context at the same position (none when
    // the list of contexts is shorter). Does nothing without a page host.
    static void reloadRootControllersWithNames(const QStringList& names, const QVariantList& contexts);

    // The record a context carries as std::shared_ptr<T>; null for anything else.
    template <class T>
    static std::shared_ptr<T> contextObject(const QVariant& context)
    {
        if (context.metaType() != QMetaType::fromType<std::shared_ptr<T>>())
            return nullptr;
        return context.value<std::shared_ptr<T>>();
    }

private:
    friend class WKPageHost;

    QPointer<WKInterfaceGroup> m_content;
    QString m_title;
    QString m_identifier;
    QPointer<WKPageHost> m_host;
    bool m_active = false;
};

using WKInterfaceControllerPtr = std::shared_ptr<WKInterfaceController>;

} // namespace platform
