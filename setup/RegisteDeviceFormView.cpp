/*
 * Builds and runs the form shared by the registration screens. loadView lays out the titles,
 * fields, bind button and top bar. viewDidLoad sets the texts and wires keyboard notifications,
 * clear buttons, field edits and buttons to actions here or to the subclass's pure virtual ones.
 * Bind-button changes are applied through the main queue. The progress overlay is guarded by
 * m_overlayEpoch: each display request keeps the epoch it was posted in, and each removal advances
 * it. Alerts and overlays hold weak references from weak_from_this, so they only appear for a
 * screen owned by a shared_ptr.
 */
#include "setup/RegisteDeviceFormView.h"

#include "setup/SetupScreenKit.h"

#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "registry/AppCoreData.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

namespace {

// Looks up the localized text for a string-table key.
QString text(const char* key)
{
    return TZLocalizedString(QString::fromUtf8(key));
}

// Side margin and field height of the form.
constexpr double kSide = 20;
constexpr double kFieldHeight = 40;

} // namespace

// The key is kept as a pointer and read in viewDidLoad, so it must outlive the screen; a string
// literal does.
RegisteDeviceFormView::RegisteDeviceFormView(const char* serialTitleKey) : m_serialTitleKey(serialTitleKey) {}

void RegisteDeviceFormView::styleField(UITextField* field, bool editable)
{
    // Editable fields are light text in a dark lined box; read-only ones are black on white
    // without a border.
    if (editable) {
        field->setBackgroundColor(QColor(45, 45, 45));
        field->setTextColor(QColor(250, 250, 250));
        field->setBorderStyle(UITextBorderStyle::Line);
    } else {
        field->setBackgroundColor(UIColor::whiteColor());
        field->setTextColor(UIColor::blackColor());
        field->setBorderStyle(UITextBorderStyle::None);
    }
}

// ---- layout -----------------------------------------------------------------------------------

UIButton* RegisteDeviceFormView::makeClearButton(void (RegisteDeviceFormView::*action)(UIControl*))
{
    auto* button = new UIButton(QRectF(0, 0, 30, 30));
    button->setImage(SetupScreenKit::imageNamed(QStringLiteral("EditCleanBtn.png")), UIControlStateNormal);
    // The pointer-to-member lets one builder serve both clear actions, calling the given member on
    // this screen.
    button->addTarget([this, action](UIControl* s) { (this->*action)(s); }, UIControlEventTouchUpInside, this);
    return button;
}

void RegisteDeviceFormView::loadView()
{
    // The background takes touches: a tap outside the fields closes the keyboard.
    auto* root = new UIControl(UIScreen::bounds());
    root->setBackgroundColor(UIColor::colorWithHex(0x1f2a36));
    setView(root);
    const double w = root->frameWidth();
    // Layout runs downward from y: each field sits 24 below its title, the name title is 24+40+22
    // = 86 below the serial title, and the bind button is 24+40+40 = 104 below the name title.
    double y = SetupScreenKit::topBarHeight() + 26;

    auto makeTitle = [&](double top) {
        auto* label = new UILabel(QRectF(kSide, top, w - 2 * kSide, 20));
        label->setFont(UIFont::systemFontOfSize(14));
        label->setTextColor(UIColor::colorWithHex(0xc4cfdb));
        root->addSubview(label);
        return label;
    };
    auto makeField = [&](double top, int tag) {
        auto* field = new UITextField(QRectF(kSide, top, w - 2 * kSide, kFieldHeight));
        field->setFont(UIFont::systemFontOfSize(16));
        field->setTag(tag);
        field->setPlaceholderColor(UIColor::colorWithHex(0x8a96a3));
        root->addSubview(field);
        return field;
    };
    m_serialTitle = makeTitle(y);
    m_serialField = makeField(y + 24, kSerialFieldTag);
    y += 24 + kFieldHeight + 22;
    m_nameTitle = makeTitle(y);
    m_nameField = makeField(y + 24, kNameFieldTag);
    // The Join return key fits Return in the name field starting the bind.
    m_nameField->setReturnKeyType(UIReturnKeyType::Join);
    y += 24 + kFieldHeight + 40;

    auto* bind = new UIButton(QRectF(kSide, y, w - 2 * kSide, 44));
    bind->setBackgroundColor(UIColor::colorWithHex(0x058ff9));
    bind->setCornerRadius(6);
    bind->titleLabel()->setFont(UIFont::boldSystemFontOfSize(17));
    root->addSubview(bind);
    m_bindButton = bind;

    UILabel* title = nullptr;
    UIButton* back = nullptr;
    // The top bar hands back its title label and back button through the out-parameters.
    SetupScreenKit::addTopBar(root, &title, &back);
    setPageTitleLabel(title);
    m_backButton = back;
}

