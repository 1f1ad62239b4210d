/*
 * Builds the parts of a drawer row inside the 320×44 template and wires the device row's detail
 * button. Each add helper creates its view at a fixed place, adds it to the cell's content view
 * and returns it for the row to keep; prepareRow runs first in the row constructor, so the views
 * land on a cell of template size. The device row keeps its views through QPointer and turns the
 * button's four touch events into background changes, reporting only a touch-up inside to the
 * subclass.
 */
#include "screens/LeftListCellKit.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

using namespace platform;

namespace leftlistcell {

QColor detailPressedColour()
{
    return UIColor::colorWithRGBA(80 / 255.0, 80 / 255.0, 80 / 255.0, 0.4);
}

QColor nameColour()
{
    return UIColor::colorWithWhite(0.92, 1.0);
}

QColor rowBackgroundColour()
{
    return UIColor::colorWithHex(0x1e1f26);
}

void prepareRow(UITableViewCell* cell)
{
    cell->setFrame(QRectF(0, 0, kTemplateWidth, kRowHeight));
    cell->setBackgroundColor(rowBackgroundColour());
    // Only the cell's own background colour shows; the content view adds nothing over it.
    cell->contentView()->setBackgroundColor(UIColor::clearColor());
}

UILabel* addNameLabel(UITableViewCell* cell, double width, bool shrinks)
{
    auto* label = new UILabel(QRectF(kNameLeft, 0, width, kRowHeight));
    label->setFont(UIFont::systemFontOfSize(16));
    label->setTextColor(nameColour());
    label->setTextAlignment(NSTextAlignment::Left);
    if (shrinks) {
        // With the 16-point font and a minimum scale of 0.5, a long name shrinks to no less than 8
        // points.
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(0.5);
    }
    cell->contentView()->addSubview(label);
    return label;
}

UIView* addSelectedFlagView(UITableViewCell* cell)
{
    // A 4×20 bar at x 8; y = (44 − 20) / 2 = 12 centres it vertically in the row.
    auto* mark = new UIView(QRectF(8, (kRowHeight - 20) / 2, 4, 20));
    mark->setBackgroundColor(UIColor::colorWithHex(0x27a5f9));
    mark->setCornerRadius(2);
    mark->setUserInteractionEnabled(false);
    mark->setHidden(true);
    cell->contentView()->addSubview(mark);
    return mark;
}

UIButton* addDetailButton(UITableViewCell* cell)
{
    // The button spans x 244 to 296, inside the 300 points the drawer shows.
    auto* button = new UIButton(QRectF(kDetailButtonX, 0, kDetailButtonWidth, kRowHeight));
    button->setImage(UIImage::imageNamed(QStringLiteral("LeftList_DetailButton.png")), UIControlStateNormal);
    button->setBackgroundColor(UIColor::clearColor());
    cell->contentView()->addSubview(button);
    return button;
}

} // namespace leftlistcell

// ---- device rows ---------------------------------------------------------------------------

LeftListDeviceRowCell::LeftListDeviceRowCell(const QString& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier)
{
    leftlistcell::prepareRow(this);
    m_selectedFlagView = leftlistcell::addSelectedFlagView(this);
    // Width 244 − 24 − 4 = 216, so the name ends at x 240, 4 points before the detail button
    // begins.
    m_deviceNameLabel = leftlistcell::addNameLabel(this, leftlistcell::kDetailButtonX - leftlistcell::kNameLeft - 4, true);
    UIButton* button = leftlistcell::addDetailButton(this);
    m_deviceDetailBtn = button;
    button->addTarget([this](UIControl* sender) { onHBDetailBtnTouchDown(sender); }, UIControlEventTouchDown, this);
    button->addTarget([this](UIControl* sender) { onHBDetailBtnClicked(sender); }, UIControlEventTouchUpInside, this);
    button->addTarget([this](UIControl* sender) { onHBDetailBtnTouchUpOutside(sender); }, UIControlEventTouchUpOutside, this);
    button->addTarget([this](UIControl* sender) { onHBDetailBtnTouchCancel(sender); }, UIControlEventTouchCancel, this);
}

void LeftListDeviceRowCell::showName(const QString& name)
{
    m_deviceNameLabel->setAdjustsFontSizeToFitWidth(true);
    m_deviceNameLabel->setText(name);
}

void LeftListDeviceRowCell::onHBDetailBtnTouchDown(UIControl* sender)
{
    // A null sender is ignored here and in the other touch handlers.
    if (sender)
        sender->setBackgroundColor(leftlistcell::detailPressedColour());
}

void LeftListDeviceRowCell::onHBDetailBtnClicked(UIControl* sender)
{
    // Taken before the call, so if the button is deleted inside detailButtonReleased the check
    // below sees null rather than a dangling pointer.
    QPointer<UIControl> button(sender);
    detailButtonReleased(qobject_cast<UIButton*>(sender));
    // The delegate may have reloaded the table meanwhile.
    if (button)
        button->setBackgroundColor(UIColor::clearColor());
}

void LeftListDeviceRowCell::onHBDetailBtnTouchUpOutside(UIControl* sender)
{
    if (sender)
        sender->setBackgroundColor(UIColor::clearColor());
}

void LeftListDeviceRowCell::onHBDetailBtnTouchCancel(UIControl* sender)
{
    if (sender)
        sender->setBackgroundColor(UIColor::clearColor());
}
