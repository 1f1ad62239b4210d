/*
 * Exercises the process-wide UserDefaults store: typed values written in one process read back
 * after a restart, even after a crash that loses unsaved changes; an unreadable preferences file
 * is set aside and replaced by an empty store; a burst of changes becomes a single disk write;
 * typed getters convert or give empty values; and concurrent writers lose nothing. The restart
 * tests run this same test program again as child processes through runChild, each child choosing
 * its part from QB_DEFAULTS_ROLE and all sharing one temporary home, while the parent run, with no
 * role, drives them in order and checks the files and modes between runs. The other tests use the
 * in-process standard store and read its file back with readPlistFile.
 */
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/ChildTest.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

using namespace platform;

namespace {

// The restart tests run this test program again as a child process with the same home;
// QB_DEFAULTS_ROLE tells the child which side of the restart it plays.
QString role()
{
    // Empty when the variable is unset, which is how a test knows it is the parent run that must
    // drive the children.
    return qEnvironmentVariable("QB_DEFAULTS_ROLE");
}

// Only the two fields the parent checks are copied out of the child runner's result.
struct ChildResult {
    int exitCode = -1;
    QString output;
};

ChildResult runChild(const QString& test, const QString& childRole, const QString& home)
{
    qbtest::ChildTestOptions options;
    // Every child of one test gets the same home, so each one loads the file the previous child
    // left.
    options.environment.insert(QStringLiteral("QUELLBREEZE_HOME"), home);
    options.environment.insert(QStringLiteral("QB_DEFAULTS_ROLE"), childRole);
    // Errors are merged into the output so a failing child's whole log can be printed in the
    // parent's assertion message.
    options.mergeErrors = true;
    // Each child run is bounded at 60 seconds.
    options.timeoutMs = 60000;
    const qbtest::ChildTestResult child = qbtest::runChildTest(test, options);
    ChildResult result;
    result.output = child.output;
    result.exitCode = child.exitCode;
    return result;
}

QString preferencesFile(const QString& home)
{
    // Builds the path the store keeps its file at under a given home, so the parent can inspect it
    // and plant damaged files in it.
    return home + QStringLiteral("/Library/Preferences/") + UserDefaults::fileName();
}

int fileMode(const QString& path)
{
    struct stat st {};
    // A failed stat, for instance on a missing file, gives -1, which never equals 0600 or 0700, so
    // a mode check then fails instead of passing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Only the permission bits are kept: a regular file with st_mode 0100600 gives 0600.
    return int(st.st_mode & 0777);
}

QVariantMap readPlistFile(const QString& path)
{
    QFile f(path);
    // A missing file and an unparsable one both give an empty map, so the callers' checks then
    // fail on absent keys.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    PropertyList::Node root = PropertyList::parseBinary(f.readAll());
    // A failed parse gives an empty node, which becomes an empty map here rather than being
    // dereferenced.
    return root ? PropertyList::toVariant(root.get()).toMap() : QVariantMap();
}

// A fixed instant with 250 ms in UTC, so the round trip shows a date keeps its milliseconds and
// its time zone.
const QDateTime kWhen(QDate(2026, 6, 1), QTime(8, 30, 15, 250), Qt::UTC);

QVariantList sampleList()
{
    // One value nests a string, a 64-bit integer, a list with a double and a bool, and a map
    // holding bytes; integers are qint64 because that is the type stored integers come back as
    // (conv.int reads back as LongLong).
    return {QStringLiteral("a"), qint64(2), QVariantList{3.5, false}, QVariantMap{{QStringLiteral("k"), QByteArray("v")}}};
}

QVariantMap sampleMap()
{
    // A map inside a map holding a list, plus a date, so nested dictionaries and dates are covered
    // in one value.
    return {{QStringLiteral("outer"), QVariantMap{{QStringLiteral("inner"), QVariantList{qint64(1), qint64(2)}}}},
            {QStringLiteral("when"), kWhen}};
}

// setObject takes the value first and the key second, so "乌鲁木齐" is stored under the key "string";
// the values cover an empty string, a negative, 1 << 40 = 1099511627776 (beyond 32 bits) and bytes
// holding 0x00 and 0xff.
void writeEveryType(UserDefaults& defaults)
{
    defaults.setObject(QStringLiteral("乌鲁木齐"), QStringLiteral("string"));
    defaults.setObject(QStringLiteral(""), QStringLiteral("emptyString"));
    defaults.setInteger(-1, QStringLiteral("minusOne"));
    defaults.setInteger(int64_t(1) << 40, QStringLiteral("big"));
    defaults.setDouble(3.25, QStringLiteral("double"));
    defaults.setBool(true, QStringLiteral("yes"));
    defaults.setBool(false, QStringLiteral("no"));
    defaults.setObject(QByteArray("\x00\x01\xff", 3), QStringLiteral("data"));
    defaults.setObject(kWhen, QStringLiteral("date"));
    defaults.setObject(sampleList(), QStringLiteral("list"));
    defaults.setObject(sampleMap(), QStringLiteral("map"));
}

void expectEveryType(const UserDefaults& defaults)
{
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("string")), QStringLiteral("乌鲁木齐"));
    // An empty string must come back empty, not null; a null string is what a missing key gives
    // (conv.missing below).
    EXPECT_FALSE(defaults.stringForKey(QStringLiteral("emptyString")).isNull());
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("minusOne")), -1);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("big")), int64_t(1) << 40);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey(QStringLiteral("double")), 3.25);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("yes")));
    // objectForKey rather than boolForKey, so a stored false is told apart from a missing key,
    // which boolForKey would also report as false.
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("no")), QVariant(false));
    // The length of 3 is given explicitly, so the leading zero byte is part of the compared data.
    EXPECT_EQ(defaults.dataForKey(QStringLiteral("data")), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("date")).toDateTime(), kWhen);
    EXPECT_EQ(defaults.arrayForKey(QStringLiteral("list")), sampleList());
    EXPECT_EQ(defaults.dictionaryForKey(QStringLiteral("map")), sampleMap());
}

