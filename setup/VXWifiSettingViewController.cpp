/*
 * Runs the Wi-Fi provisioning screen for a device reached over Bluetooth. It asks the device for
 * its network list, shows that list in an accordion whose rows open a VXWifiSettingTableCell, and
 * sends the chosen network and password back. The link in mBleDevice reports list progress, list
 * changes and network-state changes. Each report updates the current-network label or the
 * accordion through blocks queued on the main queue that hold a weak pointer. A repeating poll
 * checks the peripheral and closes the screen after enough disconnected ticks; otherwise it
 * queries the Wi-Fi state, unless m_isCycleQueryWifiStatePause is set while a list query or a send
 * is pending. List loading, connection results and timeouts share one activity overlay and one
 * completion timer.
 */
#include "setup/VXWifiSettingViewController.h"

#include "setup/SetupScreenKit.h"

#include "controls/UIButtonImageWithLabel.h"
#include "core/NSStringAdditions.h"
#include "core/QNColorHelper.h"
#include "core/QNTimer.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXDevice.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace platform;

namespace {

// The localized product name used in the page title and the selection message.
QString product()
{
    return TZLocalizedString(QStringLiteral("青禾超级空气净化器"));
}

QString listOverlayText()
{
    return TZLocalizedString(QStringLiteral("获取WiFi列表"));
}

constexpr double kMessageAreaHeight = 30;
constexpr double kRefreshButtonHeight = 22;
// The view is lifted by at least this much, even when the keyboard reports a smaller height.
constexpr double kKeyboardMinimumHeight = 215;
constexpr double kKeyboardAnimation = 0.3;
constexpr double kExpandAnimation = 0.8;
constexpr double kAdaptAnimation = 0.3;
constexpr double kKeyboardScrollDelay = 0.5;
// The poll resumes this many seconds after a password is sent, so that state queries can see the
// result.
constexpr double kPollResumeAfterSend = 5.0;

} // namespace

VXWifiSettingViewController::VXWifiSettingViewController() = default;

// Both timers' blocks hold weak pointers; invalidating them stops any further ticks.
VXWifiSettingViewController::~VXWifiSettingViewController()
{
    if (m_circleCheckConnectTimer)
        m_circleCheckConnectTimer->invalidate();
    if (m_showActivtyTimer)
        m_showActivtyTimer->invalidate();
}

// shared_from_this throws std::bad_weak_ptr unless the controller is owned by a std::shared_ptr,
// so self() needs shared ownership.
std::shared_ptr<VXWifiSettingViewController> VXWifiSettingViewController::self()
{
    return std::static_pointer_cast<VXWifiSettingViewController>(shared_from_this());
}

// ---- layout -----------------------------------------------------------------------------------

void VXWifiSettingViewController::loadView()
{
    auto* root = new UIView(UIScreen::bounds());
    root->setBackgroundColor(UIColor::colorWithHex(0xf2f4f7));
    setView(root);
    const double w = root->frameWidth();
    const double barBottom = SetupScreenKit::topBarHeight();

    UILabel* title = nullptr;
    UIButton* back = nullptr;
    SetupScreenKit::addTopBar(root, &title, &back);
    setPageTitleLabel(title);
    m_backButton = back;

    // The label fills the space between the top bar and the expanded refresh-button position.
    auto* ap = new UILabel(QRectF(15, barBottom + 2, w - 30, kExpandedRefreshY - barBottom - 2));
    ap->setFont(UIFont::systemFontOfSize(13));
    ap->setTextColor(UIColor::colorWithHex(0x555555));
    ap->setAdjustsFontSizeToFitWidth(true);
    ap->setMinimumScaleFactor(0.7);
    root->addSubview(ap);
    m_currentAPLabel = ap;

    // Centred: at width 320 the button starts at (320 - 170) / 2 = 75.
    auto* refresh = new UIButton(QRectF((w - 170) / 2, kCollapsedRefreshY, 170, kRefreshButtonHeight));
    root->addSubview(refresh);
    m_refreshButton = refresh;

    // The message area sits right above the accordion's expanded place.
    auto* area = new UIView(QRectF(0, kExpandedListY - kMessageAreaHeight, w, kMessageAreaHeight));
    root->addSubview(area);
    m_msgArea = area;
    auto* message = new UILabel(QRectF(15, 6, w - 30, 18));
    message->setFont(UIFont::systemFontOfSize(14));
    message->setTextColor(UIColor::colorWithHex(0x333333));
    area->addSubview(message);
    m_msgLabel = message;

    auto* line = new UIView(QRectF(0, kExpandedListY - 1, w, 1));
    line->setBackgroundColor(UIColor::colorWithHex(0xd5dbe3));
    root->addSubview(line);
    m_bottomLine = line;

    // The list starts below the screen with zero height. Later code treats frameHeight() == 0 as
    // the collapsed state.
    auto* list = new CollapseClickForWifi(QRectF(0, root->frameHeight(), w, 0));
    list->setBackgroundColor(UIColor::clearColor());
    root->addSubview(list);
    m_wifiList = list;

    // A diagnostics text with its clear button; kept out of sight.
    auto* diagnostics = new UILabel(QRectF(15, root->frameHeight() - 60, w - 90, 50));
    diagnostics->setNumberOfLines(0);
    diagnostics->setHidden(true);
    root->addSubview(diagnostics);
    m_showStringTextView = diagnostics;
    auto* clean = new UIButton(QRectF(w - 70, root->frameHeight() - 50, 60, 30));
    clean->setHidden(true);
    root->addSubview(clean);
    m_cleanButton = clean;
}

