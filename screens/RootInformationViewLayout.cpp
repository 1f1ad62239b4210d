// The main screen's layout: the top bar, the pager area, the lower area with the weather pad,
// the empty-state view and the three device pads. Everything is placed here; the other parts
// of the screen only change texts, pictures, colours and visibility.
#include "screens/RootInformationView.h"

#include "core/VextoraSystem.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

namespace {

// The lower area's height; the pager takes what is left under the top bar.
constexpr double kLowerAreaHeight = 263;
// One height serves both as the message bar's frame height and as the distance it is parked above
// the pager area's top edge.
constexpr double kTopMessageBarHeight = 30;

const QColor kTextColour = UIColor::colorWithHex(0x333333);
const QColor kCaptionColour = UIColor::colorWithHex(0x8a8f99);
// The one background shared by the purifier, ventilation and detector pads, so a slide from one
// pad to the next changes only the contents.
const QColor kPadBackground = UIColor::colorWithHex(0xf7f9fc);

// Creates a label, sets its font, colour and alignment, adds it to the parent and returns it, so a
// caller can keep it in a member or style it further. Alignment defaults to left.
UILabel* label(UIView* parent, const QRectF& frame, const QFont& font, const QColor& colour,
               NSTextAlignment alignment = NSTextAlignment::Left)
{
    auto* l = new UILabel(frame);
    l->setFont(font);
    l->setTextColor(colour);
    l->setTextAlignment(alignment);
    parent->addSubview(l);
    return l;
}

// Aspect-fit image view added to the parent. An empty name skips loading, which leaves the view
// blank; the weather pictures are created this way and filled in elsewhere.
UIImageView* imageView(UIView* parent, const QRectF& frame, const QString& image = {})
{
    auto* v = new UIImageView(frame);
    v->setContentMode(UIViewContentMode::ScaleAspectFit);
    if (!image.isEmpty())
        v->setImage(UIImage::imageNamed(image));
    parent->addSubview(v);
    return v;
}

// A filter light with its filter's number on it: they blink and hide together.
UIImageView* filterLight(UIView* parent, const QRectF& frame, int number)
{
    // The digit label is a child of the light and covers the light's whole bounds, so hiding or
    // blinking the light also hides the digit.
    UIImageView* light = imageView(parent, frame, QStringLiteral("FilterLightError.png"));
    UILabel* digit = label(light, QRectF(0, 0, frame.width(), frame.height()), UIFont::boldSystemFontOfSize(10),
                           UIColor::whiteColor(), NSTextAlignment::Center);
    digit->setText(QString::number(number));
    return light;
}

// A separator filled with one fixed grey; its thickness is whatever height the caller gives, 1 in
// the weather pad.
UIView* line(UIView* parent, const QRectF& frame)
{
    auto* v = new UIView(frame);
    v->setBackgroundColor(UIColor::colorWithHex(0xe3e7ee));
    parent->addSubview(v);
    return v;
}

} // namespace

void RootInformationView::loadView()
{
    // The root takes the screen's full bounds. setupLayout later reads its width and height
    // through view(), so this view must already be set when the layout is built.
    auto* root = new UIView(UIScreen::bounds());
    // Seen at the top while nothing is followed (the page colour covers it otherwise).
    root->setBackgroundColor(SliderInformationView::colorFromHexRGB(QString::fromLatin1(SliderInformationView::kBandColour1)));
    setView(root);
}

void RootInformationView::setupLayout()
{
    UIView* root = view();
    const double w = root->frameWidth();
    const double h = root->frameHeight();
    // The top bar spans the status bar plus the navigation bar. For example, a 20 pt status bar
    // and a 44 pt bar give 64.
    const double barHeight = UINavigationBar::statusBarHeight() + UINavigationBar::kBarHeight;
    // For example, on a 667 pt tall screen the lower area starts at 667 - 263 = 404.
    const double lowerTop = h - kLowerAreaHeight;

    // Behind the pager and the top bar: the colour of the page on screen.
    m_BlackMaskView = new UIView(QRectF(0, 0, w, lowerTop));
    m_BlackMaskView->setBackgroundColor(SliderInformationView::colorFromHexRGB(QString::fromLatin1(SliderInformationView::kBandColour1)));
    root->addSubview(m_BlackMaskView);

    // The pager runs from under the top bar down to the lower area. With a 64 pt top bar and
    // lowerTop at 404, that is y = 64 and a height of 340.
    m_UpScrollerContentView = new UIView(QRectF(0, barHeight, w, lowerTop - barHeight));
    // Clipping keeps the message bar invisible while it is parked at y = -30, above this view's
    // own top edge.
    m_UpScrollerContentView->setClipsToBounds(true);
    root->addSubview(m_UpScrollerContentView);

    // Subviews stack in the order they are added, so the navigation is built after the pager and
    // lies above it.
    setupNavigation(root);

    // The empty state lies behind the lower area until nothing is followed.
    setupEmptyState(root);
    // Added after the empty-state view with the same frame, so this area hides the empty state
    // until this area itself is hidden.
    m_CityWeatherView = new UIView(QRectF(0, lowerTop, w, kLowerAreaHeight));
    m_CityWeatherView->setBackgroundColor(UIColor::whiteColor());
    // Clipping hides the three pads while they wait at y = -263, above this area's top edge.
    m_CityWeatherView->setClipsToBounds(true);
    root->addSubview(m_CityWeatherView);
    setupWeatherPad(m_CityWeatherView);

    // Added after the lower area, so this 6 pt strip is drawn over the lower area's top edge at
    // lowerTop.
    m_ShadowImageBettowUpAndBottom = imageView(root, QRectF(0, lowerTop, w, 6), QStringLiteral("ShadowBetweenUpAndBottom.png"));
    // ScaleToFill stretches the shadow picture across the whole screen width instead of keeping
    // its aspect.
    m_ShadowImageBettowUpAndBottom->setContentMode(UIViewContentMode::ScaleToFill);

    // The pads wait above the lower area's visible part until a device page slides one in.
    setupPurifierPad();
    setupVentilationPad();
    setupDetectorPad();
    // The pads are added after the weather pad's tables, so a pad moved to y = 0 covers the
    // weather. data() takes the raw pointers out of the QPointer members.
    for (UIView* pad : {m_PurifierControlView.data(), m_VentilationControlView.data(), m_DetectorInfoView.data()})
        m_CityWeatherView->addSubview(pad);

    // The message bar goes into the pager view, which must exist already. The tool buttons come
    // last so that they stack above everything added to the root before them.
    setupTopMessageBar();
    setupToolButtons();
}

