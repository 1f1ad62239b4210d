#pragma once
// Hosting the AQI history page in a window, recording its opener, and making history samples.

#include "screens/AQIDetailView.h"
#include "screens/PDQBLineSegmentView.h"

#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "weather/AQITimeNode.h"

#include "DeviceModule/VXDevID.h"

#include "platform/ui/UIWindow.h"

#include <QDateTime>

#include <memory>

namespace aqitest {

inline const QString kCleanerID = QStringLiteral("0a1b2c3d4e5f60718293a4b5");
inline const QString kCleanerSN = QStringLiteral("100112345678");
inline const QString kUnitID = QStringLiteral("f0e1d2c3b4a5968778695a4b");
inline const QString kUnitSN = QStringLiteral("120187654321");
inline const QString kChartPath = QStringLiteral("quellbreeze/get_chart_values");

// A followed device as the registry makes it: it fetches its location, filter notices and
// history from the API server at once. `lineArray` is the line choice kept with it.
inline std::shared_ptr<VXDevID> identity(const QString& id, const QString& sn, int32_t lineArray)
{
    auto devID = std::make_shared<VXDevID>();
    devID->setDevID(id);
    devID->setDevSN(sn);
    devID->setDevName(QStringLiteral("客厅"));
    devID->setAQILineType(lineArray);
    return devID;
}
inline std::shared_ptr<VXSuperCleaner> followedPurifier(int32_t lineArray = 1, const QString& id = kCleanerID)
{
    return VXSuperCleaner::initByID(identity(id, kCleanerSN, lineArray));
}
inline std::shared_ptr<VXAirVentilationer> followedVentilation(int32_t lineArray = 1, const QString& id = kUnitID)
{
    return VXAirVentilationer::initByID(identity(id, kUnitSN, lineArray));
}

struct Opener : AQIDetailViewDelegate {
    int backs = 0;
    void AQIViewBack() override { ++backs; }
};

// A sample of 1 June 2026, at 08:00 plus the minutes given, local time.
inline AQITimeNode sample(int minute, int64_t aqi, int32_t state, int64_t wind = 40, float temperature = 21.5f,
                          float humidity = 45.0f)
{
    AQITimeNode node;
    node.setNdate(QDateTime(QDate(2026, 6, 1), QTime(8, 0).addSecs(minute * 60), Qt::LocalTime));
    node.setAqivalue(aqi);
    node.setDevState(state);
    node.setWindvalue(wind);
    node.setTemperature(temperature);
    node.setHumidify(humidity);
    return node;
}

class PageHost {
public:
    PageHost() { page->setDelegate(opener); }

    // The page shown as the window's screen, as the main screen presents it.
    void show()
    {
        window.setRootViewController(page);
        window.makeKeyAndVisible();
        qbtest::UiDriver::finishAnimations();
    }
    // A history stored by the device and reported to the page.
    void deliver(const std::shared_ptr<VXDeviceModel>& device, const AQITimeNodeList& samples)
    {
        device->EnvironmentAir()->setLastAQIArray(std::make_shared<AQITimeNodeList>(samples));
        if (auto cleaner = std::dynamic_pointer_cast<VXSuperCleaner>(device))
            page->RefreshAQIListOfDevice(cleaner);
        else if (auto unit = std::dynamic_pointer_cast<VXAirVentilationer>(device))
            page->RefreshAQIListOfVentilation(unit);
        qbtest::UiDriver::finishAnimations();
    }

    PDQBLineGraphView* graph() const { return page->AQILineGraphView(); }
    platform::UIView* layer(int line) const { return graph()->graphContentViewArray().value(line); }
    ZRCCircle* dot(int line, int64_t k) const
    {
        return layer(line) ? qobject_cast<ZRCCircle*>(layer(line)->viewWithTag(2000 + k)) : nullptr;
    }
    ZRCCircle* ring(int line, int64_t k) const
    {
        return layer(line) ? qobject_cast<ZRCCircle*>(layer(line)->viewWithTag(100 + k)) : nullptr;
    }
    PDQBLineSegmentView* segment(int line, int64_t k) const
    {
        return layer(line) ? qobject_cast<PDQBLineSegmentView*>(layer(line)->viewWithTag(1000 + k)) : nullptr;
    }
    QStringList axisTexts(int line) const
    {
        const auto labels = graph()->graphLabelsForXAxisForLine(uint64_t(line)).value_or(QList<platform::UILabel*>());
        QStringList texts;
        for (qsizetype i = std::max<qsizetype>(0, labels.size() - 6); i < labels.size(); ++i)
            texts << labels[i]->text();
        return texts;
    }
    // A finger down and up on point k of the chart.
    void touchPoint(int64_t k)
    {
        const QPointF at(ring(0, k)->center().x(), 60);
        qbtest::UiDriver::press(graph()->graphTouchView(), at);
        qbtest::UiDriver::release(graph()->graphTouchView(), at);
    }

    platform::UIWindow window;
    std::shared_ptr<AQIDetailView> page = std::make_shared<AQIDetailView>();
    std::shared_ptr<Opener> opener = std::make_shared<Opener>();
};

inline QStringList axis(int start, int step)
{
    QStringList texts;
    for (int i = 0; i <= 5; ++i)
        texts << QString::number(start + step * i);
    return texts;
}

} // namespace aqitest
