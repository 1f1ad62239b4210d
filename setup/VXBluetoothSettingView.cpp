/*
 * A dimmed sheet with a menu of three Bluetooth password actions (set, modify, clear), each
 * opening its own page that slides in from the right over the menu box. A page's confirm button is
 * enabled only while its fields hold PasswordLength characters. Confirming validates the text,
 * clears the link's receive buffer and queued tasks, sends the command and shows a bezel overlay
 * that turns into a timeout message if no answer comes. The link's answer callbacks remove the
 * overlay, pass the password to the delegate, pick an alert by m_lastClickedTag and refresh which
 * menu entries the device's password state allows.
 */
#include "setup/VXBluetoothSettingView.h"

#include "setup/SettingsScreenKit.h"
#include "setup/SetupScreenKit.h"

#include "ble/BleDeviceCommunicateMgr.h"
#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIScreen.h"

#include <QPointer>
#include <QTransform>

using namespace platform;

namespace {

// The menu and all three pages share one 290 x 250 box; menu rows are 52 points tall.
constexpr double kBoxWidth = 290;
constexpr double kBoxHeight = 250;
constexpr double kRowHeight = 52;

// Label colour while a menu entry is pressed; kLineColour is the resting colour.
const QColor kTouchedColour(39, 165, 249);
const QColor kLineColour(60, 60, 60);

QString key(const char* name)
{
    return TZLocalizedString(QString::fromLatin1(name));
}

// Corner rounding only shows on the subviews because the box clips to its bounds.
UIControl* makeBox(const QRectF& frame)
{
    auto* box = new UIControl(frame);
    box->setBackgroundColor(UIColor::whiteColor());
    box->setCornerRadius(8);
    box->setClipsToBounds(true);
    return box;
}

// The tag lets textFieldShouldReturn tell the four fields apart.
UITextField* makePasswordField(const QRectF& frame, int64_t tag)
{
    auto* field = new UITextField(frame);
    field->setTag(tag);
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    field->setKeyboardType(UIKeyboardType::NumberPad);
    field->setSecureTextEntry(true);
    field->setFont(UIFont::systemFontOfSize(17));
    field->setTextAlignment(NSTextAlignment::Center);
    return field;
}

// A chevron drawn as a text glyph at the page's top left, in the bar colour and grey while
// pressed.
UIButton* makePageBackButton(UIView* page)
{
    auto* back = new UIButton(QRectF(6, 6, 44, 36));
    back->setTitle(QStringLiteral("‹"), UIControlStateNormal);
    back->setTitleColor(SettingsScreenKit::barColour(), UIControlStateNormal);
    back->setTitleColor(UIColor::lightGrayColor(), UIControlStateHighlighted);
    back->titleLabel()->setFont(UIFont::systemFontOfSize(30));
    page->addSubview(back);
    return back;
}

UILabel* makeTitle(UIView* box, const QRectF& frame, double size = 17)
{
    auto* label = new UILabel(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(UIColor::colorWithHex(0x3c3c3c));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setNumberOfLines(2);
    box->addSubview(label);
    return label;
}

} // namespace

VXBluetoothSettingView::VXBluetoothSettingView() = default;

// The delayed performs capture a raw this (see showSettingActivity), so none may run after the
// sheet is gone.
VXBluetoothSettingView::~VXBluetoothSettingView()
{
    m_overlay.cancelDelayedPerforms();
}

// Requires that a shared_ptr already owns the sheet; fadeOut, showAlert and setBlePurify all
// depend on it.
std::shared_ptr<VXBluetoothSettingView> VXBluetoothSettingView::self()
{
    return std::static_pointer_cast<VXBluetoothSettingView>(shared_from_this());
}

// ---- layout -------------------------------------------------------------------------------------

void VXBluetoothSettingView::loadView()
{
    auto* root = new UIView(QRectF(QPointF(0, 0), UIScreen::bounds().size()));
    root->setAutoresizesSubviews(true);
    setView(root);
    const double w = root->frameWidth();
    const double h = root->frameHeight();

    // A half-transparent black control over the whole sheet; a touch-down that reaches it backs
    // out of the sheet (touchBleMenuDownEvent).
    auto* main = new UIControl(root->bounds());
    main->setBackgroundColor(UIColor::colorWithWhite(0.0, 0.45));
    main->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    main->setClipsToBounds(true);
    root->addSubview(main);
    m_mainView = main;

    // Centred horizontally and 40 points above the vertical centre: on a 375 x 667 screen the
    // origin is (42.5, 168.5).
    const QRectF boxFrame((w - kBoxWidth) / 2, (h - kBoxHeight) / 2 - 40, kBoxWidth, kBoxHeight);
    auto* menu = makeBox(boxFrame);
    main->addSubview(menu);
    m_menuView = menu;

    // Each row is a full-width button tagged with its page value, which menuLabelForTag maps back
    // to the label. The label ignores touches so they reach the button, and each row after the
    // first gets a 1-point separator along its top.
    auto addEntry = [&](int index, QPointer<UIButton>& button, QPointer<UILabel>& label) {
        auto* b = new UIButton(QRectF(0, 12 + index * kRowHeight, kBoxWidth, kRowHeight));
        b->setTag(index);
        menu->addSubview(b);
        auto* l = new UILabel(QRectF(24, 0, kBoxWidth - 48, kRowHeight));
        l->setFont(UIFont::systemFontOfSize(17));
        l->setTextAlignment(NSTextAlignment::Center);
        l->setTextColor(kLineColour);
        l->setUserInteractionEnabled(false);
        b->addSubview(l);
        if (index > 0) {
            auto* line = new UIView(QRectF(16, 0, kBoxWidth - 32, 1));
            line->setBackgroundColor(UIColor::colorWithHex(0xe1e4ea));
            line->setUserInteractionEnabled(false);
            b->addSubview(line);
        }
        button = b;
        label = l;
    };
    addEntry(SetPage, m_menuSetButton, m_menuSetLabel);
    addEntry(ModifyPage, m_menuChangeButton, m_menuChangeLabel);
    addEntry(ClearPage, m_menuCleanButton, m_menuCleanLabel);
    // The cancel button and each page's action button share one frame, 62 points above the box
    // bottom.
    m_menuCancelButton = SettingsScreenKit::makeActionButton(QRectF(20, kBoxHeight - 62, kBoxWidth - 40, 44));
    menu->addSubview(m_menuCancelButton);

    // Set page.
    auto* setPage = makeBox(boxFrame);
    m_setPage = setPage;
    m_setBack = makePageBackButton(setPage);
    m_setTitle = makeTitle(setPage, QRectF(50, 8, kBoxWidth - 100, 32));
    m_setSubtitle = makeTitle(setPage, QRectF(16, 44, kBoxWidth - 32, 44), 13);
    m_setField = makePasswordField(QRectF(40, 100, kBoxWidth - 80, 40), SetField);
    setPage->addSubview(m_setField);
    m_setButton = SettingsScreenKit::makeActionButton(QRectF(20, kBoxHeight - 62, kBoxWidth - 40, 44));
    setPage->addSubview(m_setButton);

    // Modify page.
    auto* changePage = makeBox(boxFrame);
    m_changePage = changePage;
    m_changeBack = makePageBackButton(changePage);
    m_oldTitle = makeTitle(changePage, QRectF(50, 8, kBoxWidth - 100, 28), 15);
    m_oldField = makePasswordField(QRectF(40, 40, kBoxWidth - 80, 38), OldPasswordField);
    changePage->addSubview(m_oldField);
    m_newTitle = makeTitle(changePage, QRectF(16, 86, kBoxWidth - 32, 28), 15);
    m_newField = makePasswordField(QRectF(40, 118, kBoxWidth - 80, 38), NewPasswordField);
    changePage->addSubview(m_newField);
    m_changeButton = SettingsScreenKit::makeActionButton(QRectF(20, kBoxHeight - 62, kBoxWidth - 40, 44));
    changePage->addSubview(m_changeButton);

    // Clear page.
    auto* clearPage = makeBox(boxFrame);
    m_clearPage = clearPage;
    m_clearBack = makePageBackButton(clearPage);
    m_clearTitle = makeTitle(clearPage, QRectF(50, 8, kBoxWidth - 100, 60));
    m_clearField = makePasswordField(QRectF(40, 100, kBoxWidth - 80, 40), ClearField);
    clearPage->addSubview(m_clearField);
    m_clearButton = SettingsScreenKit::makeActionButton(QRectF(20, kBoxHeight - 62, kBoxWidth - 40, 44));
    clearPage->addSubview(m_clearButton);
}

void VXBluetoothSettingView::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    LocalizedLabelText();
    m_lastClickedTag = NoPage;
    // Reset here so viewWillAppear places the pages once after the first layout.
    m_isBLEPasswordViewInit = false;

