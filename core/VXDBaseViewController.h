#pragma once
// The base of every screen of the phone application: the same title font, the taller layout
// of the iPhone X (made once per loaded view), portrait only, a back action, and an optional
// automatic subscription to managers while the screen is visible.
//
// A screen's layout code connects `PageTitleLabel` and the two layout constraints it has
// (the top bar's height, the bottom view's distance to the bottom edge). A screen that wants
// the automatic subscription sets `notifierArray` after viewDidLoad of this base has run.
// Notification observers registered through addNotificationObserver go with the screen.

#include "core/AppViewsManager.h"
#include "core/QNMultiDelegateObject.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QVariant>

#include <memory>

// A view-switch delegate (the drawer); the base uses none of its operations.
class VXDBaseViewSwitchDelegate {
public:
    virtual ~VXDBaseViewSwitchDelegate() = default;
};

class VXDBaseViewController : public platform::UIViewController, public virtual AppViewsManagerListener {
    Q_OBJECT

public:
    VXDBaseViewController();
    ~VXDBaseViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Pops the screen from its navigation controller, animated (back buttons).
    virtual void OnGobackButtonClicked(platform::UIControl* sender);
    // The two operations of AppViewsManager's listeners; screens that need them override them.
    void AppDidEnterBackground() override;
    void AppWillEnterForeground() override;
    // A hook for subclasses.
    virtual void goBackToThisView(const QVariant& object);
    // Makes the button show the colour (over its bounds) as its highlighted background.
    void setButtonHLBG(platform::UIButton* button, const QColor& color);

    platform::UIStatusBarStyle preferredStatusBarStyle() const override;
    bool prefersStatusBarHidden() const override;
    bool shouldAutorotate() const override;
    platform::UIInterfaceOrientationMask supportedInterfaceOrientations() const override;
    platform::UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const override;

    std::weak_ptr<VXDBaseViewSwitchDelegate> mmdrawDelegate() const { return m_mmdrawDelegate; }
    void setMmdrawDelegate(const std::weak_ptr<VXDBaseViewSwitchDelegate>& delegate) { m_mmdrawDelegate = delegate; }
    QList<std::shared_ptr<QNMultiDelegateObject>> notifierArray() const { return m_notifierArray; }
    void setNotifierArray(const QList<std::shared_ptr<QNMultiDelegateObject>>& managers) { m_notifierArray = managers; }
    platform::UILabel* PageTitleLabel() const { return m_pageTitleLabel.data(); }
    void setPageTitleLabel(platform::UILabel* label) { m_pageTitleLabel = label; }
    std::shared_ptr<platform::NSLayoutConstraint> NavigationViewHeighConstraint() const
    {
        return m_navigationViewHeighConstraint.lock();
    }
    void setNavigationViewHeighConstraint(const std::shared_ptr<platform::NSLayoutConstraint>& constraint)
    {
        m_navigationViewHeighConstraint = constraint;
    }
    std::shared_ptr<platform::NSLayoutConstraint> BottomViewBottomConstraint() const
    {
        return m_bottomViewBottomConstraint.lock();
    }
    void setBottomViewBottomConstraint(const std::shared_ptr<platform::NSLayoutConstraint>& constraint)
    {
        m_bottomViewBottomConstraint = constraint;
    }
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }

    // Observes a notification for as long as the screen lives.
    platform::NotificationCenter::ObserverToken addNotificationObserver(const QString& name, platform::NotificationCenter::Block block);

    // The fonts of every screen title.
    static constexpr const char* TitleFontName = "FZLanTingKanHei-R-GBK";
    static constexpr double TitleFontSize = 18;
    // The iPhone X adjustment of the two constraints.
    static constexpr double IPhoneXNavigationExtra = 12;
    static constexpr double IPhoneXBottomExtra = 25;

protected:
    QList<QPointer<platform::UITextField>> mTextfieldArray;
    QRectF mCfgViewRectWhenKeyBoard;
    bool hadAdjustNavigationHeigh = false;

private:
    std::shared_ptr<QNListener> asListener();

    std::weak_ptr<VXDBaseViewSwitchDelegate> m_mmdrawDelegate;
    QList<std::shared_ptr<QNMultiDelegateObject>> m_notifierArray;
    QPointer<platform::UILabel> m_pageTitleLabel;
    std::weak_ptr<platform::NSLayoutConstraint> m_navigationViewHeighConstraint;
    std::weak_ptr<platform::NSLayoutConstraint> m_bottomViewBottomConstraint;
    int64_t m_tag = 0;
    QList<platform::NotificationCenter::ObserverToken> m_observers;
};
