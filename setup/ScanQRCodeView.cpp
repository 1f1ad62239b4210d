/*
 * Builds the scan screen's views in code and animates its line. loadView lays out the frame, the
 * hint, the manual button and the top bar, and keeps weak pointers to them. viewDidLoad wires the
 * two buttons to delegate calls. A repeating timer, started on each appearance and stopped on
 * disappearance and destruction, steps the line through animation1. The step counter and direction
 * persist between appearances, so the sweep resumes where it stopped.
 */
#include "setup/ScanQRCodeView.h"

#include "setup/SetupScreenKit.h"

#include "core/VextoraSystem.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

// Empty defaults, so a delegate overrides only what it needs.
void ScanQRCodeDelegate::ScanGetSN(const QString&) {}
void ScanQRCodeDelegate::InputSnManual() {}
void ScanQRCodeDelegate::ScanQRCancel() {}

ScanQRCodeView::ScanQRCodeView() = default;

ScanQRCodeView::~ScanQRCodeView()
{
    // Stopped here so the timer does not keep firing after destruction.
    stopSweep();
}

void ScanQRCodeView::loadView()
{
    auto* root = new UIView(UIScreen::bounds());
    root->setBackgroundColor(UIColor::colorWithHex(0x10161d));
    setView(root);
    const double w = root->frameWidth();
    const double h = root->frameHeight();

    auto* content = new UIView(root->bounds());
    content->setBackgroundColor(UIColor::clearColor());
    root->addSubview(content);
    m_contentAllView = content;

    const double top = SetupScreenKit::topBarHeight();
    // Centred horizontally, 90 points below the top bar; e.g. a 375-wide screen puts x at (375 −
    // 200) / 2 = 87.5.
    auto* frameView = new UIView(QRectF((w - kScanFrameSize) / 2, top + 90, kScanFrameSize, kScanFrameSize));
    // Clipping keeps the moving line inside the frame.
    frameView->setClipsToBounds(true);
    frameView->setBackgroundColor(UIColor::colorWithWhite(1.0, 0.04));
    auto* corners = new UIImageView(frameView->bounds());
    corners->setImage(SetupScreenKit::imageNamed(QStringLiteral("ScanFrame.png")));
    frameView->addSubview(corners);
    // The line starts at y 10; animation1 moves it to 10 + 2 × step, so at step 90 it sits at y
    // 190, inside the 200-point frame.
    auto* line = new UIImageView(QRectF(5, 10, 190, 2));
    line->setImage(SetupScreenKit::imageNamed(QStringLiteral("ScanLine.png")));
    frameView->addSubview(line);
    content->addSubview(frameView);
    m_scanRectView = frameView;
    m_scanLine = line;

    // Placed from the frame's bottom, so the hint moves with the frame.
    auto* hint = new UILabel(QRectF(20, frameView->frame().bottom() + 16, w - 40, 40));
    hint->setNumberOfLines(2);
    hint->setTextAlignment(NSTextAlignment::Center);
    hint->setFont(UIFont::systemFontOfSize(13));
    hint->setTextColor(UIColor::colorWithWhite(0.8, 1.0));
    hint->setText(TZLocalizedString(QStringLiteral("ScanQRCodeView_Hint")));
    content->addSubview(hint);

    // Centred horizontally, 110 points above the bottom edge.
    auto* manual = new UIButton(QRectF((w - 220) / 2, h - 110, 220, 44));
    manual->setCornerRadius(22);
    manual->setBorderWidth(1);
    manual->setBorderColor(UIColor::colorWithHex(0x3aa0ff));
    manual->setTitleColor(UIColor::colorWithHex(0x3aa0ff), UIControlStateNormal);
    manual->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    manual->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    manual->setTitle(TZLocalizedString(QStringLiteral("ScanQRCodeView_ManualInput")), UIControlStateNormal);
    content->addSubview(manual);
    m_manualButton = manual;

    UILabel* title = nullptr;
    UIButton* back = nullptr;
    // Built last so the bar lies over the content; addTopBar fills the title and back button
    // through the out pointers.
    m_navigationBarView = SetupScreenKit::addTopBar(root, &title, &back, UIColor::colorWithHex(0x058ff9));
    title->setText(TZLocalizedString(QStringLiteral("ScanQRCodeView_Title")));
    setPageTitleLabel(title);
    m_backButton = back;
}

void ScanQRCodeView::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    // Each handler forwards to the delegate only if it is still alive.
    m_backButton->addTarget([this](UIControl* s) { OnBackButtonClicked(s); }, UIControlEventTouchUpInside, this);
    m_manualButton->addTarget([this](UIControl* s) { OnManualInputSNButton(s); }, UIControlEventTouchUpInside, this);
}

void ScanQRCodeView::viewWillAppear(bool animated)
{
    VXDBaseViewController::viewWillAppear(animated);
    view()->bringSubviewToFront(m_contentAllView);
    view()->bringSubviewToFront(m_navigationBarView);
    // One sweep at a time, also when the screen appears again.
    stopSweep();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Every 0.02 s; a 90-step pass takes about 1.8 s each way.
    m_timer = RunLoopTimer::schedule(kTickSeconds, true, [weak] {
        if (auto s = std::static_pointer_cast<ScanQRCodeView>(weak.lock()))
            s->animation1();
    });
}

void ScanQRCodeView::viewWillDisappear(bool animated)
{
    VXDBaseViewController::viewWillDisappear(animated);
    stopSweep();
}

void ScanQRCodeView::stopSweep()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

void ScanQRCodeView::animation1()
{
    // The direction flips after the step that reaches kLastStep or 0; e.g. 89 rising becomes 90
    // and turns, and the next tick gives 89.
    if (!m_upOrdown) {
        ++m_num;
        if (m_num >= kLastStep)
            m_upOrdown = true;
    } else {
        --m_num;
        if (m_num <= 0)
            m_upOrdown = false;
    }
    // The weak pointer is null once the line view is gone or before loadView.
    if (m_scanLine)
        m_scanLine->setFrame(QRectF(5, 10 + 2 * m_num, 190, 2));
}

int32_t ScanQRCodeView::CheckScanResult(const QString& text)
{
    // Case-insensitive prefix with something after it: "SN:" alone (3 characters) gives 1, "sn:AB"
    // gives 0.
    if (text.size() > 3 && text.left(3).compare(QLatin1String("sn:"), Qt::CaseInsensitive) == 0)
        return 0;
    return 1;
}

void ScanQRCodeView::OnBackButtonClicked(UIControl*)
{
    if (auto d = m_delegate.lock())
        d->ScanQRCancel();
}

void ScanQRCodeView::OnManualInputSNButton(UIControl*)
{
    if (auto d = m_delegate.lock())
        d->InputSnManual();
}
