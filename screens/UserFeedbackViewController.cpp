/*
 * Shows a feedback conversation as a table of bubble rows above an input bar, and sends new text
 * through the service it was given. viewDidLoad calls setupLayout first, because the table, field
 * and buttons it creates are used later without null checks; it then wires the delegates and fills
 * the table from the constructor's messages. A send sets m_sending, which keeps the button
 * disabled until the service answers. A successful send fetches the whole conversation again
 * through reloadMessages, and that result replaces m_messages. Row heights and cell layout both
 * come from textSize, so they agree for the same table width.
 */
#include "screens/UserFeedbackViewController.h"

#include "screens/UserPageKit.h"

#include "core/QNCompatibleAlert.h"
#include "core/QNDateHelper.h"
#include "core/VextoraSystem.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UINavigationController.h"

#include <algorithm>

using namespace platform;

namespace {

// These spacings are used both by the row height in tableViewHeightForRowAtIndexPath and by the
// frames in BubbleCell::layoutSubviews, so changing one here keeps rows and bubbles the same
// height.
constexpr double kBubblePadding = 10;
constexpr double kCaptionHeight = 18;
constexpr double kRowGap = 12;
constexpr double kSideMargin = 12;
// Used for the root view, the table and each cell, so rows have the same background as the table.
const QColor kBackground(0xf4, 0xf6, 0xf8);

// The same font measures text in textSize and draws it in the bubble label; if they differed,
// measured heights would not match drawn ones.
QFont messageFont()
{
    return UIFont::systemFontOfSize(15);
}

// Floors 70% of the table width, then takes off the padding on both sides: a 375-wide table gives
// floor(262.5) = 262, and 262 - 20 = 242.
double bubbleTextWidth(double tableWidth)
{
    return std::floor(tableWidth * 0.7) - 2 * kBubblePadding;
}

// The size of a message's text in its bubble.
QSizeF textSize(const QString& text, double tableWidth)
{
    // A throwaway label set up like the bubble's text label (same font, unlimited lines) is used,
    // so the measured size matches what the cell draws.
    UILabel measure;
    measure.setFont(messageFont());
    measure.setNumberOfLines(0);
    // Empty text is measured as one space, so an empty message still gets one line of height
    // rather than zero.
    measure.setText(text.isEmpty() ? QStringLiteral(" ") : text);
    const double maxWidth = bubbleTextWidth(tableWidth);
    // A height of 0 leaves the height open while the width caps each line, so long text wraps onto
    // more lines.
    QSizeF size = measure.sizeThatFits(QSizeF(maxWidth, 0));
    // Both sides are rounded up to whole points so no line is clipped, but the width never goes
    // past maxWidth.
    size.setWidth(std::min(std::ceil(size.width()), maxWidth));
    size.setHeight(std::ceil(size.height()));
    return size;
}

// One message: a caption (who and when) over a bubble, the user's on the right.
class BubbleCell : public UITableViewCell {
public:
    // This reuse identifier must match the one dequeued in tableViewCellForRowAtIndexPath, or
    // cells are never reused. The subviews are built once here, and show only changes their
    // content.
    BubbleCell() : UITableViewCell(UITableViewCellStyle::Default, QStringLiteral("FeedbackBubble"))
    {
        setSelectionStyle(UITableViewCellSelectionStyle::None);
        setBackgroundColor(kBackground);
        contentView()->setBackgroundColor(kBackground);
        auto* caption = new UILabel();
        caption->setFont(UIFont::systemFontOfSize(11));
        caption->setTextColor(UIColor::colorWithHex(0x9aa5b1));
        contentView()->addSubview(caption);
        m_caption = caption;
        auto* bubble = new UIView();
        bubble->setCornerRadius(10);
        contentView()->addSubview(bubble);
        m_bubble = bubble;
        auto* text = new UILabel();
        text->setFont(messageFont());
        text->setNumberOfLines(0);
        bubble->addSubview(text);
        m_text = text;
    }