void RegisteDeviceFormView::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    PageTitleLabel()->setText(text("RegistView_Title"));
    // The serial title is the only text that comes from the constructor's key.
    m_serialTitle->setText(text(m_serialTitleKey));
    m_serialField->setPlaceholder(text("RegistView_DeviceSNPlacehold"));
    m_nameTitle->setText(text("RegistView_DeviceNameTitle"));
    m_nameField->setPlaceholder(text("RegistView_DeviceNamePlacehold"));
    m_bindButton->setTitle(text("RegistView_Bindbutton"), UIControlStateNormal);
    m_bindButton->setTitle(text("RegistView_Bindbutton"), UIControlStateHighlighted);

    // The three keyboard notifications move the whole view, and the lift and the lowering share
    // mCfgViewRectWhenKeyBoard.
    addNotificationObserver(UIKeyboardWillShowNotification,
                            [this](const Notification&) { SetupScreenKit::liftForKeyboard(view(), mCfgViewRectWhenKeyBoard); });
    addNotificationObserver(UIKeyboardWillChangeFrameNotification,
                            [this](const Notification&) { SetupScreenKit::liftForKeyboard(view(), mCfgViewRectWhenKeyBoard); });
    addNotificationObserver(UIKeyboardWillHideNotification,
                            [this](const Notification&) { SetupScreenKit::lowerAfterKeyboard(view(), mCfgViewRectWhenKeyBoard); });

    m_nameField->setRightView(makeClearButton(&RegisteDeviceFormView::DeviceNameTextFieldClearBtn));
    m_nameField->setRightViewMode(UITextFieldViewMode::WhileEditing);
    m_serialField->setRightView(makeClearButton(&RegisteDeviceFormView::DeviceSNTextFieldClearBtn));
    m_serialField->setRightViewMode(UITextFieldViewMode::WhileEditing);

    // As delegate of both fields, the screen receives the subclass's character filter and
    // textFieldShouldReturn.
    m_serialField->setDelegate(this);
    m_nameField->setDelegate(this);
    m_serialField->addTarget([this](UIControl* s) { OnSNFieldEditChage(s); }, UIControlEventEditingChanged, this);
    m_nameField->addTarget([this](UIControl* s) { OnNameFieldEditChage(s); }, UIControlEventEditingChanged, this);
    m_bindButton->addTarget([this](UIControl* s) { OnBindingBtnClicked(s); }, UIControlEventTouchUpInside, this);
    m_backButton->addTarget([this](UIControl* s) { OnBackButtonClicked(s); }, UIControlEventTouchUpInside, this);
    // The cast relies on loadView having made a UIControl the root view.
    static_cast<UIControl*>(view())->addTarget([this](UIControl* s) { touchBackgroundDownEvent(s); },
                                               UIControlEventTouchDown, this);
}

void RegisteDeviceFormView::viewWillAppear(bool animated)
{
    VXDBaseViewController::viewWillAppear(animated);
    // updateView runs before the server check, so the fields are filled even when the alert comes
    // up.
    updateView();
    m_serialField->setTintColor(UIColor::whiteColor());
    m_nameField->setTintColor(UIColor::whiteColor());
    checkLocalPhoneInternet();
}

