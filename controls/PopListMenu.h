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

#include "controls/PopMenuBase.h"

#include "platform/ui/UIImage.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"

#include <QFont>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class PopListMenuItem : public PopMenuItemBase {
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

    // tag, image, title, target, foreColor, alignment: PopMenuItemBase. The image is only
    // measured (the row grows to fit it), never shown; foreColor and alignment are kept for
    // the caller, rows use the class-wide font colour and left alignment.
    Action action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }

private:
    Action m_action;
};

using PopListMenuItems = QList<std::shared_ptr<PopListMenuItem>>;

class PopListMenuView : public PopMenuViewBase,
                        public platform::UITableViewDataSource,
                        public platform::UITableViewDelegate {
    Q_OBJECT

public:
    PopListMenuView();

    void setupFrameInView(platform::UIView* view, const QRectF& rect) override;
    void showMenuInView(platform::UIView* view, const QRectF& rect, const PopListMenuItems& menuItems);
    platform::UIView* mkContentView() override;
    void drawBackground(const QRectF& frame, QPainter& context) override;

    platform::UITableView* table() const { return m_table.data(); }
    double maxImageWidth() const { return m_maxImageWidth; }
    double maxItemHeight() const { return m_maxItemHeight; }
    double maxItemWidth() const { return m_maxItemWidth; }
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

protected:
    using PopMenuViewBase::drawBackground;

private:
    QPointer<platform::UITableView> m_table;
    double m_maxImageWidth = 0;
    double m_maxItemHeight = 0;
    double m_maxItemWidth = 0;
    PopListMenuItems m_menuItems;
};

class PopListMenuOverlay : public PopMenuOverlayBase {
    Q_OBJECT

public:
    explicit PopListMenuOverlay(const QRectF& frame = QRectF());
};

class PopListMenu : public PopMenuControllerBase {
    Q_OBJECT

public:
    ~PopListMenu() override;

    static PopListMenu& sharedMenu();
    static void showMenuInView(platform::UIView* view, const QRectF& rect, const PopListMenuItems& menuItems);
    static void dismissMenu();

    // dismiss, orientationWillChange and isObserving come with the base.
    void show(platform::UIView* view, const QRectF& rect, const PopListMenuItems& menuItems);

    PopListMenuView* menuView() const { return static_cast<PopListMenuView*>(m_menuView.data()); }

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
};
