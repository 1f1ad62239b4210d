/*
 * Shows the firmware state of the three modules of one purifier or ventilation unit and how far
 * their upgrades have got. setDevice keeps the device by its kind and starts a repeating timer.
 * Each tick asks the XMPP client for the device's product info and asks the device's update state
 * for its step and latest version, then redraws from whatever the model already holds. The module
 * blocks appear only after a product-info reply from the robot account that matches this device
 * has arrived, and only if the state carries a valid latest-update time. Until then only the
 * header is shown. The timer stops when the screen disappears or is destroyed.
 */
#include "setup/DeviceVersionUpdateInfoView.h"

#include "setup/SettingsScreenKit.h"
#include "setup/SetupScreenKit.h"

#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"
#include "DeviceModule/VXCleanerVersionState.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXVentilationerVersionState.h"
#include "DeviceModule/XMPPCommunicate/XmppCommuController.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

namespace {

const QString kOffline = QStringLiteral("设备离线，无法获取实时信息");
const QString kOfflineRecordSuffix = QStringLiteral("，以下为服务器记录最后信息：");
const QString kOnline = QStringLiteral("设备在线，获取版本升级信息如下：");
const QString kWaiting = QStringLiteral("等待获取设备信息...");
const QString kUnknownStep = QStringLiteral("未知状态");

// C3 breaks out of the switch to the final return, so any value other than C1 or C2 also yields
// "C3".
QString moduleName(DeviceVersionUpdateInfoView::Module module)
{
    switch (module) {
    case DeviceVersionUpdateInfoView::Module::C1:
        return QStringLiteral("C1");
    case DeviceVersionUpdateInfoView::Module::C2:
        return QStringLiteral("C2");
    case DeviceVersionUpdateInfoView::Module::C3:
        break;
    }
    return QStringLiteral("C3");
}

// Steps 1 to 4 of the two controller boards differ only in the board's name.
QString boardStepText(const QString& board, const VXModuleVersionState& state)
{
    const int32_t step = state.UpdateStep();
    const int32_t value = state.UpdateState();
    switch (step) {
    case 1:
        if (value == 1)
            return QStringLiteral("发现%1新版本").arg(board);
        break;
    case 2:
        if (value == 1)
            return QStringLiteral("c3将新版%1固件信息发送给c2校验").arg(board);
        if (value == 2)
            return QStringLiteral("新版%1固件信息有错，结束本次升级").arg(board);
        break;
    case 3:
        if (value == 1)
            return QStringLiteral("c2要求c3下载新版本%1固件").arg(board);
        if (value == 2)
            return QStringLiteral("c3开始下载%1新固件").arg(board);
        if (value == 3)
            return QStringLiteral("c3成功下载%1新固件").arg(board);
        if (value >= 4 && value <= 6)
            return QStringLiteral("下载%1新固件失败，本次升级结束").arg(board);
        break;
    case 4:
        // arg() puts the board name into both %1 and %2 first, which leaves only %d for
        // Localization::format. For board "c2" and value 7, the text names c2 twice and shows
        // package 7.
        return Localization::format(QStringLiteral("c3分包下传%1固件（第%d包），发送完毕%2将自动升级").arg(board, board), value);
    default:
        break;
    }
    return kUnknownStep;
}

} // namespace

DeviceVersionUpdateInfoView::DeviceVersionUpdateInfoView() = default;

DeviceVersionUpdateInfoView::~DeviceVersionUpdateInfoView()
{
    // Stops the repeating query. The tick also holds only a weak pointer, so a late tick after
    // destruction does nothing.
    if (mRepeatQueryUpdateStateTimer)
        mRepeatQueryUpdateStateTimer->stopTimer();
}

// shared_from_this needs the screen to be owned by a shared_ptr already, so the weak-pointer
// callbacks below work only for a screen created that way.
std::shared_ptr<DeviceVersionUpdateInfoView> DeviceVersionUpdateInfoView::self()
{
    return std::static_pointer_cast<DeviceVersionUpdateInfoView>(shared_from_this());
}

// setDevice leaves at most one of the two set, so the cleaner check first is only a lookup order.
std::shared_ptr<VXDevice> DeviceVersionUpdateInfoView::shownDevice() const
{
    if (mCleaner)
        return mCleaner;
    return mVentilationer;
}

// ---- layout -----------------------------------------------------------------------------------

