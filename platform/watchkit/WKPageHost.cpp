/*
 * Hosts a watch screen of pages: each page is a controller whose content group sits in its own
 * viewport widget, placed side by side by index relative to the current page plus a horizontal
 * offset, under a title bar and above page dots. Page sets come from registered factories (root
 * pages, a glance, a notification) and are installed by replacePages, which bumps a generation
 * counter so that page code re-entering with its own replacement wins over the caller. A press
 * becomes a tap, a horizontal page drag or a vertical scroll once it moves past the slop, and
 * paging ends with an eased slide of the offset back to zero. Only the current page is active, and
 * only while the window is shown.
 */
#include "platform/watchkit/WKPageHost.h"

#include "platform/watchkit/WKInterfaceDevice.h"
#include "platform/watchkit/WKInterfaceGroup.h"
#include "platform/watchkit/WKInterfaceLabel.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcPageHost, "quellbreeze.watchkit")

// Movement within this many points still counts as a tap.
constexpr double kTapSlop = 8;
// Seconds the slide of the pages back to their places takes.
constexpr double kPagingDuration = 0.25;
// A release counts as a flick, and so turns the page even short of a quarter width, when it moved
// more than 20 points within 0.3 seconds.
constexpr double kFlickDistance = 20;
constexpr double kFlickSeconds = 0.3;
// Points scrolled per standard wheel notch of 120 angle units.
constexpr double kWheelStep = 30;
const QColor kTitleColor(0xd8, 0xd8, 0xdc);

QList<QPointer<WKPageHost>>& hosts()
{
    // Allocated once and never deleted; entries are QPointers, so a destroyed host reads as null
    // instead of dangling.
    static auto* list = new QList<QPointer<WKPageHost>>();
    return *list;
}

// The deepest visible object under the point (object coordinates) that takes touches.
WKInterfaceObject* hitTest(WKInterfaceObject* object, const QPointF& point)
{
    // The point is in the object's own coordinates; a hidden object hides its whole subtree from
    // hits.
    if (object->isHidden() || !QRectF(QPointF(0, 0), QSizeF(object->size())).contains(point))
        return nullptr;
    if (auto* group = qobject_cast<WKInterfaceGroup*>(object)) {
        const QList<WKInterfaceObject*> children = group->objects();
        // Children are tried last to first, so where children overlap the later one wins.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (WKInterfaceObject* hit = hitTest(*it, point - QPointF((*it)->pos())))
                return hit;
    }
    // A group none of whose children was hit is returned itself only if it accepts touches.
    return object->acceptsTouches() ? object : nullptr;
}

class TitleBar : public QWidget {
public:
    explicit TitleBar(WKPageHost* host) : QWidget(host), m_host(host)
    {
        // The chrome lets mouse events fall through to the host, which does all touch handling.
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0));
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(WKSystemFont(13, QFont::Medium));
        painter.setPen(kTitleColor);
        const QRectF r = QRectF(rect()).adjusted(4, 0, -4, 0);
        // The title is elided on the right to fit the bar less 4 points on each side.
        painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(m_host->displayedTitle(), Qt::ElideRight, int(r.width())));
    }

private:
    WKPageHost* m_host;
};

class PageDots : public QWidget {
public:
    explicit PageDots(WKPageHost* host) : QWidget(host), m_host(host)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const int count = int(m_host->pages().size());
        // Dots are drawn only in Pages mode with at least two pages.
        if (m_host->mode() != WKPageHostMode::Pages || count < 2)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        const double d = 5;
        const double gap = 4;
        // The row is centred; e.g. 3 pages make 3·5 + 2·4 = 23 points.
        const double total = count * d + (count - 1) * gap;
        double x = (width() - total) / 2;
        for (int i = 0; i < count; ++i) {
            painter.setBrush(i == m_host->currentPageIndex() ? QColor(255, 255, 255) : QColor(255, 255, 255, 90));
            painter.drawEllipse(QRectF(x, (height() - d) / 2, d, d));
            x += d + gap;
        }
    }

private:
    WKPageHost* m_host;
};

} // namespace

