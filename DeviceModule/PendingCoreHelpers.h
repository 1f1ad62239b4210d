/*
 * Small text and path helpers: case-insensitive comparison, hex conversion between byte buffers
 * and text, a localisation hook that returns its key unchanged, and file paths under the documents
 * folder. The hex reader never fails on bad digits; it only lowers the byte they decode to.
 */
#pragma once
// Temporary: stands in for the core helpers (VextoraSystem, isEqualIgnoreCaseToString) until
// they are merged; every call goes through here so the switch is one include.

#include "foundation/Paths.h"

#include <QDir>
#include <QString>

#include <cstdint>
#include <cstring>

namespace pending {

inline bool isEqualIgnoreCaseToString(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

inline QString translatHexStringFromCharArray(const uint8_t* bytes, uint32_t length)
{
    // Null bytes give an empty text; otherwise each byte becomes two lowercase hex digits, so
    // {0x1f, 0xa0} gives "1fa0".
    if (!bytes)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), length).toHex());
}

inline void translatHexString(const QString& text, uint8_t* buffer, uint32_t size)
{
    if (text.size() < 2 || !buffer || size == 0)
        return;
    std::memset(buffer, 0, size);
    // Only whole digit pairs count, and never more than size bytes; an odd last digit is ignored,
    // and unfilled bytes stay zero.
    const uint32_t pairs = uint32_t(text.size() / 2);
    const uint32_t n = size >= pairs ? pairs : size;
    auto digit = [](QChar c) {
        const int v = QStringView(&c, 1).toInt(nullptr, 16);
        return c.isLetterOrNumber() && (c.isDigit() || v > 0) ? v : -1;
    };
    for (uint32_t i = 0; i < n; ++i) {
        const int hi = digit(text.at(qsizetype(2 * i)));
        const int lo = digit(text.at(qsizetype(2 * i + 1)));
        // A bad high digit gives 0, and a bad low digit keeps the high value alone: "1f" gives 31,
        // "1z" gives 1, "z1" gives 0.
        buffer[i] = uint8_t(hi < 0 ? 0 : lo < 0 ? hi : hi * 16 + lo);
    }
}

inline QString TZLocalizedString(const QString& key)
{
    return key;
}

inline QString AppDocumentsFilePatch(const QString& name)
{
    return QDir(platform::Paths::ensureDir(platform::Paths::documents())).filePath(name);
}

} // namespace pending
