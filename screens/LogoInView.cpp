/*
 * A login screen controller that builds a top bar, a header image, account and password fields, a
 * login button and two link buttons, then routes their events to its handlers. The login button is
 * enabled only while both fields hold text, and this is re-checked on every edit and after a
 * cut-down paste. Keyboard notifications lift the whole root view by a fixed amount and put back
 * the saved frame on hide. The return key moves from the account field to the password field and
 * then logs in, while the link buttons present other screens modally and the matching cancel
 * callbacks dismiss them. viewDidLoad must run setupLayout before anything else uses the stored
 * field and button pointers.
 */
#include "screens/LogoInView.h"

#include "screens/UserPageKit.h"

#include "core/VextoraSystem.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

namespace {

// The text a field would hold after replacing `range` of its text with `replacement`.
QString resultOfEdit(const QString& text, NSRange range, const QString& replacement)
{
    const qsizetype size = text.size();
    // Out-of-range edits are clamped rather than rejected: for text "abc" with location 5 and
    // length 2, from becomes 3 and length becomes 0, so the replacement is simply appended.
    const qsizetype from = std::clamp<qsizetype>(qsizetype(range.location), 0, size);
    const qsizetype length = std::clamp<qsizetype>(qsizetype(range.length), 0, size - from);
    QString result = text;
    result.replace(from, length, replacement);
    return result;
}

// The first `units` UTF-16 units, without a character cut in half.
QString leftUnits(const QString& text, int units)
{
    if (text.size() <= units)
        return text;
    int n = units;
    // If the cut would split a surrogate pair, the lone high surrogate is dropped too, so "a😀b"
    // cut to 2 units gives "a".
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

} // namespace

LogoInView::LogoInView() = default;

LogoInView::~LogoInView()
{
    // Removes the observers added by registKeyboardNotification; their closures also hold a
    // QPointer, so a late notification does nothing.
    for (auto token : m_keyboardObservers)
        NotificationCenter::defaultCenter().removeObserver(token);
}

void LogoInView::loadView()
{
    // The background takes touches: a tap outside the fields puts the keyboard away.
    auto* root = new UIControl(QRectF(QPointF(0, 0), DeviceInfo::screenSize()));
    // The root is a UIControl so setupLayout can cast it and hook touch-down on the background.
    root->setBackgroundColor(UIColor::whiteColor());
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(root);
}

void LogoInView::setupLayout()
{
    // This static_cast depends on loadView having installed a UIControl as the view.
    auto* root = static_cast<UIControl*>(view());
    const double width = root->frameWidth();
    const double top = UserPageKit::topBarHeight();

    UILabel* title = nullptr;
    UIButton* back = nullptr;
    // addTopBar fills title and back through its out-parameters, and both are dereferenced right
    // after.
    UserPageKit::addTopBar(root, &title, &back, QStringLiteral("UserPageBack"));
    title->setText(TZLocalizedString(QStringLiteral("LogoIn_Title")));
    setPageTitleLabel(title);
    m_backButton = back;

    // An 84-point square centred horizontally; for a width of 320, x is (320 − 84) / 2 = 118.
    auto* header = new UIImageView(QRectF((width - 84) / 2, top + 28, 84, 84));
    header->setImage(UserPageKit::imageNamed(QStringLiteral("AccountHeader")));
    header->setContentMode(UIViewContentMode::ScaleAspectFit);
    root->addSubview(header);
    m_headerImageView = header;

    // The form spans the width minus 24-point margins on each side. The field container is 104
    // high, holding a 48-high field at 0, an 8-point gap, and a 48-high field at 56.
    const double inner = width - 48;
    auto* fields = new UIView(QRectF(24, top + 136, inner, 104));
    auto* account = UserPageKit::makeField(QRectF(0, 0, inner, 48), TZLocalizedString(QStringLiteral("LogoIn_AccountPlaceholder")));
    account->setTag(kAccountFieldTag);
    account->setReturnKeyType(UIReturnKeyType::Next);
    auto* password = UserPageKit::makeField(QRectF(0, 56, inner, 48), TZLocalizedString(QStringLiteral("LogoIn_PasswordPlaceholder")));
    password->setTag(kPasswordFieldTag);
    password->setSecureTextEntry(true);
    password->setReturnKeyType(UIReturnKeyType::Go);
    fields->addSubview(account);
    fields->addSubview(password);
    root->addSubview(fields);
    m_contentView1 = fields;
    m_accountField = account;
    m_passwordField = password;

    auto* login = UserPageKit::makeMainButton(QRectF(24, top + 264, inner, 46), TZLocalizedString(QStringLiteral("LogoIn_LogoInButton")));
    root->addSubview(login);
    m_logoInButton = login;

    auto* links = new UIView(QRectF(24, top + 322, inner, 32));
    // The two link buttons split the row in half, one aligned left and one aligned right.
    auto* lost = UserPageKit::makeTextButton(QRectF(0, 0, inner / 2, 32), TZLocalizedString(QStringLiteral("LogoIn_LostPassword")),
                                             UserPageKit::barColour());
    lost->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    auto* signIn = UserPageKit::makeTextButton(QRectF(inner / 2, 0, inner / 2, 32), TZLocalizedString(QStringLiteral("LogoIn_SignIn")),
                                               UserPageKit::barColour());
    signIn->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Right);
    links->addSubview(lost);
    links->addSubview(signIn);
    root->addSubview(links);
    m_contentView2 = links;
    m_lostPasswordButton = lost;
    m_signInButton = signIn;