WKPageHost::WKPageHost(QWidget* parent) : QWidget(parent)
{
    // Registered so current() can find the newest host still alive.
    hosts().append(this);
    const QSizeF screen = WKInterfaceDevice::screenBounds().size();
    // The window is fixed to the device's screen size.
    setFixedSize(int(screen.width()), int(screen.height()));
    setWindowTitle(QCoreApplication::applicationName());
    // Opaque painting is declared because paintEvent fills the whole widget black.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    m_titleBar = new TitleBar(this);
    m_dots = new PageDots(this);
    updateChrome();
}

WKPageHost::~WKPageHost()
{
    hosts().removeAll(QPointer<WKPageHost>(this));
    // Also prunes null entries left by hosts destroyed earlier.
    hosts().removeAll(QPointer<WKPageHost>());
    stopAnimation();
    // The pages are moved out first, so any didDeactivate callback sees a host with no pages and
    // no current index.
    QList<Page> pages = std::move(m_pages);
    m_pages.clear();
    const int current = m_current;
    m_current = -1;
    for (int i = 0; i < pages.size(); ++i) {
        WKInterfaceController* c = pages[i].controller.get();
        // The controller can outlive the host through its shared pointer, so its back pointer is
        // cleared.
        c->m_host = nullptr;
        if (i == current && c->m_active) {
            c->m_active = false;
            c->didDeactivate();
        }
        // The pages own their content; it must not go down with this window.
        if (WKInterfaceGroup* content = c->contentGroup()) {
            content->hide();
            content->setParent(nullptr);
        }
    }
}

// Walks from the newest registration back and returns the first host still alive, or null if none
// is.
WKPageHost* WKPageHost::current()
{
    auto& list = hosts();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it)
            return it->data();
    return nullptr;
}

void WKPageHost::registerController(const QString& identifier, Factory factory)
{
    m_factories.insert(identifier, std::move(factory));
}

bool WKPageHost::hasController(const QString& identifier) const
{
    return m_factories.contains(identifier);
}

// ---- pages --------------------------------------------------------------------------------

WKPageHost::Page WKPageHost::makePage(const WKInterfaceControllerPtr& controller, const QString& identifier)
{
    // Binds the controller to this host under the identifier and reparents its content into a new
    // viewport at the origin; the viewport passes mouse events through to the host.
    Page page;
    page.controller = controller;
    controller->m_identifier = identifier;
    controller->m_host = this;
    auto* viewport = new QWidget(this);
    viewport->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    page.viewport = viewport;
    WKInterfaceGroup* content = controller->contentGroup();
    content->setParent(viewport);
    content->move(0, 0);
    content->show();
    // On each layout change the page is looked up again by raw pointer, since m_pages may have
    // been rebuilt; the connection is tied to the viewport, so it ends when discardPages deletes
    // the viewport.
    QPointer<WKPageHost> self(this);
    WKInterfaceController* raw = controller.get();
    connect(content, &WKInterfaceGroup::layoutDidChange, viewport, [self, raw] {
        if (!self)
            return;
        for (Page& p : self->m_pages)
            if (p.controller.get() == raw) {
                self->clampScroll(p);
                break;
            }
        self->positionPages();
    });
    viewport->show();
    return page;
}

void WKPageHost::retireAll()
{
    // Old pages are discarded and no page is current until the caller installs new ones.
    discardPages(m_pages);
    m_current = -1;
}

void WKPageHost::discardPages(QList<Page>& pages)
{
    QList<WKInterfaceControllerPtr> retired;
    for (Page& page : pages) {
        WKInterfaceController* c = page.controller.get();
        c->m_host = nullptr;
        // The content is detached before the viewport is deleted, otherwise it would be deleted
        // with its parent widget.
        if (WKInterfaceGroup* content = c->contentGroup()) {
            content->hide();
            content->setParent(nullptr);
        }
        delete page.viewport.data();
        retired.append(page.controller);
    }
    pages.clear();
    // Let go on the next turn: the caller may be one of these pages.
    if (!retired.isEmpty())
        DispatchQueue::main()->async([retired = std::move(retired)]() mutable { retired.clear(); });
}

