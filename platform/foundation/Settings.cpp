/*
 * Holds deployment settings in a process-wide hash. The hash is filled from the INI file the first
 * time any reader runs, and refilled by reload and after each write. A single mutex guards the
 * hash and the loaded flag, so readers on any thread see a whole load. A key missing from the file
 * gives the caller's compiled default. A missing file leaves the hash empty, so every key gives
 * its default.
 */
#include "platform/foundation/Settings.h"

#include "platform/foundation/Paths.h"

#include <QFileInfo>
#include <QHash>
#include <QSettings>

#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
bool g_loaded = false;
QHash<QString, QVariant> g_values;

// The caller holds g_mutex. The hash is cleared first, so a key removed from the file stops
// overriding its default.
void loadLocked()
{
    g_values.clear();
    const QString file = Paths::configFile();
    if (QFileInfo::exists(file)) {
        QSettings ini(file, QSettings::IniFormat);
        for (const QString& key : ini.allKeys())
            g_values.insert(key, ini.value(key));
    }
    g_loaded = true;
}
} // namespace

QVariant Settings::value(const QString& key, const QVariant& compiledDefault)
{
    std::lock_guard lock(g_mutex);
    if (!g_loaded)
        loadLocked();
    auto it = g_values.constFind(key);
    return it == g_values.constEnd() ? compiledDefault : *it;
}

QString Settings::string(const QString& key, const QString& compiledDefault)
{
    return value(key, compiledDefault).toString();
}

int64_t Settings::integer(const QString& key, int64_t compiledDefault)
{
    bool ok = false;
    // A value that does not parse as a number falls back to the default: "42" gives 42, while
    // "abc" or "" gives compiledDefault.
    int64_t v = value(key, QVariant::fromValue<qlonglong>(compiledDefault)).toLongLong(&ok);
    return ok ? v : compiledDefault;
}

bool Settings::boolean(const QString& key, bool compiledDefault)
{
    QVariant v = value(key, compiledDefault);
    // Values read from the INI file come back as strings. "Yes " becomes "yes" and counts as true,
    // while "on" or "false" counts as false. Any other value type is converted by
    // QVariant::toBool.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes");
    }
    return v.toBool();
}

bool Settings::contains(const QString& key)
{
    std::lock_guard lock(g_mutex);
    if (!g_loaded)
        loadLocked();
    return g_values.contains(key);
}

void Settings::reload()
{
    std::lock_guard lock(g_mutex);
    loadLocked();
}

void Settings::write(const QString& key, const QVariant& value)
{
    std::lock_guard lock(g_mutex);
    {
        // The inner scope ends the QSettings object after its sync, so the file is written before
        // loadLocked reads it again.
        QSettings ini(Paths::configFile(), QSettings::IniFormat);
        ini.setValue(key, value);
        ini.sync();
    }
    loadLocked();
}

} // namespace platform
