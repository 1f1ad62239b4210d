#pragma once
// A row of the drawer list's ventilation table: the unit's name (shrunk to fit when long), the
// selection mark, and the detail button that asks the delegate (the drawer list) to open the
// unit's settings. Main thread; owned by its table; the delegate is held weakly.

#include "screens/LeftListCellKit.h"

#include "DeviceModule/VXAirVentilationer.h"

#include <memory>

class ventilationlistCellDelegate {
public:
    virtual ~ventilationlistCellDelegate() = default;
    // The detail button of the row was tapped; the row's unit, or none when it has none.
    virtual void onDetailBtnClickedForVentilation(platform::UIButton* button, const VXAirVentilationerPtr& device) = 0;
};

class ventilationListTableViewCell : public LeftListDeviceRowCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "VentilationCell";

    ventilationListTableViewCell();

    const VXAirVentilationerPtr& device() const { return mDevice; }
    // Keeps and shows the unit; none is ignored (the row keeps what it showed).
    void setDevice(const VXAirVentilationerPtr& device);

    std::shared_ptr<ventilationlistCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<ventilationlistCellDelegate>& delegate) { m_delegate = delegate; }

protected:
    void detailButtonReleased(platform::UIButton* button) override;

private:
    VXAirVentilationerPtr mDevice;
    std::weak_ptr<ventilationlistCellDelegate> m_delegate;
};