    // Every field reports edits to OnNameFieldEditChage, which re-evaluates all three confirm
    // buttons together.
    for (UITextField* field : {m_setField.data(), m_oldField.data(), m_newField.data(), m_clearField.data()}) {
        field->setDelegate(this);
        field->addTarget([this](UIControl* s) { OnNameFieldEditChage(s); }, UIControlEventEditingChanged, this);
    }
    // Binds a member-function pointer to a control event, so each wiring below takes one line.
    auto on = [this](UIControl* control, UIControlEvents events, void (VXBluetoothSettingView::*action)(UIControl*)) {
        control->addTarget([this, action](UIControl* s) { (this->*action)(s); }, events, this);
    };
    on(m_mainView, UIControlEventTouchDown, &VXBluetoothSettingView::touchBleMenuDownEvent);
    for (UIControl* page : {m_setPage.data(), m_changePage.data(), m_clearPage.data()})
        on(page, UIControlEventTouchDown, &VXBluetoothSettingView::touchBlePwdBackgroundDownEvent);
    // Touch-down highlights the entry's label; cancel and touch-up-outside restore it, and the
    // touch-up-inside handlers restore it as well.
    for (UIButton* entry : {m_menuSetButton.data(), m_menuChangeButton.data(), m_menuCleanButton.data()}) {
        on(entry, UIControlEventTouchDown, &VXBluetoothSettingView::OnSettingMenuButtonTouchDown);
        on(entry, UIControlEventTouchCancel | UIControlEventTouchUpOutside, &VXBluetoothSettingView::OnSettingMenuButtonCancel);
    }
    on(m_menuSetButton, UIControlEventTouchUpInside, &VXBluetoothSettingView::OnBleSettingMenuSetPwdButtonClicked);
    on(m_menuChangeButton, UIControlEventTouchUpInside, &VXBluetoothSettingView::OnBleSettingMenuChangePwdButtonClicked);
    on(m_menuCleanButton, UIControlEventTouchUpInside, &VXBluetoothSettingView::OnBleSettingMenuCleanPwdButtonClicked);
    on(m_menuCancelButton, UIControlEventTouchUpInside, &VXBluetoothSettingView::OnPwdSettingMenuBackButtonClicked);
    on(m_setBack, UIControlEventTouchUpInside, &VXBluetoothSettingView::OnSetPwdViewBackButtonClicked);
    on(m_changeBack, UIControlEventTouchUpInside, &VXBluetoothSettingView::OnChangePwdViewBackButtonClicked);
    on(m_clearBack, UIControlEventTouchUpInside, &VXBluetoothSettingView::OnCleanPwdViewBackButtonClicked);
    on(m_setButton, UIControlEventTouchUpInside, &VXBluetoothSettingView::OnSetPwdConfirmButtonClicked);
    on(m_changeButton, UIControlEventTouchUpInside, &VXBluetoothSettingView::OnChangePwdConfirmButtonClicked);
    on(m_clearButton, UIControlEventTouchUpInside, &VXBluetoothSettingView::OnCleanPwdConfirmButtonClicked);

