// The main screen's "+" menu and what its rows open, the tool buttons of the pager area, the
// share sheet, the application-update check, the activity overlay with its timeout, the
// network message bar and the notice client's download broadcast.
#include "screens/RootInformationView.h"

#include "screens/MMDrawerGestureFilter.h"
#include "screens/NoticeListViewController.h"
#include "screens/UserFeedbackMgr.h"
#include "screens/VextoraStoreWebView.h"

#include "setup/ExportDeviceListView.h"

#include "controls/PopMenu.h"
#include "registry/AppCoreData.h"
#include "registry/AppUser.h"
#include "registry/RemoteMessageMgr.h"
#include "ble/VXBleCentralManager.h"
#include "core/AppParameter.h"
#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/services/OpenURLService.h"
#include "platform/services/ShareService.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <array>
#include <utility>

using namespace platform;

namespace {

// The picture of the last share; the next share replaces it.
QImage g_lastShareScreenshot;

// The sheet's platforms in order, by the share service's identifiers.
constexpr std::array<std::pair<const char*, SharePlatform>, 4> kSharePlatforms{{
    {"wxsession", SharePlatform::ChatSession},
    {"wxtimeline", SharePlatform::ChatTimeline},
    {"sina", SharePlatform::Microblog},
    {"tencent", SharePlatform::SecondMicroblog},
}};

// The chat platforms' kinds of message: an application message to a chat, a web page to the
// timeline.
constexpr int kChatMessageType = 3;
// The numbers are the message kinds the chat platforms take; they are passed on as they are.
constexpr int kTimelineMessageType = 2;

// Builds one post per entry of kSharePlatforms, in that order. A chat session gets the title and
// the short text. The timeline also gets the store link and the screenshot. Both microblogs get
// the text with the link formatted in, plus the screenshot. The request itself carries the app
// name and the app icon.
ShareRequest composeShareRequest(const QImage& screenshot)
{
    const QString storeLink = ShareService::appStoreLink();
    // %@ in the localized text is replaced by the store link.
    const QString linkText = Localization::format(TZLocalizedString(QStringLiteral("ShareView_ShareLink%@")), storeLink);
    const QString appName = TZLocalizedString(QStringLiteral("澄霁云舟"));
    const QString shortText = TZLocalizedString(QStringLiteral("ShareView_ShareLink"));

    ShareRequest request;
    request.text = appName;
    request.image = UIImage::imageNamed(QStringLiteral("Icon512.png")).toImage();
    for (const auto& [name, platform] : kSharePlatforms) {
        SharePost post;
        post.platform = platform;
        // Only the four platforms of kSharePlatforms have cases; a platform without one would give
        // a post with just its platform set.
        switch (platform) {
        case SharePlatform::ChatSession:
            post.messageType = kChatMessageType;
            post.title = appName;
            post.text = shortText;
            break;
        case SharePlatform::ChatTimeline:
            post.messageType = kTimelineMessageType;
            post.title = appName;
            post.text = shortText;
            post.url = storeLink;
            post.image = screenshot;
            break;
        case SharePlatform::Microblog:
        case SharePlatform::SecondMicroblog:
            post.text = linkText;
            post.image = screenshot;
            break;
        }
        request.posts << post;
    }
    return request;
}

} // namespace

// ---- shared steps ------------------------------------------------------------------------------

void RootInformationView::presentLater(const std::shared_ptr<UIViewController>& screen)
{
    // A null screen is ignored; otherwise presentation goes through later, animated.
    if (!screen)
        return;
    later([screen](RootInformationView* self) { self->presentViewController(screen, true); });
}

void RootInformationView::showPlainAlert(const QString& titleKey, const QString& messageKey)
{
    // The title and message arrive as localization keys and are translated here; the only button
    // is a cancel button with no action.
    auto alert = std::make_shared<QNCompatibleAlert>(TZLocalizedString(titleKey), TZLocalizedString(messageKey), 1);
    alert->addCancelButtonTitle(TZLocalizedString(QStringLiteral("OK")), nullptr);
    alert->showOnViewController(shared_from_this(), true);
}

void RootInformationView::showCannotSearchDeviceAlert()
{
    showPlainAlert(QStringLiteral("RegistView_CannotSearchDevice"), QStringLiteral("RegistView_CannotSearchDeviceMsg"));
}