void RootInformationView::setupTopMessageBar()
{
    // Parked just above the pager area's top edge (constant 0); shown, its bottom lies its own
    // height below that edge.
    const double w = m_UpScrollerContentView->frameWidth();
    // The frame y of -30 matches the constraint below: the bar's bottom sits on the pager's top
    // edge, so the bar is out of sight.
    auto* bar = new UIView(QRectF(0, -kTopMessageBarHeight, w, kTopMessageBarHeight));
    bar->setBackgroundColor(UIColor::colorWithRGBA(0, 0, 0, 0.55));
    m_TopMessageLabel = label(bar, QRectF(12, 0, w - 24, kTopMessageBarHeight), UIFont::systemFontOfSize(13),
                              UIColor::whiteColor(), NSTextAlignment::Center);
    m_TopMessageLabel->setAdjustsFontSizeToFitWidth(true);
    // The bar starts out holding the network-unavailable message.
    m_TopMessageLabel->setText(TZLocalizedString(QStringLiteral("MainPage_NetworkUnavailable")));
    m_UpScrollerContentView->addSubview(bar);
    m_TopMessageContentView = bar;
    // The constraint ties the bar's bottom to the pager's top with a multiplier of 1 and a
    // constant of 0. It is kept in a member so that its constant can be changed later.
    m_TopMessageViewBottomConstraint = NSLayoutConstraint::constraintWithItem(
        bar, NSLayoutAttribute::Bottom, NSLayoutRelation::Equal, m_UpScrollerContentView, NSLayoutAttribute::Top, 1, 0);
    // The constraint is added to the pager view, which is the parent of the bar and is also the
    // other item in the constraint.
    m_UpScrollerContentView->addConstraint(m_TopMessageViewBottomConstraint);
}

void RootInformationView::setupToolButtons()
{
    // Three small buttons at the pager area's lower right, above every page and the empty
    // state: add a dust detector, export the device list, import one.
    UIView* root = view();
    const double size = 28;
    const double gap = 8;
    // Places the buttons 6 pt above the pager's bottom edge. With the pager ending at 404, y = 404
    // - 28 - 6 = 370.
    const double y = m_UpScrollerContentView->frame().bottom() - size - 6;
    // Starts far enough left that three 28 pt buttons with two 8 pt gaps end 10 pt from the right
    // edge. For a 375 pt width, x = 375 - 10 - 84 - 16 = 265, which gives buttons at 265, 301 and
    // 337, with the last ending at 365.
    double x = root->frameWidth() - 10 - 3 * size - 2 * gap;
    // x is captured by reference and advanced on each call, so the order of the calls below sets
    // the left-to-right order of the buttons.
    auto make = [&](const QString& image, std::function<void(UIControl*)> action) {
        auto* button = new UIButton(QRectF(x, y, size, size));
        setButtonImages(button, image);
        button->imageView()->setContentMode(UIViewContentMode::ScaleAspectFit);
        // Each button fires its action only on a touch that lifts inside it.
        button->addTarget(std::move(action), UIControlEventTouchUpInside, this);
        root->addSubview(button);
        x += size + gap;
        return button;
    };
    m_AddDustDetectorButton = make(QStringLiteral("MainPage_AddDetectorButton.png"), [this](UIControl* s) { OnAddDustDetectorBtnClicked(s); });
    m_ExportDeviceListButton = make(QStringLiteral("MainPage_ExportButton.png"), [this](UIControl* s) { OnExportDeviceListButtonClicked(s); });
    m_ImportDeviceListButton = make(QStringLiteral("MainPage_ImportButton.png"), [this](UIControl* s) { OnImportDeviceListButtonClicked(s); });
}