bool WKPageHost::replacePages(QList<Page> pages, WKPageHostMode mode, const QList<QVariant>* contexts)
{
    // The generation is taken before deactivateCurrent, because didDeactivate runs page code that
    // may call replacePages again.
    const uint64_t generation = ++m_generation;
    cancelTouch();
    stopAnimation();
    m_offset = 0;
    deactivateCurrent();
    if (generation != m_generation) {
        // The leaving page replaced the pages itself; its choice stands.
        discardPages(pages);
        return true;
    }
    // Only the generation that is still newest gets here, so the old pages are retired before the
    // new ones are installed.
    retireAll();
    m_mode = mode;
    m_pages = std::move(pages);
    // The first page becomes current, or none when the list is empty.
    m_current = m_pages.isEmpty() ? -1 : 0;
    updateChrome();
    positionPages();
    if (contexts) {
        // Every page is awoken before the first one becomes active.
        for (int i = 0; i < m_pages.size(); ++i) {
            WKInterfaceControllerPtr c = m_pages[i].controller;
            // A page without a matching context is awoken with a null QVariant.
            c->awakeWithContext(i < contexts->size() ? contexts->at(i) : QVariant());
            // A page awoken here may have replaced the pages; the newer set stands and nothing
            // more is done with this one.
            if (generation != m_generation)
                return true;
        }
    }
    // While the screen is inactive no page is activated; setScreenActive does it when the window
    // is shown.
    if (m_screenActive)
        activateCurrent();
    return true;
}

bool WKPageHost::reloadRootControllersWithNames(const QStringList& names, const QVariantList& contexts)
{
    bool all = true;
    QList<Page> pages;
    QList<QVariant> pageContexts;
    for (int i = 0; i < names.size(); ++i) {
        const auto factory = m_factories.constFind(names[i]);
        // An unknown identifier or an empty factory gives no controller; that name is skipped with
        // a warning, the others are still shown and false is returned.
        WKInterfaceControllerPtr controller = factory != m_factories.constEnd() && *factory ? (*factory)() : nullptr;
        if (!controller) {
            qCWarning(lcPageHost) << "no page is registered as" << names[i];
            all = false;
            continue;
        }
        pages.append(makePage(controller, names[i]));
        pageContexts.append(i < contexts.size() ? contexts[i] : QVariant());
    }
    // Showing root pages ends any notification, pending or shown.
    m_notificationType.reset();
    m_pendingNotification.reset();
    // Pages are replaced even when no name resolved, which leaves an empty host with no current
    // page.
    replacePages(std::move(pages), WKPageHostMode::Pages, &pageContexts);
    return all;
}

bool WKPageHost::showGlance(const QString& identifier, const QVariant& context)
{
    const auto factory = m_factories.constFind(identifier);
    WKInterfaceControllerPtr controller = factory != m_factories.constEnd() && *factory ? (*factory)() : nullptr;
    if (!controller) {
        qCWarning(lcPageHost) << "no glance is registered as" << identifier;
        return false;
    }
    QList<Page> pages{makePage(controller, identifier)};
    const QList<QVariant> contexts{context};
    m_notificationType.reset();
    m_pendingNotification.reset();
    replacePages(std::move(pages), WKPageHostMode::Glance, &contexts);
    return true;
}

