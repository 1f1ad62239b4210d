/*
 * Exercises platform::Localization in four areas. The .strings parser turns file bytes into a
 * key-to-value StringsTable and reports the numbers of lines it could not read. The language
 * helpers canonicalise locale names and build the preferred list from QUELLBREEZE_LANG or the
 * system settings. The bundle loader reads <language>.lproj/Localizable.strings under a root
 * folder, keeps each table once read, and picks a shipped localisation. The printf-style formatter
 * fills %@, %d and %ld. Preferred-language cases run in child processes, each with its own
 * environment, and the bundle tests share a temporary folder built in SetUp.
 */
#include "platform/foundation/Localization.h"

#include "tests/support/ChildTest.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using platform::Localization;
using platform::StringsTable;

namespace {

// Creates the parent folders first, then opens with Truncate so a second write replaces the file's
// bytes instead of appending to them; TablesAreLoadedOnce relies on that to change a table under a
// loader.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

} // namespace

// ---- the .strings parser -------------------------------------------------------------------

TEST(StringsParser, ReadsEntriesAroundCommentsAndWhiteSpace)
{
    // Block comments, line comments, a comment between tokens, two entries on one line and a value
    // on the following line are all accepted, and the // inside a quoted value stays part of the
    // value. The second dup replaces the first, so eleven entries give ten keys.
    const QByteArray text =
        "\xEF\xBB\xBF/* header\n   over lines */\n"
        "// a line comment\n"
        "\"plain\" = \"Plain\";\n"
        "  \"spaced\"   =   \"Spaced\"  ;  // trailing comment\n"
        "\"inner\" /* between */ = /* tokens */ \"Inner\";\n"
        "\"two\" = \"2\"; \"three\" = \"3\";\n"
        "\"split\" =\n    \"over two lines\";\n"
        "\"url\" = \"http://example.org/a//b\";\n"
        "\"empty\" = \"\";\n"
        "\"dup\" = \"first\";\n\"dup\" = \"second\";\n"
        "\"中文键\" = \"中文值\";\n";
    QList<int> skipped;
    // The second argument collects the numbers of lines that held unreadable entries; an empty
    // list means every entry was read.
    const StringsTable t = Localization::parseStrings(text, &skipped);
    EXPECT_TRUE(skipped.isEmpty()) << skipped.size();
    const QList<std::pair<const char*, const char*>> expected = {
        {"plain", "Plain"}, {"spaced", "Spaced"}, {"inner", "Inner"},
        {"two", "2"}, {"three", "3"}, {"split", "over two lines"},
        {"url", "http://example.org/a//b"}, {"empty", ""}, {"dup", "second"},
        {"中文键", "中文值"},
    };
    // The size is checked as well as the lookups, so any extra key the parser produced would fail
    // here.
    EXPECT_EQ(t.size(), expected.size());
    for (const auto& [k, v] : expected) {
        ASSERT_TRUE(t.contains(QString::fromUtf8(k))) << k;
        EXPECT_EQ(t.value(QString::fromUtf8(k)), QString::fromUtf8(v)) << k;
    }
    // An empty value must be an empty but non-null QString, so it can be told apart from a missing
    // key, which the bundle tests see as a null result.
    EXPECT_FALSE(t.value(QStringLiteral("empty")).isNull());
}

TEST(StringsParser, DecodesEscapes)
{
    // Each source is wrapped as the value of key k in a one-line file, so only the escape decoding
    // differs from case to case.
    struct Case {
        const char* source;  // the quoted value as written in the file
        QString expected;
    };
    const Case cases[] = {
        {R"(say \"hi\")", QStringLiteral("say \"hi\"")},
        {R"(back\\slash)", QStringLiteral("back\\slash")},
        {R"(one\ntwo)", QStringLiteral("one\ntwo")},
        {R"(a\tb\rc)", QStringLiteral("a\tb\rc")},
        {R"(\U4E2D\u6587)", QStringLiteral("中文")},
        {R"(\U00e9t\U00E9)", QStringLiteral("été")},
        {R"(\UD83D\UDE00)", QString::fromUtf8("\xF0\x9F\x98\x80")},   // a surrogate pair
        {R"(x\UD83Dy)", QStringLiteral("x\uFFFDy")},                   // a lone half
        {R"(it\'s)", QStringLiteral("it's")},
        {R"(100%%)", QStringLiteral("100%%")},                         // formats are not touched
    };
    for (const Case& c : cases) {
        QList<int> skipped;
        const StringsTable t =
            Localization::parseStrings(QByteArray("\"k\" = \"") + c.source + "\";\n", &skipped);
        EXPECT_TRUE(skipped.isEmpty()) << c.source;
        EXPECT_EQ(t.value(QStringLiteral("k")), c.expected) << c.source;
    }
}

