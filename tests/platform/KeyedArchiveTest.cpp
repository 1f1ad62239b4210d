/*
 * Runs the keyed archive writer and reader end to end. Test records (TestStation,
 * TestMobileStation, TestCity, TestHolder) encode and decode themselves through KeyedArchiver and
 * KeyedUnarchiver, and are registered by class name at static initialisation so the unarchiver can
 * build them. One test passes an archive to the external plistutil tool and walks its XML output
 * with a small QXmlStreamReader parser to check the stored layout. The other tests round-trip
 * records, lists and plain values. Helpers either edit parsed archives through libplist
 * (editArchive, objectAt, pointKeyAt) or build binary property lists by hand (nestedArrays,
 * HandMadeArchive, archiveOfNulls), so that damaged, deeply nested, heavily shared or oversized
 * input can be fed in and the error text checked.
 */
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/PropertyList.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

// ---- records used by the tests ---------------------------------------------------------

class TestStation : public Codable {
public:
    // Archived under the keys "stname", "stcode" and "stzip", not under the member names. A null
    // QString round-trips as null, as the second element of TestCity::stations shows.
    QString code, name, zipcode;

    // This string is written as "$classname" and is the same one registered below; the unarchiver
    // finds the class to construct by this name.
    QString className() const override { return QStringLiteral("QBTestStation"); }
    void encodeWithCoder(KeyedArchiver& c) const override
    {
        c.encodeString(name, QStringLiteral("stname"));
        c.encodeString(code, QStringLiteral("stcode"));
        c.encodeString(zipcode, QStringLiteral("stzip"));
    }
    // Returns true whatever it reads; a key absent from the archive decodes as a null string.
    bool initWithCoder(KeyedUnarchiver& c) override
    {
        name = c.decodeString(QStringLiteral("stname"));
        code = c.decodeString(QStringLiteral("stcode"));
        zipcode = c.decodeString(QStringLiteral("stzip"));
        return true;
    }
};

// A station kind derived from TestStation: its archive names both classes.
class TestMobileStation : public TestStation {
public:
    // Only the name changes; the encoded fields are those of TestStation.
    QString className() const override { return QStringLiteral("QBTestMobileStation"); }
    // Becomes the "$classes" list. Because QBTestStation is second, a call site that allows only
    // stations still accepts this subclass. Classes that do not override this, like TestCity, are
    // written as their own name followed by "NSObject", as the plistutil test expects.
    QStringList classHierarchy() const override
    {
        return {className(), QStringLiteral("QBTestStation"), QStringLiteral("NSObject")};
    }
};

// Exercises each encode kind of the coder: integers of two widths, string, bool, float, double,
// date, data, three ways of storing a record, plain arrays and dictionaries.
class TestCity : public Codable {
public:
    int64_t dbid = 0;
    int32_t order = 0;
    QString name, province;
    bool isDefault = false;
    float longitude = 0;
    double ranking = 0;
    QDateTime updated;
    QByteArray blob;
    std::shared_ptr<TestStation> station;         // stored as a nested archive
    std::shared_ptr<TestStation> directStation;   // stored as an object
    QList<std::shared_ptr<TestStation>> stations; // stored as an array of objects
    QVariantList history;
    QVariantMap extras;
    std::shared_ptr<Codable> child; // anything; tests use it for cycles
    int64_t tag = 0;                // never archived

    QString className() const override { return QStringLiteral("QBTestCity"); }
    void encodeWithCoder(KeyedArchiver& c) const override
    {
        c.encodeInt64(dbid, QStringLiteral("dbid"));
        c.encodeInt32(order, QStringLiteral("order"));
        c.encodeString(name, QStringLiteral("name"));
        c.encodeString(province, QStringLiteral("province"));
        c.encodeBool(isDefault, QStringLiteral("isdefault"));
        c.encodeFloat(longitude, QStringLiteral("longitude"));
        c.encodeDouble(ranking, QStringLiteral("ranking"));
        c.encodeDate(updated, QStringLiteral("updated"));
        c.encodeData(blob, QStringLiteral("blob"));
        // The station is written as a complete archive of its own, stored as data; the plistutil
        // test checks that those bytes start with "bplist00".
        c.encodeArchivedObject(station, QStringLiteral("defaultaqipot"));
        c.encodeObject(directStation, QStringLiteral("direct"));
        c.encodeObjects(stations, QStringLiteral("stations"));
        c.encodeArray(history, QStringLiteral("history"));
        c.encodeDictionary(extras, QStringLiteral("extras"));
        // The key is written only when child is set, so a missing child leaves the key absent and
        // decodeObject returns null.
        if (child)
            c.encodeObject(child, QStringLiteral("child"));
    }
    bool initWithCoder(KeyedUnarchiver& c) override
    {
        // One allowed set serves every station key; a TestMobileStation still passes because its
        // hierarchy names QBTestStation.
        const QStringList stationClasses{QStringLiteral("QBTestStation")};
        dbid = c.decodeInt64(QStringLiteral("dbid"));
        order = c.decodeInt32(QStringLiteral("order"));
        name = c.decodeString(QStringLiteral("name"));
        province = c.decodeString(QStringLiteral("province"));
        isDefault = c.decodeBool(QStringLiteral("isdefault"));
        longitude = c.decodeFloat(QStringLiteral("longitude"));
        ranking = c.decodeDouble(QStringLiteral("ranking"));
        updated = c.decodeDate(QStringLiteral("updated"));
        blob = c.decodeData(QStringLiteral("blob"));
        station = c.decodeArchivedObject<TestStation>(QStringLiteral("defaultaqipot"), stationClasses);
        directStation = c.decodeObject<TestStation>(QStringLiteral("direct"), stationClasses);
        stations = c.decodeObjects<TestStation>(QStringLiteral("stations"), stationClasses);
        history = c.decodeArray(QStringLiteral("history"));
        extras = c.decodeDictionary(QStringLiteral("extras"));
        // Accepts cities as well as stations, so a city may nest a city. The "object refers to
        // itself" case points this key back at the record and expects the "inside itself" error.
        child = c.decodeObject(QStringLiteral("child"), {QStringLiteral("QBTestCity"), QStringLiteral("QBTestStation")});
        return true;
    }
};

// registerClass returns bool, which allows the registrations to run as a namespace-scope
// initialiser. The && chain stops at the first failure, and the first test asserts the combined
// result.
const bool g_registered = KeyedUnarchiver::registerClass<TestStation>(QStringLiteral("QBTestStation"))
    && KeyedUnarchiver::registerClass<TestMobileStation>(QStringLiteral("QBTestMobileStation"))
    && KeyedUnarchiver::registerClass<TestCity>(QStringLiteral("QBTestCity"));

// The allowed set for roots that should decode as TestCity.
const QStringList kCity{QStringLiteral("QBTestCity")};

std::shared_ptr<TestStation> makeStation(const QString& code, const QString& name)
{
    auto s = std::make_shared<TestStation>();
    s->code = code;
    s->name = name;
    s->zipcode = QStringLiteral("830000");
    return s;
}

