#pragma once
// The navigation controller of the phone application: it keeps the edge-swipe back gesture
// from starting at the wrong moment (at the root, during an animated push or pop) and turns
// it back on once a screen has been shown.

#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UINavigationController.h"

class VXDBaseNavigationController : public platform::UINavigationController,
                                    public platform::UINavigationControllerDelegate,
                                    public platform::UIGestureRecognizerDelegate {
    Q_OBJECT

public:
    explicit VXDBaseNavigationController(std::shared_ptr<platform::UIViewController> rootViewController = nullptr);

    void viewDidLoad() override;
    void pushViewController(const std::shared_ptr<platform::UIViewController>& viewController, bool animated) override;
    QList<std::shared_ptr<platform::UIViewController>> popToRootViewControllerAnimated(bool animated) override;
    QList<std::shared_ptr<platform::UIViewController>> popToViewController(const std::shared_ptr<platform::UIViewController>& viewController,
                                                                          bool animated) override;

    void navigationControllerDidShowViewControllerAnimated(platform::UINavigationController* navigationController,
                                                           platform::UIViewController* viewController, bool animated) override;
    bool gestureRecognizerShouldBegin(platform::UIGestureRecognizer* recognizer) override;

private:
    void setPopGestureEnabled(bool enabled);
};
