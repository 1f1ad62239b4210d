/*
 * Builds a city-list row at a 320-point template width. It holds a name label that stretches with
 * the row and a hidden check image pinned to the right, kept clear of the section index.
 * setSelected only forwards to the base class; it neither shows nor hides the check mark.
 */
#include "screens/cityListCell.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

using namespace platform;

namespace {
constexpr double kTemplateWidth = 320;
constexpr double kCheckSize = 20;
// Room on the right for the section index over the table.
constexpr double kIndexRoom = 34;
} // namespace

cityListCell::cityListCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier)
{
    setFrame(QRectF(0, 0, kTemplateWidth, kRowHeight));
    setupLayout();
}

void cityListCell::setupLayout()
{
    UIView* content = contentView();
    // The label is 320 - 20 - 34 - 20 - 12 = 234 wide, so it ends at 254, 12 points before the
    // check mark.
    auto* name = new UILabel(QRectF(20, 0, kTemplateWidth - 20 - kIndexRoom - kCheckSize - 12, kRowHeight));
    name->setFont(UIFont::systemFontOfSize(16));
    name->setTextColor(UIColor::colorWithHex(0x26313d));
    name->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(name);
    m_cityNameLabel = name;

    // The check sits at x 320 - 34 - 20 = 266 and is vertically centred at (44 - 20) / 2 = 12.
    auto* check = new UIImageView(
        QRectF(kTemplateWidth - kIndexRoom - kCheckSize, (kRowHeight - kCheckSize) / 2, kCheckSize, kCheckSize));
    check->setImage(UIImage::imageNamed(QStringLiteral("CityListCheckmark.svg")));
    check->setContentMode(UIViewContentMode::ScaleAspectFit);
    check->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    check->setHidden(true);
    content->addSubview(check);
    m_selectedImage = check;
}

void cityListCell::setSelected(bool selected, bool animated)
{
    UITableViewCell::setSelected(selected, animated);
}
