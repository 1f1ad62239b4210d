/*
 * Reads property-list files or bytes into QVariant values, and writes them as XML. Input with the
 * binary prefix goes through PropertyList::parseBinary and its structure check, while anything
 * else is handed to libplist's XML reader. Conversion keeps UIDs in their dictionary form and
 * discards the whole value when any part could not be converted, so callers get either a complete
 * value or an invalid one. Writing converts through PropertyList::fromVariant and replaces the
 * file through AtomicFile.
 */
#include "platform/foundation/PropertyListFile.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"

#include <QFile>

namespace platform {

namespace {

void setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

PropertyList::Node parse(const QByteArray& data)
{
    // Every binary form starts so; PropertyList accepts the one libplist reads.
    if (data.startsWith("bplist"))
        return PropertyList::parseBinary(data);
    plist_t root = nullptr;
    plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    return PropertyList::Node(root);
}

} // namespace

QVariant PropertyListFile::read(const QString& path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > PropertyList::maxSize)
        return {};
    return fromData(file.readAll());
}

QVariant PropertyListFile::fromData(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > PropertyList::maxSize)
        return {};
    const PropertyList::Node root = parse(data);
    if (!root)
        return {};
    bool complete = false;
    QVariant value = PropertyList::toVariant(root.get(), PropertyList::Uids::AsDictionary, &complete);
    // A partial value counts as a failure.
    return complete ? value : QVariant();
}

bool PropertyListFile::writeXml(const QString& path, const QVariant& value, QString* error)
{
    const PropertyList::Node root = PropertyList::fromVariant(value, error);
    if (!root)
        return false;
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml) {
        setError(error, QStringLiteral("property list could not be written"));
        return false;
    }
    const QByteArray bytes(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return AtomicFile::write(path, bytes, AtomicFile::Access::Default, error);
}

} // namespace platform
