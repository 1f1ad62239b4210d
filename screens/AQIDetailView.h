#pragma once
// The AQI history page of one followed device (a purifier or a ventilation unit): the
// device's recent AQI on a line chart, coloured by the device's state at each sample, with
// up to three more lines on the user's choice (fan value, temperature, humidity), spans of
// 10 minutes, 60 minutes or 24 hours fetched by the device from the API server, and a
// read-out of one sample under the chart. While shown, the 10- and 60-minute spans are
// fetched again every 60 s.
//
// The main screen makes the page, sets its delegate and then its device, and presents it;
// the close button asks the delegate to dismiss it. Main thread: actions, device callbacks
// and both timers run there.

#include "screens/PDQBLineGraphView.h"

#include "core/QNTimer.h"
#include "core/VXDBaseViewController.h"

#include "DeviceModule/VXAirVentilationer.h"
#include "DeviceModule/VXSuperCleaner.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIActivityOverlayView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The opener of the page: asked to close it.
class AQIDetailViewDelegate {
public:
    virtual ~AQIDetailViewDelegate() = default;
    virtual void AQIViewBack() = 0;
};

class AQIDetailView : public VXDBaseViewController,
                      public PDQBLineGraphDelegate,
                      public DeviceAQIListShowDelegate,
                      public VentilationAQIListShowDelegate {
    Q_OBJECT

public:
    // The lines of the chart by tag.
    enum LineTag : int64_t { LineAQI = 0, LineWind = 1, LineTemperature = 2, LineHumidity = 3 };
    // The spans (the device record's AQIArrayType).
    enum Span : int64_t { Span10Minutes = 0, Span60Minutes = 1, Span24Hours = 2 };
    static constexpr double kRefreshSeconds = 60.0;
    static constexpr double kUpdateTimeoutSeconds = 10.0;
    static constexpr double kTimeoutNoticeSeconds = 2.0;
    // The read-out of a reload without a usable newest sample.
    static constexpr const char* kNoDateText = "----/--/-- --:--";
    static constexpr const char* kNoAQIText = "--";

    AQIDetailView();
    ~AQIDetailView() override;

    // ---- set by the opener ---------------------------------------------------------------
    std::shared_ptr<AQIDetailViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(const std::shared_ptr<AQIDetailViewDelegate>& delegate) { m_delegate = delegate; }
    // Setting one device clears the other; the page becomes the device's AQI-list delegate
    // and takes the device's span.
    VXSuperCleanerPtr Cleaner() const { return mCleaner; }
    void setCleaner(const VXSuperCleanerPtr& cleaner);
    std::shared_ptr<VXAirVentilationer> Ventilation() const { return mVentilationer; }
    void setVentilation(const std::shared_ptr<VXAirVentilationer>& ventilation);

    // ---- life cycle ----------------------------------------------------------------------
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // ---- actions -------------------------------------------------------------------------
    void Btn10mint_Click(platform::UIControl* sender);
    void Btn60mint_Click(platform::UIControl* sender);
    void Btn24hour_Click(platform::UIControl* sender);
    void OnWindspeedBtnClicked(platform::UIControl* sender);
    void OnTemperatureBtnClicked(platform::UIControl* sender);
    void OnHumidifyBtnClicked(platform::UIControl* sender);
    void OnDismissBtnClicked(platform::UIControl* sender);

    // ---- device callbacks: a history list has just been stored -----------------------------
    void RefreshAQIListOfDevice(const std::shared_ptr<VXSuperCleaner>& device) override;
    void RefreshAQIListOfVentilation(const std::shared_ptr<VXAirVentilationer>& device) override;

    // ---- the page's state ----------------------------------------------------------------
    // The tags of the lines shown, in chart order (tag 0 first, on the left axis; the next
    // one on the right axis).
    QList<int64_t> showLineTagArray() const { return m_showLineTagArray; }
    // The span last confirmed (by the device's record).
    int64_t mLastAQIType() const { return m_mLastAQIType; }
    bool allowReloadGraph() const { return m_allowReloadGraph; }
    bool couldUpdateGraphWhenFirstTimeAfterChangeMode() const { return m_couldUpdateGraphWhenFirstTimeAfterChangeMode; }
    bool isUpdateActivityRunning() const { return m_isUpdateActivityRunning; }
    bool isRefreshTimerRunning() const { return m_circleUpdataDeviceAQI && m_circleUpdataDeviceAQI->isRunning(); }
    bool isUserTouchTimerRunning() const { return m_UserTouchTimer && m_UserTouchTimer->isValid(); }
    // Never assigned: the span state goes through setDevLastAQIType.
    int64_t DevLastAQIType() const { return m_DevLastAQIType; }
    // The span buttons show span t as chosen; the refresh runs for spans 0 and 1 and stops
    // for span 2; any other value changes nothing.
    void setDevLastAQIType(int64_t span);

    // ---- named steps (the actions and callbacks run these) ---------------------------------
    void LocalizedLabelText();
    void drawLegendLabelButton();
    // Disabled shows the chosen look.
    void setButton(platform::UIButton* button, bool enable);
    void StartCircleDevAQIList();
    void StopCircleDevAQIList();
    // Asks the device shown (the purifier first) to fetch its current span again.
    void QueryDevAQIListPro();
    void updateGraph();
    // While a touch read-out holds the chart, a history arrival does not reload it unless a
    // span or line change is pending; the hold ends at the run loop's next pass.
    void StartUserTouchTimer();
    void StopUserTouchTimer();
    void removeTouchFlag();
    // The updating indicator, with its 10 s time-out.
    void startUpdateActivityView();
    void updateActiveTimeOut();
    void removeUpdateActivityView();
    void removeActivityView();
    void displayActivityViewWithText(const QString& text, bool bezelStyle, bool coverNavBar, bool netActive,
                                     uint64_t labelWidth, double delay);
    void displayActivityView();
    void changeActivityViewWithText(const QString& text);
    void changeActivityView();
    platform::UIActivityOverlayView* activityView() const { return m_activityView.data(); }

    // ---- texts and colours ---------------------------------------------------------------
    static QColor colorForDevstate(int64_t state);
    // The read-out's band text of a sample; null for none.
    static QString descriptionOfAQINode(const std::optional<AQITimeNode>& node);
    static QString descriptionOfAQIValue(int64_t aqi);
    // The extra lines of a tag list as the record's bit set: 1 wind, 2 temperature, 4 humidity.
    static int64_t AQILineNumberToInteger(const QList<int64_t>& tags);

    // Updating-indicator settings.
    bool useBezelStyle() const { return m_useBezelStyle; }
    void setUseBezelStyle(bool on) { m_useBezelStyle = on; }
    bool coverNavBar() const { return m_coverNavBar; }
    void setCoverNavBar(bool on) { m_coverNavBar = on; }
    bool useNetworkActivity() const { return m_useNetworkActivity; }
    void setUseNetworkActivity(bool on) { m_useNetworkActivity = on; }
    QString labelText1() const { return m_labelText1; }
    void setLabelText1(const QString& text) { m_labelText1 = text; }
    QString labelText2() const { return m_labelText2; }
    void setLabelText2(const QString& text) { m_labelText2 = text; }
    uint64_t labelWidth() const { return m_labelWidth; }
    void setLabelWidth(uint64_t width) { m_labelWidth = width; }

    // ---- the page's views ----------------------------------------------------------------
    PDQBLineGraphView* AQILineGraphView() const { return m_AQILineGraphView.data(); }
    platform::UILabel* GraphTopLeftLabel() const { return m_GraphTopLeftLabel.data(); }
    platform::UILabel* GraphTopRightLabel() const { return m_GraphTopRightLabel.data(); }
    platform::UILabel* LegendLabel_Run() const { return m_LegendLabel_Run.data(); }
    platform::UILabel* LegendLabel_PurifyOff() const { return m_LegendLabel_PurifyOff.data(); }
    platform::UILabel* LegendLabel_OutLine() const { return m_LegendLabel_OutLine.data(); }
    platform::UILabel* LegendLabel_WindSpeed() const { return m_LegendLabel_WindSpeed.data(); }
    platform::UILabel* LegendLabel_Temperature() const { return m_LegendLabel_Temperature.data(); }
    platform::UILabel* LegendLabel_Humidify() const { return m_LegendLabel_Humidify.data(); }
    platform::UIButton* Btn10mint() const { return m_Btn10mint.data(); }
    platform::UIButton* Btn60mint() const { return m_Btn60mint.data(); }
    platform::UIButton* Btn24hour() const { return m_Btn24hour.data(); }
    platform::UILabel* subViewDateLabel() const { return m_subViewDateLabel.data(); }
    platform::UILabel* subViewMsgLabel() const { return m_subViewMsgLabel.data(); }
    platform::UILabel* subViewWindMsgLabel() const { return m_subViewWindMsgLabel.data(); }
    platform::UILabel* subViewMsgSublabel() const { return m_subViewMsgSublabel.data(); }
    // The controls over the three line toggles and the close button.
    platform::UIButton* windspeedButton() const { return m_windspeedButton.data(); }
    platform::UIButton* temperatureButton() const { return m_temperatureButton.data(); }
    platform::UIButton* humidifyButton() const { return m_humidifyButton.data(); }
    platform::UIButton* dismissButton() const { return m_dismissButton.data(); }

    // ---- chart data ----------------------------------------------------------------------
    std::optional<uint64_t> numberOfLinesInLineGraph(PDQBLineGraphView* graph) override;
    std::optional<int64_t> numberOfPointsInLineGraph(PDQBLineGraphView* graph, uint64_t lineNum) override;
    std::optional<double> lineGraphLineNumValueForPointAtIndex(PDQBLineGraphView* graph, uint64_t lineNum,
                                                                int64_t index) override;
    std::optional<double> maxValueForlineGraph(PDQBLineGraphView* graph, uint64_t lineNum) override;
    std::optional<double> minValueForlineGraph(PDQBLineGraphView* graph, uint64_t lineNum) override;
    void lineGraphDidFinishLoading(PDQBLineGraphView* graph) override;
    bool lineGraphDidTouchGraphWithClosestIndex(PDQBLineGraphView* graph, int64_t index) override;
    bool lineGraphDidReleaseTouchFromGraphWithClosestIndex(PDQBLineGraphView* graph, double index) override;
    std::optional<int64_t> numberOfGapsBetweenLabelsOnLineGraph(PDQBLineGraphView* graph) override;
    std::optional<QString> lineGraphLineNumLabelOnXAxisForIndex(PDQBLineGraphView* graph, uint64_t lineNum,
                                                                 int64_t index) override;
    std::optional<QString> prefixForPopupLabelOnLineGraph(PDQBLineGraphView* graph, uint64_t lineNum) override;
    std::optional<QColor> lineGraphLineNumPointColorForIndex(PDQBLineGraphView* graph, uint64_t lineNum,
                                                              int64_t index) override;
    std::optional<QColor> lineGraphLineNumLineColorForIndex(PDQBLineGraphView* graph, uint64_t lineNum,
                                                             int64_t index) override;
    std::optional<double> lineGraphLineNumLineAlphaForIndex(PDQBLineGraphView* graph, uint64_t lineNum,
                                                             int64_t index) override;
    std::optional<bool> lineGraphLineNumIfShowForIndex(PDQBLineGraphView* graph, uint64_t lineNum,
                                                        int64_t index) override;

private:
    void setupLayout();
    void chooseSpan(int64_t span);
    void toggleLine(int64_t tag);
    void fillReadOut(const AQITimeNode& node);
    // The device shown (the purifier first), its record and its samples.
    std::shared_ptr<VXDeviceModel> shownDevice() const;
    WeatherParametersPtr environment() const;
    std::optional<AQITimeNode> sample(int64_t index) const;
    std::optional<int64_t> tagOfLine(uint64_t lineNum) const;
    // A delayed call of the page; removeActivityView cancels every one still waiting.
    void performAfterDelay(double seconds, std::function<void(AQIDetailView*)> call);
    void cancelPreviousPerformRequests();
    template <typename Listener>
    std::shared_ptr<Listener> selfAs();

    std::shared_ptr<AQIDetailViewDelegate> m_delegate;
    VXSuperCleanerPtr mCleaner;
    std::shared_ptr<VXAirVentilationer> mVentilationer;
    QList<int64_t> m_showLineTagArray;
    int64_t m_mLastAQIType = 0;
    int64_t m_DevLastAQIType = 0;
    bool m_allowReloadGraph = true;
    bool m_couldUpdateGraphWhenFirstTimeAfterChangeMode = true;
    std::shared_ptr<QNTimer> m_circleUpdataDeviceAQI;
    platform::RunLoopTimerPtr m_UserTouchTimer;
    bool m_isUpdateActivityRunning = false;
    bool m_useBezelStyle = false;
    bool m_coverNavBar = false;
    bool m_useNetworkActivity = false;
    QString m_labelText1;
    QString m_labelText2;
    uint64_t m_labelWidth = 0;
    QHash<uint64_t, platform::RunLoopTimerPtr> m_delayedCalls;
    uint64_t m_lastDelayedCall = 0;
    QPointer<platform::UIActivityOverlayView> m_activityView;

    QPointer<PDQBLineGraphView> m_AQILineGraphView;
    QPointer<platform::UIView> m_headerView;
    QPointer<platform::UIView> m_chartPanel;
    QPointer<platform::UILabel> m_GraphTopLeftLabel;
    QPointer<platform::UILabel> m_GraphTopRightLabel;
    QPointer<platform::UILabel> m_LegendLabel_Run;
    QPointer<platform::UILabel> m_LegendLabel_PurifyOff;
    QPointer<platform::UILabel> m_LegendLabel_OutLine;
    QPointer<platform::UILabel> m_LegendLabel_WindSpeed;
    QPointer<platform::UILabel> m_LegendLabel_Temperature;
    QPointer<platform::UILabel> m_LegendLabel_Humidify;
    QPointer<platform::UIButton> m_windspeedButton;
    QPointer<platform::UIButton> m_temperatureButton;
    QPointer<platform::UIButton> m_humidifyButton;
    QPointer<platform::UIButton> m_Btn10mint;
    QPointer<platform::UIButton> m_Btn60mint;
    QPointer<platform::UIButton> m_Btn24hour;
    QPointer<platform::UIButton> m_dismissButton;
    QPointer<platform::UIView> m_readOutPanel;
    QPointer<platform::UILabel> m_subViewDateLabel;
    QPointer<platform::UILabel> m_subViewMsgLabel;
    QPointer<platform::UILabel> m_subViewWindMsgLabel;
    QPointer<platform::UILabel> m_subViewMsgSublabel;
};