void DeviceVersionUpdateInfoView::loadView()
{
    auto* root = new UIView(UIScreen::bounds());
    root->setBackgroundColor(UIColor::colorWithHex(0xf2f4f7));
    setView(root);
    const double w = root->frameWidth();
    const double top = SetupScreenKit::topBarHeight();

    UILabel* title = nullptr;
    UIButton* back = nullptr;
    SetupScreenKit::addTopBar(root, &title, &back);
    title->setText(QStringLiteral("固件版本"));
    setPageTitleLabel(title);
    m_backButton = back;

    auto* name = new UILabel(QRectF(15, top + 10, w - 30, 24));
    name->setFont(UIFont::boldSystemFontOfSize(16));
    name->setTextColor(UIColor::colorWithHex(0x3c3c3c));
    root->addSubview(name);
    m_deviceNameLabel = name;

    auto* header = new UILabel(QRectF(15, top + 38, w - 30, 40));
    header->setFont(UIFont::systemFontOfSize(14));
    header->setTextColor(UIColor::colorWithHex(0x555555));
    header->setNumberOfLines(2);
    root->addSubview(header);
    m_deviceStateLabel = header;

    // The content area starts 84 points below the top bar. The name row runs from +10 to +34 and
    // the two-line header from +38 to +78, which leaves a 6-point gap.
    const double contentTop = top + 84;
    auto* content = new UIView(QRectF(0, contentTop, w, root->frameHeight() - contentTop));
    root->addSubview(content);
    m_activeContentView = content;

    auto* modules = new UIView(QRectF(0, 0, w, content->frameHeight()));
    modules->setBackgroundColor(UIColor::whiteColor());
    content->addSubview(modules);
    m_moduleUpdateStateView = modules;

    // Each module block is 110 high with 8-point gaps, so block i starts at 8 + i × 118: at 8, 126
    // and 244. A separator sits 3 points under each of the first two blocks only, because index <
    // 2 skips the last one.
    const double blockHeight = 110;
    auto makeModuleLabel = [&](int index) {
        auto* label = new UILabel(QRectF(15, 8 + index * (blockHeight + 8), w - 30, blockHeight));
        label->setFont(UIFont::systemFontOfSize(14));
        label->setTextColor(UIColor::colorWithHex(0x3c3c3c));
        label->setNumberOfLines(0);
        modules->addSubview(label);
        if (index < 2) {
            auto* line = new UIView(QRectF(15, 8 + index * (blockHeight + 8) + blockHeight + 3, w - 30, 1));
            line->setBackgroundColor(UIColor::colorWithHex(0xe1e4ea));
            modules->addSubview(line);
        }
        return label;
    };
    m_moduleLabel01 = makeModuleLabel(0);
    m_moduleLabel02 = makeModuleLabel(1);
    m_moduleLabel03 = makeModuleLabel(2);
}

void DeviceVersionUpdateInfoView::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    // Resets the spinner-flash counter and the reply flag on each load, so module blocks stay
    // hidden until a fresh robot reply arrives.
    m_debugCountShowActivity = 0;
    m_hadUpdateDeviceCurrentVersion = false;
    // setDevice also calls ensureTimer, so the timer exists whichever of the two runs first, and
    // it is created only once.
    ensureTimer();
    // The base subscribes the screen to the XMPP client while it is shown.
    setNotifierArray({XmppCommuController::sharedXmppCommuController()});
    m_backButton->addTarget([this](UIControl* sender) { OnGobackButtonClicked(sender); }, UIControlEventTouchUpInside, this);
}

void DeviceVersionUpdateInfoView::ensureTimer()
{
    if (!mRepeatQueryUpdateStateTimer)
        mRepeatQueryUpdateStateTimer = QNTimer::newTimer();
}

void DeviceVersionUpdateInfoView::viewWillAppear(bool animated)
{
    VXDBaseViewController::viewWillAppear(animated);
    // Without a device the name line keeps its previous text.
    if (const auto device = shownDevice())
        m_deviceNameLabel->setText(Localization::format(QStringLiteral("设备名称：%@"), device->Name()));
    // Hides the blocks and shows the waiting header until a redraw finds a record.
    m_moduleUpdateStateView->setHidden(true);
    m_deviceStateLabel->setText(kWaiting);

    // The spinner is added one main-queue turn later and centred on the content area. A screen
    // released in the meantime, or one without a content view, is skipped.
    std::weak_ptr<DeviceVersionUpdateInfoView> weak = self();
    DispatchQueue::main()->async([weak] {
        const auto screen = weak.lock();
        if (!screen || !screen->m_activeContentView)
            return;
        auto* indicator = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::Gray);
        screen->view()->addSubview(indicator);
        indicator->setCenter(screen->m_activeContentView->center());
        indicator->startAnimating();
        screen->mActivityIndicator = indicator;
    });
}

