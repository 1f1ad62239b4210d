// The hand-off of the followed lists to the watch through the app-group folder: the files,
// their survival across processes, the change notice another process sees, and decoding
// with the allowed classes only.

#include "core/AppGroupDataWormhole.h"

#include "weather/CityWoeID.h"
#include "weather/WeatherParameters.h"

#include "platform/foundation/Paths.h"

#include "tests/support/ChildTest.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using platform::AppGroupMessageChannel;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

// Builds one archived city record: the given id and name, the fixed zipcode "050000", and a
// default air-quality station only when stationId is given. Because the zipcode is fixed, every
// expected reader line has "050000" in its fourth column.
QByteArray cityArchive(int64_t id, const char* name, const char* stationId = nullptr)
{
    auto city = std::make_shared<CityWoeID>();
    city->setIntegerID(id);
    city->setName(QString::fromUtf8(name));
    city->setZipcode(QStringLiteral("050000"));
    // With no station id the city has no default point, so printCityList prints "-" in the last
    // column, as in "CITY 110000 北京 050000 -".
    if (stationId) {
        auto station = std::make_shared<AQIPoint>();
        station->setPointID(QString::fromLatin1(stationId));
        city->setDefaultAQIPoint(station);
    }
    // These bytes are what passWormholeCityIDArray takes as one list element, one archive per
    // city.
    return KeyedArchiver::archivedDataWithRootObject(city);
}

// The file the phone side is expected to write for the city list; the tests check its existence,
// permissions and bytes directly rather than only through the channel.
QString cityFile()
{
    return platform::Paths::groupContainer() + QStringLiteral("/shareData/UserCityIDArray.archive");
}

// What the watch side does with a city list message: every element decoded with the
// allowed classes only, one line per element.
void printCityList(const QVariant& message)
{
    // Anything that is not a list prints "NOLIST" and no CITY lines. That includes the invalid
    // QVariant returned once the file is gone.
    if (message.typeId() != QMetaType::QVariantList) {
        printf("NOLIST\n");
        return;
    }
    for (const QVariant& element : message.toList()) {
        // Decoding is limited to CityWoeID::archiveClasses(). An element whose archived root is
        // another class comes back null, which is why the WeatherParameters element prints "CITY
        // refused".
        const auto city = KeyedUnarchiver::unarchive<CityWoeID>(element.toByteArray(), CityWoeID::archiveClasses());
        // A refused element does not end the loop, so the lines keep the order and count of the
        // list elements.
        if (!city) {
            printf("CITY refused\n");
            continue;
        }
        // The int64_t id is cast to long long so it matches %lld. Example: cityArchive(130100,
        // "石家庄", "1001A") prints "CITY 130100 石家庄 050000 1001A".
        printf("CITY %lld %s %s %s\n", static_cast<long long>(city->integerID()), city->name().toUtf8().constData(),
               city->zipcode().toUtf8().constData(),
               city->defaultAQIPoint() ? city->defaultAQIPoint()->pointID().toUtf8().constData() : "-");
    }
}

} // namespace

// ---- helpers run as the watch, in a child process ---------------------------------------

TEST(AppGroupDataWormholeReader, DISABLED_ReadCityList)
{
    // Tests prefixed DISABLED_ are skipped in an ordinary gtest run. The phone-side tests start
    // them as child processes by full name. The channel uses the same group and "shareData" folder
    // that the phone side writes, so it reads the parent's file.
    AppGroupMessageChannel channel(QStringLiteral("group.com.mero.Quellbreeze"), QStringLiteral("shareData"));
    printCityList(channel.messageWithIdentifier(QStringLiteral("UserCityIDArray")));
    // The flush matters because stdout is a pipe to the parent: buffered lines could otherwise be
    // held back from the parent's reads.
    fflush(stdout);
}

TEST(AppGroupDataWormholeReader, DISABLED_WatchCityList)
{
    AppGroupMessageChannel channel(QStringLiteral("group.com.mero.Quellbreeze"), QStringLiteral("shareData"));
    int received = 0;
    // Every notice is counted and printed. The parent expects "RECEIVED 1", so a single write must
    // produce exactly one delivery by the time the child ends.
    channel.listenForMessageWithIdentifier(QStringLiteral("UserCityIDArray"), [&](const QVariant& message) {
        ++received;
        printCityList(message);
        fflush(stdout);
    });
    // READY is printed only after the listener is registered, and the parent writes only after
    // seeing it, so the notice cannot fall before the listener exists.
    printf("READY\n");
    fflush(stdout);
    // If no notice comes within 20 s the child still prints "RECEIVED 0" and exits, so the
    // parent's checks fail instead of waiting forever.
    qbtest::waitUntil([&] { return received > 0; }, 20000);
    printf("RECEIVED %d\n", received);
    fflush(stdout);
}

