// The login, registration and lost-password screens in a window: the account field's limit,
// the login button's state, logging in by the return key and by the button, the keyboard
// lift, and the two screens opened from the login screen.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "screens/LogoInView.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

class Opener : public UIViewController, public LogoInViewDelegate {
public:
    int cancels = 0;
    void LogoInViewCancel() override
    {
        ++cancels;
        dismissViewControllerAnimated(true);
    }
};

struct Scene {
    VirtualClock clock;
    UIWindow window;
    std::shared_ptr<Opener> opener = std::make_shared<Opener>();
    std::shared_ptr<LogoInView> login = std::make_shared<LogoInView>();

    Scene()
    {
        // The login flag belongs to the process: start logged out however earlier tests ended.
        PDAccount::getPDAccountObj()->logoOut();
        window.setRootViewController(opener);
        window.makeKeyAndVisible();
        login->setViewAccount(PDAccount::getPDAccountObj());
        login->setDelegate(opener);
        opener->presentViewController(login, true);
        UiDriver::finishAnimations();
    }
    UITextField* account() const { return login->AccountNameTextField(); }
    UITextField* password() const { return login->PasswordTextField(); }
};

} // namespace

TEST(LoginScreensUi, TheAccountFieldKeepsTwentyFourUnits)
{
    Scene s;
    UITextField* field = s.account();
    field->becomeFirstResponder();
    field->insertText(QString(24, QLatin1Char('a')));
    EXPECT_EQ(field->text(), QString(24, QLatin1Char('a')));
    // A 25th character is refused.
    field->insertText(QStringLiteral("b"));
    EXPECT_EQ(field->text(), QString(24, QLatin1Char('a')));
    EXPECT_EQ(field->editor()->text(), field->text());

    // A paste keeps what fits, behind what was there.
    field->setText(QStringLiteral("abc"));
    field->editor()->setCursorPosition(3);
    field->insertText(QStringLiteral("0123456789012345678901234567890123456789"));
    EXPECT_EQ(field->text(), QStringLiteral("abc012345678901234567890"));
    EXPECT_EQ(field->editor()->text(), field->text());

    // A character of two units is not cut in half at the limit.
    field->setText(QString(23, QLatin1Char('x')));
    field->editor()->setCursorPosition(23);
    field->insertText(QStringLiteral("😀"));
    EXPECT_EQ(field->text(), QString(23, QLatin1Char('x')));

    // The password field takes any length and shows dots.
    s.password()->insertText(QString(100, QLatin1Char('p')));
    EXPECT_EQ(s.password()->text().size(), 100);
    EXPECT_TRUE(s.password()->isSecureTextEntry());
    EXPECT_EQ(s.password()->editor()->echoMode(), QLineEdit::Password);
}

TEST(LoginScreensUi, TheLoginButtonFollowsBothFieldsAndReturnLogsIn)
{
    Scene s;
    UIButton* button = s.login->LogoInButton();
    EXPECT_FALSE(button->isEnabled());
    s.account()->becomeFirstResponder();
    s.account()->insertText(QStringLiteral("青禾用户"));
    EXPECT_FALSE(button->isEnabled());
    s.password()->insertText(QStringLiteral("abc123"));
    EXPECT_TRUE(button->isEnabled());
    s.password()->deleteBackward();
    EXPECT_TRUE(button->isEnabled());
    // Clearing a field disables it again.
    s.password()->editor()->selectAll();
    s.password()->editor()->del();
    EXPECT_TRUE(s.password()->text().isEmpty());
    EXPECT_FALSE(button->isEnabled());
    s.password()->insertText(QStringLiteral("abc123"));
    EXPECT_TRUE(button->isEnabled());

    // Return in the account field moves on to the password; in the password field it logs in.
    s.account()->becomeFirstResponder();
    s.account()->pressReturn();
    EXPECT_TRUE(s.password()->isFirstResponder());
    EXPECT_FALSE(PDAccount::getPDAccountObj()->isLogoIned());
    s.password()->pressReturn();
    EXPECT_FALSE(s.password()->isFirstResponder());
    EXPECT_TRUE(PDAccount::getPDAccountObj()->isLogoIned());
    EXPECT_EQ(PDAccount::getPDAccountObj()->UserName(), QStringLiteral("青禾用户"));
    EXPECT_TRUE(PDAccount::getPDAccountObj()->PassWord().isNull());
    // The screen stays open.
    UiDriver::finishAnimations();
    EXPECT_EQ(s.opener->presentedViewController(), s.login);
    EXPECT_EQ(s.opener->cancels, 0);

    // Back asks the opener to close the screen.
    UiDriver::tap(s.login->backButton());
    UiDriver::finishAnimations();
    EXPECT_EQ(s.opener->cancels, 1);
    EXPECT_EQ(s.opener->presentedViewController(), nullptr);
}

