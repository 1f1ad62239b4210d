/*
 * Tests how VextoraSystem::TZLocalizedString chooses a string table. writeBundle puts an en and a
 * zh-Hans Localizable.strings into a temporary directory, Localization loads them, and lookups are
 * checked against lists of preferred languages. The process-wide lookup runs in a child process
 * whose environment names the language list and the bundle directory, and the child's LOOKUP lines
 * are parsed back. A last test parses the shipped tables and requires both to parse without
 * malformed lines and to hold the same keys.
 */
#include "core/VextoraSystem.h"

#include "platform/foundation/Localization.h"

#include "tests/support/ChildTest.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::Localization;

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    // QFile does not create missing parent directories, so they are made first or open would fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT_TRUE in a void helper returns only from this helper, so the calling test goes on and
    // a failed write also shows up as wrong lookups.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A bundle with the two shipped localisations; "OnlyEnglish" exists only in English.
void writeBundle(const QString& root)
{
    // The Add%@ entry carries a %@ placeholder that Localization::format fills in the child test.
    writeFile(root + QStringLiteral("/en.lproj/Localizable.strings"),
              "\"Greeting\" = \"Hello\";\n\"OnlyEnglish\" = \"English only\";\n\"Add%@\" = \"Added %@\";\n");
    writeFile(root + QStringLiteral("/zh-Hans.lproj/Localizable.strings"),
              "\"Greeting\" = \"你好\";\n\"Add%@\" = \"已添加%@\";\n");
}

struct LanguageCase {
    const char* languages; // the user's preferred languages, most preferred first
    const char* key;
    const char* expected;
};

// English only when the first language is English; simplified Chinese for everything else;
// a key missing from the table used comes back unchanged.
const LanguageCase kLanguageCases[] = {
    {"en-GB", "Greeting", "Hello"},
    {"en", "Greeting", "Hello"},
    {"en-US,zh-Hans", "Greeting", "Hello"},
    {"zh-Hans", "Greeting", "你好"},
    {"zh-Hans-CN,en", "Greeting", "你好"},
    {"zh-CN", "Greeting", "你好"},
    {"zh-Hant", "Greeting", "你好"},
    {"zh-Hant-TW,en", "Greeting", "你好"},
    {"zh_TW", "Greeting", "你好"},
    {"fr", "Greeting", "你好"},
    {"fr,en", "Greeting", "你好"},
    {"fr,en-GB", "Greeting", "你好"},
    {"ja-JP,en", "Greeting", "你好"},
    {"en-GB", "Missing.Key", "Missing.Key"},
    {"fr", "Missing.Key", "Missing.Key"},
    {"zh-Hant-TW", "OnlyEnglish", "OnlyEnglish"},  // no borrowing from the other table
    {"en", "OnlyEnglish", "English only"},
    {"fr", "Add%@", "已添加%@"},
};

} // namespace

TEST(TZLocalizedString, ChoosesTheTableByTheFirstLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeBundle(dir.path());
    Localization tables(dir.path());
    for (const LanguageCase& c : kLanguageCases) {
        // Each case string lists languages separated by commas. Per the table only the first entry
        // matters, so "fr,en-GB" still gets the Chinese table.
        const QStringList languages = Localization::languagesFromList(QString::fromLatin1(c.languages));
        EXPECT_EQ(VextoraSystem::TZLocalizedString(QString::fromUtf8(c.key), tables, languages), QString::fromUtf8(c.expected))
            << c.languages << " / " << c.key;
    }
    // No preferred language at all: simplified Chinese.
    EXPECT_EQ(VextoraSystem::TZLocalizedString(QStringLiteral("Greeting"), tables, {}), QStringLiteral("你好"));
}

TEST(TZLocalizedString, MissingTablesShowTheKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Localization tables(dir.path());
    // With no tables on disk, an English lookup and a fallback lookup both return the key itself.
    EXPECT_EQ(VextoraSystem::TZLocalizedString(QStringLiteral("Greeting"), tables, {QStringLiteral("en")}), QStringLiteral("Greeting"));
    EXPECT_EQ(VextoraSystem::TZLocalizedString(QStringLiteral("Greeting"), tables, {QStringLiteral("fr")}), QStringLiteral("Greeting"));
}

