#pragma once
// The app-group message channel between the phone application and the watch program: each
// message is a keyed archive in a file named after its identifier ("<identifier>.archive")
// in a message folder of the app-group container, replaced atomically by every new write of
// that identifier. A write is the change notice: a listener (in this process or the other)
// watches the folder and is handed the message read back from the file whenever the file of
// its identifier is replaced. Files stay between launches; neither side deletes them in
// normal use.
//
// Messages cross a process boundary, so reading takes only plain values (texts, data,
// numbers, dates, lists and maps of them), or, for an object message, the classes the call
// site allows. Main thread.

#include "platform/foundation/KeyedArchive.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QFileSystemWatcher;

namespace platform {

class AppGroupMessageChannel : public QObject {
public:
    using Listener = std::function<void(const QVariant& message)>;

    // A channel over the folder `directory` of the app-group container of the group (the
    // container is Paths::groupContainer(); the folder is made, mode 0700, when missing).
    AppGroupMessageChannel(QString applicationGroupIdentifier, QString directory, QObject* parent = nullptr);
    ~AppGroupMessageChannel() override;

    const QString& applicationGroupIdentifier() const { return m_group; }
    QString messageDirectory() const;
    // The file of an identifier; null for an identifier that is not a plain file name.
    QString filePathForIdentifier(const QString& identifier) const;

    // Writes the message (a plain value) atomically; false when it could not be written (the
    // previous message then stays). A null QVariant writes the archive of none. A message
    // whose file could not be written (a full disk) is kept and written again before the next
    // message of the channel and when the application quits, unless a newer message or a
    // clear of its identifier replaces it first.
    bool passMessageObject(const QVariant& message, const QString& identifier);
    // Writes an object message.
    bool passMessageRecord(const Codable* message, const QString& identifier);

    // The stored plain message; invalid when there is none or it is not a plain value.
    QVariant messageWithIdentifier(const QString& identifier) const;
    // The stored object message when its classes are allowed; null otherwise.
    CodablePtr messageRecordWithIdentifier(const QString& identifier, const QStringList& allowedClasses) const;

    // Deletes the message's file.
    void clearMessageContentsForIdentifier(const QString& identifier);

    // Calls the listener with the plain message each time the identifier's file is written
    // from now on (by any process), on the main thread. A second listener for the same
    // identifier replaces the first.
    void listenForMessageWithIdentifier(const QString& identifier, Listener listener);
    void stopListeningForMessageWithIdentifier(const QString& identifier);

private:
    struct FileStamp {
        bool exists = false;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct Subscription {
        Listener listener;
        FileStamp seen;
    };

    bool writeMessage(const QString& identifier, const QByteArray& archive);
    void writeUnwritten();
    FileStamp stampOf(const QString& identifier) const;
    void ensureWatching();
    void folderChanged();

    QString m_group;
    QString m_directory;
    QHash<QString, Subscription> m_listeners;
    QFileSystemWatcher* m_watcher = nullptr;
    QHash<QString, QByteArray> m_unwritten; // archives whose write failed, by identifier
    bool m_quitHooked = false;
};

} // namespace platform
