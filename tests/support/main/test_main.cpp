// Shared main of every test program: an offscreen QApplication and, unless the test run
// names its own, a private application home, app-group folder and settings file per process;
// unit tests are kept off the network. Each test after the first starts from the stored state
// of a fresh process (StoredStateReset.h), so that a program passes run whole as well as one
// test per process. A program built with QB_TEST_ON_XVFB runs on a virtual X display of its
// own instead, for what draws with OpenGL.
#include "tests/support/ChildTest.h"
#include "tests/support/StoredStateReset.h"
#include "tests/support/UnitNetworkGuard.h"

#ifdef QB_TEST_ON_XVFB
#include "tests/support/XvfbDisplay.h"

#include <cstdio>
#endif

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(qbtest::makeUnitNetworkGuard().release());
    ::testing::UnitTest::GetInstance()->listeners().Append(qbtest::makeFreshProcessCounter().release());
    ::testing::UnitTest::GetInstance()->listeners().Append(qbtest::makeStoredStateReset().release());
#ifdef QB_TEST_ON_XVFB
    qbtest::XvfbDisplay display;
    if (!GTEST_FLAG_GET(list_tests)) {
        QString error;
        if (!display.start(&error)) {
            std::fprintf(stderr, "no virtual display: %s\n", qPrintable(error));
            return 1;
        }
    }
#endif
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qbtest-XXXXXX"));
    QStringList privateVariables;
    const auto setPrivate = [&](const char* name, const QString& value) {
        if (qEnvironmentVariableIsSet(name))
            return;
        qputenv(name, value.toUtf8());
        privateVariables << QString::fromLatin1(name);
    };
    setPrivate("QUELLBREEZE_HOME", home.path() + QStringLiteral("/home"));
    setPrivate("QUELLBREEZE_WATCH_HOME", home.path() + QStringLiteral("/watch"));
    setPrivate("QUELLBREEZE_GROUP_DIR", home.path() + QStringLiteral("/group.com.mero.Quellbreeze"));
    setPrivate("QUELLBREEZE_CONFIG", home.path() + QStringLiteral("/quellbreeze.conf"));
    qbtest::setPrivateEnvironmentVariables(privateVariables);
    if (!qEnvironmentVariableIsSet("QUELLBREEZE_BUNDLE"))
        qputenv("QUELLBREEZE_BUNDLE", QByteArray(QB_BUILD_DIR "/resources"));
    if (!qEnvironmentVariableIsSet("QUELLBREEZE_LANG"))
        qputenv("QUELLBREEZE_LANG", "en");
    if (!qEnvironmentVariableIsSet("QUELLBREEZE_PLUGINS"))
        qputenv("QUELLBREEZE_PLUGINS", QByteArray(QB_BUILD_DIR "/plugins"));

    // As in the application: the web view's engine, loaded later as a plugin, shares its
    // OpenGL contexts, which has to be said before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
#if defined(QB_TEST_ON_XVFB) && defined(__SANITIZE_ADDRESS__)
    // The leak checker looks after the application object has closed the display, and with
    // it unloaded Mesa's driver, whose live memory nothing pointed to any more. Kept loaded,
    // the driver's own data still reaches that memory, so it is not reported; nothing of
    // Mesa's is suppressed.
    const int result = RUN_ALL_TESTS();
    qbtest::XvfbDisplay::keepOpenGLDriversLoaded();
    return result;
#else
    return RUN_ALL_TESTS();
#endif
}
