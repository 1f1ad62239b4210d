/*
 * Stores each message as an archive file named after its identifier in one folder of the group
 * container, and tells listeners when such a file changes. Every public call first turns the
 * identifier into a path with filePathForIdentifier and stops on a null path. Writes go through
 * writeMessage, which keeps any archive whose file write failed in m_unwritten and retries it
 * before later writes and at quit. Listening makes one folder watcher; on each folder change the
 * file stamps are compared with the stamps last seen, and only changed, existing files are read
 * back and handed to their listeners.
 */
#include "platform/foundation/AppGroupMessageChannel.h"

#include "platform/foundation/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLoggingCategory>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcAppGroupChannel, "qb.platform.appgroup")

namespace platform {

AppGroupMessageChannel::AppGroupMessageChannel(QString applicationGroupIdentifier, QString directory, QObject* parent)
    : QObject(parent), m_group(std::move(applicationGroupIdentifier)), m_directory(std::move(directory))
{
}

AppGroupMessageChannel::~AppGroupMessageChannel() = default;

QString AppGroupMessageChannel::messageDirectory() const
{
    const QString container = Paths::groupContainer();
    // An empty folder name puts the messages straight into the container.
    if (m_directory.isEmpty())
        return container;
    return container + QLatin1Char('/') + m_directory;
}

// For example, "state" gives "<folder>/state.archive", while "a/b", "..", ".hidden" and "" all
// give a null text, which every caller checks before using the path.
QString AppGroupMessageChannel::filePathForIdentifier(const QString& identifier) const
{
    // Identifiers name files in the message folder and nothing else.
    if (identifier.isEmpty() || identifier.contains(QLatin1Char('/')) || identifier.contains(QLatin1Char('\\'))
        || identifier.startsWith(QLatin1Char('.')) || identifier.contains(QChar(0)))
        return {};
    return messageDirectory() + QLatin1Char('/') + identifier + QStringLiteral(".archive");
}

bool AppGroupMessageChannel::passMessageObject(const QVariant& message, const QString& identifier)
{
    // The identifier is checked before archiving, so a bad one returns false without archiving
    // anything or logging a warning.
    if (filePathForIdentifier(identifier).isNull())
        return false;
    return writeMessage(identifier, KeyedArchiver::archivedDataWithRootValue(message));
}

bool AppGroupMessageChannel::passMessageRecord(const Codable* message, const QString& identifier)
{
    if (filePathForIdentifier(identifier).isNull())
        return false;
    return writeMessage(identifier, KeyedArchiver::archivedDataWithRootObject(message));
}

bool AppGroupMessageChannel::writeMessage(const QString& identifier, const QByteArray& archive)
{
    // The folder must exist both for this write and for the retried ones that follow.
    Paths::ensureDir(messageDirectory(), true);
    // This message supersedes an unwritten one of its identifier; the others are tried again
    // first, since there may be room by now.
    m_unwritten.remove(identifier);
    writeUnwritten();
    // An empty archive means archiving failed. It is checked only after the retries, so earlier
    // messages still get written, and it is not kept for later.
    if (archive.isEmpty()) {
        qCWarning(lcAppGroupChannel) << "message could not be archived:" << identifier;
        return false;
    }
    if (KeyedArchiver::writeArchiveFile(archive, filePathForIdentifier(identifier)))
        return true;
    qCWarning(lcAppGroupChannel) << "message could not be written, kept for the next write:" << identifier;
    // Keyed by identifier, so at most one pending archive is kept per identifier, and a later
    // failure replaces the earlier one.
    m_unwritten.insert(identifier, archive);
    // The quit hook is connected once per channel. If no application exists yet, it is tried again
    // at the next failed write.
    if (!m_quitHooked) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            m_quitHooked = true;
            connect(app, &QCoreApplication::aboutToQuit, this, [this] { writeUnwritten(); });
        }
    }
    return false;
}