    // Called again on each appearance and after every answer, so the menu follows the device's
    // password state.
    initButtonState();
}

void VXBluetoothSettingView::LocalizedLabelText()
{
    m_menuSetLabel->setText(key("BLEPwView_SetPassword"));
    m_menuChangeLabel->setText(key("BLEPwView_ModifyPassword"));
    m_menuCleanLabel->setText(key("BLEPwView_ClearPassword"));
    m_menuCancelButton->setTitle(key("BLEPwView_CancelButton"), UIControlStateNormal);
    m_menuCancelButton->setTitle(key("BLEPwView_CancelButton"), UIControlStateHighlighted);
    m_setTitle->setText(key("BLESetPwView_Title"));
    m_setSubtitle->setText(key("BLESetPwView_SubTitle"));
    m_setField->setPlaceholder(key("BLESetPwView_Placeholder"));
    m_setButton->setTitle(key("BLESetPwView_SetBtn"), UIControlStateNormal);
    m_setButton->setTitle(key("BLESetPwView_SetBtn"), UIControlStateHighlighted);
    m_oldTitle->setText(key("BLEChangePwView_OldPwTitle"));
    m_newTitle->setText(key("BLEChangePwView_NewPwTitle"));
    m_oldField->setPlaceholder(key("BLEChangePwView_OldPwPlaceholder"));
    m_newField->setPlaceholder(key("BLEChangePwView_NewPwPlaceholder"));
    m_changeButton->setTitle(key("BLEChangePwView_OKBtn"), UIControlStateNormal);
    m_changeButton->setTitle(key("BLEChangePwView_OKBtn"), UIControlStateHighlighted);
    m_clearTitle->setText(key("BLECleanPwView_Title"));
    m_clearField->setPlaceholder(key("BLECleanPwView_PwPlaceholder"));
    m_clearButton->setTitle(key("BLECleanPwView_OKBtn"), UIControlStateNormal);
    m_clearButton->setTitle(key("BLECleanPwView_OKBtn"), UIControlStateHighlighted);
}