void RootInformationView::setupNavigation(UIView* root)
{
    const double w = root->frameWidth();
    const double top = UINavigationBar::statusBarHeight();
    m_NavigationView = new UIView(QRectF(0, 0, w, top + UINavigationBar::kBarHeight));
    root->addSubview(m_NavigationView);

    // The menu button is a 44 pt square, 6 pt from the left, just below the status bar.
    m_MenuButton = new UIButton(QRectF(6, top, 44, 44));
    setButtonImages(m_MenuButton, QStringLiteral("MainPage_MenuButton.png"));
    m_MenuButton->addTarget([this](UIControl* s) { OnNavLeftBtnClicked(s); }, UIControlEventTouchUpInside, this);
    m_NavigationView->addSubview(m_MenuButton);

    // The title spans from 56 to w - 56, between the two 44 pt buttons, so centred text stays
    // centred on the screen.
    m_TitleLabel = label(m_NavigationView, QRectF(56, top, w - 112, 44),
                         UIFont::fontWithName(QString::fromLatin1(VXDBaseViewController::TitleFontName), 19),
                         UIColor::whiteColor(), NSTextAlignment::Center);
    // Hands this label over as the page's title label.
    setPageTitleLabel(m_TitleLabel);

    // Mirrors the menu button: it ends 6 pt from the right edge (w - 50 + 44 = w - 6).
    m_AddDeviceBtn = new UIButton(QRectF(w - 50, top, 44, 44));
    setButtonImages(m_AddDeviceBtn, QStringLiteral("MainPage_AddButton.png"));
    m_AddDeviceBtn->addTarget([this](UIControl* s) { OnAddBtnClicked(s); }, UIControlEventTouchUpInside, this);
    m_NavigationView->addSubview(m_AddDeviceBtn);
}

void RootInformationView::setupEmptyState(UIView* root)
{
    const double w = root->frameWidth();
    const double h = root->frameHeight();
    // Uses the same frame as the lower area, so it is only seen while that area is hidden.
    m_NotifyForNoDeviceView = new UIView(QRectF(0, h - kLowerAreaHeight, w, kLowerAreaHeight));
    m_NotifyForNoDeviceView->setBackgroundColor(UIColor::whiteColor());
    root->addSubview(m_NotifyForNoDeviceView);
    // The 80 pt picture is centred horizontally: w / 2 - 40.
    imageView(m_NotifyForNoDeviceView, QRectF(w / 2 - 40, 44, 80, 80), QStringLiteral("NoCityAndDevice.png"));
    m_NoCityAndDeviceTitle = label(m_NotifyForNoDeviceView, QRectF(24, 136, w - 48, 60), UIFont::systemFontOfSize(16),
                                   kCaptionColour, NSTextAlignment::Center);
    // Zero lines means no limit, so a long message wraps within the 60 pt high frame instead of
    // being cut to one line.
    m_NoCityAndDeviceTitle->setNumberOfLines(0);
}

