/*
 * Gives each page a vertical root group with square corners, which the page deletes with itself.
 * Title changes and requests to become the current page are passed to the page host the page is
 * attached to, if any. The life-cycle methods do nothing here, and reloading the root pages goes
 * to the program's current page host.
 */
#include "platform/watchkit/WKInterfaceController.h"

#include "platform/watchkit/WKInterfaceGroup.h"
#include "platform/watchkit/WKPageHost.h"

#include <QLoggingCategory>

namespace platform {

namespace {
Q_LOGGING_CATEGORY(lcWatchKit, "quellbreeze.watchkit")
}

WKInterfaceController::WKInterfaceController()
{
    m_content = new WKInterfaceGroup(WKInterfaceGroupLayout::Vertical);
    m_content->setCornerRadius(0);
}

WKInterfaceController::~WKInterfaceController()
{
    // m_content is a QPointer: if the group was already destroyed, data() is null and the delete
    // does nothing.
    delete m_content.data();
}

void WKInterfaceController::awakeWithContext(const QVariant&) {}
void WKInterfaceController::willActivate() {}
void WKInterfaceController::didDeactivate() {}

WKInterfaceGroup* WKInterfaceController::contentGroup() const
{
    return m_content.data();
}

void WKInterfaceController::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    // A host that has been destroyed is null here, so the change is only kept on the page.
    if (m_host)
        m_host->controllerTitleChanged(this);
}

WKPageHost* WKInterfaceController::pageHost() const
{
    return m_host.data();
}

void WKInterfaceController::becomeCurrentPage()
{
    if (m_host)
        m_host->becomeCurrentPage(this);
}

void WKInterfaceController::reloadRootControllersWithNames(const QStringList& names, const QVariantList& contexts)
{
    WKPageHost* host = WKPageHost::current();
    if (!host) {
        // Without a page host the request is only logged under this category, then dropped.
        qCWarning(lcWatchKit) << "no page host to show the pages" << names;
        return;
    }
    host->reloadRootControllersWithNames(names, contexts);
}

} // namespace platform
