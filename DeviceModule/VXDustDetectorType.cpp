#include "VXDustDetectorType.h"

#include "foundation/Paths.h"
#include "foundation/PropertyList.h"

#include <QFile>

#include <plist/plist.h>

namespace {

// The lists are a few kilobytes; anything far larger is not one of them.
constexpr qint64 kMaxListSize = 4 * 1024 * 1024;

} // namespace

std::optional<QVariantMap> VXDustDetectorType::bundleDictionary(const QString& name)
{
    const QString path = platform::Paths::bundleResource(name, QStringLiteral("plist"));
    if (path.isNull())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxListSize)
        return std::nullopt;
    const QByteArray bytes = file.readAll();

    platform::PropertyList::Node root;
    if (bytes.startsWith("bplist")) {
        root = platform::PropertyList::parseBinary(bytes);
    } else {
        plist_t node = nullptr;
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &node);
        root.reset(node);
    }
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;
    return platform::PropertyList::toVariant(root.get()).toMap();
}

void VXDustDetectorType::setDetectorTypeID(int32_t typeID)
{
    m_detectorTypeID = typeID;
    const std::optional<QVariantMap> list = bundleDictionary(QStringLiteral("VXDectorTypeList"));
    if (!list)
        return;
    const QVariant entry = list->value(QString::number(typeID));
    const QVariant text = entry.toMap().value(QStringLiteral("TypeDiscript"));
    m_discriptType = text.typeId() == QMetaType::QString ? text.toString() : QString();
}