// Each delayed call gets a new id and its timer is kept in m_delayedPerforms under it, so
// cancelPreviousPerformRequests can stop it. The timer holds only a weak pointer, so it does not
// keep the screen alive. It does nothing once the screen is gone or tearing down.
void RootInformationView::performAfterDelay(double seconds, std::function<void(RootInformationView*)> call)
{
    std::weak_ptr<UIViewController> weak = weak_from_this();
    const uint64_t id = ++m_lastDelayedPerform;
    m_delayedPerforms.insert(id, RunLoopTimer::schedule(seconds, false, [weak, call = std::move(call), id] {
        const auto screen = std::static_pointer_cast<RootInformationView>(weak.lock());
        if (!screen || screen->m_tearingDown)
            return;
        // The entry is removed before the call runs, so the call can schedule or cancel others
        // without finding itself still pending.
        screen->m_delayedPerforms.remove(id);
        call(screen.get());
    }));
}

void RootInformationView::cancelPreviousPerformRequests()
{
    // The member is emptied before the timers are invalidated. Every pending delayed call is
    // dropped, not only the latest: activity timeouts, overlay displays and the detector connect
    // attempt alike.
    const auto pending = std::exchange(m_delayedPerforms, {});
    for (const auto& timer : pending)
        timer->invalidate();
}

bool RootInformationView::isBlueToothMoreThan40()
{
    return BleSupportedFlag;
}

// ---- the "+" menu ------------------------------------------------------------------------------

void RootInformationView::OnAddBtnClicked(UIControl* sender)
{
    // With no sender the menu anchors at the add button; with neither, or an unloaded view, it
    // does not open.
    UIView* button = sender ? static_cast<UIView*>(sender) : m_AddDeviceBtn.data();
    if (!button || !isViewLoaded())
        return;
    const int64_t replies = UserFeedbackMgr::sharedUserFeedbackMgr()->UnreadCount();
    const uint64_t notices = RemoteMessageMgr::sharedRemoteMessageMgr()->numberOfMessagesNotRead();
    // A count of zero gives an empty badge, so the row shows no number.
    const QString repliesBadge = replies >= 1 ? QString::number(replies) : QString();
    const QString noticesBadge = notices >= 1 ? QString::number(notices) : QString();

    using Action = void (RootInformationView::*)(UIControl*);
    // Each row calls its handler with a null sender, which these handlers ignore.
    auto row = [this](const char* titleKey, const char* image, const QString& badge, Action action) {
        return PopMenuItem::menuItem(TZLocalizedString(QString::fromUtf8(titleKey)), UIImage::imageNamed(QString::fromLatin1(image)),
                                     badge, this, [this, action](PopMenuItem*) { (this->*action)(nullptr); });
    };
    const PopMenuItems rows{
        row("MainPageMenu_AddCity", "icon_city_small.png", QString(), &RootInformationView::OnAddCityBtnClicked),
        row("MainPageMenu_AddCleaner", "icon_Purify_small.png", QString(), &RootInformationView::OnAddDeviceBtnClicked),
        row("青禾商城", "menuStoreIcon", QString(), &RootInformationView::OnStoreButtonClicked),
        row("MainPageMenu_PushNotice", "icon_notice_small.png", noticesBadge, &RootInformationView::OnCheckNoticeBtnClicked),
        row("MainPageMenu_Share", "icon_share_small.png", QString(), &RootInformationView::OnShareTestButtonClicked),
        row("MainPageMenu_Feedback", "icon_Feedback_small.png", repliesBadge, &RootInformationView::OnFeedbackButtonClicked),
    };
    PopMenu::showMenuInView(view(), button->frame(), rows);
}

void RootInformationView::OnAddCityBtnClicked(UIControl*)
{
    if (const auto delegate = viewDelegate())
        delegate->PushAddcityViewFront();
}

void RootInformationView::OnAddDeviceBtnClicked(UIControl*)
{
    // Without the Bluetooth support flag an alert explains that devices cannot be searched, and
    // the list does not open.
    if (!isBlueToothMoreThan40()) {
        showCannotSearchDeviceAlert();
        return;
    }
    // The drawer list runs the adding chain from the nearby-device list of every kind.
    if (const auto delegate = viewDelegate())
        delegate->PushBleDeviceListViewFront(1);
}

void RootInformationView::OnStoreButtonClicked(UIControl*)
{
    showVextoraSotreView();
}

void RootInformationView::showVextoraSotreView()
{
    presentLater(std::make_shared<VextoraStoreWebView>());
}

