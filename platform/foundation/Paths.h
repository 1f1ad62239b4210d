#pragma once
// Where the application keeps its files: its home (Documents, Library/Caches,
// Library/Preferences), the app-group container shared with the watch, and the bundle of
// read-only resources next to the program.

#include <QString>

namespace platform {

class Paths {
public:
    // The watch program calls this first thing, so that it gets a home of its own.
    static void setWatchProcess(bool watch);
    static bool isWatchProcess();

    static QString home();               // QUELLBREEZE_HOME (or QUELLBREEZE_WATCH_HOME)
    static QString documents();          // <home>/Documents
    static QString library();            // <home>/Library
    static QString caches();             // <home>/Library/Caches
    static QString preferences();        // <home>/Library/Preferences
    static QString groupContainer();     // QUELLBREEZE_GROUP_DIR, created with mode 0700
    static QString configFile();         // QUELLBREEZE_CONFIG or <home>/quellbreeze.conf

    static QString bundle();             // QUELLBREEZE_BUNDLE or <program dir>/resources
    // A bundle resource by name and type ("CityListDB", "sqlite"); null when it is missing.
    static QString bundleResource(const QString& name, const QString& type);
    // The folder of a localisation ("en" -> <bundle>/en.lproj); null when it is missing.
    static QString localizationFolder(const QString& language);

    // Creates the folder (and its parents) when missing; returns the path.
    static QString ensureDir(const QString& path, bool privateMode = false);
};

} // namespace platform