TEST(LoginScreensUi, TheLoginButtonDoesWhatReturnDoes)
{
    Scene s;
    s.account()->insertText(QStringLiteral("user@mero.com"));
    s.password()->insertText(QStringLiteral("pw"));
    ASSERT_TRUE(s.login->LogoInButton()->isEnabled());
    UiDriver::tap(s.login->LogoInButton());
    EXPECT_TRUE(PDAccount::getPDAccountObj()->isLogoIned());
    EXPECT_EQ(PDAccount::getPDAccountObj()->UserName(), QStringLiteral("user@mero.com"));
}

TEST(LoginScreensUi, TheKeyboardLiftsTheScreenOnceAndHidingRestoresIt)
{
    Scene s;
    UIView* root = s.login->view();
    const QRectF before = root->frame();
    UIKeyboard::show(); // will-change-frame and will-show
    NotificationCenter::defaultCenter().post(UIKeyboardWillChangeFrameNotification);
    UiDriver::finishAnimations();
    EXPECT_EQ(root->frame(), before.translated(0, -80));
    UIKeyboard::hide();
    UiDriver::finishAnimations();
    EXPECT_EQ(root->frame(), before);
    // A hide without a lift changes nothing.
    NotificationCenter::defaultCenter().post(UIKeyboardWillHideNotification);
    UiDriver::finishAnimations();
    EXPECT_EQ(root->frame(), before);

    // A tap on the background (above the keyboard) puts the keyboard away.
    s.account()->becomeFirstResponder();
    UiDriver::tap(root, QPointF(30, root->frameHeight() - UIKeyboard::kHeight));
    EXPECT_FALSE(s.account()->isFirstResponder());
}

TEST(LoginScreensUi, TheFormAndTheLostPasswordScreenOpenAndCloseThroughTheLoginScreen)
{
    Scene s;
    s.account()->insertText(QStringLiteral("user"));
    s.password()->insertText(QStringLiteral("pw"));
    ASSERT_TRUE(s.login->LogoInButton()->isEnabled());

    UiDriver::tap(s.login->SignInAccountButton());
    UiDriver::finishAnimations();
    auto form = std::dynamic_pointer_cast<RegisteAccountView>(s.login->presentedViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->textFieldArray().size(), 5);
    EXPECT_TRUE(form->PasswordTextfield()->isSecureTextEntry());
    EXPECT_TRUE(form->ConfirmPasswordTextfield()->isSecureTextEntry());
    EXPECT_EQ(form->ContentScrollView()->contentSize(), form->ContentView()->bounds().size());
    EXPECT_EQ(form->ContentView()->superview(), form->ContentScrollView());
    UiDriver::tap(form->backButton());
    UiDriver::finishAnimations();
    EXPECT_EQ(s.login->presentedViewController(), nullptr);
    // Back on the login screen the button waits for the next edit.
    EXPECT_FALSE(s.login->LogoInButton()->isEnabled());
    s.password()->insertText(QStringLiteral("2"));
    EXPECT_TRUE(s.login->LogoInButton()->isEnabled());

    UiDriver::tap(s.login->LostPasswordButton());
    UiDriver::finishAnimations();
    auto lost = std::dynamic_pointer_cast<LostPasswordView>(s.login->presentedViewController());
    ASSERT_TRUE(lost);
    lost->LostAccountLabel()->becomeFirstResponder();
    lost->LostAccountLabel()->insertText(QStringLiteral("user@mero.com"));
    lost->LostAccountLabel()->pressReturn();
    EXPECT_FALSE(lost->LostAccountLabel()->isFirstResponder());
    EXPECT_FALSE(PDAccount::getPDAccountObj()->isLogoIned());
    UiDriver::tap(lost->backButton());
    UiDriver::finishAnimations();
    EXPECT_EQ(s.login->presentedViewController(), nullptr);
    EXPECT_FALSE(s.login->LogoInButton()->isEnabled());
}