TEST(StringsParser, SkipsMalformedLinesAndLoadsTheRest)
{
    // Each malformed line is recorded by its number and the parser resumes at the next line, so
    // all seven ok entries load. An unterminated key consumes only its own line, and the final
    // line has no closing quote and no newline yet is still reported.
    const QByteArray text =
        "\"ok1\" = \"one\";\n"            // 1
        "\"noSemicolon\" = \"x\"\n"       // 2
        "\"ok2\" = \"two\";\n"            // 3
        "\"unterminated = \"y\";\n"       // 4: the key swallows the rest of its line
        "\"ok3\" = \"three\";\n"          // 5
        "unquoted = \"z\";\n"             // 6
        "\"badEscape\" = \"\\U12G4\";\n"  // 7
        "\"noEquals\" \"v\";\n"           // 8
        "\"ok4\" = \"four\";\n"           // 9
        "garbage line without quotes\n"   // 10
        "\"ok5\" = \"five\";\n"           // 11
        "\"ok6\" = \"six\"; \"tail\" = 7;\n" // 12: ok6 loads, tail is skipped
        "\"ok7\" = \"seven\";\n"          // 13
        "\"cut\" = \"no end";             // 14
    QList<int> skipped;
    const StringsTable t = Localization::parseStrings(text, &skipped);
    // Numbers count from 1, matching the comments on the text. The ok6 line is listed because its
    // tail entry failed, even though ok6 itself loaded.
    EXPECT_EQ(skipped, (QList<int>{2, 4, 6, 7, 8, 10, 12, 14}));
    EXPECT_EQ(t.size(), 7);
    for (int i = 1; i <= 7; ++i)
        EXPECT_TRUE(t.contains(QStringLiteral("ok%1").arg(i))) << i;
    EXPECT_EQ(t.value(QStringLiteral("ok2")), QStringLiteral("two"));
    // A line without a semicolon loads nothing, not even its key with the value read so far.
    EXPECT_FALSE(t.contains(QStringLiteral("noSemicolon")));
    EXPECT_FALSE(t.contains(QStringLiteral("tail")));
}

TEST(StringsParser, UnterminatedCommentEndsTheTable)
{
    QList<int> skipped;
    const StringsTable t = Localization::parseStrings(QByteArray("\"a\" = \"1\";\n/* open\n\"b\" = \"2\";\n"), &skipped);
    EXPECT_EQ(t.size(), 1);
    EXPECT_EQ(t.value(QStringLiteral("a")), QStringLiteral("1"));
    // These calls omit the skipped-lines list; empty input and comment-only input both give an
    // empty table.
    EXPECT_TRUE(Localization::parseStrings(QByteArray()).isEmpty());
    EXPECT_TRUE(Localization::parseStrings(QByteArray("// only a comment")).isEmpty());
}

// ---- languages -------------------------------------------------------------------------------

