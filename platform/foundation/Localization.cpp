/*
 * Turns language tags into one canonical form, picks the shipped localisation that best matches
 * the user's languages, and loads each localisation's default .strings table. canonicalLanguage is
 * the common step under languagesFromList, preferredLanguages and localizationForLanguages.
 * localizationForLanguages asks localizationFolder about each candidate tag, and table asks it for
 * the folder before parsing the file through StringsParser. Folder lookups and parsed tables are
 * cached in two hashes guarded by one mutex. formatArguments fills %@, %d and %ld from
 * FormatArgument values, and each conversion uses up the next argument in order.
 */
#include "platform/foundation/Localization.h"

#include "platform/foundation/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QStringDecoder>

#include <cmath>

Q_LOGGING_CATEGORY(lcLocalization, "quellbreeze.localization")

namespace platform {

// ---- format arguments -------------------------------------------------------------------

QString FormatArgument::text() const
{
    switch (m_value.typeId()) {
    case QMetaType::Double:
        // Up to 15 significant digits with no trailing zeros, so 2.5 shows "2.5" and 3.0 shows
        // "3".
        return QString::number(m_value.toDouble(), 'g', 15);
    case QMetaType::Bool:
        // Booleans print as digits rather than the "true" or "false" that QVariant::toString
        // gives.
        return m_value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return m_value.toString();
    }
}

QString FormatArgument::integerText() const
{
    switch (m_value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
        // Signed and unsigned values are widened separately so that an unsigned value above the
        // signed range never prints as negative.
        return QString::number(m_value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
        return QString::number(m_value.toULongLong());
    case QMetaType::Bool:
        return m_value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float: {
        // Truncates towards zero, so 2.9 gives "2" and -2.9 gives "-2". Fixed notation with no
        // decimals keeps large values out of exponent form, and NaN or infinity shows "0".
        const double d = std::trunc(m_value.toDouble());
        if (!std::isfinite(d))
            return QStringLiteral("0");
        return QString::number(d, 'f', 0);
    }
    default:
        return m_value.toString();
    }
}

// ---- languages ---------------------------------------------------------------------------

QString Localization::canonicalLanguage(const QString& tag)
{
    // Trace of "en_GB.UTF-8@euro": the "@" cut leaves "en_GB.UTF-8", the "." cut leaves "en_GB",
    // and the underscore becomes a dash to give "en-GB".
    QString t = tag.trimmed();
    // POSIX locale names carry an encoding and a modifier: "en_GB.UTF-8@euro".
    if (int at = t.indexOf(QLatin1Char('@')); at >= 0)
        t.truncate(at);
    if (int dot = t.indexOf(QLatin1Char('.')); dot >= 0)
        t.truncate(dot);
    t.replace(QLatin1Char('_'), QLatin1Char('-'));
    // Skipping empty parts makes "en--GB" behave like "en-GB", and a blank tag returns an empty
    // string.
    QStringList parts = t.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};

    QString language = parts.takeFirst().toLower();
    QString script;
    QString region;
    QStringList rest;
    for (const QString& p : parts) {
        // A script is taken only as the first subtag after the language, and only if it has four
        // characters and starts with a letter; "hant" becomes "Hant". A region is two characters
        // or three starting with a digit, and it may follow a script. Anything else goes to rest,
        // and so does every subtag after it.
        if (script.isEmpty() && region.isEmpty() && rest.isEmpty() && p.size() == 4 && p.at(0).isLetter())
            script = p.left(1).toUpper() + p.mid(1).toLower();
        else if (region.isEmpty() && rest.isEmpty() && (p.size() == 2 || (p.size() == 3 && p.at(0).isDigit())))
            region = p.toUpper();
        else
            rest << p;
    }

    // The platform names Chinese by its script: simplified "zh-Hans", traditional "zh-Hant".
    // QLocale reports the system language without one ("zh-TW"), so the script comes from
    // the locale the region implies.
    if (language == QLatin1String("zh") && script.isEmpty()) {
        // Only the region decides here: "zh_TW" makes QLocale report a traditional script, while a
        // bare "zh" or any region without one falls back to "Hans".
        const QLocale locale(region.isEmpty() ? language : language + QLatin1Char('_') + region);
        script = locale.script() == QLocale::TraditionalChineseScript ? QStringLiteral("Hant")
                                                                      : QStringLiteral("Hans");
    }

    // Subtags are rebuilt in a fixed order (language, script, region, rest), so "zh-cn" becomes
    // "zh-Hans-CN".
    QStringList out{language};
    if (!script.isEmpty())
        out << script;
    if (!region.isEmpty())
        out << region;
    out << rest;
    return out.join(QLatin1Char('-'));
}

QStringList Localization::languagesFromList(const QString& list)
{
    QStringList out;
    // Colons count as commas, so "fr:en" and "fr,en" give the same list. Duplicates are kept here.
    const QStringList items = QString(list).replace(QLatin1Char(':'), QLatin1Char(',')).split(QLatin1Char(','));
    for (const QString& item : items) {
        const QString lang = canonicalLanguage(item);
        if (!lang.isEmpty())
            out << lang;
    }
    return out;
}

QStringList Localization::preferredLanguages()
{
    // The lambda runs once per process on first use, so later changes to the environment or the
    // system locale are not seen.
    static const QStringList languages = [] {
        QStringList list = languagesFromList(qEnvironmentVariable("QUELLBREEZE_LANG"));
        if (list.isEmpty()) {
            for (const QString& lang : QLocale::system().uiLanguages()) {
                const QString c = canonicalLanguage(lang);
                // Two system tags can reduce to the same canonical tag ("zh-TW" and "zh-Hant-TW"
                // both give "zh-Hant-TW"), so repeats are dropped.
                if (!c.isEmpty() && !list.contains(c))
                    list << c;
            }
        }
        return list;
    }();
    return languages;
}

// ---- bundle tables -----------------------------------------------------------------------

Localization::Localization(const QString& bundleFolder) : m_bundleFolder(bundleFolder) {}

const Localization& Localization::shared()
{
    // Allocated once and never deleted, so no destructor runs for it at exit.
    static const Localization* instance = new Localization();
    return *instance;
}

QString Localization::localizationFolder(const QString& localization) const
{
    // Names that are empty or could escape the bundle folder return a null string before any path
    // is built. These rejections are not cached.
    if (localization.isEmpty() || localization.contains(QLatin1Char('/')) || localization.contains(QLatin1String("..")))
        return {};
    QMutexLocker lock(&m_mutex);
    auto it = m_folders.constFind(localization);
    if (it != m_folders.constEnd())
        return *it;
    QString folder;
    // The folder comes from Paths, and whatever it returns is cached as is.
    if (m_bundleFolder.isEmpty()) {
        folder = Paths::localizationFolder(localization);
    } else {
        const QString path = m_bundleFolder + QLatin1Char('/') + localization + QStringLiteral(".lproj");
        // Only an existing directory counts. Otherwise the folder stays null, and that null is
        // cached, so a folder created later is not found by this instance.
        if (QFileInfo(path).isDir())
            folder = path;
    }
    m_folders.insert(localization, folder);
    return folder;
}

QString Localization::localizationForLanguages(const QStringList& preferred) const
{
    for (const QString& lang : preferred) {
        // Trace for "zh-Hant-TW": the candidates are "zh-Hant-TW", then "zh-Hant", then "zh", and
        // then the next preferred language is tried.
        QStringList parts = canonicalLanguage(lang).split(QLatin1Char('-'), Qt::SkipEmptyParts);
        while (!parts.isEmpty()) {
            const QString candidate = parts.join(QLatin1Char('-'));
            if (!localizationFolder(candidate).isNull())
                return candidate;
            parts.removeLast();
        }
    }
    // Returned without checking whether its folder exists.
    return QString::fromLatin1(kDevelopmentLocalization);
}

StringsTable Localization::table(const QString& localization) const
{
    // Called before the lock is taken because localizationFolder locks m_mutex itself, and a
    // QMutex is not recursive.
    const QString folder = localizationFolder(localization);
    QMutexLocker lock(&m_mutex);
    auto it = m_tables.constFind(localization);
    if (it != m_tables.constEnd())
        return *it;

    StringsTable table;
    // A rejected or missing localisation caches an empty table.
    if (!folder.isNull()) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(kDefaultTable) + QStringLiteral(".strings");
        QFile file(path);
        // A file that is simply absent is not reported; only a file that exists but cannot be
        // opened is logged. In both cases the empty table is cached.
        if (file.open(QIODevice::ReadOnly)) {
            QList<int> skipped;
            table = parseStrings(file.readAll(), &skipped);
            for (int line : skipped)
                qCWarning(lcLocalization, "%s:%d: malformed entry skipped", qPrintable(path), line);
        } else if (file.exists()) {
            qCWarning(lcLocalization, "cannot read %s: %s", qPrintable(path), qPrintable(file.errorString()));
        }
    }
    m_tables.insert(localization, table);
    return table;
}

