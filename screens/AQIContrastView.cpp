/*
 * Builds and fills the landscape comparison page, with the outdoor air of the device's city on the
 * left and the device's own environment reading on the right. setShowCleaner or setShowVentilation
 * sets one device and clears the other, then queues a weakly held redraw on the main queue.
 * updateViewWidgets reads the device, its city and their AQI values at that moment and writes
 * every label and picture. setupLayout builds the views once and viewDidLayoutSubviews places
 * them. Registry listening starts in viewWillAppear and ends in viewWillDisappear or the
 * destructor, and the broadcast handlers redraw only for a change to the shown device or its city.
 */
#include "screens/AQIContrastView.h"

#include "core/NSStringAdditions.h"
#include "registry/AppCoreData.h"
#include "weather/CityInfo.h"
#include "weather/VXWeather.h"

#include "DeviceModule/VXDevID.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

#include <cmath>

using platform::UIColor;
using platform::UIFont;
using platform::UIImage;
using platform::UIImageView;
using platform::UILabel;
using platform::UIView;

namespace {

// A float AQI cut toward zero (100.9 is 100); values beyond the integer range are clamped.
int32_t wholeAQI(float aqi)
{
    // NaN and infinities give 0. std::clamp then keeps the conversion to int defined, so 3e10
    // becomes INT32_MAX and -3.7 becomes -3.
    if (!std::isfinite(aqi))
        return 0;
    const double cut = std::trunc(double(aqi));
    return int32_t(std::clamp(cut, double(INT32_MIN), double(INT32_MAX)));
}

// Every label on the page is white, centred and transparent, and shrinks its font to fit its
// width; parent takes it as a subview.
UILabel* makeLabel(UIView* parent, const QFont& font)
{
    auto* label = new UILabel();
    label->setFont(font);
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(platform::NSTextAlignment::Center);
    label->setBackgroundColor(UIColor::clearColor());
    label->setAdjustsFontSizeToFitWidth(true);
    parent->addSubview(label);
    return label;
}

// Aspect-fit lets a band picture of any proportion sit inside the square frame that layout gives
// it.
UIImageView* makeDoll(UIView* parent)
{
    auto* doll = new UIImageView();
    doll->setContentMode(platform::UIViewContentMode::ScaleAspectFit);
    parent->addSubview(doll);
    return doll;
}

} // namespace

AQIContrastView::AQIContrastView() = default;

AQIContrastView::~AQIContrastView()
{
    // Only a page still registered is removed; viewWillDisappear clears m_listening, so a page
    // that already disappeared makes no call here.
    if (m_listening)
        AppCoreData::sharedAppCoreData()->removeDelegate(this);
}

std::shared_ptr<QNListener> AQIContrastView::asRegistryListener()
{
    // weak_from_this gives nothing when no shared_ptr owns the page, and the cast gives nothing
    // when the object is not a QNListener; in either case viewWillAppear skips registering.
    return std::dynamic_pointer_cast<QNListener>(weak_from_this().lock());
}

// ---- the device ------------------------------------------------------------------------------------

void AQIContrastView::setShowCleaner(const VXSuperCleanerPtr& cleaner)
{
    // Keeping only one device lets shownDevice answer unambiguously; a null cleaner leaves both
    // empty, and queueRedrawFor then does nothing, so the page keeps what it shows.
    mCurrentCleaner = cleaner;
    mCurrentVentilationer.reset();
    queueRedrawFor(cleaner);
}

void AQIContrastView::setShowVentilation(const std::shared_ptr<VXAirVentilationer>& ventilation)
{
    mCurrentVentilationer = ventilation;
    mCurrentCleaner.reset();
    queueRedrawFor(ventilation);
}

