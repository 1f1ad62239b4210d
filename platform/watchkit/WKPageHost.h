#pragma once
// WKPageHost: the watch's screen, a window of 156 x 195 points, and the pages shown on it.
//
// Identifiers name the kinds of page (the program registers a maker for each, as a
// storyboard would). The host shows, by the program's choice, one of:
//   pages          root pages made by identifier and context, side by side: a horizontal
//                  swipe pages to the neighbour, the dots at the bottom tell where one is;
//   a glance       one page alone, the whole screen, without title or scrolling;
//   a notification one notification page alone (see WKUserNotificationInterfaceController).
// A title bar at the top shows the current page's title (not for a glance). A page taller
// than the screen scrolls with a vertical drag or the wheel (the crown).
//
// Life cycle: a page is awoken once after it is made; while the window is shown its current
// page is active (willActivate when it comes on screen, didDeactivate when it leaves: paged
// away, replaced, or the window hidden, which is the screen going dark). On a change of page
// the leaving page is deactivated before the arriving one is activated.
//
// Touches: the host takes every mouse event. A press and release that stays within a few
// points is a tap, given to the enabled control under the finger; a longer horizontal drag
// pages (past a quarter of the screen, or a quick flick), a vertical one scrolls. Paging
// slides on run-loop timers, so the virtual clock of the tests drives it.
//
// Main thread. The host holds its pages (std::shared_ptr); pages it replaces are let go on
// the next main-queue turn, never inside a call of theirs.

#include "platform/watchkit/WKInterfaceController.h"
#include "platform/watchkit/WKUserNotificationInterfaceController.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

class RunLoopTimer;
class WKInterfaceObject;

enum class WKPageHostMode { Pages, Glance, Notification };

class WKPageHost : public QWidget {
    Q_OBJECT

public:
    using Factory = std::function<WKInterfaceControllerPtr()>;

    explicit WKPageHost(QWidget* parent = nullptr);
    ~WKPageHost() override;

    // The host WKInterfaceController::reloadRootControllersWithNames addresses: the last one
    // made that still lives.
    static WKPageHost* current();

    // ---- kinds of page -------------------------------------------------------------
    void registerController(const QString& identifier, Factory factory);
    template <class T>
    void registerController(const QString& identifier)
    {
        registerController(identifier, [] { return std::make_shared<T>(); });
    }
    bool hasController(const QString& identifier) const;

    // ---- pages ---------------------------------------------------------------------
    // Replaces whatever is shown by new root pages, one per identifier, each awoken with the
    // context at its position (a null QVariant past the end of `contexts`), in order; the
    // first becomes current and, while the window is shown, active. An identifier nobody
    // registered makes no page (and is logged); false when that happened.
    bool reloadRootControllersWithNames(const QStringList& names, const QVariantList& contexts);
    QList<WKInterfaceControllerPtr> pages() const;
    // The identifiers of the pages, in order.
    QStringList pageIdentifiers() const;
    int currentPageIndex() const { return m_current; }
    WKInterfaceControllerPtr currentPage() const;
    // Pages to the page at `index` (life cycle as a swipe); an index out of range does nothing.
    void setCurrentPage(int index, bool animated = true);
    void becomeCurrentPage(WKInterfaceController* page);

    // ---- a page alone --------------------------------------------------------------
    // Shows the page made under `identifier` as the glance: awoken with the context, active
    // while the window is shown. False (and nothing changes) when the identifier is unknown.
    bool showGlance(const QString& identifier, const QVariant& context = QVariant());
    // Shows a notification: the page made under `identifier` (a notification page) receives
    // it, and its answer decides what is shown. False (and nothing changes) when the
    // identifier is unknown or does not make a notification page.
    bool showNotification(const QString& identifier, const QVariantMap& notification, bool remote);
    // The notification page's answer, once it came.
    std::optional<WKUserNotificationInterfaceType> notificationInterfaceType() const { return m_notificationType; }
    WKPageHostMode mode() const { return m_mode; }

    // ---- the screen ----------------------------------------------------------------
    static constexpr double kTitleBarHeight = 19;
    static constexpr double kPageDotsHeight = 10;
    // Where pages are shown, in the host's coordinates.
    QRectF pageArea() const;
    // Whether the current page is active (the window is shown).
    bool isScreenActive() const { return m_screenActive; }
    // The vertical scroll of the current page, from 0 to maximumScrollOffset().
    double scrollOffset() const;
    void setScrollOffset(double offset);
    double maximumScrollOffset() const;
    // Paging is sliding.
    bool isAnimating() const;
    // Lays out the pages now (otherwise on the next main-queue turn).
    void layoutIfNeeded();
    // The title shown at the top (empty for a glance).
    QString displayedTitle() const;
    // The enabled control under a point of the host, if any (what a touch there would hit).
    WKInterfaceObject* controlAt(const QPointF& point);

    // Toolkit: a page's title changed.
    void controllerTitleChanged(WKInterfaceController* controller);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Page {
        WKInterfaceControllerPtr controller;
        QPointer<QWidget> viewport;
        double scroll = 0;
    };
    enum class Gesture { None, Undecided, Paging, Scrolling, Cancelled };

    bool replacePages(QList<Page> pages, WKPageHostMode mode, const QList<QVariant>* contexts);
    Page makePage(const WKInterfaceControllerPtr& controller, const QString& identifier);
    void retireAll();
    // Takes the pages off the screen and lets them go on the next main-queue turn.
    void discardPages(QList<Page>& pages);
    void activateCurrent();
    void deactivateCurrent();
    void switchTo(int index, double offsetAfterSwitch, bool animated);
    void positionPages();
    double scrollRange(const Page& page) const;
    void clampScroll(Page& page);
    void animateOffsetToZero();
    void stopAnimation();
    void cancelTouch();
    void updateChrome();
    void showDefaultNotification(const QVariantMap& notification, bool remote);
    void setScreenActive(bool active);

    QHash<QString, Factory> m_factories;
    QList<Page> m_pages;
    int m_current = -1;
    WKPageHostMode m_mode = WKPageHostMode::Pages;
    std::optional<WKUserNotificationInterfaceType> m_notificationType;
    // The notification page until it answers.
    std::shared_ptr<WKUserNotificationInterfaceController> m_pendingNotification;
    bool m_screenActive = false;
    uint64_t m_generation = 0;

    // Paging: every page is shifted by m_offset from its resting place.
    double m_offset = 0;
    double m_animationFrom = 0;
    double m_animationStart = 0;
    std::shared_ptr<RunLoopTimer> m_animation;

    struct Touch {
        Gesture gesture = Gesture::None;
        QPointF start;
        double startTime = 0;
        double startScroll = 0;
        QPointer<WKInterfaceObject> target;
    } m_touch;

    QWidget* m_titleBar = nullptr;
    QWidget* m_dots = nullptr;
};

} // namespace platform