void RootInformationView::OnCheckNoticeBtnClicked(UIControl*)
{
    // No download runs while the list is open; it downloads by itself.
    if (m_cycleQueryRemoteNoticeTimer)
        m_cycleQueryRemoteNoticeTimer->stopTimer();
    auto notices = std::make_shared<NoticeListViewController>();
    QPointer<RootInformationView> self(this);
    notices->setClosePageDelegateBlock([self] {
        if (self && self->m_cycleQueryRemoteNoticeTimer)
            self->m_cycleQueryRemoteNoticeTimer->resumeTimer();
    });
    presentLater(notices);
}

void RootInformationView::OnFeedbackButtonClicked(UIControl*)
{
    UserFeedbackMgr::sharedUserFeedbackMgr()->openFeedbackViewOnSuperViewController(shared_from_this());
}

// ---- share -------------------------------------------------------------------------------------

QStringList RootInformationView::sharePlatformNames()
{
    QStringList names;
    // Names come back in the same order as the posts of a share request.
    for (const auto& platform : kSharePlatforms)
        names << QString::fromLatin1(platform.first);
    return names;
}

QImage RootInformationView::lastShareScreenshot()
{
    return g_lastShareScreenshot;
}

QImage RootInformationView::getScreenShort()
{
    UIWindow* window = isViewLoaded() ? view()->window() : nullptr;
    // The whole window is captured at the screen's scale; an unloaded view or a view with no
    // window gives an empty image.
    return window ? window->snapshotImage(UIScreen::scale()) : QImage();
}

void RootInformationView::OnShareTestButtonClicked(UIControl*)
{
    // isShareViewShowing is not tied to this object, so it blocks a second sheet from any
    // instance. It is set once share has been called and cleared by the close block.
    if (isShareViewShowing)
        return;
    later([](RootInformationView* self) {
        // A second tap before this ran found no sheet up yet: only the first one shares.
        if (isShareViewShowing)
            return;
        // The picture is kept in g_lastShareScreenshot, which lastShareScreenshot returns until
        // the next share.
        g_lastShareScreenshot = self->getScreenShort();
        const ShareRequest request = composeShareRequest(g_lastShareScreenshot);
        QPointer<RootInformationView> weak(self);
        ShareService::shared()->share(request, [weak] {
            // If the screen is gone when the sheet closes, the flag is cleared directly, so
            // sharing is not blocked for good.
            if (weak)
                weak->shareViewDidClose();
            else
                isShareViewShowing = false;
        });
        isShareViewShowing = true;
    });
}

void RootInformationView::shareViewDidClose()
{
    isShareViewShowing = false;
}

// ---- the pager area's tool buttons ------------------------------------------------------------

void RootInformationView::OnAddDustDetectorBtnClicked(UIControl*)
{
    if (!isBlueToothMoreThan40()) {
        showCannotSearchDeviceAlert();
        return;
    }
    if (const auto delegate = viewDelegate())
        delegate->PushDustDetectorListViewFront();
}

void RootInformationView::OnExportDeviceListButtonClicked(UIControl*)
{
    const auto user = AppUser::sharedAppUser();
    // Export needs at least one followed cleaner or ventilation unit; otherwise an alert is shown
    // and no screen opens.
    if (user->attentionCleaners().size() + user->attentionVentilations().size() < 1) {
        showPlainAlert(QStringLiteral("没有设备记录"), QStringLiteral("opps, 好像还没有添加过设备，无法执行导出操作"));
        return;
    }
    presentLater(std::make_shared<ExportDeviceListView>());
}

void RootInformationView::OnImportDeviceListButtonClicked(UIControl*)
{
    auto import = std::make_shared<ImportDeviceListView>();
    import->setSuperContentView(std::dynamic_pointer_cast<ImportDeviceListSuperContentView>(shared_from_this()));
    // The clipboard is outside input; the import screen keeps only well-formed device records.
    if (import->setImportDeviceListString(UIPasteboard::generalPasteboard().string()) == -1) {
        showPlainAlert(QStringLiteral("错误"), QStringLiteral("剪贴板中数据没有设备信息！请重新确认"));
        return;
    }
    presentLater(import);
}

void RootInformationView::OnNewDeviceIDAddInApp()
{
    if (const auto delegate = viewDelegate())
        delegate->OnNewDeviceIDAddInApp();
}

// ---- update check ------------------------------------------------------------------------------