QString Localization::string(const QString& key, const QString& localization) const
{
    const StringsTable t = table(localization);
    auto it = t.constFind(key);
    // A missing key gives a null string. A key whose value is "" gives an empty, non-null string,
    // because quoted starts from a non-null empty text.
    return it == t.constEnd() ? QString() : *it;
}

// ---- the .strings parser -------------------------------------------------------------------

namespace {

// A lone half of a surrogate pair (from a \U escape) is not a character: show U+FFFD.
QString repairSurrogates(const QString& s)
{
    // Builds a copy but returns the input unchanged when there was nothing to replace. A high unit
    // directly followed by a low unit is kept as a pair; a low unit first, or any unpaired unit,
    // becomes U+FFFD.
    QString out;
    bool changed = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            out += c;
            out += s.at(++i);
        } else if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
            changed = true;
        } else {
            out += c;
        }
    }
    return changed ? out : s;
}

class StringsParser {
public:
    explicit StringsParser(const QString& text) : m_s(text) {}

    StringsTable run(QList<int>* skippedLines)
    {
        StringsTable table;
        for (;;) {
            // An unterminated comment uses up the rest of the text without recording a skipped
            // line.
            if (!skipSpaceAndComments())
                break; // an unterminated comment runs to the end
            if (atEnd())
                break;
            const qsizetype entryStart = m_pos;
            QString key;
            QString value;
            if (parseEntry(key, value)) {
                // A duplicate key replaces the earlier entry, so the last occurrence wins.
                table.insert(repairSurrogates(key), repairSurrogates(value));
                continue;
            }
            // Resume at the line after the one where the broken entry began, so that an
            // entry missing its ";" costs only itself.
            const int line = lineOf(entryStart);
            if (skippedLines)
                skippedLines->append(line);
            m_pos = entryStart;
            while (!atEnd() && m_s.at(m_pos) != QLatin1Char('\n'))
                ++m_pos;
        }
        return table;
    }

private:
    bool atEnd() const { return m_pos >= m_s.size(); }

