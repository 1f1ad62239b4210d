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

#include "platform/ui/UIBadgeView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

#include "platform/foundation/NotificationCenter.h"

#include <QFont>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class PopMenuItem {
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

    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    platform::UIImage image() const { return m_image; }
    void setImage(const platform::UIImage& image) { m_image = image; }
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QString badge() const { return m_badge; }
    void setBadge(const QString& badge) { m_badge = badge; }
    QObject* target() const { return m_target.data(); }
    void setTarget(QObject* target) { m_target = target; }
    Action action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }
    // The title colour; invalid means white.
    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor& color) { m_foreColor = color; }
    platform::NSTextAlignment alignment() const { return m_alignment; }
    void setAlignment(platform::NSTextAlignment alignment) { m_alignment = alignment; }

private:
    platform::UIImage m_image;
    QString m_title;
    QString m_badge;
    QPointer<QObject> m_target;
    Action m_action;
    QColor m_foreColor;
    platform::NSTextAlignment m_alignment = platform::NSTextAlignment::Left;
    int64_t m_tag = 0;
};

using PopMenuItems = QList<std::shared_ptr<PopMenuItem>>;

// Where the arrow sits: 0 none, 1 up (box below the rectangle), 2 down (box above), 3 left
// (box to the right), 4 right (box to the left).
enum PopMenuArrowDirection : int32_t {
    PopMenuArrowDirectionNone = 0,
    PopMenuArrowDirectionUp = 1,
    PopMenuArrowDirectionDown = 2,
    PopMenuArrowDirectionLeft = 3,
    PopMenuArrowDirectionRight = 4,
};

class PopMenuView : public platform::UIView {
    Q_OBJECT

public:
    PopMenuView();

    // Chooses the arrow direction and places the box next to the rectangle (host coordinates).
    void setupFrameInView(platform::UIView* view, const QRectF& rect);
    // Builds the rows, places the box, puts it on a new overlay over the host and grows it
    // out of the arrow point in 0.2 s.
    void showMenuInView(platform::UIView* view, const QRectF& rect, const PopMenuItems& menuItems);
    // Nothing when not on screen; otherwise shrinks into the arrow point (when animated) and
    // takes the overlay away.
    void dismissMenu(bool animated);
    // A row button's action: dismisses, then performs the row's item.
    void performAction(platform::UIButton* sender);
    // The rows in a new content view; null for no items.
    platform::UIView* mkContentView();
    // The arrow's tip in the superview's coordinates (the centre without an arrow).
    QPointF arrowPoint() const;
    void drawBackground(const QRectF& frame, QPainter& context);
    // Puts the menu's one badge on a row (a badge shown before is taken away).
    void addFeedbackBadgeOnView(platform::UIView* view, const QString& badgeStr);

    static platform::UIImage selectedImage(const QSizeF& size);
    static platform::UIImage gradientLine(const QSizeF& size);
    // A horizontal gradient of `count` stops (RGBA components, four per stop).
    static platform::UIImage gradientImageWithSize(const QSizeF& size, const QList<double>& locations,
                                                   const QList<double>& components, int count);

    int32_t arrowDirection() const { return m_arrowDirection; }
    double arrowPosition() const { return m_arrowPosition; }
    platform::UIView* contentView() const { return m_contentView.data(); }
    PopMenuItems menuItems() const { return m_menuItems; }
    platform::UIBadgeView* feedbackBadge() const { return m_feedbackBadge.data(); }

    static constexpr double kArrowSize = 12;
    static constexpr double kMargin = 5;
    static constexpr double kCornerRadius = 8;
    static constexpr double kAnimationDuration = 0.2;

protected:
    using platform::UIView::drawBackground;
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QPointer<platform::UIBadgeView> m_feedbackBadge;
    int32_t m_arrowDirection = PopMenuArrowDirectionNone;
    double m_arrowPosition = 0;
    QPointer<platform::UIView> m_contentView;
    PopMenuItems m_menuItems;
};

class PopMenuOverlay : public platform::UIView {
    Q_OBJECT

public:
    explicit PopMenuOverlay(const QRectF& frame = QRectF());
    // A touch ending on the overlay itself (not on the menu) dismisses its menus, animated.
    void touchesEnded(const platform::UITouch& touch) override;
};

class PopMenu : public QObject {
    Q_OBJECT

public:
    ~PopMenu() override;

    static PopMenu& sharedMenu();
    // What callers use: show on the shared controller (a menu already up goes at once) and
    // dismiss it.
    static void showMenuInView(platform::UIView* view, const QRectF& rect, const PopMenuItems& menuItems);
    static void dismissMenu();

    // The controller's own show and dismiss, behind the two above.
    void show(platform::UIView* view, const QRectF& rect, const PopMenuItems& menuItems);
    void dismiss();
    void orientationWillChange();

    // The menu view last shown (null once dismissed by the controller or deleted).
    PopMenuView* menuView() const { return m_menuView.data(); }
    bool isObserving() const { return m_observing; }

    // Class-wide look, read by every menu shown later. Invalid colour / no font: the defaults.
    static QColor tintColor();
    static void setTintColor(const QColor& color);
    static std::optional<QFont> titleFont();
    static void setTitleFont(const std::optional<QFont>& font);

private:
    PopMenu();
    QPointer<PopMenuView> m_menuView;
    bool m_observing = false;
    platform::NotificationCenter::ObserverToken m_observer = 0;
};