void AQIContrastView::queueRedrawFor(const std::shared_ptr<VXDeviceModel>& device)
{
    if (!device)
        return;
    // Both are held weakly, so a queued redraw keeps neither the page nor the device alive, and
    // the shownDevice comparison drops the redraw when another device, or none, was set before the
    // main queue ran it.
    std::weak_ptr<platform::UIViewController> weakSelf = weak_from_this();
    std::weak_ptr<VXDeviceModel> weakDevice = device;
    platform::DispatchQueue::main()->async([weakSelf, weakDevice] {
        // The static cast holds because weakSelf was taken from this page.
        auto self = std::static_pointer_cast<AQIContrastView>(weakSelf.lock());
        const auto device = weakDevice.lock();
        if (self && device && self->shownDevice() == device)
            self->updateViewWidgets();
    });
}

std::shared_ptr<VXDeviceModel> AQIContrastView::shownDevice() const
{
    // Returns whichever device is set, or null when neither is.
    if (mCurrentCleaner)
        return mCurrentCleaner;
    return mCurrentVentilationer;
}

// ---- life cycle ------------------------------------------------------------------------------------

void AQIContrastView::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    setupLayout();
}

void AQIContrastView::setupLayout()
{
    UIView* root = view();
    // This blue shows wherever the picture does not cover. The clean picture stays the default
    // until updateViewWidgets knows the outdoor AQI.
    root->setBackgroundColor(UIColor::colorWithHex(0x2f8ff0));

    auto* background = new UIImageView();
    background->setContentMode(platform::UIViewContentMode::ScaleAspectFill);
    background->setImage(UIImage::imageNamed(QLatin1String(kCleanBackground)));
    root->addSubview(background);
    m_ViewBGImageVIew = background;

    // Two sides on a translucent panel each, outdoor on the left.
    auto side = [&] {
        auto* panel = new UIView();
        panel->setBackgroundColor(UIColor::colorWithRGBA(0, 0, 0, 0.12));
        panel->setCornerRadius(12);
        root->addSubview(panel);
        return panel;
    };
    m_cityPanel = side();
    m_roomPanel = side();

    m_CityNameLabel = makeLabel(m_cityPanel, UIFont::boldSystemFontOfSize(20));
    m_CityAQIImageView = makeDoll(m_cityPanel);
    m_CityAQIValueLabel = makeLabel(m_cityPanel, UIFont::systemFontOfSize(44, QFont::Light));
    m_CityAQILevelLabel = makeLabel(m_cityPanel, UIFont::systemFontOfSize(15));
    m_RoomNameLabel = makeLabel(m_roomPanel, UIFont::boldSystemFontOfSize(20));
    m_RoomAQIImageView = makeDoll(m_roomPanel);
    m_RoomAQIValueLabel = makeLabel(m_roomPanel, UIFont::systemFontOfSize(44, QFont::Light));
    m_RoomAQILevelLabel = makeLabel(m_roomPanel, UIFont::systemFontOfSize(15));
    // Both values read -- until the first redraw that has a device and its city.
    for (UILabel* value : {m_CityAQIValueLabel.data(), m_RoomAQIValueLabel.data()})
        value->setText(QStringLiteral("--"));

    auto* close = new platform::UIButton();
    close->setImage(UIImage::imageNamed(QStringLiteral("AQIDetail_Close.svg")), platform::UIControlStateNormal);
    close->setBackgroundColor(UIColor::colorWithRGBA(0, 0, 0, 0.2));
    close->setCornerRadius(18);
    close->addTarget([this](platform::UIControl* sender) { OnCloseButtonClicked(sender); },
                     platform::UIControlEventTouchUpInside, this);
    root->addSubview(close);
    m_closeButton = close;
}