void VXWifiSettingViewController::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    LocalizedLabelText();

    // The state is reset here: the activity timer is stopped, no connected row is marked, the
    // disconnect count is zero, no send is pending, and the poll timer is dropped until
    // viewWillAppear starts it.
    stopActivityTimer();
    mRemoveActivtyCompletion = nullptr;
    m_whoHaveTheConnectedText = kNoConnectedRow;
    m_disConnectedCount = 0;
    m_isCycleQueryWifiStatePause = false;
    m_mStartConnectSSID = QString();
    m_isStartConnectSSID = false;
    if (m_circleCheckConnectTimer)
        m_circleCheckConnectTimer->invalidate();
    m_circleCheckConnectTimer.reset();

    const QString refreshTitle = TZLocalizedString(QStringLiteral("WifiListView_RefreshButton"));
    UIButtonImageWithLabel::setImage(m_refreshButton, SetupScreenKit::imageNamed(QStringLiteral("刷新.png")), refreshTitle,
                                     UIControlStateNormal);
    UIButtonImageWithLabel::setImage(m_refreshButton, SetupScreenKit::imageNamed(QStringLiteral("刷新HL.png")), refreshTitle,
                                     UIControlStateHighlighted);
    m_refreshButton->setTitleColor(QNColorHelper::colorFromHexRGB(QStringLiteral("a1acb9")), UIControlStateNormal);
    m_refreshButton->setTitleColor(QNColorHelper::colorFromHexRGB(QStringLiteral("555555")), UIControlStateHighlighted);
    m_refreshButton->imageView()->setContentMode(UIViewContentMode::ScaleAspectFit);
    m_refreshButton->setHidden(true);

    m_msgArea->setHidden(true);
    m_msgLabel->setHidden(true);
    m_bottomLine->setHidden(true);
    m_wifiList->setCollapseClickForWifiDelegate(this);
    // The keyboard observers are registered once, with the view, rather than on each appearance.
    registKeyboardNotification();

    // Each target is registered with this as its owner.
    m_backButton->addTarget([this](UIControl* s) { OnGobackButtonClicked(s); }, UIControlEventTouchUpInside, this);
    m_refreshButton->addTarget([this](UIControl* s) { OnRefreshWifilistBtnClick(s); }, UIControlEventTouchUpInside, this);
    m_cleanButton->addTarget([this](UIControl* s) { OnCleanbuttonclicked(s); }, UIControlEventTouchUpInside, this);
}

void VXWifiSettingViewController::LocalizedLabelText()
{
    PageTitleLabel()->setText(Localization::format(TZLocalizedString(QStringLiteral("SettingView_Wifi_Title%@")), product()));
    m_currentAPLabel->setText(TZLocalizedString(QStringLiteral("SettingView_Wifi_Waitting")));
}

void VXWifiSettingViewController::registKeyboardNotification()
{
    // A change of keyboard frame goes to keyboardWillShow as well, so a resized keyboard lifts the
    // view again.
    addNotificationObserver(UIKeyboardWillShowNotification, [this](const Notification& n) { keyboardWillShow(n); });
    addNotificationObserver(UIKeyboardWillHideNotification, [this](const Notification& n) { keyboardWillHide(n); });
    addNotificationObserver(UIKeyboardWillChangeFrameNotification, [this](const Notification& n) { keyboardWillShow(n); });
}

void VXWifiSettingViewController::viewWillAppear(bool animated)
{
    VXDBaseViewController::viewWillAppear(animated);
    // Re-applying the current message resizes its label and, when the list is shown, refits the
    // list.
    SetUserMessageLabel(m_msgLabel->text());
    // The poll runs while the screen is visible; viewWillDisappear stops it.
    resetCircleCheckAndReConnectTimer();
    queryWifiList();
    m_refreshButton->setTitle(TZLocalizedString(QStringLiteral("WifiListView_RefreshButton")), UIControlStateNormal);
    // The overlay times out after kListTimeoutSeconds unless the list arrives first.
    requestListOverlay();
}

