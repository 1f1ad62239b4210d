/*
 * Keeps the defaults dictionary in memory behind Impl's mutex and mirrors it to a binary
 * property-list file. The constructor loads the file once. Each setter normalises its value
 * through a property-list round trip, inserts it and calls changedLocked, which bumps a generation
 * counter and queues at most one write on the main queue. write() snapshots the dictionary under
 * the mutex, then encodes and writes it outside that mutex while holding writeMutex, and records
 * which generation reached disk, so a write with nothing new returns at once. The typed getters
 * read one value under the mutex and convert it by its stored type.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>
#include <cmath>
#include <mutex>

Q_LOGGING_CATEGORY(lcUserDefaults, "platform.userdefaults")

namespace platform {

namespace {

// Moves an unreadable file out of the way under a name of its own, so that the next write
// does not replace it without a trace.
void moveAside(const QString& path)
{
    // The first choice is "<path>.corrupt"; if that exists, the loop tries ".2.corrupt",
    // ".3.corrupt" and so on, so an earlier corrupt copy is never overwritten.
    QString target = path + QStringLiteral(".corrupt");
    for (int i = 2; QFileInfo::exists(target); ++i)
        target = path + QStringLiteral(".%1.corrupt").arg(i);
    // When the rename fails only a warning is logged; the file stays where it is and the next
    // write replaces it.
    if (QFile::rename(path, target))
        qCWarning(lcUserDefaults) << "unreadable defaults file kept as" << target;
    else
        qCWarning(lcUserDefaults) << "unreadable defaults file could not be moved aside:" << path;
}

// Returns the stored dictionary, or an empty map when the file is absent or unreadable; only the
// unreadable case moves the file aside.
QVariantMap load(const QString& path)
{
    QFileInfo info(path);
    // A missing file is the ordinary first run: empty defaults, no warning, nothing moved.
    if (!info.exists())
        return {};
    QString error;
    QVariantMap values;
    // The size is checked before reading, so an oversized file is never read into memory; it
    // counts as unreadable.
    if (info.size() > PropertyList::maxSize) {
        error = QStringLiteral("file too large");
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = file.errorString();
        } else {
            PropertyList::Node root = PropertyList::parseBinary(file.readAll(), &error);
            // A parse failure leaves root null with error filled in by parseBinary; a parsed root
            // that is not a dictionary (an array, say) is an error as well.
            if (root && plist_get_node_type(root.get()) != PLIST_DICT)
                error = QStringLiteral("root is not a dictionary");
            else if (root)
                values = PropertyList::toVariant(root.get()).toMap();
        }
    }
    // Every failure (size, open, parse, root type) ends here: warn, move the file aside, start
    // empty.
    if (!error.isEmpty()) {
        qCWarning(lcUserDefaults) << "defaults file" << path << "cannot be read:" << error;
        moveAside(path);
        return {};
    }
    return values;
}

} // namespace

struct UserDefaults::Impl {
    QString path;

    mutable std::mutex mutex; // guards the fields below
    QVariantMap values;
    // Equal generations mean the file holds every change; e.g. after three setters generation is
    // 3, a write that snapshots 3 sets savedGeneration to 3, and later writes return at once until
    // the next change.
    uint64_t generation = 0;      // bumped by every change
    uint64_t savedGeneration = 0; // the generation on disk
    // Set while a main-queue write is queued, so a burst of changes in one turn of the queue leads
    // to one write.
    bool writeScheduled = false;
    bool quitHooked = false;

    // Serialises write() calls coming from the main queue, synchronize(), aboutToQuit and the post
    // routine.
    std::mutex writeMutex; // one file write at a time, each with the newest snapshot
    // Atomic because writeCount() reads it without taking either mutex.
    std::atomic<uint64_t> writes{0};

    // Called with `mutex` held, after a change.
    void changedLocked()
    {
        ++generation;
        // Retried on each change until an application object exists, since none may exist yet when
        // the defaults are first loaded.
        hookQuitLocked();
        if (writeScheduled)
            return;
        writeScheduled = true;
        DispatchQueue::main()->async([this] {
            {
                std::lock_guard lock(mutex);
                // Cleared before write() runs, so a change made during the write queues another
                // write instead of being lost.
                writeScheduled = false;
            }
            write();
        });
    }

    // Pending changes are written when the application quits, even if the main queue does
    // not run again.
    void hookQuitLocked()
    {
        if (quitHooked)
            return;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        quitHooked = true;
        // Qt::DirectConnection runs the write inside the aboutToQuit emission itself, without
        // waiting for another turn of an event loop.
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { write(); }, Qt::DirectConnection);
    }

    // True when nothing is pending or the file was written; false when encoding or the atomic
    // write fails.
    bool write()
    {
        // Taken first so concurrent writers run one after the other; the second then finds
        // savedGeneration updated and may return early.
        std::lock_guard writing(writeMutex);
        QVariantMap snapshot;
        uint64_t snapshotGeneration = 0;
        {
            std::lock_guard lock(mutex);
            if (generation == savedGeneration)
                return true;
            // A copy is taken under the mutex so encoding and disk I/O do not block setters and
            // getters.
            snapshot = values;
            snapshotGeneration = generation;
        }
        QString error;
        PropertyList::Node root = PropertyList::fromVariant(snapshot, &error);
        // An encoding failure yields an empty byte array and is handled like a null root.
        const QByteArray bytes = root ? PropertyList::toBinary(root.get()) : QByteArray();
        if (bytes.isEmpty()) {
            qCWarning(lcUserDefaults) << "defaults could not be encoded:" << error;
            return false;
        }
        Paths::ensureDir(QFileInfo(path).absolutePath(), true);
        // A failed write leaves the generation unsaved: the next change, synchronize() or the
        // exit writes the whole dictionary again.
        if (!AtomicFile::write(path, bytes, AtomicFile::Access::OwnerOnly))
            return false;
        ++writes;
        std::lock_guard lock(mutex);
        // std::max keeps savedGeneration from moving back. E.g. a snapshot at 5 while a setter
        // raises generation to 6 during the disk write: savedGeneration becomes 5, so 6 stays
        // pending.
        savedGeneration = std::max(savedGeneration, snapshotGeneration);
        return true;
    }

    QVariant value(const QString& key) const
    {
        std::lock_guard lock(mutex);
        return values.value(key);
    }
};

UserDefaults::UserDefaults() : d(std::make_unique<Impl>())
{
    d->path = Paths::preferences() + QLatin1Char('/') + fileName();
    // The file is read in the constructor, so the first call to standard() pays for it.
    d->values = load(d->path);
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard()
{
    // Initialised once, thread-safely, as a function-local static; the object is never deleted, so
    // the queued lambdas and the quit hook that capture its Impl stay valid.
    static UserDefaults* defaults = [] {
        auto* made = new UserDefaults; // lives for the process
        // Runs while QCoreApplication is destroyed, flushing changes made after aboutToQuit.
        qAddPostRoutine([] { UserDefaults::standard().d->write(); });
        return made;
    }();
    return *defaults;
}

QString UserDefaults::fileName()
{
    return QStringLiteral("com.mero.Quellbreeze.plist");
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    return d->value(key);
}

bool UserDefaults::setObject(const QVariant& value, const QString& key)
{
    // Removal reports success even when the key was absent.
    if (!value.isValid()) {
        removeObjectForKey(key);
        return true;
    }
    // Kept in the form it is read back in after a restart (qint64, UTC dates...).
    QString error;
    // Converted before the lock is taken, so a refused value leaves the dictionary untouched.
    PropertyList::Node node = PropertyList::fromVariant(value, &error);
    if (!node) {
        qCWarning(lcUserDefaults) << "value for" << key << "refused:" << error;
        return false;
    }
    const QVariant stored = PropertyList::toVariant(node.get());
    std::lock_guard lock(d->mutex);
    d->values.insert(key, stored);
    d->changedLocked();
    return true;
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    std::lock_guard lock(d->mutex);
    // Removing an absent key changes nothing and queues no write.
    if (d->values.remove(key) > 0)
        d->changedLocked();
}

void UserDefaults::setInteger(int64_t value, const QString& key)
{
    setObject(QVariant::fromValue<qint64>(value), key);
}

void UserDefaults::setBool(bool value, const QString& key)
{
    setObject(value, key);
}

void UserDefaults::setDouble(double value, const QString& key)
{
    setObject(value, key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = d->value(key);
    // Only scalars convert; a bool reads as "1" or "0", and data, dates and containers give a null
    // string.
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return QString::number(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return {};
    }
}

int64_t UserDefaults::integerForKey(const QString& key) const
{
    const QVariant v = d->value(key);
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return v.toLongLong();
    case QMetaType::Double: {
        const double x = v.toDouble();
        // The 9.2e18 bound keeps the cast inside the int64 range; NaN, infinities and larger
        // magnitudes read as 0, and 3.9 reads as 3.
        return std::isfinite(x) && std::fabs(x) < 9.2e18 ? int64_t(x) : 0;
    }
    case QMetaType::QString: {
        bool ok = false;
        const QString s = v.toString().trimmed();
        // The integer parse runs first so "42" stays exact; "42.7" fails it and the double parse
        // gives 42.
        const qint64 n = s.toLongLong(&ok);
        if (ok)
            return n;
        const double x = s.toDouble(&ok);
        return ok && std::isfinite(x) && std::fabs(x) < 9.2e18 ? int64_t(x) : 0;
    }
    default:
        return 0;
    }
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = d->value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
        return v.toLongLong() != 0;
    case QMetaType::Double:
        return v.toDouble() != 0.0;
    case QMetaType::QString: {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("yes") || s == QLatin1String("true"))
            return true;
        // Other text reads through integerForKey: "2.5" gives 2 and is true, "0.5" gives 0 and
        // "no" gives 0, both false.
        return integerForKey(key) != 0;
    }
    default:
        return false;
    }
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const QVariant v = d->value(key);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double x = v.toString().trimmed().toDouble(&ok);
        return ok ? x : 0.0;
    }
    default:
        return 0.0;
    }
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    const QVariant v = d->value(key);
    // The stored type must match exactly; a string is not turned into bytes, and the same holds
    // for the container getters below.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QVariantList UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant v = d->value(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const
{
    const QVariant v = d->value(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const
{
    const QVariant v = d->value(key);
    if (v.typeId() != QMetaType::QVariantList)
        return {};
    QStringList out;
    // All or nothing: one non-string element, such as a number, empties the whole result instead
    // of being skipped.
    for (const QVariant& item : v.toList()) {
        if (item.typeId() != QMetaType::QString)
            return {};
        out.append(item.toString());
    }
    return out;
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(d->mutex);
    // A copy taken under the lock, consistent as of one moment.
    return d->values;
}

bool UserDefaults::synchronize()
{
    // Blocks on writeMutex if another write is in progress.
    return d->write();
}

QString UserDefaults::filePath() const
{
    return d->path;
}

uint64_t UserDefaults::writeCount() const
{
    return d->writes.load();
}

} // namespace platform
