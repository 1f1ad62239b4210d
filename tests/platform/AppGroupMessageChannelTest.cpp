// The app-group message channel: files per identifier, object messages with allowed
// classes, listeners told of writes.

#include "platform/foundation/AppGroupMessageChannel.h"
#include "platform/foundation/Paths.h"

#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using platform::AppGroupMessageChannel;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

// A minimal Codable with one string field, stored under the key "text". Its initWithCoder always
// returns true, so this class never rejects a record itself.
class ChannelNote : public platform::Codable {
public:
    QString className() const override { return QStringLiteral("ChannelNote"); }
    void encodeWithCoder(KeyedArchiver& coder) const override { coder.encodeString(text, QStringLiteral("text")); }
    bool initWithCoder(KeyedUnarchiver& coder) override
    {
        text = coder.decodeString(QStringLiteral("text"));
        return true;
    }
    QString text;
};

// Registration runs during static initialisation, before any test. The second test asserts this
// flag, so a failed registration shows up there instead of as a decode miss.
const bool kNoteRegistered = KeyedUnarchiver::registerClass<ChannelNote>(QStringLiteral("ChannelNote"));

} // namespace

// A valid identifier maps to the group container, then the channel's folder, then the identifier
// with ".archive" added. Each bad identifier gives a null path and a refused write: empty, either
// kind of path separator, a leading dot, or a parent reference.
TEST(AppGroupMessageChannel, IdentifiersNameFilesInTheFolderOnly)
{
    AppGroupMessageChannel channel(QStringLiteral("group.com.mero.Quellbreeze"), QStringLiteral("shareData"));
    EXPECT_EQ(channel.filePathForIdentifier(QStringLiteral("UserCityIDArray")),
              platform::Paths::groupContainer() + QStringLiteral("/shareData/UserCityIDArray.archive"));
    for (const char* bad : {"", "../escape", "a/b", ".hidden", "..", "a\\b"}) {
        EXPECT_TRUE(channel.filePathForIdentifier(QLatin1String(bad)).isNull()) << bad;
        EXPECT_FALSE(channel.passMessageObject(QStringLiteral("x"), QLatin1String(bad))) << bad;
    }
    // The refused "../escape" write would have landed one level above the shareData folder; this
    // checks that no file appeared there.
    EXPECT_FALSE(QFile::exists(platform::Paths::groupContainer() + QStringLiteral("/escape.archive")));
}

TEST(AppGroupMessageChannel, ObjectMessagesDecodeWithAllowedClassesOnly)
{
    ASSERT_TRUE(kNoteRegistered);
    AppGroupMessageChannel channel(QStringLiteral("group.com.mero.Quellbreeze"), QStringLiteral("shareData"));
    ChannelNote note;
    note.text = QStringLiteral("hello");
    // Stores the archived object under "Note". The reads below all decode this same file.
    ASSERT_TRUE(channel.passMessageRecord(&note, QStringLiteral("Note")));
    const auto back = std::dynamic_pointer_cast<ChannelNote>(
        channel.messageRecordWithIdentifier(QStringLiteral("Note"), {QStringLiteral("ChannelNote")}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, QStringLiteral("hello"));
    // The same file, decoded with an allowed list that lacks ChannelNote, yields null.
    EXPECT_FALSE(channel.messageRecordWithIdentifier(QStringLiteral("Note"), {QStringLiteral("CityWoeID")}));
    // messageWithIdentifier only returns plain values. An archived object reads as an invalid
    // QVariant, exactly like an identifier with no file.
    EXPECT_FALSE(channel.messageWithIdentifier(QStringLiteral("Note")).isValid()) << "not a plain value";
    EXPECT_FALSE(channel.messageWithIdentifier(QStringLiteral("Missing")).isValid());
    // Clearing removes the identifier's file, not just its contents.
    channel.clearMessageContentsForIdentifier(QStringLiteral("Note"));
    EXPECT_FALSE(QFile::exists(channel.filePathForIdentifier(QStringLiteral("Note"))));
}

TEST(AppGroupMessageChannel, ListenersHearWritesFromNowOn)
{
    AppGroupMessageChannel writer(QStringLiteral("group.com.mero.Quellbreeze"), QStringLiteral("shareData"));
    // "old" is on disk before the reader starts listening.
    ASSERT_TRUE(writer.passMessageObject(QStringLiteral("old"), QStringLiteral("Greeting")));

    AppGroupMessageChannel reader(QStringLiteral("group.com.mero.Quellbreeze"), QStringLiteral("shareData"));
    QStringList heard;
    reader.listenForMessageWithIdentifier(QStringLiteral("Greeting"), [&](const QVariant& m) { heard.append(m.toString()); });
    // A predicate that never holds makes waitUntil simply pump events for 100 ms. This gives any
    // replay of the existing message a chance to arrive.
    qbtest::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(heard.isEmpty()) << "a message already there is not replayed";

    // Writes to other identifiers are not heard; the same text written twice is heard twice.
    ASSERT_TRUE(writer.passMessageObject(QStringLiteral("other"), QStringLiteral("Other")));
    ASSERT_TRUE(writer.passMessageObject(QStringLiteral("hello"), QStringLiteral("Greeting")));
    ASSERT_TRUE(qbtest::waitUntil([&] { return heard.size() == 1; }));
    ASSERT_TRUE(writer.passMessageObject(QStringLiteral("hello"), QStringLiteral("Greeting")));
    ASSERT_TRUE(qbtest::waitUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (QStringList{QStringLiteral("hello"), QStringLiteral("hello")}));

    // After stopping, a new write to the same identifier must not reach the callback. The 200 ms
    // pump gives a stray delivery time to show up.
    reader.stopListeningForMessageWithIdentifier(QStringLiteral("Greeting"));
    ASSERT_TRUE(writer.passMessageObject(QStringLiteral("late"), QStringLiteral("Greeting")));
    qbtest::waitUntil([] { return false; }, 200);
    EXPECT_EQ(heard.size(), 2);
}
