/*
 * Builds one drawer scene per test and gives the tests the handles they check: the three logging
 * screens, the controller, the clock and one shared log. Every screen appends to that single log,
 * so the order of calls across the centre and the drawers can be compared as one list. The
 * constructor and openLeftAtOnce both settle and then clear the log, so what a test reads through
 * take() comes only from its own steps. The gesture completion block records each recognizer it is
 * handed, and timeUntil turns the virtual clock into a measured duration.
 */
#pragma once
// A drawer container set up as the application sets it up at launch (a centre screen, a left
// drawer four fifths of the screen wide, open mask 10, close mask 254), in a window on the
// virtual clock, with screens that log their appearance calls.

#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "screens/MMDrawerController.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace drawertest {

// Logs "<name>.<call>" for its appearance, containment and rotation calls.
class LoggingScreen : public platform::UIViewController {
public:
    // The log is not owned, and a null log turns every add into a no-op.
    LoggingScreen(QString name, QStringList* log, QColor colour) : m_name(std::move(name)), m_log(log), m_colour(colour) {}

    void loadView() override
    {
        // The view starts at 375 by 667, and its flexible width and height let the container
        // resize it.
        auto* view = new platform::UIView(QRectF(0, 0, 375, 667));
        view->setBackgroundColor(m_colour);
        view->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
        // Five labels at y = 90 + 48i, from 90 down to 282, each reading the screen's name and a
        // row number from 1 to 5.
        for (int i = 0; i < 5; ++i) {
            auto* label = new platform::UILabel(QRectF(24, 90 + i * 48, 220, 30));
            label->setText(m_name + QStringLiteral(" row %1").arg(i + 1));
            label->setTextColor(QColor(255, 255, 255));
            view->addSubview(label);
        }
        setView(view);
    }
    void viewWillAppear(bool) override { add(QStringLiteral("willAppear")); }
    void viewDidAppear(bool) override { add(QStringLiteral("didAppear")); }
    void viewWillDisappear(bool) override { add(QStringLiteral("willDisappear")); }
    void viewDidDisappear(bool) override { add(QStringLiteral("didDisappear")); }
    void didMoveToParentViewController(platform::UIViewController* parent) override
    {
        add(parent ? QStringLiteral("didMoveTo") : QStringLiteral("didMoveToNone"));
    }
    void willRotateToInterfaceOrientation(platform::UIInterfaceOrientation, double) override { add(QStringLiteral("willRotate")); }
    void willAnimateRotationToInterfaceOrientation(platform::UIInterfaceOrientation, double) override
    {
        add(QStringLiteral("willAnimateRotation"));
    }
    void didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation) override { add(QStringLiteral("didRotate")); }

private:
    void add(const QString& call)
    {
        if (m_log)
            m_log->append(m_name + QLatin1Char('.') + call);
    }
    QString m_name;
    QStringList* m_log;
    QColor m_colour;
};

struct DrawerScene {
    // Members are built in declaration order, so the clock exists before the window and the
    // controller and is destroyed after them.
    platform::VirtualClock clock;
    platform::UIWindow window;
    QStringList log;
    std::shared_ptr<LoggingScreen> center;
    std::shared_ptr<LoggingScreen> left;
    std::shared_ptr<LoggingScreen> right;
    std::shared_ptr<MMDrawerController> drawer;
    QList<platform::UIGestureRecognizer*> completions; // the gesture completion block's calls

    explicit DrawerScene(bool withRight = false, const QRectF& screen = QRectF())
        : window(screen)
    {
        center = std::make_shared<LoggingScreen>(QStringLiteral("center"), &log, QColor(46, 125, 200));
        left = std::make_shared<LoggingScreen>(QStringLiteral("left"), &log, QColor(48, 52, 60));
        if (withRight)
            right = std::make_shared<LoggingScreen>(QStringLiteral("right"), &log, QColor(120, 60, 60));
        drawer = MMDrawerController::initWithCenterViewController(center, left, right);
        // Four fifths of the window's width, so a 375-wide window gives a 300-point drawer.
        drawer->setMaximumLeftDrawerWidth(window.bounds().width() * 4 / 5);
        drawer->setOpenDrawerGestureModeMask(10);
        drawer->setCloseDrawerGestureModeMask(254);
        drawer->setGestureCompletionBlock([this](MMDrawerController*, platform::UIGestureRecognizer* gesture) {
            completions.append(gesture);
        });
        window.setRootViewController(drawer);
        window.makeKeyAndVisible();
        // Settling runs the launch appearance calls, and clearing the log afterwards keeps them
        // out of what the tests read.
        qbtest::settle();
        log.clear();
    }

    // Hands back everything logged since the last take or clear and leaves the log empty.
    QStringList take() { return std::exchange(log, {}); }
    MMDrawerCenterContainerView* centerContainer() const { return drawer->centerContainerView(); }
    double centerX() const { return drawer->centerContainerView()->frame().x(); }
    double width() const { return window.bounds().width(); }

    // Opens without animation, settles, then clears the log, so a test starts from an open drawer
    // with none of the opening's appearance calls in the log.
    void openLeftAtOnce()
    {
        drawer->openDrawerSide(DrawerSideLeft, false, nullptr);
        qbtest::settle();
        log.clear();
    }

    // Runs the clock in small steps until `done` holds; the time it took, or nullopt after
    // `limit` seconds.
    std::optional<double> timeUntil(const std::function<bool()>& done, double limit = 3.0)
    {
        double elapsed = 0;
        // done is checked before each step, so a condition that already holds gives 0. The result
        // is a sum of 1 ms steps, so it is exact only to about a millisecond, and the limit check
        // lets the clock run up to one step past limit.
        while (!done()) {
            if (elapsed > limit)
                return std::nullopt;
            clock.advance(0.001);
            elapsed += 0.001;
        }
        return elapsed;
    }
};

} // namespace drawertest