void DeviceVersionUpdateInfoView::viewWillDisappear(bool animated)
{
    VXDBaseViewController::viewWillDisappear(animated);
    // Polling stops while the screen is hidden.
    if (mRepeatQueryUpdateStateTimer)
        mRepeatQueryUpdateStateTimer->stopTimer();
}

void DeviceVersionUpdateInfoView::OnGobackButtonClicked(UIControl*)
{
    dismissViewControllerAnimated(true);
}

// ---- the refresh ----------------------------------------------------------------------------

void DeviceVersionUpdateInfoView::setDevice(const std::shared_ptr<VXDevice>& device)
{
    // The cleaner cast is tried first, and the ventilation cast only when that fails. If neither
    // matches, both stay null, no timer is started, and refreshTick returns at once.
    mCleaner = std::dynamic_pointer_cast<VXSuperCleaner>(device);
    mVentilationer = mCleaner ? nullptr : std::dynamic_pointer_cast<VXAirVentilationer>(device);
    if (!mCleaner && !mVentilationer)
        return;
    ensureTimer();
    std::weak_ptr<DeviceVersionUpdateInfoView> weak = self();
    // The third argument makes the timer repeat every RefreshInterval seconds. Capturing only a
    // weak pointer keeps the timer from holding the screen alive.
    mRepeatQueryUpdateStateTimer->startTimerTimingSecond(
        RefreshInterval,
        [weak] {
            if (const auto screen = weak.lock())
                screen->refreshTick();
        },
        true);
}

// The queries are sent before the redraw, but their replies update the model later. A reply
// therefore shows up on a following tick, not on the one that asked for it.
void DeviceVersionUpdateInfoView::refreshTick()
{
    if (mCleaner) {
        QueryCleanerDetailInfoFromServer(mCleaner);
        updateCleanerVersionInfoViews();
    } else if (mVentilationer) {
        QueryVentilationDetailInfoFromServer(mVentilationer);
        updateVentilationVersionInfoViews();
    } else {
        return;
    }
    // Only ticks that have a device count towards the spinner flash.
    showAndHideActivityView();
}

void DeviceVersionUpdateInfoView::QueryCleanerDetailInfoFromServer(const VXSuperCleanerPtr& device)
{
    if (!device)
        return;
    // The product-info request is addressed by the device's serial. The reply is matched later by
    // its product id, in getDeviceProductInfo.
    if (const auto id = device->DeviceID())
        XmppCommuController::sharedXmppCommuController()->sendQueryProductInfoToDevice(id->devSN());
    if (const auto& state = device->UpdateState()) {
        state->queryDeviceVersionUpdateStepFromNetworkServer();
        state->queryDeviceLatestVersionFromNetworkServer();
    }
}

void DeviceVersionUpdateInfoView::QueryVentilationDetailInfoFromServer(const std::shared_ptr<VXAirVentilationer>& device)
{
    if (!device)
        return;
    if (const auto id = device->DeviceID())
        XmppCommuController::sharedXmppCommuController()->sendQueryProductInfoToDevice(id->devSN());
    if (const auto& state = device->UpdateState()) {
        state->queryDeviceVersionUpdateStepFromNetworkServer();
        state->queryDeviceLatestVersionFromNetworkServer();
    }
}

void DeviceVersionUpdateInfoView::updateCleanerVersionInfoViews()
{
    if (mCleaner)
        redraw(*mCleaner, mCleaner->HwParameters(), mCleaner->UpdateState());
}

void DeviceVersionUpdateInfoView::updateVentilationVersionInfoViews()
{
    if (mVentilationer)
        redraw(*mVentilationer, mVentilationer->HwParameters(), mVentilationer->UpdateState());
}

