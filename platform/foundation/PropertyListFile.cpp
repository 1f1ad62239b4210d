#include "PropertyListFile.h"

#include <QDateTime>
#include <QFile>

#include <plist/plist.h>

#include <memory>

namespace platform {

namespace {

// Deeper nesting than any file of ours; a guard against hostile files.
constexpr int kMaxDepth = 64;

// Seconds between the property-list epoch (2001-01-01 UTC) and the Unix epoch.
constexpr qint64 kPlistEpochOffset = 978307200;

QVariant convert(plist_t node, int depth, bool* ok)
{
    if (!node || depth > kMaxDepth) {
        *ok = false;
        return {};
    }
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        QString value = QString::fromUtf8(text ? text : "");
        free(text);
        return value;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Negative integers are stored two's complement.
        return QVariant::fromValue(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        QByteArray value(bytes, static_cast<qsizetype>(length));
        free(bytes);
        return value;
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return QDateTime::fromMSecsSinceEpoch((kPlistEpochOffset + sec) * 1000 + usec / 1000, Qt::UTC);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        list.reserve(static_cast<qsizetype>(n));
        for (uint32_t i = 0; i < n && *ok; ++i)
            list.append(convert(plist_array_get_item(node, i), depth + 1, ok));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        while (it && *ok) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), convert(value, depth + 1, ok));
            free(key);
        }
        free(it);
        return map;
    }
    case PLIST_UID: {
        // As the platform's tools show it.
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return QVariantMap{{QStringLiteral("CF$UID"), QVariant::fromValue(static_cast<qint64>(value))}};
    }
    default:
        *ok = false;
        return {};
    }
}

} // namespace

QVariant PropertyListFile::read(const QString& path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromData(file.readAll());
}

QVariant PropertyListFile::fromData(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > INT32_MAX)
        return {};
    plist_t root = nullptr;
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &root);
    if (!root)
        return {};
    std::unique_ptr<void, void (*)(void*)> guard(root, [](void* p) { plist_free(static_cast<plist_t>(p)); });
    bool ok = true;
    QVariant value = convert(root, 0, &ok);
    return ok ? value : QVariant();
}

} // namespace platform