void VXBluetoothSettingView::viewWillAppear(bool animated)
{
    // The sheet lies on its opener's screen: the base's screen set-up is not wanted.
    UIViewController::viewWillAppear(animated);
    // The pages are positioned only once, after layout has given the menu its final centre; later
    // appearances leave them where they are.
    initButtonState();
    if (!m_isBLEPasswordViewInit) {
        view()->layoutIfNeeded();
        initSubViewOrigin();
        m_isBLEPasswordViewInit = true;
    }
}

void VXBluetoothSettingView::initSubViewOrigin()
{
    // Each page takes the menu's vertical position but moves left-edge-first to the main view's
    // right edge, just off screen; PushInSubSettingView centres it again.
    const double width = m_mainView->bounds().width();
    const QPointF centre = m_menuView->center();
    for (UIView* page : {static_cast<UIView*>(m_setPage.data()), static_cast<UIView*>(m_changePage.data()),
                         static_cast<UIView*>(m_clearPage.data())}) {
        m_mainView->addSubview(page);
        page->setCenter(centre);
        page->setFrameOrigin(QPointF(width, page->frameY()));
    }
}

void VXBluetoothSettingView::setBlePurify(const std::shared_ptr<bleRemoteVirtualDevice>& link)
{
    // The sheet becomes this link's message delegate, so the answer callbacks below come from it.
    mBlePurify = link;
    if (link)
        link->setDelegateMsg(std::static_pointer_cast<bleRemoteDeviceMesageDelegate>(self()));
    if (isViewLoaded())
        initButtonState();
}

void VXBluetoothSettingView::initButtonState()
{
    if (!isViewLoaded())
        return;
    // Confirm buttons start disabled until a field edit enables them.
    m_setButton->setEnabled(false);
    m_changeButton->setEnabled(false);
    m_clearButton->setEnabled(false);
    // No link or no device counts as no password: only Set is offered then, and with a password
    // only Modify and Clear.
    const auto device = mBlePurify ? mBlePurify->remoteVirtualDev() : nullptr;
    const bool hasPassword = device && device->isBleSetPasswordForConnect();
    EnableSetPwdMenuButton(!hasPassword);
    EnableChangePwdMenuButton(hasPassword);
    EnableCleanPwdMenuButton(hasPassword);
}

void VXBluetoothSettingView::EnableSetPwdMenuButton(bool enable)
{
    m_menuSetButton->setEnabled(enable);
    // A disabled entry is shown by a light grey label as well.
    m_menuSetLabel->setTextColor(enable ? UIColor::darkGrayColor() : UIColor::lightGrayColor());
}

void VXBluetoothSettingView::EnableChangePwdMenuButton(bool enable)
{
    m_menuChangeButton->setEnabled(enable);
    m_menuChangeLabel->setTextColor(enable ? UIColor::darkGrayColor() : UIColor::lightGrayColor());
}

void VXBluetoothSettingView::EnableCleanPwdMenuButton(bool enable)
{
    m_menuCleanButton->setEnabled(enable);
    m_menuCleanLabel->setTextColor(enable ? UIColor::darkGrayColor() : UIColor::lightGrayColor());
}

// ---- showing and sliding ------------------------------------------------------------------------

void VXBluetoothSettingView::showInView(UIView* host, bool animated)
{
    if (!host)
        return;
    UIView* sheet = view();
    // Wrapping the add in an appearance transition runs viewWillAppear, and so the button state
    // and first page placement, before the sheet is shown.
    beginAppearanceTransition(true, animated);
    host->addSubview(sheet);
    endAppearanceTransition();
    if (animated)
        fadeIn();
}

void VXBluetoothSettingView::hideOutView()
{
    fadeOut();
}

void VXBluetoothSettingView::fadeIn()
{
    UIView* sheet = view();
    // Starts shrunk by FadeScale and transparent, then animates to full opacity and normal size.
    sheet->setTransform(QTransform::fromScale(FadeScale, FadeScale));
    sheet->setAlpha(0);
    QPointer<UIView> target(sheet);
    UIView::animateWithDuration(FadeSeconds, [target] {
        if (!target)
            return;
        target->setAlpha(1);
        target->setTransform(QTransform());
    });
}