void RootInformationView::setupWeatherPad(UIView* area)
{
    const double w = area->frameWidth();
    // Table 0 takes the top 150 pt of the area; a 1 pt line and the five forecast columns fill the
    // rest.
    const double tableTop = 150;

    // Table 0: the chosen day.
    m_LeftWeatherPreInfoContentView = new UIView(QRectF(0, 0, w, tableTop));
    area->addSubview(m_LeftWeatherPreInfoContentView);
    UIView* t0 = m_LeftWeatherPreInfoContentView;
    // This button covers the whole of table 0 and is added before the labels, so the labels stack
    // above it. Tag 0 tells the shared handlers that today's table was touched.
    m_WeatherToday_ClickBtn = new UIButton(QRectF(0, 0, w, tableTop));
    m_WeatherToday_ClickBtn->setTag(0);
    t0->addSubview(m_WeatherToday_ClickBtn);

    m_TodayWeekLabel = label(t0, QRectF(16, 16, 130, 20), UIFont::boldSystemFontOfSize(15), kTextColour);
    m_TodayWeekLabel->setAdjustsFontSizeToFitWidth(true);
    m_TodayDateLabel = label(t0, QRectF(16, 40, 130, 16), UIFont::systemFontOfSize(12), kCaptionColour);
    m_LastBuildTimeTitleLabel = label(t0, QRectF(16, 98, 130, 14), UIFont::systemFontOfSize(10), kCaptionColour);
    // A fixed light grey of 180/180/180, lighter than the caption colour.
    m_LastBuildTimeLabel = label(t0, QRectF(16, 114, 130, 16), UIFont::systemFontOfSize(11), UIColor::colorWithRGBA(180 / 255.0, 180 / 255.0, 180 / 255.0));
    m_LastBuildTimeLabel->setAdjustsFontSizeToFitWidth(true);

    m_TodayWeatherImage = imageView(t0, QRectF(w / 2 - 38, 12, 64, 64));
    m_TodayTemperatureLabel = label(t0, QRectF(w / 2 - 66, 76, 120, 42), UIFont::systemFontOfSize(36, QFont::Light),
                                    kTextColour, NSTextAlignment::Center);
    m_TodayWeatherDescriptionLabel = label(t0, QRectF(w / 2 - 66, 118, 120, 18), UIFont::systemFontOfSize(12),
                                           kCaptionColour, NSTextAlignment::Center);
    m_TodayWeatherDescriptionLabel->setAdjustsFontSizeToFitWidth(true);

    // The right column starts 128 pt from the right edge. Its 116 pt wide rows end 12 pt from the
    // edge, and the high and low temperatures split them into two 56 pt halves.
    const double right = w - 128;
    m_HeightTemperatureLabel = label(t0, QRectF(right, 14, 56, 18), UIFont::systemFontOfSize(13), kTextColour);
    m_LowTemperatureLabel = label(t0, QRectF(right + 56, 14, 56, 18), UIFont::systemFontOfSize(13), kTextColour);
    m_SunRiseTimeLabel = label(t0, QRectF(right, 40, 116, 16), UIFont::systemFontOfSize(11), kCaptionColour);
    m_SunSetTimeLabel = label(t0, QRectF(right, 58, 116, 16), UIFont::systemFontOfSize(11), kCaptionColour);
    auto* humidityCaption = label(t0, QRectF(right, 82, 52, 16), UIFont::systemFontOfSize(11), kCaptionColour);
    humidityCaption->setText(TZLocalizedString(QStringLiteral("MainPage_WeatherPad_Humidity")));
    // The value sits just after the 52 pt humidity caption, on the same 82 pt row.
    m_TodayHumidifyLabel = label(t0, QRectF(right + 52, 82, 64, 16), UIFont::systemFontOfSize(11), kTextColour);
    m_TodayWindMsgLabel = label(t0, QRectF(right, 102, 116, 16), UIFont::systemFontOfSize(11), kTextColour);
    m_TodayWindLevelLabel = label(t0, QRectF(right, 120, 116, 16), UIFont::systemFontOfSize(11), kTextColour);
    m_TodayWindLevelLabel->setAdjustsFontSizeToFitWidth(true);

    // Today's table and the five forecast buttons share these three handlers and are told apart by
    // tag. Touch-up-outside and cancel go to the same handler, so every touch that begins here
    // reaches one of the two later handlers.
    m_WeatherToday_ClickBtn->addTarget([this](UIControl* s) { OnWeatherTableBtnTouchDown(s); }, UIControlEventTouchDown, this);
    m_WeatherToday_ClickBtn->addTarget([this](UIControl* s) { OnWeatherTableBtnClicked(s); }, UIControlEventTouchUpInside, this);
    m_WeatherToday_ClickBtn->addTarget([this](UIControl* s) { OnWeatherTableBtnTouchoutside(s); },
                                       UIControlEventTouchUpOutside | UIControlEventTouchCancel, this);

    line(area, QRectF(16, tableTop, w - 32, 1));

    // Tables 1 to 5: the forecast days.
    const double columnWidth = w / 5;
    // For example, with the 263 pt area: 263 - 150 - 1 = 112 pt.
    const double tableHeight = area->frameHeight() - tableTop - 1;
    for (int i = 0; i < 5; ++i) {
        auto* table = new UIView(QRectF(i * columnWidth, tableTop + 1, columnWidth, tableHeight));
        area->addSubview(table);
        // Array index i belongs to the button tagged i + 1, so index 0 is the first forecast day,
        // not today.
        m_TableContentViews[i] = table;
        // The button is inset 2 pt on each side and 4 pt at top and bottom, so rounded corners
        // show between neighbouring columns.
        auto* button = new UIButton(QRectF(2, 4, columnWidth - 4, tableHeight - 8));
        // Tags 1 to 5 for the forecast days; tag 0 is taken by today's table.
        button->setTag(i + 1);
        button->setCornerRadius(6);
        table->addSubview(button);
        m_WeatherTableClickBtns[i] = button;
        button->addTarget([this](UIControl* s) { OnWeatherTableBtnTouchDown(s); }, UIControlEventTouchDown, this);
        button->addTarget([this](UIControl* s) { OnWeatherTableBtnClicked(s); }, UIControlEventTouchUpInside, this);
        button->addTarget([this](UIControl* s) { OnWeatherTableBtnTouchoutside(s); },
                          UIControlEventTouchUpOutside | UIControlEventTouchCancel, this);
        m_TableWeekLabels[i] = label(table, QRectF(0, 12, columnWidth, 18), UIFont::systemFontOfSize(13), kTextColour,
                                     NSTextAlignment::Center);
        m_TableWeekLabels[i]->setAdjustsFontSizeToFitWidth(true);
        // The 36 pt picture is centred in the column: columnWidth / 2 - 18.
        m_TableWeatherImages[i] = imageView(table, QRectF(columnWidth / 2 - 18, 34, 36, 36));
        m_TableHighTempertures[i] = label(table, QRectF(0, 74, columnWidth, 16), UIFont::systemFontOfSize(12), kTextColour,
                                          NSTextAlignment::Center);
        m_TableLowTempertures[i] = label(table, QRectF(0, 90, columnWidth, 16), UIFont::systemFontOfSize(12), kCaptionColour,
                                         NSTextAlignment::Center);
    }
}