    // The lambdas capture this without a guard.
    back->addTarget([this](UIControl* s) { OnBackButtonClicked(s); }, UIControlEventTouchUpInside, this);
    login->addTarget([this](UIControl* s) { LogoInButtonClicked(s); }, UIControlEventTouchUpInside, this);
    lost->addTarget([this](UIControl* s) { LostPasswordButtonClicked(s); }, UIControlEventTouchUpInside, this);
    signIn->addTarget([this](UIControl* s) { SignInButtonClicked(s); }, UIControlEventTouchUpInside, this);
    root->addTarget([this](UIControl* s) { touchBackgroundDownEvent(s); }, UIControlEventTouchDown, this);
    account->addTarget([this](UIControl* s) { OnNameFieldEditChage(s); }, UIControlEventEditingChanged, this);
    password->addTarget([this](UIControl* s) { OnPasswordFieldEditChage(s); }, UIControlEventEditingChanged, this);
    // Delegation sends the length limit and return-key handling to the text-field callbacks below.
    account->setDelegate(this);
    password->setDelegate(this);
}

void LogoInView::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    // The layout must exist before keyboard handlers or appearance code touch the stored views.
    setupLayout();
    registKeyboardNotification();
}

void LogoInView::viewDidAppear(bool animated)
{
    VXDBaseViewController::viewDidAppear(animated);
    // The smallest phones stack the form differently.
    if (UIScreen::bounds().height() == 480) {
        QPointer<LogoInView> self(this);
        // The move is deferred to the main queue, and the QPointer skips it if the screen is gone
        // by then. The new y values are absolute, putting the links at 80, the button at 324 and
        // the fields at 380.
        DispatchQueue::main()->async([self] {
            if (!self)
                return;
            auto moveTo = [](UIView* v, double y) {
                if (v)
                    v->setFrame(QRectF(v->frameX(), y, v->frameWidth(), v->frameHeight()));
            };
            moveTo(self->m_contentView1, 380);
            moveTo(self->m_logoInButton, 324);
            moveTo(self->m_contentView2, 80);
        });
    }
    // Runs on every appearance, leaving the button off until the next edit calls
    // updateLogoInButton.
    m_logoInButton->setEnabled(false);
}

// ---- keyboard ------------------------------------------------------------------------------------

void LogoInView::registKeyboardNotification()
{
    auto& center = NotificationCenter::defaultCenter();
    // Clearing earlier tokens first keeps repeated calls from stacking duplicate observers.
    for (auto token : m_keyboardObservers)
        center.removeObserver(token);
    m_keyboardObservers.clear();
    QPointer<LogoInView> self(this);
    auto show = [self](const Notification& n) {
        if (self)
            self->keyboardWillShow(n);
    };
    m_keyboardObservers << center.addObserver(UIKeyboardWillShowNotification, nullptr, show);
    m_keyboardObservers << center.addObserver(UIKeyboardWillHideNotification, nullptr, [self](const Notification& n) {
        if (self)
            self->keyboardWillHide(n);
    });
    // Frame changes reuse the show handler, and the y check in keyboardWillShow keeps this from
    // lifting the view a second time.
    m_keyboardObservers << center.addObserver(UIKeyboardWillChangeFrameNotification, nullptr, show);
}

void LogoInView::keyboardWillShow(const Notification& notification)
{
    Q_UNUSED(notification);
    if (!isViewLoaded())
        return;
    UIView* root = view();
    const QRectF frame = root->frame();
    // Show and frame-change notifications in a row lift the view once.
    if (frame.y() < 0)
        return;
    // The frame saved here is the unlifted one, which keyboardWillHide puts back.
    m_savedFrame = frame;
    m_lifted = true;
    QPointer<UIView> target(root);
    const QRectF lifted = frame.translated(0, -kKeyboardLift);
    UIView::animateWithDuration(kKeyboardLiftDuration, [target, lifted] {
        if (target)
            target->setFrame(lifted);
    });
}

