// Property-list files: XML and binary read through the one conversion, binary input through
// the structure check, and the atomic XML writer.

#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListFile.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPoint>
#include <QFile>

using platform::PropertyList;
using platform::PropertyListFile;

namespace {

// `count` arrays, each holding `width` references to the next: a few hundred bytes that
// libplist alone would expand into width^count nodes.
QByteArray sharedArrays(int count, int width)
{
    // Hand-built binary plist: the "bplist00" header, then the objects, then the offset table,
    // then a 32-byte trailer. For count 3 and width 2 this gives A2 01 01 at offset 8, A2 02 02 at
    // offset 11, A0 at offset 14, and the table at offset 15.
    QByteArray out("bplist00");
    QByteArray table;
    for (int i = 0; i < count; ++i) {
        // Each object's offset is stored as two big-endian bytes, matching offset size 2 in the
        // trailer, so the output must stay under 65536 bytes.
        table.append(char(out.size() >> 8)).append(char(out.size()));
        // The last array is empty, which ends the chain. Width goes in the marker's low nibble, so
        // it must stay below 15.
        const int refs = i == count - 1 ? 0 : width;
        out.append(char(0xA0 | refs));
        for (int w = 0; w < refs; ++w)
            out.append(char(i + 1));
    }
    const int tableOffset = int(out.size());
    out.append(table);
    QByteArray trailer(32, '\0');
    trailer[6] = 2; // offset size
    trailer[7] = 1; // reference size
    // Byte 15 is the low byte of the object count, and bytes 30–31 are the low bytes of the table
    // offset. The top-object field stays zero, so the first array is the root.
    trailer[15] = char(count);
    trailer[30] = char(tableOffset >> 8);
    trailer[31] = char(tableOffset);
    return out + trailer;
}

QByteArray nestedXml(int depth)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">"
        + QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth) + "</plist>";
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(PropertyListFile, ReadsXmlAndBinaryAlikeWithUidsAsDictionaries)
{
    const QVariantMap value{
        {"text", QStringLiteral("grün")},
        {"number", QVariant::fromValue<qint64>(-42)},
        {"real", 2.5},
        {"flag", true},
        {"bytes", QByteArray("\x00\x01", 2)},
        {"when", QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC)},
        {"list", QVariantList{QStringLiteral("a"), QVariantMap{{"inner", QVariant::fromValue<qint64>(1)}}}},
    };
    const QString path = platform::Paths::documents() + QStringLiteral("/values.plist");
    ASSERT_TRUE(PropertyListFile::writeXml(path, value));
    EXPECT_TRUE(fileBytes(path).startsWith("<?xml"));
    EXPECT_EQ(PropertyListFile::read(path), QVariant(value));

    PropertyList::Node binary = PropertyList::fromVariant(value);
    // The UID is put on the node directly. fromData turns it into a dictionary with the single key
    // CF$UID holding the number.
    plist_dict_set_item(binary.get(), "ref", plist_new_uid(7));
    QVariantMap withUid = value;
    withUid.insert("ref", QVariantMap{{"CF$UID", QVariant::fromValue<qint64>(7)}});
    EXPECT_EQ(PropertyListFile::fromData(PropertyList::toBinary(binary.get())), QVariant(withUid));
    // The archives and the user defaults keep leaving UIDs out.
    EXPECT_EQ(PropertyList::toVariant(binary.get()), QVariant(value));
    QFile::remove(path);
}

TEST(PropertyListFile, RefusesHostileAndBrokenInput)
{
    // With 8 arrays of width 2, the root holds two references to object 1, so the list has 2
    // entries; 60 arrays would expand to 2^59 nodes and must fail the check.
    ASSERT_TRUE(PropertyList::checkBinary(sharedArrays(8, 2)));
    EXPECT_EQ(PropertyListFile::fromData(sharedArrays(8, 2)).toList().size(), 2);
    ASSERT_FALSE(PropertyList::checkBinary(sharedArrays(60, 2)));
    EXPECT_FALSE(PropertyListFile::fromData(sharedArrays(60, 2)).isValid()) << "binary input passes the structure check";

    EXPECT_TRUE(PropertyListFile::fromData(nestedXml(PropertyList::maxDepth)).isValid());
    EXPECT_FALSE(PropertyListFile::fromData(nestedXml(PropertyList::maxDepth + 2)).isValid()) << "nothing is dropped silently";

    // Empty input, plain text, a binary header with nothing after it, and unclosed XML.
    for (const QByteArray& junk : {QByteArray(), QByteArray("plain text"), QByteArray("bplist00"), QByteArray("<plist><dict><key>a</key>")})
        EXPECT_FALSE(PropertyListFile::fromData(junk).isValid()) << junk.toStdString();
    EXPECT_FALSE(PropertyListFile::read(platform::Paths::documents() + QStringLiteral("/missing.plist")).isValid());
}

TEST(PropertyListFile, LongArraysReadBackWhole)
{
    // Item by item indexing of a parsed array walks it from the start each time: a list this
    // long then takes minutes instead of milliseconds to read.
    QVariantList numbers;
    for (int i = 0; i < 200000; ++i)
        numbers.append(i);
    const QByteArray bytes = PropertyList::toBinary(PropertyList::fromVariant(numbers).get());
    const QVariant back = PropertyListFile::fromData(bytes);
    ASSERT_EQ(back.toList().size(), numbers.size());
    EXPECT_EQ(back.toList().last().toInt(), 199999);
}

TEST(PropertyListFile, FailedWriteKeepsTheOldFile)
{
    const QString path = platform::Paths::documents() + QStringLiteral("/kept.plist");
    const QVariantMap old{{"a", QStringLiteral("b")}};
    ASSERT_TRUE(PropertyListFile::writeXml(path, old));
    const QByteArray before = fileBytes(path);

    QString error;
    // QPoint has no plist form, so the write fails. The old bytes must survive, which means the
    // writer may not truncate the target before the new content is complete.
    EXPECT_FALSE(PropertyListFile::writeXml(path, QVariantMap{{"bad", QVariant(QPoint(1, 2))}}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fileBytes(path), before);

    error.clear();
    // The directory does not exist, so the write fails and still sets an error.
    EXPECT_FALSE(PropertyListFile::writeXml(platform::Paths::documents() + QStringLiteral("/no/such/dir.plist"), old, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile::remove(path);
}
