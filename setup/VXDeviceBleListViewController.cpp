/*
 * Lists the Bluetooth devices the delegate reports, filtered to one product kind, and takes a
 * selected one through connecting, the protocol password and the product-information query until
 * the delegate gets a device with a valid ID. Selecting a row connects through AppCoreData, makes
 * this controller the link's message listener and starts a step timer. Each answer
 * (bleRemoteDeviceProtocolPasword, bleRemoteDeviceProductInfoChange) stops or restarts the timer,
 * and onStepTimeout ends the run with an alert. A refused password brings in a panel where the
 * user types a 6-digit password, which is checked the same way. The flags
 * m_isWaitingBLEPassworResult, m_isWaitingIDforRegiste and m_isRegistProcessRunning decide which
 * answers and time-outs still count, while m_activity shows the overlay text for each step.
 */
#include "setup/VXDeviceBleListViewController.h"

#include "setup/SetupScreenKit.h"

#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXAirVentilationer.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "DeviceModule/VXProductsList.h"
#include "DeviceModule/VXSuperCleaner.h"
#include "registry/AppCoreData.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

// The default ignores the selected device, so a delegate need not override it.
void VXDeviceBleListViewDelegate::VXDeviceBleListViewSelectBleDevice(const std::shared_ptr<bleRemoteVirtualDevice>&) {}

namespace {

QString text(const char* key)
{
    // Every visible string goes through the localization table; keys are read as UTF-8, which
    // covers the non-ASCII title keys.
    return TZLocalizedString(QString::fromUtf8(key));
}

// Height kept free at the bottom for the manual-entry label and button; the table ends above it.
constexpr double kManualAreaHeight = 96;
// Pause between an accepted password and the product-information query.
constexpr double kProductInfoDelay = 1.0;
constexpr double kWrongPasswordShowSeconds = 1.5;
// Delay before the checking-password overlay appears.
constexpr double kCheckingOverlayDelay = 0.4;
// The refresh button's overlay is removed after this long, whatever the rescan does.
constexpr double kRefreshOverlaySeconds = 3.0;
// After product information arrives, the overlay stays this long before it is removed.
constexpr double kOverlayRemovalAfterInfo = 1.0;

bool isDigit(const QString& character)
{
    // True for exactly one character from 0 to 9; an empty or longer string is not a digit.
    return character.size() == 1 && character.at(0) >= u'0' && character.at(0) <= u'9';
}

} // namespace

VXDeviceBleListViewController::VXDeviceBleListViewController() = default;

VXDeviceBleListViewController::~VXDeviceBleListViewController()
{
    // Stops a pending step time-out; its callback holds only a weak pointer to this controller.
    if (registTimeoutTimer)
        registTimeoutTimer->stopTimer();
    // The panel is ours while it is out of the view hierarchy.
    if (m_passwordPanel && !m_passwordPanel->superview())
        delete m_passwordPanel.data();
}

std::shared_ptr<VXDeviceBleListViewController> VXDeviceBleListViewController::self()
{
    // Only valid while a shared_ptr owns the controller; the link and the delegate receive this
    // pointer.
    return std::static_pointer_cast<VXDeviceBleListViewController>(shared_from_this());
}

// ---- layout -----------------------------------------------------------------------------------