void AppGroupMessageChannel::writeUnwritten()
{
    for (auto it = m_unwritten.begin(); it != m_unwritten.end();) {
        // A failed retry stays in the table for the next pass; erase hands back the following
        // entry.
        if (KeyedArchiver::writeArchiveFile(it.value(), filePathForIdentifier(it.key())))
            it = m_unwritten.erase(it);
        else
            ++it;
    }
}

QVariant AppGroupMessageChannel::messageWithIdentifier(const QString& identifier) const
{
    const QString path = filePathForIdentifier(identifier);
    // A bad identifier or a missing file gives an invalid QVariant without calling the unarchiver.
    if (path.isNull() || !QFile::exists(path))
        return {};
    return KeyedUnarchiver::unarchiveValueWithFile(path);
}

CodablePtr AppGroupMessageChannel::messageRecordWithIdentifier(const QString& identifier, const QStringList& allowedClasses) const
{
    const QString path = filePathForIdentifier(identifier);
    if (path.isNull() || !QFile::exists(path))
        return nullptr;
    return KeyedUnarchiver::unarchiveObjectWithFile(path, allowedClasses);
}

void AppGroupMessageChannel::clearMessageContentsForIdentifier(const QString& identifier)
{
    const QString path = filePathForIdentifier(identifier);
    if (path.isNull())
        return;
    // Dropped from the pending table too, so a later retry cannot bring the cleared message back.
    m_unwritten.remove(identifier);
    QFile::remove(path);
}

void AppGroupMessageChannel::listenForMessageWithIdentifier(const QString& identifier, Listener listener)
{
    // An empty listener is ignored rather than stored.
    if (filePathForIdentifier(identifier).isNull() || !listener)
        return;
    // The watcher is made on the first subscription. The stamp taken here is the baseline, so a
    // file that already exists fires nothing until it changes.
    ensureWatching();
    // Only writes from now on are told; a message already there is not replayed.
    m_listeners.insert(identifier, Subscription{std::move(listener), stampOf(identifier)});
}

void AppGroupMessageChannel::stopListeningForMessageWithIdentifier(const QString& identifier)
{
    m_listeners.remove(identifier);
}

AppGroupMessageChannel::FileStamp AppGroupMessageChannel::stampOf(const QString& identifier) const
{
    FileStamp stamp;
    struct stat st {};
    // When stat fails, as for a missing file, the stamp keeps exists false and size -1, so a file
    // that appears later always compares as changed.
    if (::stat(QFile::encodeName(filePathForIdentifier(identifier)).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.inode = static_cast<quint64>(st.st_ino);
    stamp.size = static_cast<qint64>(st.st_size);
    // Nanoseconds since the epoch; for example, 5 s and 250 ns give 5000000250.
    stamp.modifiedNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

void AppGroupMessageChannel::ensureWatching()
{
    if (m_watcher)
        return;
    const QString folder = Paths::ensureDir(messageDirectory(), true);
    m_watcher = new QFileSystemWatcher(this);
    // A failure is only logged; the listeners stay stored but get no change notices.
    if (!m_watcher->addPath(folder))
        qCWarning(lcAppGroupChannel) << "message folder cannot be watched";
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { folderChanged(); });
}

void AppGroupMessageChannel::folderChanged()
{
    // Every write replaces the file (a new inode), so a changed stamp is a new message.
    QList<QPair<Listener, QVariant>> due;
    // The watcher reports the folder, not a file, so every subscription is checked on any change.
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        const FileStamp now = stampOf(it.key());
        if (now == it->seen)
            continue;
        it->seen = now;
        // A deleted file updates the stamp but calls no listener.
        if (now.exists)
            due.append({it->listener, messageWithIdentifier(it.key())});
    }
    // Listeners may change the subscriptions; call them after the walk.
    for (const auto& [listener, message] : due)
        listener(message);
}

} // namespace platform
