// The drawer list's rows on their own: long names, a missing model, the detail button's
// pressed look and what reaches the delegate, and the detector's state texts.
#include "screens/LeftCityListViewCell.h"
#include "screens/detectorListTableViewCell.h"
#include "screens/deviceListTableViewCell.h"
#include "screens/ventilationListTableViewCell.h"

#include "DeviceModule/VXDevID.h"
#include "weather/CityInfo.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

// Used alone for the rows that shrink their labels, and doubled for the detector row, whose label
// must then show something other than the full text.
const QString kLongName = QStringLiteral("客厅里靠窗那台很久以前买的空气净化器");

// Builds the identity that every device in these tests is created from; the id, serial and name
// are set before the object is handed out.
std::shared_ptr<VXDevID> identity(const QString& id, const QString& sn, const QString& name)
{
    auto devID = std::make_shared<VXDevID>();
    devID->setDevID(id);
    devID->setDevSN(sn);
    devID->setDevName(name);
    return devID;
}

// The id and serial are fixed, so purifiers built here differ only by name, and that name is what
// the rows and the Recorder show.
VXSuperCleanerPtr purifier(const QString& name)
{
    return VXSuperCleaner::initByID(identity(QStringLiteral("5a3f0c2e7b9d41e8a6c2f013"), QStringLiteral("100116050001"), name));
}

// Records each delegate call as "kind tag name", with "none" for an empty device pointer, so one
// list comparison checks the button, the device and the order of calls.
struct Recorder : devicelistCellDelegate, ventilationlistCellDelegate {
    void onDetailBtnClickedForDevice(UIButton* button, const VXSuperCleanerPtr& device) override
    {
        calls << QStringLiteral("purifier %1 %2").arg(button->tag()).arg(device ? device->Name() : QStringLiteral("none"));
    }
    void onDetailBtnClickedForVentilation(UIButton* button, const VXAirVentilationerPtr& device) override
    {
        calls << QStringLiteral("ventilation %1 %2").arg(button->tag()).arg(device ? device->Name() : QStringLiteral("none"));
    }
    QStringList calls;
};

// A row alone in a window, so that touches reach it as they would in a table.
struct RowWindow {
    // Declared before the window, so it is built first and destroyed last, outliving the window.
    VirtualClock clock;
    UIWindow window;
    explicit RowWindow(UIView* row)
    {
        // The root fills the window, and the row sits at y = 100 with the full 320-point width, so
        // points on its button fall inside the window.
        auto* root = new UIView(window.bounds());
        root->addSubview(row);
        row->setFrame(QRectF(0, 100, 320, 44));
        auto screen = std::make_shared<UIViewController>();
        screen->setView(root);
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        // The tests send touches only after this returns.
        qbtest::settle();
    }
};

} // namespace

TEST(LeftListCellsUi, LongNamesShrinkInCityAndDeviceRowsButNotInDetectorRows)
{
    // These rows are never put in a window, so the test deletes them itself at the end.
    auto* purifierRow = new deviceListTableViewCell();
    purifierRow->setDevice(purifier(kLongName));
    auto* unitRow = new ventilationListTableViewCell();
    auto unit = VXAirVentilationer::initByID(identity(QStringLiteral("7c1e4b90d2a84f63b5e0a921"), QStringLiteral("120116050001"), kLongName));
    unitRow->setDevice(unit);
    auto* cityRow = new LeftCityListViewCell();
    auto woe = std::make_shared<CityWoeID>();
    woe->setName(QStringLiteral("克孜勒苏柯尔克孜自治州阿合奇县哈拉奇乡"));
    auto city = CityInfo::initByID(woe);
    cityRow->setCity(city);
    auto* detectorRow = new detectorListTableViewCell();
    auto detector = std::make_shared<VXDustDetector>();
    detector->setDetectorName(kLongName + kLongName);
    detectorRow->setDetector(detector);

    for (UILabel* label : {purifierRow->deviceNameLabel(), unitRow->deviceNameLabel(), cityRow->deviceNameLabel()}) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
        // Equal texts mean the label shrank the font instead of eliding the name.
        EXPECT_EQ(label->displayedText(), label->text()); // shrunk, not cut
    }
    EXPECT_FALSE(detectorRow->detectorNameLabel()->adjustsFontSizeToFitWidth());
    // This label does not shrink, so the doubled name must be shown cut.
    EXPECT_NE(detectorRow->detectorNameLabel()->displayedText(), kLongName + kLongName);

    // The rows' reuse identifiers.
    EXPECT_EQ(purifierRow->reuseIdentifier(), QStringLiteral("CleanerCell"));
    EXPECT_EQ(unitRow->reuseIdentifier(), QStringLiteral("VentilationCell"));
    EXPECT_EQ(cityRow->reuseIdentifier(), QStringLiteral("CityCell"));
    EXPECT_EQ(detectorRow->reuseIdentifier(), QStringLiteral("DetectorCell"));
    for (UIView* v : std::initializer_list<UIView*>{purifierRow, unitRow, cityRow, detectorRow})
        delete v;
}

