#include "platform/services/StoredIdentifier.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Uuid.h"

#include <QFile>
#include <QHash>

#include <mutex>

namespace platform {

QString StoredIdentifier::loadOrMake(const QString& folder, const QString& file)
{
    static std::mutex mutex;
    static QHash<QString, QString> unsaved; // by path: made here, not on disk yet
    std::lock_guard lock(mutex);
    const QString path = Paths::ensureDir(Paths::library() + QLatin1Char('/') + folder, true) + QLatin1Char('/') + file;
    if (const auto it = unsaved.constFind(path); it != unsaved.constEnd()) {
        const QString id = *it;
        if (AtomicFile::write(path, id.toUtf8(), AtomicFile::Access::OwnerOnly))
            unsaved.remove(path);
        return id;
    }
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QString id = QString::fromUtf8(existing.readAll()).trimmed();
        if (!id.isEmpty())
            return id;
    }
    const QString id = Uuid::newString().remove(QLatin1Char('-')).toLower();
    if (!AtomicFile::write(path, id.toUtf8(), AtomicFile::Access::OwnerOnly))
        unsaved.insert(path, id);
    return id;
}

} // namespace platform