void LogoInView::keyboardWillHide(const Notification& notification)
{
    Q_UNUSED(notification);
    // Only a lifted view has a frame to go back to.
    if (!m_lifted || !isViewLoaded())
        return;
    // The flag is cleared before the animation, so a second hide notification does nothing.
    m_lifted = false;
    QPointer<UIView> target(view());
    const QRectF saved = m_savedFrame;
    UIView::animateWithDuration(kKeyboardLiftDuration, [target, saved] {
        if (target)
            target->setFrame(saved);
    });
}

// ---- fields --------------------------------------------------------------------------------------

void LogoInView::updateLogoInButton()
{
    // Enabled only when neither field is empty; the password field has no length limit here.
    m_logoInButton->setEnabled(!m_accountField->text().isEmpty() && !m_passwordField->text().isEmpty());
}

void LogoInView::OnNameFieldEditChage(UIControl* sender)
{
    Q_UNUSED(sender);
    updateLogoInButton();
}

void LogoInView::OnPasswordFieldEditChage(UIControl* sender)
{
    Q_UNUSED(sender);
    updateLogoInButton();
}

bool LogoInView::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                         const QString& string)
{
    // Only the account field is limited, and every other edit goes through unchanged.
    if (textField->tag() != kAccountFieldTag)
        return true;
    // The length is checked on the text as it would be after the edit, in UTF-16 units.
    const QString after = resultOfEdit(textField->text(), range, string);
    if (after.size() <= kAccountMaxLength)
        return true;
    // A paste keeps what fits; a keystroke beyond the limit is refused.
    textField->setText(leftUnits(after, kAccountMaxLength));
    // The text was set directly and the edit refused, so the button state is recomputed here on
    // the cut-down text.
    updateLogoInButton();
    return false;
}

bool LogoInView::textFieldShouldReturn(UITextField* textField)
{
    // Return in the account field only moves focus, while return in the password field hides the
    // keyboard and submits.
    if (textField->tag() == kAccountFieldTag) {
        m_passwordField->becomeFirstResponder();
    } else if (textField->tag() == kPasswordFieldTag) {
        textField->resignFirstResponder();
        logIn();
    }
    return true;
}

// Reads both fields at call time and passes the texts to the shared account object.
void LogoInView::logIn()
{
    // The model records the account; the password is handed over and not kept.
    PDAccount::getPDAccountObj()->logoInWithAccount(m_accountField->text(), m_passwordField->text());
}

void LogoInView::LogoInButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    // The button does what the return key in the password field does.
    if (m_passwordField->isFirstResponder())
        m_passwordField->resignFirstResponder();
    // Both fields are checked, since either one may hold focus.
    if (m_accountField->isFirstResponder())
        m_accountField->resignFirstResponder();
    logIn();
}

void LogoInView::touchBackgroundDownEvent(UIControl* sender)
{
    Q_UNUSED(sender);
    // A touch-down anywhere on the root control hides the keyboard from whichever field has it.
    if (m_accountField->isFirstResponder())
        m_accountField->resignFirstResponder();
    if (m_passwordField->isFirstResponder())
        m_passwordField->resignFirstResponder();
}

// ---- navigation ----------------------------------------------------------------------------------

void LogoInView::OnBackButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    // Without a delegate, the back button does nothing.
    if (const auto d = delegate())
        d->LogoInViewCancel();
}

void LogoInView::present(const std::shared_ptr<UIViewController>& screen)
{
    // Presentation is deferred to the main queue, and the weak pointer skips it if this controller
    // has been released by then.
    screen->setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
    // weak_from_this and shared_from_this below need this controller to be owned by a
    // std::shared_ptr.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    DispatchQueue::main()->async([weak, screen] {
        if (const auto self = weak.lock())
            self->presentViewController(screen, true);
    });
}

void LogoInView::LostPasswordButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    auto screen = std::make_shared<LostPasswordView>();
    // The presented screen gets this controller as its delegate so it can report back, for example
    // to the cancel methods below.
    screen->setDelegate(std::static_pointer_cast<LogoInView>(shared_from_this()));
    present(screen);
}

void LogoInView::SignInButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    auto screen = std::make_shared<RegisteAccountView>();
    screen->setDelegate(std::static_pointer_cast<LogoInView>(shared_from_this()));
    present(screen);
}

void LogoInView::LostPasswordViewCancel()
{
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Dismissal is deferred the same way as presentation and closes whichever screen this
    // controller presented.
    DispatchQueue::main()->async([weak] {
        if (const auto self = weak.lock())
            self->dismissViewControllerAnimated(true);
    });
}

void LogoInView::RegisteAccountViewCancel()
{
    // Both presented screens are closed by the same dismissal.
    LostPasswordViewCancel();
}