void VXDeviceBleListViewController::loadView()
{
    auto* root = new UIControl(UIScreen::bounds());
    root->setBackgroundColor(UIColor::colorWithHex(0xf2f4f7));
    setView(root);
    const double w = root->frameWidth();
    const double h = root->frameHeight();
    const double top = SetupScreenKit::topBarHeight();

    // The table runs from under the top bar down to the manual area. For example, an 812-high
    // screen with an 88-high bar and the 96-high manual area gives a table 628 high.
    auto* table = new UITableView(QRectF(0, top, w, h - top - kManualAreaHeight));
    table->setBackgroundColor(UIColor::whiteColor());
    table->setRowHeight(VXDeviceListCell::kRowHeight);
    table->setSeparatorInset(UIEdgeInsets(0, 60, 0, 0));
    table->setTableFooterView(new UIView(QRectF(0, 0, w, 1)));
    root->addSubview(table);
    m_table = table;

    auto* manualLabel = new UILabel(QRectF(20, h - kManualAreaHeight + 16, w - 40, 20));
    manualLabel->setTextAlignment(NSTextAlignment::Center);
    manualLabel->setFont(UIFont::systemFontOfSize(14));
    manualLabel->setTextColor(UIColor::colorWithHex(0x7a8594));
    root->addSubview(manualLabel);
    m_switchToManualLabel = manualLabel;

    auto* manual = new UIHyperlinksButton(QRectF((w - 200) / 2, h - kManualAreaHeight + 42, 200, 32));
    manual->setTitleColor(UIColor::colorWithHex(0x058ff9), UIControlStateNormal);
    manual->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    root->addSubview(manual);
    m_manualButton = manual;

    UILabel* title = nullptr;
    UIButton* back = nullptr;
    UIView* bar = SetupScreenKit::addTopBar(root, &title, &back);
    setPageTitleLabel(title);
    m_backButton = back;
    // The refresh button sits at the bar's right end, in its bottom 44 points.
    auto* refresh = new UIButton(QRectF(w - 52, bar->frameHeight() - 44, 48, 44));
    refresh->setImage(SetupScreenKit::imageNamed(QStringLiteral("BLEListRefresh.png")), UIControlStateNormal);
    refresh->imageView()->setContentMode(UIViewContentMode::ScaleAspectFit);
    refresh->setImageEdgeInsets(UIEdgeInsets(11, 12, 11, 12));
    bar->addSubview(refresh);
    m_refreshButton = refresh;

    // The password panel: a dimmed cover with a box in the middle.
    auto* panel = new UIControl(QRectF(0, 0, w, h));
    panel->setBackgroundColor(UIColor::colorWithWhite(0.0, 0.45));
    // The box's top is h/2-150 and it is 200 high, so its centre sits 50 points above the screen's
    // middle.
    auto* box = new UIControl(QRectF(30, h / 2 - 150, w - 60, 200));
    box->setBackgroundColor(UIColor::whiteColor());
    box->setCornerRadius(10);
    panel->addSubview(box);
    const double bw = box->frameWidth();
    auto* pwTitle = new UILabel(QRectF(16, 16, bw - 32, 24));
    pwTitle->setTextAlignment(NSTextAlignment::Center);
    pwTitle->setFont(UIFont::boldSystemFontOfSize(17));
    box->addSubview(pwTitle);
    auto* pwMessage = new UILabel(QRectF(16, 44, bw - 32, 40));
    pwMessage->setNumberOfLines(2);
    pwMessage->setTextAlignment(NSTextAlignment::Center);
    pwMessage->setFont(UIFont::systemFontOfSize(13));
    pwMessage->setTextColor(UIColor::colorWithHex(0x5b6673));
    box->addSubview(pwMessage);
    auto* field = new UITextField(QRectF(16, 94, bw - 32, 40));
    // The tag lets the shared text-field delegate apply the 6-digit rule to this field only.
    field->setTag(kPasswordFieldTag);
    field->setBorderStyle(UITextBorderStyle::Line);
    field->setBorderColor(UIColor::colorWithHex(0xc9d1db));
    field->setBorderWidth(1);
    field->setKeyboardType(UIKeyboardType::NumberPad);
    field->setSecureTextEntry(true);
    field->setTextAlignment(NSTextAlignment::Center);
    field->setFont(UIFont::systemFontOfSize(20));
    box->addSubview(field);
    auto* confirm = new UIButton(QRectF(16, 146, bw - 32, 40));
    confirm->setBackgroundColor(UIColor::colorWithHex(0x058ff9));
    confirm->setCornerRadius(6);
    confirm->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    confirm->setTitleColor(UIColor::colorWithWhite(1.0, 0.6), UIControlStateHighlighted);
    confirm->setTitleColor(UIColor::colorWithWhite(1.0, 0.45), UIControlStateDisabled);
    box->addSubview(confirm);
    m_passwordPanel = panel;
    m_passwordTitle = pwTitle;
    m_passwordMessage = pwMessage;
    m_passwordField = field;
    m_passwordConfirm = confirm;
    // The box takes its own touch-down to close the keyboard, while the panel's touch-down (set in
    // viewDidLoad) closes the panel.
    box->addTarget([this](UIControl* s) { touchBackgroundDownEvent(s); }, UIControlEventTouchDown, this);
}