bool WKPageHost::showNotification(const QString& identifier, const QVariantMap& notification, bool remote)
{
    const auto factory = m_factories.constFind(identifier);
    WKInterfaceControllerPtr made = factory != m_factories.constEnd() && *factory ? (*factory)() : nullptr;
    // Only a factory that makes a user notification controller is accepted; any other controller
    // is rejected.
    auto controller = std::dynamic_pointer_cast<WKUserNotificationInterfaceController>(made);
    if (!controller) {
        qCWarning(lcPageHost) << "no notification page is registered as" << identifier;
        return false;
    }
    m_notificationType.reset();
    // Nothing is shown until the page has answered.
    replacePages({}, WKPageHostMode::Notification, nullptr);
    // The generation after the empty replacement identifies this notification; any later
    // replacement turns the completion into a no-op.
    const uint64_t generation = m_generation;
    controller->m_identifier = identifier;
    m_pendingNotification = controller;
    // The flag is shared by every copy of the completion, so only its first call counts.
    auto answered = std::make_shared<bool>(false);
    QPointer<WKPageHost> self(this);
    auto completion = [self, generation, answered, notification, remote, identifier](WKUserNotificationInterfaceType type) {
        if (*answered || !self || self->m_generation != generation || !self->m_pendingNotification)
            return;
        *answered = true;
        auto page = std::move(self->m_pendingNotification);
        self->m_pendingNotification.reset();
        self->m_notificationType = type;
        // A Custom answer shows the controller's own page; any other answer builds the default
        // page from the payload.
        if (type == WKUserNotificationInterfaceType::Custom) {
            QList<Page> pages{self->makePage(page, identifier)};
            self->replacePages(std::move(pages), WKPageHostMode::Notification, nullptr);
        } else {
            self->showDefaultNotification(notification, remote);
            // The page that chose the plain look is let go on the next turn.
            DispatchQueue::main()->async([page]() {});
        }
    };
    if (remote)
        controller->didReceiveRemoteNotification(notification, completion);
    else
        controller->didReceiveLocalNotification(notification, completion);
    return true;
}

void WKPageHost::showDefaultNotification(const QVariantMap& notification, bool remote)
{
    QString title;
    QString body;
    if (remote) {
        // A remote payload keeps its alert under aps.alert, either as a dictionary with title and
        // body or as a plain string taken as the body.
        const QVariant alert = notification.value(QStringLiteral("aps")).toMap().value(QStringLiteral("alert"));
        if (alert.typeId() == QMetaType::QVariantMap) {
            title = alert.toMap().value(QStringLiteral("title")).toString();
            body = alert.toMap().value(QStringLiteral("body")).toString();
        } else {
            body = alert.toString();
        }
    } else {
        // A local notification carries alertTitle and alertBody at the top level.
        title = notification.value(QStringLiteral("alertTitle")).toString();
        body = notification.value(QStringLiteral("alertBody")).toString();
    }
    auto page = std::make_shared<WKInterfaceController>();
    // An empty title falls back to the application name.
    page->setTitle(title.isEmpty() ? QCoreApplication::applicationName() : title);
    auto* label = page->contentGroup()->addObject(new WKInterfaceLabel(body));
    label->setNumberOfLines(0);
    label->setRelativeWidth(1.0);
    // The default page is made with an empty identifier.
    QList<Page> pages{makePage(page, QString())};
    replacePages(std::move(pages), WKPageHostMode::Notification, nullptr);
}

QList<WKInterfaceControllerPtr> WKPageHost::pages() const
{
    QList<WKInterfaceControllerPtr> list;
    for (const Page& page : m_pages)
        list.append(page.controller);
    return list;
}

QStringList WKPageHost::pageIdentifiers() const
{
    QStringList list;
    for (const Page& page : m_pages)
        list.append(page.controller->identifier());
    return list;
}

WKInterfaceControllerPtr WKPageHost::currentPage() const
{
    // Null when there is no current page.
    return m_current >= 0 && m_current < m_pages.size() ? m_pages[m_current].controller : nullptr;
}

void WKPageHost::setCurrentPage(int index, bool animated)
{
    // An index out of range or equal to the current page is ignored.
    if (index < 0 || index >= m_pages.size() || index == m_current)
        return;
    cancelTouch();
    // Pages keep their places on screen as the current one changes, then slide home.
    const double offset = m_offset + double(index - m_current) * width();
    switchTo(index, offset, animated);
}

void WKPageHost::becomeCurrentPage(WKInterfaceController* page)
{
    // A page not hosted here is ignored.
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].controller.get() == page) {
            setCurrentPage(i, true);
            return;
        }
}

void WKPageHost::switchTo(int index, double offsetAfterSwitch, bool animated)
{
    // deactivateCurrent runs page code that may replace the pages; the switch is dropped if it
    // did.
    const uint64_t generation = m_generation;
    deactivateCurrent();
    if (generation != m_generation)
        return;
    m_current = index;
    // Without animation the new page is placed at once.
    m_offset = animated ? offsetAfterSwitch : 0;
    updateChrome();
    positionPages();
    if (m_screenActive)
        activateCurrent();
    // willActivate may also have replaced the pages, which makes any slide here moot.
    if (generation != m_generation)
        return;
    if (animated && m_offset != 0)
        animateOffsetToZero();
    else
        stopAnimation();
}