// Builds a circular slider over a content view and wires four handlers to it: one for touch-down,
// one for value changes, one for a touch that lifts inside or outside, and one for cancel. Callers
// get nullptr when the content view has no width yet.
EFCircularSlider* RootInformationView::makeRing(UIView* content, std::function<void(UIControl*)> down,
                                               std::function<void(UIControl*)> changed, std::function<void(UIControl*)> up,
                                               std::function<void(UIControl*)> cancel)
{
    const QRectF bounds = content->bounds();
    // With a zero-width content view the square and line width would be zero, so nothing is built
    // and no subview is added.
    if (bounds.width() <= 0)
        return nullptr;
    auto* ring = new EFCircularSlider(bounds);
    ring->setUnfilledColor(UIColor::colorWithHex(0xAAB2BD));
    ring->setFilledColor(UIColor::greenColor());
    // The line width scales with the ring's height and is truncated to an int. For a 160 pt
    // content view, 160 / 14 = 11.4, which becomes 11.
    ring->setLineWidth(static_cast<int>(bounds.height() / 14));
    ring->setMinimumValue(0);
    ring->setMaximumValue(100);
    ring->setHandleType(4);
    // The handle is given the filled colour so it does not stand out from the filled arc.
    ring->setHandleColor(ring->filledColor());
    ring->setHandleDiameter(0);
    content->addSubview(ring);
    // A square as high as its content view, centred in it.
    const auto place = [&](NSLayoutAttribute attribute, NSLayoutAttribute toAttribute) {
        content->addConstraint(NSLayoutConstraint::constraintWithItem(ring, attribute, NSLayoutRelation::Equal, content,
                                                                      toAttribute, 1, 0));
    };
    place(NSLayoutAttribute::CenterX, NSLayoutAttribute::CenterX);
    place(NSLayoutAttribute::CenterY, NSLayoutAttribute::CenterY);
    place(NSLayoutAttribute::Height, NSLayoutAttribute::Height);
    // Tying the ring's width to the content view's height makes the ring a square, even when the
    // content view is wider than it is tall.
    place(NSLayoutAttribute::Width, NSLayoutAttribute::Height);
    // Asks the content view to apply the four new constraints on its next layout pass.
    content->setNeedsUpdateConstraints();
    ring->addTarget(std::move(changed), UIControlEventValueChanged, this);
    ring->addTarget(std::move(down), UIControlEventTouchDown, this);
    // A lift inside or outside the ring ends the drag in the same way; only a cancel takes its own
    // handler.
    ring->addTarget(std::move(up), UIControlEventTouchUpInside | UIControlEventTouchUpOutside, this);
    ring->addTarget(std::move(cancel), UIControlEventTouchCancel, this);
    return ring;
}

