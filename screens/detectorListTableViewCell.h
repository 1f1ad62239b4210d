#pragma once
// A row of the drawer list's dust-detector table: the detector's name, its connection state as a
// fixed Chinese text, and the selection mark. Main thread; owned by its table; the delegate is
// held weakly (it has no operations).

#include "DeviceModule/VXDustDetector.h"

#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIView.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class detectorlistCellDelegate {
public:
    virtual ~detectorlistCellDelegate() = default;
};

class detectorListTableViewCell : public platform::UITableViewCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "DetectorCell";

    detectorListTableViewCell();

    const VXDustDetectorPtr& detector() const { return mDetector; }
    // Keeps and shows the detector; none is ignored.
    void setDetector(const VXDustDetectorPtr& detector);
    // The state text of a work state: "未连接", "已连接", "预热中", "电量不足", "设备错误" for 0 to 4,
    // empty for any other.
    static QString connectStateText(int32_t workState);

    std::shared_ptr<detectorlistCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<detectorlistCellDelegate>& delegate) { m_delegate = delegate; }

    platform::UILabel* detectorNameLabel() const { return m_detectorNameLabel.data(); }
    platform::UIView* selectedFlagView() const { return m_selectedFlagView.data(); }
    platform::UILabel* connectFlagLabel() const { return m_connectFlagLabel.data(); }

private:
    VXDustDetectorPtr mDetector;
    std::weak_ptr<detectorlistCellDelegate> m_delegate;
    QPointer<platform::UILabel> m_detectorNameLabel;
    QPointer<platform::UIView> m_selectedFlagView;
    QPointer<platform::UILabel> m_connectFlagLabel;
};
