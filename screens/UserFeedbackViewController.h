#pragma once
// The feedback screen: the user's messages to the maker and the maker's replies, oldest at the
// top (the user's on the right, the replies on the left, as plain text), and one field with a
// send button at the bottom. A message that cannot be sent stays in the field and an alert
// says so. The close button hands the screen's presenter to the close block, which the
// feedback manager sets.
//
// Made by UserFeedbackMgr with the service client and the conversation already loaded, and
// shown as the root of a navigation controller. Main thread.

#include "core/VXDBaseViewController.h"

#include "platform/services/FeedbackService.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"

#include <QList>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>

class UserFeedbackViewController : public VXDBaseViewController,
                                   public platform::UITableViewDataSource,
                                   public platform::UITableViewDelegate,
                                   public platform::UITextFieldDelegate {
    Q_OBJECT

public:
    using CloseBlock = std::function<void(const std::shared_ptr<platform::UIViewController>& parent)>;
    static constexpr double kInputBarHeight = 56;

    UserFeedbackViewController(std::shared_ptr<platform::FeedbackService> kit, QList<platform::FeedbackMessage> messages);
    ~UserFeedbackViewController() override;

    void setCloseBlock(CloseBlock block) { m_closeBlock = std::move(block); }

    void viewDidLoad() override;

    // ---- actions -------------------------------------------------------------------------
    void OnCloseButtonClicked(platform::UIControl* sender);
    void OnSendButtonClicked(platform::UIControl* sender);
    void OnMessageFieldEditChanged(platform::UIControl* sender);

    const QList<platform::FeedbackMessage>& messages() const { return m_messages; }
    bool isSending() const { return m_sending; }
    platform::UITableView* messageTable() const { return m_table.data(); }
    platform::UITextField* messageField() const { return m_field.data(); }
    platform::UIButton* sendButton() const { return m_sendButton.data(); }
    platform::UIButton* closeButton() const { return m_closeButton.data(); }
    platform::UILabel* emptyLabel() const { return m_emptyLabel.data(); }

    // ---- table ---------------------------------------------------------------------------
    int64_t tableViewNumberOfRowsInSection(platform::UITableView* tableView, int64_t section) override;
    platform::UITableViewCell* tableViewCellForRowAtIndexPath(platform::UITableView* tableView,
                                                              const platform::NSIndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(platform::UITableView* tableView, const platform::NSIndexPath& indexPath) override;
    bool textFieldShouldReturn(platform::UITextField* textField) override;

private:
    void setupLayout();
    void reloadMessages();
    void showMessages(const QList<platform::FeedbackMessage>& messages);
    void updateSendButton();
    void placeInputBar(double keyboardHeight);

    std::shared_ptr<platform::FeedbackService> m_kit;
    QList<platform::FeedbackMessage> m_messages;
    CloseBlock m_closeBlock;
    bool m_sending = false;
    QPointer<platform::UITableView> m_table;
    QPointer<platform::UIView> m_inputBar;
    QPointer<platform::UITextField> m_field;
    QPointer<platform::UIButton> m_sendButton;
    QPointer<platform::UIButton> m_closeButton;
    QPointer<platform::UILabel> m_emptyLabel;
};
