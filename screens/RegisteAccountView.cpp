/*
 * Builds the registration screen in code. loadView makes a white root control the size of the
 * screen; viewDidLoad runs the base setup and then setupLayout, which adds the shared top bar, a
 * scroll view below it and a form control holding five text fields. viewDidLoad then hands the
 * fields to the base class and puts the form into the scroll view. Views are held through QPointer
 * members, so the accessors return null once a view is gone. Touch-downs on the root or the form
 * background go to touchBackgroundDownEvent, and the back button reports cancel to the delegate if
 * it still exists.
 */
#include "screens/RegisteAccountView.h"

#include "screens/UserPageKit.h"

#include "core/VextoraSystem.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/ui/UIColor.h"

using namespace platform;

RegisteAccountView::RegisteAccountView() = default;
RegisteAccountView::~RegisteAccountView() = default;

void RegisteAccountView::loadView()
{
    // A UIControl rather than a plain view, so that setupLayout can attach a touch-down target to
    // the root.
    auto* root = new UIControl(QRectF(QPointF(0, 0), DeviceInfo::screenSize()));
    root->setBackgroundColor(UIColor::whiteColor());
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(root);
}

void RegisteAccountView::setupLayout()
{
    // The static_cast depends on loadView having installed a UIControl as the view, so setupLayout
    // must run after loadView.
    auto* root = static_cast<UIControl*>(view());
    const double width = root->frameWidth();
    const double height = root->frameHeight();
    const double top = UserPageKit::topBarHeight();

    UILabel* title = nullptr;
    UIButton* back = nullptr;
    // addTopBar fills in title and back through out-parameters; both are used below without a null
    // check.
    UserPageKit::addTopBar(root, &title, &back, QStringLiteral("UserPageBack"));
    title->setText(TZLocalizedString(QStringLiteral("RegisteAccount_Title")));
    m_backButton = back;

    // Starts under the top bar and takes the rest of the height; e.g. an 800-high root with a
    // 64-high bar gives a 736-high scroll view.
    auto* scroll = new UIScrollView(QRectF(0, top, width, height - top));
    scroll->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(scroll);
    m_scrollView = scroll;

    // Leaves a 24-point margin on each side.
    const double inner = width - 48;
    // The form's background takes touches too: a tap beside the fields puts the keyboard away.
    auto* form = new UIControl(QRectF(0, 0, width, 24 + 5 * 60));
    // Field i sits at y = 24 + 60i and is 48 high, so consecutive fields have 12 points between
    // them; the fifth (index 4) spans 264 to 312, and the form's height of 24 + 300 = 324 leaves
    // 12 below it.
    auto addField = [&](int index, const char* placeholderKey) {
        auto* field = UserPageKit::makeField(QRectF(24, 24 + index * 60, inner, 48),
                                             TZLocalizedString(QString::fromLatin1(placeholderKey)));
        // The tag equals the field's position in the form, 0 to 4.
        field->setTag(index);
        field->setDelegate(this);
        form->addSubview(field);
        return field;
    };
    m_account = addField(0, "RegisteAccount_AccountPlaceholder");
    m_password = addField(1, "RegisteAccount_PasswordPlaceholder");
    m_password->setSecureTextEntry(true);
    m_confirm = addField(2, "RegisteAccount_ConfirmPlaceholder");
    m_confirm->setSecureTextEntry(true);
    m_phone = addField(3, "RegisteAccount_PhonePlaceholder");
    m_phone->setKeyboardType(UIKeyboardType::PhonePad);
    m_email = addField(4, "RegisteAccount_EmailPlaceholder");
    m_email->setKeyboardType(UIKeyboardType::EmailAddress);
    m_contentView = form;

    back->addTarget([this](UIControl* s) { OnBackButtonClicked(s); }, UIControlEventTouchUpInside, this);
    root->addTarget([this](UIControl* s) { touchBackgroundDownEvent(s); }, UIControlEventTouchDown, this);
    form->addTarget([this](UIControl* s) { touchBackgroundDownEvent(s); }, UIControlEventTouchDown, this);
}

void RegisteAccountView::viewDidLoad()
{
    PDUITextFieldViewController::viewDidLoad();
    setupLayout();
    // Listed in on-screen order, top to bottom.
    setTextFieldArray({m_account, m_password, m_confirm, m_phone, m_email});
    m_scrollView->setDelegate(this);
    // Must follow setupLayout, which gives the form its size; the content size then covers all
    // five fields.
    m_scrollView->setContentSize(m_contentView->bounds().size());
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setContentOffset(QPointF(0, 0));
    m_scrollView->setPagingEnabled(false);
    // setupLayout leaves the form unattached; it enters the view tree only here, inside the scroll
    // view.
    m_scrollView->addSubview(m_contentView);
}

void RegisteAccountView::OnBackButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    // The delegate is held weakly; if its owner is gone, lock yields null and the back button does
    // nothing.
    if (const auto d = delegate())
        d->RegisteAccountViewCancel();
}
