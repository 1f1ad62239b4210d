// Replays the committed corpus and a fixed set of generated mutations of it through every
// fuzz target under the normal build. A target aborts on a broken invariant, so a failure
// here is a crash of the test program (ctest reports it with the input's name printed just
// before).

#include "tests/fuzz/FuzzTargets.h"

#include "ble/ControllerFrame.h"
#include "registry/RemoteMessageMgr.h"
#include "registry/RemotePushNoticeCommunicatMgr.h"

#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListFile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>

namespace {

struct Input {
    QString name;
    QByteArray bytes;
};

QList<Input> corpus(const QString& target)
{
    QList<Input> inputs;
    const QDir dir(qbtest::sourceDir() + QStringLiteral("/tests/fuzz/corpus/") + target);
    for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(file));
        if (f.open(QIODevice::ReadOnly))
            inputs.append({file, f.readAll()});
    }
    return inputs;
}

const QByteArray kDictionary[] = {
    ":", ":{", "{", "}", "[", "]", "\"", "\\", "\\u0000", "\\ud800", ",", "null", "true", "1e999", "-0",
    "9223372036854775808", "65535", "\"ver\":", "\"details\":", "\"command\":", "\"result\":1", "\"body\":",
    "vextora-command", "cleanerState", "productInfoRes", "factoryConfigRes", "debugInfoRes", "productSN",
    "\xff", "\xc3", "\xe7\xbd\x91", QByteArray("\0", 1), "1e300", "-1e300", "\"data\":", "\"id\":",
    "<item>", "</channel>", "<!ENTITY", "bplist00", "$objects", "$class", QByteArray::fromHex("FFFFFFFF"),
    QByteArray::fromHex("00A0"), QByteArray::fromHex("20A0"), QByteArray::fromHex("000003EC"),
};

QByteArray mutate(QByteArray b, QRandomGenerator& rng)
{
    const int steps = 1 + int(rng.bounded(4));
    for (int s = 0; s < steps; ++s) {
        const qsizetype n = b.size();
        const qsizetype at = n ? qsizetype(rng.bounded(int(n))) : 0;
        switch (rng.bounded(7)) {
        case 0: // flip a bit
            if (n)
                b[at] = char(b[at] ^ (1 << rng.bounded(8)));
            break;
        case 1: // an interesting byte
            if (n)
                b[at] = char(QByteArray::fromHex("00017F80FFC0E0F0")[int(rng.bounded(8))]);
            break;
        case 2: // truncate
            b.truncate(at);
            break;
        case 3: // insert a dictionary token
            b.insert(at, kDictionary[rng.bounded(int(std::size(kDictionary)))]);
            break;
        case 4: // duplicate a chunk
            if (n)
                b.insert(at, b.mid(at, 1 + qsizetype(rng.bounded(int(qMin<qsizetype>(64, n - at))))));
            break;
        case 5: // delete a chunk
            if (n)
                b.remove(at, 1 + qsizetype(rng.bounded(int(qMin<qsizetype>(16, n - at)))));
            break;
        default: // overwrite with random bytes
            for (qsizetype i = at; i < qMin(n, at + 4); ++i)
                b[i] = char(rng.bounded(256));
            break;
        }
    }
    return b;
}

// Gives a mutated frame a correct CRC again, so that mutations reach the payload decoders.
QByteArray withValidCrc(QByteArray b)
{
    if (b.size() < 20)
        return b;
    const uint32_t length = (uint32_t(uint8_t(b[16])) << 24) | (uint32_t(uint8_t(b[17])) << 16)
        | (uint32_t(uint8_t(b[18])) << 8) | uint8_t(b[19]);
    if (uint64_t(length) + 20 > uint64_t(b.size()) || length + 16 > 0xFFFF)
        return b;
    const uint16_t crc = ControllerFrameCRC16(reinterpret_cast<const uint8_t*>(b.constData()) + 4, uint16_t(length + 16));
    b[2] = char(crc >> 8);
    b[3] = char(crc & 0xFF);
    return b;
}

void replay(const QString& targetName, const std::function<void(const uint8_t*, size_t)>& target,
            const std::function<QByteArray(QByteArray)>& finish, int mutationsPerSeed)
{
    const QList<Input> seeds = corpus(targetName);
    ASSERT_FALSE(seeds.isEmpty()) << "the committed corpus is missing";
    // Fixed seed: a crash reproduces on every run. The seed file is named before its
    // mutations run, so a crash names the file it grew from.
    QRandomGenerator rng(0x51B0C0DE);
    for (const Input& seed : seeds) {
        std::fprintf(stderr, "%s/%s\n", qPrintable(targetName), qPrintable(seed.name));
        target(reinterpret_cast<const uint8_t*>(seed.bytes.constData()), size_t(seed.bytes.size()));
        for (int i = 0; i < mutationsPerSeed; ++i) {
            const QByteArray mutated = finish(mutate(seed.bytes, rng));
            target(reinterpret_cast<const uint8_t*>(mutated.constData()), size_t(mutated.size()));
        }
    }
}

} // namespace