void VXDeviceBleListViewController::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    // The title depends on mShowProductType; setShowProductType also calls updateTitle, because
    // the type may be set before or after the view loads.
    updateTitle();
    m_switchToManualLabel->setText(text("BLEDeviceListView_ChangeToManualMsg"));
    m_manualButton->setTitle(text("BLEDeviceListView_ChangeToManualBtn"), UIControlStateNormal);
    m_manualButton->setTitle(text("BLEDeviceListView_ChangeToManualBtn"), UIControlStateHighlighted);
    m_passwordTitle->setText(text("BLEDeviceListView_HasPwTitle"));
    m_passwordMessage->setText(text("BLEDeviceListView_HasPwMsg"));
    m_passwordField->setPlaceholder(text("BLEDeviceListView_HasPwPlacehold"));
    m_passwordConfirm->setTitle(text("BLEDeviceListView_HasPwOKBtn"), UIControlStateNormal);
    m_passwordConfirm->setTitle(text("BLEDeviceListView_HasPwOKBtn"), UIControlStateHighlighted);

    // The whole view is lifted while the keyboard shows or changes frame and lowered when it
    // hides; all three calls share mCfgViewRectWhenKeyBoard.
    addNotificationObserver(UIKeyboardWillShowNotification,
                            [this](const Notification&) { SetupScreenKit::liftForKeyboard(view(), mCfgViewRectWhenKeyBoard); });
    addNotificationObserver(UIKeyboardWillChangeFrameNotification,
                            [this](const Notification&) { SetupScreenKit::liftForKeyboard(view(), mCfgViewRectWhenKeyBoard); });
    addNotificationObserver(UIKeyboardWillHideNotification,
                            [this](const Notification&) { SetupScreenKit::lowerAfterKeyboard(view(), mCfgViewRectWhenKeyBoard); });

    // The step timer is created here, and startRegistProcessTimeroutTimer uses it unchecked, so a
    // run may only start after viewDidLoad.
    registTimeoutTimer = QNTimer::newTimer();
    m_isUserInputBLEPassword = false;
    m_isBleCommuActivityRunning = false;
    m_isPasswordViewAddIn = false;
    m_isRegistProcessRunning = false;
    m_isWaitingBLEPassworResult = false;
    m_isInitBLEPwViewFrame = false;
    m_isWaitingIDforRegiste = false;
    m_selected.reset();
    m_retryQueryProductInfoCount = 0;

    // Asks the shared registry to open Bluetooth, with its alert allowed.
    AppCoreData::sharedAppCoreData()->OpenBluetoothManagerWithAlert(true);

    m_manualButton->setColor(UIColor::colorWithRGBA(15.0 / 255, 107.0 / 255, 249.0 / 255, 1.0));
    m_manualButton->titleLabel()->setHighlightedTextColor(UIColor::colorWithRGBA(15.0 / 255, 107.0 / 255, 249.0 / 255, 1.0));

    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_passwordField->setDelegate(this);
    m_backButton->addTarget([this](UIControl* s) { OnBackButtonClicked(s); }, UIControlEventTouchUpInside, this);
    m_refreshButton->addTarget([this](UIControl* s) { OnRefreshBtnClicked(s); }, UIControlEventTouchUpInside, this);
    m_manualButton->addTarget([this](UIControl* s) { OnInputSNManualButtonClicked(s); }, UIControlEventTouchUpInside, this);
    m_passwordPanel->addTarget([this](UIControl* s) { OnBLEPasswordViewTouchDown(s); }, UIControlEventTouchDown, this);
    m_passwordConfirm->addTarget([this](UIControl* s) { OnBLEPasswordConfirmButtonClicked(s); }, UIControlEventTouchUpInside, this);
    m_passwordField->addTarget([this](UIControl* s) { OnPasswordFieldEditChage(s); }, UIControlEventEditingChanged, this);
    // The root is a UIControl (see loadView), so this cast holds; a touch on the background closes
    // the keyboard.
    static_cast<UIControl*>(view())->addTarget([this](UIControl* s) { touchBackgroundDownEvent(s); },
                                               UIControlEventTouchDown, this);

    auto* header = new UIRefreshControl();
    header->addTarget([this](UIControl*) { refreshPurifyBleDeviceList(); }, UIControlEventValueChanged, this);
    m_table->setRefreshControl(header);
    m_header = header;
    // Opening the screen rescans.
    header->beginRefreshing(true);
}