TEST(LocalizationLanguages, CanonicalFormsFollowThePlatform)
{
    // Case is normalised (language lower, script title case, region upper), underscores become
    // hyphens, and a codeset after '.' or a modifier after '@' is dropped. Chinese gains a script:
    // Hans for bare zh and for CN and SG, Hant for TW and HK. Blank input gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"en", "en"},
        {"EN", "en"},
        {"en_GB.UTF-8", "en-GB"},
        {"en-gb", "en-GB"},
        {"en_US@euro", "en-US"},
        {"en-Latn-GB", "en-Latn-GB"},
        {"zh-Hans", "zh-Hans"},
        {"zh-hans-cn", "zh-Hans-CN"},
        {"zh_CN", "zh-Hans-CN"},
        {"zh-SG", "zh-Hans-SG"},
        {"zh", "zh-Hans"},
        {"zh_TW", "zh-Hant-TW"},
        {"zh-HK", "zh-Hant-HK"},
        {"zh-Hant", "zh-Hant"},
        {"zh-Hant-TW", "zh-Hant-TW"},
        {"fr", "fr"},
        {"es-419", "es-419"},
        {"  ", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Localization::canonicalLanguage(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(LocalizationLanguages, ListsAreSplitOnCommasAndColons)
{
    // Entries are split on commas or colons, trimmed and canonicalised, and empty entries are
    // dropped, so " zh_TW , ,en " yields two entries and " , " none.
    EXPECT_EQ(Localization::languagesFromList(QStringLiteral("en-GB,fr")), (QStringList{"en-GB", "fr"}));
    EXPECT_EQ(Localization::languagesFromList(QStringLiteral(" zh_TW , ,en ")), (QStringList{"zh-Hant-TW", "en"}));
    EXPECT_EQ(Localization::languagesFromList(QStringLiteral("fr:en")), (QStringList{"fr", "en"}));
    EXPECT_TRUE(Localization::languagesFromList(QString()).isEmpty());
    EXPECT_TRUE(Localization::languagesFromList(QStringLiteral(" , ")).isEmpty());
}

TEST(LocalizationLanguages, TestProcessesPreferEnglish)
{
    // The shared test main sets QUELLBREEZE_LANG=en unless the run names another language.
    if (qEnvironmentVariable("QUELLBREEZE_LANG") != QLatin1String("en"))
        GTEST_SKIP() << "run with another language";
    // With the override set to en the list holds exactly one entry; nothing from the system
    // languages is appended.
    EXPECT_EQ(Localization::preferredLanguages(), QStringList{QStringLiteral("en")});
}

// Run in a child process by the test below: prints the preferred languages of that process.
TEST(LocalizationChildProcess, DISABLED_PrintPreferredLanguages)
{
    printf("LANGUAGES=%s\n", qPrintable(Localization::preferredLanguages().join(QLatin1Char(','))));
    fflush(stdout);
}

TEST(LocalizationLanguages, PreferredLanguagesComeFromTheOverrideOrTheSystem)
{
    struct Case {
        const char* override;  // QUELLBREEZE_LANG of the child; empty: use the system's languages
        const char* language;  // LANGUAGE and LANG of the child
        const char* expectedFirst;
    };
    // The override wins whenever it yields at least one language. " , " yields none, so the child
    // falls back to its system setting fr_FR and reports fr-FR. Only the first entry of each list
    // is compared.
    const Case cases[] = {
        {"en-GB,fr", "fr_FR", "en-GB"},
        {"fr,en", "en_GB", "fr"},
        {"zh_TW", "en_GB", "zh-Hant-TW"},
        {"", "zh_TW", "zh-Hant-TW"},
        {"", "zh_CN", "zh-Hans-CN"},
        {"", "en_GB", "en-GB"},
        {" , ", "fr_FR", "fr-FR"},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUELLBREEZE_LANG"), QString::fromLatin1(c.override));
        // On POSIX systems LC_ALL and LC_MESSAGES take precedence over LANG, so both are removed
        // to let the LANGUAGE and LANG values of each case decide.
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        env.insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(c.language));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(c.language) + QStringLiteral(".UTF-8"));
        const qbtest::ChildTestResult child = qbtest::runChildTest(
            QStringLiteral("LocalizationChildProcess.DISABLED_PrintPreferredLanguages"), {env});
        ASSERT_TRUE(child.finished);
        const QString out = child.output;
        const qsizetype at = out.indexOf(QLatin1String("LANGUAGES="));
        ASSERT_GE(at, 0) << qPrintable(out);
        // 10 is the length of "LANGUAGES=", so mid starts at the first language, and section keeps
        // only that output line.
        const QString line = out.mid(at + 10).section(QLatin1Char('\n'), 0, 0);
        EXPECT_EQ(line.section(QLatin1Char(','), 0, 0), QString::fromLatin1(c.expectedFirst))
            << "override '" << c.override << "', system " << c.language << ": " << qPrintable(line);
    }
}

// ---- tables in a bundle ----------------------------------------------------------------------

class LocalizationBundle : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The English table holds one malformed entry between two good ones, zh-Hans translates
        // only Hello, and de.lproj exists without a table, which the language choice below still
        // counts as shipped.
        writeFile(dir.path() + QStringLiteral("/en.lproj/Localizable.strings"),
                  "/* English */\n\"Hello\" = \"Hello\";\n\"Broken\" = oops;\n\"Bye\" = \"Goodbye\";\n");
        writeFile(dir.path() + QStringLiteral("/zh-Hans.lproj/Localizable.strings"), "\"Hello\" = \"你好\";\n");
        // A localisation folder without a table.
        QDir().mkpath(dir.path() + QStringLiteral("/de.lproj"));
    }
    QTemporaryDir dir;
};

