#pragma once
// An identifier of this installation kept in a file of its own, <library>/<folder>/<file>
// (mode 0600): made once, 32 lower-case hexadecimal digits, and read back ever after (once a
// process). When the file cannot be written (a full disk), the process goes on with the
// identifier it made and saves it again the next time it is asked for, so that it stays the
// same. Any thread.

#include <QString>

namespace platform {

class StoredIdentifier {
public:
    StoredIdentifier() = delete;

    static QString loadOrMake(const QString& folder, const QString& file);
};

} // namespace platform