void VXDeviceBleListViewController::viewWillDisappear(bool animated)
{
    VXDBaseViewController::viewWillDisappear(animated);
    // Leaving the screen stops the step timer and marks the run as over, so a late time-out does
    // nothing; the overlay is removed too.
    stopRegistProcessTimeroutTimerAndKeepRegistRunning(false);
    removeRefreshActivityView();
}

void VXDeviceBleListViewController::updateTitle()
{
    if (!isViewLoaded() || !PageTitleLabel())
        return;
    PageTitleLabel()->setText(text("BLEDeviceListView_Title"));
    // A known kind replaces the generic title with its own key; any other kind keeps the generic
    // title.
    if (mShowProductType == kKindVentilation)
        PageTitleLabel()->setText(text("添加青禾新风系统"));
    else if (mShowProductType == kKindPurifier)
        PageTitleLabel()->setText(text("添加青禾空气净化器"));
}

// ---- the list -----------------------------------------------------------------------------------

void VXDeviceBleListViewController::setShowProductType(int64_t kind)
{
    mShowProductType = kind;
    updateTitle();
}

QList<VXDeviceListNode> VXDeviceBleListViewController::filterNodes(const QList<VXDeviceListNode>& nodes, int64_t kind)
{
    // Any kind other than purifier or ventilation keeps every node.
    if (kind != kKindPurifier && kind != kKindVentilation)
        return nodes;
    const auto products = VXProductsList::sharedVXProductsList();
    QList<VXDeviceListNode> kept;
    for (const VXDeviceListNode& node : nodes) {
        // The serial is taken from the advertised Bluetooth name, mapped to a type number and then
        // to a kind; a node whose kind differs is dropped.
        const QString serial = VXDeviceListCell::serialOfBluetoothName(node.BluetoothName());
        if (products->deviceTypeClassOfTypeNumber(products->devicetypeRetrieveByDeviceSN(serial)) == kind)
            kept.append(node);
    }
    return kept;
}

void VXDeviceBleListViewController::setVXPurifyListArray(const QList<VXDeviceListNode>& nodes)
{
    // The filter uses the kind set at this moment; changing the kind later does not refilter the
    // stored rows.
    mDeviceListArray = filterNodes(nodes, mShowProductType);
    refreshTablelist();
}

void VXDeviceBleListViewController::refreshTablelist()
{
    // Before the view loads, nothing is reloaded and no spinner is ended; the table reads the
    // stored rows when it first loads.
    if (!isViewLoaded())
        return;
    m_table->reloadData();
    if (m_header)
        m_header->endRefreshing();
}

void VXDeviceBleListViewController::refreshPurifyBleDeviceList()
{
    // Without a delegate, a pulled spinner keeps turning, since only refreshTablelist ends it.
    if (m_delegate)
        m_delegate->VXDeviceBleListNeedRefreshInView(self());
}

int64_t VXDeviceBleListViewController::tableViewNumberOfRowsInSection(UITableView*, int64_t)
{
    return mDeviceListArray.size();
}

double VXDeviceBleListViewController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return VXDeviceListCell::kRowHeight;
}

UITableViewCell* VXDeviceBleListViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                             const NSIndexPath& indexPath)
{
    auto* cell = qobject_cast<VXDeviceListCell*>(
        tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(VXDeviceListCell::kReuseIdentifier)));
    if (!cell)
        cell = new VXDeviceListCell();
    const int64_t row = indexPath.row;
    cell->setTag(row);
    // A row outside the list leaves the reused cell as it was.
    if (row >= 0 && row < mDeviceListArray.size())
        cell->setDeviceNode(mDeviceListArray[row]);
    const QRectF f = cell->frame();
    // The selection background is one point shorter than the cell, leaving the cell's bottom point
    // uncovered.
    auto* selected = new UIView(QRectF(f.x(), f.y(), f.width(), f.height() - 1));
    selected->setBackgroundColor(UIColor::colorWithRGBA(200.0 / 255, 200.0 / 255, 200.0 / 255, 1.0));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

void VXDeviceBleListViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    const int64_t row = indexPath.row;
    if (row >= 0 && row < mDeviceListArray.size()) {
        // With no device for that serial, m_selected becomes null and nothing starts; only the
        // deselection happens.
        m_selected = AppCoreData::sharedAppCoreData()->getAndConnectBleDeviceWithBleSN(mDeviceListArray[row].deviceBleSN());
        if (m_selected) {
            // The controller becomes the link's listener before anything is sent, so the password
            // and product answers reach it.
            m_selected->setDelegateMsg(self());
            startRefreshActivityView(text("BLEDeviceListView_Connecting"), 0);
            startRegistProcessTimeroutTimer();
            const auto peripheral = m_selected->activePeripheral();
            // A link that is already connected goes straight to the product query. Otherwise the
            // next expected step is the device's password answer, so that answer is marked as
            // awaited.
            if (peripheral && peripheral->state() == BlePeripheralState::Connected)
                QueryDeviceProductInfoFromBleRemotePurifyDevice(m_selected);
            else
                m_isWaitingBLEPassworResult = true;
        }
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}

// ---- actions ----------------------------------------------------------------------------------

void VXDeviceBleListViewController::OnRefreshBtnClicked(UIControl*)
{
    startRefreshActivityView(text("BLEDeviceListView_RefreshDeviceList"), 0);
    // The overlay closes after 3 s, however long the delegate takes to deliver the new list.
    m_activity.performAfterDelay(kRefreshOverlaySeconds, [this] { removeRefreshActivityView(); });
    refreshPurifyBleDeviceList();
}

void VXDeviceBleListViewController::OnBackButtonClicked(UIControl*)
{
    // false: the delegate need not keep the Bluetooth connection.
    if (m_delegate)
        m_delegate->VXDeviceBleListViewWillBackKeepBLEConnect(false);
}

void VXDeviceBleListViewController::OnInputSNManualButtonClicked(UIControl*)
{
    if (m_delegate)
        m_delegate->switchToManualRegisteOf();
}

void VXDeviceBleListViewController::touchBackgroundDownEvent(UIControl*)
{
    if (m_passwordField && m_passwordField->isFirstResponder())
        m_passwordField->resignFirstResponder();
}

// ---- the step timer -----------------------------------------------------------------------------

void VXDeviceBleListViewController::startRegistProcessTimeroutTimer()
{
    // Any earlier countdown is stopped first, so at most one time-out is pending and each step
    // gets the full kStepSeconds.
    registTimeoutTimer->stopTimer();
    m_isRegistProcessRunning = true;
    // The timer holds only a weak pointer, so a pending time-out neither keeps the screen alive
    // nor runs after it is gone.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    registTimeoutTimer->startTimerTimingSecond(kStepSeconds, [weak] {
        if (auto s = std::static_pointer_cast<VXDeviceBleListViewController>(weak.lock()))
            s->onStepTimeout();
    }, false);
}

void VXDeviceBleListViewController::stopRegistProcessTimeroutTimerAndKeepRegistRunning(bool keepRunning)
{
    if (registTimeoutTimer)
        registTimeoutTimer->stopTimer();
    // true keeps the run alive between steps with no countdown (password accepted, query still to
    // come); false ends it, so a late onStepTimeout returns at once.
    m_isRegistProcessRunning = keepRunning;
}

void VXDeviceBleListViewController::onStepTimeout()
{
    if (!m_isRegistProcessRunning)
        return;
    // While product information is awaited, a time-out first retries the query instead of failing;
    // retryQueryProductInfo returns 0 only when it has sent the query again.
    if (m_isWaitingIDforRegiste && retryQueryProductInfo() == 0)
        return;
    std::weak_ptr<UIViewController> weak = weak_from_this();
    auto alert = std::make_shared<QNCompatibleAlert>(QStringLiteral("等待连接超时"), text("BLEDeviceListView_ConnectTimeout"), 1);
    alert->addCancelButtonTitle(QStringLiteral("OK"), [weak] {
        if (auto s = std::static_pointer_cast<VXDeviceBleListViewController>(weak.lock()))
            s->removeRefreshActivityView();
    });
    alert->showOnViewController(self(), true);
    // A typed password that got no answer is not kept: the stored password goes back to the
    // default.
    if (m_isUserInputBLEPassword) {
        m_isUserInputBLEPassword = false;
        UpdateLocalBLEConnectPassword(VXDevID::defaultBlePassword());
    }
    // Clearing both flags makes a late password answer or time-out do nothing.
    m_isWaitingBLEPassworResult = false;
    m_isRegistProcessRunning = false;
}

