#include "platform/foundation/Plugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QPluginLoader>

#include <mutex>

Q_LOGGING_CATEGORY(lcPlugins, "qb.plugins")

namespace platform {

QString Plugins::directory()
{
    const QString configured = qEnvironmentVariable("QUELLBREEZE_PLUGINS");
    if (!configured.isEmpty())
        return configured;
    const QString programDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return programDir + QStringLiteral("/plugins");
}

QString Plugins::path(const QString& name)
{
    return directory() + QStringLiteral("/libqb") + name + QStringLiteral(".so");
}

bool Plugins::isInstalled(const QString& name)
{
    return QFileInfo(path(name)).isFile();
}

QObject* Plugins::instance(const QString& name)
{
    static std::mutex mutex;
    static QHash<QString, QObject*> loaded; // null: tried and failed
    std::lock_guard lock(mutex);
    const auto found = loaded.constFind(name);
    if (found != loaded.constEnd())
        return found.value();

    // The loader object is left alive on purpose: the plugin must never be unloaded while its
    // objects exist, and they may live until the process ends.
    auto* loader = new QPluginLoader(path(name));
    QObject* root = loader->instance();
    if (!root) {
        qCWarning(lcPlugins, "plugin %s cannot be loaded: %s", qPrintable(name), qPrintable(loader->errorString()));
        delete loader;
    }
    loaded.insert(name, root);
    return root;
}

} // namespace platform