void VXBluetoothSettingView::fadeOut()
{
    if (!isViewLoaded())
        return;
    QPointer<UIView> target(view());
    // The sheet stays alive until its view has left, whoever still holds it.
    auto keep = self();
    // Disappearance begins now and ends only in the completion block, after the view has been
    // detached.
    beginAppearanceTransition(false, true);
    UIView::animateWithDuration(
        FadeSeconds,
        [target] {
            if (!target)
                return;
            target->setTransform(QTransform::fromScale(FadeScale, FadeScale));
            target->setAlpha(0);
        },
        [target, keep](bool) {
            if (target)
                target->detachFromSuperview();
            keep->endAppearanceTransition();
        });
}

void VXBluetoothSettingView::PushInSubSettingView(UIView* page)
{
    if (!page)
        return;
    // The page slides onto the menu's centre while the menu fades out, so only one box shows.
    const QPointF centre = m_menuView->center();
    QPointer<UIView> target(page);
    QPointer<UIView> menu(m_menuView.data());
    UIView::animateWithDuration(SlideSeconds, [target, menu, centre] {
        if (target)
            target->setCenter(centre);
        if (menu)
            menu->setAlpha(0);
    });
}

void VXBluetoothSettingView::PushOutSubSettingView(UIView* page)
{
    if (!page)
        return;
    // Reverse of the push: the page returns past the right edge and the menu fades back in.
    const double width = m_mainView->bounds().width();
    QPointer<UIView> target(page);
    QPointer<UIView> menu(m_menuView.data());
    UIView::animateWithDuration(SlideSeconds, [target, menu, width] {
        if (target)
            target->setFrameOrigin(QPointF(width, target->frameY()));
        if (menu)
            menu->setAlpha(1);
    });
}

UILabel* VXBluetoothSettingView::menuLabelForTag(int64_t tag) const
{
    // Any tag other than the three pages gives null.
    switch (tag) {
    case SetPage:
        return m_menuSetLabel;
    case ModifyPage:
        return m_menuChangeLabel;
    case ClearPage:
        return m_menuCleanLabel;
    default:
        return nullptr;
    }
}

UIView* VXBluetoothSettingView::pageForTag(int32_t tag) const
{
    switch (tag) {
    case SetPage:
        return m_setPage;
    case ModifyPage:
        return m_changePage;
    case ClearPage:
        return m_clearPage;
    default:
        return nullptr;
    }
}

void VXBluetoothSettingView::setMenuLabelColour(UIControl* sender, const QColor& colour)
{
    // The colour change is posted to the main queue and so lands after the control's own touch
    // handling; a null label, from a null sender or an unknown tag, or a label gone by then is
    // skipped.
    QPointer<UILabel> label(sender ? menuLabelForTag(sender->tag()) : nullptr);
    DispatchQueue::main()->async([label, colour] {
        if (label)
            label->setTextColor(colour);
    });
}

// ---- actions ------------------------------------------------------------------------------------

void VXBluetoothSettingView::OnBleSettingMenuSetPwdButtonClicked(UIControl* sender)
{
    // Slides the page in and returns the entry's label to its resting colour after the touch-down
    // highlight.
    PushInSubSettingView(m_setPage);
    setMenuLabelColour(sender, kLineColour);
}

void VXBluetoothSettingView::OnBleSettingMenuChangePwdButtonClicked(UIControl* sender)
{
    PushInSubSettingView(m_changePage);
    setMenuLabelColour(sender, kLineColour);
}

void VXBluetoothSettingView::OnBleSettingMenuCleanPwdButtonClicked(UIControl* sender)
{
    PushInSubSettingView(m_clearPage);
    setMenuLabelColour(sender, kLineColour);
}

void VXBluetoothSettingView::OnSettingMenuButtonTouchDown(UIControl* sender)
{
    setMenuLabelColour(sender, kTouchedColour);
}

void VXBluetoothSettingView::OnSettingMenuButtonCancel(UIControl* sender)
{
    setMenuLabelColour(sender, kLineColour);
}

void VXBluetoothSettingView::OnSetPwdViewBackButtonClicked(UIControl*)
{
    PushOutSubSettingView(m_setPage);
}

void VXBluetoothSettingView::OnChangePwdViewBackButtonClicked(UIControl*)
{
    PushOutSubSettingView(m_changePage);
}