void RegisteDeviceFormView::checkLocalPhoneInternet()
{
    if (AppCoreData::sharedAppCoreData()->isConnectedVextoraServer())
        return;
    // Shown once the screen is in the window: it is asked while the screen is still appearing.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Queued and done through a weak reference, so a screen dismissed in the meantime shows
    // nothing; confirming leaves through leaveWithoutRegistering.
    DispatchQueue::main()->async([weak] {
        auto screen = weak.lock();
        if (!screen)
            return;
        auto alert = std::make_shared<QNCompatibleAlert>(text("RegistView_ConnectServerFaild"),
                                                         text("RegistView_ConnectServerFaildMsg"), 1);
        alert->addDefaultButtonTitle(text("RegistView_ConfirmBtn"), 0, [weak] {
            if (auto s = std::static_pointer_cast<RegisteDeviceFormView>(weak.lock()))
                s->leaveWithoutRegistering();
        });
        alert->showOnViewController(screen, true);
    });
}

void RegisteDeviceFormView::setBindingButtonEnable(bool enable)
{
    // QPointer lets the queued block skip a button destroyed in the meantime; each call queues its
    // own block, so changes apply in call order and the last one wins.
    QPointer<UIButton> button = m_bindButton;
    DispatchQueue::main()->async([button, enable] {
        if (!button)
            return;
        button->setEnabled(enable);
        // The normal title is white when enabled and gray when not; the highlighted and disabled
        // colours are fixed.
        button->setTitleColor(enable ? UIColor::whiteColor() : UIColor::grayColor(), UIControlStateNormal);
        button->setTitleColor(UIColor::lightGrayColor(), UIControlStateHighlighted);
        button->setTitleColor(UIColor::grayColor(), UIControlStateDisabled);
    });
}

// ---- actions ----------------------------------------------------------------------------------

void RegisteDeviceFormView::OnSNFieldEditChage(UIControl*)
{
    // Both fields must be non-empty: a serial of "A1" with an empty name disables the button.
    setBindingButtonEnable(!m_serialField->text().isEmpty() && !m_nameField->text().isEmpty());
}

void RegisteDeviceFormView::OnNameFieldEditChage(UIControl*)
{
    setBindingButtonEnable(!m_serialField->text().isEmpty() && !m_nameField->text().isEmpty());
}

void RegisteDeviceFormView::touchBackgroundDownEvent(UIControl*)
{
    if (m_serialField->isFirstResponder())
        m_serialField->resignFirstResponder();
    if (m_nameField->isFirstResponder())
        m_nameField->resignFirstResponder();
}

void RegisteDeviceFormView::DeviceNameTextFieldClearBtn(UIControl*)
{
    // Clearing either field leaves it empty, so the bind button goes off without waiting for an
    // edit event.
    m_nameField->setText(QString());
    setBindingButtonEnable(false);
}

void RegisteDeviceFormView::DeviceSNTextFieldClearBtn(UIControl*)
{
    m_serialField->setText(QString());
    setBindingButtonEnable(false);
}

bool RegisteDeviceFormView::textFieldShouldReturn(UITextField* textField)
{
    // Only the name field binds on Return; either field closes the keyboard.
    if (textField->tag() == kNameFieldTag)
        GetStrFromTextfieldAndRegist();
    textField->resignFirstResponder();
    return true;
}

// ---- overlay ----------------------------------------------------------------------------------

void RegisteDeviceFormView::displayActivityViewAfterRequest(const char* key)
{
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // The epoch is kept at posting. For example, a request posted at 3 is dropped when a
    // removeActivityView makes the epoch 4 before the block runs.
    const uint64_t epoch = m_overlayEpoch;
    // The key is captured as a raw pointer and must stay valid until the block runs; literals do.
    DispatchQueue::main()->async([weak, epoch, key] {
        auto s = std::static_pointer_cast<RegisteDeviceFormView>(weak.lock());
        if (s && s->m_overlayEpoch == epoch)
            s->m_activity.displayActivityViewWithText(text(key), true, false, true, 0, kOverlayDelay);
    });
}

void RegisteDeviceFormView::removeActivityView()
{
    // Advancing the epoch first cancels every display request still queued; then any overlay
    // already up is removed.
    ++m_overlayEpoch;
    m_activity.removeActivityView();
}
