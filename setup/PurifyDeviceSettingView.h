#pragma once
// The settings screen of a followed purifier (see DeviceSettingView.h). Rename and unbind go
// to the delegate (the drawer list); a confirmed password is saved through the registry's
// CleanerIDInfoChange. Its refresh runs one main-queue turn after it is asked for. Main
// thread.

#include "setup/DeviceSettingView.h"

#include "DeviceModule/VXSuperCleaner.h"

#include <memory>

// Implemented by the drawer list; both operations are optional (the defaults do nothing).
class PurifyDeviceSettingViewDelegate {
public:
    virtual ~PurifyDeviceSettingViewDelegate() = default;
    // The identity after a rename: re-save it in the followed list and show the device.
    virtual void OnNewCleanerIDAddInApp(const std::shared_ptr<VXDevID>& identity) {}
    // The user unbound the device: remove it from the followed list and dismiss the screen.
    virtual void OnRemoveCleanerIDFromApp(const std::shared_ptr<VXDevID>& identity) {}
};

class PurifyDeviceSettingView : public DeviceSettingView {
    Q_OBJECT

public:
    static constexpr const char* NibName = "PurifyDeviceSettingView";
    static constexpr const char* AnalyticsPageName = "PurifyDeviceSettingView";

    PurifyDeviceSettingView();

    VXSuperCleanerPtr purifyDev() const;
    // Stores the purifier and refreshes the screen.
    void setPurifyDev(const VXSuperCleanerPtr& device);

    std::shared_ptr<PurifyDeviceSettingViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<PurifyDeviceSettingViewDelegate>& delegate) { m_delegate = delegate; }

protected:
    void reportRename(const std::shared_ptr<VXDevID>& identity) override;
    void reportUnbind(const std::shared_ptr<VXDevID>& identity) override;
    void saveDeviceIdentity() override;
    bool refreshesOnNextTurn() const override { return true; }

private:
    std::weak_ptr<PurifyDeviceSettingViewDelegate> m_delegate;
};