TEST(LeftListCellsUi, NoDeviceLeavesTheRowAsItWas)
{
    auto* row = new deviceListTableViewCell();
    const auto first = purifier(QStringLiteral("客厅净化器"));
    row->setDevice(first);
    // A null device is ignored: the row keeps both its earlier purifier and the name in its label.
    row->setDevice(nullptr);
    EXPECT_EQ(row->device(), first);
    EXPECT_EQ(row->deviceNameLabel()->text(), QStringLiteral("客厅净化器"));
    auto* detectorRow = new detectorListTableViewCell();
    auto detector = std::make_shared<VXDustDetector>();
    detector->setDetectorName(QStringLiteral("卧室检测器"));
    detectorRow->setDetector(detector);
    detectorRow->setDetector(nullptr);
    EXPECT_EQ(detectorRow->detector(), detector);
    // A city row keeps none, and shows what it showed.
    auto* cityRow = new LeftCityListViewCell();
    auto woe = std::make_shared<CityWoeID>();
    woe->setName(QStringLiteral("北京"));
    cityRow->setCity(CityInfo::initByID(woe));
    cityRow->setCity(nullptr);
    // Unlike the device rows, a city row drops its city on null but keeps the text it was showing.
    EXPECT_FALSE(cityRow->city());
    EXPECT_EQ(cityRow->deviceNameLabel()->text(), QStringLiteral("北京"));
    delete row;
    delete detectorRow;
    delete cityRow;
}

TEST(LeftListCellsUi, DetectorStateTexts)
{
    struct Case {
        int32_t state;
        const char* text;
    };
    // States 0 to 4 each have a text; 9 and -1 lie outside that range and must give an empty
    // label.
    for (const Case& c : {Case{0, "未连接"}, Case{1, "已连接"}, Case{2, "预热中"}, Case{3, "电量不足"}, Case{4, "设备错误"}, Case{9, ""},
                          Case{-1, ""}}) {
        SCOPED_TRACE(c.state);
        // Each case gets a fresh row, so no text from an earlier case can carry over.
        auto* row = new detectorListTableViewCell();
        auto detector = std::make_shared<VXDustDetector>();
        detector->setWorkState(c.state);
        row->setDetector(detector);
        EXPECT_EQ(row->connectFlagLabel()->text(), QString::fromUtf8(c.text));
        delete row;
    }
}

TEST(LeftListCellsUi, TheDetailButtonTellsTheDelegateOnlyOnATouchUpInside)
{
    auto* row = new deviceListTableViewCell();
    row->setDevice(purifier(QStringLiteral("客厅净化器")));
    row->deviceDetailBtn()->setTag(3);
    auto recorder = std::make_shared<Recorder>();
    row->setDelegate(recorder);
    // The window is built after the delegate is set, and touches from UiDriver need the row to be
    // in it.
    RowWindow w(row);
    UIButton* button = row->deviceDetailBtn();

    // Pressed: the grey highlight.
    UiDriver::press(button);
    // The highlight is grey at 80/255 in each channel, with alpha 0.4.
    EXPECT_EQ(button->backgroundColor(), UIColor::colorWithRGBA(80 / 255.0, 80 / 255.0, 80 / 255.0, 0.4));
    // Slid off and lifted outside: the highlight goes, nothing is told.
    UiDriver::move(button, QPointF(-120, 22));
    UiDriver::release(button, QPointF(-120, 22));
    EXPECT_EQ(button->backgroundColor().alpha(), 0);
    EXPECT_TRUE(recorder->calls.isEmpty());

    // A tap: the delegate gets the button and the row's purifier.
    UiDriver::tap(button);
    // Tag 3 and the name prove that the delegate got this very button and the row's own purifier.
    EXPECT_EQ(recorder->calls, QStringList{QStringLiteral("purifier 3 客厅净化器")});
    EXPECT_EQ(button->backgroundColor().alpha(), 0);

    // The delegate gone: only the highlight is cleared.
    recorder.reset();
    UiDriver::tap(button);
    EXPECT_EQ(button->backgroundColor().alpha(), 0);
}

TEST(LeftListCellsUi, TheVentilationRowsDetailButtonHandsOverItsUnitOrNone)
{
    auto* row = new ventilationListTableViewCell();
    // Tag 0 appears in both expected calls at the end.
    row->deviceDetailBtn()->setTag(0);
    auto recorder = std::make_shared<Recorder>();
    row->setDelegate(recorder);
    RowWindow w(row);
    // No device has been set yet, so this tap reports "none".
    UiDriver::tap(row->deviceDetailBtn());
    auto unit = VXAirVentilationer::initByID(
        identity(QStringLiteral("7c1e4b90d2a84f63b5e0a921"), QStringLiteral("120116050001"), QStringLiteral("书房新风")));
    row->setDevice(unit);
    UiDriver::tap(row->deviceDetailBtn());
    // A cancelled touch clears the highlight too.
    row->onHBDetailBtnTouchDown(row->deviceDetailBtn());
    row->onHBDetailBtnTouchCancel(row->deviceDetailBtn());
    EXPECT_EQ(row->deviceDetailBtn()->backgroundColor().alpha(), 0);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(recorder->calls, (QStringList{QStringLiteral("ventilation 0 none"), QStringLiteral("ventilation 0 书房新风")}));
}
