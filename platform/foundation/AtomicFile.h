#pragma once
// Replaces a file with new content so that the save either lands whole or leaves the earlier
// file as it was, and says which. Every file the application and the watch program keep is
// saved through it.
//
// QSaveFile alone is not enough: it buffers what it is given and writes the buffer only at
// commit(), where Qt 6.4 renames the temporary file over the target even when that write came
// up short (a full disk, a file size limit), so a save reported as done leaves a cut copy.
// Here the temporary file is written unbuffered and every byte is accounted for before the
// rename. A failed save logs a warning naming the file and the reason, leaves no temporary
// file behind and returns false; the caller still holds the content and decides when to try
// again. Any thread; two saves of one path at once are the callers' to avoid.

#include <QByteArray>
#include <QString>

namespace platform {

class AtomicFile {
public:
    AtomicFile() = delete;

    enum class Access {
        Default,   // as the process's umask gives
        OwnerOnly, // 0600: what holds a user's data or an identifier
    };

    // Replaces `path` with `bytes` (the folder must exist). False when the file could not be
    // replaced whole; `error` then says why.
    static bool write(const QString& path, const QByteArray& bytes, Access access = Access::Default,
                      QString* error = nullptr);
};

} // namespace platform