int32_t VXDeviceBleListViewController::retryQueryProductInfo()
{
    // One retry in all: once the count reaches 1, later time-outs while waiting for the
    // information fall through to the alert.
    if (m_retryQueryProductInfoCount >= 1)
        return -1;
    ++m_retryQueryProductInfoCount;
    const auto peripheral = m_selected ? m_selected->activePeripheral() : nullptr;
    // There is no retry without a connected link, but the attempt still counts.
    if (!peripheral || peripheral->state() != BlePeripheralState::Connected)
        return -1;
    QueryDeviceProductInfoFromBleRemotePurifyDevice(m_selected);
    return 0;
}

// ---- password ---------------------------------------------------------------------------------

void VXDeviceBleListViewController::bleRemoteDeviceProtocolPasword(const QString& password, int32_t result)
{
    // Only an awaited answer is handled; one that arrives after a time-out, or with no request
    // pending, is ignored.
    if (!m_isWaitingBLEPassworResult)
        return;
    m_isWaitingBLEPassworResult = false;
    // The countdown stops, but the run stays marked as running, because the product query is still
    // to come.
    stopRegistProcessTimeroutTimerAndKeepRegistRunning(true);
    // An answer counts as the typed one only if it carries the very password that was typed;
    // otherwise it is treated as the device's own password.
    const bool typed = m_isUserInputBLEPassword && password == userInputBLEPasswordString;
    // The result of a typed password is shown from now, also when the device answered before
    // the checking overlay's delay was over.
    if (result == 0 || result == 2) {
        if (typed) {
            m_isUserInputBLEPassword = false;
            m_activity.changeActivityViewWithText(text("BLEDeviceListView_HasPwCheckPwOK"));
        }
        // Results 0 and 2 both lead here: the accepted password is stored, and the product query
        // follows 1 s later using m_selected as it is at that moment.
        UpdateLocalBLEConnectPassword(password);
        m_activity.performAfterDelay(kProductInfoDelay, [this] { QueryDeviceProductInfoFromBleRemotePurifyDevice(m_selected); });
    } else if (result == 1) {
        // Result 1 means the password was refused. For the device's own password the panel opens
        // at once; for a typed one, the failure text shows for 1.5 s first.
        if (typed) {
            m_isUserInputBLEPassword = false;
            m_activity.changeActivityViewWithText(text("BLEDeviceListView_HasPwCheckPwFaild"));
            m_activity.performAfterDelay(kWrongPasswordShowSeconds, [this] {
                removeRefreshActivityView();
                passwordViewFadeIn();
            });
        } else {
            removeRefreshActivityView();
            passwordViewFadeIn();
        }
    }
}

void VXDeviceBleListViewController::UpdateLocalBLEConnectPassword(const QString& password)
{
    // With no device or no identity, nothing is stored and no notification is sent.
    const auto device = m_selected ? m_selected->remoteVirtualDev() : nullptr;
    const auto identity = device ? device->DeviceID() : nullptr;
    if (!identity)
        return;
    identity->setBlePassword(password);
    const auto products = VXProductsList::sharedVXProductsList();
    // The device's kind selects which registry notification follows; if the object is not of that
    // kind's class, only the identity changes.
    const int64_t kind = products->deviceTypeClassOfTypeNumber(identity->typeNum());
    if (kind == kKindVentilation) {
        if (auto unit = std::dynamic_pointer_cast<VXAirVentilationer>(device))
            AppCoreData::sharedAppCoreData()->VentilationerIDInfoChange(unit);
    } else if (kind == kKindPurifier) {
        if (auto purifier = std::dynamic_pointer_cast<VXSuperCleaner>(device))
            AppCoreData::sharedAppCoreData()->CleanerIDInfoChange(purifier);
    }
}

