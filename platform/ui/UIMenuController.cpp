/*
 * Shows a row of edit-command buttons in a dark bubble near a target rect, for a first responder
 * that implements UIResponderStandardEditActions. setTargetRect supplies the view and rect before
 * setMenuVisible(true) is called. The menu then asks the responder which actions it can perform,
 * builds one button per action, and places the bubble in the target view's outermost view. While
 * shown, it filters every application event: a press outside the bubble, or a change of first
 * responder, hides it. A tapped button hides the menu first, then calls the matching action if the
 * responder still allows it.
 */
#include "platform/ui/UIMenuController.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>

namespace platform {

namespace {
// Bubble height, padding on each side of a title, distance from the target, and minimum distance
// from the edges, all in points.
constexpr double kItemHeight = 36;
constexpr double kItemPadding = 12;
constexpr double kGap = 6;
constexpr double kEdgeMargin = 4;
constexpr double kFadeDuration = 0.1;

// Chinese titles when the chosen localization's code starts with zh, English titles otherwise.
bool userLanguageIsChinese()
{
    const QString loc = Localization::shared().localizationForLanguages(Localization::preferredLanguages());
    return loc.startsWith(QLatin1String("zh"));
}
} // namespace

// By default a responder offers no actions, so it shows no menu unless it overrides this.
bool UIResponderStandardEditActions::canPerformAction(UIMenuAction, QObject*)
{
    return false;
}
void UIResponderStandardEditActions::cut(QObject*) {}
void UIResponderStandardEditActions::copy(QObject*) {}
void UIResponderStandardEditActions::paste(QObject*) {}
void UIResponderStandardEditActions::select(QObject*) {}
void UIResponderStandardEditActions::selectAll(QObject*) {}

UIMenuController::UIMenuController() = default;

UIMenuController& UIMenuController::sharedMenuController()
{
    // Created on first use and never deleted; the whole application shares this one menu.
    static UIMenuController* controller = new UIMenuController();
    return *controller;
}

QString UIMenuController::titleForAction(UIMenuAction action)
{
    const bool zh = userLanguageIsChinese();
    switch (action) {
    case UIMenuAction::Cut:
        return zh ? QStringLiteral("剪切") : QStringLiteral("Cut");
    case UIMenuAction::Copy:
        return zh ? QStringLiteral("拷贝") : QStringLiteral("Copy");
    case UIMenuAction::Paste:
        return zh ? QStringLiteral("粘贴") : QStringLiteral("Paste");
    case UIMenuAction::Select:
        return zh ? QStringLiteral("选择") : QStringLiteral("Select");
    case UIMenuAction::SelectAll:
        return zh ? QStringLiteral("全选") : QStringLiteral("Select All");
    }
    return QString();
}

void UIMenuController::setTargetRect(const QRectF& rect, UIView* view)
{
    m_targetRect = rect;
    m_targetView = view;
}

bool UIMenuController::isMenuVisible() const
{
    // Counts as visible only while the responder it was shown for still holds first responder.
    return m_menu && UIResponder::currentFirstResponder() == m_shownFor;
}

UIResponderStandardEditActions* UIMenuController::editTarget() const
{
    return dynamic_cast<UIResponderStandardEditActions*>(UIResponder::currentFirstResponder());
}

void UIMenuController::setMenuVisible(bool visible, bool animated)
{
    if (!visible) {
        hide(animated);
        return;
    }
    // Asked again while it shows for the same responder (a long press reports every change).
    if (isMenuVisible())
        return;
    // Removes at once any menu still showing for another responder, and clears the action list.
    hide(false);
    UIResponderStandardEditActions* target = editTarget();
    // Needs a first responder with edit actions and a target view from setTargetRect.
    if (!target || !m_targetView)
        return;
    UIView* root = m_targetView->rootView();
    if (!root)
        return;
    // Asked in this fixed order, which is also the order of the buttons from left to right.
    for (UIMenuAction a : {UIMenuAction::Cut, UIMenuAction::Copy, UIMenuAction::Paste, UIMenuAction::Select,
                           UIMenuAction::SelectAll})
        if (target->canPerformAction(a, this))
            m_actions.append(a);
    if (m_actions.isEmpty())
        return;

    auto* menu = new UIView();
    menu->setBackgroundColor(UIColor::colorWithWhite(0.1, 0.92));
    menu->setCornerRadius(7);
    const QFont font = UIFont::systemFontOfSize(14);
    const QFontMetricsF metrics(font);
    double x = 0;
    for (int i = 0; i < m_actions.size(); ++i) {
        const UIMenuAction action = m_actions[i];
        const QString title = titleForAction(action);
        // Each button is as wide as its title plus padding on both sides. For example, a 30-point
        // title gives 54.
        const double w = std::ceil(metrics.horizontalAdvance(title)) + 2 * kItemPadding;
        auto* item = new UIButton(QRectF(x, 0, w, kItemHeight));
        item->setTitle(title, UIControlStateNormal);
        item->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        item->setTitleColor(UIColor::lightGrayColor(), UIControlStateHighlighted);
        item->titleLabel()->setFont(font);
        // The handler goes through performMenuAction, which checks the action again at the time of
        // the tap.
        item->addTarget([this, action](UIControl*) { performMenuAction(action); }, UIControlEventTouchUpInside, this);
        menu->addSubview(item);
        x += w;
        // A one-point separator sits between buttons, inset six points at top and bottom, so x
        // ends as the bubble's total width.
        if (i + 1 < m_actions.size()) {
            auto* line = new UIView(QRectF(x, 6, 1, kItemHeight - 12));
            line->setBackgroundColor(UIColor::colorWithWhite(1, 0.3));
            line->setUserInteractionEnabled(false);
            menu->addSubview(line);
            x += 1;
        }
    }
    // Above the target when it fits, else below; always inside the outermost view.
    const QRectF pointAt = m_targetView->convertRectToView(m_targetRect, root);
    const QRectF area = root->bounds();
    double left = pointAt.center().x() - x / 2;
    // Centred on the target, then pulled inside the margins. The max keeps the range valid when
    // the bubble is wider than the area, pinning it to the left margin. For example, in a 320-wide
    // area, a 200-wide bubble centred at 20 starts at 4.
    left = std::clamp(left, area.left() + kEdgeMargin, std::max(area.left() + kEdgeMargin, area.right() - kEdgeMargin - x));
    double top = pointAt.top() - kGap - kItemHeight;
    // When placing the bubble above would cross the top margin, it goes below the target instead.
    if (top < area.top() + kEdgeMargin)
        top = pointAt.bottom() + kGap;
    menu->setFrame(QRectF(left, top, x, kItemHeight));
    root->addSubview(menu);
    m_menu = menu;
    // Records the responder, so a later change of first responder hides the menu.
    m_shownFor = UIResponder::currentFirstResponder();
    if (animated) {
        menu->setAlpha(0);
        UIView::animateWithDuration(kFadeDuration, [menu] { menu->setAlpha(1); });
    }
    // The application-wide filter is installed at most once; hide removes it.
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
}

void UIMenuController::hide(bool animated)
{
    // State is cleared before the view is removed, so the menu counts as hidden even while it
    // fades out.
    m_actions.clear();
    m_shownFor = nullptr;
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    // The fade blocks capture a QPointer, so a view destroyed mid-fade is skipped.
    QPointer<UIView> menu = m_menu;
    m_menu = nullptr;
    if (!menu)
        return;
    if (!animated) {
        menu->removeFromSuperview();
        return;
    }
    UIView::animateWithDuration(kFadeDuration, [menu] { menu->setAlpha(0); }, [menu](bool) {
        if (menu)
            menu->removeFromSuperview();
    });
}

void UIMenuController::performMenuAction(UIMenuAction action)
{
    UIResponderStandardEditActions* target = editTarget();
    // Read before hide, which empties the list of offered actions.
    const bool offered = m_actions.contains(action);
    hide(true);
    // The action must have been offered and must still be allowed at the moment of the tap.
    if (!target || !offered || !target->canPerformAction(action, this))
        return;
    switch (action) {
    case UIMenuAction::Cut:
        target->cut(this);
        break;
    case UIMenuAction::Copy:
        target->copy(this);
        break;
    case UIMenuAction::Paste:
        target->paste(this);
        break;
    case UIMenuAction::Select:
        target->select(this);
        break;
    case UIMenuAction::SelectAll:
        target->selectAll(this);
        break;
    }
}

bool UIMenuController::eventFilter(QObject* watched, QEvent* event)
{
    // A press outside the bubble hides it and goes on to whatever it was aimed at.
    if (event->type() == QEvent::MouseButtonPress && m_menu) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The press's global position is mapped into the bubble's own coordinates before the test.
        const QPointF inMenu = m_menu->mapFromGlobal(mouse->globalPosition());
        if (!QRectF(m_menu->rect()).contains(inMenu))
            hide(true);
    } else if (m_menu && UIResponder::currentFirstResponder() != m_shownFor) {
        hide(false);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
