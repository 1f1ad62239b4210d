/*
 * Turns Han characters into lower-case pinyin without tone marks, and into the initials of those
 * syllables, for search. readingOf checks the script first. It then looks in a process-wide cache
 * guarded by a mutex, and on a miss transliterates with a per-thread ICU transliterator and caches
 * the result, including an empty one. readingsOf collects readings up to the first character that
 * has none, and both initialsOf overloads build on it. The two-argument overload matches a given
 * pinyin spelling to those characters with a backtracking search, and falls back to the usual
 * readings when no match exists.
 */
#include "core/PinyinConverter.h"

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringView>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <functional>
#include <memory>

Q_LOGGING_CATEGORY(lcPinyin, "quellbreeze.core.pinyin")

namespace {

// Han to Latin, marks removed, lower case: "北" becomes "bei".
std::unique_ptr<icu::Transliterator> makeTransliterator()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> transliterator(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8("Han-Latin; Latin-ASCII; Lower"), UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
        qCWarning(lcPinyin) << "no Han-Latin transliteration:" << u_errorName(status);
        return nullptr;
    }
    return transliterator;
}

icu::Transliterator* threadTransliterator()
{
    // Each thread builds its own transliterator once, on its first call. If creation fails, the
    // pointer stays null for that thread, and readingOf then finds no reading for characters not
    // yet cached.
    thread_local std::unique_ptr<icu::Transliterator> transliterator = makeTransliterator();
    return transliterator.get();
}

QMutex g_readingsMutex;
// Code point -> usual reading; a null text for none.
QHash<char32_t, QString>& knownReadings()
{
    // Shared by all threads; every lookup and insert holds g_readingsMutex.
    static QHash<char32_t, QString> readings;
    return readings;
}

bool isHan(char32_t codePoint)
{
    UErrorCode status = U_ZERO_ERROR;
    // A code point whose script lookup reports an error counts as not Han.
    return uscript_getScript(UChar32(codePoint), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

bool isVowel(QChar c)
{
    // 'v' counts as a vowel so that spellings like "lv" pass isSyllable.
    return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u' || c == u'v';
}

// The readings of the characters up to the first without one.
QList<QString> readingsOf(const QString& text)
{
    QList<QString> readings;
    // toUcs4 decodes surrogate pairs, so a character outside the BMP is looked up as one code
    // point.
    for (const char32_t codePoint : QStringView(text).toUcs4()) {
        QString reading = PinyinConverter::readingOf(codePoint);
        // Stops at the first character without a reading: "A北" yields an empty list, so nothing
        // after a non-Han character is ever read.
        if (reading.isEmpty())
            break;
        readings.append(std::move(reading));
    }
    return readings;
}

} // namespace

QString PinyinConverter::readingOf(char32_t codePoint)
{
    if (!isHan(codePoint))
        return {};
    {
        // The lock is released before transliterating. Two threads may both transliterate the same
        // uncached character, and the later insert replaces the earlier one.
        QMutexLocker lock(&g_readingsMutex);
        const auto it = knownReadings().constFind(codePoint);
        if (it != knownReadings().constEnd())
            return *it;
    }
    QString reading;
    if (icu::Transliterator* transliterator = threadTransliterator()) {
        icu::UnicodeString text{static_cast<UChar32>(codePoint)};
        transliterator->transliterate(text);
        const QString latin = QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length()).trimmed();
        // A result that does not start with a..z is not a reading, for example when the character
        // comes back unchanged from the transliterator.
        if (!latin.isEmpty() && latin.front() >= u'a' && latin.front() <= u'z')
            reading = latin;
    }
    QMutexLocker lock(&g_readingsMutex);
    // Empty results are cached as well, so a character without a reading is not transliterated
    // again.
    knownReadings().insert(codePoint, reading);
    return reading;
}

QChar PinyinConverter::initialOf(char32_t codePoint)
{
    const QString reading = readingOf(codePoint);
    return reading.isEmpty() ? QChar() : reading.front();
}