TEST_F(LocalizationBundle, LoadsTablesAndSkipsOnlyBrokenEntries)
{
    Localization tables(dir.path());
    EXPECT_EQ(tables.string(QStringLiteral("Hello"), QStringLiteral("en")), QStringLiteral("Hello"));
    EXPECT_EQ(tables.string(QStringLiteral("Bye"), QStringLiteral("en")), QStringLiteral("Goodbye"));
    // A skipped entry behaves like a missing key and returns a null string, and zh-Hans does not
    // fall back to English for Bye.
    EXPECT_TRUE(tables.string(QStringLiteral("Broken"), QStringLiteral("en")).isNull());
    EXPECT_EQ(tables.string(QStringLiteral("Hello"), QStringLiteral("zh-Hans")), QStringLiteral("你好"));
    EXPECT_TRUE(tables.string(QStringLiteral("Bye"), QStringLiteral("zh-Hans")).isNull());
    // de has a folder but no file and fr has no folder; both give an empty table.
    EXPECT_TRUE(tables.table(QStringLiteral("de")).isEmpty());
    EXPECT_TRUE(tables.table(QStringLiteral("fr")).isEmpty());
    // Names with a parent step or a slash get no folder, so a language name always stays a single
    // folder name.
    EXPECT_TRUE(tables.localizationFolder(QStringLiteral("../en")).isNull());
    EXPECT_TRUE(tables.localizationFolder(QStringLiteral("a/b")).isNull());
}

TEST_F(LocalizationBundle, TablesAreLoadedOnce)
{
    Localization tables(dir.path());
    // The first lookup loads the en table. The rewrite after it goes unseen by this loader because
    // each table is read once and kept.
    EXPECT_EQ(tables.string(QStringLiteral("Hello"), QStringLiteral("en")), QStringLiteral("Hello"));
    writeFile(dir.path() + QStringLiteral("/en.lproj/Localizable.strings"), "\"Hello\" = \"Changed\";\n");
    EXPECT_EQ(tables.string(QStringLiteral("Hello"), QStringLiteral("en")), QStringLiteral("Hello"));
    // A loader of its own reads the file as it is now.
    Localization fresh(dir.path());
    EXPECT_EQ(fresh.string(QStringLiteral("Hello"), QStringLiteral("en")), QStringLiteral("Changed"));
}

TEST_F(LocalizationBundle, ConcurrentFirstUseSeesOneTable)
{
    // All eight threads share one loader, so the first use of each table happens concurrently.
    Localization tables(dir.path());
    std::vector<std::thread> threads;
    std::vector<QString> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < 200; ++n)
                seen[i] = tables.string(QStringLiteral("Hello"), (n % 2) ? QStringLiteral("en") : QStringLiteral("zh-Hans"));
        });
    for (auto& t : threads)
        t.join();
    for (const QString& s : seen)
        EXPECT_EQ(s, QStringLiteral("Hello")); // the last round of every thread reads English
}

TEST_F(LocalizationBundle, PlatformPicksTheFirstShippedLanguage)
{
    Localization tables(dir.path());
    // In these cases a language also takes a shipped folder that is its prefix (en-GB takes en,
    // de-AT takes de), and zh_CN is canonicalised to zh-Hans-CN first. Languages are tried in list
    // order. When none matches, including for an empty list, the answer is zh-Hans.
    const std::pair<QStringList, const char*> cases[] = {
        {{"en-GB"}, "en"},
        {{"en"}, "en"},
        {{"zh-Hans-CN"}, "zh-Hans"},
        {{"zh_CN"}, "zh-Hans"},
        {{"zh-Hant-TW", "en"}, "en"},  // traditional Chinese is not the simplified table
        {{"fr", "en-US"}, "en"},
        {{"de-AT"}, "de"},
        {{"fr"}, "zh-Hans"},          // nothing shipped: the development localisation
        {{}, "zh-Hans"},
    };
    for (const auto& [languages, expected] : cases)
        EXPECT_EQ(tables.localizationForLanguages(languages), QString::fromLatin1(expected)) << languages.join(',').toStdString();
}

