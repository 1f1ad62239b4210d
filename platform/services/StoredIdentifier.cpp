/*
 * Reads an installation identifier from its file once per process, or else makes a fresh
 * lower-case UUID without dashes. It caches the result by path under a mutex, so every thread
 * asking for the same path gets the same value.
 */
#include "platform/services/StoredIdentifier.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Uuid.h"

#include <QFile>
#include <QHash>

#include <mutex>

namespace platform {

namespace {

struct Known {
    QString id;
    bool saved = false;
};

} // namespace

QString StoredIdentifier::loadOrMake(const QString& folder, const QString& file)
{
    // Asked for with every request that carries it: the file is read once per process.
    static std::mutex mutex;
    static QHash<QString, Known> known; // by path
    std::lock_guard lock(mutex);
    const QString directory = Paths::library() + QLatin1Char('/') + folder;
    const QString path = directory + QLatin1Char('/') + file;
    auto it = known.find(path);
    if (it == known.end()) {
        Paths::ensureDir(directory, true);
        Known entry;
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly))
            entry.id = QString::fromUtf8(existing.readAll()).trimmed();
        // An empty or whitespace-only file counts as missing, so a new id is made and later
        // written over it.
        entry.saved = !entry.id.isEmpty();
        if (!entry.saved)
            entry.id = Uuid::newString().remove(QLatin1Char('-')).toLower();
        it = known.insert(path, entry);
    }
    // Retried on every call until a write succeeds, so the id is kept even if it is first saved
    // late.
    if (!it->saved)
        it->saved = AtomicFile::write(path, it->id.toUtf8(), AtomicFile::Access::OwnerOnly);
    return it->id;
}

} // namespace platform
