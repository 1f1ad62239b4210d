#pragma once
// One row of the nearby-device list: the device's advertised Bluetooth name, or, for a device
// the user already follows, its name with the Bluetooth name marked as added. Main thread;
// owned by its table.

#include "DeviceModule/VXDeviceListNode.h"

#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIView.h"

#include <QPointer>

class VXDeviceListCell : public platform::UITableViewCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "PurifyBleNodeCell";
    static constexpr double kRowHeight = 60;
    // Length of the kind prefix of an advertised name ("AIR@", "FAS@"); the serial follows.
    static constexpr int kBluetoothNamePrefixLength = 4;

    VXDeviceListCell();

    const VXDeviceListNode& deviceNode() const { return mNode; }
    // Shows the node: the two-name look for a followed device, else the one-label look.
    void setDeviceNode(const VXDeviceListNode& node);

    // Whether a followed purifier or ventilation unit has a serial that begins with the
    // serial in the node's advertised name (the name from its fifth character on; a name of
    // four characters or fewer carries none, and such a node is not followed).
    static bool isDeviceNodeInLocalDeviceList(const VXDeviceListNode& node);
    // The serial part of an advertised name; empty when the name has none.
    static QString serialOfBluetoothName(const QString& bluetoothName);

    platform::UIView* OneLabelContentView() const { return m_oneLabelView.data(); }
    platform::UILabel* bluetoothNameLabel() const { return m_bluetoothNameLabel.data(); }
    platform::UIView* TwoNameLabelContentView() const { return m_twoNameView.data(); }
    platform::UILabel* TwoNameLabel_DeviceNameLabel() const { return m_twoNameDeviceLabel.data(); }
    platform::UILabel* TwoNameLabel_BluetoothNameLabel() const { return m_twoNameBluetoothLabel.data(); }
    platform::UIView* selectedFlagView() const { return m_selectedFlagView.data(); }
    platform::UILabel* connectFlagLabel() const { return m_connectFlagLabel.data(); }

private:
    void setupLayout();

    VXDeviceListNode mNode;
    QPointer<platform::UIView> m_oneLabelView;
    QPointer<platform::UILabel> m_bluetoothNameLabel;
    QPointer<platform::UIView> m_twoNameView;
    QPointer<platform::UILabel> m_twoNameDeviceLabel;
    QPointer<platform::UILabel> m_twoNameBluetoothLabel;
    QPointer<platform::UIView> m_selectedFlagView;
    QPointer<platform::UILabel> m_connectFlagLabel;
};