    int lineOf(qsizetype pos) const
    {
        // Counts the newlines before pos, so line numbers start at 1.
        return 1 + static_cast<int>(QStringView(m_s).left(pos).count(QLatin1Char('\n')));
    }

    // False for a block comment that never ends.
    bool skipSpaceAndComments()
    {
        while (!atEnd()) {
            const QChar c = m_s.at(m_pos);
            // A byte-order mark is treated as whitespace wherever it appears.
            if (c.isSpace() || c == QChar(0xFEFF)) {
                ++m_pos;
            } else if (c == QLatin1Char('/') && m_pos + 1 < m_s.size() && m_s.at(m_pos + 1) == QLatin1Char('*')) {
                const qsizetype end = m_s.indexOf(QLatin1String("*/"), m_pos + 2);
                if (end < 0) {
                    m_pos = m_s.size();
                    return false;
                }
                m_pos = end + 2;
            } else if (c == QLatin1Char('/') && m_pos + 1 < m_s.size() && m_s.at(m_pos + 1) == QLatin1Char('/')) {
                // Stops at the newline, which the next pass skips as whitespace.
                while (!atEnd() && m_s.at(m_pos) != QLatin1Char('\n'))
                    ++m_pos;
            } else {
                break;
            }
        }
        return true;
    }