void VXWifiSettingViewController::viewDidAppear(bool animated)
{
    VXDBaseViewController::viewDidAppear(animated);
    m_msgLabel->setHidden(true);
    m_bottomLine->setHidden(true);
    // The collapse is queued before onGetWifiInfoList queues its own block, so a list that already
    // exists expands after the frames have been reset.
    InitWifiListTabelFrame();
    // A list shown while the screen came up (one the device already held) stays in sight.
    if (const auto list = wifiList(); !list.isEmpty())
        onGetWifiInfoList(list);
}

void VXWifiSettingViewController::viewWillDisappear(bool animated)
{
    VXDBaseViewController::viewWillDisappear(animated);
    // The poll stops while the screen is off view, so a disconnect there does not close it.
    if (m_circleCheckConnectTimer)
        m_circleCheckConnectTimer->invalidate();
    m_circleCheckConnectTimer.reset();
    if (mCurrentTextField)
        mCurrentTextField->resignFirstResponder();
}

void VXWifiSettingViewController::InitWifiListTabelFrame()
{
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Queued on the main queue through a weak pointer, so the block does nothing if the screen is
    // gone.
    DispatchQueue::main()->async([weak] {
        auto s = std::static_pointer_cast<VXWifiSettingViewController>(weak.lock());
        if (!s)
            return;
        UIView* root = s->view();
        s->m_wifiList->setFrame(QRectF(root->frameX(), root->frameHeight(), root->frameWidth(), 0));
        const QRectF r = s->m_refreshButton->frame();
        s->m_refreshButton->setFrame(QRectF(r.x(), kCollapsedRefreshY, r.width(), r.height()));
        s->m_refreshButton->setHidden(false);
    });
}

void VXWifiSettingViewController::ShowWifiListTableAnimation()
{
    std::weak_ptr<UIViewController> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        auto s = std::static_pointer_cast<VXWifiSettingViewController>(weak.lock());
        if (!s)
            return;
        // The QPointers let the animation block skip views destroyed before it runs.
        QPointer<UIView> root = s->view();
        QPointer<UIButton> refresh = s->m_refreshButton;
        QPointer<CollapseClickForWifi> list = s->m_wifiList;
        UIView::animateWithDuration(kExpandAnimation, [root, refresh, list] {
            if (!root || !refresh || !list)
                return;
            const QRectF r = refresh->frame();
            refresh->setFrame(QRectF(r.x(), kExpandedRefreshY, r.width(), r.height()));
            // The expanded list runs from kExpandedListY to the bottom of the root view.
            list->setFrame(QRectF(0, kExpandedListY, root->frameWidth(), root->frameHeight() - kExpandedListY));
        });
    });
}

void VXWifiSettingViewController::AdaptWifiListTableFrame()
{
    QPointer<UIView> root = view();
    QPointer<UIView> area = m_msgArea;
    QPointer<CollapseClickForWifi> list = m_wifiList;
    UIView::animateWithDuration(kAdaptAnimation, [root, area, list] {
        if (!root || !area || !list)
            return;
        // The list's top follows the bottom of the message area.
        const double top = area->frame().bottom();
        list->setFrame(QRectF(list->frameX(), top, list->frameWidth(), root->frameHeight() - top));
    });
    // The rows are made anew at the new size: an open row and a typed password go.
    m_wifiList->reloadCollapseClickForWifi();
}

void VXWifiSettingViewController::SetUserMessageLabel(const QString& text)
{
    const QRectF f = m_msgLabel->frame();
    const QFontMetricsF metrics(UIFont::systemFontOfSize(14));
    const QSizeF size = metrics.size(Qt::TextSingleLine, text);
    // The label is sized to its single-line text in whole points, with 5 points of extra height. A
    // text 123.4 points wide gives a width of 124.
    m_msgLabel->setFrame(QRectF(std::floor(f.x()), std::floor(f.y()), std::ceil(size.width()), std::ceil(size.height()) + 5));
    m_msgArea->setBackgroundColor(UIColor::whiteColor());
    // The list is refitted only when it is expanded; a collapsed list (height 0) is left alone.
    if (m_wifiList->frameHeight() > 0)
        AdaptWifiListTableFrame();
    m_msgLabel->setText(text);
    m_msgArea->setHidden(false);
}

void VXWifiSettingViewController::setCurrentAPText(const QString& text)
{
    std::weak_ptr<UIViewController> weak = weak_from_this();
    DispatchQueue::main()->async([weak, text] {
        if (auto s = std::static_pointer_cast<VXWifiSettingViewController>(weak.lock()))
            s->m_currentAPLabel->setText(text);
    });
}

// ---- keyboard ---------------------------------------------------------------------------------

