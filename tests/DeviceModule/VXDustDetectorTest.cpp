// The dust detector model: calibration tables, AQI smoothing, records from the detector, the
// bundle's manufacturer and type lists, and the saved record.
#include "DeviceModule/SaveDetectorInfo.h"
#include "DeviceModule/VXDustDetector.h"

#include "platform/foundation/KeyedArchive.h"

#include "tests/support/FakeConnectedDetectorStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

// Points the bundle at another folder for the life of the object.
class BundleOverride {
public:
    // Keeps the earlier value of QUELLBREEZE_BUNDLE and writes it back on destruction, so the
    // override ends with the test's scope.
    explicit BundleOverride(const QString& dir) : m_old(qgetenv("QUELLBREEZE_BUNDLE"))
    {
        qputenv("QUELLBREEZE_BUNDLE", dir.toUtf8());
    }
    ~BundleOverride() { qputenv("QUELLBREEZE_BUNDLE", m_old); }

private:
    QByteArray m_old;
};

} // namespace

TEST(VXDustDetectorCalibration, DustTable)
{
    // Both ends of the table are fixed: readings of 0 and below give 0, and 13.5 and above give
    // 30000. In between the values rise with the reading, e.g. 1 gives 1765 and 2 gives 3530.
    const struct {
        float reading;
        int32_t dust;
    } cases[] = {
        {-1.0f, 0},     {0.0f, 0},      {1.0f, 1765},   {2.0f, 3530},    {3.0f, 5471},
        {7.0f, 13590},  {13.0f, 29475}, {13.5f, 30000}, {14.0f, 30000},  {100.0f, 30000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VXDustDetector::GetDust(c.reading), c.dust) << "reading " << c.reading;
}

TEST(VXDustDetectorCalibration, Pm25Table)
{
    // Like the dust table, a negative reading gives 0, and 14 and above all give the cap of 1600.
    const struct {
        float reading;
        int32_t pm25;
    } cases[] = {
        {-5.0f, 0}, {1.0f, 95}, {5.0f, 500}, {9.0f, 955}, {13.0f, 1530}, {14.0f, 1600}, {20.0f, 1600},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VXDustDetector::GetDust25(c.reading), c.pm25) << "reading " << c.reading;
}

TEST(VXDustDetectorCalibration, NotANumberReadsAsTheFirstPoint)
{
    // NaN is not refused: it reads as the table's first point, 0.
    EXPECT_EQ(VXDustDetector::GetDust(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(VXDustDetector::GetDust25(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(VXDustDetectorAQI, SmoothingMovesFivePercentAndLosesSmallSteps)
{
    // Each call moves the kept value 5% of the way to the reading and drops the fraction: 0 → 5,
    // then 5 + 4.75 → 9, then 9 + 4.55 → 13. Near 100 the step falls below 1: at 81 it is 0.95,
    // which is lost, so the value sticks at 81. Going down, 81 × 5% = 4.05 is taken off as 4,
    // giving 77.
    VXDustDetector detector;
    EXPECT_EQ(detector.GetAQI(100), 5u);
    EXPECT_EQ(detector.GetAQI(100), 9u);
    EXPECT_EQ(detector.GetAQI(100), 13u);
    uint32_t s = 0;
    for (int i = 0; i < 500; ++i)
        s = detector.GetAQI(100);
    EXPECT_EQ(s, 81u) << "steps below 1 are lost: it stops 19 short";
    EXPECT_EQ(detector.GetAQI(0), 77u) << "downwards the step is taken off";
}

TEST(VXDustDetectorAQI, EachDetectorSmoothsItsOwnReadings)
{
    // The smoothed value is kept per object: first goes 0 → 10 → 19 (10 + 9.5) → 28 (19 + 9.05),
    // while second starts its own value from 0.
    VXDustDetector first;
    VXDustDetector second;
    EXPECT_EQ(first.GetAQI(200), 10u);
    EXPECT_EQ(first.GetAQI(200), 19u);
    EXPECT_EQ(second.GetAQI(100), 5u) << "a second detector starts from 0, not from the first one's value";
    EXPECT_EQ(first.GetAQI(200), 28u);
}

TEST(VXDustDetector, Defaults)
{
    // A new detector has no type object, -99 as both its type id and its manufacturer id, an alarm
    // threshold of 15000 and an invalid production date.
    VXDustDetector detector;
    EXPECT_EQ(detector.tag(), 0);
    EXPECT_FALSE(detector.detectorType());
    EXPECT_EQ(detector.DetectorTypeID(), -99);
    EXPECT_EQ(detector.workState(), 0);
    EXPECT_EQ(detector.dustValue(), 0u);
    EXPECT_EQ(detector.alarmThresholdValue(), 15000);
    EXPECT_EQ(detector.manufacturerID(), -99);
    EXPECT_FALSE(detector.dateofManufacture().isValid());
    EXPECT_TRUE(detector.detectorName().isNull());
    EXPECT_TRUE(detector.manufacturerName().isNull());
    EXPECT_TRUE(detector.manufacturerDiscrip().isNull());
    EXPECT_EQ(detector.BatteryState(), 0);
}

TEST(VXDustDetector, AlarmThresholdRange)
{
    // Values from 0 to 30000 are stored as given. Anything outside stores 0 rather than keeping
    // the earlier value, as 30001 after 15 shows.
    const struct {
        int32_t given;
        int32_t stored;
    } cases[] = {{30000, 30000}, {0, 0}, {15, 15}, {30001, 0}, {-1, 0}, {INT32_MIN, 0}};
    VXDustDetector detector;
    for (const auto& c : cases) {
        detector.setAlarmThresholdValue(c.given);
        EXPECT_EQ(detector.alarmThresholdValue(), c.stored) << "given " << c.given;
    }
}

TEST(VXDustDetector, ProductionDayCountsFromTheStartOf2014LocalTime)
{
    // Days count from local midnight at the start of 1 Jan 2014: day 365 is 1 Jan 2015 and day -1
    // is 31 Dec 2013.
    const QDateTime day0 = VXDustDetector::GetNSDateFromVXDefineDate(0);
    EXPECT_EQ(day0.toLocalTime().date(), QDate(2014, 1, 1));
    EXPECT_EQ(day0.toLocalTime().time(), QTime(0, 0));
    EXPECT_EQ(VXDustDetector::GetNSDateFromVXDefineDate(365).toLocalTime().date(), QDate(2015, 1, 1));
    EXPECT_EQ(VXDustDetector::GetNSDateFromVXDefineDate(-1).toLocalTime().date(), QDate(2013, 12, 31));
}

TEST(VXDustDetector, RecordsAreReadLittleEndian)
{
    // The fixed record is 12 bytes and the variable record 8, both read and written little-endian.
    // A record one byte short is refused.
    const QByteArray fixedBytes = QByteArray::fromHex("02000000" "6d010000" "01000000");
    const auto fixed = VXDetectorFixedInfo::fromBytes(fixedBytes);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->typeID, 2u);
    EXPECT_EQ(fixed->productionDay, 365u);
    EXPECT_EQ(fixed->manufacturerID, 1u);
    EXPECT_EQ(fixed->toBytes(), fixedBytes);
    EXPECT_FALSE(VXDetectorFixedInfo::fromBytes(fixedBytes.left(11)));

    const QByteArray variableBytes = QByteArray::fromHex("0100" "3930" "e803" "9600");
    const auto variable = VXDetectorVariableInfo::fromBytes(variableBytes);
    ASSERT_TRUE(variable);
    EXPECT_EQ(variable->workState, 1);
    EXPECT_EQ(variable->dustValue, 12345);
    EXPECT_EQ(variable->pm25Value, 1000);
    EXPECT_EQ(variable->aqi, 150);
    EXPECT_EQ(variable->toBytes(), variableBytes);
    EXPECT_FALSE(VXDetectorVariableInfo::fromBytes(variableBytes.left(7)));
}

TEST(VXDustDetector, RecordsFromTheDetectorFillTheModel)
{
    // Type 2 and manufacturer 1 get their texts from the bundle's lists, and production day 365
    // becomes 1 Jan 2015. Without a fixed record the type id stays at -99 while the readings are
    // taken, and null records passed later change nothing.
    const VXDetectorFixedInfo fixed{2, 365, 1};
    const VXDetectorVariableInfo variable{2, 12345, 1000, 150};
    auto detector = VXDustDetector::initDetectorWithFixedInfo(&fixed, &variable);
    EXPECT_EQ(detector->DetectorTypeID(), 2);
    EXPECT_EQ(detector->detectorType()->discriptType(), QStringLiteral("青禾灰尘检测器-Ryn S（激光传感器）"));
    EXPECT_EQ(detector->dateofManufacture().toLocalTime().date(), QDate(2015, 1, 1));
    EXPECT_EQ(detector->manufacturerID(), 1);
    EXPECT_EQ(detector->manufacturerName(), QStringLiteral("青禾科技"));
    EXPECT_FALSE(detector->manufacturerDiscrip().isEmpty());
    EXPECT_EQ(detector->workState(), 2);
    EXPECT_EQ(detector->dustValue(), 12345u);
    EXPECT_EQ(detector->Dust25Value(), 1000u);
    EXPECT_EQ(detector->AQIValue(), 150u);

    auto onlyVariable = VXDustDetector::initDetectorWithFixedInfo(nullptr, &variable);
    EXPECT_EQ(onlyVariable->DetectorTypeID(), -99);
    EXPECT_EQ(onlyVariable->AQIValue(), 150u);
    onlyVariable->updateDetectorFixedInfo(nullptr);
    onlyVariable->updateDetectorVariableInfo(nullptr);
    EXPECT_EQ(onlyVariable->dustValue(), 12345u);
}

TEST(VXDustDetector, ManufacturerWithoutAnEntryKeepsTheTextsButTakesTheId)
{
    // Manufacturer 7 has no entry in the list: the id is taken, but name and description keep
    // manufacturer 1's texts.
    VXDustDetector detector;
    detector.setManufacturerID(1);
    const QString name = detector.manufacturerName();
    const QString description = detector.manufacturerDiscrip();
    ASSERT_EQ(name, QStringLiteral("青禾科技"));

    const VXDetectorFixedInfo fixed{1, 0, 7};
    detector.updateDetectorFixedInfo(&fixed);
    EXPECT_EQ(detector.manufacturerID(), 7);
    EXPECT_EQ(detector.manufacturerName(), name);
    EXPECT_EQ(detector.manufacturerDiscrip(), description);
}

TEST(VXDustDetector, ManufacturerIdRules)
{
    // -99 is the only negative id with an effect: it sets the unknown-manufacturer texts and keeps
    // the id. Other negative ids are ignored.
    VXDustDetector detector;
    detector.setManufacturerID(-99);
    EXPECT_EQ(detector.manufacturerName(), QStringLiteral("Unknown manufacturer"));
    EXPECT_FALSE(detector.manufacturerDiscrip().isEmpty());
    EXPECT_EQ(detector.manufacturerID(), -99);

    detector.setManufacturerID(2);
    EXPECT_EQ(detector.manufacturerName(), QStringLiteral("澄风电子"));
    detector.setManufacturerID(-5);
    EXPECT_EQ(detector.manufacturerID(), 2) << "other negative ids change nothing";
    EXPECT_EQ(detector.manufacturerName(), QStringLiteral("澄风电子"));
    detector.setManufacturerID(-99);
    EXPECT_EQ(detector.manufacturerID(), 2) << "-99 sets the unknown texts but keeps the id";
    EXPECT_EQ(detector.manufacturerName(), QStringLiteral("Unknown manufacturer"));
}

TEST(VXDustDetector, TypeDescriptionFollowsTheList)
{
    // A new type object has id 1 but no description until an id is set. An id the list lacks is
    // still stored, and it clears the description.
    VXDustDetectorType type;
    EXPECT_EQ(type.detectorTypeID(), 1);
    EXPECT_TRUE(type.discriptType().isNull());
    type.setDetectorTypeID(1);
    EXPECT_EQ(type.discriptType(), QStringLiteral("青禾灰尘检测器-Ryn"));
    type.setDetectorTypeID(9);
    EXPECT_EQ(type.detectorTypeID(), 9);
    EXPECT_TRUE(type.discriptType().isNull()) << "an id the list does not know clears the description";
}

TEST(VXDustDetector, WithoutTheBundleListsTheTextsStay)
{
    // With the bundle pointed at an empty folder the lists can't be read. The ids still change,
    // but the texts looked up for id 3 stay.
    VXDustDetector detector;
    detector.setManufacturerID(3);
    detector.setDetectorTypeID(3);
    const QString name = detector.manufacturerName();
    const QString typeText = detector.detectorType()->discriptType();
    ASSERT_FALSE(name.isEmpty());
    ASSERT_FALSE(typeText.isEmpty());

    QTemporaryDir emptyBundle;
    BundleOverride bundle(emptyBundle.path());
    detector.setManufacturerID(1);
    detector.setDetectorTypeID(1);
    EXPECT_EQ(detector.manufacturerID(), 1);
    EXPECT_EQ(detector.manufacturerName(), name);
    EXPECT_EQ(detector.DetectorTypeID(), 1);
    EXPECT_EQ(detector.detectorType()->discriptType(), typeText);
}

TEST(VXDustDetector, TypeIdsBelowOneLeaveTheType)
{
    // Id 0 creates no type, and after type 2 an id of -99 leaves it at 2.
    VXDustDetector detector;
    detector.setDetectorTypeID(0);
    EXPECT_FALSE(detector.detectorType());
    detector.setDetectorTypeID(2);
    detector.setDetectorTypeID(-99);
    EXPECT_EQ(detector.DetectorTypeID(), 2);
}

TEST(VXDustDetector, SaveInfoOfADetectorWithoutTypeStoresZero)
{
    // A detector without a type saves 0, and restoring from 0 creates no type, so the id stays -99
    // through save and restore.
    VXDustDetector detector;
    EXPECT_EQ(detector.DetectorTypeID(), -99);
    EXPECT_EQ(detector.getSaveInfo()->detectorType(), 0);

    auto restored = VXDustDetector::initDetectorWithSavedInfo(detector.getSaveInfo());
    EXPECT_EQ(restored->DetectorTypeID(), -99) << "the stored 0 does not make a type";
}

TEST(VXDustDetector, SavedRecordRoundTripThroughTheArchive)
{
    // The saved record carries serial, name, type, manufacturer id, production date, threshold and
    // selection. On restore the manufacturer name is looked up again from id 3.
    VXDustDetector detector;
    detector.setSNString(QStringLiteral("6F1A2B3C-0000-4000-8000-00000000ABCD"));
    detector.setDetectorName(QStringLiteral("书房"));
    detector.setDetectorTypeID(2);
    detector.setManufacturerID(3);
    const VXDetectorFixedInfo fixed{2, 1000, 3};
    detector.updateDetectorFixedInfo(&fixed);
    detector.setAlarmThresholdValue(12000);
    detector.setIsDefaultSelected(true);

    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(detector.getSaveInfo());
    QString error;
    auto info = KeyedUnarchiver::unarchive<SaveDetectorInfo>(data, {QStringLiteral("SaveDetectorInfo")}, &error);
    ASSERT_TRUE(info) << error.toStdString();
    EXPECT_EQ(info->detectorSN(), detector.SNString());
    EXPECT_EQ(info->name(), QStringLiteral("书房"));
    EXPECT_EQ(info->detectorType(), 2);
    EXPECT_EQ(info->manufactureID(), 3);
    EXPECT_EQ(info->productDate(), detector.dateofManufacture());
    EXPECT_EQ(info->alarmValue(), 12000);
    EXPECT_TRUE(info->isDefaultSelected());

    auto restored = VXDustDetector::initDetectorWithSavedInfo(info);
    EXPECT_EQ(restored->SNString(), detector.SNString());
    EXPECT_EQ(restored->detectorName(), QStringLiteral("书房"));
    EXPECT_EQ(restored->DetectorTypeID(), 2);
    EXPECT_EQ(restored->manufacturerName(), QStringLiteral("岚山仪器"));
    EXPECT_EQ(restored->dateofManufacture(), detector.dateofManufacture());
    EXPECT_EQ(restored->alarmThresholdValue(), 12000);
    EXPECT_TRUE(restored->isDefaultSelected());
}

TEST(VXDustDetector, SavedRecordKeysAndOutOfRangeThreshold)
{
    // A record written with only some keys, and a threshold the setter would refuse: the
    // saved value is taken as it is, the missing name and serial stay none.
    class PartialSave : public platform::Codable {
    public:
        // Only writing is used; reading into this class fails.
        QString className() const override { return QStringLiteral("SaveDetectorInfo"); }
        void encodeWithCoder(KeyedArchiver& coder) const override
        {
            coder.encodeInt32(1, QStringLiteral("detectorType"));
            coder.encodeInt32(40000, QStringLiteral("alarmValue"));
            coder.encodeBool(true, QStringLiteral("isDetectorSelected"));
        }
        bool initWithCoder(KeyedUnarchiver&) override { return false; }
    } partial;
    auto info = KeyedUnarchiver::unarchive<SaveDetectorInfo>(KeyedArchiver::archivedDataWithRootObject(&partial),
                                                             {QStringLiteral("SaveDetectorInfo")});
    ASSERT_TRUE(info);
    // The missing manufacturer key restores 0 rather than -99. A null record gives a plain
    // detector with the 15000 default.
    auto detector = VXDustDetector::initDetectorWithSavedInfo(info);
    EXPECT_EQ(detector->alarmThresholdValue(), 40000);
    EXPECT_TRUE(detector->SNString().isNull());
    EXPECT_TRUE(detector->detectorName().isNull());
    EXPECT_EQ(detector->manufacturerID(), 0) << "a missing manufacturer key restores 0";
    EXPECT_TRUE(detector->isDefaultSelected());

    auto plain = VXDustDetector::initDetectorWithSavedInfo(nullptr);
    EXPECT_EQ(plain->alarmThresholdValue(), 15000);
}

TEST(VXDustDetector, CopyFromAnotherDetectorKeepsIdentityAndSettings)
{
    // The copy takes readings, type, production date and manufacturer from the source, and keeps
    // the target's serial, name, alarm threshold and selection. A null source changes nothing.
    const VXDetectorFixedInfo fixed{3, 10, 2};
    const VXDetectorVariableInfo variable{1, 500, 42, 61};
    auto source = VXDustDetector::initDetectorWithFixedInfo(&fixed, &variable);

    VXDustDetector target;
    target.setSNString(QStringLiteral("SN-TARGET"));
    target.setDetectorName(QStringLiteral("客厅"));
    target.setAlarmThresholdValue(9000);
    target.setIsDefaultSelected(true);
    target.updateDetectorFromDetectror(source);
    EXPECT_EQ(target.dustValue(), 500u);
    EXPECT_EQ(target.workState(), 1);
    EXPECT_EQ(target.Dust25Value(), 42u);
    EXPECT_EQ(target.AQIValue(), 61u);
    EXPECT_EQ(target.DetectorTypeID(), 3);
    EXPECT_EQ(target.dateofManufacture(), source->dateofManufacture());
    EXPECT_EQ(target.manufacturerID(), 2);
    EXPECT_EQ(target.SNString(), QStringLiteral("SN-TARGET"));
    EXPECT_EQ(target.detectorName(), QStringLiteral("客厅"));
    EXPECT_EQ(target.alarmThresholdValue(), 9000);
    EXPECT_TRUE(target.isDefaultSelected());

    target.updateDetectorFromDetectror(nullptr);
    EXPECT_EQ(target.dustValue(), 500u);
    // Null text given to setSNString or setDetectorName is ignored; it does not clear the field.
    target.setSNString(QString());
    target.setDetectorName(QString());
    EXPECT_EQ(target.SNString(), QStringLiteral("SN-TARGET")) << "none is ignored";
    EXPECT_EQ(target.detectorName(), QStringLiteral("客厅"));
}

TEST(VXDustDetector, SavingToTheConnectedListStoresTheRecordUnderItsSerial)
{
    VXDustDetector detector;
    detector.setSNString(QStringLiteral("6F1A2B3C-0000-4000-8000-00000000ABCD"));
    detector.setDetectorName(QStringLiteral("卧室"));
    detector.setAlarmThresholdValue(8000);

    // Nothing is installed yet: nothing happens, and nothing breaks.
    detector.saveToConnectedList();

    // With a fake installed, each save hands it the serial and the record from getSaveInfo().
    auto store = qbtest::FakeConnectedDetectorStore::install();
    detector.saveToConnectedList();
    ASSERT_EQ(store->saves.size(), 1);
    EXPECT_EQ(store->saves[0].sn, detector.SNString());
    EXPECT_EQ(store->saves[0].info->detectorSN(), detector.SNString());
    EXPECT_EQ(store->saves[0].info->name(), QStringLiteral("卧室"));
    EXPECT_EQ(store->saves[0].info->alarmValue(), 8000);

    // Once the store is gone, saving does nothing again.
    store.reset();
    detector.saveToConnectedList();
}
