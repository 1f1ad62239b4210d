#pragma once
// Property-list files (XML or binary) as Qt values, with the conversion of PropertyList:
// dictionaries as QVariantMap, arrays as QVariantList, strings as QString, integers as qint64,
// reals as double, booleans as bool, data as QByteArray, dates as UTC QDateTime and the UIDs
// of keyed archives as {"CF$UID": n}. Binary input passes PropertyList's structure check.

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace platform {

class PropertyListFile {
public:
    PropertyListFile() = delete;

    // The file's root value; an invalid QVariant when the file is missing, larger than
    // PropertyList::maxSize, not a property list, or holds something without a value here
    // (nesting deeper than PropertyList::maxDepth, for one).
    static QVariant read(const QString& path);
    // The same for property-list bytes in memory.
    static QVariant fromData(const QByteArray& data);

    // Replaces the file at `path` with `value` in the XML form, atomically: a failed write
    // leaves the old file as it was. Values as PropertyList::fromVariant takes them.
    static bool writeXml(const QString& path, const QVariant& value, QString* error = nullptr);
};

} // namespace platform