TEST_F(LocalizationBundle, TheApplicationBundleComesFromPaths)
{
    // The shared loader finds its folders through platform::Paths (QUELLBREEZE_BUNDLE).
    const QByteArray saved = qgetenv("QUELLBREEZE_BUNDLE");
    qputenv("QUELLBREEZE_BUNDLE", dir.path().toUtf8());
    Localization tables;
    // The default-constructed loader reads the same temporary bundle, so zh-Hans comes from the
    // file written in SetUp.
    EXPECT_EQ(tables.string(QStringLiteral("Hello"), QStringLiteral("zh-Hans")), QStringLiteral("你好"));
    // localizationFolder returns the existing <language>.lproj path under the bundle root.
    EXPECT_EQ(tables.localizationFolder(QStringLiteral("en")), dir.path() + QStringLiteral("/en.lproj"));
    qputenv("QUELLBREEZE_BUNDLE", saved);
}

// ---- the formatter -----------------------------------------------------------------------------

TEST(LocalizationFormat, FillsTheKnownConversionsSafely)
{
    using platform::FormatArgument;
    struct Case {
        const char* format;
        QList<FormatArgument> args;
        QString expected;
    };
    // Only %@, %d, %ld and %% are converted, and arguments are used in order whatever their kind.
    // A double under %d keeps its integer part (3.9 gives 3). A missing argument becomes empty
    // text and an extra one is ignored. Any other % sequence, including positional %1$@ and a lone
    // trailing %, is copied unchanged, while %%@ gives %@ because %% is read first.
    const Case cases[] = {
        {"Added %@", {QStringLiteral("北京")}, QStringLiteral("Added 北京")},
        {"%@ of %@", {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a of b")},
        {"AQI %d", {42}, QStringLiteral("AQI 42")},
        {"%ld ms", {int64_t(1780300800123)}, QStringLiteral("1780300800123 ms")},
        {"%d%%", {-7}, QStringLiteral("-7%")},
        {"%@ / %d", {12, QStringLiteral("x")}, QStringLiteral("12 / x")},  // kinds swapped: shown as they are
        {"%d", {3.9}, QStringLiteral("3")},
        {"%@", {2.5}, QStringLiteral("2.5")},
        {"%@", {uint64_t(18446744073709551615ULL)}, QStringLiteral("18446744073709551615")},
        {"%@ and %@", {QStringLiteral("one")}, QStringLiteral("one and ")},   // missing argument
        {"%@", {QStringLiteral("one"), QStringLiteral("two")}, QStringLiteral("one")}, // extra argument
        {"no conversions", {QStringLiteral("x")}, QStringLiteral("no conversions")},
        {"%s %n %x %1$@ %", {QStringLiteral("x")}, QStringLiteral("%s %n %x %1$@ %")},
        {"%%@", {QStringLiteral("x")}, QStringLiteral("%@")},
        {"%@", {"utf8 文字"}, QStringLiteral("utf8 文字")},
        {"%@", {QString()}, QString()},
        {"%d", {true}, QStringLiteral("1")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Localization::formatArguments(QString::fromUtf8(c.format), c.args), c.expected) << c.format;

    // format is the variadic form of formatArguments; the mixed QString, int and int64_t arguments
    // fill the conversions in order.
    EXPECT_EQ(Localization::format(QStringLiteral("%@: %d of %ld"), QStringLiteral("Filter"), 3, int64_t(5)),
              QStringLiteral("Filter: 3 of 5"));
    // With no arguments each %@ becomes empty, leaving only the two separating spaces.
    EXPECT_EQ(Localization::format(QStringLiteral("%@ %@ %@")), QStringLiteral("  "));
}
