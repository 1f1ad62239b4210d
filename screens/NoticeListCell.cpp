/*
 * Builds and lays out one notice row. The constructor adds the icon, title, text and date labels
 * and a hidden selection mark to the content view. setMessage fills them from a notice and adds or
 * removes the unread dot, and layoutContent places every subview by the current width and edit
 * state. The setSelected and setEditing overrides keep the mark checked exactly while the row is
 * both selected and editing. The static helpers turn a publish date into an age string and a
 * message type into an icon name, and need no cell.
 */
#include "screens/NoticeListCell.h"

#include "screens/UserPageKit.h"

#include "core/QNColorHelper.h"
#include "core/QNDateHelper.h"
#include "core/VextoraSystem.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace platform;

namespace {

// The round mark at the left of a row in edit mode: an empty ring, or a filled disc with a
// tick while the row is selected.
class SelectionMark : public UIView {
public:
    // The mark takes no touches, so a tap on it reaches the cell underneath and selects the row.
    explicit SelectionMark(const QRectF& frame) : UIView(frame) { setUserInteractionEnabled(false); }

    void setChecked(bool checked)
    {
        // An unchanged state skips the redraw.
        if (m_checked == checked)
            return;
        m_checked = checked;
        update();
    }
    bool isChecked() const { return m_checked; }

protected:
    void drawRect(QPainter& p, const QRectF& r) override
    {
        p.setRenderHint(QPainter::Antialiasing, true);
        // A 22 by 22 circle, centred vertically and shifted 4 points right of the view's centre:
        // in the 38 by 74 mark it spans x 12 to 34 and y 26 to 48.
        const QRectF circle(r.center().x() - 11 + 4, r.center().y() - 11, 22, 22);
        if (!m_checked) {
            p.setPen(QPen(UIColor::colorWithHex(0xc7c7cc), 1.5));
            p.setBrush(Qt::NoBrush);
            // Inset by half the 1.5 pen width so the ring's stroke stays inside the 22-point
            // circle.
            p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(UserPageKit::barColour());
        p.drawEllipse(circle);
        QPainterPath tick;
        // The tick runs from the circle's left side down to a low point, then up towards its top
        // right, with rounded caps so the short strokes look smooth.
        tick.moveTo(circle.left() + 6, circle.center().y() + 0.5);
        tick.lineTo(circle.left() + 9.5, circle.center().y() + 4);
        tick.lineTo(circle.right() - 5.5, circle.top() + 7);
        p.setPen(QPen(UIColor::whiteColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    }

private:
    bool m_checked = false;
};

} // namespace

// Creates each subview once; frames come later from layoutContent. The QPointer members turn null
// if a subview is destroyed.
NoticeListCell::NoticeListCell() : SWTableViewCell(UITableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier))
{
    UIView* content = contentView();
    auto* icon = new UIImageView();
    icon->setContentMode(UIViewContentMode::ScaleAspectFit);
    content->addSubview(icon);
    m_icon = icon;

    auto* title = new UILabel();
    title->setFont(UIFont::boldSystemFontOfSize(16));
    title->setTextColor(UIColor::colorWithHex(0x222222));
    content->addSubview(title);
    m_title = title;

    auto* text = new UILabel();
    text->setFont(UIFont::systemFontOfSize(14));
    text->setTextColor(UIColor::colorWithHex(0x7b8794));
    text->setNumberOfLines(2);
    content->addSubview(text);
    m_text = text;

    auto* date = new UILabel();
    date->setFont(UIFont::systemFontOfSize(12));
    date->setTextColor(UIColor::colorWithHex(0x9aa5b1));
    date->setTextAlignment(NSTextAlignment::Right);
    content->addSubview(date);
    m_date = date;

    auto* mark = new SelectionMark(QRectF(0, 0, kSelectionMarkWidth, kRowHeight));
    // The mark starts hidden; setEditing shows it only while editing.
    mark->setHidden(true);
    content->addSubview(mark);
    m_mark = mark;
}

NoticeListCell::~NoticeListCell() = default;

QString NoticeListCell::changeDateValueToHumanReadable(const QDateTime& date)
{
    // A date that is not valid gives an empty string.
    if (!date.isValid())
        return QString();
    // Elapsed minutes as a fraction: a date 90 seconds ago gives 1.5. A date in the future gives a
    // negative value and so takes the first branch.
    const double minutes = double(Clock::now().toMSecsSinceEpoch() - date.toMSecsSinceEpoch()) / 60000.0;
    if (minutes < 1)
        return TZLocalizedString(QStringLiteral("刚刚"));
    // Whole minutes, truncated: 1.5 becomes 1 and 119.9 becomes 119.
    const auto n = static_cast<int64_t>(std::trunc(minutes));
    const QString joined = QStringLiteral("%@ %@");
    // The limits are in minutes: up to 59 minutes, then below one day (1439), then below three
    // days (4319). For n = 150 the hours are 150 / 60 = 2 plus the time; for n = 3000 the days are
    // 3000 / 1440 = 2 plus date and time.
    if (n <= 59)
        return Localization::format(TZLocalizedString(QStringLiteral("%ld分钟前")), n);
    if (n <= 1439)
        return Localization::format(joined, Localization::format(TZLocalizedString(QStringLiteral("%ld小时前")), n / 60),
                                    QNDateHelper::stringFromDate(date, QStringLiteral("HH:mm")));
    if (n <= 4319)
        return Localization::format(joined, Localization::format(TZLocalizedString(QStringLiteral("%ld天前")), n / 1440),
                                    QNDateHelper::stringFromDate(date, QStringLiteral("MM/dd HH:mm")));
    // Three days and older: the full date and time.
    return QNDateHelper::stringFromDate(date, QStringLiteral("yyyy/MM/dd HH:mm"));
}

QString NoticeListCell::imageNameForMessageType(int32_t type)
{
    // Types 1 and 2 get device icons and 3 and 4 city icons, matching the controller's jump
    // lookup; any other value, zero and negative ones included, gets the general icon.
    switch (type) {
    case 1:
        return QStringLiteral("CleanerAQIWarning.png");
    case 2:
        return QStringLiteral("CleanerAQIAllclearWarning.png");
    case 3:
        return QStringLiteral("CityAQIWarning.png");
    case 4:
        return QStringLiteral("CityAQIAllclearWarning.png");
    default:
        return QStringLiteral("VextoraMessage.png");
    }
}

UIImage NoticeListCell::imageForMessageType(int32_t type)
{
    return UserPageKit::imageNamed(imageNameForMessageType(type));
}

void NoticeListCell::setMessage(const RemoteMessagePtr& message)
{
    // A null notice leaves the cell as it was, its previous notice and texts included.
    if (!message)
        return;
    m_message = message;
    m_title->setText(message->Title());
    m_text->setText(message->Message());
    m_date->setText(changeDateValueToHumanReadable(message->PublishDate()));
    m_icon->setImage(imageForMessageType(message->MsgType()));
    // Layout runs before the dot is added because the dot's position is read from the icon's
    // frame.
    layoutContent();
    if (message->hasBeenRead())
        removeBadgeOnMessageButton();
    else
        showBadgeOnMessageButton();
}

void NoticeListCell::showBadgeOnMessageButton()
{
    // Removing first keeps at most one dot even when this is called twice.
    removeBadgeOnMessageButton();
    const QRectF icon = m_icon->frame();
    // At the icon's top-right corner: with the icon at x 15 to 55 and y 16 to 56 outside edit
    // mode, the dot's origin is (53, 14), overlapping the corner by 2 points.
    auto* badge = new UIView(QRectF(std::ceil(icon.right()) - 2, std::ceil(icon.top() - 2), kBadgeSize, kBadgeSize));
    badge->setCornerRadius(kBadgeSize / 2);
    badge->setBackgroundColor(QNColorHelper::colorFromHexRGBA(QString::fromLatin1(kBadgeColour)));
    badge->setUserInteractionEnabled(false);
    contentView()->addSubview(badge);
    m_badge = badge;
}

void NoticeListCell::removeBadgeOnMessageButton()
{
    if (m_badge) {
        m_badge->removeFromSuperview();
        m_badge = nullptr;
    }
}

void NoticeListCell::setSelected(bool selected, bool animated)
{
    // The base selection runs first. The mark is checked only while editing, so a plain tap
    // outside edit mode never checks it.
    SWTableViewCell::setSelected(selected, animated);
    if (m_mark)
        static_cast<SelectionMark*>(m_mark.data())->setChecked(selected && isEditing());
    // The selection highlight must not take the dot's colour away.
    if (m_badge)
        m_badge->setBackgroundColor(QNColorHelper::colorFromHexRGBA(QString::fromLatin1(kBadgeColour)));
}

void NoticeListCell::setEditing(bool editing, bool animated)
{
    SWTableViewCell::setEditing(editing, animated);
    if (m_mark) {
        // Shows the mark only in edit mode and re-derives its check from the current selection;
        // the relayout then moves the icon and texts right by the mark's width.
        m_mark->setHidden(!editing);
        static_cast<SelectionMark*>(m_mark.data())->setChecked(editing && isSelected());
    }
    layoutContent();
}

void NoticeListCell::prepareForReuse()
{
    SWTableViewCell::prepareForReuse();
    // A reused cell starts with no dot and no notice; setMessage adds the dot back only for an
    // unread notice.
    removeBadgeOnMessageButton();
    m_message.reset();
}

void NoticeListCell::layoutSubviews()
{
    SWTableViewCell::layoutSubviews();
    layoutContent();
}

void NoticeListCell::layoutContent()
{
    // Before the content view has a width, 375 points is used so the widths below stay sensible.
    const double width = contentView()->frameWidth() > 0 ? contentView()->frameWidth() : 375;
    // In edit mode every subview except the mark moves right by the mark's 38 points.
    const double left = isEditing() ? kSelectionMarkWidth : 0;
    m_mark->setFrame(QRectF(0, 0, kSelectionMarkWidth, kRowHeight));
    m_icon->setFrame(QRectF(left + 15, 16, 40, 40));
    const double textLeft = left + 67;
    // The date label is 128 wide and ends 12 points from the right edge; the title stops 6 points
    // before it. At width 375, not editing: date x 235 to 363, title at x 67 with width 375 - 140
    // - 67 - 6 = 162.
    m_date->setFrame(QRectF(width - 140, 11, 128, 20));
    // std::max keeps the widths from going negative in a narrow cell.
    m_title->setFrame(QRectF(textLeft, 10, std::max(0.0, width - 140 - textLeft - 6), 22));
    m_text->setFrame(QRectF(textLeft, 33, std::max(0.0, width - textLeft - 12), 36));
    // The dot follows the icon when edit mode shifts it.
    if (m_badge) {
        const QRectF icon = m_icon->frame();
        m_badge->setFrame(QRectF(std::ceil(icon.right()) - 2, std::ceil(icon.top() - 2), kBadgeSize, kBadgeSize));
    }
}