    bool expect(QChar c)
    {
        if (!skipSpaceAndComments() || atEnd() || m_s.at(m_pos) != c)
            return false;
        ++m_pos;
        return true;
    }

    bool parseEntry(QString& key, QString& value)
    {
        // quoted does not skip leading space itself. run has already skipped it before the key,
        // and the explicit skipSpaceAndComments skips it before the value.
        return quoted(key) && expect(QLatin1Char('=')) && skipSpaceAndComments() && quoted(value)
            && expect(QLatin1Char(';'));
    }

    static int hexValue(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    }

    bool quoted(QString& out)
    {
        if (atEnd() || m_s.at(m_pos) != QLatin1Char('"'))
            return false;
        ++m_pos;
        out = QStringLiteral(""); // an empty text, not a missing one
        while (!atEnd()) {
            const QChar c = m_s.at(m_pos++);
            if (c == QLatin1Char('"'))
                return true;
            // A raw newline ends the entry as broken, so run skips only the line where the entry
            // began.
            if (c == QLatin1Char('\n'))
                return false; // a quoted text ends on its own line
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (atEnd())
                return false;
            const QChar e = m_s.at(m_pos++);
            switch (e.unicode()) {
            case 'n': out += QLatin1Char('\n'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case '"': out += QLatin1Char('"'); break;
            case '\\': out += QLatin1Char('\\'); break;
            case 'U':
            case 'u': {
                // Exactly four hex digits are needed, so the largest possible unit is 0xFFFF and
                // the 16-bit accumulator cannot overflow. Upper and lower case U are treated
                // alike.
                if (m_pos + 4 > m_s.size())
                    return false;
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = hexValue(m_s.at(m_pos + i));
                    if (h < 0)
                        return false;
                    unit = static_cast<char16_t>(unit * 16 + h);
                }
                m_pos += 4;
                out += QChar(unit);
                break;
            }
            case '\n':
                return false;
            default:
                out += e; // any other escaped character stands for itself (\' -> ')
                break;
            }
        }
        return false;
    }

    // A reference, so the text must outlive the parser. In parseStrings the temporary lasts until
    // run returns.
    const QString& m_s;
    qsizetype m_pos = 0;
};

} // namespace

StringsTable Localization::parseStrings(const QString& text, QList<int>* skippedLines)
{
    return StringsParser(text).run(skippedLines);
}

StringsTable Localization::parseStrings(const QByteArray& utf8, QList<int>* skippedLines)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Invalid UTF-8 sequences decode to replacement characters rather than failing the table.
    return parseStrings(QString(decoder(utf8)), skippedLines);
}

// ---- the formatter -------------------------------------------------------------------------

QString Localization::formatArguments(const QString& format, const QList<FormatArgument>& arguments)
{
    QString out;
    out.reserve(format.size() + 16);
    qsizetype next = 0;
    // Each conversion uses the next argument in order. Once they run out, take returns an empty
    // string.
    auto take = [&](bool integer) -> QString {
        if (next >= arguments.size())
            return {};
        const FormatArgument& a = arguments.at(next++);
        return integer ? a.integerText() : a.text();
    };

    // Trace of "%d%% of %@" with 2.9 and "disk": %d truncates to "2", %% gives "%", and %@ gives
    // "disk", so the result is "2% of disk".
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        const QStringView rest = QStringView(format).mid(i + 1);
        if (rest.startsWith(QLatin1Char('%'))) {
            out += QLatin1Char('%');
            i += 1;
        } else if (rest.startsWith(QLatin1Char('@'))) {
            out += take(false);
            i += 1;
        } else if (rest.startsWith(QLatin1Char('d'))) {
            out += take(true);
            i += 1;
        } else if (rest.startsWith(QLatin1String("ld"))) {
            out += take(true);
            i += 2;
        } else {
            // Positional or other forms stay literal: "%1$@" copies the "%" and then "1$@" as
            // plain text, and "%lld" is kept unchanged because it does not start with "ld".
            out += c; // not a conversion we fill: keep it as written
        }
    }
    return out;
}

} // namespace platform