void WKPageHost::activateCurrent()
{
    WKInterfaceControllerPtr c = currentPage();
    // The m_active flag keeps willActivate and didDeactivate paired, so repeated calls do not
    // repeat them.
    if (!c || c->m_active)
        return;
    c->m_active = true;
    c->willActivate();
}

void WKPageHost::deactivateCurrent()
{
    WKInterfaceControllerPtr c = currentPage();
    if (!c || !c->m_active)
        return;
    c->m_active = false;
    c->didDeactivate();
}

void WKPageHost::setScreenActive(bool active)
{
    if (m_screenActive == active)
        return;
    m_screenActive = active;
    if (active)
        activateCurrent();
    else
        deactivateCurrent();
}

void WKPageHost::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Pages are laid out before the current one is activated.
    layoutIfNeeded();
    setScreenActive(true);
}

void WKPageHost::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hidden window drops any touch in progress.
    cancelTouch();
    setScreenActive(false);
}

// ---- geometry -----------------------------------------------------------------------------

QRectF WKPageHost::pageArea() const
{
    // A glance fills the whole screen with no title bar.
    if (m_mode == WKPageHostMode::Glance)
        return QRectF(0, 0, width(), height());
    return QRectF(0, kTitleBarHeight, width(), height() - kTitleBarHeight);
}

QString WKPageHost::displayedTitle() const
{
    if (m_mode == WKPageHostMode::Glance)
        return QString();
    WKInterfaceControllerPtr c = currentPage();
    return c ? c->title() : QString();
}

void WKPageHost::controllerTitleChanged(WKInterfaceController* controller)
{
    // Only the current page's title is shown, so other pages' changes need no repaint.
    if (currentPage().get() == controller)
        m_titleBar->update();
}

void WKPageHost::updateChrome()
{
    // The chrome is raised above the viewports each time it is placed.
    m_titleBar->setGeometry(0, 0, width(), int(kTitleBarHeight));
    m_titleBar->setVisible(m_mode != WKPageHostMode::Glance);
    m_titleBar->raise();
    m_titleBar->update();
    // The dots strip sits at the bottom, 2 points shorter than kPageDotsHeight.
    m_dots->setGeometry(0, height() - int(kPageDotsHeight), width(), int(kPageDotsHeight) - 2);
    m_dots->setVisible(m_mode == WKPageHostMode::Pages && m_pages.size() > 1);
    m_dots->raise();
    m_dots->update();
}

void WKPageHost::positionPages()
{
    const QRectF area = pageArea();
    const int w = int(area.width());
    for (int i = 0; i < m_pages.size(); ++i) {
        Page& page = m_pages[i];
        if (!page.viewport)
            continue;
        // x = (i − current)·w + offset; e.g. w 184, current 1, offset −40 puts page 0 at −224
        // (hidden, as |x| ≥ w), page 1 at −40 and page 2 at 144.
        const double x = double(i - m_current) * w + m_offset;
        page.viewport->setGeometry(int(std::lround(x)), int(area.top()), w, int(area.height()));
        page.viewport->setVisible(std::abs(x) < w);
        if (WKInterfaceGroup* content = page.controller->contentGroup()) {
            content->setViewportSize(area.size());
            // The content is moved up by the page's own scroll, rounded to whole points.
            content->move(0, -int(std::lround(page.scroll)));
        }
    }
    m_titleBar->raise();
    m_dots->raise();
}

double WKPageHost::scrollRange(const Page& page) const
{
    WKInterfaceGroup* content = page.controller->contentGroup();
    // A glance never scrolls.
    if (!content || m_mode == WKPageHostMode::Glance)
        return 0;
    // Example: content 300 high in a page area 160 high overflows by 140, and with several pages
    // the dots height is added on top.
    const double overflow = content->height() - pageArea().height();
    if (overflow <= 0)
        return 0;
    // The last object of a long page can come up above the page dots.
    const double dots = m_mode == WKPageHostMode::Pages && m_pages.size() > 1 ? kPageDotsHeight : 0.0;
    return overflow + dots;
}