TEST(FuzzCorpusReplay, DeviceMessages)
{
    replay(QStringLiteral("message"), qbfuzz::fuzzDeviceMessage, [](QByteArray b) { return b; }, 4000);

    // Inputs no seed grows into quickly.
    const QByteArray deep = "\x00vextora-command:cleanerState:" + QByteArray(100000, '[');
    qbfuzz::fuzzDeviceMessage(reinterpret_cast<const uint8_t*>(deep.constData()), size_t(deep.size()));
    const QByteArray deepV2 = "\x03{\"ver\":2,\"command\":\"x\",\"details\":\"" + QByteArray(50000, '{') + "\"}";
    qbfuzz::fuzzDeviceMessage(reinterpret_cast<const uint8_t*>(deepV2.constData()), size_t(deepV2.size()));
    qbfuzz::fuzzDeviceMessage(nullptr, 0);
}

TEST(FuzzCorpusReplay, ControllerFrames)
{
    QRandomGenerator rng(7);
    replay(QStringLiteral("frame"), qbfuzz::fuzzControllerFrame,
           [&rng](QByteArray b) { return rng.bounded(2) ? withValidCrc(b) : b; }, 8000);

    // Random buffers of every size around the limits.
    for (int size : {0, 1, 19, 20, 21, 1023, 1024, 1025, 4096}) {
        QByteArray b(size, '\0');
        for (char& c : b)
            c = char(rng.bounded(256));
        if (size >= 2) {
            b[0] = 0x00;
            b[1] = char(0xA0);
        }
        qbfuzz::fuzzControllerFrame(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
        b = withValidCrc(b);
        qbfuzz::fuzzControllerFrame(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
    }
    qbfuzz::fuzzControllerFrame(nullptr, 0);
}

// The decoders of the other outside input. The counts keep the whole replay within seconds.
TEST(FuzzCorpusReplay, PropertyLists)
{
    replay(QStringLiteral("plist"), qbfuzz::fuzzPropertyList, [](QByteArray b) { return b; }, 3000);
}

TEST(FuzzCorpusReplay, KeyedArchives)
{
    // The seeds are archives of the stored records that decode, but for those named as refused.
    for (const Input& seed : corpus(QStringLiteral("archive"))) {
        SCOPED_TRACE(seed.name.toStdString());
        const QByteArray archive = seed.bytes.mid(1);
        const QStringList& allowed = qbfuzz::allowedArchiveClasses(uint8_t(seed.bytes.at(0)));
        const bool decodes = platform::KeyedUnarchiver::unarchiveObject(archive, allowed) != nullptr
            || !platform::KeyedUnarchiver::unarchiveObjects(archive, allowed).isEmpty();
        EXPECT_EQ(decodes, !seed.name.startsWith(QLatin1String("refused")));
    }
    replay(QStringLiteral("archive"), qbfuzz::fuzzKeyedArchive, [](QByteArray b) { return b; }, 1500);
}

TEST(FuzzCorpusReplay, NoticeServiceRepliesAndPushPayloads)
{
    replay(QStringLiteral("notice"), qbfuzz::fuzzNoticeService, [](QByteArray b) { return b; }, 200);
}

TEST(FuzzCorpusReplay, DeviceListImport)
{
    replay(QStringLiteral("import"), qbfuzz::fuzzDeviceListImport, [](QByteArray b) { return b; }, 1000);
}

TEST(FuzzCorpusReplay, DetectorFramesAndTheirReassembly)
{
    replay(QStringLiteral("detector"), qbfuzz::fuzzDetectorFrames, [](QByteArray b) { return b; }, 4000);
}

TEST(FuzzCorpusReplay, WeatherFeeds)
{
    replay(QStringLiteral("weather"), qbfuzz::fuzzWeatherFeed, [](QByteArray b) { return b; }, 1000);
}

// Inputs that crashed the application once, refused now.
TEST(FuzzCorpusReplay, ReproducersAreRefused)
{
    for (const char* name : {"key_with_nul.bplist", "utf16_key_with_nul.bplist"}) {
        SCOPED_TRACE(name);
        QFile file(qbtest::sourceDir() + QStringLiteral("/tests/fuzz/corpus/plist/") + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(platform::PropertyList::checkBinary(bytes));
        EXPECT_FALSE(platform::PropertyListFile::fromData(bytes).isValid());
    }

    const auto client = RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr();
    const QVariantMap huge{{QStringLiteral("noticeID"), 1e300}};
    EXPECT_FALSE(client->decodeAPNServerNotification(huge)) << "no notice id";
    for (const char* name : {"push_huge_numbers.json", "push_huge_type.json", "sign_in_huge_code.json",
                             "devices_huge.json", "notices_huge.json"}) {
        SCOPED_TRACE(name);
        QFile file(qbtest::sourceDir() + QStringLiteral("/tests/fuzz/corpus/notice/") + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        qbfuzz::fuzzNoticeService(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
}
