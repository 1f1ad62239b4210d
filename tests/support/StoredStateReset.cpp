#include "tests/support/StoredStateReset.h"

#include "tests/support/ChildTest.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace qbtest {

namespace {

// Removes the files under a folder and keeps the folders themselves (with their modes: the
// app-group folder is private), which the code may have made once and expect to stay.
void removeFilesUnder(const QString& path, const QString& keep)
{
    if (path.isEmpty())
        return;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file != keep)
            QFile::remove(file);
    }
}

class StoredStateReset final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // The first test meets a fresh process (a child started for one test is one too).
        if (testsStartedInThisProcess() > 1)
            resetStoredState();
    }
};

} // namespace

void resetStoredState()
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const QVariantMap all = defaults.dictionaryRepresentation();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        defaults.removeObjectForKey(it.key());
    defaults.synchronize();

    // Only what the test main made private to this process: a home or settings file named by
    // whoever runs the program is theirs. The (now empty) defaults file stays with them.
    const QStringList privateVariables = privateEnvironmentVariables();
    for (const char* folder : {"QUELLBREEZE_HOME", "QUELLBREEZE_WATCH_HOME", "QUELLBREEZE_GROUP_DIR"}) {
        if (privateVariables.contains(QLatin1String(folder)))
            removeFilesUnder(qEnvironmentVariable(folder), defaults.filePath());
    }
    if (privateVariables.contains(QLatin1String("QUELLBREEZE_CONFIG")))
        QFile::remove(platform::Paths::configFile());
    platform::Settings::reload();
}

std::unique_ptr<::testing::TestEventListener> makeStoredStateReset()
{
    return std::make_unique<StoredStateReset>();
}

} // namespace qbtest
