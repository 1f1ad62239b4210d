#pragma once
// Deployment settings: server hosts and links, the XMPP host and port, the CA file trusted
// for TLS, and every key, token or password the application would otherwise build in.
// Each call site passes its compiled default; an INI file (Paths::configFile()) overrides
// it. Keys are "group/name" ("xmpp/host"). Values of secrets are never logged.

#include <QString>
#include <QVariant>

namespace platform {

class Settings {
public:
    static QVariant value(const QString& key, const QVariant& compiledDefault = {});
    static QString string(const QString& key, const QString& compiledDefault = {});
    static int64_t integer(const QString& key, int64_t compiledDefault = 0);
    static bool boolean(const QString& key, bool compiledDefault = false);
    static bool contains(const QString& key);

    // Reads the file again (tests and the devkit write it after start).
    static void reload();
    // Test and devkit helper: writes values into the settings file and reloads it.
    static void write(const QString& key, const QVariant& value);
};

} // namespace platform