void AQIContrastView::viewDidLayoutSubviews()
{
    VXDBaseViewController::viewDidLayoutSubviews();
    UIView* root = viewIfLoaded();
    // Layout can run before setupLayout has built the views; the background pointer stands in for
    // all of them.
    if (!root || !m_ViewBGImageVIew)
        return;
    const double w = root->bounds().width();
    const double h = root->bounds().height();
    m_ViewBGImageVIew->setFrame(root->bounds());
    m_closeButton->setFrame(QRectF(12, 12, 36, 36));

    // Each side takes half the width below the close button's row.
    const double top = 56;
    const double margin = 16;
    // Three margins (left, middle, right) surround two equal panels. At 844 by 390, each panel is
    // (844 - 48) / 2 = 398 wide and 390 - 56 - 16 = 318 high.
    const double sideWidth = (w - 3 * margin) / 2;
    const double sideHeight = std::max(0.0, h - top - margin);
    m_cityPanel->setFrame(QRectF(margin, top, sideWidth, sideHeight));
    m_roomPanel->setFrame(QRectF(2 * margin + sideWidth, top, sideWidth, sideHeight));

    for (const auto& [name, doll, value, level] :
         {std::tuple{m_CityNameLabel.data(), m_CityAQIImageView.data(), m_CityAQIValueLabel.data(), m_CityAQILevelLabel.data()},
          std::tuple{m_RoomNameLabel.data(), m_RoomAQIImageView.data(), m_RoomAQIValueLabel.data(), m_RoomAQILevelLabel.data()}}) {
        const double pw = sideWidth;
        const double ph = sideHeight;
        name->setFrame(QRectF(12, 10, pw - 24, 28));
        // The doll gets the height left after about 150 points of text, kept between 40 and 130.
        // For a 318-high panel, 168 clamps to 130, so the value label starts at 176 and the level
        // label ends at 252, inside the panel.
        const double dollSize = std::clamp(ph - 150, 40.0, 130.0);
        doll->setFrame(QRectF((pw - dollSize) / 2, 42, dollSize, dollSize));
        value->setFrame(QRectF(12, 46 + dollSize, pw - 24, 52));
        level->setFrame(QRectF(12, 100 + dollSize, pw - 24, 22));
    }
}

void AQIContrastView::viewWillAppear(bool animated)
{
    VXDBaseViewController::viewWillAppear(animated);
    // The redraw comes before listening, so current values show even when no broadcast follows.
    // m_listening prevents a second registration when the page appears again without having
    // disappeared.
    updateViewWidgets();
    if (auto listener = asRegistryListener(); listener && !m_listening) {
        AppCoreData::sharedAppCoreData()->addDelegateInMainQueue(listener);
        m_listening = true;
    }
}

void AQIContrastView::viewWillDisappear(bool animated)
{
    VXDBaseViewController::viewWillDisappear(animated);
    if (m_listening) {
        AppCoreData::sharedAppCoreData()->removeDelegate(this);
        m_listening = false;
    }
}

platform::UIInterfaceOrientationMask AQIContrastView::supportedInterfaceOrientations() const
{
    return platform::UIInterfaceOrientationMaskLandscape;
}

platform::UIInterfaceOrientation AQIContrastView::preferredInterfaceOrientationForPresentation() const
{
    return platform::UIInterfaceOrientation::LandscapeRight;
}

// ---- redraw ----------------------------------------------------------------------------------------

