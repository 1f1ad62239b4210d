#pragma once
// The shared edit menu: a dark bubble of commands (Cut, Copy, Paste, Select, Select All)
// pointing at a target rectangle of a view. It offers the commands the current first responder
// says it can perform (UIResponderStandardEditActions) and sends the chosen one to it. A touch
// anywhere outside the bubble, or a change of first responder, hides it. Main thread only; the
// controller lives for the process.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

namespace platform {

class UIView;
class UIResponder;

enum class UIMenuAction { Cut, Copy, Paste, Select, SelectAll };

// What a responder offers the edit menu. A responder that does not derive from this offers
// nothing; every command is refused unless canPerformAction says otherwise.
class UIResponderStandardEditActions {
public:
    virtual ~UIResponderStandardEditActions() = default;
    virtual bool canPerformAction(UIMenuAction action, QObject* sender);
    virtual void cut(QObject* sender);
    virtual void copy(QObject* sender);
    virtual void paste(QObject* sender);
    virtual void select(QObject* sender);
    virtual void selectAll(QObject* sender);
};

class UIMenuController : public QObject {
    Q_OBJECT

public:
    static UIMenuController& sharedMenuController();

    // The rectangle, in `view`'s coordinates, the menu points at.
    void setTargetRect(const QRectF& rect, UIView* view);
    QRectF targetRect() const { return m_targetRect; }
    UIView* targetView() const { return m_targetView.data(); }

    bool isMenuVisible() const;
    // Showing builds the menu from the first responder's commands; with none, nothing shows.
    void setMenuVisible(bool visible, bool animated);
    // The commands of the menu on screen, in the order shown.
    QList<UIMenuAction> menuActions() const { return m_actions; }
    // The bubble while the menu is visible.
    UIView* menuView() const { return m_menu.data(); }
    // What tapping a command does: the menu hides, then the first responder performs it.
    void performMenuAction(UIMenuAction action);

    // The command's title in the user's language.
    static QString titleForAction(UIMenuAction action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UIMenuController();
    void hide(bool animated);
    UIResponderStandardEditActions* editTarget() const;

    QRectF m_targetRect;
    QPointer<UIView> m_targetView;
    QPointer<UIView> m_menu;
    QList<UIMenuAction> m_actions;
    UIResponder* m_shownFor = nullptr;
    bool m_filtering = false;
};

} // namespace platform