void WKPageHost::clampScroll(Page& page)
{
    page.scroll = std::clamp(page.scroll, 0.0, scrollRange(page));
}

double WKPageHost::scrollOffset() const
{
    return m_current >= 0 && m_current < m_pages.size() ? m_pages[m_current].scroll : 0.0;
}

double WKPageHost::maximumScrollOffset() const
{
    return m_current >= 0 && m_current < m_pages.size() ? scrollRange(m_pages[m_current]) : 0.0;
}

void WKPageHost::setScrollOffset(double offset)
{
    if (m_current < 0 || m_current >= m_pages.size())
        return;
    // The offset is clamped to 0 … maximumScrollOffset().
    m_pages[m_current].scroll = std::clamp(offset, 0.0, maximumScrollOffset());
    positionPages();
}

void WKPageHost::layoutIfNeeded()
{
    // Positioning first gives each content its viewport size before it lays out; layout may change
    // content heights, so scrolls are clamped and pages placed again.
    positionPages();
    for (Page& page : m_pages)
        if (WKInterfaceGroup* content = page.controller->contentGroup())
            content->layoutIfNeeded();
    for (Page& page : m_pages)
        clampScroll(page);
    positionPages();
}

WKInterfaceObject* WKPageHost::controlAt(const QPointF& point)
{
    // Layout is brought up to date first so the hit test sees current geometry.
    layoutIfNeeded();
    if (!pageArea().contains(point) || m_current < 0 || m_current >= m_pages.size())
        return nullptr;
    // Points on a visible title bar reach no control.
    if (m_titleBar->isVisible() && m_titleBar->geometry().contains(point.toPoint()))
        return nullptr;
    WKInterfaceGroup* content = m_pages[m_current].controller->contentGroup();
    QWidget* viewport = m_pages[m_current].viewport;
    if (!content || !viewport)
        return nullptr;
    // The host point is carried through the viewport's and the scrolled content's positions into
    // content coordinates.
    const QPointF inContent = point - QPointF(viewport->pos()) - QPointF(content->pos());
    return hitTest(content, inContent);
}

// ---- paging animation ---------------------------------------------------------------------

bool WKPageHost::isAnimating() const
{
    // The timer counts as running only while it is still valid.
    return m_animation && m_animation->isValid();
}

void WKPageHost::stopAnimation()
{
    if (m_animation)
        m_animation->invalidate();
    m_animation.reset();
}

void WKPageHost::animateOffsetToZero()
{
    stopAnimation();
    m_animationFrom = m_offset;
    m_animationStart = Clock::monotonicSeconds();
    QPointer<WKPageHost> self(this);
    // A repeating 60 Hz timer; the QPointer makes a tick after the host is gone do nothing.
    m_animation = RunLoopTimer::schedule(1.0 / 60.0, true, [self] {
        if (!self)
            return;
        const double t = std::clamp((Clock::monotonicSeconds() - self->m_animationStart) / kPagingDuration, 0.0, 1.0);
        // Cubic ease-out: at t = 0.5 eased is 0.875, so 12.5 % of the starting offset remains.
        const double eased = 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t);
        self->m_offset = self->m_animationFrom * (1.0 - eased);
        if (t >= 1.0) {
            // The last tick lands exactly on zero and stops the timer.
            self->m_offset = 0;
            self->stopAnimation();
        }
        self->positionPages();
    });
}

// ---- touches ------------------------------------------------------------------------------

void WKPageHost::cancelTouch()
{
    // Any pressed control is released and the touch is forgotten.
    if (m_touch.target)
        m_touch.target->setPressed(false);
    const bool wasPaging = m_touch.gesture == Gesture::Paging;
    m_touch = Touch{};
    // A page drag cut short slides back to its place.
    if (wasPaging && m_offset != 0)
        animateOffsetToZero();
}

