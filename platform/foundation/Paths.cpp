/*
 * Resolves the application's folders from environment variables, falling back to folders under the
 * XDG data home, and creates each folder when it is asked for. A process-wide atomic flag, set
 * through setWatchProcess, decides which variable and which default folder name home() uses, and
 * every folder built on home() follows it. The bundle lookups read the bundle variable or use a
 * resources folder beside the executable, and they return a path only when something exists there.
 */
#include "platform/foundation/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>

namespace platform {

namespace {
// home() reads this on every call, so a change after paths were handed out sends later calls to
// the other home; the atomic lets threads read and write it without a data race.
std::atomic<bool> g_watch{false};

QString dataHome()
{
    // An empty or unset XDG_DATA_HOME falls back to ~/.local/share, which is the XDG default.
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (xdg.isEmpty())
        xdg = QDir::homePath() + QStringLiteral("/.local/share");
    return xdg;
}
} // namespace

void Paths::setWatchProcess(bool watch)
{
    g_watch = watch;
}

bool Paths::isWatchProcess()
{
    return g_watch;
}

// mkpath also creates missing parents, and its result is not checked, so the path comes back as
// given in every case. In private mode the permissions are reset to owner read, write and search
// (0700) on every call, even for a folder that already existed.
QString Paths::ensureDir(const QString& path, bool privateMode)
{
    QDir dir(path);
    if (!dir.exists())
        QDir().mkpath(path);
    if (privateMode)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString Paths::home()
{
    // Each call reads the environment again and runs ensureDir again, so the folder is created on
    // first use.
    QString h = g_watch ? qEnvironmentVariable("QUELLBREEZE_WATCH_HOME") : qEnvironmentVariable("QUELLBREEZE_HOME");
    if (h.isEmpty())
        h = dataHome() + (g_watch ? QStringLiteral("/QuellbreezeWatch") : QStringLiteral("/Quellbreeze"));
    return ensureDir(h, true);
}

QString Paths::documents()
{
    return ensureDir(home() + QStringLiteral("/Documents"));
}

QString Paths::library()
{
    return ensureDir(home() + QStringLiteral("/Library"));
}

QString Paths::caches()
{
    return ensureDir(home() + QStringLiteral("/Library/Caches"));
}

QString Paths::preferences()
{
    return ensureDir(home() + QStringLiteral("/Library/Preferences"), true);
}

QString Paths::groupContainer()
{
    QString g = qEnvironmentVariable("QUELLBREEZE_GROUP_DIR");
    if (g.isEmpty())
        g = dataHome() + QStringLiteral("/group.com.mero.Quellbreeze");
    return ensureDir(g, true);
}

QString Paths::configFile()
{
    QString c = qEnvironmentVariable("QUELLBREEZE_CONFIG");
    if (c.isEmpty())
        c = home() + QStringLiteral("/quellbreeze.conf");
    return c;
}

QString Paths::bundle()
{
    QString b = qEnvironmentVariable("QUELLBREEZE_BUNDLE");
    if (!b.isEmpty())
        return b;
    // Without a QCoreApplication the executable's folder cannot be asked for, so the working
    // directory is used.
    QString programDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return programDir + QStringLiteral("/resources");
}

QString Paths::bundleResource(const QString& name, const QString& type)
{
    // An empty name gives a null string, and so does any name holding "..", even one such as
    // "a..b".
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return {};
    // ("CityListDB", "sqlite") gives CityListDB.sqlite; with an empty type the name is used as it
    // is.
    QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    QString path = bundle() + QLatin1Char('/') + file;
    return QFileInfo::exists(path) ? path : QString();
}

QString Paths::localizationFolder(const QString& language)
{
    // "en" looks for <bundle>/en.lproj, and QFileInfo::exists accepts it whether it is a folder or
    // a file.
    return bundleResource(language, QStringLiteral("lproj"));
}

} // namespace platform
