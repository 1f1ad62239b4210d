#pragma once
// The shell of a screen for scanning a device's QR code: a scan frame with a line sweeping up
// and down in it, a back button and a button for typing the serial by hand. It reads no code:
// there is no camera capture behind it, and nothing opens it yet. The sweep runs while the
// screen is shown. Main thread; the delegate is not owned.

#include "core/VXDBaseViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIView.h"

#include <QPointer>

#include <memory>

// Every operation is optional.
class ScanQRCodeDelegate {
public:
    virtual ~ScanQRCodeDelegate() = default;
    virtual void ScanGetSN(const QString& serial);
    virtual void InputSnManual();
    virtual void ScanQRCancel();
};

class ScanQRCodeView : public VXDBaseViewController {
    Q_OBJECT

public:
    static constexpr double kTickSeconds = 0.02;
    static constexpr int32_t kLastStep = 90;
    // The scan frame's size; the line runs inside it.
    static constexpr double kScanFrameSize = 200;

    ScanQRCodeView();
    ~ScanQRCodeView() override;

    std::shared_ptr<ScanQRCodeDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<ScanQRCodeDelegate>& delegate) { m_delegate = delegate; }

    void loadView() override;
    void viewDidLoad() override;
    // Brings the content, then the top bar, to the front and starts the sweep.
    void viewWillAppear(bool animated) override;
    // Stops the sweep.
    void viewWillDisappear(bool animated) override;

    void OnBackButtonClicked(platform::UIControl* sender);
    void OnManualInputSNButton(platform::UIControl* sender);

    // 0 when the text is longer than 3 characters and starts with "sn:" in any case, else 1
    // (also for a null text).
    static int32_t CheckScanResult(const QString& text);

    // One step of the sweep: 2 points down (or up), turning at step 90 and at 0.
    void animation1();

    int32_t num() const { return m_num; }
    bool upOrdown() const { return m_upOrdown; }
    bool isSweeping() const { return m_timer != nullptr; }
    platform::UIView* ContentAllView() const { return m_contentAllView.data(); }
    platform::UIView* scanRectView() const { return m_scanRectView.data(); }
    platform::UIView* NavigationBarView() const { return m_navigationBarView.data(); }
    platform::UIImageView* scanLine() const { return m_scanLine.data(); }
    platform::UIButton* BackButton() const { return m_backButton.data(); }
    platform::UIButton* ManualButton() const { return m_manualButton.data(); }

private:
    void stopSweep();

    int32_t m_num = 0;
    bool m_upOrdown = false;
    platform::RunLoopTimerPtr m_timer;
    std::weak_ptr<ScanQRCodeDelegate> m_delegate;
    QPointer<platform::UIView> m_contentAllView;
    QPointer<platform::UIView> m_scanRectView;
    QPointer<platform::UIView> m_navigationBarView;
    QPointer<platform::UIImageView> m_scanLine;
    QPointer<platform::UIButton> m_backButton;
    QPointer<platform::UIButton> m_manualButton;
};