void VXBluetoothSettingView::OnCleanPwdViewBackButtonClicked(UIControl*)
{
    PushOutSubSettingView(m_clearPage);
}

void VXBluetoothSettingView::OnSetPwdConfirmButtonClicked(UIControl*)
{
    // Recorded before sending so the answer callbacks can pick the matching alert and field.
    m_lastClickedTag = SetPage;
    getTextfieldTextAndSetPassword();
}

void VXBluetoothSettingView::OnChangePwdConfirmButtonClicked(UIControl*)
{
    m_lastClickedTag = ModifyPage;
    getTextfieldTextAndChangePassword();
}

void VXBluetoothSettingView::OnCleanPwdConfirmButtonClicked(UIControl*)
{
    m_lastClickedTag = ClearPage;
    getTextfieldTextAndCleanPassword();
}

void VXBluetoothSettingView::OnPwdSettingMenuBackButtonClicked(UIControl*)
{
    // Closing is left to the delegate; with none set the sheet stays.
    if (m_delegate)
        m_delegate->BLESettingViewWillBack();
}

void VXBluetoothSettingView::touchBleMenuDownEvent(UIControl* sender)
{
    // A touch on the dimmed background acts as Cancel.
    OnPwdSettingMenuBackButtonClicked(sender);
}

void VXBluetoothSettingView::touchBlePwdBackgroundDownEvent(UIControl*)
{
    // A touch on a page outside its fields only dismisses the keyboard.
    closeOpenKeyBoard();
}

void VXBluetoothSettingView::closeOpenKeyBoard()
{
    // Resigns whichever field holds the keyboard; null fields are skipped.
    for (UITextField* field : {m_setField.data(), m_oldField.data(), m_newField.data(), m_clearField.data()})
        if (field && field->isFirstResponder())
            field->resignFirstResponder();
}

void VXBluetoothSettingView::OnNameFieldEditChage(UIControl*)
{
    // Enablement compares UTF-16 lengths with PasswordLength exactly; the modify button needs both
    // fields full.
    m_setButton->setEnabled(m_setField->text().size() == PasswordLength);
    m_changeButton->setEnabled(m_oldField->text().size() == PasswordLength && m_newField->text().size() == PasswordLength);
    m_clearButton->setEnabled(m_clearField->text().size() == PasswordLength);
}

// ---- commands -----------------------------------------------------------------------------------

bool VXBluetoothSettingView::prepareLinkForCommand()
{
    // Fails without a link or its controller; otherwise the receive buffer and every queued task
    // are cleared before the new command is sent.
    if (!mBlePurify || !mBlePurify->BleCommuCtrl())
        return false;
    mBlePurify->CleanReceiveBufManual();
    mBlePurify->BleCommuCtrl()->CleanAllTaskWaitTobeDone();
    return true;
}

void VXBluetoothSettingView::getTextfieldTextAndSetPassword()
{
    const QString password = m_setField->text();
    // An invalid password or missing link returns silently: no command, no overlay, and
    // m_lastClickedTag stays as the caller set it.
    if (!VextoraSystem::isVextoraBluetoothPassword(password) || !prepareLinkForCommand())
        return;
    mBlePurify->BleCommuCtrl()->SendtoControllerSetProtocolPassword(password);
    showSettingActivity();
}

void VXBluetoothSettingView::getTextfieldTextAndChangePassword()
{
    const QString oldPassword = m_oldField->text();
    const QString newPassword = m_newField->text();
    if (!VextoraSystem::isVextoraBluetoothPassword(oldPassword) || !VextoraSystem::isVextoraBluetoothPassword(newPassword)
        || !prepareLinkForCommand())
        return;
    mBlePurify->BleCommuCtrl()->SendtoControllerChangeProtocolPassword(oldPassword, newPassword);
    showSettingActivity();
}

void VXBluetoothSettingView::getTextfieldTextAndCleanPassword()
{
    const QString password = m_clearField->text();
    if (!VextoraSystem::isVextoraBluetoothPassword(password) || !prepareLinkForCommand())
        return;
    mBlePurify->BleCommuCtrl()->SendtoControllerCleanProtocolPassword(password);
    showSettingActivity();
}

void VXBluetoothSettingView::showSettingActivity()
{
    // Bezel style, nav bar left uncovered, network activity on, shown at once (delay 0).
    m_overlay.displayActivityViewWithText(key("SettingView_BLE_SettingPassword"), true, false, true, 0, 0);
    // If no answer removes the overlay first, its text becomes the timeout message after
    // AnswerTimeoutSeconds; removeActivityView cancels this perform.
    m_overlay.performAfterDelay(AnswerTimeoutSeconds, [this] { removeActivityViewForTimeover(); });
}