void DeviceVersionUpdateInfoView::redraw(VXDevice& device, const std::shared_ptr<VXCleanerHardwareParameters>& versions,
                                         const std::shared_ptr<VXDeviceVersionState>& state)
{
    // Ticks can come before the view exists. Without this check the labels would still be null.
    if (!isViewLoaded())
        return;
    // Both conditions are needed. A robot reply must have been accepted since this load, and the
    // update state must hold a valid latest-update time.
    const bool haveRecord = m_hadUpdateDeviceCurrentVersion && state && state->latestUpdateTime().isValid();
    m_deviceStateLabel->setText(headerText(device.DeviceState(), haveRecord));
    if (!haveRecord)
        return;
    if (mActivityIndicator)
        mActivityIndicator->setHidden(true);
    m_moduleUpdateStateView->setHidden(false);
    const QDateTime now = Clock::now();
    // Without hardware parameters the installed versions read as 0.
    const int16_t c1 = versions ? versions->C1FwVer() : 0;
    const int16_t c2 = versions ? versions->C2FwVer() : 0;
    const int16_t c3 = versions ? versions->N9331FwVer() : 0;
    m_moduleLabel01->setText(moduleText(Module::C1, c1, *state->C1Version(), now));
    m_moduleLabel02->setText(moduleText(Module::C2, c2, *state->C2Version(), now));
    m_moduleLabel03->setText(moduleText(Module::C3, c3, *state->N9331Version(), now));
}

void DeviceVersionUpdateInfoView::showAndHideActivityView()
{
    // The counter starts at 0, so ticks 1 to 4 only count up. Tick 5 sees 4 > 3, flashes the
    // spinner and resets the counter to 0, then to 1, so later flashes come on ticks 9, 13 and so
    // on. Each flash shows the spinner and hides it again after ActivityFlashSeconds.
    if (m_debugCountShowActivity > 3) {
        m_debugCountShowActivity = 0;
        std::weak_ptr<DeviceVersionUpdateInfoView> weak = self();
        DispatchQueue::main()->async([weak] {
            const auto screen = weak.lock();
            if (!screen || !screen->mActivityIndicator)
                return;
            screen->mActivityIndicator->setHidden(false);
            QNTimer::delayTimingSecond(ActivityFlashSeconds, [weak] {
                if (const auto s = weak.lock(); s && s->mActivityIndicator)
                    s->mActivityIndicator->setHidden(true);
            });
        });
    }
    ++m_debugCountShowActivity;
}

// ---- XMPP events ----------------------------------------------------------------------------

void DeviceVersionUpdateInfoView::getDeviceProductInfo(const std::shared_ptr<DeviceRecord>& info, int32_t,
                                                       const QString& deviceID)
{
    // Installed versions are believed only from the server robot.
    if (deviceID.compare(QString::fromLatin1(XmppCommuController::RobotUser), Qt::CaseInsensitive) != 0)
        return;
    // A reply counts only if it casts to the record type of the shown kind, carries product info,
    // and has a product id equal to the device id, ignoring case. Anything else leaves both the
    // model and the flag untouched.
    if (mCleaner) {
        const auto record = std::dynamic_pointer_cast<VXCPurifyAndControllerAnd9331Info>(info);
        const auto id = mCleaner->DeviceID();
        if (!record || !record->purifyProductInfo() || !id
            || record->purifyProductInfo()->ProductID().compare(id->devID(), Qt::CaseInsensitive) != 0)
            return;
        mCleaner->updateDeviceProductInfo(record);
        m_hadUpdateDeviceCurrentVersion = true;
    } else if (mVentilationer) {
        const auto record = std::dynamic_pointer_cast<VXVentilationAndControllerAnd9331Info>(info);
        const auto id = mVentilationer->DeviceID();
        if (!record || !record->ventilationProductInfo() || !id
            || record->ventilationProductInfo()->ProductID().compare(id->devID(), Qt::CaseInsensitive) != 0)
            return;
        mVentilationer->updateDeviceProductInfo(record);
        m_hadUpdateDeviceCurrentVersion = true;
    }
}

// Availability events for other ids are ignored. -1 makes the next redraw choose the offline
// header.
void DeviceVersionUpdateInfoView::DeviceID(const QString& deviceID, bool available)
{
    const auto device = shownDevice();
    const auto id = device ? device->DeviceID() : nullptr;
    if (!id || deviceID.compare(id->devID(), Qt::CaseInsensitive) != 0)
        return;
    device->setDeviceState(available ? 0 : -1);
}

// ---- texts ----------------------------------------------------------------------------------