// Each field gets a value that probes an edge. These include negative integers, a non-ASCII name,
// a null province, a UTC time with milliseconds, bytes including zero and 0xff, an empty-string
// label that must stay distinct from none, and an integer above the 32-bit range. tag is set to
// show that it does not survive a round trip.
std::shared_ptr<TestCity> makeCity()
{
    auto city = std::make_shared<TestCity>();
    city->dbid = -1;
    city->order = -7;
    city->name = QStringLiteral("乌鲁木齐");
    city->province = QString(); // none
    city->isDefault = true;
    city->longitude = 87.6168f;
    city->ranking = 12.5;
    city->updated = QDateTime(QDate(2026, 6, 1), QTime(8, 30, 15, 250), Qt::UTC);
    // The explicit length of 4 is needed because the literal starts with a zero byte; without it
    // the array would be empty.
    city->blob = QByteArray("\x00\x01\xfe\xff", 4);
    city->station = makeStation(QStringLiteral("1001A"), QStringLiteral("监测站"));
    city->directStation = makeStation(QStringLiteral("1002A"), QStringLiteral("Direct"));
    city->stations = {makeStation(QStringLiteral("A"), QStringLiteral("first")), makeStation(QStringLiteral("B"), QString())};
    city->history = {QStringLiteral("text"), qint64(-3), 2.5, true, QByteArray("raw"),
                     QVariantList{qint64(1), QStringLiteral("two")}};
    // 4000000000 is above 2147483647, the int32 maximum, so it only survives if the dictionary
    // keeps 64-bit integers.
    city->extras = {{QStringLiteral("count"), qint64(4000000000LL)},
                    {QStringLiteral("label"), QStringLiteral("")},
                    {QStringLiteral("nested"), QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}}};
    city->tag = 20001;
    return city;
}

// ---- a small reader for the XML form that plistutil prints ------------------------------

QVariant readXmlValue(QXmlStreamReader& xml);

// Skips start elements until it finds <plist>, then parses that element's first child. It returns
// an invalid QVariant when there is no <plist> or the element is empty.
QVariant readXmlPlist(const QByteArray& text)
{
    QXmlStreamReader xml(text);
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("plist")) {
            if (xml.readNextStartElement())
                return readXmlValue(xml);
        }
    }
    return {};
}

// Must be called with the reader on a start element; every branch consumes up to that element's
// end tag, which lets the dict and array loops recurse.
QVariant readXmlValue(QXmlStreamReader& xml)
{
    const QString tag = xml.name().toString();
    if (tag == QLatin1String("dict")) {
        QVariantMap map;
        QString key;
        // Keys and values alternate inside <dict>, so the last <key> text is kept until the value
        // element that follows it is inserted.
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("key"))
                key = xml.readElementText();
            else
                map.insert(key, readXmlValue(xml));
        }
        return map;
    }
    if (tag == QLatin1String("array")) {
        QVariantList list;
        while (xml.readNextStartElement())
            list.append(readXmlValue(xml));
        return list;
    }
    // <true/> and <false/> have no content, so the element is skipped and the tag name itself
    // gives the value.
    if (tag == QLatin1String("true") || tag == QLatin1String("false")) {
        xml.skipCurrentElement();
        return tag == QLatin1String("true");
    }
    const QString text = xml.readElementText();
    if (tag == QLatin1String("integer"))
        return text.toLongLong();
    if (tag == QLatin1String("real"))
        return text.toDouble();
    // simplified() trims the line breaks and indentation that wrap base64 text in the XML form.
    if (tag == QLatin1String("data"))
        return QByteArray::fromBase64(text.simplified().toLatin1());
    return text;
}

// The object a "CF$UID" dictionary of the XML form points at.
QVariant deref(const QVariantList& objects, const QVariant& uidRef)
{
    // In the XML form a UID appears as a one-key dictionary {"CF$UID": n}, where n indexes
    // "$objects". QList::value returns an invalid QVariant for an index out of range, so a bad
    // reference gives an empty map instead of an out-of-bounds read.
    const QVariantMap ref = uidRef.toMap();
    EXPECT_TRUE(ref.contains(QStringLiteral("CF$UID"))) << "not a UID";
    return objects.value(ref.value(QStringLiteral("CF$UID")).toInt());
}

// ---- helpers to damage archives -----------------------------------------------------------

// Applies `edit` to the parsed property list of `archive` and writes it out again.
QByteArray editArchive(const QByteArray& archive, const std::function<void(plist_t)>& edit)
{
    // The parsed tree is owned by the Node and mutated in place by `edit`. A parse failure is only
    // recorded by EXPECT_TRUE, and the edit then runs on a null root.
    PropertyList::Node root = PropertyList::parseBinary(archive);
    EXPECT_TRUE(root);
    edit(root.get());
    return PropertyList::toBinary(root.get());
}

// The tests treat index 1 as the root record, since index 0 holds "$null" in every archive the
// archiver writes here.
plist_t objectAt(plist_t root, uint32_t index)
{
    return plist_array_get_item(plist_dict_get_item(root, "$objects"), index);
}

// A hand-made binary property list whose arrays hold references to object `i + 1`, `width`
// times each: width 1 nests `count` levels deep, width 2 doubles at every level.
QByteArray nestedArrays(int count, int width)
{
    // Binary property list layout: header, objects, an offset table, then a 32-byte trailer. Each
    // array marker 0xA0 carries its element count in the low four bits, so width must stay below
    // 15. Example: nestedArrays(3, 2) writes object 0 = [1, 1], object 1 = [2, 2] and object 2 =
    // [], and following every reference visits 1 + 2 + 4 = 7 arrays.
    QByteArray out("bplist00");
    QList<quint32> offsets;
    for (int i = 0; i < count; ++i) {
        offsets.append(quint32(out.size()));
        if (i == count - 1) {
            out.append(char(0xA0));
            continue;
        }
        // Object references are 4-byte big-endian indices, matching the reference size set in the
        // trailer.
        out.append(char(0xA0 | width));
        for (int w = 0; w < width; ++w) {
            const quint32 ref = quint32(i + 1);
            out.append(char(ref >> 24)).append(char(ref >> 16)).append(char(ref >> 8)).append(char(ref));
        }
    }
    const quint32 table = quint32(out.size());
    for (quint32 o : offsets)
        out.append(char(o >> 24)).append(char(o >> 16)).append(char(o >> 8)).append(char(o));
    // Trailer: six unused bytes, then 4-byte offsets and 4-byte object references, followed by the
    // object count, top object 0 and the offset table position, each as a 64-bit value.
    out.append(QByteArray(6, '\0')).append(char(4)).append(char(4));
    auto put64 = [&](quint64 v) {
        for (int s = 56; s >= 0; s -= 8)
            out.append(char(v >> s));
    };
    put64(quint64(count));
    put64(0);
    put64(table);
    return out;
}

} // namespace

