#pragma once
// The bundle's string tables and the user's language.
//
// Tables live in <bundle>/<localisation>.lproj/Localizable.strings in the platform's .strings
// format: entries "key" = "value"; with C (/* */) and line (//) comments, UTF-8, and the
// escapes \" (quote), \\ (backslash), \n, \t, \r and \UXXXX or \uXXXX (a UTF-16 unit).
// A quoted text ends on its own line (a line break is written \n), so a malformed entry costs
// only its own line and the rest of the table loads.
//
// Table texts that are used as formats are filled by format(): %@ (any value as text), %d and
// %ld (integers), %% (a percent sign). Nothing from a table ever reaches printf.

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <initializer_list>

namespace platform {

using StringsTable = QHash<QString, QString>;

// One argument of a table format: a text or a number.
class FormatArgument {
public:
    FormatArgument(const QString& text) : m_value(text) {}
    FormatArgument(const char* utf8) : m_value(QString::fromUtf8(utf8)) {}
    FormatArgument(QLatin1StringView text) : m_value(QString(text)) {}
    template <std::integral T>
    FormatArgument(T value)
        : m_value(std::is_signed_v<T> ? QVariant(static_cast<qlonglong>(value))
                                      : QVariant(static_cast<qulonglong>(value)))
    {
    }
    FormatArgument(double value) : m_value(value) {}
    FormatArgument(const QVariant& value) : m_value(value) {}

    // What %@ shows.
    QString text() const;
    // What %d and %ld show: integers in decimal, fractions cut towards zero, a text unchanged.
    QString integerText() const;

private:
    QVariant m_value;
};

class Localization {
public:
    // The default table of every localisation.
    static constexpr const char* kDefaultTable = "Localizable";
    // The bundle's development localisation: what the platform selects when none of the
    // user's languages is shipped.
    static constexpr const char* kDevelopmentLocalization = "zh-Hans";

    // Tables of the bundle folder given, or of the application bundle (Paths) when empty.
    explicit Localization(const QString& bundleFolder = {});
    Localization(const Localization&) = delete;
    Localization& operator=(const Localization&) = delete;

    // The application bundle's tables, created on first use.
    static const Localization& shared();

    // The user's preferred languages, most preferred first, in the platform's form
    // ("en-GB", "zh-Hans-CN", "zh-Hant-TW"): QUELLBREEZE_LANG (a comma list such as
    // "en-GB,fr") when set and not empty, else QLocale::uiLanguages(). Read once per process.
    static QStringList preferredLanguages();
    // A comma (or colon) separated list in the platform's form; empty entries are dropped.
    static QStringList languagesFromList(const QString& list);
    // "en_GB.UTF-8" -> "en-GB", "zh_TW" -> "zh-Hant-TW", "zh-cn" -> "zh-Hans-CN".
    static QString canonicalLanguage(const QString& tag);

    // The folder of a localisation; null when the bundle does not have it.
    QString localizationFolder(const QString& localization) const;
    // The shipped localisation the platform picks for a list of preferred languages: the first
    // language that one matches (by the full tag, then with trailing subtags dropped), else the
    // development localisation.
    QString localizationForLanguages(const QStringList& preferred) const;

    // The default table of a localisation, loaded on first use and kept (thread-safe). A missing
    // or unreadable table is empty.
    StringsTable table(const QString& localization) const;
    // The text of a key in a localisation's default table; null when the key is missing.
    QString string(const QString& key, const QString& localization) const;

    // The .strings parser. Malformed entries are skipped; their line numbers (1-based) go to
    // skippedLines when given.
    static StringsTable parseStrings(const QByteArray& utf8, QList<int>* skippedLines = nullptr);
    static StringsTable parseStrings(const QString& text, QList<int>* skippedLines = nullptr);

    // Fills a table text used as a format. Missing arguments show as nothing, extra ones are
    // ignored, and an unknown or incomplete conversion is copied as written.
    static QString formatArguments(const QString& format, const QList<FormatArgument>& arguments);
    template <typename... Args>
    static QString format(const QString& format, const Args&... arguments)
    {
        return formatArguments(format, QList<FormatArgument>{FormatArgument(arguments)...});
    }

private:
    QString m_bundleFolder;
    mutable QMutex m_mutex;
    mutable QHash<QString, QString> m_folders;      // localisation -> folder (null: missing)
    mutable QHash<QString, StringsTable> m_tables; // localisation -> default table
};

} // namespace platform