void VXWifiSettingViewController::keyboardWillShow(const Notification& notification)
{
    if (!isViewLoaded())
        return;
    // The begin and end frames are compared below to tell whether the keyboard is rising.
    const QRectF begin = notification.userInfo.value(UIKeyboardFrameBeginUserInfoKey).toRectF();
    const QRectF end = notification.userInfo.value(UIKeyboardFrameEndUserInfoKey).toRectF();
    // keyboardWillHide restores this saved rectangle; while it is still null, a hide is ignored.
    mListViewRectWhenKeyBoard = UIScreen::bounds();
    // A 260-point keyboard lifts by 260; a 180-point one lifts by 215.
    const double lift = std::max(end.height(), kKeyboardMinimumHeight);
    QRectF target = mListViewRectWhenKeyBoard;
    target.setHeight(target.height() - lift);
    QPointer<UIView> root = view();
    UIView::animateWithDuration(kKeyboardAnimation, [root, target] {
        if (root)
            root->setFrame(target);
    });
    // A smaller end y means the keyboard is moving up. The focused row is scrolled into view after
    // a short delay.
    if (end.y() < begin.y())
        m_activity.performAfterDelay(kKeyboardScrollDelay, [this] { DelayAdaptWifiListTable(); });
}

void VXWifiSettingViewController::DelayAdaptWifiListTable()
{
    // The offset is saved before scrolling, so that keyboardWillHide can restore it.
    mTableContentOffsetPoint = m_wifiList->contentOffset();
    if (!mCurrentTextField)
        return;
    // The text field's tag is its row index; the list scrolls so that the row's top sits 10 points
    // above the visible top.
    if (auto* row = m_wifiList->CollapseClickForWifiCellForIndex(int32_t(mCurrentTextField->tag())))
        m_wifiList->setContentOffset(QPointF(mTableContentOffsetPoint.x(), row->frameY() + 10), true);
}

void VXWifiSettingViewController::keyboardWillHide(const Notification&)
{
    if (!isViewLoaded() || mListViewRectWhenKeyBoard.isNull())
        return;
    QPointer<UIView> root = view();
    QPointer<CollapseClickForWifi> list = m_wifiList;
    const QRectF saved = mListViewRectWhenKeyBoard;
    const QPointF offset = mTableContentOffsetPoint;
    UIView::animateWithDuration(kKeyboardAnimation, [root, list, saved, offset] {
        if (root)
            root->setFrame(saved);
        if (list)
            list->setContentOffset(offset);
    });
}

// ---- the link -----------------------------------------------------------------------------------

void VXWifiSettingViewController::setBleDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    // The screen registers as the link's message delegate, which needs shared ownership (see
    // self()).
    mBleDevice = device;
    if (mBleDevice)
        mBleDevice->setDelegateMsg(self());
    if (!mBleDevice)
        return;
    updateCurrentNetworkStateLabe();
    // A list the device already holds is shown at once; an empty one is no list yet.
    const auto list = wifiList();
    if (!list.isEmpty())
        onGetWifiInfoList(list);
}

QList<std::shared_ptr<VXSSIDNode>> VXWifiSettingViewController::wifiList() const
{
    // Without a link or a remote device the list is empty, and every data-source method then
    // reports zero rows.
    if (!mBleDevice || !mBleDevice->remoteVirtualDev())
        return {};
    return mBleDevice->remoteVirtualDev()->wifilist();
}

std::shared_ptr<VXSSIDNode> VXWifiSettingViewController::currentSSID() const
{
    if (!mBleDevice || !mBleDevice->remoteVirtualDev())
        return nullptr;
    return mBleDevice->remoteVirtualDev()->CurrentSSID();
}

void VXWifiSettingViewController::queryWifiList()
{
    if (!mBleDevice)
        return;
    // The receive buffer and the queued tasks are cleared, so the list query is not stuck behind
    // older commands.
    mBleDevice->CleanReceiveBufManual();
    if (const auto& commands = mBleDevice->BleCommuCtrl()) {
        commands->CleanAllTaskWaitTobeDone();
        commands->Queue_SendtoControllerQueryWifiList();
    }
    // The state poll pauses until the list arrives or the overlay is removed;
    // updateCurrentWifiList and removeActivityView both clear the flag.
    m_isCycleQueryWifiStatePause = true;
}

void VXWifiSettingViewController::requestListOverlay()
{
    m_activity.displayActivityViewWithText(listOverlayText(), true, false, true, 125, 0.2);
    // On timeout the overlay text changes, and one second later the overlay goes. Starting the
    // inner timer from inside the completion works because activityTimerCompetion clears the
    // stored completion before calling it.
    startActivityTimer(kListTimeoutSeconds, [this] {
        changeActivityViewWithText(TZLocalizedString(QStringLiteral("WifiListView_GetWifiListTimeout")));
        startActivityTimer(1, [this] { removeActivityView(); });
    });
}

void VXWifiSettingViewController::OnRefreshWifilistBtnClick(UIControl*)
{
    // Laid out again: with a list shown the rows are made anew.
    SetUserMessageLabel(TZLocalizedString(QStringLiteral("WifiListView_RefreshButton")));
    if (!mBleDevice)
        return;
    // removeActivityView enables the button again.
    m_refreshButton->setEnabled(false);
    requestListOverlay();
    queryWifiList();
}

