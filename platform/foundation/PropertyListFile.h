#pragma once
// Reading property-list files (XML or binary) of the bundle into Qt values: dictionaries as
// QVariantMap, arrays as QVariantList, strings as QString, integers as qint64, reals as
// double, booleans as bool, data as QByteArray, dates as UTC QDateTime and the UIDs of keyed
// archives as {"CF$UID": n}.

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace platform {

class PropertyListFile {
public:
    PropertyListFile() = delete;

    // The file's root value; an invalid QVariant when the file is missing or not a
    // property list.
    static QVariant read(const QString& path);
    // The same for property-list bytes in memory.
    static QVariant fromData(const QByteArray& data);
};

} // namespace platform