void RootInformationView::setupPurifierPad()
{
    const double w = m_CityWeatherView->frameWidth();
    const double h = m_CityWeatherView->frameHeight();
    // The pad starts one full height above the lower area (y = -h), where the area's clipping
    // hides it.
    auto* pad = new UIView(QRectF(0, -h, w, h));
    pad->setBackgroundColor(kPadBackground);
    m_PurifierControlView = pad;

    // The fan ring with the level inside.
    m_controlPadFanPad = new UIView(QRectF(10, 8, 176, 176));
    pad->addSubview(m_controlPadFanPad);
    m_CircleSliderContentView = new UIView(QRectF(8, 8, 160, 160));
    m_controlPadFanPad->addSubview(m_CircleSliderContentView);
    // The level label is centred in the 176 pt square: 28 + 120 / 2 = 88.
    m_FanLevelLabel = label(m_controlPadFanPad, QRectF(28, 62, 120, 40), UIFont::systemFontOfSize(32, QFont::Light), kTextColour,
                            NSTextAlignment::Center);
    m_FanLevelLabel->setText(QStringLiteral("0%"));
    m_WindSpeedUILable = label(m_controlPadFanPad, QRectF(28, 102, 120, 18), UIFont::systemFontOfSize(12), kCaptionColour,
                               NSTextAlignment::Center);

    // Four run-mode buttons: auto, sleep, manual, high speed (tags 0, 1, 3, 2).
    const struct {
        int tag;
        const char* icon;
        QRectF frame;
    } modes[] = {
        {0, "RunMode_Auto.png", QRectF(194, 10, 82, 80)},
        {1, "RunMode_Sleep.png", QRectF(282, 10, 82, 80)},
        {3, "RunMode_Manual.png", QRectF(194, 96, 82, 80)},
        {2, "RunMode_HighSpeed.png", QRectF(282, 96, 82, 80)},
    };
    // The arrays are indexed by position while the tags follow the list above. For example, index
    // 2 holds the manual button with tag 3, so a handler must read the tag rather than assume the
    // index.
    for (int i = 0; i < 4; ++i) {
        auto* table = new UIView(modes[i].frame);
        pad->addSubview(table);
        m_ControlPadTableViews[i] = table;
        // The button fills its whole table and is added before the icon and label, so those stack
        // above it.
        auto* button = new UIButton(QRectF(0, 0, modes[i].frame.width(), modes[i].frame.height()));
        button->setTag(modes[i].tag);
        button->setCornerRadius(10);
        table->addSubview(button);
        m_ControlPadTableButtons[i] = button;
        button->addTarget([this](UIControl* s) { OnControlPadBtnTouchDown(s); }, UIControlEventTouchDown, this);
        button->addTarget([this](UIControl* s) { OnControlPadBtnClicked(s); }, UIControlEventTouchUpInside, this);
        button->addTarget([this](UIControl* s) { OnControlPadBtnTouchoutside(s); },
                          UIControlEventTouchUpOutside | UIControlEventTouchCancel, this);
        // The 32 pt icon is centred in the 82 pt table: 41 - 16 = 25.
        imageView(table, QRectF(modes[i].frame.width() / 2 - 16, 12, 32, 32), QString::fromLatin1(modes[i].icon));
        m_ControlPadTableLabels[i] = label(table, QRectF(2, 50, modes[i].frame.width() - 4, 20), UIFont::systemFontOfSize(13),
                                           kTextColour, NSTextAlignment::Center);
        m_ControlPadTableLabels[i]->setAdjustsFontSizeToFitWidth(true);
    }
    // A small badge in the top-right corner of the auto-mode table (index 0), running from 58 to
    // 78 of its 82 pt width. It starts hidden.
    m_AutoSleepModeImage = imageView(m_ControlPadTableViews[0], QRectF(58, 4, 20, 20), QStringLiteral("AutoSleepMode.png"));
    m_AutoSleepModeImage->setHidden(true);

    // Bottom row: power, child lock, settings; the room's readings and the filter lights.
    const double row = h - 64;
    // Power, child lock and settings are placed at x = 14, 74 and 134, 60 pt apart.
    m_DevicePowerButton = new UIButton(QRectF(14, row, 52, 52));
    setButtonImages(m_DevicePowerButton, QStringLiteral("PowerButton.png"));
    m_DevicePowerButton->addTarget([this](UIControl* s) { onDevicePowerBtnClicked(s); }, UIControlEventTouchUpInside, this);
    pad->addSubview(m_DevicePowerButton);
    m_ChildLockButton = new UIButton(QRectF(74, row, 52, 52));
    setButtonImages(m_ChildLockButton, QStringLiteral("ChildLockButtonUnlock.png"));
    m_ChildLockButton->addTarget([this](UIControl* s) { OnChildLockButtonClicked(s); }, UIControlEventTouchUpInside, this);
    pad->addSubview(m_ChildLockButton);
    m_SettingButton = new UIButton(QRectF(134, row, 52, 52));
    setButtonImages(m_SettingButton, QStringLiteral("MainPage_SettingButton.png"));
    m_SettingButton->addTarget([this](UIControl* s) { OnSettingViewClicked(s); }, UIControlEventTouchUpInside, this);
    pad->addSubview(m_SettingButton);

    imageView(pad, QRectF(198, row + 2, 16, 16), QStringLiteral("Thermometer.png"));
    m_DeviceTemputerLabel = label(pad, QRectF(216, row, 64, 20), UIFont::systemFontOfSize(14), kTextColour);
    imageView(pad, QRectF(286, row + 2, 16, 16), QStringLiteral("Humidity.png"));
    m_DeviceHumidifyLabel = label(pad, QRectF(304, row, 60, 20), UIFont::systemFontOfSize(14), kTextColour);

    // The filter strip lies under the temperature and humidity row, from x 196 to 364, ending
    // level with the mode tables.
    m_FilterLightErrorView = new UIView(QRectF(196, row + 24, 168, 30));
    pad->addSubview(m_FilterLightErrorView);
    // This button covers the whole strip and is added before the lights, so the lights stack above
    // it and a tap anywhere on the strip reaches its handler.
    m_FilterLightErrorButton = new UIButton(QRectF(0, 0, 168, 30));
    m_FilterLightErrorButton->addTarget([this](UIControl* s) { OnFilterLightErrorButtonClicked(s); }, UIControlEventTouchUpInside, this);
    m_FilterLightErrorView->addSubview(m_FilterLightErrorButton);
    // Slot 3 holds the filter-box light. Slots 0 to 2 get the numbered lights at x = 40, 80 and
    // 120, carrying the digits 1 to 3.
    m_FilterLightImages[3] = imageView(m_FilterLightErrorView, QRectF(2, 3, 24, 24), QStringLiteral("FilterBoxLightError.png"));
    for (int i = 0; i < 3; ++i)
        m_FilterLightImages[i] = filterLight(m_FilterLightErrorView, QRectF(40 + i * 40, 5, 20, 20), i + 1);

    // Masks nothing shows today: kept hidden behind the pad's controls.
    m_DeviceOfflineMaskView = new UIView(QRectF(0, 0, w, h));
    // White at 80 % opacity, so the controls would still show faintly through it.
    m_DeviceOfflineMaskView->setBackgroundColor(UIColor::withAlpha(UIColor::whiteColor(), 0.8));
    m_DeviceOfflineMaskView->setHidden(true);
    pad->addSubview(m_DeviceOfflineMaskView);
    // sendSubviewToBack places the mask behind every control and label already on the pad.
    pad->sendSubviewToBack(m_DeviceOfflineMaskView);
    m_FilterErrorMaskView = new UIView(QRectF(0, 0, w, h));
    m_FilterErrorMaskView->setBackgroundColor(UIColor::withAlpha(UIColor::whiteColor(), 0.9));
    m_FilterErrorMaskView->setHidden(true);
    pad->addSubview(m_FilterErrorMaskView);
    // Sent to the back after the offline mask, so this mask ends lowest and the offline mask sits
    // just above it.
    pad->sendSubviewToBack(m_FilterErrorMaskView);
    // The message is centred vertically: a 40 pt label starting at h / 2 - 20.
    m_FilterErrorMaskLabel = label(m_FilterErrorMaskView, QRectF(20, h / 2 - 20, w - 40, 40), UIFont::systemFontOfSize(15),
                                   kTextColour, NSTextAlignment::Center);
}