QString DeviceVersionUpdateInfoView::headerText(int32_t deviceState, bool haveRecord)
{
    // State -1 gives the offline text, with the record suffix when a record exists. Any other
    // state, including one never set, gives the online text with a record and the waiting text
    // without one.
    if (deviceState == -1)
        return haveRecord ? kOffline + kOfflineRecordSuffix : kOffline;
    return haveRecord ? kOnline : kWaiting;
}

QString DeviceVersionUpdateInfoView::newestMark(int16_t installed, const VXModuleVersionState& state)
{
    // The installed version is compared as a float with the latest version. A latest version of 0
    // never counts as newest. The mark shows int() of the latest version, so a fractional value is
    // cut to a whole number.
    if (state.LatestVersion() != 0 && float(installed) == state.LatestVersion())
        return QStringLiteral("(已是最新版)");
    return Localization::format(QStringLiteral("(最新版：%d)"), int(state.LatestVersion()));
}

QString DeviceVersionUpdateInfoView::recordTimeText(const QDateTime& time)
{
    // Converted to local time before formatting, to the minute.
    return time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

QString DeviceVersionUpdateInfoView::moduleText(Module module, int16_t installed, const VXModuleVersionState& state,
                                                const QDateTime& now)
{
    // There are four outcomes, checked in order. No valid state time gives the no-record text.
    // Installed equal to int(UpdateToVersion) gives the finished text with its time, whatever the
    // record's age. A record older than UpgradeGiveUpSeconds gives the attempted text. Anything
    // else gives the in-progress text with the translated step.
    const QString head = moduleName(module) + QStringLiteral("模块\n\n");
    const int v = installed;
    const QString mark = newestMark(installed, state);
    if (!state.StateUpdateTime().isValid())
        return Localization::format(head + QStringLiteral("当前版本号: %d %@\n升级前版本较低，未上传升级记录。"), v, mark);
    const QString when = recordTimeText(state.StateUpdateTime());
    const int target = int(state.UpdateToVersion());
    if (v == target)
        return Localization::format(head + QStringLiteral("当前版本号: %d %@\n于 %@ 升级完成"), v, mark, when);
    // The age is in seconds. A state time 90 000 ms before now gives 90, which is then compared
    // with UpgradeGiveUpSeconds.
    const double age = double(state.StateUpdateTime().msecsTo(now)) / 1000.0;
    if (age > UpgradeGiveUpSeconds)
        return Localization::format(head + QStringLiteral("当前版本号: %d %@\n于 %@ 尝试升级版本 %d"), v, mark, when, target);
    QString step;
    switch (module) {
    case Module::C1:
        step = translateC1UpdateStepToHumanLanguage(state);
        break;
    case Module::C2:
        step = translateC2UpdateStepToHumanLanguage(state);
        break;
    case Module::C3:
        step = translate9331UpdateStepToHumanLanguage(state);
        break;
    }
    return Localization::format(head + QStringLiteral("当前版本号: %d%@，正在升级至: %d\n升级状态：%@"), v, mark, target, step);
}

QString DeviceVersionUpdateInfoView::translateC1UpdateStepToHumanLanguage(const VXModuleVersionState& state)
{
    return boardStepText(QStringLiteral("c1"), state);
}

QString DeviceVersionUpdateInfoView::translateC2UpdateStepToHumanLanguage(const VXModuleVersionState& state)
{
    return boardStepText(QStringLiteral("c2"), state);
}

QString DeviceVersionUpdateInfoView::translate9331UpdateStepToHumanLanguage(const VXModuleVersionState& state)
{
    // The c3 board has its own table, covering steps 1, 3 and 5 only. Steps 2 and 4 and any
    // unlisted value give kUnknownStep. Step 5 with value 2, for example, gives the
    // no-new-firmware failure text.
    const int32_t step = state.UpdateStep();
    const int32_t value = state.UpdateState();
    if (step == 1 && value == 1)
        return QStringLiteral("发现c3新版本固件");
    if (step == 3) {
        if (value == 1)
            return QStringLiteral("C2要求c3下载新版本固件");
        if (value == 2)
            return QStringLiteral("c3正在下载新固件");
        if (value == 3)
            return QStringLiteral("c3成功下载新固件");
        if (value >= 4 && value <= 6)
            return QStringLiteral("下载新固件失败，本次c3升级失败，本次升级结束");
    }
    if (step == 5) {
        if (value == 1)
            return QStringLiteral("c3开始使用新固件升级");
        if (value == 2)
            return QStringLiteral("没有发现新固件，升级失败，本次升级结束");
    }
    return kUnknownStep;
}