    // Stores the measured text size and the side in fields, and layoutSubviews positions the views
    // from them. tableWidth must be the width the height callback used, so that the bubble fits
    // its row.
    void show(const FeedbackMessage& message, double tableWidth)
    {
        m_fromService = message.fromService;
        const QString who = message.fromService ? TZLocalizedString(QStringLiteral("Feedback_ServiceName"))
                                                : TZLocalizedString(QStringLiteral("Feedback_Me"));
        const QString when = QNDateHelper::stringFromDate(message.time.toLocalTime(), QStringLiteral("yyyy/MM/dd HH:mm"));
        // When the date helper gives no text, the caption is only the sender, without the two
        // trailing spaces.
        m_caption->setText(when.isEmpty() ? who : who + QStringLiteral("  ") + when);
        m_caption->setTextAlignment(message.fromService ? NSTextAlignment::Left : NSTextAlignment::Right);
        m_text->setText(message.text);
        m_text->setTextColor(message.fromService ? UIColor::colorWithHex(0x222222) : UIColor::whiteColor());
        // Service bubbles are light with dark text. The user's bubbles use the bar colour with
        // white text.
        m_bubble->setBackgroundColor(message.fromService ? UIColor::colorWithHex(0xe9edf1) : UserPageKit::barColour());
        m_textSize = textSize(message.text, tableWidth);
        // Positioning is left to layoutSubviews, which runs once the cell has its final width.
        setNeedsLayout();
    }

    void layoutSubviews() override
    {
        UITableViewCell::layoutSubviews();
        const double width = contentView()->frameWidth();
        // The caption starts half a row gap below the top of the row and spans the width between
        // the side margins.
        m_caption->setFrame(QRectF(kSideMargin, kRowGap / 2, width - 2 * kSideMargin, kCaptionHeight));
        const QSizeF bubble(m_textSize.width() + 2 * kBubblePadding, m_textSize.height() + 2 * kBubblePadding);
        // Service messages sit at the left margin and the user's at the right. For a 375-wide
        // content view and a 122-wide bubble, x = 375 - 12 - 122 = 241.
        const double x = m_fromService ? kSideMargin : width - kSideMargin - bubble.width();
        // The bubble's top is 6 + 18 + 2 = 26. Adding the bubble height and the other half gap
        // gives the row height from tableViewHeightForRowAtIndexPath.
        m_bubble->setFrame(QRectF(QPointF(x, kRowGap / 2 + kCaptionHeight + 2), bubble));
        // The frame is relative to the bubble, so the text is inset by the padding on every side.
        m_text->setFrame(QRectF(QPointF(kBubblePadding, kBubblePadding), m_textSize));
    }

private:
    // Guarded pointers to the subviews; they become null if those views are destroyed.
    QPointer<UILabel> m_caption;
    QPointer<UIView> m_bubble;
    QPointer<UILabel> m_text;
    QSizeF m_textSize;
    bool m_fromService = false;
};

} // namespace

// Only stores the service and the first conversation; no views exist until viewDidLoad.
UserFeedbackViewController::UserFeedbackViewController(std::shared_ptr<FeedbackService> kit, QList<FeedbackMessage> messages)
    : m_kit(std::move(kit)), m_messages(std::move(messages))
{
}

UserFeedbackViewController::~UserFeedbackViewController() = default;