void VXBluetoothSettingView::removeActivityViewForTimeover()
{
    m_overlay.changeActivityViewWithText(key("SettingView_BLE_SetTimeout"));
    // The timeout text stays for TimeoutTextSeconds before the overlay goes; a late answer's
    // removeActivityView cancels this perform too.
    m_overlay.performAfterDelay(TimeoutTextSeconds, [this] { removeActivityView(); });
}

void VXBluetoothSettingView::removeActivityView()
{
    m_overlay.removeActivityView();
}

// ---- answers ------------------------------------------------------------------------------------

void VXBluetoothSettingView::SavePasswordToLocalStorge(const QString& password)
{
    if (m_delegate)
        m_delegate->UpdateLocalBLEConnectPassword(password);
}

void VXBluetoothSettingView::showAlert(const std::shared_ptr<QNCompatibleAlert>& alert)
{
    // Holding the last alert keeps it alive while shown; a new alert replaces the reference.
    m_lastAlert = alert;
    alert->showOnViewController(self(), true);
}

void VXBluetoothSettingView::showSuccessAlert(const QString& title, const QString& message, UIView* page)
{
    auto alert = std::make_shared<QNCompatibleAlert>(title, message, 1);
    QPointer<UIView> usedPage(page);
    // The button block holds the sheet weakly, so confirming after the sheet is gone does nothing.
    std::weak_ptr<VXBluetoothSettingView> weak = self();
    alert->addDefaultButtonTitle(key("RegistView_ConfirmBtn"), 0, [weak, usedPage] {
        const auto sheet = weak.lock();
        if (!sheet)
            return;
        // On confirm the page slides out and the delegate is asked to close the sheet
        // CloseAfterSuccessSeconds later; a removeActivityView before then, such as from another
        // answer, cancels that close.
        sheet->PushOutSubSettingView(usedPage);
        sheet->m_overlay.performAfterDelay(CloseAfterSuccessSeconds, [weak] {
            if (const auto s = weak.lock())
                s->OnPwdSettingMenuBackButtonClicked(nullptr);
        });
    });
    showAlert(alert);
}

void VXBluetoothSettingView::showWrongPasswordAlert()
{
    QString message;
    UITextField* focus = nullptr;
    // The message and the field to refocus follow the awaited page; the modify page refocuses the
    // old-password field.
    switch (m_lastClickedTag) {
    case SetPage:
        message = key("SettingView_BLE_IncorrentPasswordMsg");
        focus = m_setField;
        break;
    case ModifyPage:
        message = key("SettingView_BLE_IncorrentPasswordMsg2");
        focus = m_oldField;
        break;
    case ClearPage:
        message = key("SettingView_BLE_IncorrentPasswordMsg2");
        focus = m_clearField;
        break;
    default:
        // No command of this sheet is waiting (the link confirmed its stored password by
        // itself after a reconnect): there is nothing the user could correct here.
        return;
    }
    auto alert = std::make_shared<QNCompatibleAlert>(key("SettingView_BLE_IncorrentPassword"), message, 1);
    // The alert's only button carries no action; the refocused field lets the user retype straight
    // away.
    alert->addCancelButtonTitle(key("RegistView_ConfirmBtn"), nullptr);
    showAlert(alert);
    if (focus)
        focus->becomeFirstResponder();
    // Cleared, so a repeated wrong answer returns early instead of alerting again.
    m_lastClickedTag = NoPage;
}