void AQIContrastView::updateViewWidgets()
{
    const std::shared_ptr<VXDeviceModel> device = shownDevice();
    // Without a device, its city or a loaded view nothing changes, and the labels keep their
    // earlier text (-- at first).
    if (!device || !device->LocationCity() || !isViewLoaded())
        return;
    const CityInfoPtr& city = device->LocationCity();

    m_CityNameLabel->setText(city->Name());
    // A city with no weather record counts as outdoor AQI 0. Example: 100.9 truncates to 100,
    // which is not above 100, so the clean background stays; 101.2 gives 101 and the polluted one.
    const int32_t outdoor = city->Weather() ? wholeAQI(city->Weather()->AQI()) : 0;
    m_ViewBGImageVIew->setImage(
        UIImage::imageNamed(QLatin1String(outdoor > 100 ? kPollutedBackground : kCleanBackground)));
    const QString cityBand = VXWeather::qualityDescriptionForCityAQIValue(outdoor);
    // Only an outdoor value of 0 shows the band text without the caption format. The indoor side
    // below always uses the caption, even for 0.
    m_CityAQILevelLabel->setText(outdoor != 0 ? platform::Localization::format(QString::fromUtf8(kAQILevelFormat), cityBand)
                                              : cityBand);
    m_CityAQIImageView->setImage(UIImage::imageNamed(VXWeather::SunnydollImageForCityAQIValue(outdoor)));
    m_CityAQIValueLabel->setText(QString::number(outdoor));

    m_RoomNameLabel->setText(device->Name());
    // The device's environment record gets the same truncation, or 0 when the device has none, and
    // is rated with the device band and doll functions instead of the city ones.
    const int32_t indoor = device->EnvironmentAir() ? wholeAQI(device->EnvironmentAir()->AQI()) : 0;
    m_RoomAQILevelLabel->setText(platform::Localization::format(QString::fromUtf8(kAQILevelFormat),
                                                                VXWeather::qualityDescriptionForDeviceAQIValue(indoor)));
    m_RoomAQIImageView->setImage(UIImage::imageNamed(VXWeather::SunnydollImageForDeviceAQIValue(indoor)));
    m_RoomAQIValueLabel->setText(QString::number(indoor));
}

// ---- the registry's broadcasts ---------------------------------------------------------------------

void AQIContrastView::AttentionCleanerInfoChanged(const std::shared_ptr<VXSuperCleaner>& device)
{
    // A purifier broadcast while a ventilation unit is shown finds mCurrentCleaner empty and is
    // ignored; a missing id on either side is ignored too.
    if (!mCurrentCleaner || !device || !mCurrentCleaner->DeviceID() || !device->DeviceID())
        return;
    // Serial numbers match ignoring case, so AB12 and ab12 count as the same device.
    if (isEqualIgnoreCaseToString(device->DeviceID()->devSN(), mCurrentCleaner->DeviceID()->devSN()))
        updateViewWidgets();
}

void AQIContrastView::AttentionVentilationInfoChanged(const std::shared_ptr<VXAirVentilationer>& device)
{
    // This handler mirrors the purifier handler, comparing ventilation units by serial number
    // ignoring case.
    if (!mCurrentVentilationer || !device || !mCurrentVentilationer->DeviceID() || !device->DeviceID())
        return;
    if (isEqualIgnoreCaseToString(device->DeviceID()->devSN(), mCurrentVentilationer->DeviceID()->devSN()))
        updateViewWidgets();
}

void AQIContrastView::AttentionCityInfoChanged(const std::shared_ptr<CityInfo>& city)
{
    const std::shared_ptr<VXDeviceModel> device = shownDevice();
    if (!device || !device->LocationCity() || !city)
        return;
    // Cities match by the VXCID of their woeID rather than by pointer, so a fresh CityInfo object
    // for the same city still triggers a redraw.
    const CityWoeIDPtr& shown = device->LocationCity()->woeID();
    const CityWoeIDPtr& changed = city->woeID();
    // Two cities without a notice-service id are not the same city.
    if (shown && changed && isEqualIgnoreCaseToString(shown->VXCID(), changed->VXCID()))
        updateViewWidgets();
}

// ---- closing ---------------------------------------------------------------------------------------

void AQIContrastView::OnCloseButtonClicked(platform::UIControl*)
{
    std::weak_ptr<platform::UIViewController> weakSelf = weak_from_this();
    // Dismissal waits one main-queue pass and holds the page weakly, so a page destroyed by then
    // does nothing.
    platform::DispatchQueue::main()->async([weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        self->dismissViewControllerAnimated(true, [] {
            // The value is landscape already; setting it first makes the change to portrait
            // one the interface hears.
            platform::UIDevice::currentDevice().setValueForKey(int(platform::UIDeviceOrientation::LandscapeLeft),
                                                               QStringLiteral("orientation"));
            platform::UIDevice::currentDevice().setValueForKey(int(platform::UIDeviceOrientation::Portrait),
                                                               QStringLiteral("orientation"));
        });
    });
}
