/*
 * Builds a Wi-Fi row's header right to left from a 320-point template: the chevron at the right
 * edge, then the signal image, then the lock, with the title taking what remains. Below them come
 * a hairline and the base's header button and content area. newCollapseClickForWifiCellWithTitle
 * makes a row by laying it out, giving the base the title, index and content height, sizing the
 * title font by length and inserting the content controller's view. setIsSecurity and
 * setSignalQuality update the header images and store the values.
 */
#include "setup/CollapseClickForWifiCell.h"

#include "setup/SetupScreenKit.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"


using namespace platform;

// ---- CollapseClickForWifiArrow --------------------------------------------------------------

CollapseClickForWifiArrow::CollapseClickForWifiArrow(const QRectF& frame) : CollapseClickArrow(frame) {}

QPainterPath CollapseClickForWifiArrow::drawBezierPathOfArrow() const
{
    // Works in the frame's coordinates. Example: a 10 × 14 frame at (294, 18) becomes an 8 × 11.2
    // rect at (295, 19.4).
    const QRectF f = frame();
    const QSizeF scaled(f.width() * 0.8, f.height() * 0.8);
    const QRectF r(f.x() + (f.width() - scaled.width()) / 2, f.y() + (f.height() - scaled.height()) / 2,
                   scaled.width(), scaled.height());
    return chevronInRect(r);
}

// ---- CollapseClickForWifiCell ---------------------------------------------------------------

namespace {
// The layout file's arrangement, for its template width.
constexpr double kTemplateWidth = 320;
constexpr double kTitleLeft = 16;
constexpr double kArrowWidth = 10;
constexpr double kArrowHeight = 14;
constexpr double kArrowRight = 16;
constexpr double kSignalSize = 22;
constexpr double kLockSize = 16;
} // namespace

CollapseClickForWifiCell::CollapseClickForWifiCell(const QRectF& frame) : CollapseClickCellBase(frame) {}

void CollapseClickForWifiCell::setupLayout()
{
    UIView* titleView = addTitleView();
    const double w = frameWidth();

    // With a 320 width and a 50-point header: arrow at x 294, signal at 294 - 12 - 22 = 260, lock
    // at 260 - 8 - 16 = 236, and the title runs from 16 to 228 (212 wide).
    const double arrowX = w - kArrowRight - kArrowWidth;
    auto* arrow = new CollapseClickForWifiArrow(QRectF(arrowX, (kHeaderHeight - kArrowHeight) / 2, kArrowWidth, kArrowHeight));
    // The images keep their right margins when the row's width changes, while the title stretches.
    arrow->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    titleView->addSubview(arrow);
    m_titleArrow = arrow;

    const double signalX = arrowX - 12 - kSignalSize;
    auto* signal = new UIImageView(QRectF(signalX, (kHeaderHeight - kSignalSize) / 2, kSignalSize, kSignalSize));
    signal->setContentMode(UIViewContentMode::ScaleAspectFit);
    signal->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    // Hidden until setSignalQuality is called.
    signal->setHidden(true);
    titleView->addSubview(signal);
    m_signalQualityImg = signal;

    const double lockX = signalX - 8 - kLockSize;
    auto* lock = new UIImageView(QRectF(lockX, (kHeaderHeight - kLockSize) / 2, kLockSize, kLockSize));
    lock->setContentMode(UIViewContentMode::ScaleAspectFit);
    lock->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    lock->setHidden(true);
    titleView->addSubview(lock);
    m_isSecurityImg = lock;

    auto* title = new UILabel(QRectF(kTitleLeft, 0, lockX - 8 - kTitleLeft, kHeaderHeight));
    title->setFont(UIFont::systemFontOfSize(kTitleFontSize));
    title->setTextAlignment(NSTextAlignment::Left);
    title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    titleView->addSubview(title);
    m_titleLabel = title;

    // A hairline under the header, in the one point between it and the content.
    auto* line = new UIView(QRectF(0, kHeaderHeight, w, 1));
    line->setBackgroundColor(UIColor::colorWithWhite(0.85, 1.0));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(line);

    // Added after the header views, so the base's button lies over them and takes the taps.
    addTitleButtonAndContentView();
}

CollapseClickForWifiCell* CollapseClickForWifiCell::newCollapseClickForWifiCellWithTitle(
    const QString& title, int32_t index, const std::shared_ptr<UIViewController>& content)
{
    // Laid out at the 320 template width; the masks set in setupLayout keep the parts placed if
    // the row's width changes.
    auto* cell = new CollapseClickForWifiCell(QRectF(0, 0, kTemplateWidth, kHeaderHeight));
    cell->setupLayout();
    UIView* contentView = content ? content->view() : nullptr;
    // A null controller or view gives a content height of 0.
    cell->takeTitleIndexAndContentHeight(title, index, contentView ? contentView->frameHeight() : 0);
    const QRectF area = cell->ContentView()->frame();

    // The lock image is loaded now, so showing the lock later only needs setIsSecurity(true).
    cell->m_signalQualityImg->setHidden(true);
    cell->m_isSecurityImg->setHidden(true);
    cell->m_isSecurityImg->setImage(SetupScreenKit::imageNamed(QString::fromLatin1(kLockImageName)));

    // Example: a 23-unit title gets 14 points and a 30-unit one gets 12. Length counts UTF-16
    // units, so 21 Chinese characters already shrink the font.
    const qsizetype length = title.size();
    if (length >= 26)
        cell->m_titleLabel->setFont(UIFont::systemFontOfSize(12));
    else if (length >= 21)
        cell->m_titleLabel->setFont(UIFont::systemFontOfSize(14));

    if (contentView) {
        // The content spans the area and follows its width from here on.
        const QRectF f = contentView->frame();
        contentView->setFrame(QRectF(0, 0, area.width(), f.height()));
        contentView->setAutoresizingMask(contentView->autoresizingMask() | UIViewAutoresizingFlexibleWidth);
        cell->ContentView()->addSubview(contentView);
    }
    // Holding the controller ties its lifetime to the row rather than to the caller's pointer.
    cell->setRetainSubViewCtrl(content);
    return cell;
}

void CollapseClickForWifiCell::setIsSecurity(bool secured)
{
    if (m_isSecurityImg)
        m_isSecurityImg->setHidden(!secured);
    // The value is stored even when the lock image is gone.
    mIsSecurity = secured;
}

QString CollapseClickForWifiCell::signalImageNameForQuality(int32_t quality)
{
    // Integer division picks the bucket: 0-24 gives 0, 25-49 gives 1, 50-74 gives 2, 75 and above
    // gives 3. Values from -24 to -1 also give 0; -25 and below fall to the default, 3.
    switch (quality / 25) {
    case 0:
        return QStringLiteral("single_0.png");
    case 1:
        return QStringLiteral("single_1.png");
    case 2:
        return QStringLiteral("single_2.png");
    default:
        return QStringLiteral("single_3.png");
    }
}

void CollapseClickForWifiCell::setSignalQuality(int32_t quality)
{
    // Unlike the lock, the image is shown for any quality, 0 included.
    if (m_signalQualityImg) {
        m_signalQualityImg->setImage(SetupScreenKit::imageNamed(signalImageNameForQuality(quality)));
        m_signalQualityImg->setHidden(false);
    }
    mSignalQuality = quality;
}
