#pragma once
// Alerts and action sheets, drawn inside the window over a dimmed screen: a title, a message,
// text fields (alerts only) and a button per action. Presenting one never blocks: the code
// that presents it goes on, and each action's handler runs when its button has been tapped
// and the alert has gone. One tap is taken; further taps while it goes are ignored.
//
// Alerts put two actions side by side (cancel on the left) and stack three or more; action
// sheets stack theirs with the cancel action apart at the bottom. At most one cancel action.

#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>

namespace platform {

class UIAlertController;

enum class UIAlertControllerStyle { ActionSheet = 0, Alert = 1 };
enum class UIAlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

class UIAlertAction : public std::enable_shared_from_this<UIAlertAction> {
public:
    using Handler = std::function<void(UIAlertAction* action)>;

    static std::shared_ptr<UIAlertAction> actionWithTitle(const QString& title, UIAlertActionStyle style, Handler handler);
    UIAlertAction(const QString& title, UIAlertActionStyle style, Handler handler);

    QString title() const { return m_title; }
    UIAlertActionStyle style() const { return m_style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Toolkit internals.
    const Handler& handler() const { return m_handler; }
    void setButton(UIButton* button);
    UIButton* button() const { return m_button.data(); }

private:
    QString m_title;
    UIAlertActionStyle m_style;
    Handler m_handler;
    bool m_enabled = true;
    QPointer<UIButton> m_button;
};

class UIAlertController : public UIViewController {
    Q_OBJECT

public:
    static std::shared_ptr<UIAlertController> alertControllerWithTitle(const QString& title, const QString& message,
                                                                       UIAlertControllerStyle style);
    UIAlertController(const QString& title, const QString& message, UIAlertControllerStyle style);
    ~UIAlertController() override;

    UIAlertControllerStyle preferredStyle() const { return m_style; }
    void setTitle(const QString& title) override;
    QString message() const { return m_message; }
    void setMessage(const QString& message);
    void setAttributedTitle(const NSAttributedString& title);
    void setAttributedMessage(const NSAttributedString& message);

    // False (and nothing added) for a second cancel action.
    bool addAction(const std::shared_ptr<UIAlertAction>& action);
    QList<std::shared_ptr<UIAlertAction>> actions() const { return m_actions; }
    std::shared_ptr<UIAlertAction> preferredAction() const { return m_preferred; }
    void setPreferredAction(const std::shared_ptr<UIAlertAction>& action);
    // Alerts only: false (and nothing added) for an action sheet.
    bool addTextFieldWithConfigurationHandler(const std::function<void(UITextField*)>& configure);
    QList<UITextField*> textFields() const;

    UILabel* titleLabel() const { return m_titleLabel.data(); }
    UILabel* messageLabel() const { return m_messageLabel.data(); }
    UIButton* buttonForAction(const UIAlertAction* action) const;
    // What tapping an action's button does (tests may call it).
    void performAction(UIAlertAction* action);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void rebuildButtons();
    void layoutAlert();
    void layoutSheet();
    double layoutTitleAndMessage(double inner, double topMargin, double bottomMargin);

    UIAlertControllerStyle m_style;
    QString m_message;
    QList<std::shared_ptr<UIAlertAction>> m_actions;
    std::shared_ptr<UIAlertAction> m_preferred;
    QList<std::function<void(UITextField*)>> m_pendingFields;
    QList<QPointer<UITextField>> m_textFields;
    QPointer<UIView> m_box;       // the alert, or the sheet's group of actions
    QPointer<UIView> m_cancelBox; // the sheet's separate cancel button
    QPointer<UILabel> m_titleLabel;
    QPointer<UILabel> m_messageLabel;
    QList<QPointer<UIView>> m_separators;
    bool m_handled = false;
    QList<uint64_t> m_keyboardObservers;
};

} // namespace platform