void RootInformationView::checkAppUpdate()
{
    // Waits kUpdateCheckDelaySeconds, then asks for the latest version. The weak pointer is
    // checked at both stages, so a closed screen neither queries nor shows an alert.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    QNTimer::delayTimingSecond(kUpdateCheckDelaySeconds, [weak] {
        if (weak.expired())
            return;
        AppParameter::sharedAppParameter()->queryTheLatestAppVersion([weak](const AppVersionInfo& info) {
            const auto screen = std::static_pointer_cast<RootInformationView>(weak.lock());
            // An update is offered only when every field is filled in.
            if (!screen || !info.hasUpdate() || info.VersionName().isEmpty() || info.UpdateContent().isEmpty()
                || info.UpdateURL().isEmpty())
                return;
            // The link comes from the server: only a web link is handed on.
            const QUrl link(info.UpdateURL(), QUrl::StrictMode);
            if (!OpenURLService::isWebLink(link))
                return;
            const QString message = Localization::format(TZLocalizedString(QStringLiteral("发现新版本:%@，%@，请及时更新")),
                                                         info.VersionName(), info.UpdateContent());
            auto alert = std::make_shared<QNCompatibleAlert>(TZLocalizedString(QStringLiteral("发现新版本")), message, 1);
            alert->addCancelButtonTitle(TZLocalizedString(QStringLiteral("取消")), nullptr);
            alert->addDefaultButtonTitle(TZLocalizedString(QStringLiteral("前往更新")), 0,
                                         [link] { OpenURLService::shared()->openURL(link); });
            alert->showOnViewController(screen, true);
        });
    });
}

// ---- activity overlay --------------------------------------------------------------------------

void RootInformationView::startUpdateActivityView(const QString& text)
{
    // An earlier overlay is removed first, and that removal cancels every pending delayed call. It
    // must come before the new display and timeout are scheduled, or they would be cancelled with
    // it.
    if (m_isUpdateActivityRunning)
        removeUpdateActivityView();
    // Bezel style, navigation bar not covered, network activity on, no fixed width and no delay.
    displayActivityViewWithText(text, true, false, true, 0, 0);
    // When the timeout fires, updateActiveTimeOut changes the text and schedules the overlay's
    // removal.
    performAfterDelay(kActivityTimeoutSeconds, [](RootInformationView* self) { self->updateActiveTimeOut(); });
    m_isUpdateActivityRunning = true;
    m_isUpdateActivityTimeout = false;
}

void RootInformationView::updateActiveTimeOut()
{
    if (m_isUpdateActivityRunning) {
        // The overlay stays for kActivityTimeoutNoticeSeconds showing the timeout text, then goes.
        changeActivityViewWithText(TZLocalizedString(QStringLiteral("Feedback_WaittingTimeout")));
        performAfterDelay(kActivityTimeoutNoticeSeconds, [](RootInformationView* self) { self->removeUpdateActivityView(); });
    }
    // The timeout flag is set even when the overlay was already removed.
    m_isUpdateActivityTimeout = true;
}

void RootInformationView::removeUpdateActivityView()
{
    if (m_isUpdateActivityRunning)
        removeActivityView();
}

void RootInformationView::displayActivityViewWithText(const QString& text, bool bezelStyle, bool coverNav, bool netActive,
                                                      uint64_t width, double delay)
{
    // The settings are stored in members because displayActivityView reads them later from the
    // timer, not from arguments.
    useBezelStyle = bezelStyle;
    coverNavBar = coverNav;
    useNetworkActivity = netActive;
    labelText1 = text;
    labelText2.clear();
    labelWidth = width;
    // Even a zero delay goes through a timer, so the overlay appears after the current call has
    // returned.
    performAfterDelay(delay, [](RootInformationView* self) { self->displayActivityView(); });
}

void RootInformationView::displayActivityView()
{
    UIView* host = viewIfLoaded();
    // With coverNavBar the overlay goes on the navigation view's parent (or the navigation view
    // itself) so it also covers the bar. Otherwise it uses this view, if loaded.
    if (coverNavBar)
        if (UINavigationController* navigation = navigationController())
            if (UIView* navigationView = navigation->viewIfLoaded())
                host = navigationView->superview() ? navigationView->superview() : navigationView;
    if (!host)
        return;
    using Style = UIActivityOverlayView::Style;
    // With text the chosen style and width apply; without text a plain overlay with only the
    // spinner is shown.
    if (!labelText1.isEmpty())
        m_activityView = UIActivityOverlayView::showInView(host, labelText1, useBezelStyle ? Style::Bezel : Style::Plain,
                                                           double(labelWidth));
    else
        m_activityView = UIActivityOverlayView::showInView(host, QString(), Style::Plain);
    // This platform has no status-bar network indicator; the overlay's spinner stands for it.
}