void RootInformationView::setupVentilationPad()
{
    const double w = m_CityWeatherView->frameWidth();
    const double h = m_CityWeatherView->frameHeight();
    // Parked at y = -h like the purifier pad, with the same size and background.
    auto* pad = new UIView(QRectF(0, -h, w, h));
    pad->setBackgroundColor(kPadBackground);
    m_VentilationControlView = pad;

    // The same 176 pt square and 160 pt ring content as on the purifier pad.
    m_VentilationcontrolPadFanPad = new UIView(QRectF(10, 8, 176, 176));
    pad->addSubview(m_VentilationcontrolPadFanPad);
    m_VentilationCircleSliderContentView = new UIView(QRectF(8, 8, 160, 160));
    m_VentilationcontrolPadFanPad->addSubview(m_VentilationCircleSliderContentView);
    m_VentilationFanLevelLabel = label(m_VentilationcontrolPadFanPad, QRectF(28, 58, 120, 40), UIFont::systemFontOfSize(32, QFont::Light),
                                       kTextColour, NSTextAlignment::Center);
    m_VentilationFanLevelLabel->setText(QStringLiteral("0%"));
    // The level and air-volume labels sit almost on top of each other in the middle of the ring,
    // at y = 58 and y = 52, with the unit label below them.
    m_VentilationAirVolumeLabel = label(m_VentilationcontrolPadFanPad, QRectF(28, 52, 120, 40),
                                        UIFont::systemFontOfSize(32, QFont::Light), kTextColour, NSTextAlignment::Center);
    m_VentilationAirVolumeUnitLabel = label(m_VentilationcontrolPadFanPad, QRectF(28, 90, 120, 14), UIFont::systemFontOfSize(11),
                                            kCaptionColour, NSTextAlignment::Center);
    m_VentilationAirVolumeUnitLabel->setText(QStringLiteral("m³/h"));
    m_VentilationWindSpeedUILable = label(m_VentilationcontrolPadFanPad, QRectF(28, 104, 120, 18), UIFont::systemFontOfSize(12),
                                          kCaptionColour, NSTextAlignment::Center);
    // A tap on the middle of the ring switches between fan level and air volume.
    m_FanLevelAndAirVolumeSwitchButton = new UIButton(QRectF(48, 52, 80, 72));
    m_FanLevelAndAirVolumeSwitchButton->addTarget([this](UIControl* s) { OnFanLevelAndAirVolumeSwitchButtonClicked(s); },
                                                  UIControlEventTouchUpInside, this);
    m_VentilationcontrolPadFanPad->addSubview(m_FanLevelAndAirVolumeSwitchButton);

    // The tables are 64 pt tall instead of 80, leaving room for the circulation row at y = 146.
    const struct {
        int tag;
        const char* icon;
        QRectF frame;
    } modes[] = {
        {0, "RunMode_Auto.png", QRectF(194, 8, 82, 64)},
        {1, "RunMode_Sleep.png", QRectF(282, 8, 82, 64)},
        {3, "RunMode_Manual.png", QRectF(194, 76, 82, 64)},
        {2, "RunMode_HighSpeed.png", QRectF(282, 76, 82, 64)},
    };
    for (int i = 0; i < 4; ++i) {
        auto* table = new UIView(modes[i].frame);
        pad->addSubview(table);
        m_VentilationControlPadTableViews[i] = table;
        auto* button = new UIButton(QRectF(0, 0, modes[i].frame.width(), modes[i].frame.height()));
        button->setTag(modes[i].tag);
        button->setCornerRadius(10);
        table->addSubview(button);
        m_VentilationControlPadTableButtons[i] = button;
        button->addTarget([this](UIControl* s) { OnVentilationControlPadBtnTouchDown(s); }, UIControlEventTouchDown, this);
        button->addTarget([this](UIControl* s) { OnVentilationWorkModeBtnClicked(s); }, UIControlEventTouchUpInside, this);
        button->addTarget([this](UIControl* s) { OnVentilationControlPadBtnTouchoutside(s); },
                          UIControlEventTouchUpOutside | UIControlEventTouchCancel, this);
        // The 26 pt icon is centred in the 82 pt table: 41 - 13 = 28.
        imageView(table, QRectF(modes[i].frame.width() / 2 - 13, 8, 26, 26), QString::fromLatin1(modes[i].icon));
        m_VentilationControlPadTableLabels[i] = label(table, QRectF(2, 38, modes[i].frame.width() - 4, 18),
                                                      UIFont::systemFontOfSize(12), kTextColour, NSTextAlignment::Center);
        m_VentilationControlPadTableLabels[i]->setAdjustsFontSizeToFitWidth(true);
    }
    // The badge runs from 60 to 78 in the auto-mode table (index 0) and starts hidden.
    m_VentilationAutoSleepModeImage = imageView(m_VentilationControlPadTableViews[0], QRectF(60, 4, 18, 18), QStringLiteral("AutoSleepMode.png"));
    m_VentilationAutoSleepModeImage->setHidden(true);

    // The three circulation modes (tags 0, 1, 2).
    for (int i = 0; i < 3; ++i) {
        // The columns start at x = 194, 252 and 310, 58 pt apart, and the last ends at 364, level
        // with the mode tables.
        auto* mode = new UIView(QRectF(194 + i * 58.0, 146, 54, 40));
        pad->addSubview(mode);
        m_VentilationCirculModViews[i] = mode;
        auto* button = new UIButton(QRectF(0, 0, 54, 40));
        // Here the tag equals the array index, unlike in the run-mode list above.
        button->setTag(i);
        button->setCornerRadius(8);
        button->setBorderWidth(1);
        button->setBorderColor(UIColor::colorWithHex(0xd5dbe5));
        mode->addSubview(button);
        m_VentilationCirculModButtons[i] = button;
        button->addTarget([this](UIControl* s) { OnVentilationCirculationBtnTouchDown(s); }, UIControlEventTouchDown, this);
        button->addTarget([this](UIControl* s) { OnVentilationCirculationBtnClicked(s); }, UIControlEventTouchUpInside, this);
        button->addTarget([this](UIControl* s) { OnVentilationCirculationBtnTouchOutside(s); },
                          UIControlEventTouchUpOutside | UIControlEventTouchCancel, this);
        m_VentilationCirculModLabels[i] = label(mode, QRectF(2, 0, 50, 40), UIFont::systemFontOfSize(11), kTextColour,
                                                NSTextAlignment::Center);
        m_VentilationCirculModLabels[i]->setNumberOfLines(2);
        m_VentilationCirculModLabels[i]->setAdjustsFontSizeToFitWidth(true);
        // The key suffix runs from 1 to 3 while the tag runs from 0 to 2.
        m_VentilationCirculModLabels[i]->setText(
            TZLocalizedString(QStringLiteral("MainPage_VentilationPad_Circulation%1").arg(i + 1)));
    }

    const double row = h - 64;
    // Each entry names the member that receives the button, its picture and the member function it
    // calls.
    const struct {
        QPointer<UIButton>* button;
        const char* image;
        void (RootInformationView::*action)(UIControl*);
    } buttons[] = {
        {&m_VentilationPowerButton, "PowerButton.png", &RootInformationView::onVentilationPowerBtnClicked},
        {&m_VentilationLockButton, "ChildLockButtonUnlock.png", &RootInformationView::OnVentilationLockButtonClicked},
        {&m_VentilationHeaterButton, "HeaterSwitchButtonClose.png", &RootInformationView::OnHeaterSwitchButtonClicked},
        {&m_VentilationSettingButton, "MainPage_SettingButton.png", &RootInformationView::OnVentilationSettingViewClicked},
    };
    double x = 14;
    for (const auto& b : buttons) {
        auto* button = new UIButton(QRectF(x, row, 52, 52));
        setButtonImages(button, QString::fromLatin1(b.image));
        const auto action = b.action;
        // The member-function pointer is copied into the lambda, so the action stays valid after
        // this array goes out of scope when the function returns.
        button->addTarget([this, action](UIControl* s) { (this->*action)(s); }, UIControlEventTouchUpInside, this);
        pad->addSubview(button);
        *b.button = button;
        // The buttons land at x = 14, 72, 130 and 188; the last one ends at 240.
        x += 58;
    }

    // Starts at 248, 8 pt after the last bottom button, and sits 12 pt down inside the row.
    m_VentFilterLightErrorView = new UIView(QRectF(248, row + 12, 120, 30));
    pad->addSubview(m_VentFilterLightErrorView);
    m_VentFilterLightErrorButton = new UIButton(QRectF(0, 0, 120, 30));
    m_VentFilterLightErrorButton->addTarget([this](UIControl* s) { OnVentilationFilterLightErrorButtonClicked(s); },
                                            UIControlEventTouchUpInside, this);
    m_VentFilterLightErrorView->addSubview(m_VentFilterLightErrorButton);
    // Slot 3 holds the filter-box light at x = 0. The numbered lights take x = 32, 60 and 88, with
    // the last ending at 108 inside the 120 pt strip.
    m_VentFilterLightImages[3] = imageView(m_VentFilterLightErrorView, QRectF(0, 3, 24, 24), QStringLiteral("FilterBoxLightError.png"));
    for (int i = 0; i < 3; ++i)
        m_VentFilterLightImages[i] = filterLight(m_VentFilterLightErrorView, QRectF(32 + i * 28, 5, 20, 20), i + 1);

    // This pad gets only the offline mask, again hidden and sent to the back.
    m_VentilationOfflineMaskView = new UIView(QRectF(0, 0, w, h));
    m_VentilationOfflineMaskView->setBackgroundColor(UIColor::withAlpha(UIColor::whiteColor(), 0.8));
    m_VentilationOfflineMaskView->setHidden(true);
    pad->addSubview(m_VentilationOfflineMaskView);
    pad->sendSubviewToBack(m_VentilationOfflineMaskView);
}

