#pragma once
// A row of the drawer list's purifier table: the purifier's name (shrunk to fit when long),
// the selection mark, and the detail button that asks the delegate (the drawer list) to open
// the purifier's settings. Main thread; owned by its table; the delegate is held weakly.

#include "screens/LeftListCellKit.h"

#include "DeviceModule/VXSuperCleaner.h"

#include <memory>

class devicelistCellDelegate {
public:
    virtual ~devicelistCellDelegate() = default;
    // The detail button of the row was tapped; the row's purifier, or none when it has none.
    virtual void onDetailBtnClickedForDevice(platform::UIButton* button, const VXSuperCleanerPtr& device) = 0;
};

class deviceListTableViewCell : public LeftListDeviceRowCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "CleanerCell";

    deviceListTableViewCell();

    const VXSuperCleanerPtr& device() const { return mDevice; }
    // Keeps and shows the purifier; none is ignored (the row keeps what it showed).
    void setDevice(const VXSuperCleanerPtr& device);

    std::shared_ptr<devicelistCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<devicelistCellDelegate>& delegate) { m_delegate = delegate; }

protected:
    void detailButtonReleased(platform::UIButton* button) override;

private:
    VXSuperCleanerPtr mDevice;
    std::weak_ptr<devicelistCellDelegate> m_delegate;
};
