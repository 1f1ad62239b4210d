#pragma once
// The alert every screen uses to ask or tell the user something: a title, a message, the
// alert or action-sheet style, at most one cancel and one destructive button, any number of
// default buttons told apart by tag, optional text fields, and a block per button. It wraps
// the platform's alert controller (drawn inside the window; showing it never blocks).
//
// Alerts live in a std::shared_ptr (make them with std::make_shared). While one is showing it
// keeps itself alive, so its blocks run even when the caller kept no reference; after a
// button's block has run, or after closeAlertViewAnimated, only the callers' references count.

#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// The record kept for each default button.
class QNCompatibleAlertButton {
public:
    using Action = std::function<void()>;

    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    const Action& buttonAction() const { return m_buttonAction; }
    void setButtonAction(Action action) { m_buttonAction = std::move(action); }
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    // Kept for callers; the alert neither sets nor reads it.
    bool enable() const { return m_enable; }
    void setEnable(bool enable) { m_enable = enable; }
    std::shared_ptr<platform::UIAlertAction> uialertaction() const { return m_uialertaction; }
    void setUialertaction(const std::shared_ptr<platform::UIAlertAction>& action) { m_uialertaction = action; }

private:
    int64_t m_tag = 0;
    Action m_buttonAction;
    QString m_title;
    bool m_enable = false;
    std::shared_ptr<platform::UIAlertAction> m_uialertaction;
};

class QNCompatibleAlert : public std::enable_shared_from_this<QNCompatibleAlert> {
public:
    using Action = std::function<void()>;
    using Completion = std::function<void()>;

    // Style 1 is an alert; any other value an action sheet.
    QNCompatibleAlert(const QString& title, const QString& message, int64_t style);
    QNCompatibleAlert() = delete;
    ~QNCompatibleAlert();
    QNCompatibleAlert(const QNCompatibleAlert&) = delete;
    QNCompatibleAlert& operator=(const QNCompatibleAlert&) = delete;

    // The controller, made on first use with the title, the message and the style.
    std::shared_ptr<platform::UIAlertController> alertcontroller();
    void setAlertcontroller(const std::shared_ptr<platform::UIAlertController>& controller);
    // The platform's alert style (1, alert) for style 1, otherwise 0 (action sheet).
    static int64_t uialertStyleFrom(int64_t style);

    // True (1) when a cancel button exists already; nothing changes then. False after adding.
    bool addCancelButtonTitle(const QString& title, Action action);
    bool addDestructiveButtonTitle(const QString& title, Action action);
    // 1 when a default button with the tag exists (nothing added), -1 after adding.
    int64_t addDefaultButtonTitle(const QString& title, int64_t tag, Action action);
    std::shared_ptr<QNCompatibleAlertButton> defaultButtonWithTag(int64_t tag) const;
    void defaultButtonTag(int64_t tag, bool enable);

    // Alerts only: an action sheet has no text fields, so both answer null for one.
    platform::UITextField* addTextFieldWithTag(int64_t tag);
    platform::UITextField* textfieldWithTag(int64_t tag);

    void showOnViewController(const std::shared_ptr<platform::UIViewController>& controller, bool animated,
                              Completion completion = {});
    void closeAlertViewAnimated(bool animated, Completion completion = {});
    bool isAlertViewShowing() const { return m_isAlertViewShowing; }

    void setAttributedStringForAlertTitle(const platform::NSAttributedString& title);
    void setAttributedStringForAlertMessage(const platform::NSAttributedString& message);

    // Element 0 and element 1 of yf_viewArray of the controller's view.
    platform::UILabel* titleLabel();
    platform::UILabel* messageLabel();
    void setTitleLabel(platform::UILabel* label) { m_titleLabel = label; }
    void setMessageLabel(platform::UILabel* label) { m_messageLabel = label; }
    // Depth first in subview order: the subviews of the first view that has a label among
    // its direct subviews; empty when there is none.
    static QList<platform::UIView*> yf_viewArray(platform::UIView* view);

    // A slot for an older-style alert view; nothing fills it.
    platform::UIView* alertview() const { return m_alertview.data(); }
    void setAlertview(platform::UIView* view) { m_alertview = view; }

    QString mTitle;
    QString mMessage;
    int64_t mStyle;
    int64_t mTextfieldCount = 0;
    std::shared_ptr<platform::UIAlertAction> cancelAction;
    Action mCancelButtonAct;
    std::shared_ptr<platform::UIAlertAction> destructiveAction;
    Action mDestructiveButtonAct;
    QList<std::shared_ptr<QNCompatibleAlertButton>> mDefaultButtonArray;

private:
    void runDefaultButtons(const platform::UIAlertAction* tapped);
    void buttonDone();

    std::shared_ptr<platform::UIAlertController> mAlertcontroller;
    QPointer<platform::UIView> m_alertview;
    QPointer<platform::UILabel> m_titleLabel;
    QPointer<platform::UILabel> m_messageLabel;
    bool m_isAlertViewShowing = false;
    // Held while showing, so that the blocks outlive a caller that kept no reference.
    std::shared_ptr<QNCompatibleAlert> m_selfWhileShowing;
};