std::optional<int32_t> VXWifiSettingViewController::wifiListProgress(int32_t index, int32_t total)
{
    // Out-of-range input gives no progress. Index 3 of 12 gives 25, and index 1 of 3 gives 33.33,
    // truncated to 33.
    if (index > total || index < 1 || total < 1)
        return std::nullopt;
    const float share = float(index) * 100.0f / float(total);
    return std::clamp(int32_t(share), 0, 100);
}

void VXWifiSettingViewController::bleRemoteDeviceSendWifiList(int32_t index, int32_t total)
{
    const auto percent = wifiListProgress(index, total);
    if (!percent)
        return;
    // The overlay shows the fetching text followed by the percentage in brackets, for example
    // "(25%)".
    changeActivityViewWithText(QStringLiteral("%1(%2%)").arg(listOverlayText()).arg(*percent));
}

void VXWifiSettingViewController::bleRemoteDeviceWifiListChange(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    mBleDevice = device;
    updateCurrentWifiList();
}

void VXWifiSettingViewController::updateCurrentWifiList()
{
    // The overlay is removed only when the link has a remote device, but the poll resumes either
    // way.
    if (mBleDevice && mBleDevice->remoteVirtualDev()) {
        onGetWifiInfoList(wifiList());
        removeActivityView();
    }
    m_isCycleQueryWifiStatePause = false;
}

void VXWifiSettingViewController::onGetWifiInfoList(const QList<std::shared_ptr<VXSSIDNode>>& list)
{
    if (!mBleDevice)
        return;
    std::weak_ptr<UIViewController> weak = weak_from_this();
    DispatchQueue::main()->async([weak, list] {
        auto s = std::static_pointer_cast<VXWifiSettingViewController>(weak.lock());
        if (!s || !s->mBleDevice)
            return;
        // The shown list is written back to the device when it differs, so that wifiList(), which
        // the accordion reads, returns the same rows.
        if (auto device = s->mBleDevice->remoteVirtualDev(); device && device->wifilist() != list)
            device->setWifilist(list);
        // An opener that presents from a queued block hands over a link that already holds a
        // list before the view loads: the device keeps it, and the screen shows it once it
        // has come up (viewDidAppear).
        if (!s->isViewLoaded())
            return;
        s->removeActivityView();
        // The rows are rebuilt, so the marked row is forgotten;
        // titleForCollapseClickForWifiAtIndex marks it again.
        s->m_whoHaveTheConnectedText = kNoConnectedRow;
        if (!list.isEmpty()) {
            // Only a collapsed list (height 0) is animated open; an already open one keeps its
            // frame.
            if (s->m_wifiList->frameHeight() == 0)
                s->ShowWifiListTableAnimation();
            s->m_msgLabel->setHidden(false);
            s->m_msgArea->setHidden(false);
            s->m_bottomLine->setHidden(false);
        } else {
            s->InitWifiListTabelFrame();
            s->m_msgLabel->setHidden(true);
            s->m_bottomLine->setHidden(true);
            s->m_msgArea->setHidden(true);
        }
        s->m_wifiList->reloadCollapseClickForWifi();
        if (!list.isEmpty())
            s->SetUserMessageLabel(Localization::format(TZLocalizedString(QStringLiteral("WifiListView_PlaseSelectWifi")), product()));
    });
}

void VXWifiSettingViewController::bleRemoteDeviceNetworkStateChange(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    mBleDevice = device;
    updateCurrentNetworkStateLabe();
    // Connection results are checked only when m_needKnowResult is set.
    if (m_needKnowResult)
        checkConnectResult();
}

void VXWifiSettingViewController::bleRemoteDeviceIsBusy() {}

