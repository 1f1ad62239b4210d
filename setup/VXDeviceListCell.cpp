/*
 * Builds one table row for an advertised Bluetooth device and switches it between two looks. The
 * constructor lays out an icon, a single-label view, a hidden two-label view, an arrow image and
 * an empty flag label against a fixed template width. setDeviceNode then shows one of the two text
 * views. The choice depends on whether the serial in the node's advertised name matches a device
 * the shared app user follows.
 */
#include "setup/VXDeviceListCell.h"

#include "setup/SetupScreenKit.h"

#include "core/VextoraSystem.h"
#include "registry/AppUser.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"

using namespace platform;

namespace {
// The width the subviews are laid out against; views with a flexible-width or flexible-left-margin
// mask follow when the table gives the cell another width.
constexpr double kTemplateWidth = 320;
constexpr double kIconSize = 30;
// The text area starts 60 points in and stops 40 points short of the right edge, so at the
// template width it is 320 - 60 - 40 = 220 points wide.
constexpr double kTextLeft = 60;
constexpr double kTextRight = 40;
} // namespace

VXDeviceListCell::VXDeviceListCell()
    : UITableViewCell(UITableViewCellStyle::Default, QString::fromLatin1(kReuseIdentifier))
{
    setFrame(QRectF(0, 0, kTemplateWidth, kRowHeight));
    setupLayout();
}

void VXDeviceListCell::setupLayout()
{
    UIView* content = contentView();
    const double w = kTemplateWidth;

    // The icon is centred vertically: (60 - 30) / 2 = 15 points from the top.
    auto* icon = new UIImageView(QRectF(16, (kRowHeight - kIconSize) / 2, kIconSize, kIconSize));
    icon->setImage(SetupScreenKit::imageNamed(QStringLiteral("BLEDeviceIcon.png")));
    icon->setContentMode(UIViewContentMode::ScaleAspectFit);
    content->addSubview(icon);

    auto* one = new UIView(QRectF(kTextLeft, 0, w - kTextLeft - kTextRight, kRowHeight));
    one->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    auto* bluetoothName = new UILabel(one->bounds());
    bluetoothName->setFont(UIFont::systemFontOfSize(17));
    bluetoothName->setTextColor(UIColor::colorWithHex(0x26313d));
    bluetoothName->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    one->addSubview(bluetoothName);
    content->addSubview(one);
    m_oneLabelView = one;
    m_bluetoothNameLabel = bluetoothName;

    auto* two = new UIView(QRectF(kTextLeft, 0, w - kTextLeft - kTextRight, kRowHeight));
    two->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // The device name (y 9 to 31) and the marked Bluetooth name below it (y 33 to 51) share the
    // 60-point row.
    auto* deviceName = new UILabel(QRectF(0, 9, two->frameWidth(), 22));
    deviceName->setFont(UIFont::boldSystemFontOfSize(16));
    deviceName->setTextColor(UIColor::colorWithHex(0x26313d));
    deviceName->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    auto* marked = new UILabel(QRectF(0, 33, two->frameWidth(), 18));
    marked->setFont(UIFont::systemFontOfSize(13));
    marked->setTextColor(UIColor::colorWithHex(0x7a8594));
    marked->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    two->addSubview(deviceName);
    two->addSubview(marked);
    // Hidden at first; setDeviceNode decides which of the two text views is shown.
    two->setHidden(true);
    content->addSubview(two);
    m_twoNameView = two;
    m_twoNameDeviceLabel = deviceName;
    m_twoNameBluetoothLabel = marked;

    // The arrow sits at x = 320 - 28 = 292 and y = (60 - 14) / 2 = 23. Its flexible left margin
    // keeps it pinned to the right edge when the width changes.
    auto* flag = new UIImageView(QRectF(w - 28, (kRowHeight - 14) / 2, 10, 14));
    flag->setImage(SetupScreenKit::imageNamed(QStringLiteral("BLEListArrow.png")));
    flag->setContentMode(UIViewContentMode::ScaleAspectFit);
    flag->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(flag);
    m_selectedFlagView = flag;

    // No text or colour is set here; the label stays empty until something writes to it through
    // connectFlagLabel().
    auto* connectFlag = new UILabel(QRectF(w - 100, 0, 64, kRowHeight));
    connectFlag->setFont(UIFont::systemFontOfSize(12));
    connectFlag->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(connectFlag);
    m_connectFlagLabel = connectFlag;
}

QString VXDeviceListCell::serialOfBluetoothName(const QString& bluetoothName)
{
    // For "AIR@1234" the result is "1234". A name of exactly four characters, such as "AIR@", or a
    // shorter one, gives an empty string.
    if (bluetoothName.size() <= kBluetoothNamePrefixLength)
        return {};
    return bluetoothName.mid(kBluetoothNamePrefixLength);
}

bool VXDeviceListCell::isDeviceNodeInLocalDeviceList(const VXDeviceListNode& node)
{
    // An empty serial would prefix-match every followed serial, so it is rejected before the loop.
    const QString serial = serialOfBluetoothName(node.BluetoothName());
    if (serial.isEmpty())
        return false;
    // A prefix match, case-sensitive. The advertised serial "1234" matches a followed device whose
    // serial is "1234567". Null entries in the followed list are skipped.
    for (const auto& device : AppUser::sharedAppUser()->attentionDevices()) {
        if (device && device->devSN().startsWith(serial, Qt::CaseSensitive))
            return true;
    }
    return false;
}

void VXDeviceListCell::setDeviceNode(const VXDeviceListNode& node)
{
    // The node is stored first, so deviceNode() reflects it whichever look is chosen.
    mNode = node;
    if (isDeviceNodeInLocalDeviceList(node)) {
        m_twoNameView->setHidden(false);
        m_oneLabelView->setHidden(true);
        // The followed look puts the formatted Bluetooth name in the small grey label and the
        // device's own name in the bold one.
        m_twoNameBluetoothLabel->setText(
            Localization::format(TZLocalizedString(QStringLiteral("BLEDeviceListView_HasConnected%@")), node.BluetoothName()));
        m_twoNameDeviceLabel->setText(node.deviceName());
    } else {
        m_twoNameView->setHidden(true);
        m_oneLabelView->setHidden(false);
        m_bluetoothNameLabel->setText(node.BluetoothName());
    }
}