// ---- the phone side ---------------------------------------------------------------------

TEST(AppGroupDataWormhole, WritesOneFilePerListIntoTheSharedFolder)
{
    // The wormhole is a shared instance: a second call must return the same pointer, and its
    // channel must point at the group container's "shareData" folder.
    auto wormhole = AppGroupDataWormhole::sharedAppGroupDataWormhole();
    ASSERT_TRUE(wormhole);
    EXPECT_EQ(AppGroupDataWormhole::sharedAppGroupDataWormhole(), wormhole);
    ASSERT_TRUE(wormhole->wormhole());
    EXPECT_EQ(wormhole->wormhole()->messageDirectory(), platform::Paths::groupContainer() + QStringLiteral("/shareData"));

    // Two elements: one with a station, and one with a negative id and no station. Both must
    // survive the round trip as separate list entries.
    wormhole->passWormholeCityIDArray(QList<QByteArray>{cityArchive(130100, "石家庄", "1001A"), cityArchive(-1, "某地")});
    ASSERT_TRUE(QFile::exists(cityFile()));
    // Both the group-read and other-read bits must be clear, so only the owner may read the file.
    EXPECT_EQ(QFileInfo(cityFile()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0) << "private to the user";

    // The message comes back as a list of byte arrays, and each element is decoded on its own with
    // the allowed classes.
    const QVariant message = wormhole->wormhole()->messageWithIdentifier(QStringLiteral("UserCityIDArray"));
    ASSERT_EQ(message.typeId(), QMetaType::QVariantList);
    ASSERT_EQ(message.toList().size(), 2);
    const auto first = KeyedUnarchiver::unarchive<CityWoeID>(message.toList().at(0).toByteArray(), CityWoeID::archiveClasses());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->integerID(), 130100);
    ASSERT_TRUE(first->defaultAQIPoint());
    EXPECT_EQ(first->defaultAQIPoint()->pointID(), QStringLiteral("1001A"));

    // Purifiers go to their own file; a new write replaces the old one.
    const QByteArray purifier = KeyedArchiver::archivedDataWithRootValue(QStringLiteral("purifier"));
    wormhole->passWormholePurifyDeviceIDArray(QList<QByteArray>{purifier});
    // A size of 2 rather than 3 after two writes shows that each write replaces the file instead
    // of appending to it.
    wormhole->passWormholePurifyDeviceIDArray(QList<QByteArray>{purifier, purifier});
    const QVariant purifiers = wormhole->wormhole()->messageWithIdentifier(QStringLiteral("UserPurifyIDArray"));
    EXPECT_EQ(purifiers.toList().size(), 2);
    EXPECT_TRUE(QFile::exists(platform::Paths::groupContainer() + QStringLiteral("/shareData/UserPurifyIDArray.archive")));

    // The phone's XMPP name is not handed over.
    wormhole->passWormholePhoneXmppUDID(QStringLiteral("phone-udid"));
    // Handing over the phone's XMPP id must leave no "extPhoneXMPPID" file behind.
    EXPECT_FALSE(QFile::exists(platform::Paths::groupContainer() + QStringLiteral("/shareData/extPhoneXMPPID.archive")));
}