// Requires plistutil on the PATH. The archive goes through a temporary file because the tool
// converts files, and its XML output is read back with readXmlPlist.
TEST(KeyedArchive, WritesThePlatformFormatAsPlistutilReadsIt)
{
    ASSERT_TRUE(g_registered);
    auto city = makeCity();
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(city);
    ASSERT_TRUE(data.startsWith("bplist00"));

    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("city.archive"));
    const QString xmlPath = dir.filePath(QStringLiteral("city.xml"));
    QFile f(bin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    QProcess plistutil;
    plistutil.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), bin, QStringLiteral("-o"), xmlPath});
    // Waits at most ten seconds; a missing tool makes the process fail to start and this assertion
    // fails.
    ASSERT_TRUE(plistutil.waitForFinished(10000));
    ASSERT_EQ(plistutil.exitCode(), 0) << plistutil.readAllStandardError().toStdString();
    QFile xf(xmlPath);
    ASSERT_TRUE(xf.open(QIODevice::ReadOnly));
    const QVariantMap root = readXmlPlist(xf.readAll()).toMap();

    EXPECT_EQ(root.value(QStringLiteral("$archiver")).toString(), QStringLiteral("NSKeyedArchiver"));
    EXPECT_EQ(root.value(QStringLiteral("$version")).toLongLong(), 100000);
    const QVariantList objects = root.value(QStringLiteral("$objects")).toList();
    ASSERT_GT(objects.size(), 3);
    // Every keyed archive reserves object 0 for the "$null" marker that none refers to.
    EXPECT_EQ(objects.value(0).toString(), QStringLiteral("$null"));

    const QVariantMap top = root.value(QStringLiteral("$top")).toMap();
    const QVariantMap record = deref(objects, top.value(QStringLiteral("root"))).toMap();
    const QVariantMap cls = deref(objects, record.value(QStringLiteral("$class"))).toMap();
    EXPECT_EQ(cls.value(QStringLiteral("$classname")).toString(), QStringLiteral("QBTestCity"));
    EXPECT_EQ(cls.value(QStringLiteral("$classes")).toStringList(), (QStringList{QStringLiteral("QBTestCity"), QStringLiteral("NSObject")}));

    // Scalars inline, objects by reference, none as "$null".
    EXPECT_EQ(record.value(QStringLiteral("dbid")).toLongLong(), -1);
    EXPECT_EQ(record.value(QStringLiteral("isdefault")).toBool(), true);
    EXPECT_EQ(deref(objects, record.value(QStringLiteral("name"))).toString(), QStringLiteral("乌鲁木齐"));
    // A null QString is not left out; the key holds a reference to the "$null" object.
    EXPECT_EQ(deref(objects, record.value(QStringLiteral("province"))).toString(), QStringLiteral("$null"));

    // The array of records is an NSArray with NS.objects of classed record dictionaries.
    const QVariantMap array = deref(objects, record.value(QStringLiteral("stations"))).toMap();
    EXPECT_EQ(deref(objects, array.value(QStringLiteral("$class"))).toMap().value(QStringLiteral("$classname")).toString(),
              QStringLiteral("NSArray"));
    const QVariantList elements = array.value(QStringLiteral("NS.objects")).toList();
    ASSERT_EQ(elements.size(), 2);
    const QVariantMap first = deref(objects, elements[0]).toMap();
    EXPECT_EQ(deref(objects, first.value(QStringLiteral("$class"))).toMap().value(QStringLiteral("$classname")).toString(),
              QStringLiteral("QBTestStation"));
    EXPECT_EQ(deref(objects, first.value(QStringLiteral("stcode"))).toString(), QStringLiteral("A"));

    // Dictionaries of plain values: NS.keys and NS.objects.
    const QVariantMap extras = deref(objects, record.value(QStringLiteral("extras"))).toMap();
    EXPECT_EQ(deref(objects, extras.value(QStringLiteral("$class"))).toMap().value(QStringLiteral("$classname")).toString(),
              QStringLiteral("NSDictionary"));
    EXPECT_EQ(extras.value(QStringLiteral("NS.keys")).toList().size(), 3);
    EXPECT_EQ(extras.value(QStringLiteral("NS.objects")).toList().size(), 3);

    // The nested record is data holding a complete archive of its own.
    const QByteArray nested = deref(objects, record.value(QStringLiteral("defaultaqipot"))).toByteArray();
    EXPECT_TRUE(nested.startsWith("bplist00"));
    auto station = KeyedUnarchiver::unarchive<TestStation>(nested, {QStringLiteral("QBTestStation")});
    ASSERT_TRUE(station);
    EXPECT_EQ(station->code, QStringLiteral("1001A"));
}

TEST(KeyedArchive, NestedRecordsRoundTrip)
{
    auto city = makeCity();
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(city);
    QString error;
    auto back = KeyedUnarchiver::unarchive<TestCity>(data, kCity, &error);
    ASSERT_TRUE(back) << error.toStdString();
    // A successful decode leaves the error string empty.
    EXPECT_TRUE(error.isEmpty());

    EXPECT_EQ(back->dbid, -1);
    EXPECT_EQ(back->order, -7);
    EXPECT_EQ(back->name, city->name);
    // The null province was stored as "$null" and reads back null, not empty.
    EXPECT_TRUE(back->province.isNull());
    EXPECT_TRUE(back->isDefault);
    EXPECT_FLOAT_EQ(back->longitude, 87.6168f);
    EXPECT_DOUBLE_EQ(back->ranking, 12.5);
    EXPECT_EQ(back->updated, city->updated);
    EXPECT_EQ(back->blob, city->blob);
    EXPECT_EQ(back->tag, 0); // not part of the archive

    ASSERT_TRUE(back->station);
    EXPECT_EQ(back->station->code, QStringLiteral("1001A"));
    EXPECT_EQ(back->station->name, QStringLiteral("监测站"));
    ASSERT_TRUE(back->directStation);
    EXPECT_EQ(back->directStation->code, QStringLiteral("1002A"));
    ASSERT_EQ(back->stations.size(), 2);
    EXPECT_EQ(back->stations[0]->name, QStringLiteral("first"));
    // That station was built with QString(), and the null name survives the trip through an array
    // of records.
    EXPECT_TRUE(back->stations[1]->name.isNull());

    // QVariant comparison is element by element, so the qint64, double, bool and QByteArray
    // entries must come back with their types and values intact.
    EXPECT_EQ(back->history, city->history);
    EXPECT_EQ(back->extras, city->extras);
    EXPECT_FALSE(back->extras.value(QStringLiteral("label")).toString().isNull()); // empty, not none
}