// A binary property list of one dictionary whose only key is the given string object (marker
// and bytes) and whose value is the string "x".
QByteArray dictionaryWithKey(const QByteArray& keyObject)
{
    // The header is 8 bytes, so the dictionary object that follows starts at offset 8, the first
    // entry of the offset table.
    QByteArray out("bplist00");
    out.append("\xD1\x01\x02", 3); // a dictionary: key object 1, value object 2
    // Each offset is written as one byte, so the key object must be short enough to keep every
    // offset, and the table offset, below 256.
    const int keyOffset = int(out.size());
    out.append(keyObject);
    const int valueOffset = int(out.size());
    out.append("\x51x", 2);
    const int tableOffset = int(out.size());
    // The offset table lists objects 0, 1 and 2 in order: the dictionary at 8, then the key and
    // value at the offsets recorded above.
    out.append(char(8)).append(char(keyOffset)).append(char(valueOffset));
    // The 32-byte trailer holds big-endian fields, so with counts and offsets below 256 only the
    // last byte of each eight-byte field is set; the top-object field stays zero, which makes
    // object 0, the dictionary, the root.
    QByteArray trailer(32, '\0');
    trailer[6] = 1;  // offset size
    trailer[7] = 1;  // reference size
    trailer[15] = 3; // objects
    trailer[31] = char(tableOffset);
    return out + trailer;
}

} // namespace

