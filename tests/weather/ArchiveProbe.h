#pragma once
// Looks inside a keyed archive the way another program reading the file would: the root
// object's class name and its entries by key, object references resolved. Tests use it to
// check the stored format (keys and entry kinds) rather than only a round trip.

#include "platform/foundation/PropertyListFile.h"

#include <QVariantList>
#include <QVariantMap>

namespace qbtest {

struct ArchivedObject {
    bool valid = false;
    QString className;
    // key -> entry: plain numbers and booleans as stored (qint64, double, bool); references
    // resolved to the referenced object (a string, data, or a map for an object, array or
    // dictionary); "$null" as an invalid QVariant.
    QVariantMap entries;
    // key -> whether the entry was a reference (an object entry) rather than a plain value.
    QHash<QString, bool> isReference;
};

inline ArchivedObject probeArchive(const QByteArray& archive)
{
    ArchivedObject out;
    const QVariantMap top = platform::PropertyListFile::fromData(archive).toMap();
    const QVariantList objects = top.value(QStringLiteral("$objects")).toList();
    const auto uidOf = [](const QVariant& v) -> qint64 {
        const QVariantMap m = v.toMap();
        return m.contains(QStringLiteral("CF$UID")) ? m.value(QStringLiteral("CF$UID")).toLongLong() : -1;
    };
    const auto resolve = [&](qint64 uid) -> QVariant {
        if (uid < 0 || uid >= objects.size())
            return {};
        const QVariant v = objects.at(uid);
        if (v.toString() == QLatin1String("$null"))
            return {};
        return v;
    };
    const qint64 root = uidOf(top.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root")));
    const QVariantMap object = resolve(root).toMap();
    if (object.isEmpty())
        return out;
    out.valid = true;
    out.className = resolve(uidOf(object.value(QStringLiteral("$class")))).toMap().value(QStringLiteral("$classname")).toString();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.key() == QLatin1String("$class"))
            continue;
        const qint64 uid = uidOf(it.value());
        out.isReference.insert(it.key(), uid >= 0);
        out.entries.insert(it.key(), uid >= 0 ? resolve(uid) : it.value());
    }
    return out;
}

} // namespace qbtest