void RootInformationView::changeActivityViewWithText(const QString& text)
{
    // Does nothing when no overlay is showing.
    if (m_activityView)
        m_activityView->setText(text);
}

void RootInformationView::removeActivityView()
{
    // The running flag is cleared first, so removeUpdateActivityView called again afterwards does
    // nothing.
    m_isUpdateActivityRunning = false;
    if (m_activityView)
        m_activityView->removeAnimated(useBezelStyle);
    m_activityView.clear();
    // Removing the overlay also drops every pending delayed call, including its timeout.
    cancelPreviousPerformRequests();
}

// ---- network message bar -----------------------------------------------------------------------

void RootInformationView::reachableStateChangedNetWork(int32_t networkState, int32_t)
{
    // Only state -1 shows the message bar; any other state hides it.
    if (networkState == -1)
        showTopMessageContentView();
    else
        hideTopMessageContentView();
}

void RootInformationView::showTopMessageContentView()
{
    // Shown only from the hidden state and when no slide is running, so a burst of changes starts
    // one animation.
    if (!m_TopMessageContentView || !m_TopMessageContentView->isHidden() || m_isTopMessageViewAnimationRunning)
        return;
    m_isTopMessageViewAnimationRunning = true;
    m_TopMessageContentView->setHidden(false);
    m_UpScrollerContentView->bringSubviewToFront(m_TopMessageContentView);
    // Layout is brought up to date first, so the animation starts from the current position and
    // moves only the constraint change.
    view()->layoutIfNeeded();
    QPointer<RootInformationView> self(this);
    // The constraint is copied into the block, so the slide can change it without going through
    // this object.
    const auto constraint = m_TopMessageViewBottomConstraint;
    // The bottom constraint becomes the bar's full height, sliding it fully into view.
    const double height = m_TopMessageContentView->frameHeight();
    UIView::animateWithDuration(
        kTopMessageShowSeconds,
        [self, constraint, height] {
            constraint->setConstant(height);
            if (self)
                self->view()->layoutIfNeeded();
        },
        [self](bool) {
            // The busy flag is cleared only when the slide ends, which is what
            // hideTopMessageContentView waits for.
            if (self)
                self->m_isTopMessageViewAnimationRunning = false;
        });
}

void RootInformationView::hideTopMessageContentView()
{
    if (!m_TopMessageContentView || m_TopMessageContentView->isHidden())
        return;
    // A hide during a running slide retries after kTopMessageRetrySeconds and keeps retrying until
    // that slide ends; the weak pointer stops it once the screen is gone.
    if (m_isTopMessageViewAnimationRunning) {
        std::weak_ptr<UIViewController> weak = weak_from_this();
        QNTimer::delayTimingSecond(kTopMessageRetrySeconds, [weak] {
            if (const auto screen = std::static_pointer_cast<RootInformationView>(weak.lock()))
                screen->hideTopMessageContentView();
        });
        return;
    }
    m_isTopMessageViewAnimationRunning = true;
    QPointer<RootInformationView> self(this);
    const auto constraint = m_TopMessageViewBottomConstraint;
    UIView::animateWithDuration(
        kTopMessageHideSeconds,
        [self, constraint] {
            // Setting the constraint back to 0 slides the bar out of view.
            constraint->setConstant(0);
            if (self)
                self->view()->layoutIfNeeded();
        },
        [self](bool) {
            if (!self)
                return;
            // The bar is hidden only after the slide finishes, so it stays visible while it moves
            // away.
            if (self->m_TopMessageContentView)
                self->m_TopMessageContentView->setHidden(true);
            self->m_isTopMessageViewAnimationRunning = false;
        });
}

// ---- notice download ---------------------------------------------------------------------------

void RootInformationView::downloadNewNoticeFinished(const QHash<QString, RemoteMessagePtr>&)
{
    // The unread count is read at once, and the app badge is updated at once. Only the button
    // badge change goes through later: a badge for one or more unread, none otherwise.
    const int32_t unread = AppCoreData::sharedAppCoreData()->numberNotReadMessages();
    later([unread](RootInformationView* self) {
        if (unread >= 1)
            self->showBadgeOnMessageButton();
        else
            self->removeBadgeOnMessageButton();
    });
    AppCoreData::sharedAppCoreData()->updateAppBadgeNumberWithNotReadMessage();
}