// One test body plays four parts: the parent, with no role, runs the write, crash and read
// children in that order against one home, each needing the file the previous one left.
TEST(UserDefaultsRestart, ValuesOfEveryTypeSurviveARestart)
{
    UserDefaults& defaults = UserDefaults::standard();
    if (role() == QLatin1String("write")) {
        // No synchronize: the exit of the program writes what is pending.
        writeEveryType(defaults);
        expectEveryType(defaults); // readable at once, in the form they come back in
        return;
    }
    // The crash child first checks that the writer's exit-time save reached disk.
    if (role() == QLatin1String("crash")) {
        expectEveryType(defaults);
        defaults.setObject(QStringLiteral("saved"), QStringLiteral("kept"));
        // "saved" is stored under "kept" and written now, so it has to survive the crash that
        // follows.
        ASSERT_TRUE(defaults.synchronize());
        defaults.setObject(QStringLiteral("never saved"), QStringLiteral("pending"));
        // This overwrites the "string" key without saving; the read child still expects the
        // original value, so the change must be lost with the crash.
        defaults.setObject(QStringLiteral("overwritten"), QStringLiteral("string"));
        std::_Exit(3); // a crash: no exit handlers, the pending write never happens
    }
    // The read child checks the writer's values and the value synchronized just before the crash.
    if (role() == QLatin1String("read")) {
        expectEveryType(defaults);
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("kept")), QStringLiteral("saved"));
        return;
    }
    // A child with a role this test does not know does nothing here; only a run with no role goes
    // on, so children never start children of their own.
    if (!role().isEmpty())
        return;

    // The temporary directory, with everything the children wrote, is removed when the test ends;
    // home inside it does not exist yet, so the writer creates the directories whose mode is
    // checked below.
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString test = QStringLiteral("UserDefaultsRestart.ValuesOfEveryTypeSurviveARestart");

    ChildResult writer = runChild(test, QStringLiteral("write"), home);
    ASSERT_EQ(writer.exitCode, 0) << writer.output.toStdString();
    ASSERT_TRUE(QFileInfo::exists(preferencesFile(home)));
    // The file must be readable and writable by its owner only, and the directory holding it open
    // to its owner only.
    EXPECT_EQ(fileMode(preferencesFile(home)), 0600);
    EXPECT_EQ(fileMode(home + QStringLiteral("/Library/Preferences")), 0700);

    ChildResult crasher = runChild(test, QStringLiteral("crash"), home);
    // Exit code 3 comes only from _Exit; a failed ASSERT in the crash child returns before
    // reaching it and the test program then exits with another code.
    ASSERT_EQ(crasher.exitCode, 3) << crasher.output.toStdString();
    // The synchronize before the crash rewrote the file and must have kept its mode.
    EXPECT_EQ(fileMode(preferencesFile(home)), 0600);

    ChildResult reader = runChild(test, QStringLiteral("read"), home);
    EXPECT_EQ(reader.exitCode, 0) << reader.output.toStdString();
    // An exit code of 0 is also what a run matching no test gives, so the PASSED line is what
    // shows the read child really ran.
    EXPECT_TRUE(reader.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << reader.output.toStdString();
}

TEST(UserDefaultsRestart, UnreadableFileLoadsEmptyAndIsKeptAside)
{
    UserDefaults& defaults = UserDefaults::standard();
    if (role() == QLatin1String("damaged")) {
        // The damaged file must load as an empty store rather than as an error or a partly read
        // one.
        EXPECT_TRUE(defaults.dictionaryRepresentation().isEmpty());
        defaults.setObject(QStringLiteral("value"), QStringLiteral("fresh"));
        // The fresh value is written at once, so the parent can read the new file as soon as the
        // child exits.
        EXPECT_TRUE(defaults.synchronize());
        return;
    }
    if (!role().isEmpty())
        return;

    // valid is the source for the truncated cases; arrayRoot is a well-formed property list that
    // is refused only because its root is not a dictionary.
    QVariantMap content{{QStringLiteral("user"), QStringLiteral("someone")}, {QStringLiteral("list"), sampleList()}};
    const QByteArray valid = PropertyList::toBinary(PropertyList::fromVariant(content).get());
    ASSERT_FALSE(valid.isEmpty());
    const QByteArray arrayRoot = PropertyList::toBinary(PropertyList::fromVariant(sampleList()).get());

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Every case is planted in turn into the same file and loaded by a fresh child, so each one
    // exercises loading at startup.
    const std::vector<Case> cases{
        {"truncated", valid.left(valid.size() / 2)},
        {"trailer cut", valid.left(valid.size() - 1)},
        {"empty", QByteArray()},
        {"garbage", QByteArray("this is not a property list at all, not even close")},
        {"array root", arrayRoot},
        // libplist hands keys out as C strings and aborts on one that U+0000 cuts short.
        {"a key holding U+0000", dictionaryWithKey(QByteArray("\x53" "a\0b", 4))},
        {"a UTF-16 key holding U+0000", dictionaryWithKey(QByteArray("\x62\0a\0\0", 5))},
    };

    // The same file with a key of plain letters reads.
    const PropertyList::Node plainKey = PropertyList::parseBinary(dictionaryWithKey(QByteArray("\x52" "ab", 3)));
    // The same builder with a key of plain letters parses, so the two U+0000 cases fail because of
    // the key alone and not because of how the file is built.
    ASSERT_TRUE(plainKey);
    EXPECT_EQ(PropertyList::toVariant(plainKey.get()), (QVariantMap{{QStringLiteral("ab"), QStringLiteral("x")}}));

    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString file = preferencesFile(home);
    // The parent plants the file itself, so it must create the preferences directory first.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QStringList keptAside;
    for (const Case& c : cases) {
        QFile f(file);
        // Truncate makes each case replace the fresh file the previous child wrote.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.what;
        f.write(c.bytes);
        f.close();

        ChildResult child = runChild(QStringLiteral("UserDefaultsRestart.UnreadableFileLoadsEmptyAndIsKeptAside"),
                                     QStringLiteral("damaged"), home);
        // Exit code 0 shows the child neither aborted on the damaged file nor failed its checks.
        ASSERT_EQ(child.exitCode, 0) << c.what << "\n" << child.output.toStdString();

        // The damaged file is kept, byte for byte, under a name of its own.
        const QString aside = keptAside.isEmpty() ? file + QStringLiteral(".corrupt")
                                                  : file + QStringLiteral(".%1.corrupt").arg(keptAside.size() + 1);
        // Earlier copies stay, so the name counts those already put aside: the first case goes to
        // .corrupt, the second to .2.corrupt, the third to .3.corrupt.
        QFile a(aside);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly)) << c.what << ": " << aside.toStdString();
        // The kept copy must match byte for byte, the empty case included.
        EXPECT_EQ(a.readAll(), c.bytes) << c.what;
        keptAside.append(aside);

        // The new file holds only what was written after the damaged one was put aside.
        EXPECT_EQ(readPlistFile(file), (QVariantMap{{QStringLiteral("fresh"), QStringLiteral("value")}})) << c.what;
    }
    // A file that reads fine is left where it is.
    ChildResult child = runChild(QStringLiteral("UserDefaultsRestart.UnreadableFileLoadsEmptyAndIsKeptAside"),
                                 QStringLiteral("none"), home);
    // The "none" child still calls standard() before returning on its unknown role, so it loads
    // the last fresh file; the count below shows it put nothing aside.
    EXPECT_EQ(child.exitCode, 0);
    // Exactly one kept copy per case, seven in all, so the readable file added none.
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("*.corrupt")}, QDir::Files).size(),
              qsizetype(cases.size()));
}