// Run in a child process by the test below, with its own bundle and languages.
TEST(TZLocalizedStringChildProcess, DISABLED_PrintLookups)
{
    // The DISABLED_ prefix keeps this test out of ordinary runs, and the test below starts it by
    // its full name. It uses the overload that takes only a key, so its results depend on the
    // environment the parent sets. Each line is printed as LOOKUP key=value.
    for (const char* key : {"Greeting", "OnlyEnglish", "Missing.Key"})
        printf("LOOKUP %s=%s\n", key, VextoraSystem::TZLocalizedString(QString::fromLatin1(key)).toUtf8().constData());
    // The translated Add%@ pattern has its %@ replaced with 北京.
    const QString filled = Localization::format(TZLocalizedString(QStringLiteral("Add%@")), QStringLiteral("北京"));
    printf("LOOKUP Add=%s\n", filled.toUtf8().constData());
    // Flushing makes sure the parent receives every line before the child exits, even when stdout
    // is a buffered pipe.
    fflush(stdout);
}

TEST(TZLocalizedString, ProcessLanguageAndBundleComeFromTheEnvironment)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeBundle(dir.path());
    struct Case {
        const char* lang;
        const char* greeting;
        const char* onlyEnglish;
        const char* add;
    };
    const Case cases[] = {
        {"en-GB", "Hello", "English only", "Added 北京"},
        {"zh-Hant", "你好", "OnlyEnglish", "已添加北京"},
        {"fr,en", "你好", "OnlyEnglish", "已添加北京"},
        {"zh-Hans", "你好", "OnlyEnglish", "已添加北京"},
    };
    for (const Case& c : cases) {
        // The child starts from the current environment, so everything else stays inherited, and
        // only the language list and the bundle path are overridden.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUELLBREEZE_LANG"), QString::fromLatin1(c.lang));
        env.insert(QStringLiteral("QUELLBREEZE_BUNDLE"), dir.path());
        const qbtest::ChildTestResult child =
            qbtest::runChildTest(QStringLiteral("TZLocalizedStringChildProcess.DISABLED_PrintLookups"), {env});
        ASSERT_TRUE(child.finished);
        QHash<QString, QString> got;
        for (const QString& line : child.output.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("LOOKUP ")))
                got.insert(line.mid(7).section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        }
        EXPECT_EQ(got.value(QStringLiteral("Greeting")), QString::fromUtf8(c.greeting)) << c.lang;
        EXPECT_EQ(got.value(QStringLiteral("OnlyEnglish")), QString::fromUtf8(c.onlyEnglish)) << c.lang;
        // A key missing from both tables comes back unchanged whatever the language.
        EXPECT_EQ(got.value(QStringLiteral("Missing.Key")), QStringLiteral("Missing.Key")) << c.lang;
        // zh-Hant, fr and zh-Hans all fall to the Chinese table, so they all get the Chinese
        // pattern filled in.
        EXPECT_EQ(got.value(QStringLiteral("Add")), QString::fromUtf8(c.add)) << c.lang;
    }
}

TEST(ShippedStringTables, ParseCleanlyAndHoldTheSameKeys)
{
    QHash<QString, QSet<QString>> keys;
    for (const char* localization : {"en", "zh-Hans"}) {
        // The tables are read from the source tree rather than the temporary bundle, so this
        // checks the files that ship.
        const QString path = qbtest::sourceDir() + QStringLiteral("/resources/%1.lproj/Localizable.strings").arg(QLatin1String(localization));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
        QList<int> skipped;
        // parseStrings records lines it cannot parse in skipped instead of failing, so any entry
        // there is a malformed line.
        const platform::StringsTable table = Localization::parseStrings(f.readAll(), &skipped);
        EXPECT_TRUE(skipped.isEmpty()) << localization << ": malformed line " << (skipped.isEmpty() ? 0 : skipped.first());
        const QList<QString> k = table.keys();
        keys.insert(QString::fromLatin1(localization), QSet<QString>(k.begin(), k.end()));
    }
    const QSet<QString> en = keys.value(QStringLiteral("en"));
    const QSet<QString> zh = keys.value(QStringLiteral("zh-Hans"));
    // subtract changes the set it is called on, so each side is copied first. The two differences
    // list the keys found in only one table.
    EXPECT_EQ(QSet<QString>(en).subtract(zh), QSet<QString>()) << "keys only in English";
    EXPECT_EQ(QSet<QString>(zh).subtract(en), QSet<QString>()) << "keys only in simplified Chinese";
}