// Answer to a protocol password command. Result 0 stores the password without an alert; 1 shows
// the wrong-password alert; 3 stores it and alerts only for the set or modify page; 4 stores it
// and alerts only for the clear page; any other result just closes the overlay. The menu is
// refreshed in every case.
void VXBluetoothSettingView::bleRemoteDeviceProtocolPasword(const QString& password, int32_t result)
{
    removeActivityView();
    switch (result) {
    case 0:
        SavePasswordToLocalStorge(password);
        m_lastClickedTag = NoPage;
        break;
    case 1:
        showWrongPasswordAlert();
        break;
    case 3: {
        SavePasswordToLocalStorge(password);
        // When the stored password equals the device default, the set and modify alerts warn
        // instead, with the default filled into both placeholders of the message.
        const bool isDefault = password == VXDevID::defaultBlePassword();
        const QString def = VXDevID::defaultBlePassword();
        if (m_lastClickedTag == SetPage) {
            if (isDefault)
                showSuccessAlert(key("SettingView_BLE_SetPasswordNULL"),
                                 Localization::format(key("SettingView_BLE_SetDefaultPasswordWarning%@%@"), def, def), m_setPage);
            else
                showSuccessAlert(key("SettingView_BLE_Success"), key("SettingView_BLE_SuccessMsg"), m_setPage);
        } else if (m_lastClickedTag == ModifyPage) {
            if (isDefault)
                showSuccessAlert(key("SettingView_BLE_ClearTitle"),
                                 Localization::format(key("SettingView_BLE_DefaultPasswordWarning%@%@"), def, def), m_changePage);
            else
                showSuccessAlert(key("SettingView_BLE_ModifySuccess"), key("SettingView_BLE_ModifySuccessMsg"), m_changePage);
        }
        m_lastClickedTag = NoPage;
        break;
    }
    case 4:
        SavePasswordToLocalStorge(password);
        // A clear answer that no clear command awaits is stored without an alert.
        if (m_lastClickedTag == ClearPage)
            showSuccessAlert(key("SettingView_BLE_ClearSuccess"), key("SettingView_BLE_ClearSuccessMsg"), m_clearPage);
        m_lastClickedTag = NoPage;
        break;
    default:
        break;
    }
    // Refreshes the menu entries from the device state after any result.
    initButtonState();
}

// Unlike the protocol answer, these success results alert for a fixed page whatever
// m_lastClickedTag holds: 0 the set page, 2 the modify page, 3 the clear page.
void VXBluetoothSettingView::bleRemoteDevicePasword(const QString& password, int32_t result)
{
    removeActivityView();
    switch (result) {
    case 0:
        SavePasswordToLocalStorge(password);
        showSuccessAlert(key("SettingView_BLE_Success"), key("SettingView_BLE_SuccessMsg"), m_setPage);
        m_lastClickedTag = NoPage;
        break;
    case 1:
        showWrongPasswordAlert();
        break;
    case 2:
        SavePasswordToLocalStorge(password);
        showSuccessAlert(key("SettingView_BLE_ModifySuccess"), key("SettingView_BLE_ModifySuccessMsg"), m_changePage);
        m_lastClickedTag = NoPage;
        break;
    case 3:
        SavePasswordToLocalStorge(password);
        showSuccessAlert(key("SettingView_BLE_ClearSuccess"), key("SettingView_BLE_ClearSuccessMsg"), m_clearPage);
        m_lastClickedTag = NoPage;
        break;
    default:
        break;
    }
    initButtonState();
}

// ---- text fields --------------------------------------------------------------------------------

bool VXBluetoothSettingView::textFieldShouldReturn(UITextField* textField)
{
    // Return on the set or clear field confirms and hides the keyboard, on the old-password field
    // moves on to the new one, and on the new one confirms the modify page. The confirm button's
    // enabled state is not checked here; the password check in the command methods still applies.
    switch (textField->tag()) {
    case SetField:
        OnSetPwdConfirmButtonClicked(m_setButton);
        closeOpenKeyBoard();
        break;
    case OldPasswordField:
        m_newField->becomeFirstResponder();
        break;
    case NewPasswordField:
        OnChangePwdConfirmButtonClicked(m_changeButton);
        closeOpenKeyBoard();
        break;
    case ClearField:
        OnCleanPwdConfirmButtonClicked(m_clearButton);
        closeOpenKeyBoard();
        break;
    default:
        break;
    }
    return true;
}

bool VXBluetoothSettingView::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                                     const QString& string)
{
    // The edit is judged on the text it would produce rather than on the inserted string alone.
    const QString candidate = SetupScreenKit::resultOfEdit(textField->text(), range, string);
    // Emptying the field is always allowed.
    if (candidate.isEmpty())
        return true;
    // A result longer than PasswordLength is refused outright, with nothing put back.
    if (candidate.size() > PasswordLength)
        return false;
    // Only the last character of the result is checked: typing "a" after "12" gives "12a", which
    // is refused, and the field then gets "12"; pasting "4a" after "123" gives "1234a" and then
    // "1234".
    const QString last = SetupScreenKit::lastCharacter(candidate);
    if (SettingsScreenKit::isAsciiDigit(last))
        return true;
    // The field restores its old text when the edit is refused, so the trimmed result is queued to
    // land after that.
    SetupScreenKit::setTextAfterRefusal(textField, SetupScreenKit::withoutLastCharacter(candidate));
    return false;
}