TEST(UserDefaults, ABurstOfChangesIsOneWrite)
{
    UserDefaults& defaults = UserDefaults::standard();
    // Settling first lets any write still pending from earlier tests land before the baseline
    // count is taken.
    qbtest::settle();
    const uint64_t before = defaults.writeCount();

    for (int i = 0; i < 100; ++i)
        defaults.setInteger(i, QStringLiteral("burst.%1").arg(i));
    auto worker = DispatchQueue::serial(QStringLiteral("test.defaults.worker"));
    // sync waits until the worker has made its change, so a change from another thread joins the
    // same pending write before the count is checked.
    worker->sync([&] { defaults.setObject(QStringLiteral("from a worker"), QStringLiteral("burst.worker")); });
    // Removing a key that exists is a change and joins the burst as well.
    defaults.removeObjectForKey(QStringLiteral("burst.0"));
    EXPECT_EQ(defaults.writeCount(), before); // coalesced: nothing written inside the burst

    qbtest::settle();
    // Exactly one write covers all 102 changes.
    EXPECT_EQ(defaults.writeCount(), before + 1);
    const QVariantMap onDisk = readPlistFile(defaults.filePath());
    // Integers come back from disk as qint64, the type the comparison uses.
    EXPECT_EQ(onDisk.value(QStringLiteral("burst.99")), QVariant(qint64(99)));
    EXPECT_EQ(onDisk.value(QStringLiteral("burst.worker")), QVariant(QStringLiteral("from a worker")));
    EXPECT_FALSE(onDisk.contains(QStringLiteral("burst.0")));
    // The rewrite must keep the owner-only file mode.
    EXPECT_EQ(fileMode(defaults.filePath()), 0600);

    // Nothing changed: no write. A change and synchronize: written at once, and the queued
    // write that follows finds nothing left to do.
    EXPECT_TRUE(defaults.synchronize());
    // With nothing changed, synchronize writes nothing and the count stays put.
    EXPECT_EQ(defaults.writeCount(), before + 1);
    defaults.setBool(true, QStringLiteral("burst.sync"));
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.writeCount(), before + 2);
    EXPECT_EQ(readPlistFile(defaults.filePath()).value(QStringLiteral("burst.sync")), QVariant(true));
    qbtest::settle();
    // The write queued by setBool finds nothing left after the synchronize, so the count stays at
    // before + 2.
    EXPECT_EQ(defaults.writeCount(), before + 2);
    // Removing a key that is not there is no change.
    defaults.removeObjectForKey(QStringLiteral("burst.never"));
    // Settling gives any queued write the chance to happen, which the unchanged count then rules
    // out.
    qbtest::settle();
    EXPECT_EQ(defaults.writeCount(), before + 2);
}