void VXWifiSettingViewController::updateCurrentNetworkStateLabe()
{
    const auto current = currentSSID();
    const int32_t rows = int32_t(wifiList().size());
    // The previously marked row gets its plain name back before a new mark is applied.
    if (current && m_whoHaveTheConnectedText >= 0 && m_whoHaveTheConnectedText < rows) {
        m_wifiList->changeCellatIndex(m_whoHaveTheConnectedText, wifiList().at(m_whoHaveTheConnectedText)->ssidName());
        m_whoHaveTheConnectedText = kNoConnectedRow;
    }
    QString text;
    bool mark = false;
    // wifiState 1 takes the connected texts (with or without internet, by internetConnectable), 2
    // the connecting text, and any other value the no-Wi-Fi text.
    if (!current) {
        text = TZLocalizedString(QStringLiteral("SettingView_Wifi_Waitting"));
    } else if (current->wifiState() == 1) {
        const QString key = current->internetConnectable() == 1 ? QStringLiteral("SettingView_Wifi_HadConnected%@")
                                                                : QStringLiteral("SettingView_Wifi_HadConnected%@NoInternet");
        text = Localization::format(TZLocalizedString(key), current->ssidName());
        mark = true;
    } else if (current->wifiState() == 2) {
        text = Localization::format(TZLocalizedString(QStringLiteral("SettingView_Wifi_Connecting%@")), current->ssidName());
    } else {
        text = TZLocalizedString(QStringLiteral("SettingView_Wifi_NoWifi"));
    }
    // The name is taken now, so the queued block works from the same state as the text.
    const QString name = current ? current->ssidName() : QString();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    DispatchQueue::main()->async([weak, text, mark, name] {
        auto s = std::static_pointer_cast<VXWifiSettingViewController>(weak.lock());
        // An opener that presents from a queued block hands the link over before the view loads.
        if (!s || !s->m_currentAPLabel)
            return;
        s->m_currentAPLabel->setText(text);
        if (mark)
            s->changeCurrentWifiCellTextState(TZLocalizedString(QStringLiteral("SettingView_Wifi_HadConnectedSuffix")), name);
    });
}

void VXWifiSettingViewController::changeCurrentWifiCellTextState(const QString& suffix, const QString& name)
{
    const auto list = wifiList();
    for (int32_t i = 0; i < list.size(); ++i) {
        // The comparison ignores case. Every matching row gets the suffix, and the last match is
        // remembered as the marked row.
        if (isEqualIgnoreCaseToString(list[i]->ssidName(), name)) {
            m_wifiList->changeCellatIndex(i, QStringLiteral("%1 %2").arg(list[i]->ssidName(), suffix));
            m_whoHaveTheConnectedText = i;
        }
    }
}

void VXWifiSettingViewController::checkConnectResult()
{
    // A null name means no send is waiting for a result.
    if (m_mStartConnectSSID.isNull())
        return;
    const auto current = currentSSID();
    if (!current)
        return;
    // The connected and connecting branches apply only to the network that was sent.
    if (isEqualIgnoreCaseToString(current->ssidName(), m_mStartConnectSSID)) {
        if (current->wifiState() == 1) {
            changeActivityViewWithText(
                Localization::format(TZLocalizedString(QStringLiteral("SettingView_Wifi_HadConnected%@")), current->ssidName()));
            m_mStartConnectSSID = QString();
            // After one second the overlay goes and the screen closes.
            startActivityTimer(1, [this] {
                removeActivityView();
                OnGobackButtonClicked(nullptr);
            });
        } else if (current->wifiState() == 2) {
            changeActivityViewWithText(
                Localization::format(TZLocalizedString(QStringLiteral("SettingView_Wifi_Connecting%@")), current->ssidName()));
            // Once connecting has been seen, a later state 0 counts as a failure.
            m_isStartConnectSSID = true;
        }
    }
    // This check runs on any current network, not only the one sent. It reports the sent name, and
    // only then clears it.
    if (current->wifiState() == 0 && m_isStartConnectSSID) {
        m_isStartConnectSSID = false;
        changeActivityViewWithText(
            Localization::format(TZLocalizedString(QStringLiteral("SettingView_Wifi_%@ConnectFaild")), m_mStartConnectSSID));
        m_mStartConnectSSID = QString();
        startActivityTimer(3, [this] { removeActivityView(); });
    }
}

// ---- the poll ---------------------------------------------------------------------------------

void VXWifiSettingViewController::resetCircleCheckAndReConnectTimer()
{
    if (m_circleCheckConnectTimer)
        m_circleCheckConnectTimer->invalidate();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Repeats every kPollSeconds; the block holds a weak pointer, so the timer does not keep the
    // screen alive.
    m_circleCheckConnectTimer = RunLoopTimer::schedule(kPollSeconds, true, [weak] {
        if (auto s = std::static_pointer_cast<VXWifiSettingViewController>(weak.lock()))
            s->CheckBleConnectState();
    });
}

void VXWifiSettingViewController::CheckBleConnectState()
{
    const auto peripheral = mBleDevice ? mBleDevice->activePeripheral() : nullptr;
    const bool disconnected = !peripheral || peripheral->state() == BlePeripheralState::Disconnected;
    if (disconnected) {
        // The count is checked before it is raised. With a threshold of N, the close first happens
        // on the (N+1)th disconnected tick in a row.
        if (m_disConnectedCount >= kDisconnectedTicksBeforeClose)
            OnGobackButtonClicked(nullptr);
        ++m_disConnectedCount;
        return;
    }
    m_disConnectedCount = 0;
    // mBleDevice is non-null here, because a connected peripheral came from it.
    if (!m_isCycleQueryWifiStatePause && mBleDevice->BleCommuCtrl())
        mBleDevice->BleCommuCtrl()->Queue_SendtoControllerQueryWifiState();
}