void WKPageHost::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    cancelTouch();
    if (isAnimating()) {
        // A finger on sliding pages stops them where they belong.
        stopAnimation();
        m_offset = 0;
        positionPages();
    }
    const QPointF p = event->position();
    m_touch.gesture = Gesture::Undecided;
    m_touch.start = p;
    m_touch.startTime = Clock::monotonicSeconds();
    // The starting scroll is kept so a scroll drag is measured from the press.
    m_touch.startScroll = scrollOffset();
    // The control under the finger is shown pressed at once; whether it is tapped is decided on
    // release.
    m_touch.target = controlAt(p);
    if (m_touch.target)
        m_touch.target->setPressed(true);
    event->accept();
}

void WKPageHost::mouseMoveEvent(QMouseEvent* event)
{
    // After a release or cancel the gesture is None and moves are ignored.
    if (m_touch.gesture == Gesture::None || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF d = event->position() - m_touch.start;
    // Once the finger moves more than 8 points the gesture is fixed by the dominant axis; it
    // becomes Cancelled when that axis cannot move (one page, or nothing to scroll), and the touch
    // then does nothing until release.
    if (m_touch.gesture == Gesture::Undecided && std::hypot(d.x(), d.y()) > kTapSlop) {
        if (m_touch.target)
            m_touch.target->setPressed(false);
        m_touch.target = nullptr;
        if (std::abs(d.x()) > std::abs(d.y()))
            m_touch.gesture = m_mode == WKPageHostMode::Pages && m_pages.size() > 1 ? Gesture::Paging : Gesture::Cancelled;
        else
            m_touch.gesture = maximumScrollOffset() > 0 ? Gesture::Scrolling : Gesture::Cancelled;
    }
    if (m_touch.gesture == Gesture::Paging) {
        double dx = d.x();
        // Past the first or the last page the pages follow the finger reluctantly.
        if ((m_current == 0 && dx > 0) || (m_current == m_pages.size() - 1 && dx < 0))
            dx /= 3;
        m_offset = dx;
        positionPages();
    } else if (m_touch.gesture == Gesture::Scrolling) {
        // Dragging the finger up scrolls further down the page.
        setScrollOffset(m_touch.startScroll - d.y());
    }
    event->accept();
}

void WKPageHost::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_touch.gesture == Gesture::None)
        return;
    event->accept();
    // The touch is copied and cleared before acting, since tapAt and switchTo run page code that
    // may start or cancel touches.
    const Touch touch = m_touch;
    m_touch = Touch{};
    const QPointF p = event->position();
    switch (touch.gesture) {
    case Gesture::Undecided:
        if (touch.target) {
            touch.target->setPressed(false);
            // tapAt gets the release point in the target's own coordinates.
            touch.target->tapAt(touch.target->mapFrom(this, p));
        }
        break;
    case Gesture::Paging: {
        const double dx = p.x() - touch.start.x();
        const double elapsed = Clock::monotonicSeconds() - touch.startTime;
        // Far means more than a quarter of the width, e.g. 46 points on a 184-point screen.
        const bool far = std::abs(dx) > width() / 4.0;
        const bool flick = std::abs(dx) > kFlickDistance && elapsed < kFlickSeconds;
        // Dragging left goes to the next page, right to the previous one.
        const int target = m_current + (dx < 0 ? 1 : -1);
        if ((far || flick) && target >= 0 && target < m_pages.size())
            switchTo(target, m_offset + (dx < 0 ? width() : -width()), true);
        else if (m_offset != 0)
            animateOffsetToZero();
        break;
    }
    default:
        break;
    }
}

void WKPageHost::wheelEvent(QWheelEvent* event)
{
    QPointF delta = event->pixelDelta();
    // Without pixel deltas the angle delta is used: 120 units, one notch, scroll 30 points.
    if (delta.isNull())
        delta = QPointF(event->angleDelta()) / 120.0 * kWheelStep;
    // Wheeling down, a negative y, scrolls further down the current page.
    setScrollOffset(scrollOffset() - delta.y());
    event->accept();
}

void WKPageHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Black fills the host; the viewports and chrome draw over it.
    painter.fillRect(rect(), QColor(0, 0, 0));
}

} // namespace platform
