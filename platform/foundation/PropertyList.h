#pragma once
// Binary property lists through libplist, for the user defaults and the keyed archives.
//
// Parsing checks the container's structure before libplist builds a tree from it: offsets and
// references in range, nesting at most `maxDepth` deep, and no object graph that expands into
// more nodes than the file could hold as a tree. libplist copies a shared object at every
// reference, so a few hundred bytes of shared nested arrays would otherwise grow into
// gigabytes, and a chain of nested arrays would exhaust the stack.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <plist/plist.h>

#include <memory>

namespace platform {

class PropertyList {
public:
    // Deeper nesting is refused on reading and on writing.
    static constexpr int maxDepth = 200;
    // Larger inputs are refused (libplist lengths are 32-bit).
    static constexpr qint64 maxSize = 256LL * 1024 * 1024;

    struct Deleter {
        void operator()(plist_t node) const
        {
            if (node)
                plist_free(node);
        }
    };
    using Node = std::unique_ptr<void, Deleter>;

    // The tree of a binary property list, or null with the reason in `error`.
    static Node parseBinary(const QByteArray& data, QString* error = nullptr);
    // The structure check alone (exposed for tests).
    static bool checkBinary(const QByteArray& data, QString* error = nullptr);
    // The binary form of a tree; empty when libplist cannot write it.
    static QByteArray toBinary(plist_t root);

    // Plain values: QString, bool, integers (as signed 64-bit), double/float, QByteArray,
    // QDateTime, QVariantList/QStringList, QVariantMap/QVariantHash, nested. Null for an
    // unsupported type, a null or invalid value inside a container, or too deep a nesting.
    static Node fromVariant(const QVariant& value, QString* error = nullptr);
    // The value of a tree: QString, bool, qint64, double, QByteArray, QDateTime (UTC),
    // QVariantList, QVariantMap. UIDs and keys give an invalid QVariant.
    static QVariant toVariant(plist_t node);
    static bool isSupported(const QVariant& value);

    // Seconds between the Unix epoch and 2001-01-01 00:00 UTC, the property-list epoch.
    static constexpr qint64 epoch2001 = 978307200;

    static QString toQString(plist_t stringNode);
};

} // namespace platform
