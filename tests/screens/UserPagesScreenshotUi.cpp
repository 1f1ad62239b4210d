// Pictures of the user pages in English and in simplified Chinese, each language in a process
// of its own (the language is chosen once per process): the notice list with its alert and
// its edit mode, the feedback screen, the login, registration and lost-password screens.
#include "tests/screens/NoticeListTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/FakeFeedbackService.h"

#include "screens/LogoInView.h"
#include "screens/UserFeedbackMgr.h"

#include "platform/ui/UIKeyboard.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace platform;
using namespace noticetest;
using qbtest::UiDriver;

namespace {

const QStringList kPages = {
    QStringLiteral("notices"), QStringLiteral("notices-alert"), QStringLiteral("notices-edit"), QStringLiteral("feedback"),
    QStringLiteral("login"),   QStringLiteral("registration"),  QStringLiteral("lost-password"),
};

QString shotName(const QString& page)
{
    return QStringLiteral("userpages-%1-%2").arg(page, qEnvironmentVariable("QUELLBREEZE_LANG"));
}

class Opener : public UIViewController, public LogoInViewDelegate {
public:
    void LogoInViewCancel() override { dismissViewControllerAnimated(false); }
};

} // namespace

TEST(UserPagesScreenshotUi, EveryPageInEnglishAndChinese)
{
    if (qbtest::ranInFreshProcess())
        return;
    for (const QString& language : QStringList{QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        SCOPED_TRACE(language.toStdString());
        qbtest::ChildTestOptions options;
        options.environment.insert(QStringLiteral("QUELLBREEZE_LANG"), language);
        options.timeoutMs = 60000;
        options.mergeErrors = true;
        const auto child = qbtest::runChildTest(QStringLiteral("UserPagesScreenshotChildUi.DISABLED_RenderInTheCurrentLanguage"), options);
        EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        for (const QString& page : kPages) {
            const QImage image(qbtest::screenshotDir() + QStringLiteral("/userpages-%1-%2.png").arg(page, language));
            EXPECT_FALSE(image.isNull()) << page.toStdString();
        }
    }
}

TEST(UserPagesScreenshotChildUi, DISABLED_RenderInTheCurrentLanguage)
{
    Scene s;
    followPurifierAndCity();
    store(notice(1, 1, kPurifier, kNow.addSecs(-25 * 60), false, QStringLiteral("客厅空气质量变差")));
    store(notice(2, 2, kPurifier, kNow.addSecs(-5 * 3600), true, QStringLiteral("客厅空气质量已恢复")));
    store(notice(3, 3, kCityNoticeID, kNow.addDays(-1), false, QStringLiteral("北京出现重度污染")));
    store(notice(4, 4, kCityNoticeID, kNow.addDays(-4), true, QStringLiteral("北京空气质量转好")));
    store(notice(5, 5, QString(), kNow.addDays(-6), false, QStringLiteral("青禾新品上市")));
    s.open();
    s.clock.advance(4); // the refresh header closes
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(&s.window, shotName(QStringLiteral("notices")));
    s.tapRow(0);
    UiDriver::saveScreenshot(&s.window, shotName(QStringLiteral("notices-alert")));
    s.tapAlertButton(QStringLiteral("OK"));
    UiDriver::tap(s.screen->EditButton());
    UiDriver::finishAnimations();
    s.tapRow(2);
    s.tapRow(4);
    UiDriver::saveScreenshot(&s.window, shotName(QStringLiteral("notices-edit")));
    UiDriver::tap(s.screen->EditButton());
    UiDriver::tap(s.screen->gobackButton());
    UiDriver::finishAnimations();

    auto feedback = qbtest::FakeFeedbackService::install();
    const QDateTime asked(QDate(2026, 6, 8), QTime(20, 15), Qt::LocalTime);
    feedback->messages = {
        {1, false, QStringLiteral("净化器夜间模式下还是有点吵，可以再安静一些吗？"), asked},
        {2, true, QStringLiteral("您好，感谢反馈！睡眠模式下风机转速最低，如仍觉得吵，请检查滤网是否需要清洁。"), asked.addSecs(1800)},
    };
    UserFeedbackMgr::sharedUserFeedbackMgr()->openFeedbackViewOnSuperViewController(s.root);
    s.clock.runUntilIdle();
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(&s.window, shotName(QStringLiteral("feedback")));
    s.root->dismissViewControllerAnimated(false);
    UiDriver::finishAnimations();

    auto opener = std::make_shared<Opener>();
    s.window.setRootViewController(opener);
    auto login = std::make_shared<LogoInView>();
    login->setViewAccount(PDAccount::getPDAccountObj());
    login->setDelegate(opener);
    opener->presentViewController(login, false);
    UiDriver::finishAnimations();
    login->AccountNameTextField()->insertText(QStringLiteral("青禾用户"));
    login->PasswordTextField()->insertText(QStringLiteral("abc123"));
    UIKeyboard::hide();
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(&s.window, shotName(QStringLiteral("login")));
    UiDriver::tap(login->SignInAccountButton());
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(&s.window, shotName(QStringLiteral("registration")));
    login->RegisteAccountViewCancel();
    UiDriver::finishAnimations();
    UiDriver::tap(login->LostPasswordButton());
    UiDriver::finishAnimations();
    UiDriver::saveScreenshot(&s.window, shotName(QStringLiteral("lost-password")));
}
