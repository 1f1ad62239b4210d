#include "platform/foundation/AtomicFile.h"

#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcAtomicFile, "qb.platform.file")

namespace platform {

bool AtomicFile::write(const QString& path, const QByteArray& bytes, Access access, QString* error)
{
    // Until commit() the content lives in a temporary file that the destructor removes, so
    // every early return below leaves the earlier file alone and nothing behind.
    QSaveFile file(path);
    const auto fail = [&](const QString& reason) {
        qCWarning(lcAtomicFile).noquote() << "could not save" << path << "-" << reason;
        if (error)
            *error = reason;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (access == Access::OwnerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(file.errorString());
    // Unbuffered, a write that comes up short returns what it wrote; writing the rest at once
    // then fails with the system's reason (no space left, file too large).
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            return fail(file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("nothing was written"));
        written += n;
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace platform
