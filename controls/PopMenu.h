#pragma once
// The pop menu: a small dark box of rows (icon, title, red badge) with an arrow pointing at a
// source rectangle, shown on a transparent overlay over the whole host view so that a touch
// outside the box closes it. A row tap closes the menu and sends the row's action. One menu
// is on screen at a time, through the shared controller:
//
//     PopMenu::showMenuInView(host, buttonFrame, {PopMenuItem::menuItem(...), ...});
//
// PopMenuItem is a row, PopMenuView the drawn box, PopMenuOverlay the overlay, PopMenu the
// controller with the class-wide look (tint colour, title font). Main thread only; the views
// are owned by the host view while shown, the controller lives for the process.

#include "controls/PopMenuBase.h"

#include "platform/ui/UIBadgeView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

#include <QFont>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class PopMenuItem : public PopMenuItemBase {
public:
    // Receives the item that was chosen.
    using Action = std::function<void(PopMenuItem* item)>;

    // The target is held weakly: once it is gone the row shows but cannot be chosen.
    static std::shared_ptr<PopMenuItem> menuItem(const QString& title, const platform::UIImage& image, const QString& badge,
                                                 QObject* target, Action action);
    PopMenuItem(const QString& title, const platform::UIImage& image, const QString& badge, QObject* target, Action action);

    // The target is alive and an action is set.
    bool enabled() const;
    // Runs the action with this item when the row can be chosen; otherwise nothing.
    void performAction();
    // "<PopMenuItem #0x... title>".
    QString description() const;

    // tag, image, title, target, alignment: PopMenuItemBase. The title colour (foreColor):
    // invalid means white.
    QString badge() const { return m_badge; }
    void setBadge(const QString& badge) { m_badge = badge; }
    Action action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }

private:
    QString m_badge;
    Action m_action;
};

using PopMenuItems = QList<std::shared_ptr<PopMenuItem>>;

class PopMenuView : public PopMenuViewBase {
    Q_OBJECT

public:
    PopMenuView();

    void setupFrameInView(platform::UIView* view, const QRectF& rect) override;
    // Builds the rows, places the box, puts it on a new overlay over the host and grows it
    // out of the arrow point in 0.2 s.
    void showMenuInView(platform::UIView* view, const QRectF& rect, const PopMenuItems& menuItems);
    // A row button's action: dismisses, then performs the row's item.
    void performAction(platform::UIButton* sender);
    platform::UIView* mkContentView() override;
    void drawBackground(const QRectF& frame, QPainter& context) override;
    // Puts the menu's one badge on a row (a badge shown before is taken away).
    void addFeedbackBadgeOnView(platform::UIView* view, const QString& badgeStr);

    static platform::UIImage selectedImage(const QSizeF& size);
    static platform::UIImage gradientLine(const QSizeF& size);
    // A horizontal gradient of `count` stops (RGBA components, four per stop).
    static platform::UIImage gradientImageWithSize(const QSizeF& size, const QList<double>& locations,
                                                   const QList<double>& components, int count);

    PopMenuItems menuItems() const { return m_menuItems; }
    platform::UIBadgeView* feedbackBadge() const { return m_feedbackBadge.data(); }

    static constexpr double kArrowSize = 12;
    static constexpr double kCornerRadius = 8;

protected:
    using PopMenuViewBase::drawBackground;

private:
    QPointer<platform::UIBadgeView> m_feedbackBadge;
    PopMenuItems m_menuItems;
};

class PopMenuOverlay : public PopMenuOverlayBase {
    Q_OBJECT

public:
    explicit PopMenuOverlay(const QRectF& frame = QRectF());
};

class PopMenu : public PopMenuControllerBase {
    Q_OBJECT

public:
    ~PopMenu() override;

    static PopMenu& sharedMenu();
    // What callers use: show on the shared controller (a menu already up goes at once) and
    // dismiss it.
    static void showMenuInView(platform::UIView* view, const QRectF& rect, const PopMenuItems& menuItems);
    static void dismissMenu();

    // The controller's own show, behind the one above; dismiss, orientationWillChange and
    // isObserving come with the base.
    void show(platform::UIView* view, const QRectF& rect, const PopMenuItems& menuItems);

    // The menu view last shown (null once dismissed by the controller or deleted).
    PopMenuView* menuView() const { return static_cast<PopMenuView*>(m_menuView.data()); }

    // Class-wide look, read by every menu shown later. Invalid colour / no font: the defaults.
    static QColor tintColor();
    static void setTintColor(const QColor& color);
    static std::optional<QFont> titleFont();
    static void setTitleFont(const std::optional<QFont>& font);

private:
    PopMenu();
};
