#pragma once
// The settings screen of a followed ventilation unit (see DeviceSettingView.h). Rename and
// unbind go to the delegate (the drawer list); a confirmed password is saved through the
// registry's VentilationerIDInfoChange. Its refresh runs at once (the two lines are still
// written from queued blocks). Main thread.

#include "setup/DeviceSettingView.h"

#include "DeviceModule/VXAirVentilationer.h"

#include <QPointer>

#include <memory>

// Implemented by the drawer list; both operations are optional (the defaults do nothing).
class VentilationSettingViewDelegate {
public:
    virtual ~VentilationSettingViewDelegate() = default;
    virtual void OnNewVentilationIDAddInApp(const std::shared_ptr<VXDevID>& identity) {}
    virtual void OnRemoveVentilationIDFromApp(const std::shared_ptr<VXDevID>& identity) {}
};

class VentilationDeviceSettingView : public DeviceSettingView {
    Q_OBJECT

public:
    static constexpr const char* NibName = "VentilationDeviceSettingView";
    static constexpr const char* AnalyticsPageName = "PurifyDeviceSettingView";

    VentilationDeviceSettingView();

    std::shared_ptr<VXAirVentilationer> ventilationer() const;
    // Stores the ventilation unit and refreshes the screen.
    void setVentilationer(const std::shared_ptr<VXAirVentilationer>& device);

    std::shared_ptr<VentilationSettingViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<VentilationSettingViewDelegate>& delegate) { m_delegate = delegate; }

    // A diagnostics line of the layout; nothing writes it.
    platform::UILabel* debugMessageLabel() const { return m_debugMessageLabel.data(); }

    void viewDidLoad() override;

protected:
    void reportRename(const std::shared_ptr<VXDevID>& identity) override;
    void reportUnbind(const std::shared_ptr<VXDevID>& identity) override;
    void saveDeviceIdentity() override;
    bool refreshesOnNextTurn() const override { return false; }

private:
    std::weak_ptr<VentilationSettingViewDelegate> m_delegate;
    QPointer<platform::UILabel> m_debugMessageLabel;
};
