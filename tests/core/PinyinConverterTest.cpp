// Pinyin initials of Chinese names: one lower-case letter per character, ending at the first
// character without a reading; the same answers from several threads at once.
#include "core/PinyinConverter.h"

#include "tests/support/TestSupport.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

// Initials stop at the first character with no reading. "北京2区" stops at the digit, giving "bj",
// and "北 京" stops at the space, giving "b". Text that starts with a letter, and empty text, give a
// null string. "长沙" alone takes the usual reading of 长, giving "zs".
TEST(PinyinConverterTest, InitialsUpToTheFirstCharacterWithoutAReading)
{
    struct Case {
        QString text;
        QString initials;
    };
    for (const Case& c : {Case{QStringLiteral("北京"), QStringLiteral("bj")},
                          Case{QStringLiteral("上海"), QStringLiteral("sh")},
                          Case{QStringLiteral("乌鲁木齐"), QStringLiteral("wlmq")},
                          Case{QStringLiteral("呼和浩特"), QStringLiteral("hhht")},
                          Case{QStringLiteral("北京2区"), QStringLiteral("bj")},
                          Case{QStringLiteral("北 京"), QStringLiteral("b")},
                          Case{QStringLiteral("A北"), QString()},
                          Case{QStringLiteral("Beijing"), QString()},
                          Case{QString(), QString()},
                          Case{QStringLiteral("长沙"), QStringLiteral("zs")}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(PinyinConverter::initialsOf(c.text), c.initials);
    }
    // A character with no reading gives a null value, not a letter.
    EXPECT_TRUE(PinyinConverter::initialOf(U'a').isNull());
    EXPECT_EQ(PinyinConverter::initialOf(U'京'), QLatin1Char('j'));
}

// Place names often take a reading that is not the character's usual one; the name's own
// pinyin decides, and a pinyin that cannot be split for the characters leaves the usual
// readings.
TEST(PinyinConverterTest, TheNamesOwnPinyinChoosesTheReadings)
{
    struct Case {
        QString name;
        QString pinyin;
        QString initials;
    };
    // The name's pinyin must split into one syllable per character, ignoring case ("XiaMen" gives
    // "xm"). "xian" splits as xi+an for two characters, giving "xa". "cxyz" does not split, so the
    // usual "zs" stays. "长沙2" also gives "zs": the name's pinyin is not applied, and the initials
    // stop at the digit.
    for (const Case& c : {Case{QStringLiteral("长沙"), QStringLiteral("changsha"), QStringLiteral("cs")},
                          Case{QStringLiteral("长安"), QStringLiteral("changan"), QStringLiteral("ca")},
                          Case{QStringLiteral("厦门"), QStringLiteral("XiaMen"), QStringLiteral("xm")},
                          Case{QStringLiteral("曾都"), QStringLiteral("zengdu"), QStringLiteral("zd")},
                          Case{QStringLiteral("弓长岭"), QStringLiteral("gongchangling"), QStringLiteral("gcl")},
                          Case{QStringLiteral("西安"), QStringLiteral("xian"), QStringLiteral("xa")},
                          Case{QStringLiteral("北京"), QStringLiteral("beijing"), QStringLiteral("bj")},
                          Case{QStringLiteral("长沙"), QStringLiteral("cxyz"), QStringLiteral("zs")},
                          Case{QStringLiteral("长沙"), QString(), QStringLiteral("zs")},
                          Case{QStringLiteral("长沙2"), QStringLiteral("changsha2"), QStringLiteral("zs")}}) {
        SCOPED_TRACE((c.name + QLatin1Char(' ') + c.pinyin).toStdString());
        EXPECT_EQ(PinyinConverter::initialsOf(c.name, c.pinyin), c.initials);
    }
    // Whole syllables pass, including those with no initial ("a", "er", "ang") and "lv". Empty
    // text, fragments ("zh", "changs") and text with letters left over ("engdu") fail.
    for (const char16_t* syllable : {u"a", u"e", u"er", u"zhuang", u"lv", u"xiong", u"ang"})
        EXPECT_TRUE(PinyinConverter::isSyllable(QStringView(syllable))) << QString::fromUtf16(syllable).toStdString();
    for (const char16_t* text : {u"", u"engdu", u"gdu", u"zh", u"b", u"changs"})
        EXPECT_FALSE(PinyinConverter::isSyllable(QStringView(text))) << QString::fromUtf16(text).toStdString();
}

TEST(PinyinConverterTest, ThreadsGetTheSameInitials)
{
    const QStringList names{QStringLiteral("北京"), QStringLiteral("南京"), QStringLiteral("西安"), QStringLiteral("东莞"),
                            QStringLiteral("哈尔滨"), QStringLiteral("石家庄"), QStringLiteral("成都"), QStringLiteral("广州")};
    // Each run converts the whole list 20 times and returns the last round. Two pool threads and
    // the main thread do this at once.
    auto work = [&] {
        QStringList out;
        for (int round = 0; round < 20; ++round) {
            out.clear();
            for (const QString& name : names)
                out << PinyinConverter::initialsOf(name, QString());
        }
        return out;
    };
    QFuture<QStringList> a = QtConcurrent::run(work);
    QFuture<QStringList> b = QtConcurrent::run(work);
    const QStringList here = work();
    // 哈尔滨 gives three letters, one per character. All three results must equal this list.
    EXPECT_EQ(here, (QStringList{"bj", "nj", "xa", "dg", "heb", "sjz", "cd", "gz"}));
    EXPECT_EQ(a.result(), here);
    EXPECT_EQ(b.result(), here);
}
