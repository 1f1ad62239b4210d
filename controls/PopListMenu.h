#pragma once
// The pop list menu: the pop menu's sibling with its rows in a scrolling table, a box at
// least half the screen wide and at most half the screen tall, bordered and gradient-filled,
// shown over a transparent overlay next to a source rectangle. Choosing a row tells the row's
// target the row's index. One list menu is on screen at a time, through the shared controller:
//
//     PopListMenu::setTintColor(...);   // the class-wide colours, before showing
//     PopListMenu::showMenuInView(host, buttonFrame, {PopListMenuItem::menuItem(...), ...});
//
// Main thread only; the views are owned by the host view while shown, the controller lives
// for the process.

#include "platform/ui/UIImage.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"

#include "platform/foundation/NotificationCenter.h"

#include <QFont>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class PopListMenuItem {
public:
    // Receives the chosen row's index (the item's tag).
    using Action = std::function<void(int64_t row)>;

    // The target is held weakly: once it is gone, choosing the row only closes the menu.
    static std::shared_ptr<PopListMenuItem> menuItem(const QString& title, const platform::UIImage& image, QObject* target,
                                                     Action action);
    PopListMenuItem(const QString& title, const platform::UIImage& image, QObject* target, Action action);

    bool enabled() const;
    // Runs the action with the tag when the target is alive; otherwise nothing.
    void performAction();
    QString description() const;

    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    // Only measured (the row grows to fit it); never shown.
    platform::UIImage image() const { return m_image; }
    void setImage(const platform::UIImage& image) { m_image = image; }
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QObject* target() const { return m_target.data(); }
    void setTarget(QObject* target) { m_target = target; }
    Action action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }
    // Kept for the caller; rows use the class-wide font colour and left alignment.
    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor& color) { m_foreColor = color; }
    platform::NSTextAlignment alignment() const { return m_alignment; }
    void setAlignment(platform::NSTextAlignment alignment) { m_alignment = alignment; }

private:
    platform::UIImage m_image;
    QString m_title;
    QPointer<QObject> m_target;
    Action m_action;
    QColor m_foreColor;
    platform::NSTextAlignment m_alignment = platform::NSTextAlignment::Left;
    int64_t m_tag = 0;
};

using PopListMenuItems = QList<std::shared_ptr<PopListMenuItem>>;

class PopListMenuView : public platform::UIView,
                        public platform::UITableViewDataSource,
                        public platform::UITableViewDelegate {
    Q_OBJECT

public:
    PopListMenuView();

    void setupFrameInView(platform::UIView* view, const QRectF& rect);
    void showMenuInView(platform::UIView* view, const QRectF& rect, const PopListMenuItems& menuItems);
    void dismissMenu(bool animated);
    platform::UIView* mkContentView();
    QPointF arrowPoint() const;
    void drawBackground(const QRectF& frame, QPainter& context);

    platform::UITableView* table() const { return m_table.data(); }
    double maxImageWidth() const { return m_maxImageWidth; }
    double maxItemHeight() const { return m_maxItemHeight; }
    double maxItemWidth() const { return m_maxItemWidth; }
    int32_t arrowDirection() const { return m_arrowDirection; }
    double arrowPosition() const { return m_arrowPosition; }
    platform::UIView* contentView() const { return m_contentView.data(); }
    PopListMenuItems menuItems() const { return m_menuItems; }

    // The background of a chosen row: the tint (or the default first colour when no tint was
    // ever set) darkened by 0.3 in each channel.
    static QColor selectedRowColor();

    int64_t numberOfSectionsInTableView(platform::UITableView* tableView) override;
    int64_t tableViewNumberOfRowsInSection(platform::UITableView* tableView, int64_t section) override;
    double tableViewHeightForRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;
    platform::UITableViewCell* tableViewCellForRowAtIndexPath(platform::UITableView* tableView,
                                                              const platform::NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;

    static constexpr double kCornerRadius = 2;
    static constexpr double kBorderWidth = 2;
    static constexpr double kUpOverlap = 15;
    static constexpr double kMargin = 5;
    static constexpr double kAnimationDuration = 0.2;

protected:
    using platform::UIView::drawBackground;
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QPointer<platform::UITableView> m_table;
    double m_maxImageWidth = 0;
    double m_maxItemHeight = 0;
    double m_maxItemWidth = 0;
    int32_t m_arrowDirection = 0;
    double m_arrowPosition = 0;
    QPointer<platform::UIView> m_contentView;
    PopListMenuItems m_menuItems;
};

class PopListMenuOverlay : public platform::UIView {
    Q_OBJECT

public:
    explicit PopListMenuOverlay(const QRectF& frame = QRectF());
    void touchesEnded(const platform::UITouch& touch) override;
};

class PopListMenu : public QObject {
    Q_OBJECT

public:
    ~PopListMenu() override;

    static PopListMenu& sharedMenu();
    static void showMenuInView(platform::UIView* view, const QRectF& rect, const PopListMenuItems& menuItems);
    static void dismissMenu();

    void show(platform::UIView* view, const QRectF& rect, const PopListMenuItems& menuItems);
    void dismiss();
    void orientationWillChange();

    PopListMenuView* menuView() const { return m_menuView.data(); }
    bool isObserving() const { return m_observing; }

    // Class-wide look; an invalid colour or no font means "never set".
    static QColor tintColor();
    static void setTintColor(const QColor& color);
    static QColor tintColor2();
    static void setTintColor2(const QColor& color);
    static QColor fontColor();
    static void setFontColor(const QColor& color);
    static QColor splitlineColor();
    static void setSplitlineColor(const QColor& color);
    static std::optional<QFont> titleFont();
    static void setTitleFont(const std::optional<QFont>& font);

private:
    PopListMenu();
    QPointer<PopListMenuView> m_menuView;
    bool m_observing = false;
    platform::NotificationCenter::ObserverToken m_observer = 0;
};
