/*
 * Builds a detector row from the shared left-list kit (row set-up, selection mark, name label)
 * plus a right-aligned grey state label. setDetector fills both labels from a detector, and
 * connectStateText turns the detector's work state into the state text.
 */
#include "screens/detectorListTableViewCell.h"

#include "screens/LeftListCellKit.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

using namespace platform;

detectorListTableViewCell::detectorListTableViewCell()
    : UITableViewCell(UITableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier))
{
    leftlistcell::prepareRow(this);
    m_selectedFlagView = leftlistcell::addSelectedFlagView(this);
    m_detectorNameLabel = leftlistcell::addNameLabel(this, 170, false);
    // The state label starts 4 points past the 170-point name label, is 90 wide and takes the full
    // row height.
    auto* state = new UILabel(QRectF(leftlistcell::kNameLeft + 174, 0, 90, leftlistcell::kRowHeight));
    state->setFont(UIFont::systemFontOfSize(13));
    state->setTextColor(UIColor::colorWithWhite(0.6, 1.0));
    state->setTextAlignment(NSTextAlignment::Right);
    contentView()->addSubview(state);
    m_connectFlagLabel = state;
}

QString detectorListTableViewCell::connectStateText(int32_t workState)
{
    switch (workState) {
    case 0:
        return QStringLiteral("未连接");
    case 1:
        return QStringLiteral("已连接");
    case 2:
        return QStringLiteral("预热中");
    case 3:
        return QStringLiteral("电量不足");
    case 4:
        return QStringLiteral("设备错误");
    default:
        return QStringLiteral("");
    }
}

void detectorListTableViewCell::setDetector(const VXDustDetectorPtr& detector)
{
    // A null detector leaves the kept detector and both label texts as they were.
    if (!detector)
        return;
    mDetector = detector;
    m_detectorNameLabel->setText(detector->detectorName());
    m_connectFlagLabel->setText(connectStateText(detector->workState()));
}
