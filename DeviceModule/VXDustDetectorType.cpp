/*
 * Loads bundle property-list dictionaries and resolves a detector type's description from the type
 * list.
 */
#include "DeviceModule/VXDustDetectorType.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyListFile.h"

std::optional<QVariantMap> VXDustDetectorType::bundleDictionary(const QString& name)
{
    const QString path = platform::Paths::bundleResource(name, QStringLiteral("plist"));
    // A null path means the resource was not found.
    if (path.isNull())
        return std::nullopt;
    const QVariant root = platform::PropertyListFile::read(path);
    if (root.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return root.toMap();
}

void VXDustDetectorType::setDetectorTypeID(int32_t typeID)
{
    // The id is stored before the lookup, so it changes even when the list is missing and the old
    // description stays.
    m_detectorTypeID = typeID;
    const std::optional<QVariantMap> list = bundleDictionary(QStringLiteral("VXDectorTypeList"));
    if (!list)
        return;
    const QVariant entry = list->value(QString::number(typeID));
    // A missing entry converts to an empty map, so the description becomes empty.
    const QVariant text = entry.toMap().value(QStringLiteral("TypeDiscript"));
    m_discriptType = text.typeId() == QMetaType::QString ? text.toString() : QString();
}
