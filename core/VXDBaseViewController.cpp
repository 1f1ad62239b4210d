/*
 * Implements the shared behaviour of every screen. viewDidLoad resets the text-field list, the
 * manager list and the one-time layout flag. viewWillAppear then subscribes the screen, as a
 * shared listener, to each listed manager, sets the title font and, once per loaded view,
 * lengthens the two constraints on an iPhone X. viewWillDisappear unsubscribes the screen from the
 * same list. Observer tokens from addNotificationObserver are kept in m_observers until the
 * destructor removes them from the default center.
 */
#include "core/VXDBaseViewController.h"

#include "core/QNDevicePlatform.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"

using namespace platform;

VXDBaseViewController::VXDBaseViewController() = default;

VXDBaseViewController::~VXDBaseViewController()
{
    // Every token collected by addNotificationObserver is removed from the default center here,
    // one removal per registration.
    for (auto token : m_observers)
        NotificationCenter::defaultCenter().removeObserver(token);
}

std::shared_ptr<QNListener> VXDBaseViewController::asListener()
{
    // When no shared_ptr owns the controller, the lock is empty and the result is null, so
    // viewWillAppear subscribes the screen to nothing.
    auto self = std::static_pointer_cast<VXDBaseViewController>(weak_from_this().lock());
    return self;
}

void VXDBaseViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    mTextfieldArray.clear();
    // Any manager list set before this base call is lost here, so subclasses must set
    // notifierArray afterwards.
    m_notifierArray.clear();
    // A reloaded view starts unadjusted, so its fresh constraints get the iPhone X extra once
    // again.
    hadAdjustNavigationHeigh = false;
}

void VXDBaseViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    view()->layoutIfNeeded();
    if (auto listener = asListener())
        for (const auto& manager : m_notifierArray)
            if (manager)
                manager->addDelegateInMainQueue(listener);
    if (m_pageTitleLabel)
        m_pageTitleLabel->setFont(UIFont::fontWithName(QString::fromLatin1(TitleFontName), TitleFontSize));
    // Without this flag every appearance would add the extra again: a 64-point bar would become
    // 76, then 88.
    if (hadAdjustNavigationHeigh)
        return;
    if (QNDevicePlatform::isDevice_iPhoneX()) {
        // The constraints are held weakly, so one that was never set, or has already been
        // released, is skipped.
        if (auto height = NavigationViewHeighConstraint())
            height->setConstant(height->constant() + IPhoneXNavigationExtra);
        if (auto bottom = BottomViewBottomConstraint())
            bottom->setConstant(bottom->constant() + IPhoneXBottomExtra);
        view()->updateConstraintsIfNeeded();
        view()->layoutIfNeeded();
    }
    // The flag is set on every device, so the device check runs only once per loaded view.
    hadAdjustNavigationHeigh = true;
}

void VXDBaseViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    // This mirrors the subscription in viewWillAppear, so the screen hears from its managers only
    // while it is visible.
    for (const auto& manager : m_notifierArray)
        if (manager)
            manager->removeDelegate(static_cast<QNListener*>(this));
}

void VXDBaseViewController::OnGobackButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    if (auto* nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void VXDBaseViewController::AppDidEnterBackground() {}
void VXDBaseViewController::AppWillEnterForeground() {}
void VXDBaseViewController::goBackToThisView(const QVariant& object) { Q_UNUSED(object); }

void VXDBaseViewController::setButtonHLBG(UIButton* button, const QColor& color)
{
    if (!button)
        return;
    // The image takes the button's bounds at the moment of this call, at scale 1.0.
    button->setBackgroundImage(UIImage::imageWithColor(color, button->bounds().size(), 1.0), UIControlStateHighlighted);
}

UIStatusBarStyle VXDBaseViewController::preferredStatusBarStyle() const
{
    return UIStatusBarStyle::Default;
}

bool VXDBaseViewController::prefersStatusBarHidden() const
{
    return false;
}

bool VXDBaseViewController::shouldAutorotate() const
{
    return false;
}

UIInterfaceOrientationMask VXDBaseViewController::supportedInterfaceOrientations() const
{
    return UIInterfaceOrientationMaskPortrait;
}

UIInterfaceOrientation VXDBaseViewController::preferredInterfaceOrientationForPresentation() const
{
    return UIInterfaceOrientation::Portrait;
}

NotificationCenter::ObserverToken VXDBaseViewController::addNotificationObserver(const QString& name, NotificationCenter::Block block)
{
    const auto token = NotificationCenter::defaultCenter().addObserver(name, nullptr, std::move(block));
    // The token is also handed back to the caller, but the destructor removes it in any case.
    m_observers.append(token);
    return token;
}
