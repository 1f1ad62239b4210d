// The followed lists survive a process killed at any moment: a child keeps adding purifiers
// and reordering them, saving after every change, and is killed with SIGKILL at random
// moments, many times over. Every next start must load a complete list, one of the states
// that was saved, never a broken or an empty one, and the watch's copy must decode whole.

#include "tests/registry/RegistryTestSupport.h"

#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include "core/AppGroupDataWormhole.h"

#include "platform/foundation/AppGroupMessageChannel.h"
#include "platform/foundation/KeyedArchive.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdio>

using namespace registrytest;

namespace {

constexpr int kMostDevices = 60;

QString idFor(int n)
{
    return QStringLiteral("%1").arg(n, 24, 16, QLatin1Char('0'));
}

QString snFor(int n)
{
    return QStringLiteral("1001%1").arg(n, 8, 10, QLatin1Char('0'));
}

// Whether the ids are exactly those of devices 0 .. count-1.
bool isCompleteSet(const QStringList& ids)
{
    QSet<QString> expected;
    for (int n = 0; n < ids.size(); ++n)
        expected.insert(idFor(n));
    return QSet<QString>(ids.begin(), ids.end()) == expected && expected.size() == ids.size();
}

} // namespace

// The child: checks what it loaded, then changes and saves the list until it is killed.
TEST(AppUserCrashWriter, DISABLED_KeepAddingAndSaving)
{
    const auto http = useOfflineServices();
    const auto user = AppUser::sharedAppUser();
    const auto& list = user->attentionCleaners();
    QStringList ids;
    bool ok = true;
    for (qsizetype i = 0; i < list.size(); ++i) {
        ids << list[i]->devID();
        ok = ok && list[i]->tag() == 20000 + i;
        // The serial travels with its id.
        ok = ok && list[i]->devSN() == snFor(list[i]->devID().toInt(nullptr, 16));
    }
    ok = ok && isCompleteSet(ids);

    // The watch's copy: written right after the defaults, so it holds this state or the one
    // before it, and decodes whole.
    platform::AppGroupMessageChannel channel(QString::fromLatin1(AppGroupDataWormhole::ApplicationGroupIdentifier),
                                             QString::fromLatin1(AppGroupDataWormhole::MessageDirectory));
    const QVariant watch = channel.messageWithIdentifier(QString::fromLatin1(AppGroupDataWormhole::UserPurifyIDArray));
    QStringList watchIds;
    for (const QVariant& element : watch.toList()) {
        const auto d = platform::KeyedUnarchiver::unarchive<VXDevID>(element.toByteArray(), {VXDevID::kClassName});
        ok = ok && d;
        if (d)
            watchIds << d->devID();
    }
    const bool watchOk = isCompleteSet(watchIds) && (watchIds.size() == ids.size() || watchIds.size() == ids.size() - 1);
    // The registry comes up before the work starts, so that the work window is spent saving.
    AppCoreData::sharedAppCoreData();
    letFetchesFail();
    printf("LOADED %lld %s %s\n", static_cast<long long>(ids.size()), ok ? "ok" : "BAD", watchOk ? "watch-ok" : "watch-BAD");
    fflush(stdout);
    if (qEnvironmentVariableIsSet("QB_CRASH_CHECK_ONLY"))
        return;

    for (int round = 0; round < 100000; ++round) {
        const int count = static_cast<int>(list.size());
        if (count < kMostDevices)
            user->addAttentionCleanerID(identity(idFor(count), snFor(count), QStringLiteral("机器%1").arg(count)));
        else
            user->exchangeAttentionDeviceIDAtIndex(uint64_t(round % count), uint64_t((round * 7 + 3) % count));
        qbtest::settle(); // the queued save runs: defaults written and synchronised, then the watch
        printf("SAVED %d\n", static_cast<int>(list.size()));
        fflush(stdout);
    }
}

TEST(AppUserCrash, KilledAtRandomMomentsTheNextStartAlwaysLoadsACompleteSavedList)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto http = useOfflineServices();
    QRandomGenerator random(20260601);
    int lastAcknowledged = 0;
    const int rounds = 14;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const std::unique_ptr<QProcess> writer =
            qbtest::startChildTest(QStringLiteral("AppUserCrashWriter.DISABLED_KeepAddingAndSaving"));
        QProcess& child = *writer;
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        ASSERT_TRUE(qbtest::waitUntil([&] {
            out += child.readAllStandardOutput();
            return out.contains("LOADED") && out.indexOf('\n', out.indexOf("LOADED")) > 0;
        }, 20000)) << out.constData();

        static const QRegularExpression loadedLine(QStringLiteral("LOADED (\\d+) (\\S+) (\\S+)"));
        const auto loaded = loadedLine.match(QString::fromLatin1(out));
        ASSERT_TRUE(loaded.hasMatch()) << out.constData();
        const int count = loaded.captured(1).toInt();
        EXPECT_EQ(loaded.captured(2), QStringLiteral("ok")) << out.constData();
        EXPECT_EQ(loaded.captured(3), QStringLiteral("watch-ok")) << out.constData();
        // Everything acknowledged as saved is there; at most the one save in flight more.
        EXPECT_GE(count, lastAcknowledged);
        EXPECT_LE(count, std::min(lastAcknowledged + 1, kMostDevices));

        // Once it is saving, let it work for a random while, then kill it without warning.
        ASSERT_TRUE(qbtest::waitUntil([&] {
            out += child.readAllStandardOutput();
            return out.contains("SAVED");
        }, 20000)) << out.constData();
        QElapsedTimer running;
        running.start();
        const int workMs = int(random.bounded(300));
        qbtest::waitUntil([&] { return running.elapsed() >= workMs; }, workMs + 1000);
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        out += child.readAllStandardOutput();
        int acknowledged = count;
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith("SAVED "))
                acknowledged = line.mid(6).toInt();
        lastAcknowledged = acknowledged;
    }
    EXPECT_GT(lastAcknowledged, rounds) << "the children saved between the kills";

    const ChildResult last = runChild(QStringLiteral("AppUserCrashWriter.DISABLED_KeepAddingAndSaving"),
                                      {QStringLiteral("QB_CRASH_CHECK_ONLY=1")});
    ASSERT_EQ(last.exitCode, 0) << last.output.toStdString();
    const QStringList lines = last.lines(QStringLiteral("LOADED "));
    ASSERT_EQ(lines.size(), 1) << last.output.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" ok watch-ok"))) << lines[0].toStdString();
    EXPECT_GE(lines[0].section(QLatin1Char(' '), 1, 1).toInt(), lastAcknowledged);
}