void UserFeedbackViewController::setupLayout()
{
    UIView* root = view();
    root->setBackgroundColor(kBackground);
    const double width = root->frameWidth();
    const double height = root->frameHeight();
    const double top = UserPageKit::topBarHeight();

    UILabel* title = nullptr;
    UIButton* close = nullptr;
    // Both out-pointers are passed, so addTopBar fills title and close, and they are used straight
    // after.
    UserPageKit::addTopBar(root, &title, &close, QStringLiteral("UserPageClose"));
    title->setText(TZLocalizedString(QStringLiteral("Feedback_Title")));
    setPageTitleLabel(title);
    m_closeButton = close;

    // The table fills the space between the top bar and the input bar; placeInputBar later resizes
    // it when the keyboard moves.
    auto* table = new UITableView(QRectF(0, top, width, height - top - kInputBarHeight));
    table->setBackgroundColor(kBackground);
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    table->setAllowsSelection(false);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(table);
    m_table = table;

    // Lies over the table area; showMessages hides it whenever there is at least one message.
    auto* empty = new UILabel(QRectF(30, top + 80, width - 60, 60));
    empty->setNumberOfLines(0);
    empty->setTextAlignment(NSTextAlignment::Center);
    empty->setFont(UIFont::systemFontOfSize(15));
    empty->setTextColor(UIColor::colorWithHex(0x9aa5b1));
    empty->setText(TZLocalizedString(QStringLiteral("Feedback_Empty")));
    root->addSubview(empty);
    m_emptyLabel = empty;

    auto* bar = new UIView(QRectF(0, height - kInputBarHeight, width, kInputBarHeight));
    bar->setBackgroundColor(UIColor::whiteColor());
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    auto* line = new UIView(QRectF(0, 0, width, 1));
    line->setBackgroundColor(UIColor::colorWithHex(0xd5dbe1));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    bar->addSubview(line);
    // The field is width - 100 wide, which leaves room for the 68-wide send button at width - 80
    // and the margins.
    auto* field = new UITextField(QRectF(12, 10, width - 100, kInputBarHeight - 20));
    field->setPlaceholder(TZLocalizedString(QStringLiteral("Feedback_Placeholder")));
    field->setFont(UIFont::systemFontOfSize(15));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    field->setReturnKeyType(UIReturnKeyType::Send);
    bar->addSubview(field);
    m_field = field;
    auto* send = UserPageKit::makeMainButton(QRectF(width - 80, 10, 68, kInputBarHeight - 20),
                                             TZLocalizedString(QStringLiteral("Feedback_Send")));
    bar->addSubview(send);
    m_sendButton = send;
    root->addSubview(bar);
    m_inputBar = bar;

    close->addTarget([this](UIControl* s) { OnCloseButtonClicked(s); }, UIControlEventTouchUpInside, this);
    send->addTarget([this](UIControl* s) { OnSendButtonClicked(s); }, UIControlEventTouchUpInside, this);
    // Editing changes re-check the send button on every keystroke.
    field->addTarget([this](UIControl* s) { OnMessageFieldEditChanged(s); }, UIControlEventEditingChanged, this);

    // When the keyboard shows, the input bar rises by the fixed keyboard height; when it hides,
    // the bar goes back to the bottom.
    addNotificationObserver(UIKeyboardWillShowNotification, [this](const Notification&) { placeInputBar(UIKeyboard::kHeight); });
    addNotificationObserver(UIKeyboardWillHideNotification, [this](const Notification&) { placeInputBar(0); });
}

void UserFeedbackViewController::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    setupLayout();
    // The delegates are set only after setupLayout, because m_table and m_field are created there.
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_field->setDelegate(this);
    // Shows the messages given to the constructor; showMessages assigns them to m_messages again.
    showMessages(m_messages);
    // The new field is empty, so this starts with send disabled.
    updateSendButton();
}

void UserFeedbackViewController::placeInputBar(double keyboardHeight)
{
    // Does nothing if the input bar has not been built yet.
    if (!m_inputBar)
        return;
    const double height = view()->frameHeight();
    const double top = UserPageKit::topBarHeight();
    // For example, a view 800 high with a 300 keyboard and the 56 bar gives a bar top of 444, and
    // the table then runs from top down to 444.
    const double barTop = height - keyboardHeight - kInputBarHeight;
    // The animation block captures guarded copies, so a view destroyed before the block runs is
    // skipped.
    QPointer<UIView> bar(m_inputBar);
    QPointer<UITableView> table(m_table);
    UIView::animateWithDuration(UIKeyboard::kAnimationDuration, [=] {
        if (bar)
            bar->setFrame(QRectF(0, barTop, bar->frameWidth(), kInputBarHeight));
        if (table)
            table->setFrame(QRectF(0, top, table->frameWidth(), std::max(0.0, barTop - top)));
    });
}

void UserFeedbackViewController::showMessages(const QList<FeedbackMessage>& messages)
{
    m_messages = messages;
    m_table->reloadData();
    m_emptyLabel->setHidden(!m_messages.isEmpty());
    if (!m_messages.isEmpty()) {
        // Layout is forced before scrolling, so the table knows its row heights and the scroll
        // reaches the true last row.
        m_table->layoutIfNeeded();
        // Row count - 1 in section 0 is the last message, which is scrolled to the bottom without
        // animation.
        m_table->scrollToRowAtIndexPath(NSIndexPath(0, m_messages.size() - 1), UITableViewScrollPosition::Bottom, false);
    }
}

