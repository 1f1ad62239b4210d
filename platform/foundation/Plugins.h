#pragma once
// The program's own plugins: parts that pull in a large library (Qt WebEngine for the web view,
// Qt Multimedia for the camera) and that a user may never open are built as plugins beside the
// program and loaded on first use, so that start-up and memory stay those of the rest.
//
// A plugin is a Qt plugin (Q_PLUGIN_METADATA) built by qb_plugin() in CMakeLists.txt as
// "<plugins>/libqb<name>.so"; its root object implements a small factory interface that the
// library using it declares with Q_DECLARE_INTERFACE and reaches with qobject_cast. Loaded
// plugins stay loaded for the life of the process. Any thread.

#include <QObject>
#include <QString>

namespace platform {

class Plugins {
public:
    Plugins() = delete;

    // QUELLBREEZE_PLUGINS, or <program dir>/plugins.
    static QString directory();
    // The file of the plugin `name` ("webengine" -> <directory>/libqbwebengine.so).
    static QString path(const QString& name);
    // Whether the plugin's file is there; does not load it.
    static bool isInstalled(const QString& name);
    // The plugin's root object, loading the plugin on the first call; null when it is missing
    // or cannot be loaded (the reason is logged once, and later calls do not try again).
    static QObject* instance(const QString& name);
};

} // namespace platform