// ---- sending ----------------------------------------------------------------------------------

void VXWifiSettingViewController::OKBtnDidClickedSSID(const std::shared_ptr<VXSSIDNode>& ssid, const QString& password)
{
    if (mCurrentTextField)
        mCurrentTextField->resignFirstResponder();
    // A missing network, a null password or an empty network name sends nothing and shows no
    // overlay.
    if (!ssid || password.isNull() || ssid->ssidName().isEmpty())
        return;
    _ssidsettingInfo record = ssid->ssidSettingInfoWithPassword(password);
    if (mBleDevice) {
        m_isCycleQueryWifiStatePause = true;
        SwapSSIDSettingInfo(&record);
        mBleDevice->CleanReceiveBufManual();
        // Pending tasks are dropped, so the set command is not queued behind older ones.
        if (const auto& commands = mBleDevice->BleCommuCtrl())
            commands->CleanAllTaskWaitTobeDone();
        // The task keeps its own copy of the record and sends on the link the screen has then.
        auto screen = self();
        // The block keeps the screen alive through its shared pointer. It sends on whichever link
        // the screen holds when it fires.
        QNTimer::delayTimingSecond(kSendDelaySeconds, [screen, record] {
            if (screen->mBleDevice && screen->mBleDevice->BleCommuCtrl())
                screen->mBleDevice->BleCommuCtrl()->Queue_SendtoControllerSetSSID(&record);
        });
    }
    // The connecting overlay appears even when there is no link.
    m_activity.displayActivityViewWithText(
        Localization::format(TZLocalizedString(QStringLiteral("SettingView_Wifi_Connecting%@")), ssid->ssidName()), true, false,
        true, 0, 0.2);
    if (m_needKnowResult) {
        m_mStartConnectSSID = ssid->ssidName();
        // On timeout the overlay shows the timeout text, then it is removed and the pending name
        // is cleared a second later.
        startActivityTimer(kResultTimeoutSeconds, [this] {
            changeActivityViewWithText(TZLocalizedString(QStringLiteral("WifiListView_GetWifiListTimeout")));
            startActivityTimer(1, [this] {
                removeActivityView();
                m_mStartConnectSSID = QString();
            });
        });
        std::weak_ptr<UIViewController> weak = weak_from_this();
        QNTimer::delayTimingSecond(kPollResumeAfterSend, [weak] {
            if (auto s = std::static_pointer_cast<VXWifiSettingViewController>(weak.lock()))
                s->m_isCycleQueryWifiStatePause = false;
        });
    } else {
        // When results are not tracked, the screen closes after kCloseAfterSendSeconds.
        m_activity.performAfterDelay(kCloseAfterSendSeconds, [this] { OnGobackButtonClicked(nullptr); });
    }
}

void VXWifiSettingViewController::CancelBtnDidClickedWithIndex(int64_t index)
{
    // The index is the row tag carried by the panel's view.
    m_wifiList->closeCollapseClickForWifiCellAtIndex(int32_t(index), true);
    touchBackgroundDownEvent(nullptr);
}

void VXWifiSettingViewController::TouchdownBlankView()
{
    touchBackgroundDownEvent(nullptr);
}

void VXWifiSettingViewController::touchBackgroundDownEvent(UIControl*)
{
    if (mCurrentTextField)
        mCurrentTextField->resignFirstResponder();
}

void VXWifiSettingViewController::textFieldDidBeginEditing(UITextField* textField)
{
    mCurrentTextField = textField;
}

bool VXWifiSettingViewController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                                          const QString& string)
{
    // The edit is refused when the resulting text would be longer than kPasswordMaxLength
    // characters.
    return SetupScreenKit::resultOfEdit(textField->text(), range, string).size() <= kPasswordMaxLength;
}

bool VXWifiSettingViewController::textFieldShouldReturn(UITextField* textField)
{
    const auto list = wifiList();
    // The field's tag is its row index. The return key acts as OK for that row, and a null text is
    // sent as an empty string.
    const auto index = textField->tag();
    if (index >= 0 && index < list.size()) {
        const QString text = textField->text();
        OKBtnDidClickedSSID(list.at(index), text.isNull() ? QString(QLatin1String("")) : text);
    }
    touchBackgroundDownEvent(nullptr);
    return true;
}

// ---- the accordion ----------------------------------------------------------------------------

int32_t VXWifiSettingViewController::numberOfCellsForCollapseClickForWifi()
{
    return int32_t(wifiList().size());
}

QString VXWifiSettingViewController::titleForCollapseClickForWifiAtIndex(int32_t index)
{
    const auto list = wifiList();
    if (index < 0 || index >= list.size())
        return {};
    const QString name = list[index]->ssidName();
    const auto current = currentSSID();
    // Titling the connected network also records its row in m_whoHaveTheConnectedText, so that
    // updateCurrentNetworkStateLabe can unmark it later.
    if (current && !current->ssidName().isEmpty() && isEqualIgnoreCaseToString(current->ssidName(), name)) {
        m_whoHaveTheConnectedText = index;
        return Localization::format(TZLocalizedString(QStringLiteral("SettingView_Wifi_%@HadConnected")), name);
    }
    return name;
}

