/*
 * Builds the lost-password screen in code and wires its controls. loadView makes a white,
 * screen-sized control as the root, and viewDidLoad then lays out the top bar, the hint text and
 * the account field on it. The back button only asks the weakly held delegate to close the screen,
 * and a touch on the bare background dismisses the keyboard. The field's return key passes its
 * text to the shared account model.
 */
#include "screens/LostPasswordView.h"

#include "screens/PDAccount.h"
#include "screens/UserPageKit.h"

#include "core/VextoraSystem.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

using namespace platform;

LostPasswordView::LostPasswordView() = default;
LostPasswordView::~LostPasswordView() = default;

void LostPasswordView::loadView()
{
    // The root is a UIControl rather than a plain view so that it can take the touch-down target
    // added in setupLayout.
    auto* root = new UIControl(QRectF(QPointF(0, 0), DeviceInfo::screenSize()));
    root->setBackgroundColor(UIColor::whiteColor());
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(root);
}

void LostPasswordView::setupLayout()
{
    // Safe only because loadView set a UIControl as the root; setupLayout must therefore run after
    // the view is loaded.
    auto* root = static_cast<UIControl*>(view());
    const double width = root->frameWidth();
    const double top = UserPageKit::topBarHeight();

    UILabel* title = nullptr;
    UIButton* back = nullptr;
    // addTopBar hands back the title label and back button through the out-parameters; they are
    // used unchecked right after.
    UserPageKit::addTopBar(root, &title, &back, QStringLiteral("UserPageBack"));
    title->setText(TZLocalizedString(QStringLiteral("LostPassword_Title")));
    setPageTitleLabel(title);
    m_backButton = back;

    auto* hint = new UILabel(QRectF(24, top + 28, width - 48, 44));
    hint->setNumberOfLines(0);
    hint->setFont(UIFont::systemFontOfSize(14));
    hint->setTextColor(UIColor::colorWithHex(0x7b8794));
    hint->setText(TZLocalizedString(QStringLiteral("LostPassword_Hint")));
    root->addSubview(hint);

    auto* field = UserPageKit::makeField(QRectF(24, top + 84, width - 48, 48),
                                         TZLocalizedString(QStringLiteral("LostPassword_AccountPlaceholder")));
    // The tag is what textFieldShouldReturn matches on to recognise this field.
    field->setTag(kAccountFieldTag);
    field->setReturnKeyType(UIReturnKeyType::Done);
    field->setDelegate(this);
    root->addSubview(field);
    m_accountField = field;

    back->addTarget([this](UIControl* s) { OnBackButtonClicked(s); }, UIControlEventTouchUpInside, this);
    // A touch down anywhere not taken by a subview reaches the root control and dismisses the
    // keyboard.
    root->addTarget([this](UIControl* s) { touchBackgroundDownEvent(s); }, UIControlEventTouchDown, this);
}

void LostPasswordView::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    setupLayout();
}

void LostPasswordView::OnBackButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    // With no delegate left, or one already destroyed, the back button does nothing.
    if (const auto d = delegate())
        d->LostPasswordViewCancel();
}

void LostPasswordView::touchBackgroundDownEvent(UIControl* sender)
{
    Q_UNUSED(sender);
    if (m_accountField->isFirstResponder())
        m_accountField->resignFirstResponder();
}

bool LostPasswordView::textFieldShouldReturn(UITextField* textField)
{
    // A field with any other tag still returns true, without any action.
    if (textField->tag() == kAccountFieldTag) {
        textField->resignFirstResponder();
        // The local model asks nobody; there is no result to show.
        PDAccount::getPDAccountObj()->lostPasswordAccount(textField->text());
    }
    return true;
}
