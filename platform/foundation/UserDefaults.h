#pragma once
// The standard user defaults: a typed property-list dictionary kept in memory and saved as a
// binary property list, <home>/Library/Preferences/com.mero.Quellbreeze.plist (mode 0600).
//
// Values: QString, integers (stored as 64-bit), double, bool, QByteArray, QDateTime,
// QVariantList and QVariantMap of those (nested to any depth). Every write replaces the file
// atomically (AtomicFile) with the whole dictionary, so a crash between writes never costs a
// value that was saved before, and a write that fails (a full disk) leaves the earlier file as
// it was and keeps the changes pending for the next write. Changes are coalesced: a burst of
// changes made in one turn of the main queue leads to one write. `synchronize()` writes at
// once, and the application's exit writes whatever is still pending.
//
// All operations are thread-safe; module queues and worker threads may call them.
// A file that cannot be read is moved aside (".corrupt" suffix) and the defaults start empty.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>

namespace platform {

class UserDefaults {
public:
    // The process's defaults, loaded on first use.
    static UserDefaults& standard();
    // The file name inside Paths::preferences().
    static QString fileName();

    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The stored value, or an invalid QVariant when the key is absent. Integers come back
    // as qint64, lists as QVariantList, dictionaries as QVariantMap, dates as UTC QDateTime.
    QVariant objectForKey(const QString& key) const;
    // Stores a copy of the value; an invalid (null) QVariant removes the key. A value of a
    // type a property list cannot hold is refused (false, nothing changes).
    bool setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);

    void setInteger(int64_t value, const QString& key);
    void setBool(bool value, const QString& key);
    void setDouble(double value, const QString& key);

    // Typed reads. A missing key, or a value that does not convert, gives null / 0 / NO /
    // an empty container. Numbers convert among themselves and to their decimal text; a
    // numeric string converts to a number ("YES" and "true" read as YES).
    QString stringForKey(const QString& key) const;
    int64_t integerForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;
    QStringList stringArrayForKey(const QString& key) const; // null when any element is not a string
    QVariantMap dictionaryRepresentation() const;

    // Writes pending changes now, on the calling thread. False when the file could not be
    // written (the changes stay pending and are tried again with the next write).
    bool synchronize();

    // The file behind the defaults.
    QString filePath() const;
    // Number of times the file has been written by this process (diagnostics and tests).
    uint64_t writeCount() const;

private:
    UserDefaults();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