// A default TestCity plus an empty but non-null name and blob, to check that empty and none decode
// differently for every stored kind.
TEST(KeyedArchive, NoneAndEmptyAreKeptApart)
{
    auto city = std::make_shared<TestCity>();
    city->name = QStringLiteral("");
    // QByteArray("") is empty but not null, unlike the default QByteArray.
    city->blob = QByteArray("");
    auto back = KeyedUnarchiver::unarchive<TestCity>(KeyedArchiver::archivedDataWithRootObject(city), kCity);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->name.isNull());
    EXPECT_TRUE(back->name.isEmpty());
    EXPECT_TRUE(back->province.isNull());
    EXPECT_FALSE(back->blob.isNull());
    // A default QDateTime is invalid; it round-trips as none.
    EXPECT_FALSE(back->updated.isValid());
    EXPECT_FALSE(back->station);       // nested archive of none
    EXPECT_FALSE(back->directStation); // "$null"
    EXPECT_TRUE(back->stations.isEmpty());

    // The archive of none is an archive, and reads back as none without error.
    const QByteArray none = KeyedArchiver::archivedDataWithRootObject(static_cast<const Codable*>(nullptr));
    ASSERT_FALSE(none.isEmpty());
    QString error = QStringLiteral("unset");
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(none, kCity, &error));
    EXPECT_TRUE(error.isEmpty());
}

TEST(KeyedArchive, RootListsAndRootValues)
{
    QList<std::shared_ptr<TestStation>> stations{makeStation(QStringLiteral("S1"), QStringLiteral("one")),
                                                 makeStation(QStringLiteral("S2"), QStringLiteral("two"))};
    bool ok = false;
    // A list root is read back with unarchiveList, which reports success through ok rather than
    // through an empty result.
    auto back = KeyedUnarchiver::unarchiveList<TestStation>(KeyedArchiver::archivedDataWithRootObjects(stations),
                                                            {QStringLiteral("QBTestStation")}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[1]->code, QStringLiteral("S2"));

    // An array of nested archives as the root, the form the watch receives.
    const QVariantList archives{KeyedArchiver::archivedDataWithRootObject(stations[0]),
                                KeyedArchiver::archivedDataWithRootObject(stations[1])};
    // A root of plain values: the nested archives are stored as data and return as QByteArrays,
    // each of which can be unarchived on its own.
    const QVariant value = KeyedUnarchiver::unarchiveValue(KeyedArchiver::archivedDataWithRootValue(archives), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(value.toList().size(), 2);
    auto second = KeyedUnarchiver::unarchive<TestStation>(value.toList()[1].toByteArray(), {QStringLiteral("QBTestStation")});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, QStringLiteral("two"));

    // A value a property list cannot hold is an encoding error, not a half archive.
    EXPECT_TRUE(KeyedArchiver::archivedDataWithRootValue(QVariant::fromValue(QPoint(1, 2))).isEmpty());
}

// Sparse writes under the class name QBTestCity, so the reader constructs a TestCity and its
// initWithCoder asks for many keys that are absent.
TEST(KeyedArchive, MissingKeysReadAsZeroNoAndNone)
{
    // A record written by an older version with fewer keys.
    class Sparse : public Codable {
    public:
        QString className() const override { return QStringLiteral("QBTestCity"); }
        void encodeWithCoder(KeyedArchiver& c) const override { c.encodeString(QStringLiteral("only"), QStringLiteral("name")); }
        bool initWithCoder(KeyedUnarchiver&) override { return true; }
    } sparse;
    // Drives the unarchiver step by step: the constructor parses, isValid reports whether the
    // container was accepted, decodeRootObject builds the root, and hasError and error describe
    // what happened.
    KeyedUnarchiver u(KeyedArchiver::archivedDataWithRootObject(&sparse));
    ASSERT_TRUE(u.isValid());
    CodablePtr root = u.decodeRootObject(kCity);
    // decodeRootObject returns the registered class's instance as a base pointer, so a cast is
    // needed to reach the TestCity fields.
    auto city = std::dynamic_pointer_cast<TestCity>(root);
    ASSERT_TRUE(city);
    EXPECT_FALSE(u.hasError()) << u.error().toStdString();
    EXPECT_EQ(city->name, QStringLiteral("only"));
    EXPECT_EQ(city->dbid, 0);
    EXPECT_FALSE(city->isDefault);
    EXPECT_EQ(city->longitude, 0.0f);
    EXPECT_TRUE(city->province.isNull());
    EXPECT_FALSE(city->station);
    EXPECT_TRUE(city->history.isEmpty());
}

// The same shared_ptr is held under "direct" and twice in "stations". The archiver stores it once,
// and the reader hands back one object for all three references.
TEST(KeyedArchive, SharedObjectsAreStoredOnceAndComeBackShared)
{
    auto city = makeCity();
    city->stations = {city->directStation, city->directStation};
    auto back = KeyedUnarchiver::unarchive<TestCity>(KeyedArchiver::archivedDataWithRootObject(city), kCity);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->stations.size(), 2);
    EXPECT_EQ(back->stations[0], back->stations[1]);
    EXPECT_EQ(back->stations[0], back->directStation);
}

// Each station passed to encodeObject is destroyed at the end of its full expression, so the
// second one can land at the same address as the first. If the archiver matched objects by address
// alone, the second key would refer to the first station and b would read "A".
TEST(KeyedArchive, TemporariesAtTheSameAddressStayDistinct)
{
    // Encodes two short-lived stations; the second may well reuse the first one's memory.
    class Pair : public Codable {
    public:
        std::shared_ptr<TestStation> a, b;
        QString className() const override { return QStringLiteral("QBTestPair"); }
        void encodeWithCoder(KeyedArchiver& c) const override
        {
            // encodeWithCoder ignores a and b and writes fresh temporaries, which is the point of
            // the test.
            c.encodeObject(makeStation(QStringLiteral("A"), QStringLiteral("first")).get(), QStringLiteral("a"));
            c.encodeObject(makeStation(QStringLiteral("B"), QStringLiteral("second")).get(), QStringLiteral("b"));
        }
        bool initWithCoder(KeyedUnarchiver& c) override
        {
            a = c.decodeObject<TestStation>(QStringLiteral("a"), {QStringLiteral("QBTestStation")});
            b = c.decodeObject<TestStation>(QStringLiteral("b"), {QStringLiteral("QBTestStation")});
            return true;
        }
    };
    // Registered at run time here, unlike the namespace-scope records, because Pair is local to
    // this test.
    KeyedUnarchiver::registerClass<Pair>(QStringLiteral("QBTestPair"));
    Pair pair;
    auto back = KeyedUnarchiver::unarchive<Pair>(KeyedArchiver::archivedDataWithRootObject(&pair), {QStringLiteral("QBTestPair")});
    ASSERT_TRUE(back && back->a && back->b);
    EXPECT_EQ(back->a->code, QStringLiteral("A"));
    EXPECT_EQ(back->b->code, QStringLiteral("B"));
}