TEST(UserDefaults, TypedReadsConvertOrGiveEmptyValues)
{
    UserDefaults& defaults = UserDefaults::standard();
    // Value first, key second: the string " 42 " is stored under conv.numericString.
    defaults.setObject(QStringLiteral(" 42 "), QStringLiteral("conv.numericString"));
    defaults.setObject(QStringLiteral("YES"), QStringLiteral("conv.yesString"));
    defaults.setObject(7, QStringLiteral("conv.int"));
    defaults.setDouble(2.75, QStringLiteral("conv.double"));
    defaults.setObject(QStringList{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("conv.strings"));
    defaults.setObject(QVariantList{QStringLiteral("a"), qint64(1)}, QStringLiteral("conv.mixed"));

    EXPECT_EQ(defaults.objectForKey(QStringLiteral("conv.int")).typeId(), QMetaType::LongLong);
    // Surrounding spaces are skipped: " 42 " reads as 42.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("conv.numericString")), 42);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("conv.yesString")));
    // A string that reads as a nonzero integer is true, so " 42 " reads as true.
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("conv.numericString")));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("conv.int")), QStringLiteral("7"));
    // 2.75 is truncated to 2, not rounded to 3.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("conv.double")), 2);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey(QStringLiteral("conv.int")), 7.0);
    EXPECT_EQ(defaults.stringArrayForKey(QStringLiteral("conv.strings")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // A list holding a non-string gives an empty result, not the partial list with "a".
    EXPECT_TRUE(defaults.stringArrayForKey(QStringLiteral("conv.mixed")).isEmpty());

    // Kinds that do not convert, and missing keys.
    EXPECT_TRUE(defaults.dataForKey(QStringLiteral("conv.int")).isNull());
    EXPECT_TRUE(defaults.arrayForKey(QStringLiteral("conv.double")).isEmpty());
    EXPECT_TRUE(defaults.dictionaryForKey(QStringLiteral("conv.strings")).isEmpty());
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("conv.strings")).isNull());
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("conv.missing")).isNull());
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("conv.missing")), 0);
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("conv.missing")));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("conv.missing")).isValid());

    // A value a property list cannot hold is refused and changes nothing; a null value removes.
    EXPECT_FALSE(defaults.setObject(QPoint(1, 2), QStringLiteral("conv.int")));
    EXPECT_FALSE(defaults.setObject(QVariantList{QVariant()}, QStringLiteral("conv.int")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("conv.int")), 7);
    // An invalid QVariant is accepted and removes the key, so a later read finds nothing.
    EXPECT_TRUE(defaults.setObject(QVariant(), QStringLiteral("conv.int")));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("conv.int")).isValid());
}

TEST(UserDefaults, ConcurrentWritersLoseNothing)
{
    UserDefaults& defaults = UserDefaults::standard();
    std::vector<DispatchQueuePtr> queues;
    // Six serial queues, so six writers run alongside one another while each one's writes stay in
    // order.
    for (int q = 0; q < 6; ++q)
        queues.push_back(DispatchQueue::serial(QStringLiteral("test.defaults.%1").arg(q)));
    for (int q = 0; q < 6; ++q) {
        queues[size_t(q)]->async([&defaults, q] {
            for (int i = 0; i < 200; ++i) {
                const QString key = QStringLiteral("thread.%1.%2").arg(q).arg(i);
                defaults.setInteger(i, key);
                // A read right after a write on the same thread must see that write; a mismatch is
                // recorded under the key thread.error, which the test checks once all the queues
                // are done.
                if (defaults.integerForKey(key) != i)
                    defaults.setObject(QStringLiteral("mismatch"), QStringLiteral("thread.error"));
                // i = 0, 50, 100 and 150: four synchronizes per queue, racing with the other
                // queues' sets.
                if (i % 50 == 0)
                    defaults.synchronize();
            }
        });
    }
    // An empty block run with sync on a serial queue returns only after the async block queued
    // before it has finished.
    for (auto& q : queues)
        q->sync([] {});
    // Settling lets the last pending write reach the file before it is read.
    qbtest::settle();
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("thread.error")).isValid());
    const QVariantMap onDisk = readPlistFile(defaults.filePath());
    // All 6 × 200 = 1200 keys must be on disk with their values.
    for (int q = 0; q < 6; ++q) {
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(onDisk.value(QStringLiteral("thread.%1.%2").arg(q).arg(i)), QVariant(qint64(i))) << q << " " << i;
    }
}