void VXDeviceBleListViewController::passwordViewFadeIn()
{
    UIControl* panel = m_passwordPanel;
    if (!panel)
        return;
    // The panel is sized to the view only the first time it is shown.
    if (!m_isInitBLEPwViewFrame) {
        panel->setFrame(view()->bounds());
        m_isInitBLEPwViewFrame = true;
    }
    // Each opening starts with an empty field and confirm disabled until 6 characters are typed
    // (see OnPasswordFieldEditChage).
    m_passwordConfirm->setEnabled(false);
    m_passwordField->setText(QString());
    // Only a panel not yet in the view is animated in; one already showing is just reset and
    // brought to the front.
    if (panel->superview() != view()) {
        view()->addSubview(panel);
        view()->bringSubviewToFront(panel);
        m_isPasswordViewAddIn = true;
        // The panel starts enlarged and transparent, then animates to normal size and full
        // opacity, and the field takes focus.
        panel->setTransform(QTransform::fromScale(kPanelStartScale, kPanelStartScale));
        panel->setAlpha(0);
        QPointer<UIControl> target = panel;
        QPointer<UITextField> field = m_passwordField;
        // The QPointers let the animation do nothing if the panel or the field has been destroyed
        // in the meantime.
        UIView::animateWithDuration(kPanelAnimation, [target, field] {
            if (target) {
                target->setAlpha(1);
                target->setTransform(QTransform());
            }
            if (field)
                field->becomeFirstResponder();
        });
    }
    view()->bringSubviewToFront(panel);
}

void VXDeviceBleListViewController::passwordViewFadeOut()
{
    QPointer<UIControl> panel = m_passwordPanel;
    if (!panel)
        return;
    std::weak_ptr<UIViewController> weak = weak_from_this();
    UIView::animateWithDuration(
        kPanelAnimation,
        [panel] {
            if (!panel)
                return;
            panel->setTransform(QTransform::fromScale(kPanelStartScale, kPanelStartScale));
            panel->setAlpha(0);
        },
        [panel, weak](bool) {
            // Detaching keeps the panel alive for the next passwordViewFadeIn; the flag is cleared
            // only if the controller still exists.
            auto s = std::static_pointer_cast<VXDeviceBleListViewController>(weak.lock());
            if (panel && panel->superview())
                panel->detachFromSuperview();
            if (s)
                s->m_isPasswordViewAddIn = false;
        });
}

void VXDeviceBleListViewController::OnBLEPasswordViewTouchDown(UIControl*)
{
    passwordViewFadeOut();
    // Tapping the dimmed cover abandons the attempt: the run ends without a time-out alert.
    stopRegistProcessTimeroutTimerAndKeepRegistRunning(false);
}

void VXDeviceBleListViewController::OnPasswordFieldEditChage(UIControl*)
{
    // Confirm is enabled only at exactly 6 characters; the edit filter below keeps the text to
    // digits.
    m_passwordConfirm->setEnabled(m_passwordField->text().size() == kPasswordLength);
}

bool VXDeviceBleListViewController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                                            const QString& string)
{
    if (textField->tag() != kPasswordFieldTag)
        return true;
    // The check applies to the text the edit would produce. For example, "12345" plus "6" gives
    // "123456" and passes, "1234567" is refused, and "12a" is refused with the field set to "12".
    const QString result = SetupScreenKit::resultOfEdit(textField->text(), range, string);
    // An edit that empties the field is allowed.
    if (result.isEmpty())
        return true;
    if (result.size() > kPasswordLength)
        return false;
    if (!isDigit(SetupScreenKit::lastCharacter(result))) {
        SetupScreenKit::setTextAfterRefusal(textField, SetupScreenKit::withoutLastCharacter(result));
        return false;
    }
    return true;
}

bool VXDeviceBleListViewController::textFieldShouldReturn(UITextField* textField)
{
    textField->resignFirstResponder();
    return true;
}

void VXDeviceBleListViewController::OnBLEPasswordConfirmButtonClicked(UIControl*)
{
    // The keyboard is closed before the panel fades out.
    m_passwordField->resignFirstResponder();
    getTextfieldTextAndConfirmPassword();
}

void VXDeviceBleListViewController::getTextfieldTextAndConfirmPassword()
{
    userInputBLEPasswordString = m_passwordField->text();
    // If the text fails VextoraSystem's password check, or no device is selected, nothing is sent,
    // but the panel still closes.
    if (VextoraSystem::isVextoraBluetoothPassword(userInputBLEPasswordString) && m_selected) {
        // Stale received bytes and queued commands are dropped first, so the next password answer
        // belongs to this check.
        m_selected->CleanReceiveBufManual();
        if (const auto& commands = m_selected->BleCommuCtrl()) {
            commands->CleanAllTaskWaitTobeDone();
            commands->ConfirmBLEProtocolPassword(userInputBLEPasswordString);
        }
        // Both flags are set so that bleRemoteDeviceProtocolPasword accepts the answer and treats
        // a matching one as typed.
        m_isUserInputBLEPassword = true;
        m_isWaitingBLEPassworResult = true;
        // The overlay waits 0.4 s before appearing; a time-out on this check resets the stored
        // password to the default (see onStepTimeout).
        startRefreshActivityView(text("BLEDeviceListView_CheckingPw"), kCheckingOverlayDelay);
        startRegistProcessTimeroutTimer();
    }
    passwordViewFadeOut();
}

