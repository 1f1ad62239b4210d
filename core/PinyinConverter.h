#pragma once
// Pinyin of Chinese characters (ICU's Han-Latin transliteration), for searching Chinese names
// by the initials of their syllables: "北京" is found by "bj". Where a character has several
// readings the transliteration's usual one is taken, unless the caller knows the name's own
// pinyin (a place name's reading is often not the usual one: 长沙 is "changsha", not
// "zhangsha"; 厦门 is "xiamen").
//
// Class operations only; safe on any thread (each thread has its own transliterator, and the
// initials already worked out are shared under a lock).

#include <QString>

class PinyinConverter {
public:
    PinyinConverter() = delete;

    // The lower-case initial of each character, in order, up to the first character without a
    // pinyin reading (a Latin letter, a digit, a sign or a space ends it): "北京" gives "bj",
    // "北京2" gives "bj", "A北" gives the empty text.
    static QString initialsOf(const QString& text);
    // The initials of the text's characters as its own full pinyin reads them (syllables run
    // together, any case: "changsha", "XiAn"): each character is given the syllable of the
    // pinyin that stands in its place, the character's usual reading where it fits. The
    // pinyin must be the text's own: any split into one syllable per character is taken. When
    // there is no such split (no pinyin, characters other than Chinese ones), the usual
    // readings: initialsOf(text).
    static QString initialsOf(const QString& text, const QString& pinyin);
    // The initial of one code point, or a null character when it has no pinyin reading.
    static QChar initialOf(char32_t codePoint);
    // The usual reading of one code point without tone marks ("bei"), or a null text when it
    // has no pinyin reading.
    static QString readingOf(char32_t codePoint);
    // Whether the text is one pinyin syllable without tone ("zhuang", "e", "lv").
    static bool isSyllable(QStringView text);
};