void RootInformationView::setupDetectorPad()
{
    const double w = m_CityWeatherView->frameWidth();
    const double h = m_CityWeatherView->frameHeight();
    // Parked at y = -h like the other two pads.
    auto* pad = new UIView(QRectF(0, -h, w, h));
    pad->setBackgroundColor(kPadBackground);
    m_DetectorInfoView = pad;
    imageView(pad, QRectF(24, 40, 72, 72), QStringLiteral("DustDetector.png"));
    m_DetectorNameLabel = label(pad, QRectF(112, 46, w - 136, 26), UIFont::boldSystemFontOfSize(18), kTextColour);
    m_DetectorManufactNameLabel = label(pad, QRectF(112, 76, w - 136, 20), UIFont::systemFontOfSize(13), kCaptionColour);
    // The 64 pt button is centred horizontally (w / 2 - 32); no image is set on it here.
    m_DetectorConnectButton = new UIButton(QRectF(w / 2 - 32, 140, 64, 64));
    m_DetectorConnectButton->addTarget([this](UIControl* s) { OnDetectorConnectButtonClicked(s); }, UIControlEventTouchUpInside, this);
    pad->addSubview(m_DetectorConnectButton);
    // Called with false, so the pad starts in its not-connected state.
    setIsDetectorConnect(false);
}

void RootInformationView::setButtonImages(UIButton* button, const QString& image)
{
    // A null button is ignored, so this can be called before or without a button.
    if (!button)
        return;
    // The same picture is used for the normal and highlighted states, so a press does not switch
    // to a different image.
    const UIImage picture = UIImage::imageNamed(image);
    button->setImage(picture, UIControlStateNormal);
    button->setImage(picture, UIControlStateHighlighted);
}