std::shared_ptr<UIViewController> VXWifiSettingViewController::viewCtrlForCollapseClickForWifiContentViewAtIndex(int32_t index)
{
    const auto list = wifiList();
    // A new panel is made for each call. Its view and field carry the row index in their tags, for
    // Cancel, scrolling and the return key.
    auto panel = std::make_shared<VXWifiSettingTableCell>();
    if (index >= 0 && index < list.size())
        panel->setSsid(list[index]);
    panel->setDelegate(self());
    panel->view()->setTag(index);
    panel->PasswordInputUITextField()->setTag(index);
    return panel;
}

bool VXWifiSettingViewController::isSecurityForCollapseClickForWifiAtIndex(int32_t index)
{
    const auto list = wifiList();
    return index >= 0 && index < list.size() && list[index]->bSecurityEnabled();
}

int32_t VXWifiSettingViewController::signalQualityForCollapseClickForWifiAtIndex(int32_t index)
{
    const auto list = wifiList();
    if (index < 0 || index >= list.size())
        return 0;
    // The quality is capped at INT32_MAX before the narrowing cast.
    return int32_t(std::min<uint64_t>(list[index]->wlanSignalQuality(), uint64_t(INT32_MAX)));
}

QColor VXWifiSettingViewController::colorForCollapseClickForWifiTitleViewAtIndex(int32_t)
{
    // Alpha 0 gives every row a transparent title background.
    return UIColor::colorWithRGBA(1, 0, 0, 0);
}

QColor VXWifiSettingViewController::colorForTitleLabelAtIndex(int32_t)
{
    return UIColor::colorWithWhite(50.0 / 255.0, 1.0);
}

QColor VXWifiSettingViewController::colorForTitleArrowAtIndex(int32_t)
{
    return UIColor::colorWithWhite(0.5, 1.0);
}

void VXWifiSettingViewController::didClickCollapseClickForWifiCellAtIndex(int32_t, bool)
{
    // Opening or closing a row dismisses the keyboard.
    touchBackgroundDownEvent(nullptr);
}

void VXWifiSettingViewController::collapseClickForWifiBeginDragging(CollapseClickForWifi*)
{
    touchBackgroundDownEvent(nullptr);
}

// ---- overlay and activity timer -------------------------------------------------------------------

void VXWifiSettingViewController::changeActivityViewWithText(const QString& text)
{
    std::weak_ptr<UIViewController> weak = weak_from_this();
    DispatchQueue::main()->async([weak, text] {
        if (auto s = std::static_pointer_cast<VXWifiSettingViewController>(weak.lock()))
            s->m_activity.changeActivityViewWithText(text);
    });
}

void VXWifiSettingViewController::removeActivityView()
{
    // Removing the overlay also enables Refresh again, stops the activity timer and resumes the
    // poll.
    m_activity.removeActivityView();
    if (m_refreshButton)
        m_refreshButton->setEnabled(true);
    stopActivityTimer();
    m_isCycleQueryWifiStatePause = false;
}

void VXWifiSettingViewController::startActivityTimer(uint32_t seconds, std::function<void()> completion)
{
    // There is only one slot: a new start replaces both the pending completion and the timer.
    mRemoveActivtyCompletion = std::move(completion);
    if (m_showActivtyTimer)
        m_showActivtyTimer->invalidate();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    m_showActivtyTimer = RunLoopTimer::schedule(double(seconds), false, [weak] {
        if (auto s = std::static_pointer_cast<VXWifiSettingViewController>(weak.lock()))
            s->activityTimerCompetion();
    });
}

void VXWifiSettingViewController::activityTimerCompetion()
{
    m_showActivtyTimer.reset();
    // The completion is taken out before it runs, so it can start a new timer with a new
    // completion.
    auto completion = std::exchange(mRemoveActivtyCompletion, nullptr);
    if (completion)
        completion();
}

void VXWifiSettingViewController::stopActivityTimer()
{
    if (m_showActivtyTimer)
        m_showActivtyTimer->invalidate();
    m_showActivtyTimer.reset();
}

// ---- closing ----------------------------------------------------------------------------------

void VXWifiSettingViewController::OnGobackButtonClicked(UIControl*)
{
    // The overlay, its timer and the poll pause are cleared before the weak owner is told; without
    // an owner nothing closes.
    removeActivityView();
    if (auto o = m_owner.lock())
        o->WifiSettingViewWillClose(mBleDevice);
}

void VXWifiSettingViewController::OnCleanbuttonclicked(UIControl*)
{
    m_showStringTextView->setText(QString());
}