TEST(KeyedArchive, ClassesOutsideTheAllowedSetAreRefused)
{
    auto city = makeCity();
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(city);
    QString error;

    // The root's class is not allowed.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(data, {QStringLiteral("QBTestStation")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("QBTestCity"))) << error.toStdString();

    // The root is allowed, but a nested object's class is not allowed at its call site.
    city->child = std::make_shared<TestCity>(); // allowed: QBTestCity
    EXPECT_TRUE(KeyedUnarchiver::unarchive<TestCity>(KeyedArchiver::archivedDataWithRootObject(city), kCity));
    auto mobile = std::make_shared<TestMobileStation>();
    city->stations = {mobile}; // a subclass of an allowed class: accepted by its hierarchy
    auto back = KeyedUnarchiver::unarchive<TestCity>(KeyedArchiver::archivedDataWithRootObject(city), kCity, &error);
    ASSERT_TRUE(back) << error.toStdString();
    // The element comes back as the registered subclass, found through "$classname", not as a
    // plain TestStation.
    EXPECT_TRUE(std::dynamic_pointer_cast<TestMobileStation>(back->stations[0]));

    // A record under a key that accepts only stations, where the archive holds a city.
    city->stations.clear();
    city->directStation = makeStation(QStringLiteral("X"), QStringLiteral("x"));
    // Copies the child's UID, which refers to a city, into "direct". The city class is allowed for
    // the root and for child, but "direct" allows only stations, so this call site must refuse it.
    const QByteArray swapped = editArchive(KeyedArchiver::archivedDataWithRootObject(city), [](plist_t root) {
        plist_t record = objectAt(root, 1);
        plist_dict_set_item(record, "direct", plist_copy(plist_dict_get_item(record, "child")));
    });
    EXPECT_FALSE(KeyedUnarchiver::unarchive<TestCity>(swapped, kCity, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not allowed"))) << error.toStdString();

    // The same for an element of an array of records.
    const QByteArray swappedElement = editArchive(KeyedArchiver::archivedDataWithRootObject(city), [](plist_t root) {
        plist_t record = objectAt(root, 1);
        plist_t child = plist_dict_get_item(record, "child");
        uint64_t arrayUid = 0;
        plist_get_uid_val(plist_dict_get_item(record, "stations"), &arrayUid);
        plist_t refs = plist_new_array();
        plist_array_append_item(refs, plist_copy(child));
        plist_dict_set_item(objectAt(root, uint32_t(arrayUid)), "NS.objects", refs);
    });
    EXPECT_FALSE(KeyedUnarchiver::unarchive<TestCity>(swappedElement, kCity, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not allowed"))) << error.toStdString();

    // An unregistered class name never decodes, even when "allowed".
    const QByteArray renamed = editArchive(data, [](plist_t root) {
        plist_t record = objectAt(root, 1);
        uint64_t clsUid = 0;
        plist_get_uid_val(plist_dict_get_item(record, "$class"), &clsUid);
        plist_dict_set_item(objectAt(root, uint32_t(clsUid)), "$classname", plist_new_string("QBUnknown"));
    });
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(renamed, {QStringLiteral("QBUnknown")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not known"))) << error.toStdString();

    // A typed request for another type is refused too.
    EXPECT_FALSE(KeyedUnarchiver::unarchive<TestStation>(data, kCity));
}

TEST(KeyedArchive, BadInputFailsCleanly)
{
    auto city = makeCity();
    const QByteArray good = KeyedArchiver::archivedDataWithRootObject(city);
    ASSERT_TRUE(KeyedUnarchiver::unarchive<TestCity>(good, kCity));

    // Replaces one key of the root record. The value callback runs inside the edit, so each call
    // builds a new node.
    auto setRecordKey = [&](const char* key, std::function<plist_t()> value) {
        return editArchive(good, [&](plist_t root) { plist_dict_set_item(objectAt(root, 1), key, value()); });
    };
    // The archive with `bytes` as the data of its nested-archive key.
    auto withNested = [&](const QByteArray& bytes) {
        // Finds the data object that "defaultaqipot" refers to and swaps its bytes, leaving the
        // outer archive well-formed.
        return editArchive(good, [&](plist_t root) {
            uint64_t uid = 0;
            plist_get_uid_val(plist_dict_get_item(objectAt(root, 1), "defaultaqipot"), &uid);
            plist_array_set_item(plist_dict_get_item(root, "$objects"),
                                 plist_new_data(bytes.constData(), uint64_t(bytes.size())), uint32_t(uid));
        });
    };
    // One past the last valid object index, used to build UIDs just out of range.
    const uint32_t objectCount = plist_array_get_size(
        plist_dict_get_item(PropertyList::parseBinary(good).get(), "$objects"));

    struct Case {
        const char* what;
        QByteArray data;
        const char* expect = nullptr; // part of the error text, where the reason matters
    };
    // A fixed seed keeps the noise, and so any failure, reproducible.
    QRandomGenerator random(20260601);
    QByteArray noise(4096, '\0');
    for (auto& c : noise)
        c = char(random.bounded(256));

    // Every case must be refused with a non-empty error. Where expect is set, the error must also
    // contain that text, which ties the failure to its reason and not to some earlier check.
    const std::vector<Case> cases{
        {"empty", QByteArray()},
        {"header only", QByteArray("bplist00")},
        {"truncated by half", good.left(good.size() / 2)},
        {"truncated trailer", good.left(good.size() - 5)},
        {"random bytes", noise},
        {"random bytes behind a header", QByteArray("bplist00") + noise},
        {"XML text", QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>")},
        {"other archiver", editArchive(good, [](plist_t r) { plist_dict_set_item(r, "$archiver", plist_new_string("NSArchiver")); })},
        {"other version", editArchive(good, [](plist_t r) { plist_dict_set_item(r, "$version", plist_new_uint(5)); })},
        {"$top missing", editArchive(good, [](plist_t r) { plist_dict_remove_item(r, "$top"); }), "\"$top\""},
        {"root missing", editArchive(good, [](plist_t r) { plist_dict_remove_item(plist_dict_get_item(r, "$top"), "root"); })},
        {"root not a UID", editArchive(good, [](plist_t r) { plist_dict_set_item(plist_dict_get_item(r, "$top"), "root", plist_new_uint(1)); })},
        {"root UID out of range", editArchive(good, [](plist_t r) { plist_dict_set_item(plist_dict_get_item(r, "$top"), "root", plist_new_uid(1u << 30)); }), "refers to object"},
        {"$objects missing", editArchive(good, [](plist_t r) { plist_dict_remove_item(r, "$objects"); })},
        {"$null missing", editArchive(good, [](plist_t r) { plist_array_set_item(plist_dict_get_item(r, "$objects"), plist_new_string("x"), 0); })},
        {"root is a string", editArchive(good, [](plist_t r) { plist_dict_set_item(plist_dict_get_item(r, "$top"), "root", plist_new_uid(3)); })},
        {"$class missing", editArchive(good, [](plist_t r) { plist_dict_remove_item(objectAt(r, 1), "$class"); })},
        {"$class points at a string", setRecordKey("$class", [&] {
             // the record's name string
             uint64_t uid = 0;
             // Builds the UID of the record's own "name" string, so "$class" refers to a string
             // instead of a class dictionary.
             plist_get_uid_val(plist_dict_get_item(objectAt(PropertyList::parseBinary(good).get(), 1), "name"), &uid);
             return plist_new_uid(uid);
         }), "class description"},
        {"$class out of range", setRecordKey("$class", [&] { return plist_new_uid(objectCount + 5); }), "refers to object"},
        {"$class is not a UID", setRecordKey("$class", [] { return plist_new_string("QBTestCity"); })},
        {"$classname missing", editArchive(good, [](plist_t r) {
             // Follows the record's "$class" UID to its class dictionary and removes the name from
             // it.
             uint64_t uid = 0;
             plist_get_uid_val(plist_dict_get_item(objectAt(r, 1), "$class"), &uid);
             plist_dict_remove_item(objectAt(r, uint32_t(uid)), "$classname");
         })},
        {"string key holds a number", setRecordKey("name", [] { return plist_new_uint(5); }), "\"name\""},
        {"string key refers to a record", setRecordKey("name", [] { return plist_new_uid(1); })},
        {"int key holds a reference", setRecordKey("dbid", [] { return plist_new_uid(2); }), "not a number"},
        {"int32 key out of range", setRecordKey("order", [] { return plist_new_uint(uint64_t(1) << 40); }), "32 bits"},
        {"key UID out of range", setRecordKey("name", [&] { return plist_new_uid(objectCount); }), "refers to object"},
        {"array key holds a string", setRecordKey("stations", [&] {
             uint64_t uid = 0;
             // Makes "stations" refer to a string object, which the array decoder must reject.
             plist_get_uid_val(plist_dict_get_item(objectAt(PropertyList::parseBinary(good).get(), 1), "name"), &uid);
             return plist_new_uid(uid);
         }), "not an array"},
        {"object refers to itself", setRecordKey("child", [] { return plist_new_uid(1); }), "inside itself"},
        {"nested archive is not an archive", withNested(QByteArray("garbage"))},
        {"nested archive of a refused class", withNested(KeyedArchiver::archivedDataWithRootObject(makeCity())), "not allowed"},
        {"plist nests too deep", nestedArrays(5000, 1), "too deep"},
        {"plist expands exponentially", nestedArrays(64, 2), "expands"},
        {"nested plist nests too deep", withNested(nestedArrays(5000, 1)), "too deep"},
        {"nested plist expands exponentially", withNested(nestedArrays(64, 2)), "expands"},
    };

    // Each case is run through two entry points: unarchive<TestCity> for the error text, and
    // unarchiveObjects for the ok flag. ok starts true so the test sees it cleared.
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(KeyedUnarchiver::unarchive<TestCity>(c.data, kCity, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        if (c.expect) {
            EXPECT_TRUE(error.contains(QLatin1String(c.expect))) << c.what << ": " << error.toStdString();
        }
        bool ok = true;
        EXPECT_TRUE(KeyedUnarchiver::unarchiveObjects(c.data, kCity, &ok).isEmpty()) << c.what;
        EXPECT_FALSE(ok) << c.what;
    }
}

// Every strict prefix of the archive must fail. After that, random overwrites must never crash,
// whether or not they are accepted.
TEST(KeyedArchive, DamagedArchivesNeverCrash)
{
    auto city = makeCity();
    const QByteArray good = KeyedArchiver::archivedDataWithRootObject(city);
    // Every truncation fails.
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_FALSE(KeyedUnarchiver::unarchive<TestCity>(good.left(n), kCity)) << "length " << n;
    // Random damage may or may not leave a readable archive, but never crashes.
    QRandomGenerator random(7);
    // Damage that lands inside string or data contents can leave a readable archive, so rounds are
    // only counted. At least one refusal shows that the damage was noticed.
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bad = good;
        // bounded(4) yields 0 to 3, so each round changes 1 to 4 bytes.
        const int flips = 1 + int(random.bounded(4));
        for (int i = 0; i < flips; ++i)
            bad[qsizetype(random.bounded(quint32(bad.size())))] = char(random.bounded(256));
        QString error;
        if (!KeyedUnarchiver::unarchive<TestCity>(bad, kCity, &error))
            ++refused;
    }
    EXPECT_GT(refused, 0);
}

TEST(KeyedArchive, PropertyListCheckAcceptsOrdinaryNesting)
{
    // 50 levels of single nesting pass, and 8 levels of width 2 amount to only 255 array visits.
    EXPECT_TRUE(PropertyList::checkBinary(nestedArrays(50, 1)));
    EXPECT_TRUE(PropertyList::checkBinary(nestedArrays(8, 2)));
    QString error;
    // maxDepth + 5 levels is over the depth bound, and 40 levels of width 2 would need about 2^40
    // visits, so both fail with their own reasons.
    EXPECT_FALSE(PropertyList::checkBinary(nestedArrays(PropertyList::maxDepth + 5, 1), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("deep"))) << error.toStdString();
    EXPECT_FALSE(PropertyList::checkBinary(nestedArrays(40, 2), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("expands"))) << error.toStdString();
}

// The "shareData" subdirectory does not exist in the fresh temporary directory, so the first
// assertion also needs the writer to create it.
TEST(KeyedArchive, FilesAreWrittenWholeWithMode0600)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shareData/UserCityIDArray.archive"));
    auto city = makeCity();
    ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(city.get(), path));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Masking with 0777 drops the file-type bits, leaving only the permission bits, which must
    // allow the owner alone to read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QString error;
    auto back = std::dynamic_pointer_cast<TestCity>(KeyedUnarchiver::unarchiveObjectWithFile(path, kCity, &error));
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->name, city->name);

    // A value root replaces the file; a failed archive leaves the old file alone.
    const QVariantList archives{KeyedArchiver::archivedDataWithRootObject(city)};
    // An object archive at the path is replaced by a value archive. The QPoint write then fails,
    // and the read-back shows the earlier file still whole.
    ASSERT_TRUE(KeyedArchiver::archiveRootValueToFile(archives, path));
    EXPECT_FALSE(KeyedArchiver::archiveRootValueToFile(QVariant::fromValue(QPoint(1, 1)), path));
    bool ok = false;
    EXPECT_EQ(KeyedUnarchiver::unarchiveValueWithFile(path, &ok).toList(), archives);
    EXPECT_TRUE(ok);

    // A missing file fails through both the object and the value reader: the first sets an error,
    // the second clears ok.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithFile(dir.filePath(QStringLiteral("missing")), kCity, &error));
    EXPECT_FALSE(error.isEmpty());
    KeyedUnarchiver::unarchiveValueWithFile(dir.filePath(QStringLiteral("missing")), &ok);
    EXPECT_FALSE(ok);
}

// ---- archives that share objects, and large ones ----------------------------------------

namespace {

// A keyed archive put together by hand, for shapes the archiver never writes.
class HandMadeArchive {
public:
    // Index 0 becomes "$null" and index 1 becomes the NSArray class description that every array
    // added later refers to.
    HandMadeArchive()
    {
        plist_array_append_item(m_objects.get(), plist_new_string("$null"));
        plist_t cls = plist_new_dict();
        plist_dict_set_item(cls, "$classname", plist_new_string("NSArray"));
        plist_t classes = plist_new_array();
        plist_array_append_item(classes, plist_new_string("NSArray"));
        plist_array_append_item(classes, plist_new_string("NSObject"));
        plist_dict_set_item(cls, "$classes", classes);
        m_arrayClass = add(cls);
    }

    // The UID is the array size before appending, which is the index the node takes. m_objects
    // takes ownership of the node.
    uint64_t add(plist_t node)
    {
        const uint64_t uid = plist_array_get_size(m_objects.get());
        plist_array_append_item(m_objects.get(), node);
        return uid;
    }

    // Repeating a UID in elements is how shared references are built, which the archiver itself
    // never writes this way.
    uint64_t addArray(const std::vector<uint64_t>& elements)
    {
        plist_t array = plist_new_dict();
        plist_dict_set_item(array, "$class", plist_new_uid(m_arrayClass));
        plist_t refs = plist_new_array();
        for (uint64_t uid : elements)
            plist_array_append_item(refs, plist_new_uid(uid));
        plist_dict_set_item(array, "NS.objects", refs);
        return add(array);
    }

    // The objects array is released into the archive dictionary, so the builder cannot be used
    // after this call.
    QByteArray finish(uint64_t root)
    {
        PropertyList::Node archive(plist_new_dict());
        plist_dict_set_item(archive.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_dict_set_item(archive.get(), "$version", plist_new_uint(100000));
        plist_t top = plist_new_dict();
        plist_dict_set_item(top, "root", plist_new_uid(root));
        plist_dict_set_item(archive.get(), "$top", top);
        plist_dict_set_item(archive.get(), "$objects", m_objects.release());
        return PropertyList::toBinary(archive.get());
    }

private:
    // The "$objects" array, owned by the Node until finish hands it over.
    PropertyList::Node m_objects{plist_new_array()};
    uint64_t m_arrayClass = 0;
};

// `levels` arrays below the root, each array holding the next one `width` times.
QByteArray arrayLadder(int levels, int width)
{
    HandMadeArchive archive;
    // The bottom level is an empty array. Each further level holds `width` references to the one
    // below, and the last one built becomes the root. Example: arrayLadder(2, 2) holds "$null",
    // the class, [] at 2, [2, 2] at 3 and [3, 3] at 4, with root 4.
    uint64_t next = archive.addArray({});
    for (int i = 0; i < levels; ++i)
        next = archive.addArray(std::vector<uint64_t>(size_t(width), next));
    return archive.finish(next);
}

// A record that reads the same kind of value under two keys with different allowed classes,
// so that an archive can point both keys at one object: "any*" accept cities and stations,
// "station*" stations alone. The keys are read in the order below.
class TestHolder : public Codable {
public:
    // Each pair of members is read under keys with different allowed sets, so an edited archive
    // can make two keys share one object.
    CodablePtr any, station;
    QList<CodablePtr> anyList, stationList;
    CodablePtr anyArchive, stationArchive;

    QString className() const override { return QStringLiteral("QBTestHolder"); }
    void encodeWithCoder(KeyedArchiver& c) const override
    {
        c.encodeObject(any.get(), QStringLiteral("any"));
        c.encodeObject(station.get(), QStringLiteral("station"));
        c.encodeObjects(anyList, QStringLiteral("anyList"));
        c.encodeObjects(stationList, QStringLiteral("stationList"));
        c.encodeArchivedObject(anyArchive.get(), QStringLiteral("anyArchive"));
        c.encodeArchivedObject(stationArchive.get(), QStringLiteral("stationArchive"));
    }
    // "any" is decoded before "station". A city accepted under the first key is therefore met
    // again under the second, where it must be checked against the station set instead of being
    // returned from what was already decoded.
    bool initWithCoder(KeyedUnarchiver& c) override
    {
        const QStringList anyClasses{QStringLiteral("QBTestCity"), QStringLiteral("QBTestStation")};
        const QStringList stationClasses{QStringLiteral("QBTestStation")};
        any = c.decodeObject(QStringLiteral("any"), anyClasses);
        station = c.decodeObject(QStringLiteral("station"), stationClasses);
        anyList = c.decodeObjects(QStringLiteral("anyList"), anyClasses);
        stationList = c.decodeObjects(QStringLiteral("stationList"), stationClasses);
        anyArchive = c.decodeArchivedObject(QStringLiteral("anyArchive"), anyClasses);
        stationArchive = c.decodeArchivedObject(QStringLiteral("stationArchive"), stationClasses);
        return true;
    }
};

// Registered at static initialisation like the other test records.
const bool g_holderRegistered = KeyedUnarchiver::registerClass<TestHolder>(QStringLiteral("QBTestHolder"));

// The archive of `holder` with the reference under `to` replaced by the one under `from`.
QByteArray pointKeyAt(const TestHolder& holder, const char* to, const char* from)
{
    // Copies the UID, so both keys refer to the same object. This covers a single object, the
    // NSArray of a list, and the data of a nested archive.
    return editArchive(KeyedArchiver::archivedDataWithRootObject(&holder), [&](plist_t root) {
        plist_t record = objectAt(root, 1);
        plist_dict_set_item(record, to, plist_copy(plist_dict_get_item(record, from)));
    });
}

} // namespace

TEST(KeyedArchive, ObjectsSharedAtEveryLevelAreDecodedOnce)
{
    // About a kilobyte that reads as 2^40 arrays when every reference is followed anew.
    const QByteArray shared = arrayLadder(40, 2);
    // 40 levels of width 2 take only 43 objects, which keeps the archive small.
    EXPECT_LT(shared.size(), 2048);
    bool ok = false;
    QString error;
    // Succeeding at all shows that shared arrays are decoded once and reused; following each
    // reference anew would need about 2^40 steps.
    QVariant level = KeyedUnarchiver::unarchiveValue(shared, &ok, &error);
    ASSERT_TRUE(ok) << error.toStdString();
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const QVariantList list = level.toList();
        ASSERT_EQ(list.size(), 2);
        // The second element at each level must also be the decoded list, not a placeholder.
        ASSERT_EQ(list[1].typeId(), QMetaType::QVariantList);
        level = list[0];
    }
    ASSERT_EQ(level.typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(level.toList().isEmpty());

    // A long chain decodes up to the nesting bound and is refused beyond it.
    EXPECT_TRUE(KeyedUnarchiver::unarchiveValue(arrayLadder(100, 1), &ok).isValid());
    EXPECT_TRUE(ok);
    EXPECT_FALSE(KeyedUnarchiver::unarchiveValue(arrayLadder(300, 1), &ok, &error).isValid());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains(QStringLiteral("too deep"))) << error.toStdString();
}

TEST(KeyedArchive, ObjectsMetAgainAreCheckedAtEachCallSite)
{
    TestHolder holder;
    holder.any = makeCity();
    holder.station = makeStation(QStringLiteral("S"), QStringLiteral("station"));
    holder.anyList = {makeCity()};
    holder.stationList = {makeStation(QStringLiteral("L"), QStringLiteral("listed"))};
    holder.anyArchive = makeCity();
    holder.stationArchive = makeStation(QStringLiteral("N"), QStringLiteral("nested"));
    const QStringList kHolder{QStringLiteral("QBTestHolder")};

    QString error;
    auto back = KeyedUnarchiver::unarchive<TestHolder>(KeyedArchiver::archivedDataWithRootObject(&holder), kHolder, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_TRUE(std::dynamic_pointer_cast<TestCity>(back->any));
    EXPECT_TRUE(std::dynamic_pointer_cast<TestCity>(back->anyArchive));

    // A city read first where cities are allowed, then again through a key for stations.
    const struct {
        const char* key;
        const char* sharing;
    } refused[] = {{"station", "any"}, {"stationList", "anyList"}, {"stationArchive", "anyArchive"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.key);
        EXPECT_FALSE(KeyedUnarchiver::unarchive<TestHolder>(pointKeyAt(holder, c.key, c.sharing), kHolder, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("QBTestCity is not allowed"))) << error.toStdString();
    }

    // Stations under both keys are allowed at both and come back as one object.
    holder.any = holder.station;
    holder.anyList = holder.stationList;
    holder.anyArchive = holder.stationArchive;
    const struct {
        const char* key;
        const char* sharing;
        // Checks pointer identity: the object shared by both keys must decode once and be handed
        // to both.
        std::function<bool(const TestHolder&)> same;
    } accepted[] = {
        {"station", "any", [](const TestHolder& h) { return h.station && h.station == h.any; }},
        {"stationList", "anyList",
         [](const TestHolder& h) { return h.stationList.size() == 1 && h.stationList == h.anyList; }},
        {"stationArchive", "anyArchive",
         [](const TestHolder& h) { return h.stationArchive && h.stationArchive == h.anyArchive; }},
    };
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.key);
        back = KeyedUnarchiver::unarchive<TestHolder>(pointKeyAt(holder, c.key, c.sharing), kHolder, &error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_TRUE(c.same(*back));
    }
}

TEST(KeyedArchive, ArchivesOfAHundredThousandElementsDecode)
{
    constexpr int kCount = 100000;
    QVariantList values;
    values.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        values.append(i % 2 ? QVariant(QStringLiteral("value %1").arg(i)) : QVariant(qint64(i)));
    bool ok = false;
    QString error;
    EXPECT_EQ(KeyedUnarchiver::unarchiveValue(KeyedArchiver::archivedDataWithRootValue(values), &ok, &error), values);
    EXPECT_TRUE(ok) << error.toStdString();

    // Records (fewer: libplist takes long to write many dictionaries, not to read them).
    constexpr int kRecords = 20000;
    QList<std::shared_ptr<TestStation>> stations;
    stations.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i)
        stations.append(makeStation(QString::number(i), QString()));
    // Names are null, so every record's name key refers to "$null".
    const QByteArray records = KeyedArchiver::archivedDataWithRootObjects(stations);
    const auto back = KeyedUnarchiver::unarchiveList<TestStation>(records, {QStringLiteral("QBTestStation")}, &ok, &error);
    ASSERT_TRUE(ok) << error.toStdString();
    ASSERT_EQ(back.size(), kRecords);
    for (int i : {0, 1, kRecords / 2, kRecords - 1}) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(back[i]);
        EXPECT_EQ(back[i]->code, QString::number(i));
        EXPECT_TRUE(back[i]->name.isNull());
    }
}

namespace {

// A hand-written binary keyed archive of none whose "$objects" holds `count` references to
// one "$null" string: megabytes on disk, but a million objects once read.
QByteArray archiveOfNulls(quint32 count)
{
    QByteArray out("bplist00");
    QList<quint32> offsets;
    auto object = [&] { offsets.append(quint32(out.size())); };
    auto ascii = [&](const char* text) {
        object();
        const int n = int(qstrlen(text));
        // Short ASCII strings keep their length in the marker's low four bits; 15 or more
        // characters need 0x5F followed by a one-byte integer (0x10) holding the length.
        // "NSKeyedArchiver", at 15 characters, takes the long form.
        if (n < 15)
            out.append(char(0x50 | n));
        else
            out.append(char(0x5F)).append(char(0x10)).append(char(n));
        out.append(text);
    };
    auto put32 = [&](quint32 v) { out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v)); };
    object(); // 0: the root dictionary, keys 1-4, values 5, 6, 7, 10
    out.append(char(0xD4)).append("\x01\x02\x03\x04\x05\x06\x07\x0A", 8);
    ascii("$archiver"); // 1
    ascii("$version");  // 2
    ascii("$top");      // 3
    ascii("$objects");  // 4
    ascii("NSKeyedArchiver"); // 5
    object(); // 6: 100000
    // Integer marker 0x12 means a 4-byte big-endian value follows.
    out.append(char(0x12));
    put32(100000);
    object(); // 7: {"root": UID 0}
    out.append(char(0xD1)).append(char(8)).append(char(9));
    ascii("root"); // 8
    object();      // 9: UID 0
    // A one-byte UID holding 0, so the root is object 0 of "$objects", which is "$null".
    out.append(char(0x80)).append(char(0));
    object(); // 10: the objects, all of them object 11
    // 0xAF marks an array whose count follows as a separate integer, here 4 bytes long, because
    // the count does not fit in four bits.
    out.append(char(0xAF)).append(char(0x12));
    put32(count);
    out.append(QByteArray(qsizetype(count), char(11)));
    ascii("$null"); // 11
    const quint32 table = quint32(out.size());
    for (quint32 o : offsets)
        put32(o);
    // Trailer: 4-byte offsets and 1-byte object references, so every entry written above as byte
    // 11 refers to the "$null" string.
    out.append(QByteArray(6, '\0')).append(char(4)).append(char(1));
    auto put64 = [&](quint64 v) {
        for (int shift = 56; shift >= 0; shift -= 8)
            out.append(char(v >> shift));
    };
    put64(quint64(offsets.size()));
    put64(0);
    put64(table);
    return out;
}

} // namespace

TEST(KeyedArchive, ArchivesOfTooManyObjectsAreRefused)
{
    bool ok = false;
    QString error;
    // A million objects is the most an archive may hold.
    KeyedUnarchiver::unarchiveValue(archiveOfNulls(1000000), &ok, &error);
    EXPECT_TRUE(ok) << error.toStdString();
    // One more object is refused before decoding, with an error saying the archive has more than
    // the limit.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveValue(archiveOfNulls(1000001), &ok, &error).isValid());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains(QStringLiteral("more than"))) << error.toStdString();
    bool decoded = true;
    // The object and object-list entry points refuse the same archive; decoded starts true so its
    // clearing can be seen.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObject(archiveOfNulls(1000001), kCity, &error));
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjects(archiveOfNulls(1000001), kCity, &decoded).isEmpty());
    EXPECT_FALSE(decoded);
}