void UserFeedbackViewController::reloadMessages()
{
    // The fetch answers later; the guarded pointer makes the callback do nothing if the controller
    // is gone by then.
    QPointer<UserFeedbackViewController> self(this);
    m_kit->getMessages([self](const QList<FeedbackMessage>& messages, const std::optional<FeedbackError>& error) {
        // On an error, the table keeps the messages it already shows.
        if (self && !error)
            self->showMessages(messages);
    });
}

void UserFeedbackViewController::updateSendButton()
{
    // Enabled only while no send is running and the field holds something other than whitespace.
    m_sendButton->setEnabled(!m_sending && !m_field->text().trimmed().isEmpty());
}

void UserFeedbackViewController::OnMessageFieldEditChanged(UIControl* sender)
{
    Q_UNUSED(sender);
    updateSendButton();
}

bool UserFeedbackViewController::textFieldShouldReturn(UITextField* textField)
{
    Q_UNUSED(textField);
    // The return key sends only under the same rule as the button and always returns true.
    if (m_sendButton->isEnabled())
        OnSendButtonClicked(m_sendButton);
    return true;
}

void UserFeedbackViewController::OnSendButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    const QString text = m_field->text().trimmed();
    // The button's rule is checked again, because this method is also reached from the return key.
    if (m_sending || text.isEmpty())
        return;
    // Set before the request, so another tap or return while waiting is ignored.
    m_sending = true;
    updateSendButton();
    QPointer<UserFeedbackViewController> self(this);
    m_kit->sendMessage(text, [self, text](const std::optional<FeedbackError>& error) {
        if (!self)
            return;
        // Cleared first in both outcomes, so that updateSendButton can enable the button again.
        self->m_sending = false;
        if (error) {
            // The message stays in the field for another try.
            self->updateSendButton();
            auto alert = std::make_shared<QNCompatibleAlert>(QString(), TZLocalizedString(QStringLiteral("Feedback_SendFailed")), 1);
            alert->addCancelButtonTitle(TZLocalizedString(QStringLiteral("OK")), nullptr);
            alert->showOnViewController(self->shared_from_this(), true);
            return;
        }
        // The field is cleared only if it still holds the sent text, so anything typed while the
        // send was running is kept.
        if (self->m_field->text().trimmed() == text)
            self->m_field->setText(QString());
        self->updateSendButton();
        // The sent message appears only through this new fetch; it is never added to the list
        // locally.
        self->reloadMessages();
    });
}

void UserFeedbackViewController::OnCloseButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    // The keyboard is dismissed before the screen is handed off for closing.
    m_field->resignFirstResponder();
    // Uses this controller's presenter or, if there is none, the presenter of its navigation
    // controller; the result may still be null.
    std::shared_ptr<UIViewController> parent = presentingViewController();
    if (!parent)
        if (auto* navigation = navigationController())
            parent = navigation->presentingViewController();
    // The close block does the closing; without one, the button only dismisses the keyboard.
    if (m_closeBlock)
        m_closeBlock(parent);
}

// ---- table ---------------------------------------------------------------------------------------

int64_t UserFeedbackViewController::tableViewNumberOfRowsInSection(UITableView*, int64_t)
{
    // One row per message, in list order.
    return m_messages.size();
}

UITableViewCell* UserFeedbackViewController::tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& ip)
{
    // Takes a cell from the table's reuse pool by the identifier BubbleCell gives itself, and
    // makes a new one when the pool is empty.
    auto* cell = static_cast<BubbleCell*>(tableView->dequeueReusableCellWithIdentifier(QStringLiteral("FeedbackBubble")));
    if (!cell)
        cell = new BubbleCell();
    // Rows outside the list return the cell without filling it, rather than reading past the end.
    if (ip.row >= 0 && ip.row < m_messages.size())
        cell->show(m_messages[ip.row], tableView->frameWidth());
    return cell;
}

double UserFeedbackViewController::tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& ip)
{
    if (ip.row < 0 || ip.row >= m_messages.size())
        return 0;
    // Text height + 20 padding + 18 caption + 2 + 12 row gap; for example, text 36 high gives a
    // row of 88.
    return textSize(m_messages[ip.row].text, tableView->frameWidth()).height() + 2 * kBubblePadding + kCaptionHeight + 2 + kRowGap;
}