// ---- product information ------------------------------------------------------------------------

void VXDeviceBleListViewController::QueryDeviceProductInfoFromBleRemotePurifyDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // The overlay change is queued on the main queue, while the query is sent right away; the
    // change swaps the text of an overlay already up, or opens a new one.
    DispatchQueue::main()->async([weak] {
        auto s = std::static_pointer_cast<VXDeviceBleListViewController>(weak.lock());
        if (!s)
            return;
        if (s->m_isBleCommuActivityRunning)
            s->m_activity.changeActivityViewWithText(text("BLEDeviceListView_ReceivingProductInfo"));
        else
            s->startRefreshActivityView(text("BLEDeviceListView_ReceivingProductInfo"), 0);
    });
    // Without a command controller, no query is sent, the waiting flag is left as it was and no
    // timer starts.
    if (device && device->BleCommuCtrl()) {
        m_isWaitingIDforRegiste = true;
        device->BleCommuCtrl()->Queue_SendtoControllerQueryProductInfo();
        startRegistProcessTimeroutTimer();
    }
}

void VXDeviceBleListViewController::bleRemoteDeviceProductInfoChange(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    // Product information that arrives when none is awaited only schedules the overlay's removal.
    if (m_isWaitingIDforRegiste) {
        m_isWaitingIDforRegiste = false;
        stopRegistProcessTimeroutTimerAndKeepRegistRunning(false);
        const auto model = device ? device->remoteVirtualDev() : nullptr;
        const auto identity = model ? model->DeviceID() : nullptr;
        // A device missing its ID or serial ends the wait without being chosen; the overlay still
        // goes after 1 s.
        if (identity && !identity->devID().isEmpty() && !identity->devSN().isEmpty()) {
            // A device ID that fails the Vextora ID check is refused with an alert; only a valid
            // one is handed to the delegate.
            if (!VextoraSystem::isVextoraPurifyDeviceIDstr(identity->devID())) {
                // The sequence ends here; no overlay stays up behind the alert.
                removeRefreshActivityView();
                showAlert(text("BLEDeviceListView_SNErr"), text("BLEDeviceListView_SNErrMsg"));
                return;
            }
            if (m_delegate)
                m_delegate->VXDeviceBleListViewSelectBleDevice(device);
        }
    }
    // The overlay stays 1 s so the last step's text can be read; removal does nothing if the
    // overlay is already gone.
    m_activity.performAfterDelay(kOverlayRemovalAfterInfo, [this] { removeRefreshActivityView(); });
}

// Busy notices from the link are ignored.
void VXDeviceBleListViewController::bleRemoteDeviceIsBusy() {}

void VXDeviceBleListViewController::showAlert(const QString& title, const QString& message)
{
    auto alert = std::make_shared<QNCompatibleAlert>(title, message, 1);
    // The OK button only closes the alert.
    alert->addCancelButtonTitle(QStringLiteral("OK"), nullptr);
    alert->showOnViewController(self(), true);
}

// ---- overlay ----------------------------------------------------------------------------------

void VXDeviceBleListViewController::startRefreshActivityView(const QString& overlayText, double delay)
{
    // A running overlay is removed first, so only one is up; the new text and delay replace the
    // old ones.
    if (m_isBleCommuActivityRunning)
        removeRefreshActivityView();
    m_activity.displayActivityViewWithText(overlayText, true, false, true, 0, delay);
    m_isBleCommuActivityRunning = true;
}

void VXDeviceBleListViewController::removeRefreshActivityView()
{
    // With no overlay running this returns at once, so a delayed removal that arrives after
    // another removal does nothing.
    if (!m_isBleCommuActivityRunning)
        return;
    m_activity.removeActivityView();
    m_isBleCommuActivityRunning = false;
}
