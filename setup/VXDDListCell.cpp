/*
 * Builds the detector row in code: a narrow flag strip at the left edge, the detector's name and a
 * right-aligned "connected" text, all added to the content view. setDetectorNode fills them from a
 * node, and layoutSubviews places them by the content view's current bounds.
 */
#include "setup/VXDDListCell.h"

#include "core/VextoraSystem.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

using namespace platform;

VXDDListCell* VXDDListCell::loadFromNib()
{
    // No layout file is read here; this path builds the same row as the constructor.
    return new VXDDListCell();
}

VXDDListCell::VXDDListCell() : UITableViewCell(UITableViewCellStyle::Default, QString::fromLatin1(ReuseIdentifier))
{
    // The flag starts at the nominal row height and hidden; layoutSubviews stretches it to the
    // actual height, and setDetectorNode shows it only for a connected node.
    auto* flag = new UIView(QRectF(0, 0, 6, RowHeight));
    flag->setBackgroundColor(UIColor::colorWithHex(0x27a5f9));
    flag->setHidden(true);
    contentView()->addSubview(flag);
    m_selectedFlagView = flag;

    auto* name = new UILabel();
    name->setFont(UIFont::systemFontOfSize(17));
    name->setTextColor(UIColor::colorWithHex(0x3c3c3c));
    contentView()->addSubview(name);
    m_detectorNameLabel = name;

    auto* connected = new UILabel();
    connected->setFont(UIFont::systemFontOfSize(13));
    connected->setTextColor(UIColor::colorWithHex(0x27a5f9));
    connected->setTextAlignment(NSTextAlignment::Right);
    contentView()->addSubview(connected);
    m_connectFlagLabel = connected;
}

void VXDDListCell::setDetectorNode(const VXDDListNodePtr& node)
{
    if (!node)
        return;
    mNode = node;
    m_detectorNameLabel->setText(node->detectorName());
    // Both branches set the flag and the text, so a reused row never keeps the flag or text of the
    // detector it showed before.
    if (node->isConnected()) {
        m_selectedFlagView->setHidden(false);
        m_connectFlagLabel->setText(TZLocalizedString(QStringLiteral("Dustdetector_HasConnected")));
    } else {
        m_selectedFlagView->setHidden(true);
        m_connectFlagLabel->setText(QString());
    }
}

void VXDDListCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    const QRectF area = contentView()->bounds();
    m_selectedFlagView->setFrame(QRectF(0, 0, 6, area.height()));
    // The name takes the left 60% after a 20-point inset, and the connected text the right 40%
    // less 15. For example, a 320-wide row gives the name x 20 to 192 and the text x 192 to 305.
    m_detectorNameLabel->setFrame(QRectF(20, 0, area.width() * 0.6 - 20, area.height()));
    m_connectFlagLabel->setFrame(QRectF(area.width() * 0.6, 0, area.width() * 0.4 - 15, area.height()));
}
