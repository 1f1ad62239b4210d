/*
 * Supplies input checks, byte-buffer conversions, file paths and localized texts for the app. The
 * checks walk the text one UTF-16 unit at a time and compare it against plain ASCII ranges, so
 * full-width digits and accented letters are rejected. The two writers zero the whole output
 * buffer first and then fill at most size bytes. Path helpers join a file name under the Documents
 * or Caches folder. TZLocalizedString picks between the preferred-language table and a fixed
 * simplified-Chinese table.
 */
#include "core/VextoraSystem.h"

#include "core/NSStringAdditions.h"

#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"

#include <cstring>

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// The name appended as a path component: leading separators do not make it absolute.
QString appendPathComponent(const QString& folder, const QString& name)
{
    // Leading slashes are skipped, so "/a.txt" under "/docs" gives "/docs/a.txt", while "" or
    // "///" gives the folder itself.
    qsizetype start = 0;
    while (start < name.size() && name.at(start) == QLatin1Char('/'))
        ++start;
    if (start >= name.size())
        return folder;
    return folder + QLatin1Char('/') + name.mid(start);
}

} // namespace

bool VextoraSystem::isVextoraPurifyDeviceIDstr(const QString& text)
{
    // size() counts UTF-16 units, so a 24-character hexadecimal text passes and anything shorter
    // or longer fails before the loop.
    if (text.size() != 24)
        return false;
    for (QChar c : text) {
        if (!isVextoraPurifyDeviceIDChar(QString(c)))
            return false;
    }
    return true;
}

bool VextoraSystem::isVextoraPurifyDeviceIDChar(const QString& text)
{
    return text.size() == 1 && isHexDigit(text.at(0));
}

bool VextoraSystem::isVextoraPurifyDeviceSNstr(const QString& text)
{
    // The empty text passes because the loop below never runs, but a null text is rejected here.
    if (text.isNull() || text.size() > 20)
        return false;
    for (QChar c : text) {
        if (!isAsciiLetterOrDigit(c))
            return false;
    }
    return true;
}

bool VextoraSystem::isVextoraBluetoothPassword(const QString& text)
{
    if (text.size() != 6)
        return false;
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

QString VextoraSystem::translatHexStringFromCharArray(const void* buffer, uint32_t length)
{
    // Callers can tell the cases apart with isNull: no buffer gives a null string, and length 0
    // gives an empty, non-null one.
    if (!buffer)
        return {};
    if (length == 0)
        return QStringLiteral("");
    // The bytes are read in place without a copy; the bytes 0x0A and 0xFF give "0aff".
    const QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(buffer), static_cast<qsizetype>(length));
    return QString::fromLatin1(bytes.toHex());
}

void VextoraSystem::translatHexString(const QString& text, void* buffer, uint32_t size)
{
    // In these cases the function returns before the memset, so the buffer keeps its old contents.
    if (text.size() < 2 || !buffer || size == 0)
        return;
    auto* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, size);
    // A trailing odd character is ignored, so "abc" yields a single pair, "ab".
    const qsizetype pairs = text.size() / 2;
    // n is the smaller of size and the pair count, so "0a1b2c" with size 2 writes 0x0A and 0x1B
    // and drops the third pair.
    const qsizetype n = static_cast<qsizetype>(size) >= pairs ? pairs : static_cast<qsizetype>(size);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(scanHexUInt32(QStringView(text).mid(2 * i, 2)) & 0xff);
}

QString VextoraSystem::translatASCIIStringFromCharArray(const void* buffer, uint32_t length)
{
    if (!buffer)
        return {};
    if (length == 0)
        return QStringLiteral("");
    return QString::fromLatin1(static_cast<const char*>(buffer), static_cast<qsizetype>(length));
}

void VextoraSystem::translatASCIIString(const QString& text, void* buffer, uint32_t size)
{
    // An empty text returns before the memset, leaving the buffer untouched.
    if (text.isEmpty() || !buffer || size == 0)
        return;
    auto* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, size);
    const QByteArray utf8 = text.toUtf8();
    // UTF-8 never has fewer bytes than the text has characters, so this stays inside it.
    const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(size), text.size());
    std::memcpy(out, utf8.constData(), static_cast<size_t>(n));
}

int32_t VextoraSystem::guessSignedLineFontSizeForRect(const QRectF& rect)
{
    return 13;
}

QString VextoraSystem::AppDocumentsPatch()
{
    return platform::Paths::documents();
}

QString VextoraSystem::AppDocumentsFilePatch(const QString& fileName)
{
    return appendPathComponent(AppDocumentsPatch(), fileName);
}

QString VextoraSystem::AppCacheDirectoryPatch()
{
    return platform::Paths::caches();
}

QString VextoraSystem::AppCacheDirectoryFilePatch(const QString& fileName)
{
    return appendPathComponent(AppCacheDirectoryPatch(), fileName);
}

QString VextoraSystem::TZLocalizedString(const QString& key)
{
    return TZLocalizedString(key, platform::Localization::shared(), platform::Localization::preferredLanguages());
}

QString VextoraSystem::TZLocalizedString(const QString& key, const platform::Localization& tables,
                                         const QStringList& preferredLanguages)
{
    static const QString kSimplifiedChinese = QStringLiteral("zh-Hans");
    // An empty preference list gives an empty language here, which leads to the simplified-Chinese
    // branch.
    const QString first = platform::Localization::canonicalLanguage(preferredLanguages.value(0));
    QString text;
    // "en-GB" or "zh-Hans-CN" use the best table for the whole preference list, while "fr" or "ja"
    // are forced to zh-Hans.
    if (first.startsWith(QLatin1String("en")) || first.startsWith(kSimplifiedChinese))
        text = tables.string(key, tables.localizationForLanguages(preferredLanguages));
    else
        text = tables.string(key, kSimplifiedChinese);
    // A null result means the key is missing from the table, so the key itself is shown.
    return text.isNull() ? key : text;
}