TEST(AppGroupDataWormhole, EmptyListIsSentAndNoneClears)
{
    auto wormhole = AppGroupDataWormhole::sharedAppGroupDataWormhole();
    // An empty list is still written: the file exists and reads back as an empty list, not as an
    // invalid value.
    wormhole->passWormholeCityIDArray(QList<QByteArray>{});
    ASSERT_TRUE(QFile::exists(cityFile()));
    const QVariant message = wormhole->wormhole()->messageWithIdentifier(QStringLiteral("UserCityIDArray"));
    EXPECT_EQ(message.typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(message.toList().isEmpty());

    // nullopt deletes the file. The read then gives an invalid QVariant, which is different from
    // the empty list above.
    wormhole->passWormholeCityIDArray(std::nullopt);
    EXPECT_FALSE(QFile::exists(cityFile()));
    EXPECT_FALSE(wormhole->wormhole()->messageWithIdentifier(QStringLiteral("UserCityIDArray")).isValid());
}

TEST(AppGroupDataWormhole, AnotherProcessReadsTheListWithTheAllowedClassesOnly)
{
    auto wormhole = AppGroupDataWormhole::sharedAppGroupDataWormhole();
    // The third element is another kind of record: the reader refuses it.
    const QByteArray foreign = KeyedArchiver::archivedDataWithRootObject(std::make_shared<WeatherParameters>());
    // The third element is archived from another class, so only the first two decode.
    wormhole->passWormholeCityIDArray(QList<QByteArray>{cityArchive(130100, "石家庄", "1001A"), cityArchive(110000, "北京"), foreign});

    // The child process reads only the file on disk, so this shows the list persists beyond the
    // writing process.
    const qbtest::ChildTestResult child = qbtest::runChildTest(QStringLiteral("AppGroupDataWormholeReader.DISABLED_ReadCityList"));
    ASSERT_TRUE(child.finished);
    const QString out = child.output;
    // contains() is used instead of equality because gtest's own lines are mixed into the output.
    // The three CITY lines must appear together and in list order.
    EXPECT_TRUE(out.contains(QStringLiteral("CITY 130100 石家庄 050000 1001A\nCITY 110000 北京 050000 -\nCITY refused\n")))
        << out.toStdString();
}

TEST(AppGroupDataWormhole, AnotherProcessIsToldOfEveryWrite)
{
    // The child is started before any write, so it has to learn of the write through the change
    // notice rather than by reading at start-up.
    std::unique_ptr<QProcess> child = qbtest::startChildTest(QStringLiteral("AppGroupDataWormholeReader.DISABLED_WatchCityList"));
    QString out;
    // Output may arrive in pieces, so each poll waits up to 50 ms, appends whatever is readable,
    // and searches the accumulated text for READY.
    ASSERT_TRUE(qbtest::waitUntil([&] {
        child->waitForReadyRead(50);
        out += QString::fromUtf8(child->readAllStandardOutput());
        return out.contains(QStringLiteral("READY"));
    }, 30000));

    AppGroupDataWormhole::sharedAppGroupDataWormhole()->passWormholeCityIDArray(QList<QByteArray>{cityArchive(320100, "南京")});
    // The child ends once its listener has fired or after its own 20 s wait; the remaining output
    // is read only after it finishes.
    ASSERT_TRUE(child->waitForFinished(30000));
    out += QString::fromUtf8(child->readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("CITY 320100 南京 050000 -\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("RECEIVED 1"))) << out.toStdString();
}

TEST(AppGroupDataWormhole, MessagesFromTheWatchChangeNothing)
{
    auto wormhole = AppGroupDataWormhole::sharedAppGroupDataWormhole();
    wormhole->passWormholeCityIDArray(QList<QByteArray>{cityArchive(130100, "石家庄")});
    // Snapshot of the city file before the watch writes. It is empty if the file cannot be opened.
    const QByteArray before = [] {
        QFile f(cityFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // As the watch would write them.
    AppGroupMessageChannel watch(QStringLiteral("group.com.mero.Quellbreeze"), QStringLiteral("shareData"));
    // Waiting for the watch's own notice gives pending notices in this process a chance to be
    // delivered before the bytes are compared.
    int told = 0;
    watch.listenForMessageWithIdentifier(QStringLiteral("extPhoneXMPPID"), [&](const QVariant&) { ++told; });
    ASSERT_TRUE(watch.passMessageObject(QStringLiteral("watch-udid"), QStringLiteral("extPhoneXMPPID")));
    // Lists written under the ext-prefixed names must not change the phone's UserCityIDArray file,
    // which is checked byte for byte below.
    ASSERT_TRUE(watch.passMessageObject(QVariantList{}, QStringLiteral("extUserCityIDArray")));
    ASSERT_TRUE(watch.passMessageObject(QVariantList{}, QStringLiteral("extUserPurifyIDArray")));
    EXPECT_TRUE(qbtest::waitUntil([&] { return told > 0; }));

    QFile after(cityFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    // The watch's own message stays readable under its identifier.
    EXPECT_EQ(watch.messageWithIdentifier(QStringLiteral("extPhoneXMPPID")).toString(), QStringLiteral("watch-udid"));
}