QString PinyinConverter::initialsOf(const QString& text)
{
    QString initials;
    // Each reading from readingsOf is non-empty, so front() is always valid here.
    for (const QString& reading : readingsOf(text))
        initials.append(reading.front());
    return initials;
}

bool PinyinConverter::isSyllable(QStringView text)
{
    // An optional initial consonant, one run of vowels, an optional final n, ng or r.
    qsizetype i = 0;
    // Two-letter initials are checked first. Otherwise "zhuang" would take only "z" as its
    // initial, and the vowel run would fail at 'h'.
    if (text.startsWith(u"zh") || text.startsWith(u"ch") || text.startsWith(u"sh"))
        i = 2;
    else if (!text.isEmpty() && QStringView(u"bpmfdtnlgkhjqxrzcsyw").contains(text.front()))
        i = 1;
    const qsizetype vowelsStart = i;
    while (i < text.size() && isVowel(text[i]))
        ++i;
    // Needs at least one vowel: "ng" takes 'n' as its initial, then finds no vowel at 'g', and is
    // rejected.
    if (i == vowelsStart)
        return false;
    const QStringView rest = text.mid(i);
    // "zhuang": the initial "zh" ends at 2, the vowels "ua" end at 4, and the rest "ng" is
    // accepted. "er": no initial, vowel "e", rest "r".
    return rest.isEmpty() || rest == u"n" || rest == u"ng" || rest == u"r";
}

QString PinyinConverter::initialsOf(const QString& text, const QString& pinyin)
{
    const QList<QString> readings = readingsOf(text);
    const QString spelled = pinyin.toLower();
    if (readings.isEmpty() || spelled.isEmpty())
        return initialsOf(text);
    constexpr qsizetype kLongestSyllable = 6; // "zhuang"

    // Character i starts at position p of the pinyin: its usual reading when it stands there,
    // else another syllable, preferring one after which the next character's usual reading
    // stands. Names are short, so trying the few ways is cheap.
    QString initials(readings.size(), QChar());
    // Declared as std::function so the lambda can call itself. align(i, p) succeeds only if
    // characters i onwards consume the pinyin from p exactly to its end, and it fills
    // initials[i..] on the way back.
    std::function<bool(qsizetype, qsizetype)> align = [&](qsizetype i, qsizetype p) -> bool {
        if (i == readings.size())
            return p == spelled.size();
        if (p >= spelled.size())
            return false;
        const QString& usual = readings[i];
        // The usual reading is tried first, and it is used only if the rest of the characters also
        // align after it.
        if (QStringView(spelled).mid(p).startsWith(usual) && align(i + 1, p + usual.size())) {
            initials[i] = usual.front();
            return true;
        }
        // The first pass accepts only syllables followed by the next character's usual reading, or
        // by the end of the pinyin for the last character. The second pass accepts any syllable.
        // Example: readings "zhang","sha" with "changsha": "cha" is rejected in the first pass
        // because "ngsha" does not start with "sha". "chang" is accepted, then "sha" matches at 5
        // and reaches 8, giving "cs".
        for (const bool nextFits : {true, false}) {
            for (qsizetype length = 1; length <= kLongestSyllable && p + length <= spelled.size(); ++length) {
                if (!isSyllable(QStringView(spelled).mid(p, length)))
                    continue;
                const qsizetype q = p + length;
                const bool fits = i + 1 < readings.size() ? QStringView(spelled).mid(q).startsWith(readings[i + 1])
                                                          : q == spelled.size();
                if (fits != nextFits || !align(i + 1, q))
                    continue;
                // The initial comes from the given spelling, not from the usual reading.
                initials[i] = spelled[p];
                return true;
            }
        }
        return false;
    };
    // On failure, for example "北京" with "beijing2" where the '2' is left over, the usual readings
    // are used instead.
    return align(0, 0) ? initials : initialsOf(text);
}
