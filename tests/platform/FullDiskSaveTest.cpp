// Saves that meet a full disk. A file size limit (RLIMIT_FSIZE, with SIGXFSZ ignored) cuts a
// write short exactly as a full file system does, a few kilobytes in, and needs no root: each
// save must then say it failed, keep the earlier file byte for byte, leave nothing behind and
// name the file in the log, and the content must land once there is room again.
#include "platform/foundation/AppGroupMessageChannel.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/StoredIdentifier.h"

#include "tests/support/ChildTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

using namespace platform;

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Ten notices with bodies of a few hundred characters (each its own, since a property list
// stores a repeated string once): a save of some kilobytes, past the limit below and within the
// 16 KiB that Qt's file buffer takes before it writes, where a short write used to go unseen.
QVariantList notices()
{
    QVariantList list;
    for (int i = 0; i < 10; ++i)
        list.append(QVariantMap{{QStringLiteral("id"), QStringLiteral("notice-%1").arg(i)},
                                {QStringLiteral("body"), QString(300, QChar(0x6E00 + i))}});
    return list;
}

constexpr qsizetype kQtFileBuffer = 16 * 1024;

// Limits the size of any file this process writes until it goes; writes past the limit fail
// with EFBIG after writing what fits.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit cut = m_old;
        cut.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &cut) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

constexpr rlim_t kLimit = 4096;

} // namespace

TEST(FullDiskSave, EverySaveCutShortFailsKeepsTheEarlierFileAndLandsOnceThereIsRoom)
{
    if (qbtest::ranInFreshProcess())
        return;
    qbtest::LogCapture log;
    UserDefaults& defaults = UserDefaults::standard();
    const QString cities = QStringLiteral("cities");
    defaults.setObject(QVariantList{QStringLiteral("101010100"), QStringLiteral("101090101")}, cities);
    ASSERT_TRUE(defaults.synchronize());
    const QString defaultsFile = defaults.filePath();
    const QByteArray defaultsBefore = contentOf(defaultsFile);
    ASSERT_FALSE(defaultsBefore.isEmpty());
    ASSERT_LT(defaultsBefore.size(), qsizetype(kLimit));

    // The phone's followed lists reach the watch as keyed archives in the app-group folder.
    AppGroupMessageChannel channel(QStringLiteral("group.com.mero.Quellbreeze"), QStringLiteral("shareData"));
    const QString list = QStringLiteral("UserCityIDArray");
    const QString other = QStringLiteral("UserPurifyIDArray");
    ASSERT_TRUE(channel.passMessageObject(QVariantList{QByteArray("city")}, list));
    const QString archiveFile = channel.filePathForIdentifier(list);
    const QByteArray archiveBefore = contentOf(archiveFile);
    ASSERT_FALSE(archiveBefore.isEmpty());
    const QStringList defaultsFolder = filesIn(QFileInfo(defaultsFile).absolutePath());
    const QStringList archiveFolder = filesIn(channel.messageDirectory());

    const QVariantList longList = notices();
    QVariantList longArchives;
    for (const QVariant& notice : longList)
        longArchives.append(KeyedArchiver::archivedDataWithRootValue(notice));
    QVariantMap after = defaults.dictionaryRepresentation();
    after.insert(QStringLiteral("notices"), longList);
    for (const qsizetype size : {PropertyList::toBinary(PropertyList::fromVariant(after).get()).size(),
                                 KeyedArchiver::archivedDataWithRootValue(longArchives).size()}) {
        ASSERT_GT(size, qsizetype(kLimit));
        ASSERT_LT(size, kQtFileBuffer);
    }
    {
        FileSizeLimit limit(kLimit);
        ASSERT_TRUE(limit.isSet());
        defaults.setObject(longList, QStringLiteral("notices"));
        EXPECT_FALSE(defaults.synchronize());
        EXPECT_FALSE(KeyedArchiver::archiveRootValueToFile(longArchives, archiveFile));
        EXPECT_FALSE(channel.passMessageObject(longArchives, list));
        // A list cleared after its write failed must not come back with the next write.
        EXPECT_FALSE(channel.passMessageObject(longArchives, QStringLiteral("ExtPhoneXMPPID")));
        channel.clearMessageContentsForIdentifier(QStringLiteral("ExtPhoneXMPPID"));
        qbtest::settle(); // the coalesced write of the change fails the same way
    }

    EXPECT_EQ(contentOf(defaultsFile), defaultsBefore);
    EXPECT_EQ(contentOf(archiveFile), archiveBefore);
    EXPECT_EQ(filesIn(QFileInfo(defaultsFile).absolutePath()), defaultsFolder);
    EXPECT_EQ(filesIn(channel.messageDirectory()), archiveFolder);
    for (const QString& file : {defaultsFile, archiveFile})
        EXPECT_FALSE(qbtest::LogCapture::lines({file}).isEmpty()) << qbtest::LogCapture::text().toStdString();
    // What the user did is still there to be read.
    EXPECT_EQ(defaults.arrayForKey(QStringLiteral("notices")), longList);

    // With room again, the next save writes what was pending, with no change in between; the
    // channel writes its unwritten message before the next one.
    ASSERT_TRUE(defaults.synchronize());
    const PropertyList::Node saved = PropertyList::parseBinary(contentOf(defaultsFile));
    ASSERT_TRUE(saved);
    const QVariantMap savedValues = PropertyList::toVariant(saved.get()).toMap();
    EXPECT_EQ(savedValues.value(QStringLiteral("notices")).toList(), longList);
    EXPECT_EQ(savedValues.value(cities).toList().size(), 2);

    ASSERT_TRUE(channel.passMessageObject(QVariantList{QByteArray("purifier")}, other));
    EXPECT_EQ(channel.messageWithIdentifier(list).toList(), longArchives);
    EXPECT_EQ(channel.messageWithIdentifier(other).toList(), (QVariantList{QByteArray("purifier")}));
    EXPECT_FALSE(QFileInfo::exists(channel.filePathForIdentifier(QStringLiteral("ExtPhoneXMPPID"))));
}

// The push service's device id and the feedback client id: one made while nothing can be written
// is the one kept, and saved once there is room.
TEST(FullDiskSave, AnInstallationIdMadeOnAFullDiskStaysTheSameAndIsSavedLater)
{
    if (qbtest::ranInFreshProcess())
        return;
    const QString file = Paths::library() + QStringLiteral("/PushService/deviceid");
    QString id;
    {
        FileSizeLimit limit(8);
        ASSERT_TRUE(limit.isSet());
        id = StoredIdentifier::loadOrMake(QStringLiteral("PushService"), QStringLiteral("deviceid"));
        EXPECT_EQ(id.size(), 32);
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(StoredIdentifier::loadOrMake(QStringLiteral("PushService"), QStringLiteral("deviceid")), id);
    }
    EXPECT_EQ(StoredIdentifier::loadOrMake(QStringLiteral("PushService"), QStringLiteral("deviceid")), id);
    EXPECT_EQ(contentOf(file), id.toUtf8());
}
